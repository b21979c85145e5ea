#pragma once

// What the keyboard and assistive technology (screen readers) get of a window, read through
// Qt's own interfaces: the focus that Tab and Shift+Tab give, and the names and labels that
// Qt hands to the platform's accessibility layer (UI Automation, AT-SPI).

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

// The control that has the window's focus, by object name: a control's inner part (an
// editable box's text field) counts as the control.
inline std::string FocusedControl(const QWidget& window) {
    const QWidget* focused = window.focusWidget();
    while (focused && focused != &window && focused->objectName().isEmpty())
        focused = focused->parentWidget();
    return focused ? focused->objectName().toStdString() : std::string();
}

// Presses Tab (or Shift+Tab) `presses` times where the window delivers keys, and notes the
// control that has the focus after each press.
inline std::vector<std::string> TabWalk(QWidget& window, bool forward, int presses) {
    std::vector<std::string> visited;
    for (int press = 0; press < presses; ++press) {
        QWidget* focused = window.focusWidget() ? window.focusWidget() : &window;
        const Qt::Key key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
        const Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
        QKeyEvent keyPress(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focused, &keyPress);
        QKeyEvent keyRelease(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(window.focusWidget() ? window.focusWidget() : &window, &keyRelease);
        visited.push_back(FocusedControl(window));
    }
    return visited;
}

inline std::string AccessibleText(QObject* object, QAccessible::Text text = QAccessible::Name) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(text).toStdString() : std::string();
}

// The text of the label that names the control for assistive technology, or empty.
inline std::string LabelledBy(QAccessibleInterface* accessible) {
    if (!accessible)
        return {};
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
        return other->text(QAccessible::Name).toStdString();
    return {};
}
inline std::string LabelledBy(QWidget* control) {
    return LabelledBy(QAccessible::queryAccessibleInterface(control));
}

// Every widget of the window that the keyboard can reach, with an empty accessible name.
inline std::vector<std::string> FocusableWithoutName(QWidget& window) {
    std::vector<std::string> unnamed;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !AccessibleText(widget).empty())
            continue;
        const QWidget* named = widget;
        while (named->objectName().isEmpty() && named->parentWidget())
            named = named->parentWidget();
        unnamed.push_back(std::string(widget->metaObject()->className()) + " in " +
                          named->objectName().toStdString());
    }
    return unnamed;
}
