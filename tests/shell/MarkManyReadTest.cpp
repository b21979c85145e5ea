// "Alle als gelesen markieren" and "Als gelesen makieren" on several rows, against the local TLS
// server: one request per notification, each in a turn of the message loop of its own, a failure
// or "Schließen" ending the run, and a poll at its end.
#include "NotificationFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTableView>
#include <atomic>

namespace {

const std::string kMarked = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

class MarkManyRead : public NotificationFixture {
protected:
    std::vector<std::string> Notes(int count) {
        std::vector<std::string> notes;
        for (int id = 1; id <= count; ++id)
            notes.push_back(Note(std::to_string(id), "Nachricht " + std::to_string(id)));
        return notes;
    }

    // The program with `count` notifications in its list, shown; marking answers 200, and later
    // polls find nothing left.
    std::unique_ptr<TrayProgram> StartWithList(int count) {
        server.Respond(Answer200(List(Notes(count))));
        server.RespondWith([](const std::string& request) {
            return request.starts_with("POST ") ? kMarked : Answer200(R"({"data":[]})");
        });
        auto program = StartRecording();
        program->Poll().Timer1Timer();
        program->MenuItem1Click();
        return program;
    }

    std::vector<std::string> MarkedIds() const {
        std::vector<std::string> ids;
        for (const std::string& request : server.Requests())
            if (request.starts_with("POST /api/v1/user/notification/")) {
                const auto from = std::string("POST /api/v1/user/notification/").size();
                ids.push_back(request.substr(from, request.find('/', from) - from));
            }
        return ids;
    }
    static std::vector<std::string> Ids(int from, int to) {
        std::vector<std::string> ids;
        for (int id = from; id <= to; ++id)
            ids.push_back(std::to_string(id));
        return ids;
    }

    // Lets the message loop run one turn at a time until the run has ended, noting after each
    // turn how many notifications had been marked and what the bar showed; bounded so that a run that
    // never ends fails the test instead of hanging it.
    struct Turn {
        std::size_t marked;
        bool barShown;
        int barValue;
    };
    std::vector<Turn> RunToTheEnd(TrayProgram& program, std::function<void(std::size_t)> afterTurn = {}) {
        std::vector<Turn> turns;
        QElapsedTimer guard;
        guard.start();
        auto* bar = Find<QProgressBar>(*program.NotifyList(), "ReadProgress");
        while (program.NotifyList()->ReadRun().Running() && guard.elapsed() < 60'000) {
            QCoreApplication::processEvents();
            turns.push_back({MarkedIds().size(), bar->isVisible(), bar->value()});
            if (afterTurn)
                afterTurn(turns.size());
        }
        EXPECT_FALSE(program.NotifyList()->ReadRun().Running()) << "the run did not end";
        return turns;
    }
};

TEST_F(MarkManyRead, AlleAlsGelesenMarkierenMarksFiftyOneRequestPerTurnWithTheWindowAnswering) {
    auto program = StartWithList(50);
    auto* bar = Find<QProgressBar>(*program->NotifyList(), "ReadProgress");
    EXPECT_FALSE(bar->isVisible());
    ListButton(*program, "BtnReadAll")->click();
    EXPECT_EQ(server.Requests().size(), 2u) << "the first request goes at once, the others later";
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 50);

    // Between two requests the loop handles what else is waiting: a timer of the window's here.
    std::vector<std::size_t> requestsWhenTheWindowAnswered;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout,
                     [&] { requestsWhenTheWindowAnswered.push_back(server.Requests().size()); });
    other.start(0);
    const auto turns = RunToTheEnd(*program);
    other.stop();

    EXPECT_EQ(MarkedIds(), Ids(1, 50));
    for (std::size_t turn = 1; turn < turns.size(); ++turn)
        EXPECT_LE(turns[turn].marked, turns[turn - 1].marked + 1) << "one request per turn of the loop";
    std::size_t answeredMidway = 0;
    for (const std::size_t requests : requestsWhenTheWindowAnswered)
        answeredMidway += requests > 2 && requests < 51;
    EXPECT_GE(answeredMidway, 40u) << "the window's own events were handled between the requests";
    bool barRose = false;
    for (std::size_t turn = 1; turn < turns.size(); ++turn)
        barRose |= turns[turn].barShown && turns[turn].barValue > turns[turn - 1].barValue;
    EXPECT_TRUE(barRose);
    EXPECT_FALSE(bar->isVisible()) << "the bar goes at the end";

    ASSERT_EQ(server.Requests().size(), 52u);
    EXPECT_TRUE(server.Requests().back().starts_with("GET /api/v1/user/notification?"))
        << "the list polls again";
    EXPECT_EQ(Rows(*program).size(), 0u);
    EXPECT_EQ(program->Tray().Status().count, 0u);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(MarkManyRead, SchliessenStopsAfterTheRequestUnderWay) {
    auto program = StartWithList(50);
    ListButton(*program, "BtnReadAll")->click();
    RunToTheEnd(*program, [&](std::size_t) {
        if (MarkedIds().size() == 10 && program->NotifyList()->isVisible())
            ListButton(*program, "BClose")->click();
    });
    EXPECT_EQ(MarkedIds(), Ids(1, 10));
    EXPECT_FALSE(program->NotifyList()->isVisible());
    EXPECT_TRUE(server.Requests().back().starts_with("GET /api/v1/user/notification?"))
        << "the list polls again";
}

TEST_F(MarkManyRead, AFailureStopsAtItsRowWithItsReportAndWhatWasMarkedStaysMarked) {
    server.Respond(Answer200(List(Notes(20))));
    for (int marked = 0; marked < 6; ++marked)
        server.Respond(kMarked);
    server.HangUpBeforeHandshake();
    // The poll at the end finds the service in trouble: the rows stay as they are.
    server.RespondWith([](const std::string&) {
        return std::string("HTTP/1.1 503 Unavailable\r\nContent-Length: 0\r\n\r\n");
    });
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->MenuItem1Click();
    ListButton(*program, "BtnReadAll")->click();
    RunToTheEnd(*program);

    EXPECT_EQ(MarkedIds(), Ids(1, 6)) << "the seventh failed, and nothing came after it";
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(
        desktop.messages[0].starts_with("File handling error occurred at ASNAR. Details: ESocketError/"))
        << desktop.messages[0];
    EXPECT_TRUE(server.Requests().back().starts_with("GET /api/v1/user/notification?"))
        << "the list polls again";
    const auto* grid = Find<QTableView>(*program->NotifyList(), "NotifyGrid");
    EXPECT_EQ(CellText(*grid, grid->currentIndex().row(), 3), "7") << "the row where it stopped is current";
    EXPECT_EQ(Rows(*program).size(), 20u);
}

// The report of a failed request lets the message loop run, and the user may end the program
// from the tray icon's menu meanwhile: the list window goes once the run has returned from the
// report, not under it.
TEST_F(MarkManyRead, BeendenDuringAFailuresReportEndsTheProgramOnceTheRunHasReturned) {
    server.Respond(Answer200(List(Notes(5))));
    server.Respond(kMarked);
    server.HangUpBeforeHandshake();
    auto program = StartRecording();
    program->Poll().Timer1Timer();
    program->MenuItem1Click();
    QPointer<TFNotyList> list = program->NotifyList();
    bool listDuringTheReport = false;
    desktop.onMessage = [&](const std::string&) {
        program->Tray().MenuItemBeenden->trigger();
        listDuringTheReport = !list.isNull();
    };
    ListButton(*program, "BtnReadAll")->click();
    for (int turn = 0; turn < 1000 && list && list->ReadRun().Running(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(MarkedIds(), Ids(1, 1));
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_TRUE(listDuringTheReport) << "the window went while its run was still showing the report";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull()) << "\"Beenden\" frees the list window";
}

TEST_F(MarkManyRead, AlsGelesenMakierenMarksEverySelectedRow) {
    auto program = StartWithList(8);
    auto* grid = Find<QTableView>(*program->NotifyList(), "NotifyGrid");
    QAbstractItemModel* model = grid->model();
    grid->setCurrentIndex(model->index(5, 1));
    grid->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(5, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    ListButton(*program, "BtnRead")->click();
    RunToTheEnd(*program);
    EXPECT_EQ(MarkedIds(), Ids(3, 6));
    EXPECT_TRUE(server.Requests().back().starts_with("GET /api/v1/user/notification?"))
        << "the list polls again";
    EXPECT_EQ(Rows(*program).size(), 0u);
}

TEST_F(MarkManyRead, ARefusedKeyOrTheTimeBoundEndsTheRun) {
    {
        SCOPED_TRACE("refused key");
        server.Respond(Answer200(List(Notes(10))));
        server.RespondWith([](const std::string&) {
            return std::string("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
        });
        auto program = StartRecording();
        program->Poll().Timer1Timer();
        ListButton(*program, "BtnReadAll")->click();
        RunToTheEnd(*program);
        EXPECT_EQ(MarkedIds(), Ids(1, 1)) << "the service refuses every further one alike";
        EXPECT_TRUE(desktop.messages.empty());
        EXPECT_EQ(program->Tray().TrayIconHarbolt->toolTip().toStdString(),
                  "Taskvale-Zaza \u2013 API-Key abgelehnt (401)")
            << "the poll at the end says why";
    }
    {
        SCOPED_TRACE("time bound");
        auto program = StartWithList(10);
        program->NotifyList()->ReadRun().bound = std::chrono::milliseconds(0);
        const std::size_t before = MarkedIds().size();
        ListButton(*program, "BtnReadAll")->click();
        RunToTheEnd(*program);
        EXPECT_EQ(MarkedIds().size() - before, 1u) << "the first request always goes";
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0],
                  "Das Markieren als gelesen wurde nach 0 Minuten beendet: 1 von 10 Nachrichten "
                  "sind als gelesen markiert.");
    }
}

} // namespace
