#include <QCoreApplication>
#include <gtest/gtest.h>

// The program's channel is read from the message loop, so these tests run one.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
