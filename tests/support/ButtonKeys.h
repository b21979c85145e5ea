#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// The keys besides Space that press a focused button on Windows: Return, and Enter on the
// keypad (which Qt reports as Enter with the keypad modifier, or without it).
struct ButtonKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

inline const ButtonKey kReturnAndEnter[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"Enter", Qt::Key_Enter, Qt::NoModifier},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
};

// Gives the widget the focus and presses the key where its window delivers keys.
inline void PressOnFocused(QWidget* widget, const ButtonKey& key) {
    widget->setFocus();
    QWidget* focused = widget->window()->focusWidget();
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers);
    QApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers);
    QApplication::sendEvent(focused, &release);
}
