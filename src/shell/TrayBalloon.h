#pragma once

#include <QSystemTrayIcon>
#include <string>

// What a balloon announces, so that a click on it can lead there.
enum class BalloonSubject {
    Other,   // a word of the program's own (a refused key, ...)
    Summary, // "Neue Nachrichten: N"
    Message, // one notification: `link` and `notificationId` name it
    SignIn,  // a proxy asks for a sign-in
};

// One balloon of the tray icon, as the main window hands it over: to the icon in the
// program, to a recorder in tests.
struct Balloon {
    std::string title;
    std::string text;
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    int timeoutMs = 0;
    BalloonSubject subject = BalloonSubject::Other;
    std::string link;
    std::string notificationId;
};

// The Windows notification area holds at most 255 UTF-16 code units of balloon text and 63
// of title; cutting to those limits here gives the same balloon on every platform.
constexpr qsizetype kBalloonTextUnits = 255;
constexpr qsizetype kBalloonTitleUnits = 63;

// The text cut to at most `units` UTF-16 code units, never inside a surrogate pair.
std::string CutToUtf16Units(const std::string& text, qsizetype units);
