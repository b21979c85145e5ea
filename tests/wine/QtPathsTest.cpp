// The Windows program's Qt, built statically on Linux, carries the build machine's folders as
// its own. Windows reads such a path (/var/cache/...) as a folder on the current drive, which
// any user may create: Qt must look for plugins and its other files beside the program alone.
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

namespace {

bool InProgramFolder(const QString& path) {
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QString cleaned = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    return cleaned.compare(folder, Qt::CaseInsensitive) == 0 ||
           cleaned.startsWith(folder + '/', Qt::CaseInsensitive);
}

TEST(QtPaths, QtLooksForItsFilesBesideTheProgramAlone) {
    for (const auto location :
         {QLibraryInfo::PrefixPath, QLibraryInfo::PluginsPath, QLibraryInfo::LibrariesPath,
          QLibraryInfo::LibraryExecutablesPath, QLibraryInfo::TranslationsPath, QLibraryInfo::DataPath,
          QLibraryInfo::SettingsPath}) {
        const QString path = QLibraryInfo::path(location);
        EXPECT_TRUE(InProgramFolder(path)) << location << ": " << path.toStdString();
    }
    for (const QString& path : QCoreApplication::libraryPaths())
        EXPECT_TRUE(InProgramFolder(path)) << path.toStdString();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
