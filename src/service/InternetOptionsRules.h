#pragma once

#include <string>

// The two texts of a Windows user's manual proxy settings, as Internet Options write them and
// WinHTTP hands them over. Plain text rules, so that they are tested on every platform.
namespace Projectapi::InternetOptions {

// The entry of a proxy list that serves https:// requests, as a proxy address for
// ParseProxyAddress. The list is separated by ";" or blanks; each entry is "host:port" (for every
// scheme) or "scheme=host:port". "https=" comes first, then an entry without a scheme; a
// "socks=" entry alone comes back as "socks://host:port", which the caller refuses by name; an
// "http=" or "ftp=" entry does not serve https://. Empty: no proxy for https://.
std::string HttpsProxyFromList(const std::string& list);

// Whether the bypass list exempts host:port: entries separated by ";", "," or blanks, each a
// host pattern where "*" stands for any run of characters (compared without regard to case),
// optionally with a scheme ("https://") and a port (":8443"); "<local>" exempts names without a
// dot; "<-loopback>" is ignored.
bool BypassListExempts(const std::string& bypass, const std::string& host, unsigned short port);

} // namespace Projectapi::InternetOptions
