#pragma once

#include "FakeSystemEvents.h"
#include "ShellFixture.h"

#include "forms/uNotyList.h"
#include "platform/Timer.h"
#include "shell/TrayBalloon.h"
#include "support/TlsTestServer.h"

#include <cstdlib>
#include <string>
#include <vector>

inline std::string Answer200(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One notification of the service's answer; `user` is the raw JSON of data.user, or empty
// for none.
inline std::string Note(const std::string& id, const std::string& message, const std::string& user = "",
                        const std::string& link = "https://harbolt.example/t/1") {
    return R"({"id":)" + id + R"(,"updated_at":"2024-03-01T10:15:42.000000Z","data":{"message":")" + message +
           R"(","link":")" + link + "\"" + (user.empty() ? "" : R"(,"user":)" + user) + "}}";
}

inline std::string List(const std::vector<std::string>& notes) {
    std::string joined;
    for (const auto& note : notes)
        joined += (joined.empty() ? "" : ",") + note;
    return R"({"data":[)" + joined + R"(],"meta":{"total":)" + std::to_string(notes.size()) + "}}";
}

// A main window started with a stored key against the local TLS server, with its balloons
// recorded together with the number of pauses made before each.
class NotificationFixture : public ShellFixture {
protected:
    static constexpr const char* kKey = "0123456789abcdef";

    struct ShownBalloon {
        Balloon balloon;
        std::size_t pausesBefore;
    };

    void SetUp() override {
        ShellFixture::SetUp();
        setenv("TASKVALE_SERVICE_URL", server.BaseAddress().c_str(), 1);
        StoreProtectedKey(kKey);
    }

    std::unique_ptr<TrayProgram> StartRecording() {
        ShellServices services = Services();
        services.showBalloon = [this](const Balloon& balloon) {
            balloons.push_back({balloon, desktop.pauses.size()});
        };
        services.quietTime = &quiet;
        services.resumeWatch = &resume;
        services.networkWatch = &network;
        auto program = Start(std::move(services));
        desktop.pauses.clear();
        return program;
    }

    static std::vector<std::vector<std::string>> Rows(const TrayProgram& program) {
        std::vector<std::vector<std::string>> rows;
        const auto* grid = Find<QAbstractItemView>(*program.NotifyList(), "NotifyGrid");
        for (int row = 0; row < DataRows(*grid); ++row) {
            rows.emplace_back();
            for (int column = 0; column < 4; ++column)
                rows.back().push_back(CellText(*grid, row, column));
        }
        return rows;
    }

    // A tray timer's tick, run at once when the timer counts down, as the loop runs it when due.
    static void TickIfCounting(platform::Timer& timer) {
        if (timer.Counting())
            timer.OnTimer();
    }

    // Shows the rest of a poll's balloons at once, as their timer would one by one.
    static void ShowTheBalloonsToTheEnd(TrayProgram& program) {
        platform::Timer& spacing = *program.Poll().Announcer().MessageTimer;
        for (int shown = 0; spacing.Counting() && shown < 1000; ++shown)
            spacing.OnTimer();
    }

    // What a tray event ran: "" nothing, "list" the list window shown, "web" the service
    // opened, "web(address)" anything else opened. Forgets it again for the next event.
    std::string TakeWhatRan(const TrayProgram& program) {
        std::string ran = program.NotifyList()->isVisible() ? "list" : "";
        for (const auto& url : desktop.openedUrls)
            ran += url == server.BaseAddress() ? "web" : "web(" + url + ")";
        program.NotifyList()->hide();
        desktop.openedUrls.clear();
        return ran;
    }

    // A button of the list window, by name.
    static QPushButton* ListButton(const TrayProgram& program, const char* name) {
        return Find<QPushButton>(*program.NotifyList(), name);
    }

    std::vector<std::string> BalloonTexts() const {
        std::vector<std::string> texts;
        for (const auto& shown : balloons)
            texts.push_back(shown.balloon.text);
        return texts;
    }

    TlsTestServer server;
    std::vector<ShownBalloon> balloons;
    FakeQuietTime quiet;
    FakeResumeWatch resume;
    FakeNetworkWatch network;
};
