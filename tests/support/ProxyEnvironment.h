#pragma once

#include <cstdlib>

// A proxy named in the machine's own environment would stand between the tests and their
// local servers.
inline void ClearProxyVariables() {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
}
