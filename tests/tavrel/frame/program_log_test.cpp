#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// A program folder and a level-editor folder of their own, with a fresh state.
class ProgramLogTest : public ::testing::Test {
  protected:
    ProgramLogTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        trle = dir.MakeFolder("trle");
        State().Settings.CurrentTrleFolder.Set(trle);
    }
    ~ProgramLogTest() override { platform::SetProgramFolderOverride(""); }

    std::string ProgramLog() const {
        return dir.Exists("program/log.txt") ? dir.Read("program/log.txt") : "<none>";
    }
    std::string CompilerLog() const {
        return dir.Exists("trle/LastCompilerLog.txt") ? dir.Read("trle/LastCompilerLog.txt") : "<none>";
    }

    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    std::string trle;
};

const std::string kIndent(14, ' ');

// Keeps a file from being deleted for its lifetime: a read-only folder stops an ordinary user;
// the superuser needs the file's immutable flag.
struct UndeletableFile {
    explicit UndeletableFile(const std::string& file)
        : path(file), folder(std::filesystem::path(file).parent_path()) {
        if (geteuid() != 0) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
            active = true;
            return;
        }
        active = SetImmutable(true);
    }
    ~UndeletableFile() {
        if (geteuid() != 0)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        else if (active)
            SetImmutable(false);
    }
    bool SetImmutable(bool on) const {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    std::string path;
    std::filesystem::path folder;
    bool active = false;
};

} // namespace

TEST_F(ProgramLogTest, ProgramLogLinesStartInColumn15) {
    EXPECT_TRUE(WriteProgramLog("first"));
    EXPECT_TRUE(WriteProgramLog("two\r\nlines"));
    EXPECT_EQ(ProgramLog(), kIndent + "first\r\n" + kIndent + "two\r\nlines\r\n");
    EXPECT_EQ(CompilerLog(), "<none>"); // no "-Log"
}

TEST_F(ProgramLogTest, WithLogEveryLineAlsoGoesToTheBuildLogInOrder) {
    State().Options.LogToFile = true;
    // A trailing blank of the stored folder does not end up in the path.
    State().Settings.CurrentTrleFolder.Set(trle + "  ");
    WriteProgramLog("start");
    AppendCompilerLog("build line");
    ShowLoggedMessage("a message");
    WriteProgramLog("end");
    EXPECT_EQ(CompilerLog(), "start\r\nbuild line\r\na message\r\nend\r\n");
    // The message text stays out of the program log.
    EXPECT_EQ(ProgramLog(), kIndent + "start\r\n" + kIndent + "end\r\n");
}

TEST_F(ProgramLogTest, BuildLinesGatheredInABurstReachTheFileCompleteAndInOrder) {
    State().Options.LogToFile = true;
    std::string expected;
    const auto add = [&](const std::string& line) {
        AppendCompilerLog(line);
        expected += line + "\r\n";
    };
    {
        const CompilerLogBurst burst;
        // Far more than one block of lines, each a little different.
        for (int i = 0; i < 10000; ++i) add("\tScanning: line " + std::to_string(i));
        // A box is about to wait for the user: everything before it is in the file.
        ShowLoggedMessage("Build failed");
        expected += "Build failed\r\n";
        EXPECT_EQ(CompilerLog(), expected);
        add("after the box");
        FlushCompilerLog();
        EXPECT_EQ(CompilerLog(), expected);
        add("last line");
        {
            const CompilerLogBurst inner; // the inner end leaves the gathering to the outer one
        }
        add("really the last line");
    }
    EXPECT_EQ(CompilerLog(), expected);
    // Outside a burst each line is in the file at once.
    add("single");
    EXPECT_EQ(CompilerLog(), expected);
}

TEST_F(ProgramLogTest, LoggedMessageFollowsLogAndNoMsgBox) {
    struct Case {
        bool log;
        bool noMsgBox;
        bool shown;
        std::string compilerLog;
    };
    for (const Case& c : std::initializer_list<Case>{{false, false, true, "<none>"},
                                                     {true, false, true, "Build failed\r\n"},
                                                     {false, true, false, "<none>"},
                                                     {true, true, false, "Build failed\r\n"}}) {
        SCOPED_TRACE(testing::Message() << "-Log " << c.log << " -NoMsgBox " << c.noMsgBox);
        std::filesystem::remove(dir / "trle/LastCompilerLog.txt");
        ui.shown.clear();
        State().Options.LogToFile = c.log;
        State().Options.NoMsgBox = c.noMsgBox;
        ShowLoggedMessage("Build failed", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        EXPECT_EQ(CompilerLog(), c.compilerLog);
        ASSERT_EQ(ui.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(ui.shown[0].text, "Build failed");
            EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
            EXPECT_EQ(ui.shown[0].title, "Tavrel");
        }
    }
    // Without message boxes the text also goes to the program log (and to standard error).
    EXPECT_EQ(ProgramLog(), "              Build failed\r\n              Build failed\r\n");
}

TEST_F(ProgramLogTest, LogThatCannotBeWrittenDoesNotStopTheProgram) {
    // Something that cannot be opened for appending stands where each log file should be.
    dir.MakeFolder("program/log.txt");
    dir.MakeFolder("trle/LastCompilerLog.txt");
    State().Options.LogToFile = true;
    EXPECT_FALSE(WriteProgramLog("lost"));
    EXPECT_FALSE(AppendCompilerLog("lost too"));
    ShowLoggedMessage("still shown");
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"still shown"});

    // Without a level-editor folder there is no build log, not one in the root folder.
    State().Settings.CurrentTrleFolder.Clear();
    EXPECT_EQ(CompilerLogPath(), "");
    EXPECT_FALSE(AppendCompilerLog("nowhere"));
}

TEST_F(ProgramLogTest, DeleteCompilerLog) {
    DeleteCompilerLog(); // none there: nothing to say
    EXPECT_TRUE(ui.shown.empty());

    dir.Write("trle/LastCompilerLog.txt", "old run");
    DeleteCompilerLog();
    EXPECT_FALSE(dir.Exists("trle/LastCompilerLog.txt"));
    EXPECT_TRUE(ui.shown.empty());

    // A log that cannot be removed is reported, and the program goes on.
    dir.Write("trle/LastCompilerLog.txt", "locked");
    UndeletableFile locked(dir / "trle/LastCompilerLog.txt");
    if (!locked.active) GTEST_SKIP() << "cannot make a file undeletable here";
    DeleteCompilerLog();
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Failed to delete previous log file"});
    EXPECT_TRUE(dir.Exists("trle/LastCompilerLog.txt"));
}
