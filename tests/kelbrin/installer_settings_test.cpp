/*
 * Builds the installer's fixed-width settings record, then runs VersionRestore over a synthesized
 * installation to load and rewrite that record. Load always runs the main settings first and the
 * installer settings second, so a missing or stale installer file is rebuilt from what the main
 * settings know. When neither knows a folder, the restore turns to the folder picker. FakePicker
 * stands in for that picker: it replays queued answers and records every question, so each test
 * can check what was asked and in which order. SettingsFile reads back what the restore left on
 * disk.
 */
#include "kelbrin/version_restore.h"
#include "shared/formats/installer_settings.h"

#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "shared/path_text.h"
#include "tests/kelbrin/restore_fixtures.h"
#include "tests/support/other_program_save.h"

#include <deque>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using kelbrin::InstallerSettings;
using kelbrin::VersionRestore;
using kelbrin_testing::RestoreWorld;
using ::testing::HasSubstr;

namespace {

// Pads `text` to the width of one record field; a longer text would be cut, so callers keep their
// paths shorter than the field.
std::string Field(std::string text, char pad) {
    text.resize(kelbrin::kInstallerTextWidth, pad);
    return text;
}

// What the picker was asked, and the answers it gives ("" for Cancel).
struct FakePicker {
    struct Request {
        std::string caption, start, mask;
        bool fileMode = false;
    };
    std::vector<Request> requests;
    std::deque<std::string> answers;

    // The lambda captures `this`, so the picker must outlive the window it returns. The fixture
    // declares `picker` before `restore` for this reason: the picker is built first and destroyed
    // last.
    kelbrin::RestoreWindow Window() {
        kelbrin::RestoreWindow window;
        window.AskPath = [this](std::string_view caption, std::string_view start, bool fileMode,
                                std::string_view mask, std::string& chosen) {
            requests.push_back({std::string(caption), std::string(start), std::string(mask), fileMode});
            // Answers are used front first, one per question. An empty answer, or an empty queue,
            // counts as Cancel and makes AskPath return false.
            const std::string answer = answers.empty() ? std::string() : answers.front();
            if (!answers.empty()) answers.pop_front();
            chosen = answer;
            return !answer.empty();
        };
        return window;
    }
};

class InstallerSettingsTest : public ::testing::Test {
  protected:
    // OwnFolder is set before loading. The && skips the installer settings whenever the main
    // settings fail to load.
    bool Load() {
        restore.OwnFolder = world.program;
        return restore.LoadMainSettings(world.program) && restore.LoadInstallerSettings();
    }
    // The tests compare this with "" to check that no installer file was written.
    std::string SettingsFile() const {
        return world.dir.Read("wine/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin");
    }

    RestoreWorld world;
    platform::FakeUi ui;
    FakePicker picker;
    VersionRestore restore{picker.Window()};
};

} // namespace

TEST(InstallerSettingsRecord, FieldsLieAtTheirOffsets) {
    InstallerSettings settings;
    settings.TrleFolder = "C:\\TRLE";
    settings.ProgramFolder = "C:\\Program Files\\Tavrel";
    settings.WadMergerFolder = "C:\\WM";
    settings.IgnoreWadMerger = true;
    settings.WadMergerExe = "C:\\WM\\WadMerger.exe";
    std::string bytes;
    ASSERT_TRUE(kelbrin::EncodeInstallerSettings(settings, bytes));
    // Three 256-byte folder fields, a 2-byte flag and a fourth 256-byte field: 3*256 + 2 + 256 =
    // 1026. Encoding pads the text with spaces.
    ASSERT_EQ(bytes.size(), 1026u);
    EXPECT_EQ(bytes.substr(0, 256), Field("C:\\TRLE", ' '));
    EXPECT_EQ(bytes.substr(256, 256), Field("C:\\Program Files\\Tavrel", ' '));
    EXPECT_EQ(bytes.substr(512, 256), Field("C:\\WM", ' '));
    // A true flag is written as the two bytes 0xFF 0xFF.
    EXPECT_EQ(bytes.substr(768, 2), std::string("\xFF\xFF", 2));
    EXPECT_EQ(bytes.substr(770), Field("C:\\WM\\WadMerger.exe", ' '));

    const InstallerSettings back = kelbrin::DecodeInstallerSettings(bytes);
    // Decoding keeps the field's padding, so the comparison trims it first.
    EXPECT_EQ(TrimNulls(back.ProgramFolder), settings.ProgramFolder);
    EXPECT_TRUE(back.IgnoreWadMerger);

    // A short file reads as empty fields; a path longer than its field is refused, not cut.
    const InstallerSettings shortFile = kelbrin::DecodeInstallerSettings("C:\\TRLE");
    EXPECT_EQ(TrimNulls(shortFile.TrleFolder), "C:\\TRLE");
    EXPECT_EQ(TrimNulls(shortFile.WadMergerExe), "");
    settings.WadMergerFolder = std::string(257, 'x');
    std::string error;
    EXPECT_FALSE(kelbrin::EncodeInstallerSettings(settings, bytes, &error));
    EXPECT_THAT(error, HasSubstr("WadMergerFolder"));
}

TEST_F(InstallerSettingsTest, AnExistingFileIsTakenAndRewrittenWithoutShortening) {
    world.WriteMainSettings(world.dir.MakeFolder("other trle"), "");
    // This is a record in the older form, padded with NULs, with a false flag. The main settings
    // above name a different level-editor folder, so the checks show that an existing installer
    // file takes precedence.
    std::string record = Field(world.trle, '\0') + Field(world.program, '\0') + Field(world.wadMerger, '\0') +
                         std::string(2, '\0') + Field(world.wadMerger + "/WadMerger.exe", '\0');
    world.dir.Write("wine/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin", record + "TAIL");

    ASSERT_TRUE(Load());
    EXPECT_EQ(TrimNulls(restore.Installer.TrleFolder), world.trle);
    EXPECT_EQ(TrimNulls(restore.Installer.WadMergerExe), world.wadMerger + "/WadMerger.exe");
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("\tTrle      = " + world.trle + "\r\n"));
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("\tTavrel    = " + world.program + "\r\n"));
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("\tTestIgnoraWadMerge=False\r\n"));
    EXPECT_TRUE(picker.requests.empty());

    const std::string written = SettingsFile();
    // 1026 bytes of record plus the 4-byte "TAIL" make 1030. The fields are rewritten with space
    // padding, and the bytes past the record are copied through unchanged.
    ASSERT_EQ(written.size(), 1030u);
    EXPECT_EQ(written.substr(0, 256), Field(world.trle, ' '));
    EXPECT_EQ(written.substr(1026), "TAIL");
}

// Another program saves the file with bytes past the record while the rewrite waits for it: they stay.
TEST_F(InstallerSettingsTest, ATailAnotherProgramSavesWhileTheRewriteWaitsStays) {
    world.WriteMainSettings(world.dir.MakeFolder("other trle"), "");
    const std::string record = Field(world.trle, '\0') + Field(world.program, '\0') +
                               Field(world.wadMerger, '\0') + std::string(2, '\0') +
                               Field(world.wadMerger + "/WadMerger.exe", '\0');
    const std::string file =
        world.dir.Write("wine/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin", record);
    {
        testing_support::OtherProgramSave other(file, record + "THEIRS");
        // The other program holds the file before Load starts and saves record + "THEIRS" 200 ms
        // later. Landed confirms that save happened before the restore wrote its own.
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        ASSERT_TRUE(Load());
        ASSERT_TRUE(other.Landed());
    }
    const std::string written = SettingsFile();
    // 1026 + 6 bytes of "THEIRS" = 1032. The restore's record replaces only the first 1026 bytes.
    ASSERT_EQ(written.size(), 1032u);
    EXPECT_EQ(written.substr(0, 256), Field(world.trle, ' '));
    EXPECT_EQ(written.substr(1026), "THEIRS");
}

TEST_F(InstallerSettingsTest, TheLevelEditorFolderIsAskedForWhenNoSettingKnowsIt) {
    world.WriteMainSettings(world.dir / "gone", world.wadMerger + "/WadMerger.exe");
    // Each Load call uses up one answer, and `requests` keeps growing across calls. The three
    // answers are: Cancel, a folder without tomb4.exe, and finally the real folder.
    picker.answers = {"", world.dir.MakeFolder("not a trle"), world.trle};

    EXPECT_FALSE(Load()); // cancelled
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].caption, "Select TRLE folder used with Zarnak");
    EXPECT_EQ(picker.requests[0].start, "c:");
    EXPECT_FALSE(picker.requests[0].fileMode);
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("User hit cancel"));
    // A cancelled or refused choice writes no installer file.
    EXPECT_EQ(SettingsFile(), "");

    EXPECT_FALSE(Load()); // a folder without tomb4.exe
    EXPECT_THAT(restore.RestoreLogText, HasSubstr("This is not a real TRLE folder"));
    EXPECT_EQ(restore.RestoreErrorCount, 1);
    EXPECT_EQ(SettingsFile(), "");

    EXPECT_TRUE(Load());
    EXPECT_EQ(restore.Installer.TrleFolder, world.trle);
    EXPECT_EQ(TrimNulls(kelbrin::DecodeInstallerSettings(SettingsFile()).TrleFolder), world.trle);
}

TEST_F(InstallerSettingsTest, WadMergerIsRecordedOnlyWhenFoundByItsName) {
    struct Case {
        std::vector<std::string> programs; // in the folder that the settings name
        std::string expected;              // file name taken; "" for none
    };
    const std::vector<Case> cases = {
        {{"aaa.exe", "MyMerger.exe", "zzz.exe"}, "MyMerger.exe"},
        {{"tool.exe", "other.exe"}, ""},
        {{}, ""},
    };
    // SCOPED_TRACE runs before the increment, so the trace shows 0, 1 and 2. The folders are named
    // merger1, merger2 and merger3.
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(k);
        // Removing the installer file makes each case rebuild its record from the main settings,
        // not reuse the previous case's record.
        std::filesystem::remove(world.wine +
                                "/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin");
        const std::string folder = world.dir.MakeFolder("merger" + std::to_string(++k));
        for (const auto& p : c.programs) world.dir.Write("merger" + std::to_string(k) + "/" + p, "exe");
        world.WriteMainSettings(world.trle, folder); // an older setting: the folder alone
        ASSERT_TRUE(Load());
        EXPECT_EQ(TrimNulls(restore.Installer.WadMergerFolder), folder);
        EXPECT_EQ(TrimNulls(restore.Installer.WadMergerExe),
                  c.expected.empty() ? "" : folder + "/" + c.expected);
        EXPECT_FALSE(restore.Installer.IgnoreWadMerger);
    }
    EXPECT_TRUE(picker.requests.empty());
}

TEST_F(InstallerSettingsTest, WithoutWadMergerItsFilesAreSkipped) {
    world.WriteMainSettings(world.trle, "");
    // The first Load gets Cancel for WadMerger. Load still succeeds, but sets IgnoreWadMerger and
    // stores it in the file.
    picker.answers = {"", world.wadMerger + "/WadMerger.exe"};

    ASSERT_TRUE(Load());
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].caption, "Select the WadMerger program, please");
    EXPECT_TRUE(picker.requests[0].fileMode);
    EXPECT_EQ(picker.requests[0].mask, "*.exe");
    EXPECT_TRUE(restore.Installer.IgnoreWadMerger);
    EXPECT_TRUE(kelbrin::DecodeInstallerSettings(SettingsFile()).IgnoreWadMerger);
    tavrel::VersionFileEntry entry;
    bool refused = false;
    ASSERT_TRUE(tavrel::ParseVersionFileLine("<WAD_MERGER>\\TR4Objects.dat", entry, refused));
    // While WadMerger is ignored, a line tagged <WAD_MERGER> expands to an empty path.
    EXPECT_EQ(restore.ExpandPathTags(entry), "");

    // Without the file the next run asks again; the chosen program gives the folder and the name.
    std::filesystem::remove(world.wine + "/drive_c/Program Files/InstallerForZarnak/Settings_installer.bin");
    ASSERT_TRUE(Load());
    // The folder is the parent of the chosen program. The program itself is stored whole in
    // WadMergerExe.
    EXPECT_EQ(TrimNulls(restore.Installer.WadMergerFolder), world.wadMerger);
    EXPECT_EQ(TrimNulls(restore.Installer.WadMergerExe), world.wadMerger + "/WadMerger.exe");
    EXPECT_EQ(restore.ExpandPathTags(entry), world.wadMerger + "/TR4Objects.dat");
}
