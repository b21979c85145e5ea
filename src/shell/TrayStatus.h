#pragma once

#include <QString>
#include <cstddef>

// What the tray icon tells of the notifications: how many the service's last answer listed, why
// nothing arrives while something keeps it, and a further line that another part of the program
// may add below (empty for none).
struct TrayStatus {
    std::size_t count = 0;
    QString problem;
    QString extraLine;

    bool operator==(const TrayStatus&) const = default;
};

// "Taskvale-Zaza" while all is well and nothing is listed, "Taskvale-Zaza – 3 ungelesen" with
// notifications, "Taskvale-Zaza – Dienst nicht erreichbar" while a problem keeps them (the count of
// an older answer says nothing then); the extra line on a line of its own.
QString ToolTipFor(const TrayStatus& status);
