// Test entry point for suites that build widgets; CTest runs them on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/main/TestHome.h"

int main(int argc, char** argv)
{
    // Every test of the program runs in a home of its own, never the user's.
    const gantrel::test::TestHome home;
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
