// Linux desktops' own proxy settings, after the environment: GNOME's org.gnome.system.proxy
// (through GSettings, here its key-file store in the test's folder) and KDE's kioslaverc, with
// a real squid as the proxy they name.
#include "ServiceTestFixture.h"

#include "support/SquidProxy.h"
#include "support/TempFolder.h"

#include <gio/gio.h>

#include <chrono>
#include <thread>

using namespace Projectapi;

namespace {

const std::string kCompanies = R"({"data":[{"id":12,"name":"Alpha"}]})";

struct DesktopCase {
    const char* name;
    const char* desktop; // XDG_CURRENT_DESKTOP
    // The settings, with PORT for the proxy's port.
    std::string gnome;
    std::string kde;
    bool throughProxy;
};

void PrintTo(const DesktopCase& c, std::ostream* out) {
    *out << c.name;
}

std::string WithPort(std::string text, unsigned short port) {
    for (auto at = text.find("PORT"); at != std::string::npos; at = text.find("PORT"))
        text.replace(at, 4, std::to_string(port));
    return text;
}

class DesktopProxy : public ServiceTest, public testing::WithParamInterface<DesktopCase> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        unsetenv("XDG_CURRENT_DESKTOP");
        ServiceTest::TearDown();
    }

    // GSettings learns of a changed key file through the main loop, as in the program.
    static void LetGSettingsSeeIt() {
        for (int i = 0; i < 20; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    TempFolder config;
};

TEST_P(DesktopProxy, TheDesktopsSettingsNameTheProxy) {
    const DesktopCase& c = GetParam();
    SquidProxy proxy(server.Port());
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    if (*c.desktop)
        setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    if (!c.gnome.empty())
        ::WriteFile(config / "glib-2.0/settings/keyfile", WithPort(c.gnome, proxy.Port()));
    if (!c.kde.empty())
        ::WriteFile(config / "kioslaverc", WithPort(c.kde, proxy.Port()));
    LetGSettingsSeeIt();

    EXPECT_EQ(ApiGetCompanies("Key123abc").size(), 1u) << (shown.empty() ? "" : shown.front());
    const auto reply = Projectapi::ApiGetCompanies(Session("Key123abc"));
    EXPECT_EQ(reply.route.has_value(), c.throughProxy);
    if (c.throughProxy)
        EXPECT_NE(proxy.AwaitLogged("TCP_TUNNEL/200").find("CONNECT localhost:" + Port()), std::string::npos);
    else
        EXPECT_EQ(proxy.Connects("localhost"), 0u);
}

// GNOME's own default exempts localhost, where the test's service listens.
const std::string kGnomeManual =
    "[system/proxy]\nmode='manual'\nignore-hosts=@as []\n[system/proxy/https]\nhost='127.0.0.1'\nport=PORT\n";
const std::string kKdeManual = "[Proxy Settings]\nProxyType=1\nhttpsProxy=http://127.0.0.1 PORT\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopProxy,
    testing::Values(
        DesktopCase{"GnomeManual", "GNOME", kGnomeManual, "", true},
        DesktopCase{"GnomeIgnoredHost", "GNOME",
                    "[system/proxy]\nmode='manual'\nignore-hosts=['10.0.0.0/8', '*.localhost', 'localhost']\n"
                    "[system/proxy/https]\nhost='127.0.0.1'\nport=PORT\n",
                    "", false},
        DesktopCase{"GnomeScriptIsNotRun", "GNOME",
                    "[system/proxy]\nmode='auto'\nautoconfig-url='http://127.0.0.1:PORT/proxy.pac'\n", "",
                    false},
        DesktopCase{"GnomeNone", "",
                    "[system/proxy]\nmode='none'\n[system/proxy/https]\nhost='127.0.0.1'\nport=PORT\n", "",
                    false},
        DesktopCase{"KdeManual", "KDE", "", kKdeManual, true},
        DesktopCase{"KdeManualWithColon", "KDE", "",
                    "[Proxy Settings]\nProxyType=1\nhttpsProxy[$e]=127.0.0.1:PORT\n", true},
        DesktopCase{"KdeNoProxyFor", "KDE", "", kKdeManual + "NoProxyFor=localhost,.corp.example\n", false},
        DesktopCase{"KdeScriptIsNotRun", "KDE", "",
                    "[Proxy Settings]\nProxyType=2\nProxy Config Script=http://127.0.0.1:PORT/proxy.pac\n",
                    false},
        // In a KDE session GNOME's settings do not count.
        DesktopCase{"KdeSessionIgnoresGnome", "KDE", kGnomeManual, "", false}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

// The environment comes first: a variable that names no proxy for the host wins over the desktop.
TEST_F(ServiceTest, TheEnvironmentComesBeforeTheDesktop) {
    TempFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    ::WriteFile(config / "kioslaverc", "[Proxy Settings]\nProxyType=1\nhttpsProxy=http://127.0.0.1 1\n");
    server.RespondWith([](const std::string&) { return Answer("200 OK", kCompanies); });
    setenv("https_proxy", "http://127.0.0.1:1", 1);
    setenv("no_proxy", "localhost", 1);
    EXPECT_EQ(ApiGetCompanies("Key123abc").size(), 1u);
    unsetenv("XDG_CURRENT_DESKTOP");
}

} // namespace
