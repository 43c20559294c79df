// Main of the test programs without windows.
#include "tests/support/hermetic_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::AddHermeticEnvironment();
    return RUN_ALL_TESTS();
}
