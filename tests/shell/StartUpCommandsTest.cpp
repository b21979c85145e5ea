#include "ShellFixture.h"

#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "service/Projectapi.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <filesystem>
#include <functional>

namespace {

// Seventeen characters, so start-up accepts it; StartupTest.cpp shows 11 being used and 10
// refused.
const std::string kStoredKey = "a-stored-key-0815";
const std::string kNoKeyBox = "Bitte den API Key für den Zugriff konfigurieren";

// Calls back each time start-up lets messages through: an event that posts itself again
// whenever it is delivered, so that each processing of pending messages delivers it once.
class ProcessingPoints : public QObject {
public:
    explicit ProcessingPoints(std::function<void()> atPoint) : atPoint_(std::move(atPoint)) { Post(); }
    // customEvent leaves one event queued after each delivery, so the last one is still pending
    // here and is taken out of the queue.
    ~ProcessingPoints() override { QCoreApplication::removePostedEvents(this); }

protected:
    void customEvent(QEvent*) override {
        // The callback runs before the next event is posted. If the delivered command processes
        // messages itself, no event of this object is pending then, so that inner processing does
        // not count as a further point.
        atPoint_();
        Post();
    }

private:
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    std::function<void()> atPoint_;
};

// What is stored or passed to the program before it starts. SetUp calls arrange once per test, so
// all the runs of that test share the same store and arguments.
struct StartUpPath {
    const char* name;
    std::function<void(ShellFixture&)> arrange;
};

struct Command {
    const char* name;
    std::function<void(TrayProgram&)> deliver;
};

class CommandDuringStartUp : public ShellFixture,
                             public testing::WithParamInterface<std::tuple<StartUpPath, Command>> {
public:
    void SetUp() override {
        ShellFixture::SetUp();
        // A poll or request made by mistake fails at once and shows up as a message.
        setenv("TASKVALE_SERVICE_URL", "https://127.0.0.1:1", 1);
        // Differs from the slider's laid-out value of 1, so a check for 15 can tell loaded
        // settings from a form that is still untouched.
        SettingsKey()->WriteInteger("Tray_Interval", 15);
        std::get<0>(GetParam()).arrange(*this);
    }

    std::filesystem::path StoreFile() const { return home / "config" / "Brevant" / "Taskvale.json"; }

    // Starts the program and delivers the command at the given message-processing point of
    // its start-up (counting from 1; 0 delivers nothing); a message box is such a point too.
    // The window is shown afterwards and the loop runs once, as at the message loop's
    // start, unless start-up ended the program. Returns the number of points that start-up passed.
    int StartDeliveringAt(int point, std::unique_ptr<TrayProgram>& program) {
        program.reset();
        desktop = RecordingDesktop();
        program = std::make_unique<TrayProgram>(Services());
        int passed = 0;
        const auto atPoint = [&] {
            if (++passed == point)
                std::get<1>(GetParam()).deliver(*program);
        };
        desktop.onMessage = [&](const std::string&) { atPoint(); };
        {
            ProcessingPoints points(atPoint);
            program->FormCreate();
        }
        desktop.onMessage = nullptr;
        if (desktop.terminations == 0) {
            program->FormTrayIcon().show();
            QCoreApplication::processEvents();
        }
        return passed;
    }
};

TEST_P(CommandDuringStartUp, NeitherCrashesNorTouchesAWindowBeforeItExists) {
    std::unique_ptr<TrayProgram> program;
    const int points = StartDeliveringAt(0, program);
    program.reset();
    ASSERT_GE(points, 10);
    const std::string storeBefore = ReadFile(StoreFile());
    const std::string command = std::get<1>(GetParam()).name;

    for (int point = 1; point <= points; ++point) {
        SCOPED_TRACE("delivered at point " + std::to_string(point) + " of " + std::to_string(points));
        StartDeliveringAt(point, program);
        EXPECT_TRUE(desktop.errorReports.empty());
        for (const std::string& message : desktop.messages)
            EXPECT_EQ(message, kNoKeyBox) << "only the start-up's own box";

        if (command == "Beenden" || command == "BeendenInTheMenuBar") {
            // The windows go once the handler under way has returned to the message loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_GE(desktop.terminations, 1);
            EXPECT_FALSE(program->Tray().TrayIconHarbolt->isVisible());
            EXPECT_FALSE(program->FormTrayIcon().isVisible());
            EXPECT_FALSE(program->LoadForm()) << "freed once start-up had returned";
            EXPECT_FALSE(program->NotifyList()) << "start-up went no further";
            EXPECT_TRUE(!program->FormXMLUpload() || !program->FormXMLUpload()->isVisible());
            EXPECT_EQ(ReadFile(StoreFile()), storeBefore) << "the store is as it was";
            continue;
        }
        EXPECT_EQ(desktop.terminations, 0);
        ASSERT_TRUE(program->NotifyList()) << "start-up ran to its end";
        EXPECT_FALSE(program->LoadForm()->isVisible());
        EXPECT_FALSE(program->NotifyList()->isVisible()) << "an early command does not show the list";
        if (command == "Einstellungen") {
            EXPECT_TRUE(program->FormTrayIcon().isVisible()) << "the settings page comes after start-up";
            EXPECT_EQ(Slider(*program)->value(), 15) << "with the stored settings";
        } else if (command == "OkOnTheSettingsPage") {
            EXPECT_FALSE(program->FormTrayIcon().isVisible());
            auto store = Store(platform::StoreAccess::Read);
            ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
            EXPECT_EQ(store->ReadInteger("Tray_Interval"), 15)
                << "saved after the stored settings were loaded";
        } else if (command == "TaskvaleZazaOeffnen") {
            EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{Projectapi::ServiceBaseAddress()});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , CommandDuringStartUp,
    testing::Combine(
        testing::Values(StartUpPath{"WithAStoredKey",
                                    [](ShellFixture& f) { f.StoreProtectedKey(kStoredKey); }},
                        StartUpPath{"WithoutAKey", [](ShellFixture&) {}},
                        StartUpPath{"AroundAStartUpMessageBox",
                                    [](ShellFixture& f) {
                                        const auto folder =
                                            std::filesystem::path(f.executablePath).parent_path();
                                        WriteFile(folder / "settings.ini", "[Anwender]\nAPI=abc\n");
                                        WriteFile(f.home / "Projekt.velta", "<projekt/>");
                                        f.arguments = {"-tevraxml", (f.home / "Projekt.velta").string()};
                                    }}),
        testing::Values(
            Command{"Beenden", [](TrayProgram& program) { program.Tray().MenuItemBeenden->trigger(); }},
            Command{"BeendenInTheMenuBar",
                    [](TrayProgram& program) { program.FormTrayIcon().Menu1ItemBeenden->trigger(); }},
            Command{"Einstellungen",
                    [](TrayProgram& program) { program.Tray().MenuItemEinstellungen->trigger(); }},
            Command{
                "OkOnTheSettingsPage",
                [](TrayProgram& program) { ShellFixture::On<QPushButton>(program, "ButtonOK")->click(); }},
            Command{"JetztPruefen", [](TrayProgram& program) { program.Tray().MenuItem3->trigger(); }},
            Command{"NachrichtenAnzeigen", [](TrayProgram& program) { program.Tray().MenuItem1->trigger(); }},
            Command{"TaskvaleZazaOeffnen",
                    [](TrayProgram& program) { program.Tray().MenuItem5->trigger(); }})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
