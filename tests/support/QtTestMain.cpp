#include "TestLanguage.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    SpeakGermanInTests();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
