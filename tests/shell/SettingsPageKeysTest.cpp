// The settings page as a keyboard user and a screen reader meet it.
#include "forms/uTrayIcon.h"
#include "support/Accessibility.h"
#include "support/Controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kTabOrder = {"EAPI_Key",       "ButtonOK",    "TInterval",
                                            "CheckBox1",      "ChkNurNeue",  "CheckBox2",
                                            "ChkNachrichten", "CheckSingle", "CheckDouble"};

TEST(SettingsPageKeys, TabAndShiftTabWalkTheControlsInTheLayoutsOrder) {
    TFormTrayIcon page;
    page.show();
    Find<QWidget>(page, "EAPI_Key")->setFocus();
    std::vector<std::string> forward(kTabOrder.begin() + 1, kTabOrder.end());
    forward.push_back(kTabOrder.front());
    EXPECT_EQ(TabWalk(page, true, static_cast<int>(forward.size())), forward);
    std::vector<std::string> back(kTabOrder.rbegin() + 1, kTabOrder.rend());
    back.push_back(kTabOrder.back());
    Find<QWidget>(page, "CheckDouble")->setFocus();
    EXPECT_EQ(TabWalk(page, false, static_cast<int>(back.size())), back);
}

TEST(SettingsPageKeys, EveryControlIsNamedAfterItsCaptionOrItsLabel) {
    TFormTrayIcon page;
    struct Named {
        const char* control;
        const char* name;
        const char* label; // the label beside it, or nullptr
    };
    // An editable box tells assistive technology its text as its name on Linux (and the
    // label as its name on Windows); the label comes with it on both.
    const Named expected[] = {
        {"EAPI_Key", "API-Key : ", "API-Key : "},
        {"ButtonOK", "OK", nullptr},
        {"TInterval", "Interval : ", "Interval : "},
        {"CheckBox1", "Jede Nachricht einzeln Anzeigen", nullptr},
        {"ChkNurNeue", "Nur neue Nachrichten melden", nullptr},
        {"CheckBox2", "Autostart", nullptr},
        {"ChkNachrichten", "Nachrichten-Fenster nach jedem Update öffnen", nullptr},
        {"CheckSingle", "Öffne Nachrichten Fenster", "Bei Klick auf das Icon: "},
        {"CheckDouble", "Öffne Harbolt Online", "Bei Doppel-Klick auf das Icon: "},
    };
    for (const Named& named : expected) {
        QWidget* control = Find<QWidget>(page, named.control);
        EXPECT_EQ(AccessibleText(control), named.name) << named.control;
        EXPECT_EQ(LabelledBy(control), named.label ? named.label : "") << named.control;
    }
    // The boxes' text fields and drop-down lists are reached too and carry the label.
    for (const char* box : {"CheckSingle", "CheckDouble"}) {
        const QComboBox* combo = Find<QComboBox>(page, box);
        const std::string label = LabelledBy(Find<QWidget>(page, box));
        EXPECT_EQ(AccessibleText(combo->lineEdit()), label) << box;
        EXPECT_EQ(AccessibleText(combo->view()), label) << box;
    }
    Find<QComboBox>(page, "CheckSingle")->setCurrentIndex(-1);
    EXPECT_EQ(AccessibleText(Find<QWidget>(page, "CheckSingle")), "Bei Klick auf das Icon: ")
        << "a box without a chosen entry is named by its label";
    EXPECT_EQ(FocusableWithoutName(page), std::vector<std::string>{});
}

} // namespace
