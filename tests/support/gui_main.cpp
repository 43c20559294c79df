// Main of the GUI test programs: the QApplication runs on the offscreen platform, so window
// tests need no display, and draws with the tests' own font set.
#include "tests/support/fake_ui_faults.h"
#include "tests/support/font_set.h"
#include "tests/support/hermetic_environment.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
    testing_support::UseTemporaryHome();
    testing_support::RequireTemporaryHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string fontError;
    if (!testing_support::UseTestFontSet(fontError)) {
        std::fprintf(stderr, "%s\n", fontError.c_str());
        return 2;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A failed check ends the run before any test, so it cannot pass as a run of skipped tests;
    // listing the tests needs no fonts.
    if (!GTEST_FLAG_GET(list_tests) && !testing_support::CheckTestFontSet(fontError)) {
        std::fprintf(stderr, "%s\n", fontError.c_str());
        return 1;
    }
    testing_support::AddHermeticEnvironment();
    testing_support::ReportFakeUiFaultsAsFailures();
    return RUN_ALL_TESTS();
}
