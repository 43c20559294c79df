// The sample level-editor folder on its own is enough to try every wad, sprite and icon tool: each
// window opens the sample's file from the folder it starts its file dialog in and does its main
// job on it. The sample's wad and swd are what make_sample_wads writes now.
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

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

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

    // Answers the next file dialog with the sample file `name` of the folder the dialog starts in,
    // which must be the sample's wads folder.
    void Choose(const std::string& name) { world.ui.fileAnswers.push_back(world.wads + "/" + name); }
    void ExpectDialogStartedInWads() {
        ASSERT_FALSE(world.ui.fileRequests.empty());
        EXPECT_EQ(Slashes(world.ui.fileRequests.back().initialFolder), world.wads);
    }
    static void SavePicture(QWidget& window, const char* name) {
        window.show();
        QApplication::processEvents();
        frame_testing::SaveWindowPicture(window, name);
    }

    wad_testing::WadWorld world;
};

} // namespace

TEST(SampleFolder, WadAndSwdAreWhatTheGeneratorWrites) {
    testing_support::TempDir dir;
    const std::string out = dir.MakeFolder("out");
    const std::string command =
        std::string("'") + SUITE_MAKE_SAMPLE_WADS + "' '" + SUITE_PROGRAM_DIR + "/setfont.bin' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"sample.wad", "sample.swd"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Bytes(out + "/" + name) == Bytes(kSample + "/graphics/wads/" + name));
    }
}

TEST_F(SampleFolderTest, AnimationWatcherAndFixerShowTheSampleWad) {
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    Choose("sample.wad");
    watcher.Pul_ScegliFile_Click();
    ExpectDialogStartedInWads();
    EXPECT_EQ(Slashes(State().MainWad.WadPath), world.wads + "/sample.wad");
    EXPECT_TRUE(watcher.Combo_Slot->currentText().endsWith(": LARA"));
    EXPECT_EQ(watcher.List_Animazioni->count(), 3);
    SavePicture(watcher, "sample_animation_watcher");
    watcher.close();

    // The fixer's first view lists the one faulty animation: ANIMATING1's that leads into the
    // character's.
    Dialog_AnimEditor fixer;
    fixer.ImpostaValori();
    Choose("sample.wad");
    fixer.Pul_ChooseWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(fixer.List_Anim->count(), 1);
    EXPECT_TRUE(fixer.List_Anim->item(0)->text().startsWith("  27"));
    EXPECT_TRUE(fixer.List_Anim->item(0)->text().endsWith("Invalid Next Animation Index"));
    SavePicture(fixer, "sample_animation_fixer");
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
}

TEST_F(SampleFolderTest, SkinRemappingRemapsTheSampleCharacter) {
    const std::string wad = world.wads + "/sample.wad";
    const std::string before = Bytes(wad);
    Dialog_RemapSkin window;
    window.ImpostaValori();
    Choose("sample.wad");
    window.Pul_SfogliaWad_Click();
    ExpectDialogStartedInWads();
    EXPECT_EQ(window.Combo_LaraSkin->currentText(), "LARA_SKIN");
    window.Pul_Start_Click();
    ASSERT_FALSE(world.ui.Messages().empty());
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(245)); // neither errors nor warnings
    EXPECT_GT(window.Remapper().Stats.JointsElaborated, 0);
    EXPECT_TRUE(Bytes(wad) != before);
    EXPECT_TRUE(Bytes(world.wads + "/sample_OLD_1.wad") == before);
    SavePicture(window, "sample_skin_remapping");
}

TEST_F(SampleFolderTest, SpriteToolsAndFontEditorOpenTheSampleSwd) {
    Dialog_Sprite formatter;
    formatter.ImpostaValori();
    Choose("sample.swd");
    formatter.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(formatter.Combo_Sprites->count(), 3);
    EXPECT_EQ(formatter.Combo_Sprites->itemText(0), "35: DEFAULT_SPRITES  Textures=4");
    formatter.close();

    Dialog_EditorSprite editor;
    editor.ImpostaValori();
    Choose("sample.swd");
    editor.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(editor.Combo_Texture->count(), 4);
    const QImage sprite = editor.Picture1->Image();
    ASSERT_EQ(sprite.size(), QSize(64, 64));
    EXPECT_NE(sprite.pixel(32, 32), qRgb(255, 0, 255)); // the ring's centre is drawn
    EXPECT_EQ(sprite.pixel(0, 0), qRgb(255, 0, 255));   // its corner is transparent
    SavePicture(editor, "sample_sprite_editor");
    editor.close();

    // The font editor reads the formatting block stored in the font slot: the shipped one.
    Dialog_FontEditor font;
    ASSERT_TRUE(font.ImpostaValori());
    State().Font = FontFormatting{};
    Choose("sample.swd");
    font.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_TRUE(SerializeFontFormatting(State().Font) == Bytes(world.program + "/setfont.bin"));
    SavePicture(font, "sample_font_editor");
}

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
    EXPECT_TRUE(Bytes(world.trle + "/tomb4_icon_backup.exe") == before);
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
