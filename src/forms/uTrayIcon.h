#pragma once

#include "forms/ReleasedWhenHidden.h"
#include "settings/SettingsValues.h"

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QMenu;

namespace Ui {
class TFormTrayIcon;
}

// The main window: the settings page, with its menu bar. It shows and collects the settings;
// saving them and every other command are the program's (signals).
class TFormTrayIcon : public ReleasedWhenHidden<QMainWindow> {
    Q_OBJECT

public:
    explicit TFormTrayIcon(QWidget* parent = nullptr);
    ~TFormTrayIcon() override;

    QMenu* MenuItem4 = nullptr;          // "&Datei" in the menu bar
    QAction* Menu1ItemBeenden = nullptr; // "Datei" > "Beenden", Alt+E
    QAction* Menu1ItemHide = nullptr;    // "Hide" in the menu bar: save and hide, as OK
    QAction* MenuItemDiagnose = nullptr; // "Datei" > "Diagnose speichern…"

    // Event handlers.
    void FormShow();
    void TIntervalChange();
    void Menu1ItemHideClick();

    // The first show of the window is undone, whichever comes first.
    void SetHideOnFirstShow();
    bool HidesOnFirstShow() const { return HideOnFirstShow; }

    // Shows the page and brings it to the front, the keyboard in the key field. The user asked
    // for it (the tray icon, its menu, a second start), so the system lets it take the front.
    void ShowPage();
    // The tray icon's menu serves as the page's context menu.
    void UseContextMenu(QMenu* menu);

    // What the program puts on the page; leaving the page unsaved returns to it.
    void ShowApiKey(const std::string& key);
    void ShowStoredSettings(const StoredSettings& stored);
    void CheckAutostart();
    void SetAutostart(bool checked);
    // The values that the IT department fixed: shown, and disabled with a tooltip that says so.
    void ShowFixedSettings(const StoredSettings& fixed);
    // What the controls hold now, with the key field's text unchanged.
    SettingsToSave Entered() const;

    // Read at the moment they are used, saved or not.
    bool OpensListAfterUpdate() const;
    int SingleClickEntry() const;
    int DoubleClickEntry() const;

    void setVisible(bool visible) override;

signals:
    // OK or "Hide".
    void SaveRequested();
    // "Beenden" in the menu bar.
    void QuitRequested();
    // "Diagnose speichern…" in the menu bar.
    void DiagnosticsRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the page showed when it was opened, or as the program last filled it since; the
    // click boxes' texts too, which may be typed.
    struct Shown {
        SettingsToSave values;
        QString singleText;
        QString doubleText;
    };

    void BuildMenuBar();
    // Puts the values into the controls.
    void Show(const SettingsToSave& values);
    void RememberShown();
    // Leaving the page unsaved (the system's close, Escape): it shows again what it showed when
    // it was opened, so that nothing thrown away comes back or is saved by the next OK.
    void LeaveUnsaved();

    std::unique_ptr<Ui::TFormTrayIcon> ui;
    bool HideOnFirstShow = false;
    Shown shown_;
};
