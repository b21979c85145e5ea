/*
 * Picks the interface language from the ordered preferences and loads the embedded translation
 * when that is English.
 */
#include "shell/UiLanguage.h"

#include <QLocale>
#include <QTranslator>

UiLanguage UiLanguageFor(const QStringList& preferredLanguages) {
    for (const QString& name : preferredLanguages) {
        // Only the language part counts: "fr-FR", "de-AT", "en-US" passes over French and yields
        // German, though English follows.
        switch (QLocale(name).language()) {
        case QLocale::German:
            return UiLanguage::German;
        case QLocale::English:
            return UiLanguage::English;
        default:
            break;
        }
    }
    return UiLanguage::German;
}

bool LoadTranslation(QTranslator& translator, const QStringList& preferredLanguages) {
    if (UiLanguageFor(preferredLanguages) == UiLanguage::German)
        return false;
    return translator.load(":/translations/taskvale-zaza_en.qm");
}
