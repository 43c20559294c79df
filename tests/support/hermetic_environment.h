#pragma once
// Keeps every test program off the user's own setup: for the whole run the programs get a fresh
// program folder (TAVREL_PROGRAM_FOLDER) and a Dunmoral channel of their own
// (DUNMORAL_CHANNEL), and so does every program a test starts. Nothing lands beside the built
// programs, and a Dunmoral that the user has running is never taken over. At the end the folder
// goes, with the shared memory left under the run's channel.
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testing_support {

class HermeticEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

    // The values set for the run.
    static const std::string& ProgramFolder();
    static const std::string& ChannelSuffix();
};

// Both test mains call this before RUN_ALL_TESTS.
void AddHermeticEnvironment();

} // namespace testing_support
