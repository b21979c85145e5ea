// Every window in English, as a user whose system speaks English meets it: the texts translated
// and none of them cut off; and in German, the program's own language, none cut off either.
#include "forms/ProxySignInDialog.h"
#include "forms/XMLUploader.h"
#include "forms/uLoadForm.h"
#include "forms/uNotyList.h"
#include "forms/uTrayIcon.h"
#include "service/ApiSession.h"
#include "settings/SettingsValues.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"
#include "support/Translation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Buttons, check boxes included, and labels give their text as it was set, with the ampersands
// that mark shortcuts; another widget falls through to its accessible name.
std::string Text(const QWidget& window, const char* control) {
    QWidget* widget = Find<QWidget>(window, control);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    return widget->accessibleName().toStdString();
}

// headerData defaults to the display role, so this is the title the column shows, not its
// accessible text.
std::string Header(const QAbstractItemView& grid, int column) {
    return grid.model()->headerData(column, Qt::Horizontal).toString().toStdString();
}

std::vector<std::string> ComboItems(const QWidget& window, const char* control) {
    std::vector<std::string> items;
    const auto* box = Find<QComboBox>(window, control);
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

// The parameter is true for English. GoogleTest builds a new fixture for each test, so the two
// languages do not share a session or a translation object.
class EveryWindow : public testing::TestWithParam<bool> {
protected:
    // Runs before the test body, where the windows are built, so the translation is in place when
    // they take their texts. For German the optional stays empty.
    EveryWindow() {
        if (English())
            translation.emplace();
    }
    bool English() const { return GetParam(); }
    // The German text, or its English translation.
    std::string Say(const char* german, const char* english) const { return English() ? english : german; }

    std::optional<EnglishTranslation> translation;
    RecordingDesktop desktop;
    // Nothing here sends a request.
    Projectapi::ApiSession session{"https://127.0.0.1:1"};
};

TEST_P(EveryWindow, SettingsPage) {
    TFormTrayIcon page;
    StoredSettings stored;
    stored.interval = 15;
    page.ShowStoredSettings(stored);
    page.show();
    EXPECT_EQ(Text(page, "Label1"), Say("API-Key : ", "API key: "));
    EXPECT_EQ(Text(page, "CheckBox1"),
              Say("Jede Nachricht einzeln Anzeigen", "Show every message on its own"));
    EXPECT_EQ(Text(page, "ChkNurNeue"), Say("Nur neue Nachrichten melden", "Announce new messages only"));
    EXPECT_EQ(Text(page, "ChkNachrichten"), Say("Nachrichten-Fenster nach jedem Update öffnen",
                                                "Open the message window after every update"));
    EXPECT_EQ(Text(page, "LaInterval"), Say("15 Minuten", "15 minutes"));
    EXPECT_EQ(ComboItems(page, "CheckSingle"),
              (English() ? std::vector<std::string>{"Open message window", "Open Harbolt online"}
                         : std::vector<std::string>{"Öffne Nachrichten Fenster", "Öffne Harbolt Online"}));
    EXPECT_EQ(page.MenuItem4->title().toStdString(), Say("&Datei", "&File"));
    EXPECT_EQ(page.Menu1ItemBeenden->text().toStdString(), Say("Beenden", "Exit"));
    EXPECT_EQ(CutOffTexts(page), std::vector<std::string>{});
}

TEST_P(EveryWindow, NotificationList) {
    TFNotyList list(nullptr, desktop, session, {});
    list.AddRow("7", "2024-05-14 09:31:07", "<b>Anna</b> hat kommentiert", "https://h.example/7");
    list.SetVersion("2.0.5");
    list.show();
    EXPECT_EQ(list.windowTitle().toStdString(), Say("Harbolt Nachrichten 2.0.5", "Harbolt Messages 2.0.5"));
    EXPECT_EQ(Text(list, "BtnRead"), Say("Als gelesen makieren", "Mark as read"));
    EXPECT_EQ(Text(list, "BtnReadAll"), Say("Alle als gelesen markieren", "Mark all as read"));
    EXPECT_EQ(Text(list, "ReadProgress"), Say("Als gelesen markiert", "Marked as read"));
    EXPECT_EQ(Text(list, "BtnOpen"), Say("Öffnen", "Open"));
    EXPECT_EQ(Text(list, "BClose"), Say("Schließen", "Close"));
    EXPECT_EQ(Text(list, "BtnRefresh"), Say("Aktualisieren", "Refresh"));
    const auto* grid = Find<QAbstractItemView>(list, "NotifyGrid");
    EXPECT_EQ(Header(*grid, 0), Say("Datum", "Date"));
    EXPECT_EQ(Header(*grid, 1), Say("Nachricht", "Message"));
    EXPECT_EQ(grid->accessibleName().toStdString(),
              Say("Datum, Nachricht, URL, ID", "Date, Message, URL, ID"));
    EXPECT_EQ(CutOffTexts(list), std::vector<std::string>{});
}

TEST_P(EveryWindow, UploadDialog) {
    TFormXMLUpload dialog(desktop, session);
    dialog.show();
    EXPECT_EQ(Text(dialog, "LabelZielWaehlen"),
              Say("Bitte Ziel-Firma auswählen und bestätigen", "Choose the target company and confirm"));
    EXPECT_EQ(Text(dialog, "ButtonCancel"), Say("Abbrechen", "Cancel"));
    // A doubled ampersand is Qt's way to show a single one; text() returns it as set, so the
    // expected value has it doubled as well.
    EXPECT_EQ(Text(dialog, "ButtonOpen"), Say("OK && Öffnen", "OK && Open"));
    EXPECT_EQ(Text(dialog, "ButtonOpenLink"), Say("Online öffnen", "Open online"));
    // The test has not called QueryProjects, so the title is still that of the fetching phase.
    EXPECT_EQ(dialog.windowTitle().toStdString(), Say("Daten werden abgerufen", "Fetching data"));
    EXPECT_EQ(CutOffTexts(dialog), std::vector<std::string>{});
    // The chosen company's name takes the right half of the top line, over the request's end: in
    // German a long name may cover the request's last letter, as laid out; the English one ends
    // before the half.
    if (English()) {
        const auto* request = Find<QLabel>(dialog, "LabelZielWaehlen");
        // The request's width in pixels must fit between the left edges of the two labels: with
        // the labels at 10 and 200, 190 is the widest that passes.
        EXPECT_LE(request->fontMetrics().horizontalAdvance(request->text()),
                  Find<QLabel>(dialog, "LabelSelected")->x() - request->x());
    }
    // Every phase shows other buttons: the one after an upload too.
    dialog.ButtonOpenLink->show();
    EXPECT_EQ(CutOffTexts(dialog), std::vector<std::string>{});
}

TEST_P(EveryWindow, LoadingWindow) {
    TFormLoad form(nullptr, desktop);
    form.show();
    EXPECT_EQ(LoadingText(form), Say("Wird geladen", "Loading"));
    EXPECT_EQ(CutOffTexts(form), std::vector<std::string>{});
}

TEST_P(EveryWindow, ProxySignInDialog) {
    Projectapi::ProxySignInProblem problem;
    problem.proxy = "proxy.corp.example:3128";
    problem.address = "http://proxy.corp.example:3128";
    problem.user = "CORP\\j.maier";
    problem.offered = {Projectapi::ProxyScheme::Negotiate, Projectapi::ProxyScheme::Basic};
    problem.refused = Projectapi::ProxyScheme::Basic;
    problem.trouble = Projectapi::ProxySignInTrouble::CredentialsRefused;
    ProxySignInDialog dialog(problem);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), Say("Anmeldung am Proxy", "Sign-in at the proxy"));
    EXPECT_EQ(dialog.CheckRemember->text().toStdString(), Say("Speichern", "Remember"));
    EXPECT_EQ(dialog.ButtonCancel->text().toStdString(), Say("Abbrechen", "Cancel"));
    EXPECT_EQ(dialog.LabelReason->text().toStdString(),
              Say("Der Proxy hat den Benutzernamen oder das Kennwort abgelehnt. Bitte erneut eingeben.",
                  "The proxy refused the user name or the password. Please enter them again."));
    EXPECT_EQ(dialog.LabelReadable->text().toStdString(),
              Say("Achtung: Mit Basic über http:// geht das Kennwort lesbar zum Proxy.",
                  "Caution: with Basic over http:// the password goes to the proxy readably."));
    EXPECT_EQ(CutOffTexts(dialog), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(InBothLanguages, EveryWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "English" : "German";
                         });

} // namespace
