#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// The program speaks German, its own language, or English: the first of the user's preferred
// languages (platform/PreferredLanguages.h) that is one of the two decides, and German when none
// is. A name counts by its language ("en_GB.UTF-8", "de-AT", "de_DE@euro"); "C" names none.
enum class UiLanguage { German, English };

UiLanguage UiLanguageFor(const QStringList& preferredLanguages);

// Loads the program's translation for the system's preferred languages into `translator`, for
// the application to install; false for German, which needs none.
bool LoadTranslation(QTranslator& translator, const QStringList& preferredLanguages);
