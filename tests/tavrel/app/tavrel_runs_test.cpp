// Whole runs of the built tavrel program in a temporary program folder: command-line builds
// that nobody watches must end on their own, with an exit status that tells the outcome and the
// reason in the log; an end request (SIGTERM) runs the normal end in every state.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The settings file's head: one level-editor folder, current (the program completes the rest).
std::string SettingsNaming(const std::string& trle) {
    std::string settings(3080, ' ');
    settings.replace(0, 4, std::string("\x01\0\0\0", 4));
    settings.replace(4, trle.size(), trle);
    settings.replace(2820, trle.size(), trle);
    settings.replace(3076, 4, std::string(4, '\0'));
    return settings;
}

class TavrelRun : public ::testing::Test {
  public:
    // A copy of the sample level-editor folder as "trle" and an empty program folder "program".
    void SetUp() override {
        trle_ = dir_ / "trle";
        program_ = dir_.MakeFolder("program");
        const std::string copy =
            "cp -r '" + std::string(SUITE_SOURCE_DIR) + "/data/sample_trle' '" + trle_ + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }

    void RememberSample() { dir_.Write("program/tavrel_settings.bin", SettingsNaming(trle_)); }

    pid_t Start(const std::vector<std::string>& args) { return StartProgram(TavrelProgram(), args); }

    static std::string TavrelProgram() { return std::string(SUITE_PROGRAM_DIR) + "/tavrel"; }

    // `exe` runs with the program folder and a home of the test's own, plus `extraEnv`.
    pid_t StartProgram(const std::string& exe, const std::vector<std::string>& args,
                       const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> all{exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"TAVREL_PROGRAM_FOLDER=" + program_, "QT_QPA_PLATFORM=offscreen",
                                     "HOME=" + dir_.Path(), "XDG_RUNTIME_DIR=" + dir_.Path()};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("TAVREL_PROGRAM_FOLDER=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
                entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = dir_ / "stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }

    // The exit status; -1 when it had to be killed after `limit`, -2 on a signal.
    static int Wait(pid_t pid, std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            std::this_thread::sleep_for(50ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    int Run(const std::vector<std::string>& args) {
        const pid_t pid = Start(args);
        return pid < 0 ? -100 : Wait(pid);
    }

    // Waits until the program log holds `text` (the run reached that point).
    bool LogReaches(const std::string& text, std::chrono::seconds limit = 60s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The log shows the program's end routine, run once.
    void ExpectOneNormalEnd() const {
        const std::string log = Log();
        const size_t end = log.find("Terminate program");
        EXPECT_NE(end, std::string::npos) << log;
        EXPECT_EQ(log.find("Terminate program", end + 1), std::string::npos) << "ended twice:\n" << log;
    }

    std::string Log() const { return dir_.Exists("program/log.txt") ? dir_.Read("program/log.txt") : ""; }
    std::string Errors() const { return dir_.Exists("stderr.txt") ? dir_.Read("stderr.txt") : ""; }
    std::string Script() const { return trle_ + "/script/script.txt"; }

    testing_support::TempDir dir_;
    std::string trle_;
    std::string program_;
};

TEST_F(TavrelRun, UnattendedRunsThatCannotGoOnEndAtOnceWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(TavrelRun&)> prepare;
        std::vector<std::string> args; // "<script>" stands for the sample's script
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"fresh program folder, build",
         [](TavrelRun&) {},
         {"<script>", "-NoMsgBox", "-NoWait"},
         3,
         "You have to perform Tavrel in normal way at least once"},
        {"fresh program folder, no build",
         [](TavrelRun&) {},
         {"-NoMsgBox"},
         2,
         "Tavrel cann't work without a TRLE folder"},
        {"switch after the path, lower case",
         [](TavrelRun&) {},
         {"<script>", "-nomsgbox"},
         3,
         "You have to perform Tavrel in normal way at least once"},
        {"script path that does not exist",
         [](TavrelRun& t) {
             t.RememberSample();
             t.dir_.Write("trle/script.dat", "remembered project's build");
         },
         {"/nowhere/script/script.txt", "-NoMsgBox", "-NoWait"},
         2,
         "ERROR: cann't find the script to build: /nowhere/script/script.txt"},
        {"level-editor folder without sounds.txt",
         [](TavrelRun& t) {
             t.RememberSample();
             std::remove((t.trle_ + "/sound/LevelSFX Creator/sounds.txt").c_str());
         },
         {"<script>", "-NoMsgBox", "-NoWait"},
         2,
         "sounds.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((program_ + "/log.txt").c_str());
        std::remove((program_ + "/tavrel_settings.bin").c_str());
        std::remove((trle_ + "/script.dat").c_str());
        c.prepare(*this);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "<script>" ? Script() : a);
        EXPECT_EQ(Run(args), c.status) << Errors();
        EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
        EXPECT_NE(Errors().find(c.reason), std::string::npos) << Errors();
        if (dir_.Exists("trle/script.dat")) {
            EXPECT_EQ(dir_.Read("trle/script.dat"), "remembered project's build");
        }
    }
}

TEST_F(TavrelRun, BuildStatusTellsTheOutcome) {
    RememberSample();
    const std::string good = dir_.Read("trle/script/script.txt");

    EXPECT_EQ(Run({Script(), "-NoMsgBox", "-NoWait", "-Log"}), 0) << Errors();
    const std::string compilerLog = dir_.Read("trle/LastCompilerLog.txt");
    EXPECT_NE(compilerLog.find("COMPILATION COMPLETED"), std::string::npos) << compilerLog;
    // The banner names the running program's version, wherever the program folder is.
    const size_t banner = compilerLog.find("* Velquin v. ");
    ASSERT_NE(banner, std::string::npos) << compilerLog;
    EXPECT_NE(compilerLog.compare(banner + 13, 1, "\r"), 0) << "empty version";
    EXPECT_TRUE(dir_.Exists("trle/script.dat"));

    // An unknown command: errors.
    dir_.Write("trle/script/script.txt", good + "\r\n[Level]\r\nFrobnicate=1\r\n");
    EXPECT_EQ(Run({Script(), "-NoMsgBox", "-NoWait", "-Log"}), 1) << Errors();
    EXPECT_NE(Log().find("Failed the compiling"), std::string::npos) << Log();

    // A line that holds "#define" and "@plugin" but is no #define line stops the build: it says so.
    dir_.Write("trle/script/script.txt", good + "\r\n[Level]\r\nName=#define @Plugin_X 1\r\n");
    EXPECT_EQ(Run({Script(), "-NoMsgBox", "-NoWait"}), 1) << Errors();
    EXPECT_NE(Errors().find("Failed the compiling"), std::string::npos) << Errors();
}

// A language the script names but the folder lacks: its old .dat goes, the others are built, and
// the build ends well. Whoever started it without message boxes reads the warning on standard
// error and in the program log; the build log holds it once.
TEST_F(TavrelRun, AnUnattendedBuildTellsItsWarnings) {
    RememberSample();
    std::remove((trle_ + "/script/french.txt").c_str());
    const std::string warning =
        "WARNING: missing language file: FRENCH.TXT. Its .dat file has not been built";
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "-Log" : "without -Log");
        dir_.Write("trle/script/FRENCH.DAT", "old build");
        std::vector<std::string> args{Script(), "-NoMsgBox", "-NoWait"};
        if (log) args.push_back("-Log");
        EXPECT_EQ(Run(args), 0) << Errors();
        EXPECT_NE(Errors().find("tavrel: " + warning + "\n"), std::string::npos) << Errors();
        EXPECT_NE(Log().find(warning), std::string::npos) << Log();
        EXPECT_FALSE(dir_.Exists("trle/script/FRENCH.DAT"));
        EXPECT_TRUE(dir_.Exists("trle/script/GERMAN.DAT"));
        if (log) {
            const std::string compilerLog = dir_.Read("trle/LastCompilerLog.txt");
            const size_t at = compilerLog.find(warning);
            EXPECT_NE(at, std::string::npos) << compilerLog;
            EXPECT_EQ(compilerLog.find(warning, at + 1), std::string::npos) << compilerLog;
        }
    }
}

TEST_F(TavrelRun, EndRequestWhileAStartUpBoxIsOpenRunsTheNormalEnd) {
    struct Case {
        const char* what;
        bool settings;
        int status;
    };
    // Without settings the folder question opens; with the marker of a fresh installation the
    // question whether to change the folder. The main window is still hidden. Each box gives the
    // answer of its close box: OK, and the folder picker is cancelled, so the start ends for want
    // of a folder; No, so the folder found is kept and the start, once through, ends. Both
    // through the normal end.
    for (const Case& c : {Case{"no settings", false, 2}, Case{"first run after installation", true, 0}}) {
        SCOPED_TRACE(c.what);
        std::remove((program_ + "/log.txt").c_str());
        std::remove((program_ + "/tavrel_settings.bin").c_str());
        if (c.settings) {
            RememberSample();
            dir_.Write("program/JUST_INSTALLED.txt", "");
        }
        const pid_t pid = Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(LogReaches("IMPOSTAZIONE CARTELLA TRLE")) << Log();
        std::this_thread::sleep_for(1500ms); // the box is up
        kill(pid, SIGTERM);
        EXPECT_EQ(Wait(pid, 30s), c.status) << Errors();
        ExpectOneNormalEnd();
        if (c.settings) {
            EXPECT_NE(Log().find("Save the preferences"), std::string::npos) << Log();
        }
    }
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True while the process runs (a zombie has ended).
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Every file and folder under `root` with its content, but the ones the normal end writes.
std::map<std::string, std::string> FolderContents(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (name == "log.txt" || name == "tavrel_settings.bin" || name == "notifydb.bin" ||
            name == "old_updates.txt")
            continue;
        found[name] = entry.is_directory() ? "folder" : ReadWhole(entry.path().string());
    }
    return found;
}

// The names whose entry differs between two FolderContents (made, removed or changed).
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> names;
    for (const auto& [name, content] : before) {
        const auto now = after.find(name);
        if (now == after.end() || now->second != content) names.push_back(name);
    }
    for (const auto& [name, content] : after)
        if (!before.contains(name)) names.push_back(name);
    return names;
}

TEST_F(TavrelRun, EndRequestEndsTheProgramWhateverWindowIsOpen) {
    RememberSample();
    for (const char* help :
         {"help_new_script_command.txt", "help_old_script_command.txt", "help_ocb_list.txt"})
        dir_.Write(std::string("program/") + help,
                   ReadWhole(std::string(SUITE_SOURCE_DIR) + "/data/" + help));
    // Kelbrin as Tavrel restarts through it: it tells that it was started.
    const std::string started = dir_ / "kelbrin_started.txt";
    dir_.Write("program/kelbrin", "#!/bin/sh\necho \"$@\" > '" + started + "'\n");
    chmod((program_ + "/kelbrin").c_str(), 0755);
    // A plug-in whose installation copies a file over one of the level-editor folder.
    dir_.Write("package/plugin_x.dll", "MZ dll");
    dir_.Write("package/plugin_x.trg", "triggers");
    dir_.Write("package/plugin_x.btn", "NAME#Extra triggers\r\nCOPY#extra.dat#$TRLE$\r\n");
    dir_.Write("package/extra.dat", "plug-in data");
    dir_.Write("trle/extra.dat", "the user's data");
    const struct {
        const char* state; // as tavrel_in_state knows it
        bool viewer;       // the capture strip started the level viewer stand-in
    } cases[] = {
        {"message box", false},
        {"object manager", false},
        {"object manager, its file dialog", false},
        {"capture strip", true},
        {"capture strip, its record number box", true},
        // The questions whose "Yes" changes files or starts Kelbrin: the end is the user's close.
        {"old coding question", false},
        {"plug-in uninstall question", false},
        {"plug-in restart question", false},
        // A changed script, also with its save question open: the end saves nothing.
        {"changed script", false},
        {"changed script, its close question", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        std::remove((program_ + "/log.txt").c_str());
        // The notice of the missing engine files was shown before (a start-up box of its own).
        dir_.Write("program/missing_engine_files.txt",
                   "tomb4.exe, Brindlow.exe, qvlt.exe, Objects.h, Morvesk.dll");
        const std::string ready = dir_ / "ready";
        std::remove(ready.c_str());
        const pid_t pid =
            StartProgram(std::string(SUITE_TEST_BIN_DIR) + "/tavrel_in_state", {},
                         {std::string("TAVREL_TEST_STATE=") + c.state, "TAVREL_TEST_READY=" + ready,
                          "TAVREL_TEST_PACKAGE=" + (dir_ / "package")});
        ASSERT_GT(pid, 0);
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!dir_.Exists("ready") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        if (!dir_.Exists("ready")) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "the state was not reached\n" << Errors() << Log();
        }
        const auto trleBefore = FolderContents(trle_);
        const auto programBefore = FolderContents(program_);
        kill(pid, SIGTERM);
        EXPECT_EQ(Wait(pid, 30s), 0) << Errors();
        ExpectOneNormalEnd();
        if (c.viewer) {
            ASSERT_TRUE(dir_.Exists("program/trviewer.pid"));
            const pid_t viewer = std::stoi(dir_.Read("program/trviewer.pid"));
            EXPECT_FALSE(ProcessRuns(viewer)) << "the level viewer outlived Tavrel";
            if (ProcessRuns(viewer)) kill(viewer, SIGKILL);
            std::remove((program_ + "/trviewer.pid").c_str());
        } else {
            // The level-editor folder, the program folder and the plug-in's folder in it stay
            // as they were when the end was asked for.
            EXPECT_EQ(Changed(trleBefore, FolderContents(trle_)), std::vector<std::string>{});
            EXPECT_EQ(Changed(programBefore, FolderContents(program_)), std::vector<std::string>{});
        }
        std::this_thread::sleep_for(500ms); // a program started at the end has spoken by now
        EXPECT_FALSE(dir_.Exists("kelbrin_started.txt")) << "Kelbrin was started";
        std::remove(started.c_str());
        // The next state starts from the sample and without the plug-in.
        std::filesystem::remove_all(trle_);
        std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle", trle_,
                              std::filesystem::copy_options::recursive);
        dir_.Write("trle/extra.dat", "the user's data");
        for (const char* name : {"plugin_x", "plugin_x.btn", "plugin_x.script", "plugin_x.ocb"})
            std::filesystem::remove_all(program_ + "/" + name);
    }
}

TEST_F(TavrelRun, TheEndOfBuildWaitSleepsUntilTheUserEndsIt) {
    RememberSample();
    const pid_t pid = Start({Script(), "-NoMsgBox"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogReaches("Wait the escape key")) << Log();
    const auto cpuTicks = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k)
            if (k == 14 || k == 15) ticks += std::stol(field); // utime + stime
        return ticks;
    };
    std::this_thread::sleep_for(500ms);
    const long before = cpuTicks();
    std::this_thread::sleep_for(2s);
    const long used = cpuTicks() - before;
    // A busy wait uses all of the 2 s (about 200 ticks); a sleeping one next to nothing.
    EXPECT_LT(used, 50) << "ticks used while waiting";
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid, 30s), 0) << Errors();
    EXPECT_NE(Log().find("Terminate program"), std::string::npos) << Log();
}

} // namespace
