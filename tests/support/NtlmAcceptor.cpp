// A squid NTLM helper that checks the client's answers for real: gss-ntlmssp's acceptor, which
// finds the users and their passwords in the file that NTLM_USER_FILE names ("DOMAIN:user:password"
// lines). Speaks squid's helper protocol on standard input and output: "YR <type 1>" starts a
// sign-in and is answered "TT <challenge>"; "KK <type 3>" is answered "AF <user>" for the right
// password and "NA <reason>" for any other, which negotiate_wrapper_auth also passes on to squid
// under Negotiate (as "AF = <user>"). Squid's own ntlm_fake_auth accepts anything and sends a
// challenge that strict clients refuse.
#include <gssapi/gssapi.h>

#include <openssl/evp.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

gss_OID_desc kNtlm = {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};

std::string Decode(const std::string& text) {
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return {};
    std::size_t padding = 0;
    for (auto c = text.rbegin(); c != text.rend() && *c == '=' && padding < 2; ++c)
        ++padding;
    return std::string(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::size_t>(length) - padding);
}

std::string Encode(const void* data, std::size_t size) {
    std::vector<unsigned char> text(4 * ((size + 2) / 3) + 1);
    const int length =
        EVP_EncodeBlock(text.data(), static_cast<const unsigned char*>(data), static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(length));
}

class Acceptor {
public:
    ~Acceptor() { Reset(); }

    void Reset() {
        OM_uint32 minor = 0;
        if (context_ != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
        if (credential_ != GSS_C_NO_CREDENTIAL)
            gss_release_cred(&minor, &credential_);
    }

    // The helper's answer to one line of squid's.
    std::string Answer(const std::string& line) {
        if (line.size() < 3)
            return "BH unknown request";
        const std::string request = line.substr(0, 2);
        const std::string token = Decode(line.size() > 3 ? line.substr(3) : std::string());
        if (request == "YR") {
            Reset();
            gss_OID_set_desc mechs{1, &kNtlm};
            OM_uint32 minor = 0;
            if (GSS_ERROR(gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechs, GSS_C_ACCEPT,
                                           &credential_, nullptr, nullptr)))
                return "BH no acceptor credentials";
        } else if (request != "KK") {
            return "BH unknown request";
        }
        gss_buffer_desc input{token.size(), const_cast<char*>(token.data())};
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        gss_name_t client = GSS_C_NO_NAME;
        OM_uint32 minor = 0;
        const OM_uint32 major =
            gss_accept_sec_context(&minor, &context_, credential_, &input, GSS_C_NO_CHANNEL_BINDINGS, &client,
                                   nullptr, &output, nullptr, nullptr, nullptr);
        std::string answer;
        if (major == GSS_S_CONTINUE_NEEDED) {
            answer = "TT " + Encode(output.value, output.length);
        } else if (major == GSS_S_COMPLETE) {
            gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
            gss_display_name(&minor, client, &name, nullptr);
            std::string user(static_cast<const char*>(name.value), name.length);
            while (!user.empty() && (user.back() == ' ' || user.back() == '\0'))
                user.pop_back();
            answer = "AF " + user;
            gss_release_buffer(&minor, &name);
        } else {
            answer = "NA sign-in refused";
        }
        gss_release_buffer(&minor, &output);
        gss_release_name(&minor, &client);
        if (major != GSS_S_CONTINUE_NEEDED) {
            OM_uint32 ignored = 0;
            gss_delete_sec_context(&ignored, &context_, GSS_C_NO_BUFFER);
        }
        return answer;
    }

private:
    gss_cred_id_t credential_ = GSS_C_NO_CREDENTIAL;
    gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
};

} // namespace

int main() {
    Acceptor acceptor;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::cout << acceptor.Answer(line) << std::endl;
    }
}
