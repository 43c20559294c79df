// Main of the test programs without windows.
#include "tests/support/fake_ui_faults.h"
#include "tests/support/hermetic_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The home is replaced, then checked, before Google Test starts.
    testing_support::UseTemporaryHome();
    testing_support::RequireTemporaryHome();
    ::testing::InitGoogleTest(&argc, argv);
    // Both are registered after InitGoogleTest has parsed the flags and before RUN_ALL_TESTS.
    testing_support::AddHermeticEnvironment();
    testing_support::ReportFakeUiFaultsAsFailures();
    return RUN_ALL_TESTS();
}
