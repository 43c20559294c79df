#include "platform/process.h"
#include "platform/recording_launcher.h"
#include "platform/shell.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testing_support::TempDir;

namespace {

// Returns the path TempDir::Write gave; mode 0755 lets exec run the script, while the
// start-failure test uses Write alone to get a script that cannot run.
std::string Script(const TempDir& t, const std::string& name, const std::string& body) {
    const std::string path = t.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// The loop stops on zero and on a negative count alike, so a read error gives back what arrived
// before it.
std::string ReadAll(ChildProcess& child) {
    std::string out;
    char buf[7]; // small blocks, so that lines arrive in pieces
    long n;
    while ((n = child.ReadOutput(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
}

// Sets PATH for one test and puts the old one back.
class PathOverride {
  public:
    // Where PATH is unset, old_ stays empty and the destructor sets PATH to "" rather than
    // removing it.
    explicit PathOverride(const std::string& path) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { setenv("PATH", old_.c_str(), 1); }
    // Not copyable, so only one object puts back the PATH it saw.
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;
    const std::string& Old() const { return old_; }

  private:
    std::string old_;
};

} // namespace

// pwd -P prints the physical folder, so the expected text uses realpath of the working folder
// rather than its name.
TEST(Process, RunsWithAnArgumentListInItsWorkingFolderAndCapturesBothStreams) {
    TempDir t;
    const std::string work = t.MakeFolder("work");
    const std::string prog = Script(t, "bin/show.sh",
                                    "pwd -P\n"
                                    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                                    "echo problem >&2\n"
                                    "exit 3\n");
    StartRequest req;
    req.program = prog;
    // Nothing here may reach a shell: the marker file must never appear.
    req.arguments = {"a b", "$(touch " + t.Path() + "/marker)", "\"q\";x", "", "caf\xE9"};
    req.workingFolder = work;
    req.captureOutput = true;
    std::string error;
    auto child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    char real[4096];
    ASSERT_TRUE(realpath(work.c_str(), real));
    // Both streams arrive through the one captured pipe, with the error line last because the
    // script writes it last. The empty argument survives as "[]", and the byte E9 arrives as the
    // UTF-8 pair C3 A9.
    EXPECT_EQ(ReadAll(*child), std::string(real) + "\n[a b]\n[$(touch " + t.Path() +
                                   "/marker)]\n[\"q\";x]\n[]\n[caf\xC3\xA9]\nproblem\n");
    // Wait returns the exit status, and ExitCode keeps it afterwards.
    EXPECT_EQ(child->Wait(), 3);
    EXPECT_EQ(child->ExitCode(), 3);
    EXPECT_FALSE(t.Exists("marker"));
}

// A program that answers each line it reads, until its input ends; its errors stay out of the
// captured output. A write once it is gone fails instead of ending the test with SIGPIPE.
TEST(Process, AnInputPipeFeedsTheProgramAndItsOutputIsReadyForTheEventLoop) {
    TempDir t;
    const std::string prog = Script(t, "echo.sh",
                                    "echo ready\n"
                                    "echo noise >&2\n"
                                    "while read -r line; do echo \"got $line\"; done\n"
                                    "echo bye\n");
    StartRequest req;
    req.program = prog;
    req.captureOutput = true;
    req.captureErrors = false;
    req.inputPipe = true;
    req.errorFile = t / "err.txt";
    std::string error;
    auto child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    // The poll gives up after ten seconds and marks "<timeout>" or "<end>", so a hung or ended
    // program fails the check instead of blocking the test.
    const auto readLine = [&] {
        std::string out;
        char buf[64];
        while (out.find('\n') == std::string::npos) {
            pollfd ready{child->OutputDescriptor(), POLLIN, 0};
            if (poll(&ready, 1, 10000) != 1) return out + "<timeout>";
            const long n = child->ReadOutput(buf, sizeof buf);
            if (n <= 0) return out + "<end>";
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    };
    ASSERT_GE(child->OutputDescriptor(), 0);
    EXPECT_EQ(readLine(), "ready\n");
    EXPECT_TRUE(child->WriteInput("one\n"));
    EXPECT_EQ(readLine(), "got one\n");
    // Closing the input gives the script's read an end of file, which ends its loop so that it
    // prints "bye".
    child->CloseInput();
    EXPECT_EQ(readLine(), "bye\n");
    EXPECT_EQ(child->Wait(), 0);
    // Once the program has been waited for, the write returns false rather than raising SIGPIPE.
    EXPECT_FALSE(child->WriteInput("late\n"));
    // "noise" went to err.txt and not into the output, since captureErrors is false and errorFile
    // is set.
    EXPECT_EQ(t.Read("err.txt"), "noise\n");

    // Without an input pipe the program reads nothing, and there is nothing to write.
    req.inputPipe = false;
    // The request is reused, so errors still go to err.txt; the script's read loop ends at once,
    // leaving only "ready" and "bye".
    child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    EXPECT_FALSE(child->WriteInput("x\n"));
    EXPECT_EQ(ReadAll(*child), "ready\nbye\n");
    child->Wait();

    // A program that has ended while its input pipe is open: the write fails, quietly.
    const std::string quick = Script(t, "quick.sh", "exit 0\n");
    req.program = quick;
    req.inputPipe = true;
    child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    child->Wait();
    // A large write into a pipe whose reader has ended must return false rather than block or end
    // the test.
    EXPECT_FALSE(child->WriteInput(std::string(100000, 'x')));
}

// The background subshell keeps the output pipe open, so the read at the end shows whether it died
// with the group.
TEST(Process, TerminateEndsTheWholeProcessGroup) {
    TempDir t;
    const std::string prog = Script(t, "group.sh",
                                    "(sleep 30; echo late) &\n"
                                    "echo started\n"
                                    "wait\n");
    StartRequest req;
    req.program = prog;
    req.captureOutput = true;
    std::string error;
    auto child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    std::string out;
    char buf[64];
    while (out.find('\n') == std::string::npos) {
        const long n = child->ReadOutput(buf, sizeof buf);
        ASSERT_GT(n, 0);
        out.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(out, "started\n");
    EXPECT_TRUE(child->Running());
    // WaitFor(0) looks without waiting and reports that the program still runs.
    EXPECT_FALSE(child->WaitFor(0));
    EXPECT_FALSE(child->ExitCode().has_value());
    // The code given to Terminate is what Wait then returns: -1 here.
    child->Terminate(-1);
    EXPECT_EQ(child->Wait(), -1);
    EXPECT_FALSE(child->EndSignal().has_value()); // ended by us, not by a fault of its own
    // The pipe ends only once the background sleeper is gone too; had it survived, "late"
    // would arrive first.
    EXPECT_EQ(ReadAll(*child), "");
}

// The exit code of a program killed by a signal is 128 + the signal, as an exit status of that
// number is: only EndSignal tells the two apart.
TEST(Process, ASignalThatEndsAProgramIsToldApartFromItsExitStatus) {
    TempDir t;
    struct Case {
        const char* body;
        int exitCode;
        std::optional<int> signal;
    };
    // "exit 137" and a KILL both give 137 (128 + 9), and SEGV gives 139 (128 + 11); "ulimit -c 0"
    // keeps the shell from writing a core file.
    for (const Case& c : {Case{"exit 137", 137, std::nullopt}, Case{"exit 0", 0, std::nullopt},
                          Case{"kill -KILL $$", 137, 9}, Case{"ulimit -c 0\nkill -SEGV $$", 139, 11}}) {
        SCOPED_TRACE(c.body);
        StartRequest req;
        req.program = Script(t, "end.sh", std::string(c.body) + "\n");
        std::string error;
        auto child = StartProcess(req, error);
        ASSERT_TRUE(child) << error;
        EXPECT_EQ(child->Wait(), c.exitCode);
        EXPECT_EQ(child->EndSignal(), c.signal);
    }
}

TEST(Process, OutputAndErrorGoIntoFilesThatAreEmptiedFirst) {
    TempDir t;
    const std::string out = t.Write("out.txt", "old text that must go\n");
    const std::string err = t.Path() + "/err.txt";
    StartRequest req;
    // Its group is printed to show whether it leads its own.
    req.program = Script(t, "two.sh", "echo to-out\necho to-err >&2\nps -o pgid= -p $$ | tr -d ' '\n");
    req.outputFile = out;
    req.errorFile = err;
    req.ownProcessGroup = false;
    std::string error;
    auto child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(child->Wait(), 0);
    // The old text is gone because the output file is emptied before the program starts.
    EXPECT_EQ(t.Read("out.txt"), "to-out\n" + std::to_string(getpgrp()) + "\n");
    EXPECT_EQ(t.Read("err.txt"), "to-err\n");

    // An output file in a folder that does not exist: no start, a reason.
    req.outputFile = t.Path() + "/missing/out.txt";
    // Opening the file fails before any start, so no child is returned and the error is set.
    EXPECT_FALSE(StartProcess(req, error));
    EXPECT_FALSE(error.empty());
}

TEST(Process, AnEndedProgramIsReapedWhenItsHandleGoes) {
    TempDir t;
    StartRequest req;
    req.program = Script(t, "quick.sh", "exit 0\n");
    std::string error;
    auto child = StartProcess(req, error);
    ASSERT_TRUE(child) << error;
    const pid_t pid = static_cast<pid_t>(child->Id());
    siginfo_t info{};
    // Wait until it has ended, without collecting it.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    child.reset();
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, StartFailuresSayWhy) {
    TempDir t;
    const std::string plain = t.Write("plain.sh", "#!/bin/sh\n"); // not executable
    const std::string prog = Script(t, "ok.sh", "exit 0\n");
    struct Case {
        StartRequest request;
        std::string reason;
    };
    // The two flags after the working folder are hidden and captureOutput, as the recording test's
    // check of its first call shows.
    const Case cases[] = {
        {{t / "missing.sh", {}, "", false, false}, "does not exist"},
        {{plain, {}, "", false, false}, "Permission denied"},
        {{"no-such-program-anywhere", {}, "", false, false}, "no program of that name"},
        {{prog, {}, t / "no-folder", false, false}, "the working folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(StartProcess(c.request, error), nullptr) << c.request.program;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.request.program), std::string::npos) << error;
    }
}

TEST(Process, WindowsProgramsRunThroughWineOrSayThatItIsMissing) {
    TempDir t;
    // The extension is in capitals and still counts as a Windows program.
    const std::string exe = t.Write("Tools/Packer.EXE", "MZ");
    const std::string bat = t.Write("Tools/go.bat", "@echo off\r\n");
    const std::string bin = t.MakeFolder("bin");
    std::string error;
    {
        // PATH holds only the empty bin folder, so no wine is found and the start fails with that
        // reason.
        PathOverride path(bin);
        EXPECT_EQ(StartProcess({exe, {"-x"}, "", true, false}, error), nullptr);
        EXPECT_EQ(error, "Cannot start the Windows program '" + exe + "': wine is not installed");
    }
    // A stand-in wine that shows what it was given.
    Script(t, "bin/wine", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    PathOverride path(bin + ":" + std::string(std::getenv("PATH")));
    auto run = [&](const std::string& program) {
        auto child = StartProcess({program, {"a b"}, "", false, true}, error);
        EXPECT_TRUE(child) << error;
        return child ? ReadAll(*child) : std::string();
    };
    // An .exe goes to wine under its path unchanged, while a .bat goes through "cmd /c" with its
    // path in Windows form: "Z:" before it and every slash turned into a backslash.
    EXPECT_EQ(run(exe), "[" + exe + "][a b]");
    std::string windowsForm = "Z:" + bat;
    for (char& c : windowsForm) c = c == '/' ? '\\' : c;
    EXPECT_EQ(run(bat), "[cmd][/c][" + windowsForm + "][a b]");
}

TEST(Process, WindowsCommandLinesSplitAndJoin) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {" -b 24 -a  \"C:\\my files\\x.wav\" \"C:\\out.mp3\"",
         {"-b", "24", "-a", "C:\\my files\\x.wav", "C:\\out.mp3"}},
        {"x -o+ C:\\t\\", {"x", "-o+", "C:\\t\\"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\" x", {"", "x"}},
        {"x\\\\y", {"x\\\\y"}},
        {"ab\"c d\"e", {"abc de"}},
    };
    // The cases fix these rules: a backslash is literal unless it comes before a quote; two
    // backslashes before a quote give one; "" inside quotes gives a quote; quoted parts join the
    // text around them, as ab"c d"e gives "abc de".
    for (const Case& c : cases) EXPECT_EQ(SplitWindowsArguments(c.line), c.args) << c.line;

    const std::vector<std::string> tricky = {"",     "plain", "a b", "C:\\dir\\", "C:\\my dir\\",
                                             "q\"x", "\\\"",  "t\tu"};
    // Each entry must come back unchanged, so the join has to keep an empty argument, a trailing
    // backslash, an embedded quote and a tab.
    EXPECT_EQ(SplitWindowsArguments(JoinWindowsArguments(tricky)), tricky);
}

TEST(Shell, OpenRunsProgramsAndHandsEverythingElseToXdgOpen) {
    TempDir t;
    const std::string log = t / "opener.log";
    const std::string bin = t.MakeFolder("bin");
    Script(t, "bin/xdg-open", "printf '%s|%s\\n' \"$(pwd -P)\" \"$*\" >> '" + log + "'\n");
    PathOverride path(bin + ":" + std::string(std::getenv("PATH")));
    const std::string doc = t.Write("docs/read me.txt", "text");
    const std::string docWithExecBit = t.Write("docs/notes.txt", "text");
    chmod(docWithExecBit.c_str(), 0755);
    const std::string prog = Script(t, "docs/tool.sh", "printf 'ran %s\\n' \"$1\" >> '" + log + "'\n");
    char real[4096];
    ASSERT_TRUE(realpath(t.Path().c_str(), real));
    const std::string root(real);

    // No RecordingLauncher exists here, so this is the real launcher.
    Launcher& launcher = CurrentLauncher();
    std::string error;
    // "here" is the test's own folder, where an open whose working folder does not exist runs.
    ASSERT_TRUE(realpath(".", real));
    const std::string here(real);
    // Arguments count only for programs; a working folder that does not exist is left out.
    for (const StartRequest& r :
         std::vector<StartRequest>{{doc, {"ignored"}, t / "docs", false, false},
                                   {docWithExecBit, {}, t.Path(), false, false},
                                   {t / "DOCS", {}, t.Path(), false, false},
                                   {"https://example.org/a?b=1", {}, t / "nowhere", false, false},
                                   {prog, {"arg"}, t / "docs", false, false}}) {
        auto child = launcher.Open(r, error);
        ASSERT_TRUE(child) << error;
        child->Wait();
    }
    // Each log line traces one open. A text file with the execute bit still goes to xdg-open.
    // "DOCS" is handed over as the existing "docs". The address runs in "here", and only the
    // script ran itself, with its argument.
    EXPECT_EQ(t.Read("opener.log"), root + "/docs|" + doc + "\n" + root + "|" + docWithExecBit + "\n" + root +
                                        "|" + t.Path() + "/docs\n" + here +
                                        "|https://example.org/a?b=1\nran arg\n");
    // A file that does not exist is refused before any opener runs.
    EXPECT_EQ(launcher.Open({t / "missing.txt", {}, "", false, false}, error), nullptr);
    EXPECT_NE(error.find("does not exist"), std::string::npos);
}

TEST(Shell, RecordingLauncherRecordsAndAnswersAsSetUp) {
    // Kept so that the end of the test can check it is put back.
    Launcher* before = &CurrentLauncher();
    {
        RecordingLauncher fake;
        EXPECT_EQ(&CurrentLauncher(), &fake);
        // The results are used one a call, in order: started, error, exit code, output, and
        // whether the child stays running.
        fake.results.push_back({true, "", 4, "line\r\n", false});
        fake.results.push_back({false, "no such thing", 0, "", false});
        fake.results.push_back({true, "", 0, "", true});
        std::string error;

        auto child =
            CurrentLauncher().Start({"C:\\Tools\\a.exe", {"-q", "x y"}, "C:\\Tools", true, true}, error);
        ASSERT_TRUE(child);
        char buf[4];
        // The six output bytes come through a four-byte buffer as 4, then 2, then 0 at the end.
        EXPECT_EQ(child->ReadOutput(buf, sizeof buf), 4);
        EXPECT_EQ(child->ReadOutput(buf, sizeof buf), 2);
        EXPECT_EQ(child->ReadOutput(buf, sizeof buf), 0);
        EXPECT_EQ(child->Wait(), 4);

        EXPECT_EQ(CurrentLauncher().Open({"C:\\x.txt", {}, "", false, false}, error), nullptr);
        EXPECT_EQ(error, "no such thing");

        auto viewer = CurrentLauncher().Open({"C:\\viewer.exe", {}, "C:\\", false, false}, error);
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->Running());
        EXPECT_FALSE(viewer->WaitFor(10));
        // Terminating the fake child records the code and marks it as no longer running.
        viewer->Terminate(-1);
        EXPECT_FALSE(viewer->Running());

        // The failed Open is recorded too, with a null child.
        ASSERT_EQ(fake.calls.size(), 3u);
        const auto& first = fake.calls[0];
        EXPECT_EQ(first.kind, RecordingLauncher::Call::Kind::Start);
        EXPECT_EQ(first.program, "C:\\Tools\\a.exe");
        EXPECT_EQ(first.arguments, (std::vector<std::string>{"-q", "x y"}));
        EXPECT_EQ(first.workingFolder, "C:\\Tools");
        EXPECT_TRUE(first.hidden);
        EXPECT_TRUE(first.captureOutput);
        EXPECT_TRUE(first.child->waited);
        EXPECT_EQ(fake.calls[1].kind, RecordingLauncher::Call::Kind::Open);
        EXPECT_EQ(fake.calls[1].child, nullptr);
        EXPECT_TRUE(fake.calls[2].child->terminated);
        EXPECT_EQ(fake.calls[2].child->terminateCode, -1);

        // A running program's output waits in a real pipe for the event loop; what is written
        // to its input is kept for the test.
        fake.results.push_back({true, "", 0, "466\n", true});
        StartRequest relay{"relay.exe", {}, "", true, true};
        relay.inputPipe = true;
        auto running = CurrentLauncher().Start(relay, error);
        ASSERT_TRUE(running);
        // The running fake hands out a real pipe, so poll sees its four bytes; afterwards poll
        // returns 0 because the write end stays open.
        const int fd = running->OutputDescriptor();
        ASSERT_GE(fd, 0);
        pollfd ready{fd, POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 0), 1);
        EXPECT_EQ(running->ReadOutput(buf, sizeof buf), 4);
        EXPECT_EQ(poll(&ready, 1, 0), 0); // nothing more, and not ended
        EXPECT_TRUE(running->WriteInput("done\n"));
        running->CloseInput();
        // After CloseInput, a write is refused and adds nothing to the recorded input.
        EXPECT_FALSE(running->WriteInput("late\n"));
        EXPECT_EQ(fake.calls[3].child->input, "done\n");
        EXPECT_TRUE(fake.calls[3].child->inputClosed);
        EXPECT_TRUE(fake.calls[3].inputPipe);
        // Terminating it closes the pipe, so the read then returns 0.
        running->Terminate(0);
        EXPECT_EQ(running->ReadOutput(buf, sizeof buf), 0);
    }
    // Destroying the recording launcher put back the one that was current before it.
    EXPECT_EQ(&CurrentLauncher(), before);
}
