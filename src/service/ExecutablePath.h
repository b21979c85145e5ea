#pragma once

#include <string>

namespace Projectapi {

// The running executable's full path, UTF-8.
std::string ExecutablePath();

} // namespace Projectapi
