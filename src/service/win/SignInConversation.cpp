#include "SignInConversation.h"

#include "win/SspiFunctions.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace Projectapi {

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), length);
    return converted;
}

void WipeWide(std::wstring& secret) {
    // Must run before clear(), which sets the size to 0 and would leave nothing to wipe. Unlike a
    // plain memset, SecureZeroMemory is not optimised away.
    SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
    secret.clear();
}

std::string Reason(const char* step, SECURITY_STATUS status) {
    char text[64];
    // A refused logon reads "InitializeSecurityContext: 0x8009030C"; snprintf would cut anything
    // beyond 63 characters.
    std::snprintf(text, sizeof text, "%s: 0x%08lX", step, static_cast<unsigned long>(status));
    return text;
}

// SSPI's word that there is nothing to sign in with: no logon of the package, no ticket to be had.
bool NoCredentials(SECURITY_STATUS status) {
    return status == SEC_E_NO_CREDENTIALS || status == SEC_E_NO_AUTHENTICATING_AUTHORITY ||
           status == SEC_E_UNKNOWN_CREDENTIALS || status == SEC_E_SECPKG_NOT_FOUND ||
           status == SEC_E_LOGON_DENIED || status == SEC_E_TARGET_UNKNOWN;
}

// "DOMAIN\user" and "user@domain" name the domain (for Kerberos the realm), which Wine's SSPI
// needs where Windows would take the machine's; "user" goes to the package as it is.
struct Identity {
    std::wstring user;
    std::wstring domain;
    std::wstring password;
    // Holds bare pointers into the three strings above, so they must not change or move once the
    // constructor has filled it. That is why the struct cannot be copied.
    SEC_WINNT_AUTH_IDENTITY_W value{};

    explicit Identity(const ProxyCredentials& credentials) {
        const auto backslash = credentials.user.find('\\');
        const auto at = credentials.user.rfind('@');
        // A backslash wins over an at sign, and the last at sign splits: "a@b@REALM" gives user
        // "a@b" and domain "REALM". A name whose only at sign comes first has no user part and is
        // passed on whole.
        if (backslash != std::string::npos) {
            domain = Wide(credentials.user.substr(0, backslash));
            user = Wide(credentials.user.substr(backslash + 1));
        } else if (at != std::string::npos && at > 0) {
            user = Wide(credentials.user.substr(0, at));
            domain = Wide(credentials.user.substr(at + 1));
        } else {
            user = Wide(credentials.user);
        }
        password = Wide(credentials.password);
        value.User = reinterpret_cast<unsigned short*>(user.data());
        // The lengths count UTF-16 units, not bytes, and leave out the terminating NUL.
        value.UserLength = static_cast<unsigned long>(user.size());
        value.Domain = reinterpret_cast<unsigned short*>(domain.data());
        value.DomainLength = static_cast<unsigned long>(domain.size());
        value.Password = reinterpret_cast<unsigned short*>(password.data());
        value.PasswordLength = static_cast<unsigned long>(password.size());
        value.Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
    }
    ~Identity() { WipeWide(password); }
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;
};

// A credential handle of SSPI, given back on every way out from the moment it is acquired: a
// sign-in whose first step fails throws from its constructor, where no destructor of its own runs.
class CredentialHandle {
public:
    CredentialHandle(const wchar_t* package, const ProxyCredentials* credentials) {
        std::optional<Identity> identity;
        if (credentials)
            identity.emplace(*credentials);
        TimeStamp expiry{};
        const SECURITY_STATUS status = SspiFunctions().AcquireCredentialsHandleW(
            nullptr, const_cast<wchar_t*>(package), SECPKG_CRED_OUTBOUND, nullptr,
            identity ? &identity->value : nullptr, nullptr, nullptr, &handle_, &expiry);
        if (status != SEC_E_OK)
            throw SignInError(credentials ? SignInError::Cause::Failed : SignInError::Cause::NoCredentials,
                              Reason("AcquireCredentialsHandle", status));
    }
    ~CredentialHandle() { SspiFunctions().FreeCredentialsHandle(&handle_); }
    CredentialHandle(const CredentialHandle&) = delete;
    CredentialHandle& operator=(const CredentialHandle&) = delete;

    CredHandle* get() { return &handle_; }

private:
    CredHandle handle_{};
};

// A security context of SSPI, once a step has made one.
class ContextHandle {
public:
    ContextHandle() = default;
    ~ContextHandle() {
        if (made_)
            SspiFunctions().DeleteSecurityContext(&handle_);
    }
    ContextHandle(const ContextHandle&) = delete;
    ContextHandle& operator=(const ContextHandle&) = delete;

    // For the next step: the context so far, or none before the first.
    CtxtHandle* current() { return made_ ? &handle_ : nullptr; }
    // Where a step writes the context.
    CtxtHandle* out() { return &handle_; }
    void Made() { made_ = true; }

private:
    CtxtHandle handle_{};
    bool made_ = false;
};

class SspiConversation : public SignInConversation {
public:
    SspiConversation(const wchar_t* package, const std::string& host, const ProxyCredentials* credentials)
        : target_(L"HTTP/" + Wide(host)), maxToken_(MaxToken(package)), credential_(package, credentials),
          explicit_(credentials != nullptr) {
        first_ = Step(nullptr);
    }

    // Moves the stored token out, so it can be fetched only once.
    std::string First() override { return std::move(first_); }
    std::string Next(const std::string& challenge) override { return Step(&challenge); }
    bool Finished() const override { return finished_; }

private:
    // The package's largest token, for a buffer of that size: Wine does not allocate one itself.
    static unsigned long MaxToken(const wchar_t* package) {
        PSecPkgInfoW info = nullptr;
        const SECURITY_STATUS status =
            SspiFunctions().QuerySecurityPackageInfoW(const_cast<wchar_t*>(package), &info);
        if (status != SEC_E_OK)
            throw SignInError(SignInError::Cause::NoCredentials, Reason("QuerySecurityPackageInfo", status));
        const unsigned long size = info->cbMaxToken;
        SspiFunctions().FreeContextBuffer(info);
        return size;
    }

    std::string Step(const std::string* challenge) {
        std::vector<char> out(maxToken_);
        SecBuffer outBuffer{static_cast<unsigned long>(out.size()), SECBUFFER_TOKEN, out.data()};
        SecBufferDesc output{SECBUFFER_VERSION, 1, &outBuffer};
        std::string in = challenge ? *challenge : std::string();
        SecBuffer inBuffer{static_cast<unsigned long>(in.size()), SECBUFFER_TOKEN, in.data()};
        SecBufferDesc input{SECBUFFER_VERSION, 1, &inBuffer};
        unsigned long attributes = 0;
        TimeStamp expiry{};
        SECURITY_STATUS status = SspiFunctions().InitializeSecurityContextW(
            credential_.get(), context_.current(), const_cast<wchar_t*>(target_.c_str()), ISC_REQ_CONNECTION,
            0, SECURITY_NATIVE_DREP, challenge ? &input : nullptr, 0, context_.out(), &output, &attributes,
            &expiry);
        if (status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE) {
            SspiFunctions().CompleteAuthToken(context_.out(), &output);
            status = status == SEC_I_COMPLETE_NEEDED ? SEC_E_OK : SEC_I_CONTINUE_NEEDED;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
            SecureZeroMemory(out.data(), out.size());
            const SignInError::Cause cause =
                explicit_ && status == SEC_E_LOGON_DENIED ? SignInError::Cause::CredentialsRefused
                : !challenge && NoCredentials(status)     ? SignInError::Cause::NoCredentials
                                                          : SignInError::Cause::Failed;
            throw SignInError(cause, Reason("InitializeSecurityContext", status));
        }
        context_.Made();
        finished_ = status == SEC_E_OK;
        std::string token(out.data(), std::min<std::size_t>(outBuffer.cbBuffer, out.size()));
        SecureZeroMemory(out.data(), out.size());
        return token;
    }

    std::wstring target_;
    unsigned long maxToken_;
    CredentialHandle credential_;
    ContextHandle context_;
    bool explicit_;
    bool finished_ = false;
    std::string first_;
};

const SecurityFunctionTableW* testingFunctions = nullptr;

} // namespace

const SecurityFunctionTableW& SspiFunctions() {
    if (testingFunctions)
        return *testingFunctions;
    static const SecurityFunctionTableW* const system = InitSecurityInterfaceW();
    return *system;
}

void SetSspiFunctionsForTesting(const SecurityFunctionTableW* table) {
    testingFunctions = table;
}

// The "Negotiate" package chooses Kerberos or NTLM itself, as every Windows program's sign-in does.
std::unique_ptr<SignInConversation> StartSignIn(ProxyScheme scheme, const std::string& host,
                                                const ProxyCredentials* identity, bool) {
    return std::make_unique<SspiConversation>(scheme == ProxyScheme::Ntlm ? L"NTLM" : L"Negotiate", host,
                                              identity);
}

} // namespace Projectapi
