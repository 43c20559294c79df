// The shell's "open" of a document under a running event loop: the desktop's opener is watched
// without blocking, and what it could not open is shown once it says so, however late.
#include "shared/processes.h"

#include "platform/fake_ui.h"
#include "platform/qt/exit_watcher.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/recording_launcher.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::FakeUi;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// The desktop's watcher, counting the ends it has handed on.
class CountingWatcher final : public platform::ExitWatcher {
  public:
    CountingWatcher() : previous_(platform::SetExitWatcher(this)) {}
    ~CountingWatcher() override { platform::SetExitWatcher(previous_); }
    CountingWatcher(const CountingWatcher&) = delete;
    CountingWatcher& operator=(const CountingWatcher&) = delete;

    void Watch(std::shared_ptr<platform::ChildProcess> child, std::function<void(int)> ended) override {
        ++watched;
        platform::DesktopExitWatcher().Watch(std::move(child), [handled = handled_, ended](int code) {
            ended(code);
            ++*handled;
        });
    }
    int Handled() const { return *handled_; }
    // Runs the event loop until every watched end was handed on; false after a minute.
    bool WaitForAll() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (Handled() < watched) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    int watched = 0;

  private:
    std::shared_ptr<int> handled_ = std::make_shared<int>(0);
    platform::ExitWatcher* previous_;
};

enum class Gate { None, Capped, Closed };

// A stand-in for xdg-open in `bin` that runs `body`. It notes its process id in "opener.pid".
// With a gate it first waits until the file `release` exists: for at most half a minute when
// Capped (an open that blocks must not hang the test), for two minutes when Closed (longer than
// the program that leaves it running takes), and never past the end of the test's folder.
void WriteOpener(const TempDir& t, const std::string& release, Gate gate, const std::string& body) {
    std::string script = "#!/bin/sh\necho $$ > '" + (t / "opener.pid") + "'\n";
    if (gate != Gate::None)
        script += "n=0\nwhile [ ! -e '" + release + "' ] && [ -d '" + t.Path() + "' ] && [ $n -lt " +
                  (gate == Gate::Capped ? "600" : "2400") + " ]; do sleep 0.05; n=$((n+1)); done\n";
    const std::string path = t.Write("bin/xdg-open", script + body);
    chmod(path.c_str(), 0755);
}

// True while the stand-in of that process id runs (a process that has ended but was not
// collected yet has ended too).
bool OpenerRuns(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat)) return false;
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) return false;
    return stat.substr(open + 1, close - open - 1) == "xdg-open" && stat[close + 2] != 'Z';
}

// The process id the stand-in noted, once it has (at most ten seconds); 0 when it did not.
pid_t OpenerPid(const TempDir& t) {
    for (int i = 0; i < 200; ++i) {
        const std::string text = t.Read("opener.pid");
        if (text.ends_with('\n')) return static_cast<pid_t>(std::stol(text));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Waits at most ten seconds for the stand-in to end; true when it did. One that still runs then
// is killed, so that no run of the tests leaves it behind.
bool OpenerEnds(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (!OpenerRuns(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    return false;
}

std::string PathWith(const std::string& folder) {
    return folder + ":" + std::string(std::getenv("PATH"));
}

} // namespace

TEST(ShellOpen, TheOpenerIsWatchedWithoutBlockingAndItsFailureShownWhenItComes) {
    TempDir t;
    ScopedEnv path("PATH", PathWith(t.MakeFolder("bin")).c_str());
    const std::string doc = t.Write("docs/report.xyz", "text");
    const std::string release = t / "release";
    // What the user reads names the file and why; an opener that says nothing gives its code.
    const struct {
        bool gated; // answers only once the open has returned, however late that is
        std::string opener;
        std::string why; // "" when the viewer opens it
    } cases[] = {
        {false, "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
         "xdg-open: no method available for opening '" + doc + "'"},
        {false, "exit 4\n", "xdg-open ended with code 4"},
        {false, "echo viewer started\nexit 0\n", ""},
        {true, "echo 'no viewer' >&2\nexit 3\n", "no viewer"},
        {true, "echo viewer started\nexit 0\n", ""},
    };
    for (const auto& c : cases) {
        FakeUi ui;
        CountingWatcher watcher;
        std::remove(release.c_str());
        WriteOpener(t, release, c.gated ? Gate::Capped : Gate::None, c.opener);
        EXPECT_TRUE(OpenWithShell(doc, "", false, "")) << c.opener;
        EXPECT_EQ(watcher.watched, 1) << c.opener;
        if (c.gated) {
            // The window goes on while the opener has not answered, and nothing is shown yet.
            bool ticked = false;
            QTimer::singleShot(0, [&ticked] { ticked = true; });
            while (!ticked)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            EXPECT_EQ(watcher.Handled(), 0) << c.opener;
            EXPECT_TRUE(ui.shown.empty()) << c.opener;
            t.Write("release", "");
        }
        ASSERT_TRUE(watcher.WaitForAll()) << c.opener;
        if (c.why.empty()) {
            EXPECT_TRUE(ui.shown.empty()) << c.opener;
        } else {
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot open '" + doc + "': " + c.why})
                << c.opener;
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
        }
    }

    // The caller that keeps the opener's handle and waits on it takes nothing from the watch.
    FakeUi ui;
    CountingWatcher watcher;
    std::remove(release.c_str());
    WriteOpener(t, release, Gate::Capped, "exit 4\n");
    auto opener = OpenWithShellEx(doc, "", false);
    ASSERT_TRUE(opener);
    EXPECT_TRUE(opener->Running());
    t.Write("release", "");
    EXPECT_EQ(opener->Wait(), 4);
    ASSERT_TRUE(watcher.WaitForAll());
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Cannot open '" + doc + "': xdg-open ended with code 4"});
}

TEST(ExitWatcher, AProgramWithoutAnEndDescriptorIsAskedUntilItEnds) {
    platform::RecordingLauncher launcher;
    launcher.results.push_back({true, "", 5, "", true});
    std::string error;
    std::shared_ptr<platform::ChildProcess> child =
        platform::CurrentLauncher().Start({"C:\\tool.exe"}, error);
    ASSERT_TRUE(child);
    ASSERT_EQ(child->ExitDescriptor(), -1);
    CountingWatcher watcher;
    int code = -1;
    watcher.Watch(child, [&code](int c) { code = c; });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(watcher.Handled(), 0);
    child->Terminate(5);
    ASSERT_TRUE(watcher.WaitForAll());
    EXPECT_EQ(code, 5);
}

// Run by the test below as a program of its own: it opens a document whose opener does not
// answer, and ends with the watch still on.
TEST(ShellOpenHelper, DISABLED_OpensAndQuits) {
    const char* doc = std::getenv("SHELL_OPEN_TEST_DOCUMENT");
    ASSERT_TRUE(doc);
    platform::InstallDesktopServices();
    EXPECT_EQ(platform::CurrentExitWatcher(), &platform::DesktopExitWatcher());
    EXPECT_TRUE(OpenWithShell(doc, "", false, ""));
}

TEST(ShellOpen, AProgramThatQuitsWhileItsOpenerRunsEnds) {
    TempDir t;
    const std::string release = t / "release";
    WriteOpener(t, release, Gate::Closed, "exit 3\n");
    ScopedEnv path("PATH", PathWith(t / "bin").c_str());
    ScopedEnv doc("SHELL_OPEN_TEST_DOCUMENT", t.Write("report.xyz", "text").c_str());
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    platform::StartRequest helper;
    helper.program = self;
    helper.arguments = {"--gtest_filter=ShellOpenHelper.DISABLED_OpensAndQuits",
                        "--gtest_also_run_disabled_tests"};
    helper.outputFile = t / "helper.txt";
    helper.errorFile = t / "helper-errors.txt";
    std::string error;
    auto program = platform::StartProcess(helper, error);
    ASSERT_TRUE(program) << error;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) ended = program->WaitFor(100);
    if (!ended) program->Terminate(-1);
    // The opener it left behind ends once it is released, before the test's folder goes.
    const pid_t opener = OpenerPid(t);
    EXPECT_NE(opener, 0) << "the opener was not started";
    t.Write("release", "");
    if (opener != 0) {
        EXPECT_TRUE(OpenerEnds(opener)) << "the opener still ran after its release";
    }
    const std::string said = t.Read("helper.txt") + t.Read("helper-errors.txt");
    ASSERT_TRUE(ended) << said;
    EXPECT_EQ(program->ExitCode(), 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
}
