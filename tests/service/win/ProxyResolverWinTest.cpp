// Which proxy a request takes on Windows: the environment's variables first, then the user's own
// settings as Internet Options write them, read through WinHTTP.
#include "service/ProxyResolver.h"
#include "service/ServiceError.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Projectapi::ServiceError;

const wchar_t* const kConnections =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

void AppendDword(std::vector<BYTE>& bytes, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void AppendText(std::vector<BYTE>& bytes, const std::string& text) {
    AppendDword(bytes, static_cast<DWORD>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// "DefaultConnectionSettings" as Internet Options write it: version, counter, flags (1 direct,
// 2 manual proxy, 4 configuration script, 8 automatic detection), the proxy, the bypass list and
// the script's address.
void WriteUserSettings(DWORD flags, const std::string& proxy, const std::string& bypass,
                       const std::string& script) {
    std::vector<BYTE> bytes;
    AppendDword(bytes, 0x46);
    AppendDword(bytes, 1);
    AppendDword(bytes, flags);
    AppendText(bytes, proxy);
    AppendText(bytes, bypass);
    AppendText(bytes, script);
    bytes.resize(bytes.size() + 32, 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, bytes.data(),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetVariable(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str()); // an empty value removes it
}

} // namespace

// One test, since the cases share the user's settings.
TEST(ProxyResolverWin, EnvironmentFirstThenTheUsersSettings) {
    struct Case {
        const char* name;
        std::string httpsProxy; // the environment's
        std::string noProxy;
        DWORD flags;
        std::string proxy;
        std::string bypass;
        std::string script;
        std::string expected; // "" for a direct connection
    };
    const std::vector<Case> cases = {
        {"environment before the settings", "http://env.proxy:1", "", 3, "set.proxy:2", "", "",
         "env.proxy:1 from https_proxy"},
        {"no_proxy before the settings", "http://env.proxy:1", "harbolt.example", 3, "set.proxy:2", "", "",
         ""},
        {"manual proxy", "", "", 3, "set.proxy:2", "", "", "set.proxy:2 from the Windows proxy settings"},
        {"per-scheme list", "", "", 3, "http=h.proxy:80;https=s.proxy:443", "", "",
         "s.proxy:443 from the Windows proxy settings"},
        {"list without https", "", "", 3, "http=h.proxy:80;ftp=f.proxy:21", "", "", ""},
        {"bypassed", "", "", 3, "set.proxy:2", "intranet;*.example", "", ""},
        {"not bypassed", "", "", 3, "set.proxy:2", "<local>", "",
         "set.proxy:2 from the Windows proxy settings"},
        {"proxy not enabled", "", "", 1, "set.proxy:2", "", "", ""},
        // A script that cannot be fetched counts as none.
        {"failing script, manual proxy", "", "", 7, "set.proxy:2", "", "http://127.0.0.1:1/proxy.pac",
         "set.proxy:2 from the Windows proxy settings"},
        {"failing script alone", "", "", 5, "", "", "http://127.0.0.1:1/proxy.pac", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetVariable("https_proxy", c.httpsProxy);
        SetVariable("no_proxy", c.noProxy);
        WriteUserSettings(c.flags, c.proxy, c.bypass, c.script);
        const auto proxy = Projectapi::ProxyFor({"harbolt.example", 443});
        EXPECT_EQ(proxy ? proxy->HostAndPort() + " from " + proxy->origin : "", c.expected);
    }

    SetVariable("https_proxy", "");
    SetVariable("no_proxy", "");
    WriteUserSettings(3, "socks=s.proxy:1080", "", "");
    try {
        Projectapi::ProxyFor({"harbolt.example", 443});
        ADD_FAILURE() << "a SOCKS proxy was taken";
    } catch (const ServiceError& failure) {
        EXPECT_EQ(failure.kind(), Projectapi::FailureKind::EProxyError);
        EXPECT_EQ(failure.message(),
                  "SOCKS proxy \"socks://s.proxy:1080\" (from the Windows proxy settings) is not "
                  "supported: only http:// proxies are");
    }
    WriteUserSettings(1, "", "", "");
}
