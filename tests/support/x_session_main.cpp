// Main of the GUI test programs whose windows need a real window manager: the QApplication runs
// on the X platform, on a server and window manager of the run's own with one small screen
// (1024 x 600, a netbook's), drawing with the tests' own font set (the window manager's title bars
// too). Listing the tests needs neither.
#include "tests/support/fake_ui_faults.h"
#include "tests/support/font_set.h"
#include "tests/support/hermetic_environment.h"
#include "tests/support/x_session.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
    testing_support::UseTemporaryHome();
    testing_support::RequireTemporaryHome();
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::AddHermeticEnvironment();
    testing_support::ReportFakeUiFaultsAsFailures();
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::string fontError;
    if (!testing_support::UseTestFontSet(fontError)) {
        std::fprintf(stderr, "%s\n", fontError.c_str());
        return 2;
    }
    const testing_support::XSession session(1024, 600);
    if (!session.Error().empty()) {
        std::fprintf(stderr, "%s\n", session.Error().c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The application ends before the server does.
    QApplication app(argc, argv);
    if (!testing_support::CheckTestFontSet(fontError)) {
        std::fprintf(stderr, "%s\n", fontError.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
