#pragma once

// The program's English translation, installed for the windows a test makes while it lives, and
// what a window's texts need to be read whole.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

class EnglishTranslation {
public:
    EnglishTranslation() {
        if (!translator_.load(":/translations/taskvale-zaza_en.qm"))
            throw std::runtime_error("the program carries no English translation");
        QApplication::installTranslator(&translator_);
    }
    ~EnglishTranslation() { QApplication::removeTranslator(&translator_); }
    EnglishTranslation(const EnglishTranslation&) = delete;
    EnglishTranslation& operator=(const EnglishTranslation&) = delete;

private:
    QTranslator translator_;
};

// The controls of a shown window whose text does not fit them: a label's or a button's text wider
// or taller than the room inside it, a check box or a click box narrower than its text and
// indicator need.
inline std::vector<std::string> CutOffTexts(const QWidget& window) {
    std::vector<std::string> cut;
    // What a caption shows: "&" marks the letter of its shortcut, "&&" stands for "&".
    const auto shown = [](QString text) {
        return text.replace("&&", "\x01").remove('&').replace("\x01", "&");
    };
    const auto note = [&cut](const QWidget* widget, int room, int needed) {
        if (needed > room)
            cut.push_back(widget->objectName().toStdString() + " (" + std::to_string(room) + " < " +
                          std::to_string(needed) + ")");
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect();
            const QString text = label->buddy() ? shown(label->text()) : label->text();
            note(label, room.width(), metrics.horizontalAdvance(text));
            note(label, room.height(), metrics.height());
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            note(button, button->width() - margin, metrics.horizontalAdvance(shown(button->text())));
        } else if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)) {
            note(widget, widget->width(), widget->sizeHint().width());
        }
    }
    return cut;
}
