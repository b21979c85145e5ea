// The desktop's quiet on Linux, against a notification server of the test's own on a private
// session bus (its Inhibited property and PropertiesChanged, as KDE Plasma's offers them) and
// GNOME's show-banners in GSettings' key-file store.
#include "PrivateBus.h"

#include "platform/TestUserProfile.h"
#include "platform/posix/DesktopQuietTime.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

const QString kServer = "org.freedesktop.Notifications";
const QString kPath = "/org/freedesktop/Notifications";
const QString kProperties = "org.freedesktop.DBus.Properties";

// GLib reads its configuration folder and its settings backend once a process: one key file,
// in a folder of the process's own, serves every test here.
const std::filesystem::path& GnomeSettingsFile() {
    static const struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "taskvale-gsettings-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("mkdtemp failed");
            path = pattern;
            setenv("GSETTINGS_BACKEND", "keyfile", 1);
            setenv("XDG_CONFIG_HOME", path.c_str(), 1);
            std::filesystem::create_directories(path / "glib-2.0/settings");
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    static const std::filesystem::path file = folder.path / "glib-2.0/settings/keyfile";
    return file;
}

void ShowBanners(bool show) {
    WriteTestFile(GnomeSettingsFile(), std::string("[org/gnome/desktop/notifications]\nshow-banners=") +
                                           (show ? "true" : "false") + "\n");
}

// org.freedesktop.Notifications with what the program asks of it.
class NotificationServer : public QDBusVirtualObject {
public:
    NotificationServer(QDBusConnection bus, bool offersInhibited, bool inhibited)
        : bus_(bus), offers_(offersInhibited), inhibited_(inhibited) {
        bus_.registerVirtualObject(kPath, this);
        bus_.registerService(kServer);
    }
    ~NotificationServer() override {
        bus_.unregisterService(kServer);
        bus_.unregisterObject(kPath);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList arguments = message.arguments();
        if (!offers_ || message.interface() != kProperties || message.member() != "Get" ||
            arguments.value(1).toString() != "Inhibited")
            return false;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inhibited_))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // As Plasma says it: the new value, or only that it changed.
    void SetInhibited(bool inhibited, bool onlyInvalidate = false) {
        inhibited_ = inhibited;
        QDBusMessage changed = QDBusMessage::createSignal(kPath, kProperties, "PropertiesChanged");
        changed << kServer << (onlyInvalidate ? QVariantMap() : QVariantMap{{"Inhibited", inhibited}})
                << (onlyInvalidate ? QStringList{"Inhibited"} : QStringList());
        bus_.send(changed);
    }

private:
    QDBusConnection bus_;
    bool offers_;
    bool inhibited_;
};

class DesktopQuietTimeTest : public testing::Test {
protected:
    void SetUp() override {
        GnomeSettingsFile();
        ShowBanners(true);
        std::string whyNot;
        bus = PrivateBus::Start(whyNot);
        if (!bus)
            GTEST_SKIP() << "no private bus: " << whyNot;
    }

    std::unique_ptr<platform::DesktopQuietTime> Watch() {
        watching = bus->Connect();
        auto quiet = std::make_unique<platform::DesktopQuietTime>(watching);
        quiet->OnChange = [this] { ++changes; };
        return quiet;
    }

    TestUserProfile profile;
    std::unique_ptr<PrivateBus> bus;
    QDBusConnection watching{QString()};
    int changes = 0;
};

TEST_F(DesktopQuietTimeTest, FollowsTheNotificationServersInhibitedProperty) {
    NotificationServer server(bus->Connect(), true, false);
    auto quiet = Watch();
    EXPECT_FALSE(quiet->UserIsBusy());

    server.SetInhibited(true);
    ASSERT_TRUE(RunEventsUntil([&] { return changes == 1; }));
    EXPECT_TRUE(quiet->UserIsBusy());
    server.SetInhibited(false, true);
    ASSERT_TRUE(RunEventsUntil([&] { return changes == 2; })) << "an invalidated property is read again";
    EXPECT_FALSE(quiet->UserIsBusy());

    // Only the server's word counts.
    QDBusConnection other = bus->Connect();
    QDBusMessage forged = QDBusMessage::createSignal(kPath, kProperties, "PropertiesChanged");
    forged << kServer << QVariantMap{{"Inhibited", true}} << QStringList();
    other.send(forged);
    DeliverPending(other);
    DeliverPending(watching);
    EXPECT_FALSE(quiet->UserIsBusy());
    EXPECT_EQ(changes, 2);
}

// A server that is there first is asked; one that comes later, or replaces it, is asked too.
TEST_F(DesktopQuietTimeTest, AsksEachServerThatTakesTheName) {
    auto server = std::make_unique<NotificationServer>(bus->Connect(), true, true);
    auto quiet = Watch();
    ASSERT_TRUE(RunEventsUntil([&] { return quiet->UserIsBusy(); }));
    server.reset();
    ASSERT_TRUE(RunEventsUntil([&] { return !quiet->UserIsBusy(); }))
        << "a server that left asks for nothing";
    server = std::make_unique<NotificationServer>(bus->Connect(), true, true);
    ASSERT_TRUE(RunEventsUntil([&] { return quiet->UserIsBusy(); }));
    EXPECT_EQ(changes, 3);
}

// GNOME's server has no Inhibited; its "Do not disturb" is show-banners set off.
TEST_F(DesktopQuietTimeTest, FollowsGnomesShowBanners) {
    NotificationServer server(bus->Connect(), false, true);
    auto quiet = Watch();
    ASSERT_TRUE(RunEventsUntil([] { return true; }, std::chrono::milliseconds(200)));
    EXPECT_FALSE(quiet->UserIsBusy()) << "a server without the property";
    ShowBanners(false);
    if (!RunEventsUntil([&] { return changes == 1; }))
        GTEST_SKIP() << "GSettings has no org.gnome.desktop.notifications here (gsettings-desktop-schemas)";
    EXPECT_TRUE(quiet->UserIsBusy());
    ShowBanners(true);
    ASSERT_TRUE(RunEventsUntil([&] { return changes == 2; }));
    EXPECT_FALSE(quiet->UserIsBusy());
}

} // namespace
