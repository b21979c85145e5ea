// Leaving the settings page: OK and Return save and hide; Escape and the system's close leave it
// unsaved, showing again what it showed; it comes back in front with the keyboard in the key
// field; "Beenden" ends the program.
#include "ShellFixture.h"

#include "forms/uLoadForm.h"
#include "platform/Timer.h"
#include "support/ButtonKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

namespace {

using Save = ShellFixture;

TEST_F(Save, ReturnAndEnterOnTheFocusedOkSaveAndHide) {
    auto program = Start();
    int minutes = 20;
    for (const ButtonKey& key : kReturnAndEnter) {
        SCOPED_TRACE(key.name);
        program->OpenMenu();
        Slider(*program)->setValue(++minutes);
        PressOnFocused(On<QPushButton>(*program, "ButtonOK"), key);
        EXPECT_FALSE(program->FormTrayIcon().isVisible());
        EXPECT_EQ(program->Poll().IntervalMinutes, minutes);
    }
}

// Alt+F4, the taskbar's close and Escape leave the page as "Abbrechen" would: nothing saved, and
// the program goes on in the tray.
TEST_F(Save, ClosingThePageOrEscapeHidesItWithoutSavingAndTheProgramGoesOn) {
    const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> ways = {
        {"system close", [](QWidget& page) { page.close(); }},
        {"Escape",
         [](QWidget& page) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(page.focusWidget() ? page.focusWidget() : &page, &escape);
         }},
    };
    auto program = Start();
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        program->OpenMenu();
        ASSERT_TRUE(program->FormTrayIcon().isVisible());
        KeyField(*program)->setText("typed-but-not-saved");
        KeyField(*program)->setFocus();
        leave(program->FormTrayIcon());

        EXPECT_FALSE(program->FormTrayIcon().isVisible());
        EXPECT_EQ(desktop.terminations, 0);
        EXPECT_TRUE(program->Tray().TrayIconHarbolt->isVisible());
        EXPECT_TRUE(program->Poll().Timer1->Enabled());
        EXPECT_EQ(program->Session().ApiKey(), "");
        auto store = Store(platform::StoreAccess::Read);
        ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
        EXPECT_FALSE(store->ValueExists("API-Key"));
    }
    program->FormTrayIcon().Menu1ItemBeenden->trigger();
    EXPECT_GE(desktop.terminations, 1) << "Beenden still ends the program";
}

// What was changed and then thrown away does not come back when the page is opened again, and
// the next OK does not save it.
TEST_F(Save, ThePageLeftUnsavedShowsWhatItShowedWhenItWasOpened) {
    const std::vector<std::pair<const char*, std::function<void(QWidget&)>>> ways = {
        {"system close", [](QWidget& page) { page.close(); }},
        {"Escape",
         [](QWidget& page) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(page.focusWidget() ? page.focusWidget() : &page, &escape);
         }},
    };
    StoreProtectedKey("the-stored-key-4711");
    {
        auto store = SettingsKey();
        store->WriteInteger("Tray_Interval", 7);
        store->WriteInteger("CheckDouble", -1);
    }
    auto program = Start();
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        program->OpenMenu();
        KeyField(*program)->setText("thrown-away-key");
        Slider(*program)->setValue(33);
        Box(*program, "CheckBox1")->setChecked(true);
        Box(*program, "CheckBox2")->setChecked(false);
        Box(*program, "ChkNachrichten")->setChecked(true);
        Combo(*program, "CheckSingle")->setCurrentIndex(1);
        Combo(*program, "CheckDouble")->setEditText("getippt");
        leave(program->FormTrayIcon());

        program->OpenMenu();
        EXPECT_EQ(KeyField(*program)->text(), "the-stored-key-4711");
        EXPECT_EQ(Slider(*program)->value(), 7);
        EXPECT_FALSE(Box(*program, "CheckBox1")->isChecked());
        EXPECT_TRUE(Box(*program, "CheckBox2")->isChecked());
        EXPECT_FALSE(Box(*program, "ChkNachrichten")->isChecked()) << "read by the poll at once";
        EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), 0) << "read by a click at once";
        EXPECT_EQ(Combo(*program, "CheckDouble")->currentIndex(), -1);
        EXPECT_EQ(Combo(*program, "CheckDouble")->currentText(), "");
        program->FormTrayIcon().close();
    }
    program->OpenMenu();
    On<QPushButton>(*program, "ButtonOK")->click();
    EXPECT_EQ(StoredKey(*protection), "the-stored-key-4711");
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 7);
    EXPECT_EQ(store->ReadInteger("Tray_ShowEvery"), 0);
    EXPECT_EQ(store->ReadInteger("Tray_OpenEveryUpdate"), 0);
    EXPECT_EQ(store->ReadInteger("CheckSingle"), 0);
    EXPECT_EQ(store->ReadInteger("CheckDouble"), -1);
    EXPECT_TRUE(autostart->Exists());
}

// Runs the message loop until `window` is the active one; false when it never becomes so.
bool BecomesActive(const QWidget& window) {
    const QDeadlineTimer deadline(30000);
    while (!window.isActiveWindow() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return window.isActiveWindow();
}

// However the page was left, it comes back in front with the keyboard in the key field, so that
// typing and Escape reach it.
TEST_F(Save, ThePageComesToTheFrontWithTheKeyboardInTheKeyField) {
    auto program = Start();
    TFormTrayIcon& page = program->FormTrayIcon();
    QWidget elsewhere;
    for (const char* lastFocused : {"CheckBox1", "ButtonOK", "CheckDouble"}) {
        SCOPED_TRACE(lastFocused);
        On<QWidget>(*program, lastFocused)->setFocus();
        page.close();
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(BecomesActive(elsewhere));

        program->OpenMenu();
        EXPECT_TRUE(BecomesActive(page));
        EXPECT_EQ(QApplication::focusWidget(), KeyField(*program));
    }
}

TEST_F(Save, BeendenClosesTheWindowsAndEndsTheProgram) {
    auto program = Start();
    QPointer<TFormLoad> loadForm = program->LoadForm();
    program->Tray().MenuItemBeenden->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(desktop.terminations, 1);
    EXPECT_TRUE(loadForm.isNull()) << "owned windows are freed on close";
    EXPECT_FALSE(program->FormTrayIcon().isVisible());
}

} // namespace
