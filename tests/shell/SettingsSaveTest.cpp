#include "ShellFixture.h"

#include "forms/uNotyList.h"
#include "platform/Timer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <filesystem>

namespace {

using Save = ShellFixture;

TEST_F(Save, StoresEverySettingAndHides) {
    auto program = Start();
    // The blanks at both ends would be lost if the key were trimmed anywhere between the field,
    // the session and the store.
    KeyField(*program)->setText("  key with blanks  ");
    Slider(*program)->setValue(25);
    Box(*program, "CheckBox1")->setChecked(true);
    Box(*program, "ChkNachrichten")->setChecked(true);
    // One box has no chosen entry and the other has its first, so -1 and 0 must stay distinct when
    // they are stored.
    Combo(*program, "CheckSingle")->setCurrentIndex(-1);
    Combo(*program, "CheckDouble")->setCurrentIndex(0);
    On<QPushButton>(*program, "ButtonOK")->click();

    EXPECT_FALSE(program->FormTrayIcon().isVisible());
    EXPECT_EQ(program->Session().ApiKey(), "  key with blanks  ");
    EXPECT_EQ(program->Poll().IntervalMinutes, 25);
    // The poll keeps minutes and its timer milliseconds: 25 minutes are 25 * 60000 = 1500000.
    EXPECT_EQ(program->Poll().Timer1->Interval(), 25 * 60000);
    EXPECT_TRUE(program->Poll().ShowEveryMessage);

    // This is the same protection object that the program was given through Services().
    EXPECT_EQ(StoredKey(*protection), "  key with blanks  ");
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 25);
    EXPECT_EQ(store->ReadInteger("Tray_ShowEvery"), 1);
    EXPECT_EQ(store->ReadInteger("Tray_OpenEveryUpdate"), 1);
    EXPECT_EQ(store->ReadInteger("CheckSingle"), -1);
    EXPECT_EQ(store->ReadInteger("CheckDouble"), 0);
    EXPECT_EQ(store->ReadString("executable"), executablePath);
    EXPECT_TRUE(desktop.errorReports.empty());
}

// The inner scope destroys the first program, so nothing held in its forms or its poll can reach
// the second one.
TEST_F(Save, WhatIsSavedIsWhatTheNextStartLoads) {
    {
        auto program = Start();
        KeyField(*program)->setText("a-key-of-more-than-ten");
        Slider(*program)->setValue(7);
        Box(*program, "ChkNachrichten")->setChecked(true);
        Combo(*program, "CheckSingle")->setCurrentIndex(1);
        // Triggers the menu action itself, where other tests call its handler directly, so this
        // one also covers the connection between the two.
        program->FormTrayIcon().Menu1ItemHide->trigger();
    }
    auto program = Start();
    EXPECT_FALSE(program->FormTrayIcon().isVisible()) << "a usable stored key starts the program in the tray";
    EXPECT_EQ(program->Session().ApiKey(), "a-key-of-more-than-ten");
    EXPECT_EQ(program->Poll().IntervalMinutes, 7);
    EXPECT_TRUE(Box(*program, "ChkNachrichten")->isChecked());
    EXPECT_EQ(Combo(*program, "CheckSingle")->currentIndex(), 1);
}

// The value starts out as a string. StoredKey() insists on a binary value, so the test passes only
// if the save changed the type as well as kept the text.
TEST_F(Save, PlainTextKeyIsReplacedByTheProtectedForm) {
    SettingsKey()->WriteString("API-Key", "plain-text-key-1234");
    auto program = Start();
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_EQ(StoredKey(*protection), "plain-text-key-1234");
}

// An empty key has to be written like any other. If the save skipped it, the earlier usable key
// would stay in the store and the next start would go to the tray with it.
TEST_F(Save, EmptyKeyIsStoredAndPassedOverAtTheNextStart) {
    StoreProtectedKey("a-usable-stored-key");
    {
        auto program = Start();
        KeyField(*program)->clear();
        program->FormTrayIcon().Menu1ItemHideClick();
        // StoredKey() expects a protected binary value here too, so a deleted value would not pass
        // for an empty one.
        EXPECT_EQ(StoredKey(*protection), "");
    }
    auto program = Start();
    EXPECT_TRUE(program->FormTrayIcon().isVisible());
    EXPECT_EQ(program->Session().ApiKey(), "");
}

TEST_F(Save, AutostartEntryIsWrittenWhenCheckedAndRemovedWhenNot) {
    auto program = Start();
    Box(*program, "CheckBox2")->setChecked(true);
    program->FormTrayIcon().Menu1ItemHideClick();
    ASSERT_TRUE(autostart->Exists());
    EXPECT_TRUE(autostart->Starts(executablePath));
    // Unticking is tested against an entry that the first save really made.
    Box(*program, "CheckBox2")->setChecked(false);
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_FALSE(autostart->Exists());
    // A further save with the box still unticked finds no entry to remove, and that must not
    // produce an error report.
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_FALSE(autostart->Exists());
    EXPECT_TRUE(desktop.errorReports.empty());
}

TEST_F(Save, SliderShowsItsPositionButOnlyOkChangesTheInterval) {
    auto program = Start();
    Slider(*program)->setValue(42);
    EXPECT_EQ(On<QLabel>(*program, "LaInterval")->text(), "42 Minuten");
    EXPECT_EQ(Slider(*program)->toolTip(), "42");
    // With nothing stored, the poll starts at 0 minutes and a timer interval of 10000 ms. Both
    // must still hold after the slider has moved to 42, since only the label and the tooltip
    // follow it.
    EXPECT_EQ(program->Poll().IntervalMinutes, 0);
    EXPECT_EQ(program->Poll().Timer1->Interval(), 10000);
}

// A store that refuses one write, as the registry may.
class RefusingStore : public platform::SettingsStore {
public:
    // Takes ownership of the real store and forwards to it. Reads, opening and deleting pass
    // straight through, so the program notices no difference until it writes the refused name.
    RefusingStore(std::unique_ptr<platform::SettingsStore> inner, std::string refused)
        : inner_(std::move(inner)), refused_(std::move(refused)) {}
    bool OpenKey(const std::string& key, bool canCreate) override { return inner_->OpenKey(key, canCreate); }
    bool OpenKeyReadOnly(const std::string& key) override { return inner_->OpenKeyReadOnly(key); }
    void CloseKey() override { inner_->CloseKey(); }
    bool ValueExists(const std::string& name) override { return inner_->ValueExists(name); }
    std::optional<platform::ValueType> GetValueType(const std::string& name) override {
        return inner_->GetValueType(name);
    }
    std::string ReadString(const std::string& name) override { return inner_->ReadString(name); }
    std::int32_t ReadInteger(const std::string& name) override { return inner_->ReadInteger(name); }
    bool ReadBool(const std::string& name) override { return inner_->ReadBool(name); }
    std::vector<std::uint8_t> ReadBinary(const std::string& name) override {
        return inner_->ReadBinary(name);
    }
    void WriteString(const std::string& name, const std::string& value) override {
        // The check comes before the forwarding in each write method, so a refused value never
        // reaches the inner store.
        Check(name);
        inner_->WriteString(name, value);
    }
    void WriteInteger(const std::string& name, std::int32_t value) override {
        Check(name);
        inner_->WriteInteger(name, value);
    }
    void WriteBool(const std::string& name, bool value) override {
        Check(name);
        inner_->WriteBool(name, value);
    }
    void WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override {
        Check(name);
        inner_->WriteBinary(name, value);
    }
    bool DeleteValue(const std::string& name) override { return inner_->DeleteValue(name); }

private:
    // Compares the whole name and throws for a match. The name is part of the message because the
    // test looks for it in the report shown to the user.
    void Check(const std::string& name) {
        if (name == refused_)
            throw platform::StoreError("Failed to set data for value \"" + name + "\"");
    }
    std::unique_ptr<platform::SettingsStore> inner_;
    std::string refused_;
};

TEST_F(Save, RefusedWriteEndsTheSaveWithAReportNamingTheValue) {
    // Must be set before Start(), because Services() copies the function when the program is
    // created. Each store the program opens is then wrapped, including those opened for reading,
    // which the wrapper leaves unaffected.
    openStore = [](platform::StoreAccess access) {
        return std::make_unique<RefusingStore>(Store(access), "Tray_ShowEvery");
    };
    auto program = Start();
    KeyField(*program)->setText("the-key-before-it");
    Slider(*program)->setValue(9);
    program->FormTrayIcon().Menu1ItemHideClick();

    // One refusal gives exactly one report, and the page is hidden all the same.
    ASSERT_EQ(desktop.errorReports.size(), 1u);
    EXPECT_NE(desktop.errorReports[0].find("Tray_ShowEvery"), std::string::npos);
    EXPECT_FALSE(program->FormTrayIcon().isVisible());
    // Opened through the fixture and not through the wrapper, so it shows what really arrived. The
    // two checks depend on the order of the save: "Tray_Interval" is written before
    // "Tray_ShowEvery", and "executable" after it.
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->ReadInteger("Tray_Interval"), 9) << "values written before the refusal stay";
    EXPECT_FALSE(store->ValueExists("executable")) << "values after it are not written";
}

// One way of making the store's file unwritable. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct UnwritableCase {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> arrange; // the store's folder
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnwritableCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableStore : public ShellFixture, public testing::WithParamInterface<UnwritableCase> {};

// The typed key must not seem stored, and nothing after the settings may be written.
TEST_P(UnwritableStore, SaveEndsWithAReportNamingTheFile) {
    // The program starts while the folder is still intact and the damage is done afterwards, so
    // the failure falls on the save and not on the start.
    auto program = Start();
    const std::filesystem::path folder = home / "config" / "Brevant";
    GetParam().arrange(folder);
    KeyField(*program)->setText("the-key-the-user-typed");
    // Ticked so that the save would have an autostart entry to write. Its absence below shows that
    // the save stopped at the settings.
    Box(*program, "CheckBox2")->setChecked(true);
    program->FormTrayIcon().Menu1ItemHideClick();

    ASSERT_EQ(desktop.errorReports.size(), 1u);
    // The report has to name both the settings key and the full path of the file, so that the user
    // can find what is in the way.
    EXPECT_NE(desktop.errorReports[0].find(SettingsKeeper::kSettingsKey), std::string::npos)
        << desktop.errorReports[0];
    EXPECT_NE(desktop.errorReports[0].find((folder / "Taskvale.json").string()), std::string::npos)
        << desktop.errorReports[0];
    EXPECT_FALSE(std::filesystem::exists(home / "config" / "autostart" / "Harbolt.desktop"));
    // The typed key stays in the field, so it need not be entered again for another attempt.
    EXPECT_EQ(KeyField(*program)->text(), "the-key-the-user-typed");
}

// The first argument is left empty on purpose, which gives the test names no prefix.
INSTANTIATE_TEST_SUITE_P(, UnwritableStore,
                         testing::Values(UnwritableCase{"FileUnreadable",
                                                        [](const std::filesystem::path& folder) {
                                                            // A directory under the file's name cannot be opened
                                                            // or written as a file. Removing a file that is not
                                                            // there is no error, but create_directory makes only
                                                            // the last level, so the folder itself must already
                                                            // exist.
                                                            std::filesystem::remove(folder / "Taskvale.json");
                                                            std::filesystem::create_directory(
                                                                folder / "Taskvale.json");
                                                        }},
                                         UnwritableCase{"FolderUncreatable",
                                                        [](const std::filesystem::path& folder) {
                                                            // A plain file takes the folder's place, so no
                                                            // directory can be made at that path. The folder has
                                                            // to go first, or its path could not be written as a
                                                            // file.
                                                            std::filesystem::remove_all(folder);
                                                            WriteFile(folder, "not a folder");
                                                        }}),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.name);
                         });

// Such a key file used to refuse every save for good.
TEST_F(Save, UnusableProtectionKeyIsReplacedAndSaidOnce) {
    // The order matters: the stored key is protected with the old key file, and only then is that
    // file emptied, so the program starts with a value it cannot unprotect.
    StoreProtectedKey("a-key-protected-by-the-old-file");
    const std::filesystem::path keyFile = home / "data" / "Brevant" / "Taskvale" / "protection.key";
    WriteFile(keyFile, "");
    auto program = Start();
    EXPECT_TRUE(program->FormTrayIcon().isVisible()) << "the stored key cannot be read";
    KeyField(*program)->setText("the-key-typed-anew");
    program->FormTrayIcon().Menu1ItemHideClick();

    EXPECT_TRUE(desktop.errorReports.empty());
    // The replacement is told as a message and not as an error, and the text gives the path ending
    // in ".bad".
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find(keyFile.string() + ".bad"), std::string::npos) << desktop.messages[0];
    // Uses a newly created protection, because the fixture's own dates from before the file was
    // emptied. That the key can be read this way shows that the key file now on disk belongs to
    // the stored value.
    EXPECT_EQ(StoredKey(*platform::CreateUserDataProtection()), "the-key-typed-anew");
    // A second save must add no message, so the count stays at 1.
    program->FormTrayIcon().Menu1ItemHideClick();
    EXPECT_EQ(desktop.messages.size(), 1u);
}

// Typing into the editable click-action boxes, key by key as a person does.
void Type(QComboBox* box, const QString& text) {
    // With everything selected, the first character typed replaces the old text. An empty text has
    // no such character, so a Backspace deletes the selection instead.
    box->lineEdit()->selectAll();
    if (text.isEmpty()) {
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(box->lineEdit(), &erase);
    }
    for (const QChar c : text) {
        // The key code can be 0 because the line edit takes the character from the event's text.
        // One event per character lets the box react to each partial text, as it would to a person
        // typing.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box->lineEdit(), &press);
    }
}

TEST_F(Save, TextTypedIntoAClickActionBoxThatIsNoItemChoosesNone) {
    struct TypedCase {
        QString typed;
        int item;
    };
    // Only the whole text in the exact case counts as an item: "Öffne Harbolt Online" gives 1, but
    // "öffne harbolt online" and the beginning "Öffne Nachrichten" give -1. Misses follow hits in
    // the list, so an index chosen by the case before must be dropped again.
    const TypedCase cases[] = {
        {"Irgendwas", -1},
        {"Öffne Harbolt Online", 1},
        {"öffne harbolt online", -1},
        {"Öffne Nachrichten Fenster", 0},
        {"Öffne Nachrichten", -1},
        {"", -1},
    };
    auto program = Start();
    for (QComboBox* box : {Combo(*program, "CheckSingle"), Combo(*program, "CheckDouble")}) {
        for (const TypedCase& c : cases) {
            Type(box, c.typed);
            EXPECT_EQ(box->currentIndex(), c.item) << c.typed.toStdString();
            EXPECT_EQ(box->currentText(), c.typed) << "the typed text stays";
        }
        // Leaves both boxes with a text that is no item, which the clicks and the save below rely
        // on.
        Type(box, "Irgendwas");
    }

    // Calls the single-click timer's handler directly, so the test need not wait for the timer.
    // The two checks cover both possible actions, the message window and the web page.
    program->Tray().TimerSnglClickTimer();
    program->Tray().DoubleClick();
    EXPECT_FALSE(program->NotifyList()->isVisible()) << "a click runs no action";
    EXPECT_TRUE(desktop.openedUrls.empty());

    program->FormTrayIcon().Menu1ItemHideClick();
    auto store = Store(platform::StoreAccess::Read);
    ASSERT_TRUE(store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey));
    EXPECT_EQ(store->ReadInteger("CheckSingle"), -1);
    EXPECT_EQ(store->ReadInteger("CheckDouble"), -1);
}

} // namespace
