#include "dunmoral/principale.h"
#include "kelbrin/principale.h"
#include "pennick/principale.h"
#include "sorvane/principale.h"
#include "tavrel/frame/principale.h"

#include <QApplication>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TEST(Programs, EveryMainWindowOpensAndCloses) {
    std::vector<std::unique_ptr<QMainWindow>> windows;
    windows.push_back(std::make_unique<tavrel::Principale>());
    windows.push_back(std::make_unique<kelbrin::Principale>());
    windows.push_back(std::make_unique<dunmoral::Principale>());
    windows.push_back(std::make_unique<pennick::Principale>());
    windows.push_back(std::make_unique<sorvane::Principale>());
    for (auto& w : windows) {
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->objectName(), "Principale");
        EXPECT_TRUE(w->close());
        EXPECT_FALSE(w->isVisible());
    }
}

// Starts the program offscreen, lets it come up, asks it to end (SIGTERM, as a session
// logout does) and expects a clean exit.
static int StartAndStop(const std::string& name) {
    const std::string exe = std::string(SUITE_PROGRAM_DIR) + "/" + name;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return -100;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGTERM);
    int status = 0;
    for (int k = 0; k < 300; ++k) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -200 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -300;
}

class ProgramProcess : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramProcess, StartsOffscreenAndEndsCleanly) { EXPECT_EQ(StartAndStop(GetParam()), 0); }

INSTANTIATE_TEST_SUITE_P(AllFive, ProgramProcess,
                         ::testing::Values("tavrel", "kelbrin", "dunmoral", "pennick", "sorvane"));
