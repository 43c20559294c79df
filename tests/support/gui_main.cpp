// Main of the GUI test programs: the QApplication runs on the offscreen platform, so window
// tests need no display.
#include "tests/support/hermetic_environment.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::AddHermeticEnvironment();
    return RUN_ALL_TESTS();
}
