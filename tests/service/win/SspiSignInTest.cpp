// The credential handles that a sign-in takes from SSPI go back on every way out, a first step
// that fails included: SSPI's function table with the test's own functions for the handles.
#include "service/SignInConversation.h"
#include "service/win/SspiFunctions.h"

#include <gtest/gtest.h>

namespace {

using namespace Projectapi;

int acquired = 0;
int freed = 0;

// The package and its credential handles, counted. Wine's packages give none without a Kerberos
// realm or Samba's ntlm_auth, so they are the test's own: what matters is who gives them back.
SECURITY_STATUS SEC_ENTRY CountedAcquire(SEC_WCHAR*, SEC_WCHAR*, unsigned long, void*, void*, SEC_GET_KEY_FN,
                                         void*, PCredHandle handle, PTimeStamp) {
    handle->dwLower = static_cast<ULONG_PTR>(++acquired);
    handle->dwUpper = 0x7A5C;
    return SEC_E_OK;
}

SECURITY_STATUS SEC_ENTRY CountedFree(PCredHandle handle) {
    if (handle->dwUpper != 0x7A5C)
        return SEC_E_INVALID_HANDLE;
    ++freed;
    return SEC_E_OK;
}

SecPkgInfoW package{};

SECURITY_STATUS SEC_ENTRY PackageInfo(SEC_WCHAR*, PSecPkgInfoW* info) {
    package.cbMaxToken = 12000;
    *info = &package;
    return SEC_E_OK;
}

SECURITY_STATUS SEC_ENTRY FreeBuffer(void*) {
    return SEC_E_OK;
}

// A first step that fails, as against a proxy whose name no Kerberos realm knows.
SECURITY_STATUS SEC_ENTRY FailingStep(PCredHandle, PCtxtHandle, SEC_WCHAR*, unsigned long, unsigned long,
                                      unsigned long, PSecBufferDesc, unsigned long, PCtxtHandle,
                                      PSecBufferDesc, unsigned long*, PTimeStamp) {
    return SEC_E_INTERNAL_ERROR;
}

TEST(SspiSignIn, AFailedFirstStepGivesTheCredentialHandleBack) {
    const SecurityFunctionTableW* system = InitSecurityInterfaceW();
    ASSERT_NE(system, nullptr);
    SecurityFunctionTableW watched = *system;
    watched.AcquireCredentialsHandleW = CountedAcquire;
    watched.FreeCredentialsHandle = CountedFree;
    watched.InitializeSecurityContextW = FailingStep;
    watched.QuerySecurityPackageInfoW = PackageInfo;
    watched.FreeContextBuffer = FreeBuffer;
    SetSspiFunctionsForTesting(&watched);
    const ProxyCredentials identity("TASKVALE\\otto", "Gehe1m");
    for (const ProxyScheme scheme : {ProxyScheme::Negotiate, ProxyScheme::Ntlm}) {
        for (const ProxyCredentials* given : {static_cast<const ProxyCredentials*>(nullptr), &identity}) {
            SCOPED_TRACE(std::string(SchemeName(scheme)) + (given ? " with a password" : " with the logon"));
            acquired = freed = 0;
            for (int poll = 0; poll < 3; ++poll)
                EXPECT_THROW(StartSignIn(scheme, "proxy.corp.example", given, false), SignInError);
            EXPECT_EQ(acquired, 3);
            EXPECT_EQ(freed, acquired) << "handles acquired and not given back";
        }
    }
    SetSspiFunctionsForTesting(nullptr);
}

} // namespace
