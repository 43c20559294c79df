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

// Every test main calls this before RUN_ALL_TESTS. It checks the home folders first
// (RequireTemporaryHome).
void AddHermeticEnvironment();

// Points the home folder and the configuration, data, cache and state folders (HOME and
// XDG_*_HOME) at a fresh folder of this process's, for the process and every program it starts:
// what the tests or the libraries under them write there (the dialogs keep their settings in
// the configuration folder) never lands in the home of the user who runs them. The folder goes
// when the process ends, after the libraries' own last writes. Every test main calls this first,
// before anything reads those folders, also when it only lists its tests.
void UseTemporaryHome();

// Who made the home folder that a program runs with: a test main made it itself
// (UseTemporaryHome; a test program that a test starts again keeps its run's), a program that a
// test starts to drive it got one from that test, inside a temporary folder of the tests.
enum class HomeMaker { ThisRun, StartingTest };

// "" when HOME and the XDG folders that UseTemporaryHome sets (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_STATE_HOME, XDG_CACHE_HOME) are the run's own as `maker` says; else what is wrong.
std::string TemporaryHomeProblem(HomeMaker maker = HomeMaker::ThisRun);

// Every test main calls this right after UseTemporaryHome, before anything runs: when the
// folders are not the run's own, the process ends with status 1 and says why, so a main that
// stops redirecting them fails before any test could write into the user's home.
void RequireTemporaryHome(HomeMaker maker = HomeMaker::ThisRun);

} // namespace testing_support
