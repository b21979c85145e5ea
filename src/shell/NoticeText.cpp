#include "shell/NoticeText.h"

#include <QCoreApplication>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QString NoticeText(const platform::Notice& notice) {
    using Kind = platform::Notice::Kind;
    switch (notice.kind) {
    case Kind::SettingsSetAside:
        return QCoreApplication::translate(
                   "NoticeText",
                   "Die Einstellungen in \"%1\" waren nicht lesbar. Die Datei ist als \"%2\" aufbewahrt; das "
                   "Programm beginnt mit leeren Einstellungen.")
            .arg(Q(notice.file), Q(notice.detail));
    case Kind::SettingsUnreadable:
        return QCoreApplication::translate("NoticeText", "Die gespeicherten Einstellungen können nicht "
                                                         "gelesen werden (%1). Das Programm beginnt ohne "
                                                         "sie und lässt die Datei unverändert; Speichern ist "
                                                         "erst wieder möglich, wenn sie lesbar ist.")
            .arg(Q(notice.detail));
    case Kind::KeyFileRestricted:
        return QCoreApplication::translate(
                   "NoticeText",
                   "Die Schlüsseldatei \"%1\" war nicht nur für Sie zugänglich (Rechte %2). Ihre Rechte sind "
                   "jetzt auf 0600 beschränkt.")
            .arg(Q(notice.file), Q(notice.detail));
    case Kind::KeyFileSetAside:
        return QCoreApplication::translate("NoticeText", "Der alte Schutzschlüssel \"%1\" war unbrauchbar "
                                                         "und ist als \"%2\" aufbewahrt. Der API-Key "
                                                         "wird mit einem neuen Schlüssel geschützt.")
            .arg(Q(notice.file), Q(notice.detail));
    case Kind::KeyringUnreadable:
        return QCoreApplication::translate("NoticeText",
                                           "„%1“ aus dem Schlüsselbund des Desktops ist nicht lesbar (%2).")
            .arg(Q(notice.file), Q(notice.detail));
    }
    return {};
}
