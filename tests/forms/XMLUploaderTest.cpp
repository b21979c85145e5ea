/*
 * Runs the upload dialog against a local TLS server and checks both the requests that arrive there
 * and what the user gets to see. A test sets the canned answers, calls Query and then presses
 * buttons or calls the timer handlers itself. One company starts a countdown that sends on its
 * own, several wait for a choice, and none leaves nothing to send. After a successful upload a
 * second countdown ends the program, while a failed one ends it once its message is closed. The
 * recording desktop holds the messages, opened links and exit status that the tests compare.
 */
#include "forms/XMLUploader.h"
#include "platform/Timer.h"
#include "service/ApiSession.h"
#include "support/ButtonKeys.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"
#include "support/TlsTestServer.h"
#include "taskvale-version.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

const std::string kApiKey = "key-of-the-user-0815";
// The length is passed explicitly because building the string from a plain C literal would stop at
// the embedded zero byte. That byte, the umlaut and the mixed line ends would show up any
// treatment of the content as text.
const std::string kImportBytes = std::string("<?xml version=\"1.0\"?>\n<projekt>Grün\0\r\n</projekt>", 45);
const std::string kProjectLink = "https://harbolt.example/projects/77";

// Content-Length is the body's size in bytes, not characters, so a body with umlauts is still
// announced correctly.
std::string HttpAnswer(const std::string& body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string Companies(const std::vector<std::pair<std::string, std::string>>& companies) {
    std::string items;
    // The ID goes in without quotes: 12 becomes a JSON number, and a caller who wants a string
    // passes the quotes along, as in "a-3" below. Names are not escaped, so they must not contain
    // quotes or backslashes. No companies at all give an empty data array.
    for (const auto& [id, name] : companies)
        items += (items.empty() ? "" : ",") + std::string("{\"id\":") + id + ",\"name\":\"" + name + "\"}";
    return HttpAnswer("{\"data\":[" + items + "],\"meta\":{}}");
}

// The link is placed in the JSON as it is, so it must not need escaping. The IDs in this answer
// are fixed and do not follow the company that was sent.
std::string Imported(const std::string& link) {
    return HttpAnswer("{\"id\":77,\"company_id\":12,\"links\":{\"web\":{\"self\":\"" + link + "\"}}}", 201);
}

// The dialog as the import run hands it over, against a local service.
class UploadDialog : public testing::Test {
public:
    // Leaves the dialog visible in its querying phase, with key, version and import file set. No
    // request is made until a test calls Query.
    UploadDialog() {
        // The lambda reads the two answer members when a request arrives, so a test can change
        // them after construction. Comparing rfind from position 0 with 0 asks whether the text
        // starts with the prefix; anything but the company query gets the upload answer.
        server.RespondWith([this](const std::string& request) {
            return request.rfind("GET /api/v1/company?", 0) == 0 ? companiesAnswer : uploadAnswer;
        });
        WriteFile(importFile, kImportBytes);
        session.SetApiKey(kApiKey);
        dialog.show();
        dialog.SetVersion(TASKVALE_VERSION_TEXT);
        dialog.SetXMLFilename(importFile.string());
    }
    void Query(std::string answer) {
        // The answer has to be stored before the query starts, since the server reads it while the
        // request is running.
        companiesAnswer = std::move(answer);
        dialog.QueryProjects();
    }
    // Returns the full text of each POST, headers and body included, and leaves out the company
    // query, so its size is the number of uploads.
    std::vector<std::string> Uploads() const {
        std::vector<std::string> uploads;
        for (const std::string& request : server.Requests())
            if (request.rfind("POST ", 0) == 0)
                uploads.push_back(request);
        return uploads;
    }
    // Calls the handler directly, which steps a countdown without waiting for real seconds.
    void Ticks(int count, const std::function<void()>& tick) {
        for (int i = 0; i < count; ++i)
            tick();
    }
    std::string OkCaption() const { return dialog.ButtonOK->text().toStdString(); }
    std::string Loading() const { return dialog.LabelLoading->text().toStdString(); }
    std::string Selected() const { return dialog.LabelSelected->text().toStdString(); }

    TlsTestServer server;
    TempFolder folder;
    // The space and the umlaut in the name have to come through in the upload's filename field.
    std::filesystem::path importFile = folder / "Export" / "Projekt Grün.velta";
    RecordingDesktop desktop;
    std::string companiesAnswer;
    std::string uploadAnswer = Imported(kProjectLink);
    // The session needs the server's address and the dialog needs the desktop and the session, so
    // these members have to stay in this order.
    Projectapi::ApiSession session{server.BaseAddress()};
    TFormXMLUpload dialog{desktop, session};
};

TEST_F(UploadDialog, QueryingPhaseAsTheUserMeetsIt) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Daten werden abgerufen " TASKVALE_VERSION_TEXT);
    EXPECT_EQ(dialog.size(), QSize(500, 187));
    EXPECT_TRUE(dialog.LabelLoading->isVisible());
    EXPECT_EQ(Loading(), "Daten werden abgerufen");
    // A single dot fills the label until a company is selected.
    EXPECT_EQ(Selected(), ".");
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    EXPECT_FALSE(dialog.ButtonOpen->isEnabled());
    EXPECT_FALSE(dialog.ButtonOpenLink->isVisible());
    EXPECT_EQ(dialog.ButtonOpen->text().toStdString(), "OK && Öffnen") << "shows as \"OK & Öffnen\"";
    const QAbstractItemModel* companies = dialog.StringGrid1->model();
    ASSERT_EQ(companies->columnCount(), 2);
    EXPECT_EQ(companies->headerData(0, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(companies->headerData(1, Qt::Horizontal).toString(), "Name");
    // The columns take 37 and 454, together 491 of the dialog's width of 500.
    EXPECT_EQ(dialog.StringGrid1->horizontalHeader()->sectionSize(0), 37);
    EXPECT_EQ(dialog.StringGrid1->horizontalHeader()->sectionSize(1), 454);
    EXPECT_EQ(companies->rowCount(), 0);
    EXPECT_EQ(dialog.GetApiKey(), kApiKey);
}

TEST_F(UploadDialog, OneCompanyCountsDownSendsAtTheFifthTickAndEnds) {
    Query(Companies({{"12", "Brevant GmbH"}}));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The prefix runs to the end of the request line, so an extra query parameter would fail the
    // test too.
    EXPECT_EQ(server.Requests()[0].rfind("GET /api/v1/company?api_token=" + kApiKey + " HTTP/1.1\r\n", 0),
              0u);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "VELTA Uploader " TASKVALE_VERSION_TEXT);
    EXPECT_FALSE(dialog.LabelLoading->isVisible());
    EXPECT_EQ(Selected(), "Brevant GmbH");
    EXPECT_EQ(dialog.focusWidget(), dialog.ButtonOK);
    EXPECT_TRUE(dialog.TimerQuery->Enabled());
    EXPECT_EQ(dialog.TimerQuery->Interval(), 1000);

    // Four ticks only change the caption, from 3 down to 0. Nothing is sent while 0 is showing;
    // the fifth tick sends.
    for (const char* caption : {"OK (3)", "OK (2)", "OK (1)", "OK (0)"}) {
        dialog.TimerQueryTimer();
        EXPECT_EQ(OkCaption(), caption);
    }
    EXPECT_TRUE(Uploads().empty());
    dialog.TimerQueryTimer();
    ASSERT_EQ(Uploads().size(), 1u);
    const std::string upload = Uploads()[0];
    EXPECT_EQ(
        upload.rfind("POST /api/v1/project/import/store?company_id=12&file_type=VELTA.prime&api_token=" +
                         kApiKey + " HTTP/1.1\r\n",
                     0),
        0u);
    // Only the file name is expected here, without the Export folder it lies in.
    EXPECT_NE(upload.find("filename=\"Projekt Grün.velta\"\r\n"), std::string::npos);
    // The blank line in front and the boundary dashes behind pin down both ends of the content, so
    // one byte added or lost at either end is noticed.
    EXPECT_NE(upload.find("\r\n\r\n" + kImportBytes + "\r\n--"), std::string::npos)
        << "the file's exact bytes";
    EXPECT_FALSE(dialog.TimerQuery->Enabled());
    EXPECT_TRUE(desktop.openedUrls.empty()) << "the countdown sends without opening";

    EXPECT_TRUE(dialog.TimerClose->Enabled());
    EXPECT_TRUE(dialog.ButtonOpenLink->isVisible());
    EXPECT_FALSE(dialog.ButtonOK->isVisible());
    EXPECT_FALSE(dialog.ButtonOpen->isVisible());
    EXPECT_EQ(Loading(), "Sende Daten ");
    // The closing countdown starts its text with the first tick: three ticks show 3, 2 and 1, and
    // the fourth ends the program.
    for (const char* label : {"Daten übertagen. Schließe in: 3", "Daten übertagen. Schließe in: 2",
                              "Daten übertagen. Schließe in: 1"}) {
        dialog.TimerCloseTimer();
        EXPECT_EQ(Loading(), label);
    }
    EXPECT_EQ(desktop.terminations, 0);
    dialog.TimerCloseTimer();
    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_EQ(desktop.exitStatus, 0) << "a successful import ends with 0";
    EXPECT_TRUE(desktop.messages.empty());
}

// One way of sending during the countdown. The expected number of opened links follows from
// viaOpen and webAddress together, so no count is stored.
struct SendCase {
    const char* name;
    bool viaOpen; // "OK && Öffnen" rather than "OK"
    std::string link;
    bool webAddress;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct. Failure output then shows the case name instead of raw bytes.
void PrintTo(const SendCase& c, std::ostream* out) {
    *out << c.name;
}

// Joining the fixture with the parameter interface adds GetParam while the dialog, server and
// helpers stay available.
class SendDuringCountdown : public UploadDialog, public testing::WithParamInterface<SendCase> {};

TEST_P(SendDuringCountdown, SendsOnceAndOpensOnlyAWebAddress) {
    const SendCase& c = GetParam();
    uploadAnswer = Imported(c.link);
    Query(Companies({{"12", "Brevant GmbH"}}));
    // Two ticks bring the caption to OK (2), which the press then has to freeze.
    Ticks(2, [this] { dialog.TimerQueryTimer(); });
    (c.viaOpen ? dialog.ButtonOpen : dialog.ButtonOK)->click();

    EXPECT_EQ(Uploads().size(), 1u);
    EXPECT_FALSE(dialog.TimerQuery->Enabled());
    EXPECT_EQ(OkCaption(), "OK (2)") << "the countdown stops where it was";
    EXPECT_TRUE(dialog.TimerClose->Enabled());
    // OkAndOpen opens the link once when sending and twice more through the two later presses, 3
    // in all. Ok gives 0 and then 2, and the two links that are no web addresses stay at 0
    // throughout.
    const std::size_t openedAtSend = c.viaOpen && c.webAddress ? 1 : 0;
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>(openedAtSend, c.link));

    // "Online öffnen" opens the same link on every press.
    dialog.ButtonOpenLink->click();
    dialog.ButtonOpenLink->click();
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>(openedAtSend + (c.webAddress ? 2 : 0), c.link));
}

// The empty first argument leaves the test names without a prefix. The case names become part of
// them, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , SendDuringCountdown,
    testing::Values(SendCase{"Ok", false, kProjectLink, true},
                    SendCase{"OkAndOpen", true, kProjectLink, true},
                    SendCase{"OkAndOpenWithAFileAddress", true, "file:///home/user/.bashrc", false},
                    SendCase{"OkAndOpenWithNoneInCapitals", true, "None", false}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(UploadDialog, ThreeCompaniesWaitForTheUserAndSendTheCurrentRow) {
    // The third ID is a JSON string and the others are numbers; both kinds have to be accepted,
    // and the string must appear in the grid without its quotes.
    Query(Companies({{"1", "Erste"}, {"22", "Zweite"}, {"\"a-3\"", "Dritte"}}));
    ASSERT_EQ(DataRows(*dialog.StringGrid1), 3);
    EXPECT_EQ(CellText(*dialog.StringGrid1, 2, 0), "a-3");
    // Filling the grid leaves the last row current, so pressing OK without choosing would send to
    // the third company.
    EXPECT_EQ(dialog.StringGrid1->currentIndex().row(), 2);
    EXPECT_EQ(Selected(), "Dritte");
    EXPECT_FALSE(dialog.TimerQuery->Enabled());
    EXPECT_EQ(dialog.focusWidget(), dialog.ButtonOK);

    // The id column selects its row too; the label shows the row's name.
    dialog.StringGrid1->setCurrentIndex(dialog.StringGrid1->model()->index(1, 0));
    EXPECT_EQ(Selected(), "Zweite");
    dialog.ButtonOK->click();
    ASSERT_EQ(Uploads().size(), 1u);
    // The ampersand after 22 makes the whole ID count; 220 would not match.
    EXPECT_EQ(Uploads()[0].rfind("POST /api/v1/project/import/store?company_id=22&", 0), 0u);
}

TEST_F(UploadDialog, AClickOnAnIdCellSelectsItsRowVisibly) {
    Query(Companies({{"1", "Erste"}, {"22", "Zweite"}, {"3", "Dritte"}}));
    QTableView* grid = dialog.StringGrid1;
    QWidget* viewport = grid->viewport();
    for (const auto& [row, name] : {std::pair{0, "Erste"}, std::pair{1, "Zweite"}}) {
        // visualRect gives viewport coordinates, so the events go to the viewport and not to the
        // grid itself.
        const QPointF at = grid->visualRect(grid->model()->index(row, 0)).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(viewport, &click);
        }
        EXPECT_EQ(grid->currentIndex().row(), row);
        // The click hits column 0, yet the one selected cell must be the name in column 1 of that
        // row.
        EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->model()->index(row, 1)})
            << "highlighted";
        EXPECT_EQ(Selected(), name);
    }
    dialog.ButtonOK->click();
    ASSERT_EQ(Uploads().size(), 1u);
    // The second click was on row 1, so company 22 is sent and not the last row that was current
    // after filling.
    EXPECT_EQ(Uploads()[0].rfind("POST /api/v1/project/import/store?company_id=22&", 0), 0u);
}

// An empty list produces just the dialog's own message. With status 401 the failed request reports
// first, which makes two, and the dialog's message still comes last.
struct NoCompanyCase {
    const char* name;
    std::string answer;
    std::size_t messages; // the request's own report comes first
};

void PrintTo(const NoCompanyCase& c, std::ostream* out) {
    *out << c.name;
}

class NoCompany : public UploadDialog, public testing::WithParamInterface<NoCompanyCase> {};

TEST_P(NoCompany, SaysSoAndLeavesNothingToSend) {
    Query(GetParam().answer);
    // The check must stop the test on a mismatch, because back() on an empty list is undefined.
    ASSERT_EQ(desktop.messages.size(), GetParam().messages);
    EXPECT_EQ(desktop.messages.back(), "Es konnten keine zugeordneten Firmen gefunden werden.");
    EXPECT_EQ(DataRows(*dialog.StringGrid1), 0);
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    EXPECT_FALSE(dialog.ButtonOpen->isEnabled());
    EXPECT_FALSE(dialog.TimerQuery->Enabled());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "VELTA Uploader " TASKVALE_VERSION_TEXT);
    // The program stays open, so the user can read the dialog and close it.
    EXPECT_EQ(desktop.terminations, 0);
}

INSTANTIATE_TEST_SUITE_P(, NoCompany,
                         testing::Values(NoCompanyCase{"EmptyList", Companies({}), 1},
                                         NoCompanyCase{"Status401", HttpAnswer("{}", 401), 2}),
                         [](const testing::TestParamInfo<NoCompanyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(UploadDialog, FailedUploadShowsItsMessageThenEnds) {
    uploadAnswer = HttpAnswer("<!DOCTYPE html><html><body>Fehler</body></html>", 500);
    Query(Companies({{"12", "Brevant GmbH"}}));
    // Starting at -1 tells a box that was never shown apart from one shown before any termination,
    // which gives 0.
    int terminationsWhenShown = -1;
    desktop.onMessage = [&](const std::string&) { terminationsWhenShown = desktop.terminations; };
    // The upload fails and the message is shown within this press, so the checks can follow
    // directly.
    dialog.ButtonOK->click();

    EXPECT_EQ(desktop.messages,
              std::vector<std::string>{"Datei konnte nicht übertragen oder verabeitet werden."});
    EXPECT_EQ(terminationsWhenShown, 0) << "the program ends when the box is closed";
    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_EQ(desktop.exitStatus, 1) << "the exporting program learns that the upload failed";
    EXPECT_FALSE(dialog.TimerClose->Enabled());
    EXPECT_FALSE(dialog.ButtonOpenLink->isVisible());
}

// A phase of the dialog and the result that leaving it there must have. Both tests of the suite
// use the same cases, so Escape and the close box are held to the same outcome.
struct EscapeCase {
    const char* name;
    // Gets the fixture from outside the class, which is why UploadDialog keeps its members public.
    std::function<void(UploadDialog&)> reachPhase;
    std::size_t uploads;
    int exitStatus; // 2: the import was cancelled
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
    *out << c.name;
}

class EscapeKey : public UploadDialog, public testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeKey, PressesAbbrechenAndEndsTheProgram) {
    GetParam().reachPhase(*this);
    // No widget may have the focus while the buttons are still disabled; the key then goes to the
    // dialog itself.
    QWidget* focused = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(focused, &escape);

    // Exactly one termination, so cancelling must not end the program a second time along another
    // path.
    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_FALSE(dialog.TimerQuery->Enabled()) << "no confirmation tick may send afterwards";
    EXPECT_EQ(Uploads().size(), GetParam().uploads);
    EXPECT_EQ(desktop.exitStatus, GetParam().exitStatus);
}

// The close box must not leave an import run going on unseen, which the exporting program
// that started it would wait for.
TEST_P(EscapeKey, CloseBoxCancelsAsAbbrechenDoes) {
    GetParam().reachPhase(*this);
    // close() sends the same close event as the box in the title bar.
    dialog.close();

    EXPECT_EQ(desktop.terminations, 1);
    EXPECT_FALSE(dialog.TimerQuery->Enabled()) << "no confirmation tick may send afterwards";
    EXPECT_EQ(Uploads().size(), GetParam().uploads);
    EXPECT_EQ(desktop.exitStatus, GetParam().exitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    , EscapeKey,
    testing::Values(EscapeCase{"WhileQuerying", [](UploadDialog&) {}, 0, 2},
                    EscapeCase{"DuringTheConfirmationCountdown",
                               [](UploadDialog& test) {
                                   test.Query(Companies({{"12", "Brevant GmbH"}}));
                                   // A single tick leaves the countdown running, well short of the
                                   // fifth that would send.
                                   test.dialog.TimerQueryTimer();
                               },
                               0, 2},
                    EscapeCase{"DuringTheClosingCountdown",
                               [](UploadDialog& test) {
                                   // Two companies start no countdown, so the upload comes from
                                   // the press alone. Leaving during the closing countdown still
                                   // ends with 0, because the data has already been sent.
                                   test.Query(Companies({{"12", "Brevant GmbH"}, {"13", "Zweite"}}));
                                   test.dialog.ButtonOK->click();
                                   test.dialog.TimerCloseTimer();
                               },
                               1, 0}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

class ReturnKey : public UploadDialog, public testing::WithParamInterface<ButtonKey> {
public:
    // With two companies no countdown can send in between, and the second row, ID 13, is the
    // current one.
    void QueryTwoCompanies() { Query(Companies({{"12", "Brevant GmbH"}, {"13", "Zweite"}})); }
};

TEST_P(ReturnKey, PressesTheFocusedButtonAsSpaceDoes) {
    QueryTwoCompanies();
    ASSERT_EQ(dialog.focusWidget(), dialog.ButtonOK);
    PressOnFocused(dialog.ButtonOK, GetParam());
    ASSERT_EQ(Uploads().size(), 1u) << "OK sends";
    EXPECT_EQ(Uploads()[0].rfind("POST /api/v1/project/import/store?company_id=13&", 0), 0u);
    EXPECT_TRUE(desktop.openedUrls.empty());

    // After sending, the link button has taken the place of the two OK buttons, so it is the next
    // one a key can press.
    PressOnFocused(dialog.ButtonOpenLink, GetParam());
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{kProjectLink});
    PressOnFocused(dialog.ButtonCancel, GetParam());
    EXPECT_EQ(desktop.terminations, 1);
}

// Needs a dialog of its own, because ButtonOpen is hidden once an upload has gone through.
TEST_P(ReturnKey, PressesTheFocusedOkAndOpen) {
    QueryTwoCompanies();
    PressOnFocused(dialog.ButtonOpen, GetParam());
    EXPECT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{kProjectLink});
}

// Both ReturnKey tests run once for each entry of kReturnAndEnter, with the key's name as the end
// of the test name.
INSTANTIATE_TEST_SUITE_P(, ReturnKey, testing::ValuesIn(kReturnAndEnter),
                         [](const testing::TestParamInfo<ButtonKey>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
