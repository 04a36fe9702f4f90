// Test entry point for suites that need a Qt event loop but no screen.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "support/main/TestHome.h"

int main(int argc, char** argv)
{
    // Every test of the program runs in a home of its own, never the user's.
    const gantrel::test::TestHome home;
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
