#include "forms/uNotyList.h"
#include "service/ApiSession.h"
#include "support/ButtonKeys.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"
#include "taskvale-version.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Members are built in the order of declaration and destroyed in reverse, so the desktop, session
// and counter handed to the window exist before it and outlive it. Keep list as the last member.
class NotyList : public testing::Test {
protected:
    int Rows() const { return DataRows(*Grid()); }
    // Gives -1 when there is no current cell, because an invalid index reports row -1.
    int CurrentRow() const { return Grid()->currentIndex().row(); }
    QTableView* Grid() const { return Find<QTableView>(list, "NotifyGrid"); }
    QPushButton* Button(const char* name) const { return Find<QPushButton>(list, name); }

    RecordingDesktop desktop;
    // A request made by mistake fails at once and shows up as an error report.
    Projectapi::ApiSession session{"https://127.0.0.1:1"};
    int refreshes = 0;
    // The callback only counts, so a test can tell that a refresh was asked for without any poll
    // running.
    TFNotyList list{nullptr, desktop, session, [this] { ++refreshes; }};
};

TEST_F(NotyList, LaidOutAsTheUserMeetsIt) {
    EXPECT_EQ(list.windowTitle().toStdString(), "Harbolt Nachrichten");
    EXPECT_EQ(list.size(), QSize(843, 351));
    EXPECT_FALSE(list.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(list.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QTableView* grid = Grid();
    EXPECT_EQ(Rows(), 0);
    const char* titles[] = {"Datum", "Nachricht", "URL", "ID"};
    // The widths add up to 834, which fits into the window's 843. The link and ID columns are just
    // 6 and 5 wide, so their content is there for the code rather than for reading.
    const int widths[] = {175, 648, 6, 5};
    ASSERT_EQ(grid->model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString().toStdString(), titles[column]);
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(column), widths[column]) << column;
    }
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    EXPECT_EQ(Button("BtnRead")->text().toStdString(), "Als gelesen makieren");
    // The caption carries no version until SetVersion is called, which adds it after a space.
    list.SetVersion(TASKVALE_VERSION_TEXT);
    EXPECT_EQ(list.windowTitle().toStdString(), "Harbolt Nachrichten " TASKVALE_VERSION_TEXT);
}

TEST_F(NotyList, AddRowCutsTheDateAndStripsTheText) {
    // The date is kept to 16 characters: 2024-03-01T10:15:42 loses its seconds, 2024-03-01T10:15
    // has exactly 16 and stays, and the shorter 2024 must pass through without being padded or
    // failing.
    list.AddRow("7", "2024-03-01T10:15:42", "<b>Anna</b> hat kommentiert", "https://h.example/t/7");
    list.AddRow("8", "2024-03-01T10:15", "Zweite", "https://h.example/t/8");
    list.AddRow("9", "2024", "Kurz", "");
    ASSERT_EQ(Rows(), 3);
    // AddRow takes ID, date, text and link, but the columns run date, text, link, ID, so the first
    // argument ends up in the last column.
    const std::vector<std::array<std::string, 4>> expected = {
        {"2024-03-01T10:15", "Anna hat kommentiert", "https://h.example/t/7", "7"},
        {"2024-03-01T10:15", "Zweite", "https://h.example/t/8", "8"},
        {"2024", "Kurz", "", "9"},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(CellText(*Grid(), row, column), expected[row][column]) << row << "," << column;
    EXPECT_EQ(CurrentRow(), 0) << "the first notification is the current row";

    list.ClearRows();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(CurrentRow(), -1);
    EXPECT_EQ(Grid()->horizontalHeader()->sectionSize(1), 648) << "columns keep their settings";
    // Clearing a grid that is already empty has to work as well.
    list.ClearRows();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(NotyList, OpenHandsOnlyWebAddressesOfTheCurrentRowToTheBrowser) {
    struct LinkCase {
        std::string link;
        std::string opened; // empty: nothing is opened
    };
    // A link is opened if it starts with http or https in either letter case, followed by two
    // slashes and a host that is not empty. Each space after the host becomes %20, so two spaces
    // give %20%20, while an existing %20 is not encoded a second time. A space before or inside
    // the scheme, in the user part or in the host rejects the link, and so does a line break, tab
    // or delete character in the path.
    const LinkCase cases[] = {
        {"https://harbolt.example/projects/7", "https://harbolt.example/projects/7"},
        {"http://harbolt.example", "http://harbolt.example"},
        {"HTTPS://harbolt.example:8443/a?b=c#d", "HTTPS://harbolt.example:8443/a?b=c#d"},
        {"https://user@[::1]/x", "https://user@[::1]/x"},
        {"https://harbolt.example/a b", "https://harbolt.example/a%20b"},
        {"https://harbolt.example/Projekt  Plan?name=a b#x y",
         "https://harbolt.example/Projekt%20%20Plan?name=a%20b#x%20y"},
        {"https://harbolt.example/a%20b", "https://harbolt.example/a%20b"},
        {"https://harbolt.example/a ", "https://harbolt.example/a%20"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"file:///home/user/a b", ""},
        {"C:\\Windows\\System32\\calc.exe", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"https:/harbolt.example", ""},
        {"https:/harbolt.example/a b", ""},
        {"https://", ""},
        {"https://user@/x", ""},
        {"https://:443/x", ""},
        {"https://harbolt example/x", ""},
        {"https://user name@harbolt.example/x", ""},
        {" https://harbolt.example/", ""},
        {"https ://harbolt.example/", ""},
        {"https://harbolt.example/\n", ""},
        {"https://harbolt.example/a\tb", ""},
        {"https://harbolt.example/a\x7f b", ""},
        {"ftp://harbolt.example/x", ""},
        {"httpx://harbolt.example", ""},
        {"mailto:a@harbolt.example", ""},
    };
    for (const LinkCase& c : cases) {
        // Both sides are reset for each case. The list of opened addresses only grows, and a
        // leftover first row would stay current, so the button would act on an earlier link.
        desktop.openedUrls.clear();
        list.ClearRows();
        list.AddRow("1", "2024-03-01T10:15:42", "Nachricht", c.link);
        Button("BtnOpen")->click();
        // A rejected link must leave the list empty; a list holding one empty string would mean
        // that the browser had been called.
        EXPECT_EQ(desktop.openedUrls,
                  c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
            << c.link;
    }
}

TEST_F(NotyList, OpenAndMarkReadActOnTheFocusedRowOfARange) {
    list.show(); // laid out, so that the grid has room below its rows
    list.AddRow("1", "d", "eins", "https://h.example/1");
    list.AddRow("2", "d", "zwei", "https://h.example/2");
    list.AddRow("3", "d", "drei", "https://h.example/3");
    QAbstractItemModel* model = Grid()->model();
    // The current row is 2 while the selection covers rows 0 to 2. Code that took the first
    // selected row would open /1 instead of /3.
    Grid()->setCurrentIndex(model->index(2, 1));
    Grid()->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(2, 3)),
                                     QItemSelectionModel::Select);
    Button("BtnOpen")->click();
    // Press, release, double click, release: what the system delivers for a double click.
    const auto doubleClick = [](QWidget* on, QPointF at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The held buttons describe the state after the event, so a release reports none
            // although it names the left button as its cause.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, on->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(on, &event);
        }
    };
    QWidget* viewport = Grid()->viewport();
    // Two pixels above the lower edge lies in the empty area under the three rows, where no cell
    // is hit.
    doubleClick(viewport, QPointF(5, viewport->height() - 2));
    doubleClick(Grid()->horizontalHeader()->viewport(), QPointF(40, 5));
    // The list is not cleared in between, so the three entries are one from the button and one
    // from each double click.
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>(3, "https://h.example/3"))
        << "the button, a double click below the rows and one on the title row open the current row's link";
}

TEST_F(NotyList, WithoutADataRowNothingIsOpenedOrMarked) {
    // With a key set, the lack of one cannot be the reason why no request is made.
    session.SetApiKey("0123456789");
    Button("BtnOpen")->click();
    Button("BtnRead")->click();
    list.AddRow("1", "d", "x", "https://h.example/1");
    // The second round covers a grid that had a current row and lost it, which must behave like
    // one that was never filled.
    list.ClearRows();
    Button("BtnOpen")->click();
    Button("BtnRead")->click();
    EXPECT_TRUE(desktop.openedUrls.empty());
    // A mark-read request would fail at the unreachable address and leave a message, so an empty
    // list shows that none was sent.
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(NotyList, ReturnAndEnterPressTheFocusedButton) {
    session.SetApiKey("0123456789");
    list.AddRow("1", "d", "x", "https://h.example/1");
    for (const ButtonKey& key : kReturnAndEnter) {
        SCOPED_TRACE(key.name);
        desktop.openedUrls.clear();
        desktop.messages.clear();
        // The counter runs on across both keys, so the test compares with its value at the start
        // of the round.
        const int refreshesBefore = refreshes;
        // The previous round ended by closing the window, so it has to be shown again before its
        // buttons can take the focus.
        list.show();
        PressOnFocused(Button("BtnOpen"), key);
        EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{"https://h.example/1"});
        PressOnFocused(Button("BtnRead"), key);
        EXPECT_EQ(desktop.messages.size(), 1u) << "the mark-read request was made (and failed)";
        PressOnFocused(Button("BtnRefresh"), key);
        EXPECT_EQ(refreshes, refreshesBefore + 1);
        PressOnFocused(Button("BClose"), key);
        EXPECT_FALSE(list.isVisible());
    }
}

TEST_F(NotyList, RefreshRunsThePollAndCloseOnlyHides) {
    list.AddRow("1", "d", "x", "https://h.example/1");
    list.show();
    Button("BtnRefresh")->click();
    EXPECT_EQ(refreshes, 1);
    Button("BClose")->click();
    EXPECT_FALSE(list.isVisible());
    // Closing the window while it is already hidden must not discard the rows either.
    list.close();
    list.show();
    EXPECT_EQ(Rows(), 1) << "rows stay for the next time the window is shown";
}

// Hidden in the tray, the window keeps no native window or image of itself; shown again, it has
// its rows, its caption and its place back.
TEST_F(NotyList, AClosedWindowGivesBackItsNativeWindowAndKeepsItsContent) {
    list.AddRow("1", "2024-05-14 09:31:07", "x", "https://h.example/1");
    list.SetVersion("2.0.5");
    list.show();
    QCoreApplication::processEvents();
    ASSERT_NE(list.windowHandle(), nullptr);
    list.move(QPoint(40, 30));
    // The position is read back instead of assuming 40, 30, so the later comparison holds whatever
    // the platform made of the move.
    const QPoint placed = list.pos();

    Button("BClose")->click();
    // The native window is released from the event loop and not within the click, so events have
    // to run before the handle is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.windowHandle(), nullptr);

    list.show();
    QCoreApplication::processEvents();
    ASSERT_NE(list.windowHandle(), nullptr);
    EXPECT_TRUE(list.windowHandle()->isVisible());
    EXPECT_EQ(list.pos(), placed);
    EXPECT_EQ(list.windowTitle().toStdString(), "Harbolt Nachrichten 2.0.5");
    EXPECT_EQ(Rows(), 1);
    // The current row has to survive too; without it the press on BtnOpen below would open
    // nothing.
    EXPECT_EQ(CurrentRow(), 0);
    Button("BtnOpen")->click();
    EXPECT_EQ(desktop.openedUrls, std::vector<std::string>{"https://h.example/1"});

    // Hidden and shown again before the release came round: the window stays.
    list.hide();
    list.show();
    // The release still pending from hide() gets its turn here and has to notice that the window
    // is visible again.
    QCoreApplication::processEvents();
    EXPECT_NE(list.windowHandle(), nullptr);
    EXPECT_TRUE(list.isVisible());
}

} // namespace
