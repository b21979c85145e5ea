// What a screen reader (Orca) learns of the program's windows through AT-SPI is what Qt's own
// accessibility interfaces give: the same controls in the same order, with the same names and
// labels.
#include "DBusDesktopTest.h"

#include "forms/XMLUploader.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "service/ApiSession.h"
#include "support/Accessibility.h"
#include "support/RecordingDesktop.h"
#include "taskvale-version.h"

#include <QAccessible>

#include <fstream>
#include <sstream>

namespace desktop {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";

// Each control that the keyboard reaches, in the tree's order, but the cells of tables and
// lists: "name<TAB>label".
void Walk(QAccessibleInterface* accessible, std::vector<std::string>& lines) {
    // Comes before the return for tables, so a focusable table or list gives a line of its own
    // although its cells give none. A control without a name is kept too, as a line that starts
    // with the tab.
    if (accessible->state().focusable)
        lines.push_back(accessible->text(QAccessible::Name).toStdString() + "\t" + LabelledBy(accessible));
    const QAccessible::Role role = accessible->role();
    // Stopping here keeps the comparison independent of how many rows the program's window and the
    // test's window hold.
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree)
        return;
    for (int i = 0; i < accessible->childCount(); ++i)
        if (QAccessibleInterface* child = accessible->child(i))
            Walk(child, lines);
}

std::vector<std::string> AsQtGivesIt(QWidget& window) {
    std::vector<std::string> lines;
    // Only the children are walked, so the window itself gives no line. The window need not be
    // shown for this.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; i < accessible->childCount(); ++i)
        Walk(accessible->child(i), lines);
    return lines;
}

class ScreenReader : public DBusDesktopTest {
protected:
    bool BeforeTrayHost(std::string& whyNot) override {
        // A trial import shows whether the module is there before any bus is started for it.
        if (RunTool({kPython, "-c", "import pyatspi"}, {}).status != 0) {
            whyNot = "python3-pyatspi is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
        return Bus().StartAccessibilityBus(Screen().Environment(), whyNot);
    }

    ChildProcess& StartReadable(const std::vector<std::string>& arguments = {}) {
        // Qt normally turns its AT-SPI bridge on only when assistive technology is announced; the
        // variable turns it on regardless, and without it the program's windows would not get into
        // the tree.
        return StartProgram(arguments, {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    }

    // The window as the screen reader's library reads it, once it is in the tree.
    std::vector<std::string> AsAScreenReaderHearsIt(pid_t pid, const std::string& title) {
        std::map<std::string, std::string> environment = Screen().Environment();
        // merge() adds only the keys that are not there yet, so the display's entries win over the
        // bus's. The tool needs both: the display and the bus on which the accessibility bus is
        // found.
        environment.merge(Bus().Environment());
        std::vector<std::string> lines;
        WaitUntil(
            [&] {
                // Each attempt is a process of its own, and timeout ends one that hangs after 60
                // seconds. A status other than 0 counts as "not in the tree yet" and leads to
                // another attempt; if none succeeds, the result stays empty, which the test
                // reports as a missing window.
                const ToolResult tree = RunTool(
                    {"timeout", "60", kPython, TASKVALE_ATSPI_TREE, std::to_string(pid), title}, environment);
                if (tree.status != 0)
                    return false;
                // Keeps what was heard in the run's folder, one file per title, to be read after a
                // failed comparison.
                std::ofstream(run_ / ("at-spi " + title + ".txt")) << tree.output;
                std::istringstream text(tree.output);
                lines.clear();
                for (std::string line; std::getline(text, line);)
                    lines.push_back(line);
                return true;
            },
            30s, 250ms);
        return lines;
    }

    // Picks the controls that a screen reader could not name. The label does not count as a name:
    // "\tFirma" is returned, "Firma\t" is not.
    static std::vector<std::string> Unnamed(const std::vector<std::string>& lines) {
        std::vector<std::string> unnamed;
        for (const std::string& line : lines)
            if (line.empty() || line.front() == '\t')
                unnamed.push_back(line);
        return unnamed;
    }

    // What the windows built in the test process need for their constructors; the program under
    // test runs in its own process and does not use them.
    RecordingDesktop recording_;
    Projectapi::ApiSession session_{"https://127.0.0.1:1"};
};

TEST_F(ScreenReader, HearsTheControlsOfEveryWindowAsQtGivesThem) {
    const std::string version = TASKVALE_VERSION_TEXT;
    ChildProcess& program = StartReadable();
    // The menu belongs to the tray icon, so nothing can be chosen before the icon is registered.
    ASSERT_TRUE(WaitUntil([&] { return !Icons().isEmpty(); }, 30s)) << "the icon was not registered";
    ASSERT_TRUE(ChooseMenuItem("Einstellungen"));
    ASSERT_TRUE(ChooseMenuItem("Befehle/Nachrichten Anzeigen"));

    // The same window class as the program's, built here and never shown, gives the expected
    // lines; so the test holds no list of controls that a changed form would make stale.
    TFormTrayIcon page;
    const auto pageHeard = AsAScreenReaderHearsIt(program.Pid(), "Taskvale-Zaza " + version);
    ASSERT_FALSE(pageHeard.empty()) << "the settings page is not in the accessibility tree";
    EXPECT_EQ(pageHeard, AsQtGivesIt(page));
    EXPECT_EQ(Unnamed(pageHeard), std::vector<std::string>{});

    TFNotyList list(nullptr, recording_, session_, [] {});
    const auto listHeard = AsAScreenReaderHearsIt(program.Pid(), "Harbolt Nachrichten " + version);
    ASSERT_FALSE(listHeard.empty()) << "the list window is not in the accessibility tree";
    EXPECT_EQ(listHeard, AsQtGivesIt(list));
    EXPECT_EQ(Unnamed(listHeard), std::vector<std::string>{});

    const auto file = run_ / "Lager Nord.xml";
    std::ofstream(file) << "<projekt/>\n";
    // A second process beside the first; its pid is what leads the reader to the dialog.
    ChildProcess& importRun = StartReadable({"-tevraxml", file.string()});
    TFormXMLUpload dialog(recording_, session_);
    const auto dialogHeard = AsAScreenReaderHearsIt(importRun.Pid(), "VELTA Uploader " + version);
    ASSERT_FALSE(dialogHeard.empty()) << "the upload dialog is not in the accessibility tree";
    EXPECT_EQ(dialogHeard, AsQtGivesIt(dialog));
    EXPECT_EQ(Unnamed(dialogHeard), std::vector<std::string>{});
}

} // namespace
} // namespace desktop
