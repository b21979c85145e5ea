/*
 * Limits UTF-8 text by its length in UTF-16 units.
 */
#include "shell/TrayBalloon.h"

#include <QString>

std::string CutToUtf16Units(const std::string& text, qsizetype units) {
    const QString wide = QString::fromStdString(text);
    if (wide.size() <= units)
        return text;
    QString cut = wide.left(units);
    // An emoji whose first half is unit 255 is dropped whole, leaving 254 units.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.toStdString();
}
