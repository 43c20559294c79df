/*
 * Tests the process helpers. They cover capturing a console program's output through a callback,
 * running and waiting, opening files through the shell, extracting zip and rar archives, and
 * playing wave files with aplay. Real runs use small /bin/sh scripts written into a TempDir and
 * marked executable. Shell opening and sound use a RecordingLauncher: its queued results answer
 * the launches in order, and its calls list records what each launch asked for. FakeUi collects
 * any message shown, so tests can check that failures stay silent or give one advice text.
 */
#include "shared/processes.h"

#include "platform/fake_ui.h"
#include "platform/recording_launcher.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_archives.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RecordingLauncher;
using testing_support::ScopedEnv;
using testing_support::TempDir;

using testing_support::WriteZip;

namespace {

// Writes body after a sh shebang and makes it executable with mode 0755, so the returned path can
// be run directly as the program.
std::string Script(const TempDir& t, const std::string& name, const std::string& body) {
    const std::string path = t.Write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// Everything one RunConsoleCaptured call gives back. calls holds each line and context the
// callback saw, in order.
struct Captured {
    bool ok = false;
    std::string error;
    std::string output;
    std::vector<std::pair<std::string, ConsoleContext>> calls; // the start call included
};

// context starts at 7 so tests can check that later callback calls receive the caller's value.
// answer decides whether the run goes on, and without it every line is accepted.
Captured Capture(const std::string& program, const std::string& arguments, bool lineMode,
                 std::function<bool(const std::string&)> answer = nullptr) {
    Captured c;
    ConsoleContext context = 7;
    ConsoleCallback callback = [&](std::string& line, ConsoleContext& ctx) {
        c.calls.emplace_back(line, ctx);
        return answer ? answer(line) : true;
    };
    c.ok = RunConsoleCaptured(program, arguments, callback, c.error, c.output, lineMode, context);
    return c;
}

// A program that writes exactly `bytes` and ends.
Captured CaptureBytes(const std::string& bytes, bool lineMode) {
    TempDir t;
    const std::string data = t.Write("out.bin", bytes);
    return Capture(Script(t, "emit.sh", "cat '" + data + "'\n"), "", lineMode);
}

// Skips the first call, which is the start report, and checks that every later call carried
// context 7.
std::vector<std::string> Lines(const Captured& c) {
    std::vector<std::string> lines;
    for (size_t i = 1; i < c.calls.size(); ++i) {
        EXPECT_EQ(c.calls[i].second, 7);
        lines.push_back(c.calls[i].first);
    }
    return lines;
}

} // namespace

// In line mode a line is reported only once its end arrives. It must also differ, ignoring case,
// from the line reported just before it. Each reported line is added to output followed by CR LF.
TEST(RunConsoleCaptured, LineModeReportsEachNewCompletedLineOnce) {
    const std::string z300(300, 'z');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The 257-character cap applies while a line is built. 300 "z" less 50 backspaces leaves 250,
    // and a TAB after 255 characters adds only two of its four blanks.
    const Case cases[] = {
        {"a\r\nA\r\nb\r\n", {"a", "b"}},                      // a repeat in another case is no new line
        {"a\nb\na\n", {"a", "b", "a"}},                       // only the line just before counts
        {"x\r\ny", {"x"}},                                    // no line end: never reported
        {"a\n\n\r\n\nb\n", {"a", "b"}},                       // empty lines are skipped
        {"\tx\n", {"    x"}},                                 // TAB gives four blanks
        {"ab\bc\n", {"ac"}},                                  // backspace steps back
        {"\b\bq\n", {"q"}},                                   // but not before the start
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}}, // NUL is a character
        {z300 + "\n", {std::string(257, 'z')}},               // a line keeps its first 257 characters
        {z300 + std::string(50, '\b') + "\n", {std::string(250, 'z')}},
        {std::string(255, 'a') + "\t\n", {std::string(255, 'a') + "  "}},
    };
    for (const Case& c : cases) {
        const Captured r = CaptureBytes(c.bytes, true);
        EXPECT_TRUE(r.ok) << r.error;
        ASSERT_FALSE(r.calls.empty());
        // Before any output the callback is called once with an empty line and context -1.
        EXPECT_EQ(r.calls[0], (std::pair<std::string, ConsoleContext>{"", -1})); // the start call
        EXPECT_EQ(Lines(r), c.lines) << c.bytes;
        std::string expected;
        // output must hold exactly the reported lines, each ended with CR LF.
        for (const std::string& line : c.lines) expected += line + "\r\n";
        EXPECT_EQ(r.output, expected) << c.bytes;
    }
}

// Without line mode the callback sees the line as it changes while being built, and an empty line
// after each line end. Nothing is collected into output.
TEST(RunConsoleCaptured, ChangeModeReportsTheGrowingLineAndCollectsNothing) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abc\r\n", {"ab", "abc", ""}},
        {"ab\bc\n", {"ab", "a", "ac", ""}},
        {"A\r\na\r\n", {""}},
        {"x\r\ny", {""}},
    };
    for (const Case& c : cases) {
        const Captured r = CaptureBytes(c.bytes, false);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(Lines(r), c.lines) << c.bytes;
        EXPECT_EQ(r.output, "");
    }
}

// The same arguments, given once as command-line text and once as a list, must give the same run.
// Quotes group words, "" is an empty argument, and "$HOME;x" reaches the script unexpanded. The
// script runs in its own folder, compared through realpath because pwd -P resolves links. Lines on
// stderr are captured too.
TEST(RunConsoleCaptured, RunsWithArgumentListInItsFolderWithBothStreams) {
    TempDir t;
    const std::string prog = Script(t, "tools/show.sh",
                                    "pwd -P\n"
                                    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                                    "echo oops >&2\n");
    char real[4096];
    ASSERT_TRUE(realpath((t / "tools").c_str(), real));
    const std::vector<std::string> expected = {real, "[-b]",      "[24]", "[C:\\my files\\x.wav]",
                                               "[]", "[$HOME;x]", "oops"};
    const Captured fromText = Capture(prog, " -b 24  \"C:\\my files\\x.wav\" \"\" $HOME;x", true);
    EXPECT_TRUE(fromText.ok) << fromText.error;
    EXPECT_EQ(Lines(fromText), expected);

    Captured fromList;
    ConsoleContext context = 0;
    ConsoleCallback collect = [&](std::string& line, ConsoleContext&) {
        fromList.calls.emplace_back(line, 0);
        return true;
    };
    // The list form passes each element as one argument, with no splitting or quoting.
    EXPECT_TRUE(RunConsoleCaptured(prog,
                                   std::vector<std::string>{"-b", "24", "C:\\my files\\x.wav", "", "$HOME;x"},
                                   collect, fromList.error, fromList.output, true, context));
    EXPECT_EQ(fromList.output, fromText.output);
}

// A callback returning false ends the run at once with "Break user". The pid the script writes
// lets the test check that the sleeping process was killed and collected, since kill with signal 0
// then fails with ESRCH.
TEST(RunConsoleCaptured, StoppedByTheCallbackKillsTheProgram) {
    TempDir t;
    const std::string prog = Script(t, "long.sh",
                                    "echo $$ > '" + (t / "pid") +
                                        "'\n"
                                        "echo first\n"
                                        "sleep 30\n"
                                        "echo late\n");
    const Captured r = Capture(prog, "", true, [](const std::string&) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Break user");
    EXPECT_EQ(Lines(r), std::vector<std::string>{"first"});
    EXPECT_EQ(r.output, "first\r\n");
    const pid_t pid = static_cast<pid_t>(std::stol(t.Read("pid")));
    EXPECT_EQ(kill(pid, 0), -1); // ended and collected
    EXPECT_EQ(errno, ESRCH);

    // A callback that cannot be called stops the run the same way, at the first report.
    std::string error, output;
    ConsoleContext context = 0;
    const std::string quick = Script(t, "quick.sh", "echo one\necho two\n");
    EXPECT_FALSE(RunConsoleCaptured(quick, "", ConsoleCallback{}, error, output, true, context));
    EXPECT_EQ(error, "Break user");
    // The reported line is still in output although the run stopped on it.
    EXPECT_EQ(output, "one\r\n");
}

// A missing program fails before any callback call, and the message quotes its path. A file
// without execute permission fails when the process is started, and the message repeats the
// argument text as given, double blank included.
TEST(RunConsoleCaptured, FailuresGiveTheirTexts) {
    TempDir t;
    const std::string missing = t / "lame.exe";
    Captured r = Capture(missing, "-b 24", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Utility \"" + missing + "\" doesn't exist");
    EXPECT_TRUE(r.calls.empty());

    const std::string notRunnable = t.Write("tool.sh", "#!/bin/sh\n"); // no execute permission
    r = Capture(notRunnable, "-a  b", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Error creating subprocess: \"" + notRunnable + "\"\r\nWith command line: \"-a  b\"");
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.output, "");
}

// RunAndWait returns only after the script has ended: the file it writes after sleeping is read
// straight afterwards. "a b" in quotes stays one argument, and a missing program gives false.
TEST(RunAndWait, WaitsForTheProgramInItsOwnFolder) {
    TempDir t;
    const std::string prog = Script(t, "tools/work.sh",
                                    "sleep 0.3\n"
                                    "printf '%s|%s|%s' \"$(pwd -P)\" \"$1\" \"$2\" > '" +
                                        (t / "done.txt") +
                                        "'\n"
                                        "exit 5\n");
    char real[4096];
    ASSERT_TRUE(realpath((t / "tools").c_str(), real));
    EXPECT_TRUE(RunAndWait(prog, "\"a b\" c", true)); // the exit code does not count
    EXPECT_EQ(t.Read("done.txt"), std::string(real) + "|a b|c");
    EXPECT_FALSE(RunAndWait(t / "missing.exe", "", false));
}

TEST(OpenWithShell, OpensInTheFilesFolderAndReportsFailure) {
    {
        RecordingLauncher launcher;
        // The two default results let the first two launches succeed. The third fails, so
        // OpenWithShell returns false. The fourth gives a child that is still running for
        // OpenWithShellEx to hand back.
        launcher.results.push_back({});
        launcher.results.push_back({});
        launcher.results.push_back({false, "cannot", 0, "", false});
        launcher.results.push_back({true, "", 0, "", true});
        EXPECT_TRUE(OpenWithShell("C:\\Docs\\read me.txt", "", false, ""));
        EXPECT_TRUE(OpenWithShell("C:\\Tools\\tool.exe", "-x \"a b\"", true, "D:\\Work"));
        EXPECT_FALSE(OpenWithShell("C:\\Docs\\gone.txt", "", false, ""));
        auto viewer = OpenWithShellEx("C:\\Viewer\\viewer.exe", "level.tr4", false);
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->Running());
        viewer->Terminate(-1);

        ASSERT_EQ(launcher.calls.size(), 4u);
        using Kind = RecordingLauncher::Call::Kind;
        // A document opens in its own folder with no arguments and not hidden.
        const auto& doc = launcher.calls[0];
        EXPECT_EQ(doc.kind, Kind::Open);
        EXPECT_EQ(doc.workingFolder, "C:\\Docs");
        EXPECT_TRUE(doc.arguments.empty());
        EXPECT_FALSE(doc.hidden);
        // The tool's argument text is split with quotes grouping "a b", and its given working
        // folder and hidden flag pass through unchanged.
        const auto& tool = launcher.calls[1];
        EXPECT_EQ(tool.arguments, (std::vector<std::string>{"-x", "a b"}));
        EXPECT_EQ(tool.workingFolder, "D:\\Work");
        EXPECT_TRUE(tool.hidden);
        // OpenWithShellEx starts the program in the program's own folder, and Terminate reaches
        // the launched child.
        const auto& ex = launcher.calls[3];
        EXPECT_EQ(ex.program, "C:\\Viewer\\viewer.exe");
        EXPECT_EQ(ex.workingFolder, "C:\\Viewer");
        EXPECT_EQ(ex.arguments, std::vector<std::string>{"level.tr4"});
        EXPECT_TRUE(ex.child->terminated);
        launcher.results.push_back({false, "cannot", 0, "", false});
        // A failed launch makes OpenWithShellEx return null.
        EXPECT_EQ(OpenWithShellEx("C:\\Viewer\\viewer.exe", "", false), nullptr);
    }
    TempDir t;
    EXPECT_FALSE(OpenWithShell(t / "missing.txt", "", false, "")); // through the real shell
    {
        // Without wine and xdg-open the user is told what to install.
        platform::FakeUi ui;
        // PATH points at an empty folder, so neither wine nor xdg-open can be found.
        ScopedEnv path("PATH", t.MakeFolder("empty").c_str());
        // A ".exe" file needs wine and any other file needs xdg-open, so each gives its own
        // install hint in a single message.
        const struct {
            std::string file;
            const char* advice;
        } cases[] = {{t.Write("game.exe", "MZ"), "sudo apt-get install wine"},
                     {t.Write("log.txt", "log"), "sudo apt-get install xdg-utils"}};
        for (const auto& c : cases) {
            ui.shown.clear();
            EXPECT_FALSE(OpenWithShell(c.file, "", false, "")) << c.file;
            ASSERT_EQ(ui.shown.size(), 1u) << c.file;
            EXPECT_NE(ui.shown[0].text.find(c.advice), std::string::npos) << ui.shown[0].text;
        }
    }
}

TEST(UnzipArchive, FlattensOrKeepsFoldersAndClearsTheTargetFirst) {
    struct Case {
        bool dropFolders;
        bool clear;
    };
    // Each case starts with an old file, a subfolder and a stale upper-case name in the target.
    // Flattening drops "dir/" from entry paths. Clearing removes only the target's files, so b.txt
    // is written under its own name. Without clearing, it goes into the existing B.TXT, matched
    // without regard to case.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        platform::FakeUi ui;
        TempDir t;
        t.Write("out/old.txt", "old");
        t.Write("out/keep/inner.txt", "inner");
        t.Write("out/B.TXT", "stale");
        const std::string zip = WriteZip(t / "a.zip", {{"dir/a.txt", "A"}, {"b.txt", "B"}});
        EXPECT_TRUE(UnzipArchive(zip, t / "out", c.dropFolders, c.clear));
        EXPECT_EQ(t.Read(c.dropFolders ? "out/a.txt" : "out/dir/a.txt"), "A");
        EXPECT_EQ(t.Exists("out/dir"), !c.dropFolders);
        EXPECT_EQ(t.Exists("out/old.txt"), !c.clear);
        EXPECT_EQ(t.Read("out/keep/inner.txt"), "inner"); // only files are cleared
        EXPECT_EQ(t.Read(c.clear ? "out/b.txt" : "out/B.TXT"), "B");
        EXPECT_TRUE(ui.shown.empty());
    }
}

// Every failure here is silent. A missing archive makes no target folder, while a damaged one
// leaves the target folder made. An entry climbing out with "../" fails the call after earlier
// entries were extracted, and nothing is written outside the target.
TEST(UnzipArchive, FailsWithoutAMessageForMissingOrBadArchives) {
    platform::FakeUi ui;
    TempDir t;
    EXPECT_FALSE(UnzipArchive(t / "missing.zip", t / "out", false, false));
    EXPECT_FALSE(t.Exists("out")); // nothing is made for a missing archive
    t.Write("bad.zip", "PK\x03\x04 damaged");
    EXPECT_FALSE(UnzipArchive(t / "bad.zip", t / "out", false, false));
    EXPECT_TRUE(t.Exists("out"));
    const std::string zip = WriteZip(t / "escape.zip", {{"ok.txt", "ok"}, {"../escaped.txt", "x"}});
    EXPECT_FALSE(UnzipArchive(zip, t / "out", false, false));
    EXPECT_EQ(t.Read("out/ok.txt"), "ok");
    EXPECT_FALSE(t.Exists("escaped.txt"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST(UnrarArchive, MakesOrClearsTheTargetAndReportsTheExtraction) {
    platform::FakeUi ui;
    TempDir t;
    // A missing archive is a failure; the target is made all the same.
    EXPECT_FALSE(UnrarArchive(t / "missing.rar", t / "new", false, true));
    EXPECT_TRUE(t.Exists("new"));

    // The archive is a zip-format file named .rar. Here the third argument true keeps folders, the
    // opposite sense of UnzipArchive's dropFolders, and the fourth clears old files.
    const std::string archive = WriteZip(t / "pack.rar", {{"graphics/wad.tga", "T"}});
    t.Write("out/old.txt", "old");
    EXPECT_TRUE(UnrarArchive(archive, t / "out", true, true));
    EXPECT_EQ(t.Read("out/graphics/wad.tga"), "T");
    EXPECT_FALSE(t.Exists("out/old.txt"));
    EXPECT_TRUE(UnrarArchive(archive, t / "flat", false, false));
    EXPECT_EQ(t.Read("flat/wad.tga"), "T");
    EXPECT_TRUE(ui.shown.empty());
}

// The file is found on disk without regard to case, and backslashes are taken as separators, so
// "\SOUNDS\door.WAV" reaches aplay -q as the real path. Without the flag the call waits for aplay;
// with it the sound plays on until the next call terminates it. A nonzero exit, a failed launch or
// a missing file is only written to stderr.
TEST(PlayWaveFile, PlaysThroughAplayAndFailsSilently) {
    TempDir t;
    const std::string wav = t.Write("Sounds/Door.wav", "RIFF");
    RecordingLauncher launcher;
    launcher.results.push_back({true, "", 0, "", true});  // waited for: ends when waited
    launcher.results.push_back({true, "", 0, "", true});  // left playing
    launcher.results.push_back({true, "", 1, "", false}); // aplay fails
    launcher.results.push_back({false, "no aplay", 0, "", false});

    PlayWaveFile(t.Path() + "\\SOUNDS\\door.WAV", false);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, "aplay");
    EXPECT_EQ(launcher.calls[0].arguments, (std::vector<std::string>{"-q", wav}));
    EXPECT_TRUE(launcher.calls[0].child->waited);

    PlayWaveFile(wav, true);
    EXPECT_FALSE(launcher.calls[1].child->waited);
    EXPECT_FALSE(launcher.calls[1].child->terminated);

    // The next sound stops the one still playing.
    testing::internal::CaptureStderr();
    PlayWaveFile(wav, false);
    EXPECT_TRUE(launcher.calls[1].child->terminated);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("aplay ended with code 1"), std::string::npos);

    testing::internal::CaptureStderr();
    PlayWaveFile(wav, true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no aplay"), std::string::npos);

    testing::internal::CaptureStderr();
    PlayWaveFile(t / "missing.wav", false);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.wav"), std::string::npos);
    // The missing file is reported without a launch, so the count stays at four.
    EXPECT_EQ(launcher.calls.size(), 4u);
}
