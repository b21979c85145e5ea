// The list window, the upload dialog and the loading window as a keyboard user and a screen
// reader meet them: Tab and Shift+Tab walk the controls in the layout's order, and every
// control the keyboard reaches carries a name.
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "service/ApiSession.h"
#include "support/Accessibility.h"
#include "support/ButtonKeys.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"
#include "support/TempFolder.h"
#include "support/TlsTestServer.h"

#include <QAbstractItemView>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const std::string kApiKey = "key-of-the-user-0815";

std::string HttpAnswer(const std::string& body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) +
           " Status\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct NamedControl {
    const char* control;
    const char* name;
};

// Names as Qt hands them to assistive technology, and the grid's column titles as its
// header cells.
void ExpectNames(QWidget& window, const std::vector<NamedControl>& expected) {
    for (const NamedControl& named : expected)
        EXPECT_EQ(AccessibleText(Find<QWidget>(window, named.control)), named.name) << named.control;
    // Catches what the list left out: a control that takes the focus but has no name, even if a
    // test forgot to mention it.
    EXPECT_EQ(FocusableWithoutName(window), std::vector<std::string>{});
}

std::vector<std::string> ColumnTitlesAsRead(QAbstractItemView* grid) {
    std::vector<std::string> titles;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface* table = accessible ? accessible->tableInterface() : nullptr;
    // Without a table interface the loop does not run and the list stays empty, so the caller's
    // comparison fails instead of a null pointer being followed.
    for (int column = 0; table && column < table->columnCount(); ++column)
        titles.push_back(table->columnDescription(column).toStdString());
    return titles;
}

// The list window against a local service, so that marking read reaches it.
class ListWindowKeys : public testing::Test {
protected:
    // The three rows carry the ids 101 to 103, so a request's address tells which row it was made
    // for.
    ListWindowKeys() {
        server.RespondWith([](const std::string&) { return HttpAnswer("{}"); });
        session.SetApiKey(kApiKey);
        list.AddRow("101", "2024-03-01T10:15:42", "Erste", "https://h.example/101");
        list.AddRow("102", "2024-03-01T10:16:42", "Zweite", "https://h.example/102");
        list.AddRow("103", "2024-03-01T10:17:42", "Dritte", "https://h.example/103");
        list.show();
    }
    QAbstractItemView* Grid() { return Find<QAbstractItemView>(list, "NotifyGrid"); }

    // The order matters: the session takes the server's address and the list is given the desktop
    // and the session, so they are built before it and outlive it.
    TlsTestServer server;
    RecordingDesktop desktop;
    Projectapi::ApiSession session{server.BaseAddress()};
    TFNotyList list{nullptr, desktop, session, [] {}};
};

TEST_F(ListWindowKeys, TabWalksFromTheGridThroughTheButtonsAsLaidOut) {
    Grid()->setFocus();
    EXPECT_EQ(TabWalk(list, true, 6), (std::vector<std::string>{"BtnRead", "BtnReadAll", "BtnOpen", "BClose",
                                                                "BtnRefresh", "NotifyGrid"}));
    EXPECT_EQ(TabWalk(list, false, 6), (std::vector<std::string>{"BtnRefresh", "BClose", "BtnOpen",
                                                                 "BtnReadAll", "BtnRead", "NotifyGrid"}));
    EXPECT_EQ(Grid()->currentIndex().row(), 0) << "Tab moved the grid's current cell";
    EXPECT_EQ(Grid()->currentIndex().column(), 0);
}

TEST_F(ListWindowKeys, TabThenReturnOnAlsGelesenMakierenMarksTheCurrentNotificationRead) {
    Grid()->setFocus();
    // Sent straight to the grid and handled before sendEvent returns, so the row can be checked at
    // once. From row 0 it goes to row 1, the one with id 102.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(Grid(), &down); // arrow keys move between the cells
    ASSERT_EQ(Grid()->currentIndex().row(), 1);
    ASSERT_EQ(TabWalk(list, true, 1), std::vector<std::string>{"BtnRead"});
    PressOnFocused(list.focusWidget(), kReturnAndEnter[0]);
    ASSERT_EQ(server.Requests().size(), 1u);
    // 102 belongs to row 1; 101 here would mean that moving the focus to the button had reset the
    // current row.
    EXPECT_EQ(server.Requests()[0].rfind(
                  "POST /api/v1/user/notification/102/read?api_token=" + kApiKey + " HTTP/1.1\r\n", 0),
              0u)
        << server.Requests()[0];
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ListWindowKeys, EveryControlIsNamedAndTheGridByItsColumnTitles) {
    ExpectNames(list, {{"NotifyGrid", "Datum, Nachricht, URL, ID"},
                       {"BtnRead", "Als gelesen makieren"},
                       {"BtnReadAll", "Alle als gelesen markieren"},
                       {"BtnOpen", "Öffnen"},
                       {"BClose", "Schließen"},
                       {"BtnRefresh", "Aktualisieren"}});
    EXPECT_EQ(ColumnTitlesAsRead(Grid()), (std::vector<std::string>{"Datum", "Nachricht", "URL", "ID"}));
}

// The upload dialog of an import run, with the companies of a local service listed.
class UploadDialogKeys : public testing::Test {
protected:
    UploadDialogKeys() {
        // A request other than the one for the company list counts as an upload and is answered
        // with 201.
        server.RespondWith([](const std::string& request) {
            return request.rfind("GET /api/v1/company?", 0) == 0
                       ? HttpAnswer(R"({"data":[{"id":1,"name":"Erste"},{"id":2,"name":"Zweite"}]})")
                       : HttpAnswer(
                             R"({"id":7,"company_id":1,"links":{"web":{"self":"https://h.example/p/7"}}})",
                             201);
        });
        // The stream is a temporary, closed at the end of the statement, so the file is written
        // out before the dialog is given its name.
        std::ofstream(file) << "<projekt/>";
        session.SetApiKey(kApiKey);
        dialog.show();
        dialog.SetXMLFilename(file.string());
    }

    TlsTestServer server;
    TempFolder folder;
    std::filesystem::path file = folder / "Projekt.velta";
    RecordingDesktop desktop;
    Projectapi::ApiSession session{server.BaseAddress()};
    TFormXMLUpload dialog{desktop, session};
};

TEST_F(UploadDialogKeys, TabWalksTheControlsInTheLayoutsOrderInEachPhase) {
    // Both walks of a phase start from the same control, and each expected list ends with it.
    struct Phase {
        const char* name;
        std::vector<std::string> forward;
        std::vector<std::string> back;
    };
    // Querying: both send buttons disabled, "Online öffnen" hidden; the dialog starts with
    // "Abbrechen" as the first control that takes the focus.
    Find<QPushButton>(dialog, "ButtonCancel")->setFocus();
    // With two stops both directions read alike: from "Abbrechen" to the grid and back.
    const Phase querying{"querying", {"StringGrid1", "ButtonCancel"}, {"StringGrid1", "ButtonCancel"}};
    // Choosing: the companies listed, "OK" focused.
    const Phase choosing{"choosing",
                         {"ButtonCancel", "StringGrid1", "ButtonOpen", "ButtonOK"},
                         {"ButtonOpen", "StringGrid1", "ButtonCancel", "ButtonOK"}};
    // Closing: after the upload "Online öffnen" stands in for the send buttons.
    const Phase closing{"closing",
                        {"StringGrid1", "ButtonOpenLink", "ButtonCancel"},
                        {"ButtonOpenLink", "StringGrid1", "ButtonCancel"}};
    // The order is fixed, since the later phases grow out of the one before: the upload needs the
    // companies that QueryProjects lists.
    for (const Phase* phase : {&querying, &choosing, &closing}) {
        if (phase == &choosing)
            dialog.QueryProjects();
        if (phase == &closing) {
            Find<QPushButton>(dialog, "ButtonOK")->click();
            // The clicked button is gone after the upload, so the walk gets a starting point that
            // remains.
            Find<QPushButton>(dialog, "ButtonCancel")->setFocus();
        }
        // As many steps as stops bring the focus full circle, so the backward walk starts where
        // the forward one did: in the choosing phase four steps from "OK" end on "OK".
        const int steps = static_cast<int>(phase->forward.size());
        EXPECT_EQ(TabWalk(dialog, true, steps), phase->forward) << phase->name;
        EXPECT_EQ(TabWalk(dialog, false, steps), phase->back) << phase->name;
    }
    EXPECT_EQ(desktop.messages, std::vector<std::string>{});
}

TEST_F(UploadDialogKeys, EveryControlIsNamedAndTheGridByItsColumnTitles) {
    dialog.QueryProjects();
    // The "&&" in the button's text is read out as one ampersand. LabelSelected is expected to
    // hold the second company, though the test itself selects none.
    ExpectNames(dialog, {{"ButtonOpenLink", "Online öffnen"},
                         {"ButtonOpen", "OK & Öffnen"},
                         {"ButtonOK", "OK"},
                         {"ButtonCancel", "Abbrechen"},
                         {"StringGrid1", "ID, Name"},
                         {"LabelZielWaehlen", "Bitte Ziel-Firma auswählen und bestätigen"},
                         {"LabelSelected", "Zweite"}});
    EXPECT_EQ(ColumnTitlesAsRead(Find<QAbstractItemView>(dialog, "StringGrid1")),
              (std::vector<std::string>{"ID", "Name"}));
}

TEST(LoadingWindowAsRead, TheLineAndTheProgressAreReadable) {
    RecordingDesktop desktop;
    TFormLoad form(nullptr, desktop);
    QWidget* line = Find<QWidget>(form, "LabelZaza");
    QWidget* bar = Find<QWidget>(form, "ProgressBar1");
    // A single step, expected below as 10 of 100.
    form.StepProgress();
    form.SetZazaText("Open Registry");
    EXPECT_EQ(AccessibleText(line), "Open Registry");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::StaticText);
    // Checked after the text was set, so the bar's name has to follow what the line says now.
    EXPECT_EQ(AccessibleText(bar), "Open Registry") << "the bar is named by the line above it";
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(bar)->valueInterface();
    // Asserted because the pointer is null for a widget that offers no value, and it is used next.
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 10);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
}

} // namespace
