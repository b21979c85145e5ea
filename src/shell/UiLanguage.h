#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// The program speaks German, its own language, or English: the first of the user's preferred
// languages that is one of the two decides, and German when none is.
enum class UiLanguage { German, English };

UiLanguage UiLanguageFor(const QStringList& preferredLanguages);

// Loads the program's translation for the system's preferred languages into `translator`, for
// the application to install; false for German, which needs none.
bool LoadTranslation(QTranslator& translator, const QStringList& preferredLanguages);
