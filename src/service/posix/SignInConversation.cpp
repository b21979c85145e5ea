#include "SignInConversation.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <krb5/krb5.h>

#include <algorithm>
#include <memory>

namespace Projectapi {

namespace {

// The number is the length of the identifier in bytes and must match the string. The code tells
// mechanisms apart by the address of these objects, so a copy of kSpnego would miss its special
// handling.
gss_OID_desc kKerberos = {9, const_cast<char*>("\x2a\x86\x48\x86\xf7\x12\x01\x02\x02")};
gss_OID_desc kSpnego = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};
// gss-ntlmssp's mechanism, where it is installed.
gss_OID_desc kNtlm = {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};

constexpr std::size_t kMaxReason = 300;

// One code can stand for several messages: `context` stays nonzero while more remain. When the
// library cannot explain the code, the text keeps what it has so far.
void AppendStatus(std::string& text, OM_uint32 code, int type, gss_OID mech) {
    OM_uint32 minor = 0;
    OM_uint32 context = 0;
    do {
        gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
        if (GSS_ERROR(gss_display_status(&minor, code, type, mech, &context, &message)))
            return;
        if (message.length > 0) {
            if (!text.empty())
                text += "; ";
            text.append(static_cast<const char*>(message.value), message.length);
        }
        gss_release_buffer(&minor, &message);
    } while (context != 0 && text.size() < kMaxReason);
}

// The library's words for a failure: the general status and the mechanism's own.
std::string StatusText(OM_uint32 major, OM_uint32 minor, gss_OID mech) {
    std::string text;
    AppendStatus(text, major, GSS_C_GSS_CODE, mech);
    if (minor != 0)
        AppendStatus(text, minor, GSS_C_MECH_CODE, mech);
    // AppendStatus tests the length only between messages, so the last one can overshoot the
    // limit.
    if (text.size() > kMaxReason)
        text.resize(kMaxReason);
    return text;
}

class Name {
public:
    Name(const std::string& text, gss_OID type) {
        gss_buffer_desc buffer{text.size(), const_cast<char*>(text.data())};
        OM_uint32 minor = 0;
        const OM_uint32 major = gss_import_name(&minor, &buffer, type, &name_);
        if (GSS_ERROR(major))
            throw SignInError(SignInError::Cause::Failed, StatusText(major, minor, GSS_C_NO_OID));
    }
    ~Name() {
        OM_uint32 minor = 0;
        gss_release_name(&minor, &name_);
    }
    // A copy would release the same library handle a second time.
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    gss_name_t get() const { return name_; }

private:
    gss_name_t name_ = GSS_C_NO_NAME;
};

class Credential {
public:
    Credential() = default;
    ~Credential() {
        OM_uint32 minor = 0;
        gss_release_cred(&minor, &credential_);
    }
    Credential(const Credential&) = delete;
    Credential& operator=(const Credential&) = delete;
    // To be filled once: a second acquisition would overwrite the first handle without releasing
    // it.
    gss_cred_id_t* out() { return &credential_; }
    gss_cred_id_t get() const { return credential_; }

private:
    gss_cred_id_t credential_ = GSS_C_NO_CREDENTIAL;
};

// A wrong password, as the Kerberos realm tells it.
bool PasswordRefused(OM_uint32 minor) {
    // GSSAPI's minor status is unsigned while Kerberos's error codes are signed, hence the cast.
    // An expired key and a revoked client count as refused too.
    const auto code = static_cast<krb5_error_code>(minor);
    return code == KRB5KDC_ERR_PREAUTH_FAILED || code == KRB5KRB_AP_ERR_BAD_INTEGRITY ||
           code == KRB5KDC_ERR_KEY_EXP || code == KRB5KDC_ERR_CLIENT_REVOKED;
}

// The user's initial ticket, got with the password in one exchange with the realm, in a ticket
// cache of this sign-in's own in memory. A wrong password is one failed pre-authentication at
// the realm, and the realm's answer tells it from a user or realm that Kerberos does not know:
// SPNEGO's credentials would say nothing of why, and asking again would count twice.
class PasswordTicket {
public:
    explicit PasswordTicket(const ProxyCredentials& identity) {
        if (krb5_init_context(&kerberos_.context) != 0) {
            kerberos_.context = nullptr;
            throw SignInError(SignInError::Cause::NoCredentials, "no Kerberos configuration");
        }
        krb5_context context = kerberos_.context;
        Check(krb5_parse_name(context, identity.user.c_str(), &kerberos_.client));
        Check(krb5_cc_new_unique(context, "MEMORY", nullptr, &kerberos_.cache));
        krb5_init_creds_context request = nullptr;
        Check(krb5_init_creds_init(context, kerberos_.client, nullptr, nullptr, 0, nullptr, &request));
        krb5_creds creds{};
        krb5_error_code code = krb5_init_creds_set_password(context, request, identity.password.c_str());
        if (code == 0)
            code = krb5_init_creds_get(context, request);
        if (code == 0)
            code = krb5_init_creds_get_creds(context, request, &creds);
        krb5_init_creds_free(context, request);
        if (code == 0) {
            code = krb5_cc_initialize(context, kerberos_.cache, kerberos_.client);
            if (code == 0)
                code = krb5_cc_store_cred(context, kerberos_.cache, &creds);
            krb5_free_cred_contents(context, &creds);
        }
        Check(code);
        const char* type = krb5_cc_get_type(context, kerberos_.cache);
        name_ = std::string(type ? type : "MEMORY") + ":" + krb5_cc_get_name(context, kerberos_.cache);
    }

    // The ticket cache, as GSSAPI's credential store names it.
    const std::string& CacheName() const { return name_; }

private:
    // Released on every way out, a failed construction included.
    struct Handles {
        krb5_context context = nullptr;
        krb5_principal client = nullptr;
        krb5_ccache cache = nullptr;
        Handles() = default;
        Handles(const Handles&) = delete;
        Handles& operator=(const Handles&) = delete;
        ~Handles() {
            if (cache)
                krb5_cc_destroy(context, cache);
            if (client)
                krb5_free_principal(context, client);
            if (context)
                krb5_free_context(context);
        }
    };

    void Check(krb5_error_code code) const {
        if (code == 0)
            return;
        const char* text = krb5_get_error_message(kerberos_.context, code);
        std::string reason = text ? text : "Kerberos error " + std::to_string(code);
        krb5_free_error_message(kerberos_.context, text);
        if (reason.size() > kMaxReason)
            reason.resize(kMaxReason);
        throw SignInError(PasswordRefused(code) ? SignInError::Cause::CredentialsRefused
                                                : SignInError::Cause::NoCredentials,
                          reason);
    }

    Handles kerberos_;
    std::string name_;
};

// The user's own credentials for the mechanism (a ticket cache, gss-ntlmssp's user file or
// winbind), those of a ticket got with the password, or those of `identity` got with its
// password by the mechanism itself.
OM_uint32 Acquire(Credential& credential, gss_OID mech, const ProxyCredentials* identity,
                  const PasswordTicket* ticket, OM_uint32& minor) {
    gss_OID_set_desc mechs{1, mech};
    if (ticket) {
        gss_key_value_element_desc cache{"ccache", ticket->CacheName().c_str()};
        gss_key_value_set_desc store{1, &cache};
        return gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE, &store,
                                     credential.out(), nullptr, nullptr);
    }
    if (!identity)
        return gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_INITIATE,
                                credential.out(), nullptr, nullptr);
    const Name user(identity->user, GSS_C_NT_USER_NAME);
    gss_buffer_desc password{identity->password.size(), const_cast<char*>(identity->password.data())};
    return gss_acquire_cred_with_password(&minor, user.get(), &password, GSS_C_INDEFINITE, &mechs,
                                          GSS_C_INITIATE, credential.out(), nullptr, nullptr);
}

class GssapiConversation : public SignInConversation {
public:
    GssapiConversation(gss_OID mech, const std::string& host, const ProxyCredentials* identity)
        : mech_(mech), target_("HTTP@" + host, GSS_C_NT_HOSTBASED_SERVICE) {
        if (identity && mech == &kSpnego)
            ticket_ = std::make_unique<PasswordTicket>(*identity);
        OM_uint32 minor = 0;
        const OM_uint32 major = Acquire(credential_, mech, identity, ticket_.get(), minor);
        if (GSS_ERROR(major))
            throw SignInError(SignInError::Cause::NoCredentials, StatusText(major, minor, mech));
        if (mech == &kSpnego) {
            // SPNEGO offers Kerberos alone: NTLM has a scheme of its own.
            gss_OID_set_desc kerberos{1, &kKerberos};
            gss_set_neg_mechs(&minor, credential_.get(), &kerberos);
        }
        // The first token needs the ticket for the proxy: a realm that does not know the
        // proxy shows here, before anything is sent.
        first_ = Step(nullptr);
    }

    ~GssapiConversation() override {
        OM_uint32 minor = 0;
        gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
    }

    // To be called once, as the token is moved out.
    std::string First() override { return std::move(first_); }

    std::string Next(const std::string& challenge) override {
        gss_buffer_desc input{challenge.size(), const_cast<char*>(challenge.data())};
        return Step(&input);
    }

    bool Finished() const override { return finished_; }

private:
    std::string Step(gss_buffer_t input) {
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        OM_uint32 minor = 0;
        const OM_uint32 major = gss_init_sec_context(&minor, credential_.get(), &context_, target_.get(),
                                                     mech_, 0, GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS,
                                                     input, nullptr, &output, nullptr, nullptr);
        std::string token(static_cast<const char*>(output.value), output.length);
        std::fill_n(static_cast<char*>(output.value), output.length, '\0');
        gss_release_buffer(&minor, &output);
        if (GSS_ERROR(major)) {
            const bool noCredentials = !input && (GSS_ROUTINE_ERROR(major) == GSS_S_NO_CRED ||
                                                  GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED);
            throw SignInError(noCredentials ? SignInError::Cause::NoCredentials : SignInError::Cause::Failed,
                              StatusText(major, minor, mech_));
        }
        finished_ = !(major & GSS_S_CONTINUE_NEEDED);
        return token;
    }

    gss_OID mech_;
    Name target_;
    // Outlives the credential and the context that use its ticket cache.
    std::unique_ptr<PasswordTicket> ticket_;
    Credential credential_;
    gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
    std::string first_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<SignInConversation> StartSignIn(ProxyScheme scheme, const std::string& host,
                                                const ProxyCredentials* identity, bool ntlmInsideNegotiate) {
    if (scheme == ProxyScheme::Ntlm)
        return std::make_unique<GssapiConversation>(&kNtlm, host, identity);
    try {
        return std::make_unique<GssapiConversation>(&kSpnego, host, identity);
    } catch (const SignInError& kerberos) {
        // Refused credentials end the sign-in here; any other cause, Failed included, leads on to
        // NTLM when the caller allows it.
        if (!ntlmInsideNegotiate || kerberos.cause() == SignInError::Cause::CredentialsRefused)
            throw;
        try {
            return std::make_unique<GssapiConversation>(&kNtlm, host, identity);
        } catch (const SignInError&) {
            // The first failure is the one reported. It is named because a bare throw would pass
            // on NTLM's, the exception being handled here.
            throw kerberos;
        }
    }
}

} // namespace Projectapi
