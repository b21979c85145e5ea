#pragma once

#include <string>

namespace platform {

class Desktop;

// True for an absolute "http" or "https" address (scheme in any letter case) that names a
// host and holds no blank or control character.
bool IsWebAddress(const std::string& address);

// Opens the address in the default browser when it is a web address, and silently does
// nothing otherwise. Links come from outside (the service's answers), and the shell would
// happily run a program path or open a "file:" address handed to it. Blanks after the
// host, which links typed by people carry, are sent encoded as "%20".
void OpenWebAddress(Desktop& desktop, const std::string& address);

} // namespace platform
