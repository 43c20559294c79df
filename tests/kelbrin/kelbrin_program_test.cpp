// The built kelbrin program, started as Tavrel starts it, in a program folder of the test's own
// (TAVREL_PROGRAM_FOLDER) whose "tavrel" is a script that records that it was started.
#include "shared/system_queries.h"
#include "tests/kelbrin/restore_fixtures.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using kelbrin_testing::RestoreWorld;
using ::testing::HasSubstr;

namespace {

constexpr std::string_view kFakeTavrel =
    "#!/bin/sh\necho \"started with $# arguments\" > \"$(dirname \"$0\")/tavrel_started.txt\"\n";

template <class Condition> bool WaitUntil(Condition done, int seconds = 60) {
    for (int k = 0; k < seconds * 20 && !done(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

class KelbrinProgramTest : public ::testing::Test {
  protected:
    KelbrinProgramTest() { PutFakeTavrel("program/tavrel"); }
    ~KelbrinProgramTest() override {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    void PutFakeTavrel(const std::string& relative) {
        const std::string path = world.dir.Write(relative, kFakeTavrel);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    void Start(const std::string& argument) {
        const std::string exe = std::string(SUITE_PROGRAM_DIR) + "/kelbrin";
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(argument.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    }

    // The exit code; -1 when the program did not end cleanly.
    int WaitForExit() {
        int status = 0;
        bool ended = false;
        if (!WaitUntil([&] { return ended = ended || waitpid(pid, &status, WNOHANG) == pid; })) return -1;
        pid = 0;
        if (WIFSIGNALED(status)) ADD_FAILURE() << "ended by signal " << WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string TavrelStarted() const {
        WaitUntil([&] { return world.dir.Exists("program/tavrel_started.txt"); }, 30);
        return world.dir.Read("program/tavrel_started.txt");
    }

    RestoreWorld world;
    testing_support::ScopedEnv programFolder{"TAVREL_PROGRAM_FOLDER", world.program.c_str()};
    testing_support::ScopedEnv offscreen{"QT_QPA_PLATFORM", "offscreen"};
    pid_t pid = 0;
};

} // namespace

TEST_F(KelbrinProgramTest, RestartStartsTavrelFromItsOwnFolder) {
    world.dir.Write("program/Log_ChangeVersion.txt", "log of the last restore");
    Start("#RESTART#");
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(TavrelStarted(), "started with 0 arguments\n");
    EXPECT_EQ(world.dir.Read("program/Log_ChangeVersion.txt"), "log of the last restore");
}

TEST_F(KelbrinProgramTest, ASnapshotFolderIsRestoredAndTheSessionsEndStartsNothing) {
    world.Install("1.5.0.10");
    PutFakeTavrel("program/tavrel");
    const std::string v47 = world.AddSnapshot("1.5.0.47");
    PutFakeTavrel("program/Versions/v1_5_0_47/tavrel");

    Start(v47);
    ASSERT_TRUE(
        WaitUntil([&] { return GetNormalizedFileVersion(world.trle + "/Morvesk.dll") == "1.5.0.47"; }));
    // The run now shows its closing message; nobody can click it offscreen, so the session
    // ends it. The files are in place; Tavrel opens with the next session, not during this end.
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(), 0);

    EXPECT_EQ(world.dir.Read("wm/TR4Objects.dat"), "objects 1.5.0.47");
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/TR4Objects.dat"), "objects 1.5.0.10");
    const std::string log = world.dir.Read("program/Log_ChangeVersion.txt");
    EXPECT_THAT(log, HasSubstr("\r\nCompleted\r\n"));
    EXPECT_THAT(log, HasSubstr("Ended from outside after the restore: Tavrel is not started"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a started program has spoken
    EXPECT_FALSE(world.dir.Exists("program/tavrel_started.txt"));
}
