// The whole road: the writer program puts records into the real shared memory and sends its
// notices over the real socket; the window takes them, shows them and logs them.
#include "dunmoral/principale.h"
#include "tests/dunmoral/grab.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs dunmoral-writer with `args`; its exit code, or -1 when it could not run.
int RunWriter(const std::vector<std::string>& args) {
    const std::string exe = std::string(SUITE_PROGRAM_DIR) + "/dunmoral-writer";
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Lets the window take what has arrived until `done` holds (or a generous while has passed,
// so that a fault fails the checks after it instead of hanging the run).
template <typename Done> void PumpUntil(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

} // namespace

TEST(WriterRoad, RecordsReachTheWindowAndTheLogAndBadNoticesAreDropped) {
    const std::string suffix = "road" + std::to_string(::getpid());
    const testing_support::ScopedEnv channel(dunmoral::kChannelSuffixVariable, suffix.c_str());
    testing_support::TempDir dir;

    std::string shmName;
    std::string socketPath;
    {
        uint32_t tick = 1000;
        dunmoral::Principale window;
        window.SetTickSource([&] {
            const uint32_t now = tick;
            tick += 10;
            return now;
        });
        window.show();
        QApplication::processEvents();
        QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(50, 50));

        std::string error;
        ASSERT_TRUE(window.StartLogging(dir.Path(), error)) << error;
        dunmoral::ChannelNames names;
        ASSERT_TRUE(dunmoral::ResolveChannelNames(false, names, error)) << error;
        shmName = names.sharedMemory;
        socketPath = names.socketPath;
        EXPECT_EQ(ModeOf("/dev/shm" + shmName), 0600u);
        EXPECT_EQ(ModeOf(socketPath), 0600u);

        const std::string longText(2000, 'L');
        const std::string block = std::to_string(dunmoral::kLogBlockSize);
        EXPECT_EQ(RunWriter({"first line"}), 0);
        EXPECT_EQ(RunWriter({"--offset", "4096", "--level", "2", "\tsecond", "line"}), 0);
        EXPECT_EQ(RunWriter({"--offset", block, "--notice-only"}), 0);        // offset past the block
        EXPECT_EQ(RunWriter({"--offset", "4294967295", "--notice-only"}), 0); // the largest there is
        EXPECT_EQ(
            RunWriter({"--offset", std::to_string(dunmoral::kLogBlockSize - 6), "--cut", "no end here"}), 0);
        {
            // A datagram that is no notice at all.
            const int raw = ::socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, socketPath.c_str());
            EXPECT_EQ(::sendto(raw, "xy", 2, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 2);
            ::close(raw);
        }
        EXPECT_EQ(RunWriter({"--offset", "500000", "--level", "-4", longText}), 0);
        // A record that would not fit is refused by the writer; nothing is sent.
        EXPECT_EQ(RunWriter({"--offset", std::to_string(dunmoral::kLogBlockSize - 12), "end of block"}), 2);
        EXPECT_EQ(RunWriter({"--offset", "8192", "last one"}), 0);

        // Notices are taken in order: once the last line is in, every notice before it was taken.
        PumpUntil([&] { return window.State().ShownText().ends_with("last one"); });

        const std::string expected = "      0: first line\r\n"
                                     "     10:               second line\r\n"
                                     "     20: " +
                                     std::string(511 - 9 - 2, 'L') +
                                     "\r\n"
                                     "     30: last one\r\n";
        EXPECT_EQ(dir.Read("dunmoral.txt"), expected);
        // The log holds exactly the lines the window shows.
        EXPECT_EQ(window.State().ShownText() + "\r\n", expected);
        EXPECT_EQ(window.LogEdit->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n")).toStdString() +
                      "\r\n",
                  expected);
        SaveGrab(window, "dunmoral_road.png");
    }
    // The window is gone with its socket; the block stays for the engine and the next window.
    EXPECT_EQ(ModeOf("/dev/shm" + shmName), 0600u);
    EXPECT_EQ(::access(socketPath.c_str(), F_OK), -1);
    EXPECT_EQ(RunWriter({"nobody listens"}), 2);
    ::shm_unlink(shmName.c_str());
}
