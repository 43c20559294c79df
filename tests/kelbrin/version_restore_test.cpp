#include "kelbrin/version_restore.h"

#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/recording_launcher.h"
#include "shared/path_text.h"
#include "tests/kelbrin/restore_fixtures.h"
#include "tests/support/other_program_save.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using kelbrin::VersionRestore;
using kelbrin_testing::RestoreWorld;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* const kLogQuestion = "There are some error mexage. Do you want read the log file?";

// One whole run as Kelbrin makes it: the load, the restore when the load allows it, the end.
VersionRestore::Next RunKelbrin(VersionRestore& restore, std::string_view commandLine) {
    const VersionRestore::Next next = restore.Start(commandLine);
    if (next == VersionRestore::Next::Restore)
        restore.RunRestore();
    else if (next == VersionRestore::Next::Restart)
        restore.RunRestart();
    restore.EndRun();
    return next;
}

// The folders applied, in order, as the log names them.
std::vector<std::string> AppliedFolders(const std::string& log) {
    std::vector<std::string> folders;
    const std::string key = "Install version of folder: ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t end = log.find("\r\n", at);
        const std::string path = log.substr(at + key.size(), end - at - key.size());
        folders.push_back(path.substr(path.find_last_of('/') + 1));
    }
    return folders;
}

int CountMessages(const platform::FakeUi& ui, std::string_view text) {
    int n = 0;
    for (const auto& m : ui.Messages()) n += m == text ? 1 : 0;
    return n;
}

bool HasLine(const std::string& text, std::string_view line) {
    return ("\r\n" + text).find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
}

class RestoreTest : public ::testing::Test {
  protected:
    RestoreWorld world;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;

    // Exactly one start, and it is Tavrel from Kelbrin's own folder without arguments.
    void ExpectTavrelStartedOnce() {
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
        EXPECT_EQ(launcher.calls[0].program, world.program + "/tavrel");
        EXPECT_TRUE(launcher.calls[0].arguments.empty());
    }
};

} // namespace

TEST_F(RestoreTest, ForwardAndBackAgainInVersionOrder) {
    world.Install("1.5.0.10");
    const std::string original = world.dir.Read("trle/Morvesk.dll");
    world.AddSnapshot("1.5.0.9");
    world.AddSnapshot("1.5.0.47");
    const std::string v100 = world.AddSnapshot("1.5.0.100");

    // Forward: the installed version has no folder yet; it is made and fills with backups.
    VersionRestore forward;
    ASSERT_EQ(RunKelbrin(forward, v100), VersionRestore::Next::Restore);
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.100");
    EXPECT_THAT(AppliedFolders(forward.RestoreLogText), ElementsAre("v1_5_0_47", "v1_5_0_100"));
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/UpdateZarnak.txt"),
              "<HISTORY>\r\nBase Zarnak Version from Full Installer.\r\nVersion= v1_5_0_10\r\n</HISTORY>\r\n"
              "<TRLE>\\Morvesk.dll\r\n<TAVREL>\\tavrel\r\n<WAD_MERGER>\\TR4Objects.dat\r\n");
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/Morvesk.dll"), original);
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/tavrel"), "tavrel 1.5.0.10");
    // The step from 47 to 100 backs up into 47, which already holds its own copies.
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_47/TR4Objects.dat"), "objects 1.5.0.47");
    EXPECT_TRUE(HasLine(forward.RestoreLogText, "Completed"));
    EXPECT_THAT(ui.Messages(), ElementsAre("Restored Zarnak Tools with version = v1_5_0_100\r\n\r\n"
                                           "(Now the Tavrel program will be performed newly)"));
    EXPECT_EQ(world.dir.Read("program/Log_ChangeVersion.txt"), forward.RestoreLogText);
    ExpectTavrelStartedOnce();

    // Back down to the first installed version: 47 and then 10 are applied.
    VersionRestore back;
    ASSERT_EQ(RunKelbrin(back, world.program + "/Versions/v1_5_0_10"), VersionRestore::Next::Restore);
    EXPECT_THAT(AppliedFolders(back.RestoreLogText), ElementsAre("v1_5_0_47", "v1_5_0_10"));
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.10");
    EXPECT_EQ(world.dir.Read("trle/Morvesk.dll"), original);

    // And one more step down.
    VersionRestore oldest;
    RunKelbrin(oldest, world.program + "/Versions/V1_5_0_9/");
    EXPECT_THAT(AppliedFolders(oldest.RestoreLogText), ElementsAre("v1_5_0_9"));
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.9");
    EXPECT_EQ(back.RestoreErrorCount + oldest.RestoreErrorCount, 0);
}

TEST_F(RestoreTest, TheInstallerSettingsAreCompletedAndWritten) {
    world.Install("1.5.0.10");
    VersionRestore restore;
    RunKelbrin(restore, world.AddSnapshot("1.5.0.47"));

    const std::string bytes =
        world.dir.Read("wine/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin");
    ASSERT_EQ(bytes.size(), kelbrin::kInstallerSettingsSize);
    const kelbrin::InstallerSettings stored = kelbrin::DecodeInstallerSettings(bytes);
    EXPECT_EQ(TrimNulls(stored.TrleFolder), world.trle);
    EXPECT_EQ(TrimNulls(stored.ProgramFolder), world.program);
    EXPECT_EQ(TrimNulls(stored.WadMergerFolder), world.wadMerger);
    EXPECT_EQ(TrimNulls(stored.WadMergerExe), world.wadMerger + "/WadMerger.exe");
    EXPECT_FALSE(stored.IgnoreWadMerger);
}

TEST_F(RestoreTest, FailedCopiesAreListedAndTheRunIsNotCompleted) {
    world.Install("1.5.0.10");
    const std::string v47 =
        world.AddSnapshot("1.5.0.47", "<TAVREL>\\help_ocb_list.txt\r\n<TRLE>\\..\\escape.txt\r\n");
    world.dir.Write("program/Versions/v1_5_0_47/escape.txt", "must stay here");
    ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::No};

    VersionRestore restore;
    RunKelbrin(restore, v47);

    EXPECT_EQ(world.InstalledVersion(), "1.5.0.47"); // the other files were still put in place
    EXPECT_FALSE(world.dir.Exists("escape.txt"));
    EXPECT_FALSE(HasLine(restore.RestoreLogText, "Completed"));
    EXPECT_THAT(restore.RestoreLogText,
                HasSubstr("ERROR copying file from: \r\n" + v47 + "/help_ocb_list.txt\r\n"));
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("<TRLE>\\..\\escape.txt"));
    ASSERT_EQ(restore.FailedCopies.size(), 2u);

    ASSERT_GE(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, HasSubstr("NOT completed: 2 file(s)"));
    EXPECT_THAT(ui.shown[0].text, HasSubstr("help_ocb_list.txt"));
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(CountMessages(ui, kLogQuestion), 1); // asked once, though the log is written twice
    ExpectTavrelStartedOnce();                     // answered No: the log is not opened
    EXPECT_EQ(world.dir.Read("program/Log_ChangeVersion.txt"), restore.RestoreLogText);
}

// A file the user made read-only is refused, as a save refuses it, whatever its number of names:
// it keeps its content and mode, and the box says why it is left.
TEST_F(RestoreTest, AReadOnlyFileIsLeftAndTheBoxSaysWhy) {
    world.Install("1.5.0.10");
    const std::string v47 = world.AddSnapshot("1.5.0.47", "<TRLE>\\locked.cfg\r\n");
    world.dir.Write("program/Versions/v1_5_0_47/locked.cfg", "config 1.5.0.47");
    const std::string locked = world.dir.Write("trle/locked.cfg", "config 1.5.0.10");
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::No};

    VersionRestore restore;
    RunKelbrin(restore, v47);

    EXPECT_EQ(world.dir.Read("trle/locked.cfg"), "config 1.5.0.10");
    EXPECT_EQ(std::filesystem::status(locked).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ASSERT_GE(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, HasSubstr("NOT completed: 1 file(s)"));
    EXPECT_THAT(ui.shown[0].text,
                HasSubstr(locked + "\r\n    not replaced (Cannot write '" + locked +
                          "': the file is read-only. Make the file writable (or ask its owner to), or "
                          "save under another name.)"));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(RestoreTest, AFailedBackupLeavesTheInstalledFileInPlace) {
    world.Install("1.5.0.10");
    const std::string installed = world.dir.Read("trle/Morvesk.dll");
    const std::string v47 = world.AddSnapshot("1.5.0.47");
    world.dir.Write("program/Versions/v1_5_0_10/UpdateZarnak.txt", "<HISTORY>\r\nbase\r\n</HISTORY>\r\n");
    world.dir.MakeFolder("program/Versions/v1_5_0_10/Morvesk.dll"); // the backup cannot be made

    VersionRestore restore;
    RunKelbrin(restore, v47);

    EXPECT_EQ(world.dir.Read("trle/Morvesk.dll"), installed);
    EXPECT_EQ(world.dir.Read("program/tavrel"), "tavrel 1.5.0.47");
    EXPECT_THAT(restore.FailedCopies, ElementsAre(v47 + "/Morvesk.dll -> " + world.trle + "/Morvesk.dll"));
    // No backup, so the folder's list does not name the file (the files backed up are listed).
    EXPECT_THAT(world.dir.Read("program/Versions/v1_5_0_10/UpdateZarnak.txt"),
                ::testing::Not(HasSubstr("Morvesk.dll")));
}

TEST(RestoreFailures, EachEndsWithItsMessageAndStartsTavrel) {
    struct Case {
        const char* name;
        std::function<std::string(RestoreWorld&)> prepare; // gives the command line
        std::string message;
    };
    const std::vector<Case> cases = {
        {"same version",
         [](RestoreWorld& w) {
             w.Install("1.5.0.47");
             return w.AddSnapshot("1.5.0.47");
         },
         "WARNING: the version to install is the same version it has set in zarnak now"},
        {"outside Versions",
         [](RestoreWorld& w) {
             w.Install("1.5.0.10");
             w.AddSnapshot("1.5.0.47");
             return w.dir.MakeFolder("elsewhere/v1_5_0_47");
         },
         "INTERNAL ERROR: cann't locate the version folder to install or the folder of current installed "
         "version"},
        {"no engine library", [](RestoreWorld& w) { return w.AddSnapshot("1.5.0.47"); },
         "ERROR: cann't found Morvesk.dll in trle folder: "},
        {"list missing",
         [](RestoreWorld& w) {
             w.Install("1.5.0.10");
             const std::string folder = w.AddSnapshot("1.5.0.47");
             std::filesystem::remove(folder + "/UpdateZarnak.txt");
             return folder;
         },
         "ERROR trying to restore version: v1_5_0_47"},
        {"no settings file",
         [](RestoreWorld& w) {
             w.Install("1.5.0.10");
             std::filesystem::remove(w.program + "/tavrel_settings.bin");
             return w.AddSnapshot("1.5.0.47");
         },
         "ERROR: cann't find configuration file of Tavrel in: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreWorld world;
        platform::FakeUi ui;
        platform::RecordingLauncher launcher;
        const std::string commandLine = c.prepare(world);
        const std::string before = world.InstalledVersion();

        VersionRestore restore;
        RunKelbrin(restore, commandLine);

        EXPECT_THAT(restore.RestoreLogText, HasSubstr(c.message));
        EXPECT_GT(restore.RestoreErrorCount, 0);
        EXPECT_EQ(CountMessages(ui, kLogQuestion), 1);
        EXPECT_EQ(world.InstalledVersion(), before);
        // Yes to the question opens the log; the run still ends with Tavrel.
        ASSERT_EQ(launcher.calls.size(), 2u);
        EXPECT_EQ(launcher.calls[0].program, world.program + "/Log_ChangeVersion.txt");
        EXPECT_EQ(launcher.calls[1].program, world.program + "/tavrel");
    }
}

TEST_F(RestoreTest, AWrongCommandLineChangesNothing) {
    for (const std::string& commandLine : {std::string(), world.dir / "no such folder"}) {
        ui.shown.clear();
        launcher.calls.clear();
        VersionRestore restore;
        EXPECT_EQ(RunKelbrin(restore, commandLine), VersionRestore::Next::End);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "INTERNAL ERROR: missing correct path folder in command line");
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
        ExpectTavrelStartedOnce();
    }
    EXPECT_FALSE(world.dir.Exists("wine/drive_c/Program Files/InstallerForZarnak"));
}

TEST_F(RestoreTest, RestartModeStartsTavrelAndKeepsTheLogOfTheLastRestore) {
    world.dir.Write("program/Log_ChangeVersion.txt", "log of the last restore");
    VersionRestore restore;
    EXPECT_EQ(RunKelbrin(restore, "#restart#"), VersionRestore::Next::Restart);
    EXPECT_TRUE(restore.RestartMode);
    ExpectTavrelStartedOnce();
    EXPECT_EQ(world.dir.Read("program/Log_ChangeVersion.txt"), "log of the last restore");
    EXPECT_TRUE(ui.shown.empty());

    // Only the exact word: with blanks around it, it is a (missing) folder.
    VersionRestore padded;
    EXPECT_EQ(padded.Start(" #RESTART# "), VersionRestore::Next::End);
}

TEST_F(RestoreTest, RestartModeWithoutTavrelSaysSo) {
    std::filesystem::remove(world.program + "/tavrel");
    VersionRestore restore;
    RunKelbrin(restore, "#RESTART#");
    EXPECT_TRUE(launcher.calls.empty()); // the message says it all: no question about the log
    EXPECT_EQ(
        CountMessages(
            ui, "Internal error: cann't locate 'tavrel' program in current folder: cann't restart tavrel"),
        1);
}

// Ended from outside (the session ends), the run starts nothing, before or after the restore
// replaced files; the log says how far it came.
TEST_F(RestoreTest, EndedFromOutsideTavrelIsNotStarted) {
    world.Install("1.5.0.10");
    const std::string v47 = world.AddSnapshot("1.5.0.47");

    VersionRestore early;
    ASSERT_EQ(early.Start(v47), VersionRestore::Next::Restore);
    early.EndRun(true);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.10");
    EXPECT_THAT(world.dir.Read("program/Log_ChangeVersion.txt"),
                HasSubstr("Ended from outside: Tavrel is not started"));

    VersionRestore late;
    ASSERT_EQ(late.Start(v47), VersionRestore::Next::Restore);
    late.RunRestore();
    late.EndRun(true);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.47");
    EXPECT_THAT(world.dir.Read("program/Log_ChangeVersion.txt"),
                HasSubstr("Ended from outside after the restore: Tavrel is not started"));
}

namespace {

namespace fs = std::filesystem;

fs::perms ModeOf(const std::string& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The copies a backup folder keeps beside its first copy of `name`, in name order.
std::vector<std::string> KeptBeside(const std::string& folder, const std::string& name) {
    std::vector<std::string> kept;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string file = item.path().filename().string();
        if (file != name && file.compare(0, name.size(), name) == 0) kept.push_back(item.path().string());
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

// Back and forth between two versions, with the user's own change to a listed file in between:
// the change is kept and named, the folder's first copy stays, and the file keeps its mode.
TEST_F(RestoreTest, AChangeMadeBetweenRestoresIsKeptAndNamed) {
    world.Install("1.5.0.10");
    const std::string config = world.dir.Write("trle/editor.cfg", "config 1.5.0.10");
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    const std::string v47 = world.AddSnapshot("1.5.0.47", "<TRLE>\\editor.cfg\r\n");
    fs::permissions(world.dir.Write("program/Versions/v1_5_0_47/editor.cfg", "config 1.5.0.47"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read);
    const std::string v10 = world.program + "/Versions/v1_5_0_10";

    for (const std::string& folder : {v47, v10}) {
        VersionRestore restore;
        RunKelbrin(restore, folder);
        EXPECT_EQ(restore.RestoreErrorCount, 0);
    }
    EXPECT_EQ(world.dir.Read("trle/editor.cfg"), "config 1.5.0.10");
    EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/editor.cfg"), "config 1.5.0.10");

    // Two rounds: the second change gets a name of its own, and the first kept copy stays.
    const std::vector<std::string> changes = {"my own settings", "my settings, second try"};
    for (size_t round = 0; round < changes.size(); ++round) {
        SCOPED_TRACE(changes[round]);
        world.dir.Write("trle/editor.cfg", changes[round]);
        ui.shown.clear();
        VersionRestore restore;
        RunKelbrin(restore, v47);

        EXPECT_EQ(world.InstalledVersion(), "1.5.0.47");
        EXPECT_EQ(world.dir.Read("trle/editor.cfg"), "config 1.5.0.47");
        EXPECT_EQ(ModeOf(config), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(world.dir.Read("program/Versions/v1_5_0_10/editor.cfg"), "config 1.5.0.10");
        // Only the changed file is kept: the others hold what the folder holds already.
        EXPECT_THAT(KeptBeside(v10, "Morvesk.dll"), ElementsAre());
        EXPECT_THAT(KeptBeside(v10, "tavrel"), ElementsAre());
        const std::vector<std::string> kept = KeptBeside(v10, "editor.cfg");
        ASSERT_EQ(kept.size(), round + 1);
        std::vector<std::string> keptContents;
        for (const std::string& copy : kept) keptContents.push_back(Contents(copy));
        for (size_t k = 0; k <= round; ++k)
            EXPECT_EQ(std::count(keptContents.begin(), keptContents.end(), changes[k]), 1);
        const auto found = std::find(keptContents.begin(), keptContents.end(), changes[round]);
        ASSERT_NE(found, keptContents.end());
        const std::string copy = kept[static_cast<size_t>(found - keptContents.begin())];
        // No list line can name the kept copy, so no later backup takes it for a first copy.
        tavrel::VersionFileEntry entry;
        bool refused = false;
        EXPECT_FALSE(tavrel::ParseVersionFileLine("<TRLE>\\" + GetFileName(copy), entry, refused));
        EXPECT_THAT(world.dir.Read("program/Versions/v1_5_0_10/UpdateZarnak.txt"),
                    ::testing::Not(HasSubstr(GetFileName(copy))));

        // The closing box names the file and where its content lies.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_THAT(ui.shown[0].text, HasSubstr("Restored Zarnak Tools with version = v1_5_0_47"));
        EXPECT_THAT(ui.shown[0].text, HasSubstr(config + "\r\n"));
        EXPECT_THAT(ui.shown[0].text, HasSubstr(copy));
        EXPECT_THAT(restore.RestoreLogText, HasSubstr(copy));
        EXPECT_EQ(restore.RestoreErrorCount, 0);

        VersionRestore back;
        RunKelbrin(back, v10);
    }
}

// Another program saves a listed file while the restore is about to replace it: its save lands
// while the restore waits for it, and that content is kept and named, never replaced unseen.
TEST_F(RestoreTest, AnotherProgramsSaveThatLandsWhileTheRestoreWaitsIsKept) {
    world.Install("1.5.0.10");
    const std::string config = world.dir.Write("trle/editor.cfg", "config 1.5.0.10");
    const std::string v47 = world.AddSnapshot("1.5.0.47", "<TRLE>\\editor.cfg\r\n");
    world.dir.Write("program/Versions/v1_5_0_47/editor.cfg", "config 1.5.0.47");
    const std::string v10 = world.program + "/Versions/v1_5_0_10";
    for (const std::string& folder : {v47, v10}) {
        VersionRestore restore;
        RunKelbrin(restore, folder);
        ASSERT_EQ(restore.RestoreErrorCount, 0);
    }
    ASSERT_EQ(world.dir.Read("trle/editor.cfg"), "config 1.5.0.10");

    VersionRestore restore;
    {
        testing_support::OtherProgramSave other(config, "my own settings");
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(300));
        RunKelbrin(restore, v47);
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_EQ(world.dir.Read("trle/editor.cfg"), "config 1.5.0.47");
    const std::vector<std::string> kept = KeptBeside(v10, "editor.cfg");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Contents(kept[0]), "my own settings");
    EXPECT_THAT(restore.RestoreLogText, HasSubstr(kept[0]));
    EXPECT_EQ(restore.RestoreErrorCount, 0);
}

// The content in place is kept only where it is neither the folder's first copy nor the file
// that replaces it; the replaced file keeps its mode in every case.
TEST_F(RestoreTest, OnlyContentFoundNowhereElseIsKept) {
    struct Case {
        const char* inPlace;
        size_t keptCopies;
    };
    const Case cases[] = {{"first copy", 0}, {"version restored", 0}, {"changed by the user", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inPlace);
        testing_support::TempDir dir;
        const std::string backup = dir.MakeFolder("backup");
        dir.Write("backup/UpdateZarnak.txt", "<TRLE>\\editor.cfg\r\n");
        dir.Write("backup/editor.cfg", "first copy");
        const std::string source = dir.Write("source/editor.cfg", "version restored");
        const std::string destination = dir.Write("trle/editor.cfg", c.inPlace);
        fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        tavrel::VersionFileEntry entry;
        bool refused = false;
        ASSERT_TRUE(tavrel::ParseVersionFileLine("<TRLE>\\editor.cfg", entry, refused));

        VersionRestore restore;
        ASSERT_TRUE(restore.InstallVersionFile(entry, source, destination, backup));
        EXPECT_EQ(dir.Read("trle/editor.cfg"), "version restored");
        EXPECT_EQ(ModeOf(destination),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(dir.Read("backup/editor.cfg"), "first copy");
        const std::vector<std::string> kept = KeptBeside(backup, "editor.cfg");
        ASSERT_EQ(kept.size(), c.keptCopies);
        if (!kept.empty()) {
            EXPECT_EQ(Contents(kept[0]), c.inPlace);
        }
    }
}

// A change of the user's that cannot be kept apart leaves the file as it is: the box says that
// it still holds the change and why, and the log calls no copy failed that was never tried. The
// backup folder refuses the copy by its mode, or by a name that leaves no room for a kept copy's
// (which root cannot write either).
TEST(RestoreKeepFailure, AChangeThatCannotBeKeptIsLeftInPlaceAndTheBoxSaysWhy) {
    const struct {
        const char* how;
        std::string name;
        bool readOnlyFolder;
    } cases[] = {{"read-only backup folder", "editor.cfg", true},
                 {"no room for a kept copy's name", std::string(250, 'e'), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        RestoreWorld world;
        platform::FakeUi ui;
        platform::RecordingLauncher launcher;
        ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::No};
        world.Install("1.5.0.10");
        const std::string v10 = world.AddSnapshot("1.5.0.10");
        const std::string v47 = world.AddSnapshot("1.5.0.47", "<TRLE>\\" + c.name + "\r\n");
        world.dir.Write("program/Versions/v1_5_0_47/" + c.name, "config 1.5.0.47");
        world.dir.Write("program/Versions/v1_5_0_10/" + c.name, "config 1.5.0.10");
        const std::string changed = world.dir.Write("trle/" + c.name, "my own settings");
        if (c.readOnlyFolder) {
            fs::permissions(v10, fs::perms::owner_read | fs::perms::owner_exec);
            if (::access(v10.c_str(), W_OK) == 0) {
                fs::permissions(v10, fs::perms::owner_all);
                continue; // root writes into it all the same: the other case stands for it
            }
        }

        VersionRestore restore;
        RunKelbrin(restore, v47);
        fs::permissions(v10, fs::perms::owner_all);

        EXPECT_EQ(world.InstalledVersion(), "1.5.0.47");
        EXPECT_EQ(world.dir.Read("trle/" + c.name), "my own settings");
        EXPECT_THAT(KeptBeside(v10, c.name), ElementsAre());
        EXPECT_THAT(restore.RestoreLogText, HasSubstr("ERROR: the changed file cann't be kept, it is left as "
                                                      "it is: " +
                                                      changed + "\r\n"));
        EXPECT_THAT(restore.RestoreLogText, Not(HasSubstr("ERROR copying file")));
        EXPECT_THAT(restore.RestoreLogText, Not(HasSubstr("Keep changed file")));
        ASSERT_GE(ui.shown.size(), 1u);
        EXPECT_THAT(ui.shown[0].text, HasSubstr("NOT completed: 1 file(s)"));
        EXPECT_THAT(ui.shown[0].text,
                    HasSubstr(changed +
                              "\r\n    still holds the user's change: it is not replaced, because "
                              "that change cann't be kept in " +
                              v10 + " ("));
    }
}

// A replace that fails after the user's change was kept apart: the file still holds the change,
// so the copy goes again, and neither the log nor the box names it. The file cannot be written
// while a program runs from it (also for root).
TEST_F(RestoreTest, AKeptCopyGoesAgainWhenTheReplaceFails) {
    world.Install("1.5.0.10");
    const std::string v10 = world.AddSnapshot("1.5.0.10");
    const std::string v47 = world.AddSnapshot("1.5.0.47", "<TRLE>\\runner\r\n");
    world.dir.Write("program/Versions/v1_5_0_47/runner", "runner 1.5.0.47");
    world.dir.Write("program/Versions/v1_5_0_10/runner", "runner 1.5.0.10");
    std::string program;
    ASSERT_TRUE(platform::ReadFileBytes("/bin/sleep", program));
    const std::string runner = world.dir.Write("trle/runner", program);
    fs::permissions(runner, fs::perms::owner_all);
    // A second name: the replace must write into the file itself.
    fs::create_hard_link(runner, world.dir / "runner-link");
    ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::No};

    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        execl(runner.c_str(), "runner", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int k = 0; k < 200; ++k) { // until the program runs from the file
        const int fd = ::open(runner.c_str(), O_WRONLY);
        if (fd < 0) break;
        ::close(fd);
        usleep(10000);
    }
    VersionRestore restore;
    RunKelbrin(restore, v47);
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);

    EXPECT_TRUE(world.dir.Read("trle/runner") == program);
    EXPECT_THAT(KeptBeside(v10, "runner"), ElementsAre());
    EXPECT_THAT(restore.RestoreLogText, Not(HasSubstr("<kept")));
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("ERROR copying file from: \r\n" + v47 + "/runner\r\n"));
    EXPECT_THAT(restore.RestoreLogText,
                HasSubstr("it still holds the change (no copy of it is kept): " + runner));
    ASSERT_GE(ui.shown.size(), 1u);
    EXPECT_THAT(ui.shown[0].text, Not(HasSubstr("<kept")));
    EXPECT_THAT(ui.shown[0].text,
                HasSubstr(runner + "\r\n    still holds the user's change: it cann't be replaced ("));
}
