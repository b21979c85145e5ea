#pragma once

#include <windows.h>

// After windows.h, whose types they use.
#define SECURITY_WIN32
#include <security.h>
#include <sspi.h>

namespace Projectapi {

// The SSPI functions that a sign-in calls, from the system's table (InitSecurityInterfaceW);
// tests put a table of their own in its place to watch the handles the sign-in takes and gives
// back. Null restores the system's.
const SecurityFunctionTableW& SspiFunctions();
void SetSspiFunctionsForTesting(const SecurityFunctionTableW* table);

} // namespace Projectapi
