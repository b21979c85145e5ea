#pragma once

#include "shell/TrayStatus.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

// The tray icon's image for each state: the application icon with the count of notifications as
// a badge ("99+" above 99, none at 0), or greyed with a warning mark while a problem keeps the
// notifications. Each state is drawn once, at every size that notification areas ask for (16,
// 20, 24 and 32 pixels, and those at 150 % and 200 %), and kept.
class TrayIconImages {
public:
    TrayIconImages();

    // The icon of the state, drawn the first time it is asked for.
    const QIcon& For(const TrayStatus& status);
    // How many states have been drawn.
    int Drawn() const { return drawn_; }

    static QString BadgeText(std::size_t count);
    // One image of a state: `badge` the count's text (empty for none), or the warning mark when
    // `failed`.
    static QImage Draw(const QImage& base, const QString& badge, bool failed, int size);
    static std::span<const int> Sizes();

    const QImage& Base() const { return base_; }

private:
    QImage base_;
    // By state: the badge's text, or "!" for the warning. The newest last.
    std::vector<std::pair<QString, QIcon>> icons_;
    int drawn_ = 0;
};
