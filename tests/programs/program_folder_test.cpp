// The run command's program folder (scripts/program-folder.sh) set up from the build: every
// helper program and data file that the programs look up in their program folder is found there
// by the programs' own lookups.
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/formats/program_settings.h"
#include "shared/path_text.h"
#include "tavrel/frame/kelbrin_restart.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/plugins/doctor_stages.h"
#include "tavrel/plugins/swap_file.h"
#include "tavrel/tools/media/encoder_utility.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::RunToEnd;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// A scratch folder for a program folder and a level-editor folder, and the script's set-up of
// them from a build.
class ProgramFolderSetUp : public ::testing::Test {
  protected:
    // The set-up's exit code; its output goes to `output`.
    int Prepare(const std::string& bin = SUITE_PROGRAM_DIR) { return PrepareFor(trle, bin); }
    // The level-editor folder goes by the environment, which carries a native (UTF-8) name as
    // it stands, as a shell passes it.
    int PrepareFor(const std::string& trleFolder, const std::string& bin = SUITE_PROGRAM_DIR) {
        ScopedEnv folder("SET_UP_TRLE", trleFolder.c_str());
        int code = -1;
        output = RunToEnd("/bin/bash",
                          {"-c", ". \"$1\" && prepare_program_folder \"$2\" \"$3\" \"$SET_UP_TRLE\"",
                           "set-up", SUITE_SOURCE_DIR "/scripts/program-folder.sh", bin, program},
                          code);
        return code;
    }

    TempDir dir;
    const std::string program = dir / "program";
    const std::string trle = dir.MakeFolder("trle");
    std::string output;
};

bool IsExecutable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

TEST_F(ProgramFolderSetUp, EveryToolFindsItsHelperProgramsAndFiles) {
    ASSERT_EQ(Prepare(), 0) << output;

    TempDir wine;
    ScopedEnv prefix("WINEPREFIX", wine.Path().c_str());
    ScopedEnv folder("TAVREL_PROGRAM_FOLDER", program.c_str());
    ASSERT_EQ(platform::ProgramFolder(), program);
    platform::FakeUi ui;

    // The WMV encoder button finds our utility without asking about the Windows one.
    tavrel::ProgramSettings settings;
    const std::string encoder = tavrel::TrovaPathEncoder(settings, {});
    EXPECT_EQ(encoder, JoinPath(program, tavrel::kOwnEncoderName));
    EXPECT_TRUE(IsExecutable(encoder));
    EXPECT_TRUE(ui.shown.empty());

    // The log window's button and Kelbrin's restart.
    std::string lookedFor;
    EXPECT_EQ(tavrel::FindDunmoral(trle, lookedFor), JoinPath(program, "dunmoral"));
    EXPECT_TRUE(IsExecutable(tavrel::KelbrinPath()));

    // A native plug-in program runs the message client from the program folder that its
    // datapath.bin names; the user's scripts run the log writer from there. Both start: a wrong
    // call gets their own complaint.
    const std::string client = JoinPath(tavrel::DataPathFolders(false)[1], "tavrel-plugin-message");
    const std::string writer = JoinPath(program, "dunmoral-writer");
    int code = -1;
    EXPECT_THAT(RunToEnd(client, {}, code), HasSubstr("tavrel-plugin-message: usage"));
    EXPECT_EQ(code, 2);
    EXPECT_THAT(RunToEnd(writer, {"--level", "x"}, code), HasSubstr("dunmoral-writer: bad value"));
    EXPECT_EQ(code, 1);

    // The relay of Windows plug-in programs is looked for beside the running tavrel: the one
    // that a start from this program folder runs.
    const std::filesystem::path tavrel = std::filesystem::canonical(JoinPath(program, "tavrel"));
    EXPECT_TRUE(std::filesystem::exists(tavrel.parent_path() / "tavrel-plugin-relay.exe"));

    // The doctor's check of the program folder finds every file the suite ships (the outside
    // audio programs may be missing from the machine).
    tavrel::DoctorInputs in;
    in.ProgramFolder = platform::ProgramFolder();
    in.TrleFolder = trle;
    const tavrel::DoctorView view;
    tavrel::DoctorRun run(in, view);
    tavrel::CheckCriticalFiles(run);
    for (const std::string_view line : SplitText(run.Report.ErrorText, '\n')) {
        if (line.ends_with("or on the PATH\r")) continue;
        EXPECT_THAT(std::string(line), Not(HasSubstr("Tavrel folder")));
    }
}

// What the programs change (the object catalogue) is copied once; the other data files come
// again at every set-up, never written through a link in their place (into a file of the user's),
// and the links follow the build.
TEST_F(ProgramFolderSetUp, ASecondSetUpKeepsTheUsersCatalogue) {
    ASSERT_EQ(Prepare(), 0) << output;
    dir.Write("program/ObjImages.od", "mine");
    dir.Write("program/ObjImages/ObjImage1.jpg", "mine");
    dir.Write("program/help_ocb_list.txt", "stale");
    const std::string users = dir.Write("users.txt", "mine");
    std::filesystem::remove(program + "/update_servers.txt");
    std::filesystem::create_symlink(users, program + "/update_servers.txt");
    ASSERT_EQ(Prepare(), 0) << output;
    EXPECT_EQ(dir.Read("program/ObjImages.od"), "mine");
    EXPECT_EQ(dir.Read("program/ObjImages/ObjImage1.jpg"), "mine");
    EXPECT_NE(dir.Read("program/help_ocb_list.txt"), "stale");
    EXPECT_EQ(dir.Read("users.txt"), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(program + "/update_servers.txt"));
    EXPECT_EQ(std::filesystem::read_symlink(program + "/wm8eutil"), SUITE_PROGRAM_DIR "/wm8eutil");
}

// A level-editor folder named with letters beyond ASCII: Tavrel's own reading of the settings
// finds it, and a second set-up keeps the settings that Tavrel wrote for it.
TEST_F(ProgramFolderSetUp, TavrelFindsAFolderNamedWithAccentedLetters) {
    const std::string accented = dir.MakeFolder("niveaux d\u2019\u00e9t\u00e9 \u00c6r\u00f8");
    ASSERT_EQ(PrepareFor(accented), 0) << output;
    const std::string file = program + "/tavrel_settings.bin";
    tavrel::ProgramSettings settings;
    std::string error;
    ASSERT_TRUE(tavrel::ReadProgramSettings(settings, platform::ProgramPath(file), &error)) << error;
    EXPECT_EQ(settings.TrleFolderCount, 1);
    EXPECT_EQ(platform::NativePath(settings.CurrentTrleFolder.Value()), accented);
    EXPECT_EQ(platform::NativePath(settings.TrleFolders[0].Value()), accented);
    EXPECT_TRUE(FolderExists(settings.CurrentTrleFolder.Value()));

    settings.OptionFlags = 1;
    ASSERT_TRUE(tavrel::WriteProgramSettings(settings, platform::ProgramPath(file), nullptr, &error))
        << error;
    ASSERT_EQ(PrepareFor(accented), 0) << output;
    tavrel::ProgramSettings again;
    ASSERT_TRUE(tavrel::ReadProgramSettings(again, platform::ProgramPath(file), &error)) << error;
    EXPECT_EQ(again.OptionFlags, 1);
}

// Settings left by the script's earlier versions are replaced: a copy that names another
// level-editor folder, and settings that hold the folder's name in its UTF-8 bytes, which Tavrel
// reads as another folder.
TEST_F(ProgramFolderSetUp, SettingsOfEarlierSetUpsAreReplaced) {
    const std::string accented = dir.MakeFolder("niveaux d\u2019\u00e9t\u00e9");
    // The head that the earlier versions wrote: the count, the folder padded to 256 bytes, ten
    // empty slots, the folder again and its index.
    const auto earlierSettings = [](std::string folder) {
        folder.resize(256, ' ');
        return std::string("\1\0\0\0", 4) + folder + std::string(10 * 256, ' ') + folder +
               std::string(4, '\0');
    };
    const struct {
        const char* what;
        std::string settings;
    } cases[] = {{"another folder", earlierSettings(trle)}, {"UTF-8 bytes", earlierSettings(accented)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("program/tavrel_settings.bin", c.settings);
        ASSERT_EQ(PrepareFor(accented), 0) << output;
        tavrel::ProgramSettings settings;
        std::string error;
        ASSERT_TRUE(tavrel::ReadProgramSettings(
            settings, platform::ProgramPath(program + "/tavrel_settings.bin"), &error))
            << error;
        EXPECT_EQ(platform::NativePath(settings.CurrentTrleFolder.Value()), accented);
    }
}

// A folder that Tavrel's code page cannot name gets no program folder: Tavrel would not find it.
TEST_F(ProgramFolderSetUp, AFolderTavrelCannotNameIsRefusedBeforeAnythingIsMade) {
    const std::string greek = dir.MakeFolder("\u03b5\u03c0\u03af\u03c0\u03b5\u03b4\u03b1");
    EXPECT_NE(PrepareFor(greek), 0);
    EXPECT_THAT(output, HasSubstr(greek));
    EXPECT_FALSE(std::filesystem::exists(program));
}

// A build that lacks an entry of its list gets no program folder at all.
TEST_F(ProgramFolderSetUp, AnIncompleteBuildIsRefusedBeforeAnythingIsMade) {
    dir.Write("build/bin/tavrel", "");
    dir.Write("build/bin/help.txt", "help");
    dir.Write("build/program_folder.txt", "program tavrel\nfile help.txt\nprogram wm8eutil\n");
    EXPECT_NE(Prepare(dir / "build/bin"), 0);
    EXPECT_THAT(output, HasSubstr("wm8eutil"));
    EXPECT_FALSE(std::filesystem::exists(program));
}

} // namespace
