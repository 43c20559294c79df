// The sample level-editor folder on its own is enough to try the icon replacer, and its stand-in
// game executable never hides a real one.
#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/wad/anim_fixer.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tavrel/tools/wad/font_block.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace tavrel;

namespace {

const std::string kSample = std::string(SUITE_SOURCE_DIR) + "/data/sample_trle";

std::string Bytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

// A copy of the sample folder, as scripts/run.sh makes it (with the built tomb4.exe), loaded as
// the current level-editor folder with its own objects.h.
class SampleFolderTest : public ::testing::Test {
  protected:
    SampleFolderTest() {
        std::filesystem::copy(kSample, world.trle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(SUITE_SAMPLE_TOMB4, world.trle + "/tomb4.exe",
                                   std::filesystem::copy_options::overwrite_existing);
        world.dir.Write("program/setfont.bin", Bytes(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin"));
        world.scope.state().TrleLogFolder = world.dir.MakeFolder("trle/TEMP_LOGs");
        EXPECT_TRUE(ReadObjectsH(world.trle + "/objects.h"));
    }

    wad_testing::WadWorld world;
};

} // namespace

TEST_F(SampleFolderTest, IconReplacerWritesTheSampleExecutablesIcon) {
    const std::string exe = world.trle + "/tomb4.exe";
    const std::string before = Bytes(exe);
    std::string text;
    EXPECT_EQ(IdentifyTomb4Exe(exe, text), 1);
    Dialog_Icona window;
    window.ImpostaValori();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_EQ(window.Label_Size->text(), "32x32");
    window.Picture_Icona->Image().fill(qRgb(200, 40, 40));
    window.show();
    window.Pul_ReplaceIcona_Click();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_FALSE(window.isVisible());
    const std::string after = Bytes(exe);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(Bytes(world.trle + "/tomb4_icon_backup1.exe") == before);
    // Only the icon's colour table, pixels and mask changed: the program's icon image, whose
    // header stays in front of them.
    constexpr size_t kColours = 0xC0330, kEnd = 0xC0B30 + 128;
    EXPECT_TRUE(after.substr(0, kColours) == before.substr(0, kColours));
    EXPECT_TRUE(after.substr(kEnd) == before.substr(kEnd));
    EXPECT_TRUE(after.substr(kColours, kEnd - kColours) != before.substr(kColours, kEnd - kColours));
    EXPECT_EQ(after.substr(kColours - 40, 4), std::string("\x28\0\0\0", 4)); // the image header
    EXPECT_EQ(IdentifyTomb4Exe(exe, text), 1);
}

// The stand-in reads as a release-1 build: a loaded folder keeps it while the engine folder has no
// game executable, and takes the engine folder's one (here a prepared release-2 build) over it.
TEST_F(SampleFolderTest, TheStandInExecutableGivesWayToTheEngineFoldersOne) {
    const std::string exe = world.trle + "/tomb4.exe";
    const std::string standIn = Bytes(exe);
    world.dir.MakeFolder("program/zarnak");
    UpdateTrleEngineFiles(world.trle);
    EXPECT_TRUE(Bytes(exe) == standIn);

    std::string game(kTomb4SizeRelease2, '\x5a');
    game[kTomb4ReleaseOffset] = char(4952 & 0xff);
    game[kTomb4ReleaseOffset + 1] = char(4952 >> 8);
    game.replace(kTomb4LibraryNameOffset, kEngineLibraryName.size(), kEngineLibraryName);
    world.dir.Write("program/zarnak/tomb4.exe", game);
    UpdateTrleEngineFiles(world.trle);
    EXPECT_TRUE(Bytes(exe) == game);
}
