/*
 * Drives the texture-restoring window and the Fast3d window through a fake UI, then checks the
 * messages shown and the files written. The fake UI takes its file, message and input answers from
 * queues and records every request and message. The fixture points the program folder, its temp
 * folder and the level-editor folder into a temporary directory and loads the built-in constants
 * before each test. StrPixFile and MetaFile give one object as exported and as edited, so the
 * restorer has exact, unsure and unpaired faces to handle. The Fast3d tests load a box, run each
 * operation, read the saved file back, and expect the first file to be loaded again.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tavrel/tools/mesh/dxf_restore.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/tools/mesh/dxf_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace dxf_testing;
using testing_support::TempDir;

namespace {

// A program folder, a level-editor folder and the built-in UI texts.
class MeshWindowTest : public ::testing::Test {
  protected:
    // The windows read their folders and UI texts from this state, so each test gets its own
    // folders inside the temporary directory.
    MeshWindowTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        TavrelState& state = State();
        state.ProgramTempFolder = dir.MakeFolder("program/Temp_Files");
        EXPECT_TRUE(CaricaCostanti(state.Constants.BuiltInConstants, kConstantsFromBuiltIn));
        state.Settings.CurrentTrleFolder.Set(dir.MakeFolder("trle"));
        dir.MakeFolder("trle/graphics/wads");
    }
    // The override is cleared so that later tests do not point at a temporary folder that has been
    // removed.
    ~MeshWindowTest() override { platform::SetProgramFolderOverride(""); }

    // The window is shown first so that the picture is of a laid-out window.
    static void SavePicture(QWidget& window, const QString& name) {
        window.show();
        testing_support::SaveWindowPicture(window, name);
    }

    StateScope scope;
    TempDir dir;
    platform::FakeUi ui;
};

// The wad tool's export of a small object and the mesh editor's file of the same object after an
// edit: the editor writes every face with its corners one place on (B, C, D, A).
const Point a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0}, e{0, 0, 1}, f{1, 0, 1}, g{5, 5, 5}, h{6, 6, 6};

// There are four layers, one for each face. The third layer is flipped and the triangle has order
// 2.
std::string StrPixFile() {
    return StrPixDxf({"TEXTUR_0001_1_0", "TEXTUR_0002_2_0", "FLIPED_0003_3_1", "TEXTUR_0004_1_0"},
                     {Quad("TEXTUR_0001_1_0", a, b, c, d), Triangle("TEXTUR_0002_2_0", a, b, e),
                      Quad("FLIPED_0003_3_1", b, f, e, a), Quad("TEXTUR_0004_1_0", d, c, f, e)});
}

// The same faces, the third with two corners moved (an unsure pair) and one new face.
std::string MetaFile() {
    // The fifth face, g h g h, shares no place with any export face, so it stays unpaired and
    // later gets the name TEXTUR_0000_0_0.
    return MetaDxf({Quad("", b, c, d, a), Triangle("", b, e, a), Quad("", g, h, a, b), Quad("", c, f, e, d),
                    Quad("", g, h, g, h)});
}

} // namespace

TEST_F(MeshWindowTest, RestorerWritesTheTexturedFileBesideTheEditedOne) {
    const std::string strPix = dir.Write("trle/graphics/wads/obj.dxf", StrPixFile());
    const std::string meta = dir.Write("edit/obj_meta.dxf", MetaFile());
    Dialog_TextureDxf window;
    // The answers are used in order: the first browse gets the export and the second gets the
    // edited file.
    ui.fileAnswers = {strPix, meta};
    window.Pul_SfogliaDfxStrPix_Click();
    window.Pul_SfogliaMetaSequoia_Click();
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[0].title, GetUiText(529));
    EXPECT_EQ(ui.fileRequests[1].title, "Load DXF File exported from MetaSequoia program");
    // The export browse starts in graphics\wads under the level-editor folder, and that part is
    // joined with backslashes.
    EXPECT_EQ(ui.fileRequests[0].initialFolder, dir / "trle" + "\\graphics\\wads");
    EXPECT_EQ(ui.fileRequests[0].filter, "DXF Files|*.dxf");
    EXPECT_EQ(window.Label_NomeFileMetaSequoia->text().toStdString(), meta);
    // Ticking unsure pairs lets the third face take a layer as well.
    SetChecked(window.Check_FacceDubbio, true);
    SavePicture(window, "texture_dxf");
    window.Pul_TextureDxf_Click();

    const std::string output = dir / "edit/obj_meta_RE_TEX.dxf";
    // If the file is missing, the recorded messages are printed to show why.
    ASSERT_TRUE(dir.Exists("edit/obj_meta_RE_TEX.dxf")) << testing::PrintToString(ui.Messages());
    const std::vector<std::string> messages = ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // One message only, made of two UI texts filled with the counts of this run.
    EXPECT_EQ(messages[0], GetUiText(347, output, "5", "4", "1") + GetUiText(348, "4", "3", "1", "1"));
    EXPECT_EQ(window.result(), QDialog::Accepted);

    // The output: the export's head, each textured layer once, the stored names of the faces.
    DxfMesh restored;
    // Both files are read with the same options, so the headers can be compared as a whole.
    ASSERT_TRUE(ReadDxfFile(output, restored, false, {}));
    DxfMesh original;
    ASSERT_TRUE(ReadDxfFile(strPix, original, false, {}));
    EXPECT_EQ(restored.Header, original.Header);
    std::vector<std::string> layers, faces;
    for (const DxfLayer& layer : restored.Layers) layers.push_back(layer.Name);
    for (const DxfFace& face : restored.Faces) faces.push_back(face.Layer.Name);
    // The layer list holds each export layer once, in the export's order. The fifth face's name
    // does not appear in it.
    EXPECT_EQ(layers, (std::vector<std::string>{"TEXTUR_0001_1_0", "TEXTUR_0002_2_0", "FLIPED_0003_3_1",
                                                "TEXTUR_0004_1_0"}));
    EXPECT_EQ(faces, (std::vector<std::string>{"TEXTUR_0001_1_0", "TEXTUR_0002_2_0", "FLIPED_0003_3_1",
                                               "TEXTUR_0004_1_0", "TEXTUR_0000_0_0"}));
    // Corners in the export's order.
    EXPECT_EQ(restored.Faces[0].Corners[0].X100, 0);
    // The edited file starts this face with b; X values of 0 and 100 hundredths show the corners
    // written back as a, b, as in the export.
    EXPECT_EQ(restored.Faces[0].Corners[1].X100, 100);
}

TEST_F(MeshWindowTest, RestorerRefusals) {
    const std::string strPix = dir.Write("s.dxf", StrPixFile());
    const std::string meta = dir.Write("m.dxf", MetaFile());
    // Far from the export: moving it onto the edited file would leave the 16-bit range.
    const std::string far =
        dir.Write("far.dxf", MetaDxf({Quad("", {300, 300, 300}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3})}));
    const std::string low = dir.Write(
        "low.dxf",
        StrPixDxf({}, {Quad("x", {-300, -300, -300}, {100, -300, -300}, {-250, -300, -300}, {-1, -1, -1})}));
    // Each case ticks the boxes, browses up to three files and then asks for the restore. It must
    // end with exactly one message, no acceptance and the export's faces untouched.
    const struct {
        std::vector<std::string> files; // StrPix, MetaSequoia, second StrPix ("" leaves one out)
        bool merge, moved;
        std::deque<platform::MsgResult> answers;
        std::string message;
    } cases[] = {
        {{"", "", ""}, false, false, {}, GetUiText(343)},
        {{strPix, "", ""}, false, false, {}, GetUiText(344)},
        {{strPix, meta, ""}, true, false, {}, GetUiText(345)},
        {{strPix, meta, strPix}, true, true, {platform::MsgResult::Cancel}, GetUiText(346)},
        {{low, far, ""}, false, true, {}, GetUiText(829)},
    };
    for (const auto& c : cases) {
        platform::FakeUi local;
        Dialog_TextureDxf window;
        SetChecked(window.Check_Merge, c.merge);
        SetChecked(window.Check_Spostato, c.moved);
        // The button that browses for a second export is shown only while merge is ticked.
        EXPECT_EQ(window.Pul_SfogliaStrip2->isHidden(), !c.merge);
        local.fileAnswers = {c.files[0], c.files[1], c.files[2]};
        window.Pul_SfogliaDfxStrPix_Click();
        window.Pul_SfogliaMetaSequoia_Click();
        window.Pul_SfogliaStrip2_Click();
        const DxfMesh before = window.StrPixMesh;
        // Messages from the browses are cleared, so only the restore's own message is counted.
        local.shown.clear();
        // Only the fourth case answers a message box, with Cancel.
        local.messageAnswers = c.answers;
        window.Pul_TextureDxf_Click();
        ASSERT_EQ(local.Messages().size(), 1u) << c.message;
        EXPECT_EQ(local.Messages()[0], c.message);
        EXPECT_NE(window.result(), QDialog::Accepted);
        EXPECT_EQ(window.StrPixMesh.Faces, before.Faces);
    }
    // Neither refused run leaves an output file beside its edited file.
    EXPECT_FALSE(dir.Exists("m_RE_TEX.dxf"));
    EXPECT_FALSE(dir.Exists("far_RE_TEX.dxf"));
}

TEST_F(MeshWindowTest, RestorerKeepsItsFilesWhenTheOutputCannotBeWritten) {
    const std::string strPix = dir.Write("s.dxf", StrPixFile());
    const std::string meta = dir.Write("m.dxf", MetaFile());
    // A folder that contains a file stands where the output file should go, so writing the output
    // fails.
    dir.MakeFolder("m_RE_TEX.dxf/in_the_way"); // a folder where the output should go
    Dialog_TextureDxf window;
    ui.fileAnswers = {strPix, meta};
    window.Pul_SfogliaDfxStrPix_Click();
    window.Pul_SfogliaMetaSequoia_Click();
    // The copy shows that the failed save leaves the loaded edited mesh unpaired and keeps its
    // path.
    const DxfMesh meshBefore = window.MetaMesh;
    window.Pul_TextureDxf_Click();
    ASSERT_EQ(ui.Messages().size(), 1u);
    // rfind at 0 checks that the message starts with this text; the path that follows is not
    // checked.
    EXPECT_EQ(ui.Messages()[0].rfind("ERROR trying to save dxf file in: ", 0), 0u);
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.MetaMesh.Faces, meshBefore.Faces); // not a face paired
    EXPECT_EQ(window.MetaPath(), meta);
}

TEST_F(MeshWindowTest, RestorerBadFileAndHelp) {
    Dialog_TextureDxf window;
    // The file starts a face entity and a colour code and then ends, so loading it fails with a
    // syntax error. The empty second answer cancels the next browse.
    ui.fileAnswers = {dir.Write("bad.dxf", "0\r\n3DFACE\r\n62\r\n1\r\n"), ""};
    window.Pul_SfogliaDfxStrPix_Click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1], "Syntax error loading file: " + (dir / "bad.dxf"));
    // After the failed load the label and the stored path are empty, so nothing from the bad file
    // is kept.
    EXPECT_TRUE(window.Label_FileStrPix->text().isEmpty());
    EXPECT_TRUE(window.StrPixPath().empty());
    window.Pul_SfogliaMetaSequoia_Click(); // cancelled: nothing changes
    EXPECT_EQ(ui.Messages().size(), 2u);

    // The launcher records the open request instead of opening anything.
    platform::RecordingLauncher launcher;
    window.Pul_Help_Click();
    // Help writes its text to a file in the program temp folder and opens that file once.
    EXPECT_EQ(dir.Read("program/Temp_Files/Info_texturizing_dxf_file.txt"), GetUiText(143));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
}

TEST_F(MeshWindowTest, Fast3dSetUpAndFrames) {
    Dialog_Fast3d window;
    window.ImpostaValori();
    // There are seven operations, each with its own frame, in the same order as the frames array
    // below.
    ASSERT_EQ(window.Combo_Operazione->count(), 7);
    EXPECT_EQ(window.Combo_Operazione->currentIndex(), 0);
    ASSERT_EQ(window.Combo_Gradi->count(), 8);
    EXPECT_EQ(window.Combo_Gradi->itemText(0).toStdString(), "+45 " + GetUiText(485));
    EXPECT_EQ(window.Combo_Gradi->itemText(3).toStdString(), "-90 " + GetUiText(485));
    // The last angle entry carries 0 as its data. The cancelled-save test picks it to type an
    // angle by hand.
    EXPECT_EQ(window.Combo_Gradi->itemData(7).toInt(), 0);
    EXPECT_EQ(window.Combo_Shining->count(), 32);
    EXPECT_TRUE(window.Opt_Turn_H->isChecked());
    EXPECT_TRUE(window.Opt_Mirror_X->isChecked());
    EXPECT_TRUE(window.Check_ResizeProportional->isChecked());
    EXPECT_EQ(window.Text_ResizeY->text(), "100 %");
    QGroupBox* frames[7] = {window.Frame_Info, window.Frame_Rotate, window.Frame_Move,
                            window.Frame_Size, window.Frame_Mirror, window.Frame_TextureSettings,
                            window.Frame_Merge};
    window.resize(640, 620);
    for (int op = 0; op < 7; ++op) {
        SelectListIndex(window.Combo_Operazione, op);
        // Frame k is visible only while operation k is selected, which ties the combo's order to
        // the array.
        for (int k = 0; k < 7; ++k) EXPECT_EQ(frames[k]->isHidden(), k != op) << op << "/" << k;
        SavePicture(window, QString("fast3d_%1").arg(op));
    }
    // Any text but 0 in a merge offset box ticks the move of the second mesh.
    window.Text_MoveY_Ext->setText("");
    EXPECT_TRUE(window.Check_MoveExtern->isChecked());
    // Proportional percentages.
    window.Text_ResizeX->setText("150");
    EXPECT_EQ(window.Text_ResizeY->text(), "150 %");
    EXPECT_EQ(window.Text_ResizeZ->text(), "150 %");
    // Without a mesh every operation refuses.
    window.Pul_Rotate_Click();
    window.Pul_Merger_Click();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(343), GetUiText(343)}));

    window.Pul_ShowImportDxf_Click();
    ASSERT_NE(window.ShownSettings(), nullptr);
    EXPECT_TRUE(window.ShownSettings()->isVisible());
    // The settings window opens visible, with its picture loaded.
    EXPECT_FALSE(window.ShownSettings()->Image1->pixmap().isNull());
    SavePicture(*window.ShownSettings(), "metasequoia_settings");
}

TEST_F(MeshWindowTest, Fast3dOperationsSaveAndReloadTheFirstFile) {
    // A box 10 x 20 x 5 units in the window's axes (file: X, -Z, Y).
    const std::string path =
        dir.Write("trle/graphics/wads/box.dxf",
                  StrPixDxf({"TEXTUR_0007_1_0"},
                            {Quad("TEXTUR_0007_1_0", {0, 0, 0}, {10, 0, 0}, {10, -5, 20}, {0, -5, 20})}));
    Dialog_Fast3d window;
    window.ImpostaValori();
    ui.fileAnswers = {path};
    window.Pul_ChooseDxf_Click();
    ASSERT_EQ(window.Fast3dMesh.FaceCount(), 1);
    // File X is 10 units, or 1000 hundredths. The window's Y is the file's Z (2000) and its Z is
    // the file's negated Y (500). The middle of Y is half of 2000.
    EXPECT_EQ(window.Label_SizeX->text(), "1000");
    EXPECT_EQ(window.Label_SizeY->text(), "2000");
    EXPECT_EQ(window.Label_SizeZ->text(), "500");
    EXPECT_EQ(window.Text_Middle_Y->text(), "1000");

    // Absolute sizes fill the boxes with the mesh's sizes; proportional editing follows.
    SelectListIndex(window.Combo_TipoValoriResize, 1);
    EXPECT_EQ(window.Text_ResizeZ->text(), "500");
    window.Text_ResizeX->setText("1500");
    // Trace: 1500 / 1000 = 1.5, so Y becomes 2000 x 1.5 = 3000 and Z becomes 500 x 1.5 = 750.
    EXPECT_EQ(window.Text_ResizeY->text(), "3000");
    EXPECT_EQ(window.Text_ResizeZ->text(), "750");

    struct Operation {
        const char* name;
        std::function<void()> run;
        std::function<void(const DxfMesh&)> check; // on the saved file
    };
    // Each operation saves to its own file, and the first file is loaded again afterwards, so
    // every operation starts from the original box.
    const std::vector<Operation> operations = {
        // +45 about Y: the corner at X 10, Z 0 goes to X 7.07, Z 7.07.
        {"Rotated", [&] { window.Pul_Rotate_Click(); },
         [](const DxfMesh& m) {
             EXPECT_EQ(m.Faces[0].Corners[1].X100, 707);
             EXPECT_EQ(m.Faces[0].Corners[1].Z100, 707);
         }},
        {"Moved", [&] { window.Pul_MoveMesh_Click(); }, [](const DxfMesh& m) { EXPECT_EQ(m.MinY, 256); }},
        {"Resized", [&] { window.Pul_ResizeMesh_Click(); },
         [](const DxfMesh& m) { EXPECT_EQ(m.SizeY, 3000); }},
        {"Mirrored", [&] { window.Pul_Mirroring_Click(); },
         [](const DxfMesh& m) { EXPECT_EQ(m.Faces[0].Layer.Name, "FLIPED_0007_4_0"); }},
        {"Flags", [&] { window.Pul_SetTextureSettings_Click(); },
         [](const DxfMesh& m) { EXPECT_EQ(m.Faces[0].Layer.TextureFlags, 15); }},
        {"Merged_box",
         [&] {
             // The loop has already queued the save answer at the back, so the second mesh's file
             // is pushed to the front for the browse.
             ui.fileAnswers.push_front(path);
             window.Pul_SfogliaExternMesh_Click();
             window.Pul_Merger_Click();
         },
         [](const DxfMesh& m) { EXPECT_EQ(m.FaceCount(), 2); }},
    };
    // These settings are read by later operations: a Y move of 256 hundredths, plus transparency
    // and shine index 3, which give the flag value 15.
    window.Text_MoveY->setText("256");
    SetChecked(window.Check_Transparent, true);
    SelectListIndex(window.Combo_Shining, 3);
    for (const Operation& op : operations) {
        // Clearing these makes back() and empty() refer to this operation's save alone.
        ui.shown.clear();
        ui.fileRequests.clear();
        const std::string out = dir / (std::string("out_") + op.name + ".dxf");
        ui.fileAnswers.push_back(out);
        op.run();
        ASSERT_FALSE(ui.fileRequests.empty()) << op.name;
        // The save suggests the loaded file's name with an underscore and the operation name
        // added.
        EXPECT_EQ(ui.fileRequests.back().fileName, std::string("box_") + op.name + ".dxf");
        EXPECT_EQ(ui.fileRequests.back().title, "Save dxf file");
        EXPECT_EQ(ui.Messages().back(), "Saved dxf ok") << op.name;
        // The first file is loaded again.
        EXPECT_EQ(window.Fast3dMesh.FaceCount(), 1) << op.name;
        EXPECT_EQ(window.Label_SizeX->text(), "1000") << op.name;
        DxfMesh saved;
        ASSERT_TRUE(ReadDxfFile(out, saved, false, {true, true})) << op.name;
        op.check(saved);
    }
}

TEST_F(MeshWindowTest, Fast3dCancelledSaveKeepsTheChange) {
    const std::string path =
        dir.Write("box.dxf", StrPixDxf({}, {Quad("x", {0, 0, 0}, {10, 0, 0}, {10, -5, 20}, {0, -5, 20})}));
    Dialog_Fast3d window;
    window.ImpostaValori();
    ui.fileAnswers = {path};
    window.Pul_ChooseDxf_Click();
    // A custom angle of 90.4 turns by 90 about Y; the save is cancelled.
    window.Combo_Gradi->setCurrentIndex(7);
    ui.inputAnswers = {"90.4"};
    // The empty answer cancels the save, yet the turned mesh stays in the window.
    ui.fileAnswers = {""};
    window.Pul_Rotate_Click();
    // Corner 1 was at X 10. After the turn it lies on the Z axis, with ten times the float residue
    // of the unit case in the RotatePoint test.
    EXPECT_FLOAT_EQ(window.Fast3dMesh.Faces[0].Corners[1].X, -4.371139e-07f);
    // The move works on the turned mesh, and its save gives a turned and moved file.
    window.Text_MoveX->setText("100");
    ui.fileAnswers = {dir / "both.dxf"};
    window.Pul_MoveMesh_Click();
    DxfMesh saved;
    ASSERT_TRUE(ReadDxfFile(dir / "both.dxf", saved, false, {true, true}));
    // Trace: the turned corner at X near 0 and Z 10 moves by 100 hundredths in X, giving X100 of
    // 100 and Z100 of 1000.
    EXPECT_EQ(saved.Faces[0].Corners[1].X100, 100);
    EXPECT_EQ(saved.Faces[0].Corners[1].Z100, 1000);
    // Not a number, or a size of 0 with absolute sizes: refused, nothing saved.
    ui.shown.clear();
    ui.inputAnswers = {"abc"};
    // The combo is still on index 7, so the input is asked for again.
    window.Pul_Rotate_Click();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"ERROR not valid decimal number"}));
    // An absolute size for an axis of size 0: refused.
    ui.fileAnswers = {
        dir.Write("flat.dxf", StrPixDxf({}, {Quad("x", {0, 0, 0}, {10, 0, 0}, {10, -5, 0}, {0, -5, 0})}))};
    window.Pul_ChooseDxf_Click();
    // Every file Z is 0 in this file, so the window's Y size is 0.
    ASSERT_EQ(window.Fast3dMesh.SizeY, 0);
    SelectListIndex(window.Combo_TipoValoriResize, 1);
    EXPECT_EQ(window.Text_ResizeY->text(), "0");
    ui.shown.clear();
    window.Pul_ResizeMesh_Click();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(831, GetUiText(500))}));
}

TEST_F(MeshWindowTest, Fast3dCoordinatesPastTheRangeAreSavedWithARemark) {
    const std::string path =
        dir.Write("box.dxf", StrPixDxf({}, {Quad("x", {0, 0, 0}, {10, 0, 0}, {10, -5, 20}, {0, -5, 20})}));
    Dialog_Fast3d window;
    window.ImpostaValori();
    ui.fileAnswers = {path, dir / "far.dxf"};
    window.Pul_ChooseDxf_Click();
    // Trace: the corner at X 10 units is 1000 hundredths, and 1000 + 32000 = 33000 is past 32767,
    // which is 330 units.
    window.Text_MoveX->setText("32000"); // the corner at X 10 goes to 330
    window.Pul_MoveMesh_Click();
    ASSERT_TRUE(dir.Exists("far.dxf"));
    // The file is still written, and the save message gets an extra remark.
    EXPECT_EQ(ui.Messages().back(), "Saved dxf ok\r\n\r\n" + GetUiText(832));
    // The first file is loaded again, so the window holds the unmoved box.
    EXPECT_EQ(window.Fast3dMesh.MaxX, 1000); // the loaded file again
    DxfMesh far;
    // The saved file, with its out-of-range corner, does not read back with these options.
    EXPECT_FALSE(ReadDxfFile(dir / "far.dxf", far, false, {true, true}));

    // A merge shift past the range is refused before anything changes.
    ui.shown.clear();
    ui.fileAnswers = {path};
    window.Pul_SfogliaExternMesh_Click();
    window.Text_MoveX_Ext->setText("32000");
    EXPECT_TRUE(window.Check_MoveExtern->isChecked());
    // The merge shift is checked before anything is merged, so after the refusal the mesh keeps
    // its single face.
    window.Pul_Merger_Click();
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{GetUiText(830)}));
    EXPECT_EQ(window.Fast3dMesh.FaceCount(), 1);
}
