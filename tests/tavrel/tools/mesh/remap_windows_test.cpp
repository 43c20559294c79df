/*
 * Tests for the skin-remapping window and its helper windows: manual hair, vertex viewer,
 * reference picture and MetaSequoia settings. The tests call their click handlers directly inside
 * a temporary level-editor world. The fixture's WadWorld supplies the folders, the slot names,
 * recorded file-dialog answers, shown messages and launched programs. Each step queues answers in
 * world.ui before a click and then checks what was shown, written or launched. Open writes a
 * character wad and loads it through Browse into State().RemapWad, which the windows opened later
 * in the same test then read.
 */
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_hairmanuall.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_showvertices.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/mesh/character_wad.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace tavrel;
using remap_testing::CharacterWad;

namespace {

class RemapWindowTest : public ::testing::Test {
  protected:
    // Slot names make the slot lists show names such as HAIR and LARA_SCREAM, and the TEMP_LOGs
    // folder is where Show Log writes RemappingSkinLog.txt.
    RemapWindowTest() {
        world.SetSlots(remap_testing::CharacterSlotNames());
        world.scope.state().TrleLogFolder = world.dir.MakeFolder("trle/TEMP_LOGs");
    }

    // Showing the window and running pending events lays it out before its picture is taken.
    static void SavePicture(QWidget& window, const QString& name) {
        window.show();
        QApplication::processEvents();
        frame_testing::SaveWindowPicture(window, name);
    }

    // The window with the character wad loaded through Browse.
    void Open(Dialog_RemapSkin& window, const CharacterWad& wad = CharacterWad()) {
        // The file answer must be queued before the Browse click, because the click's file dialog
        // takes the next queued answer; ImpostaValori comes first so the window has its defaults
        // before loading.
        path = world.WriteWad("lara.wad", wad.b);
        window.ImpostaValori();
        world.ui.fileAnswers = {path};
        window.Pul_SfogliaWad_Click();
    }

    // Temporary folder, shared state scope, recorded UI and recorded launcher that every test
    // works through.
    wad_testing::WadWorld world;
    // Path of the wad written by the latest Open, checked against the window's label and the saved
    // state.
    std::string path;
};

} // namespace

TEST_F(RemapWindowTest, OpensWithItsDefaultsAndLoadsTheWadIntoTheSlotLists) {
    Dialog_RemapSkin window;
    window.ImpostaValori();
    EXPECT_EQ(window.windowTitle(), " Remapping of Lara's Skin object");
    EXPECT_FALSE(window.Pul_Start->isEnabled());
    EXPECT_FALSE(window.Pul_ShowLog->isEnabled());
    EXPECT_TRUE(window.Check_Backup->isChecked());
    EXPECT_TRUE(window.Opt_Automatic->isChecked());
    // The list runs from ±1 at index 0 to ±48 at index 47, so the default ±8 is index 7.
    ASSERT_EQ(window.Combo_Tollerance->count(), 48);
    EXPECT_EQ(window.Combo_Tollerance->itemText(0), "-1 / +1");
    EXPECT_EQ(window.Combo_Tollerance->itemText(47), "-48 / +48");
    EXPECT_EQ(window.Combo_Tollerance->currentText(), "-8 / +8");
    EXPECT_EQ(window.Combo_TipoHair->currentText().toStdString(), GetUiText(78));

    // Two moveables of the skin slot: the later one is chosen; the swap joint list stays empty.
    CharacterWad wad;
    wad.AddSlot(8, {remap_testing::MakeMesh({{1, 1, 1}})});
    Open(window, wad);
    EXPECT_TRUE(window.Pul_Start->isEnabled());
    EXPECT_EQ(window.Label_NomeWad->text().toStdString(), path);
    EXPECT_EQ(window.Label_InfoOperazione->text(), "Loaded wad file: lara.wad");
    EXPECT_EQ(window.Combo_LaraSkin->count(), 6);
    EXPECT_EQ(window.Combo_LaraSkin->currentIndex(), 5);
    EXPECT_EQ(window.Combo_HairSlot->currentText(), "HAIR");
    EXPECT_EQ(window.Combo_SlotLaraScream->currentText(), "LARA_SCREAM");
    EXPECT_EQ(window.Combo_LaraSwapJoint->currentIndex(), -1);
    // Choosing a swap joint ticks the joint-remap box on its own.
    SelectListIndex(window.Combo_LaraSwapJoint, 4);
    EXPECT_TRUE(window.Check_RemapLaraJoint->isChecked());

    // A file that is no wad changes nothing; a wad without a hair slot leaves its list unchosen.
    const std::string junk = world.dir.Write("trle/graphics/wads/junk.wad", "not a wad");
    world.ui.fileAnswers = {junk};
    window.Pul_SfogliaWad_Click();
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Error trying to load: " + junk));
    EXPECT_EQ(window.Label_InfoOperazione->text(), "Error on loading wad");
    EXPECT_EQ(window.Label_NomeWad->text().toStdString(), path);
    // The failed load leaves the previously loaded wad in the shared state as well as in the
    // label.
    EXPECT_EQ(State().RemapWad.WadPath, path);
    // Renumbering moveable 30 to 31 is how this test builds the wad without a hair slot.
    CharacterWad bald;
    for (auto& m : bald.b.Moveables)
        if (m.ObjectId == 30) m.ObjectId = 31;
    Open(window, bald);
    EXPECT_EQ(window.Combo_HairSlot->currentIndex(), -1);
}

// A successful run shows text 245, rewrites the wad and keeps the old bytes in lara_OLD_1.wad.
TEST_F(RemapWindowTest, StartRunsTheRemappingAndShowLogOpensItsLog) {
    Dialog_RemapSkin window;
    Open(window);
    const std::string before = ReadWholeFile(path);
    window.Pul_Start_Click();
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(245));
    // Text 248 filled with "0" and "0" is the run summary that the character wad produces.
    EXPECT_EQ(window.Label_InfoOperazione->text().toStdString(), GetUiText(248, "0", "0"));
    EXPECT_FALSE(window.Pul_Start->isEnabled());
    EXPECT_TRUE(window.Pul_ShowLog->isEnabled());
    EXPECT_NE(ReadWholeFile(path), before);
    EXPECT_EQ(ReadWholeFile(world.wads + "/lara_OLD_1.wad"), before);
    SavePicture(window, "remap_skin");

    window.Pul_ShowLog_Click();
    const std::string log = world.trle + "/TEMP_LOGs/RemappingSkinLog.txt";
    // The written log must match exactly what the remapper composes.
    EXPECT_EQ(ReadWholeFile(log), window.Remapper().ComposeLogFile());
    ASSERT_FALSE(world.launcher.calls.empty());
    EXPECT_EQ(world.launcher.calls.back().program, log);
    // A log that cannot be written says so, and nothing is opened.
    world.scope.state().TrleLogFolder = world.dir.Write("trle/not_a_folder", "x");
    // The launch count is taken so the failed attempt can be shown to open nothing.
    const size_t opened = world.launcher.calls.size();
    world.ui.shown.clear();
    window.Pul_ShowLog_Click();
    EXPECT_EQ(world.ui.Messages(),
              std::vector<std::string>{GetUiText(740, world.trle + "/not_a_folder/RemappingSkinLog.txt")});
    EXPECT_EQ(world.launcher.calls.size(), opened);

    // A run on a wad whose joints lack partners ends with the error message.
    Open(window);
    WadRecord& wad = State().RemapWad;
    // Moving ten vertices of one of the character's meshes far away (-9000 on every axis) leaves
    // joints without partners, so the debug-mode run ends with text 247.
    wad.Meshes[size_t(OwnMeshOrdinal(wad, 1, 1))].Vertices.assign(10, {-9000, -9000, -9000});
    SetChecked(window.Check_DebugMode, true);
    window.Pul_Start_Click();
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(247));
}

TEST_F(RemapWindowTest, ManualToolsHelpAndReferencePicture) {
    Dialog_RemapSkin window;
    window.ImpostaValori();
    // Before any wad is loaded, the manual hair button only shows text 315.
    window.Pul_SetHairHole_Click();
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(315));
    Open(window);
    SetChecked(window.Check_AlignHair, true);
    // The manual hair window is replaced by a function that stores eight pairs with head vertices
    // 10 to 17 and reports success.
    window.RunManualHairTools = [] {
        ManualHairSettings& hair = State().ManualHair;
        hair.HairType = 1;
        hair.PairCount = 8;
        for (int k = 0; k < 8; ++k) hair.HairPairs[size_t(k)] = {HairGameVertices(1)[size_t(k)], 10 + k};
        hair.ManualHairSet = true;
        return true;
    };
    window.Pul_SetHairHole_Click();
    // The pairs appear as letters A to H with their head vertices, and storing them switches the
    // window to manual hair, clears hair alignment and selects hair type 1.
    EXPECT_EQ(window.Label_InfoHairData->text(), "A=10 B=11 C=12 D=13 E=14 F=15 G=16 H=17");
    EXPECT_TRUE(window.Opt_ManualHair->isChecked());
    EXPECT_FALSE(window.Check_AlignHair->isChecked());
    EXPECT_EQ(window.Combo_TipoHair->currentIndex(), 1);

    window.Pul_Help_Click();
    EXPECT_TRUE(
        world.ui.ShowedMessageContaining("ERROR: missing file \"help_remap_skin.txt\" in Tavrel folder"));
    // When both help files exist, the MY_ copy is the one opened; the name is lowercased so the
    // comparison ignores case.
    world.dir.Write("program/help_remap_skin.txt", "help");
    world.dir.Write("program/MY_help_remap_skin.txt", "mine");
    window.Pul_Help_Click();
    ASSERT_FALSE(world.launcher.calls.empty());
    EXPECT_EQ(QString::fromStdString(GetFileName(world.launcher.calls.back().program)).toLower(),
              "my_help_remap_skin.txt");

    // The reference picture window starts with its image loaded, and saving it succeeds in the
    // program folder but fails with a message in a folder that does not exist.
    Dialog_ShowImage picture;
    EXPECT_FALSE(picture.Picture1->pixmap().isNull());
    SavePicture(picture, "remap_show_image");
    world.ui.fileAnswers = {world.program + "/Skin_References.bmp"};
    picture.Pul_Salva_Click();
    EXPECT_FALSE(QImage(QString::fromStdString(world.program + "/Skin_References.bmp")).isNull());
    world.ui.fileAnswers = {world.program + "/missing/Skin_References.bmp"};
    picture.Pul_Salva_Click();
    EXPECT_TRUE(world.ui.ShowedMessageContaining("Error trying to save the image: "));

    Dialog_ShowMetaSequoia settings;
    SavePicture(settings, "remap_show_metasequoia");
}

TEST_F(RemapWindowTest, HairManuallStoresPairsAndWritesReports) {
    Dialog_RemapSkin remap;
    Open(remap);
    Dialog_HairManuall window;
    window.ImpostaValori();
    EXPECT_TRUE(window.Frame_Adulta->isVisibleTo(&window));
    SavePicture(window, "remap_hair_adult");
    // Hair type 1 shows the young frame in place of the adult one.
    SelectListIndex(window.Combo_TipoHair, 1);
    EXPECT_TRUE(window.Frame_Giovane->isVisibleTo(&window));
    EXPECT_FALSE(window.Frame_Adulta->isVisibleTo(&window));
    for (int k = 0; k < 8; ++k) window.Text_Young[size_t(k)]->setText(QString::number(100 + k));
    SavePicture(window, "remap_hair_young");
    window.Pul_Ok_Click();
    EXPECT_TRUE(window.ExitValue);
    const ManualHairSettings& hair = State().ManualHair;
    EXPECT_TRUE(hair.ManualHairSet);
    ASSERT_EQ(hair.PairCount, 8);
    // Game vertices the young type pairs with boxes A to H, in that order.
    const int32_t game[8] = {68, 69, 70, 71, 76, 77, 78, 79};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(hair.HairPairs[size_t(k)].GameVertex, game[k]);
        EXPECT_EQ(hair.HairPairs[size_t(k)].HeadVertex, 100 + k);
    }
    // A new window starts from the stored pairs, so box H shows 107.
    Dialog_HairManuall again;
    again.ImpostaValori();
    EXPECT_EQ(again.Text_Young[7]->text(), "107");
    // Switching to the adult type shows its own boxes, which are empty.
    SelectListIndex(again.Combo_TipoHair, 0);
    EXPECT_EQ(again.Text_Adult[0]->text(), "");

    // A letter in box C stops Ok there: A and B are stored.
    again.Text_Adult[0]->setText("5");
    again.Text_Adult[1]->setText("6");
    again.Text_Adult[2]->setText("x");
    again.Text_Adult[3]->setText("8");
    again.Pul_Ok_Click();
    EXPECT_FALSE(again.ExitValue);
    EXPECT_EQ(hair.HairPairs[0].HeadVertex, 5);
    EXPECT_EQ(hair.HairPairs[1].HeadVertex, 6);
    EXPECT_EQ(hair.HairPairs[2].HeadVertex, 102);
    EXPECT_EQ(hair.HairPairs[0].GameVertex, 68); // the adult game vertices come only with all four

    // The reports land in Temp_Files and are opened.
    again.Pul_ShowListMeshStrpix_Click();
    const std::string strPix = world.program + "/Temp_Files/StrPix_Indices_LARA_SKIN_lara.txt";
    EXPECT_NE(ReadWholeFile(strPix).find("S14 mesh = 15 (StrPix index)\r\n"), std::string::npos);
    EXPECT_EQ(world.launcher.calls.back().program, strPix);
    again.Pul_ShowMeshOffset_Click();
    EXPECT_NE(
        ReadWholeFile(world.program + "/Temp_Files/Offset_Table_lara.txt").find("S14 and J14 meshes: x=   0"),
        std::string::npos);
}

TEST_F(RemapWindowTest, VertexViewerListsTheHeadAndItsEdges) {
    Dialog_RemapSkin remap;
    Open(remap);
    Dialog_ShowVertices window;
    window.ImpostaValori();
    EXPECT_EQ(window.Combo_LaraSkin->currentText(), "LARA_SKIN");
    EXPECT_EQ(window.Combo_Mesh->currentText(), "S14");
    EXPECT_FALSE(window.Label_NoHead->isVisibleTo(&window));
    // The S14 mesh of LARA_SKIN has 45 vertices, shown with index and X, Y, Z columns.
    ASSERT_EQ(window.List_Vertici->count(), 45);
    EXPECT_EQ(window.List_Vertici->item(41)->text(), "[ 41] X=  11     Y= 247     Z= -36");
    SavePicture(window, "remap_show_vertices");
    // Mesh index 3 has no head, so the no-head label appears and the list shows its 12 vertices.
    SelectListIndex(window.Combo_Mesh, 3);
    EXPECT_TRUE(window.Label_NoHead->isVisibleTo(&window));
    EXPECT_EQ(window.List_Vertici->count(), 12);

    // Copy puts the label's minimum values on the clipboard, and Export writes the list under the
    // mesh and slot names.
    window.Pul_CopyMinimi_Click();
    EXPECT_EQ(world.ui.clipboard, window.Label_Minimi->text().toStdString());
    window.Pul_ExportList_Click();
    const std::string list = world.program + "/Temp_Files/Vertices_S3_LARA_SKIN.txt";
    EXPECT_TRUE(StartsWithText(ReadWholeFile(list), "Vertices of S3 mesh of LARA_SKIN\r\n"));
    // Command1 counts the vertices lying on edges and reports them in a message.
    window.Command1_Click();
    EXPECT_EQ(world.ui.Messages().back(), "Vertices on edges =12");

    // The scream slot's meshes without the dummies; a slot without meshes keeps the one chosen.
    SelectListIndex(window.Combo_LaraSkin, 2);
    EXPECT_EQ(window.Combo_Mesh->count(), 1);
    // With slot 4 emptied, choosing it shows a message and puts the choice back to slot index 2.
    State().RemapWad.Moveables[4].NumMeshes = 0;
    SelectListIndex(window.Combo_LaraSkin, 4);
    EXPECT_EQ(world.ui.Messages().back(), "In LARA_HEAD_X slot there is no mesh");
    EXPECT_EQ(window.Combo_LaraSkin->currentIndex(), 2);
}
