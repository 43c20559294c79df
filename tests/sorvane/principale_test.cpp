/*
 * Drives the Principale window over the SorvaneRun fixture's wine drive, which holds a project and
 * its map. The main test loads the project through the fake file dialog, checks the facts each
 * alignment choice shows, and cancels a repair before converting. It then opens the log and closes
 * the window. Answers for dialogs and messages are queued in ui before the click that asks for
 * them, while ui.shown and launcher record what the window showed and launched. The other tests
 * check that a long path leaves the window's size alone, that no button is covered at the opening
 * size, and that the bundled sample project converts.
 */
#include "platform/qt/qt_text.h"
#include "sorvane/principale.h"
#include "tests/sorvane/sorvane_run.h"
#include "tests/support/window_checks.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane_test;

namespace {

std::string Text(const QLabel* label) {
    return platform::FromQString(label->text());
}

// Saves a picture of the window for a person to look at.
void Grab(QWidget& w, const char* name) {
    // chopped(4) drops the four characters ".png", so the picture is saved under the bare name.
    EXPECT_TRUE(testing_support::SaveWindowPicture(w, QString(name).chopped(4))) << name;
}

} // namespace

TEST_F(SorvaneRun, WindowLoadsConvertsAndWritesTheLog) {
    WriteMap(MarkedMap(256, 512));
    WriteProject({Tail(96, 200, 31, 31)});
    Principale w;
    w.show();
    QApplication::processEvents();

    // Index 0 is the current choice, so the source alignment is 64 and the target 128.
    ASSERT_EQ(w.Combo_SrcSize->count(), 2);
    EXPECT_EQ(w.Combo_SrcSize->itemText(0), "64x64");
    EXPECT_EQ(w.Combo_SrcSize->itemData(1).toInt(), 128);
    EXPECT_EQ(w.SourceAlignment(), 64);
    EXPECT_EQ(w.TargetAlignment(), 128);
    // With no project loaded the map is empty, yet the output width is already 256.
    EXPECT_EQ(Text(w.Label_InfoMap), "Width=0  Height=0  Textures=0 Size=0");
    EXPECT_EQ(Text(w.Label_InfoOutMap), "Width=256  Height=0  Size=0");
    Grab(w, "sorvane_empty.png");

    ui.fileAnswers.push_back(ProjectFile());
    w.Pul_LoadProject->click();
    EXPECT_EQ(Text(w.Label_Project), ProjectFile());
    EXPECT_EQ(Text(w.Label_Mappa_TGA), kMapName);
    // The map is 256/64 = 4 by 512/64 = 8, giving 32 textures, and 256 * 512 * 3 = 393216 bytes,
    // which is 384 Kb. At 128 pixels two textures fit in a 256-pixel row, so 16 rows of 128 make a
    // height of 2048 and a size of 1.5 Mb.
    EXPECT_EQ(Text(w.Label_InfoMap), "Width=256  Height=512  Textures=32 Size=384 Kb");
    EXPECT_EQ(Text(w.Label_InfoOutMap), "Width=256  Height=2048  Size=1.5 Mb");
    // Choosing another alignment refreshes the facts.
    w.Combo_SrcSize->setCurrentIndex(1);
    // At 128 the map is 2 by 4, giving 8 textures, and as the target is also 128 the output keeps
    // 512 rows.
    EXPECT_EQ(Text(w.Label_InfoMap), "Width=256  Height=512  Textures=8 Size=384 Kb");
    EXPECT_EQ(Text(w.Label_InfoOutMap), "Width=256  Height=512  Size=384 Kb");
    w.Combo_SrcSize->setCurrentIndex(0);
    Grab(w, "sorvane_loaded.png");

    // Repair cancelled: no run.
    ui.messageAnswers.push_back(platform::MsgResult::Cancel);
    w.Pul_RiparaV50->click();
    // An empty log shows that the cancelled question stopped the run before it began.
    EXPECT_TRUE(w.State().LogText.empty());

    ui.shown.clear();
    w.Pul_StartConversion->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.starts_with("Conversion is complete.\r\nNew project and tga files:\r\n"));
    EXPECT_EQ(Text(w.Label_Info), "Conversion is complete");
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    // 96, 200 lies 32 and 8 pixels into texture 13 of the 4-wide grid; at two per row that texture
    // starts at 128, 768, and the doubled offsets give 192, 784, with 31 growing to 63.
    EXPECT_EQ(ProjectRecords(), std::vector<TailInfo>{Tail(192, 784, 63, 63)});
    Grab(w, "sorvane_converted.png");

    w.Pul_ShowLog->click();
    // The log file in the program folder must hold exactly the run's log text, and it is handed to
    // the launcher once.
    EXPECT_EQ(dir.Read("prog/Sorvane_log.txt"), w.State().LogText);
    ASSERT_EQ(launcher.calls.size(), 1u);

    w.Pul_Cancel->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SorvaneRun, WindowLongPathsDoNotWidenIt) {
    Principale w;
    w.show();
    const QSize before = w.size();
    // A 400-character project path, which the labels must show without growing the window.
    w.State().projectPath = std::string(400, 'p');
    w.Pul_LoadProject_Click(); // cancelled dialog: the labels show the state
    QApplication::processEvents();
    EXPECT_EQ(w.size(), before);
    EXPECT_EQ(w.Check_SearchBinary->text(),
              "My computer uses extended character set (asian, arabic, russian etc.)");
}

TEST_F(SorvaneRun, EveryButtonCanBeClickedAtTheOpeningSize) {
    Principale w;
    // CoveredButtons names every button that something else covers, so the list must be empty.
    EXPECT_EQ(testing_support::CoveredButtons(w), std::vector<std::string>{});
}

// The sample level-editor folder's project of 64-pixel textures goes over to 128-pixel ones. It
// names its map in a level-editor folder at C:\trle, which is not there, so the map beside it is
// chosen by hand.
TEST_F(SorvaneRun, ConvertsTheSampleFoldersProject) {
    const std::string maps = dir.MakeFolder("sample/maps");
    for (const char* name : {"sample.prj", "sample.tga"})
        std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle/maps/" + name,
                                   maps + "/" + name);
    Principale w;
    w.show();
    // The first answer picks the project and the second the map, because the map the project names
    // is not on disk and the window asks for it by its file name.
    ui.fileAnswers = {maps + "/sample.prj", maps + "/sample.tga"};
    w.Pul_LoadProject->click();
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[1].fileName, "sample.tga");
    EXPECT_TRUE(ui.ShowedMessageContaining("(C:\\trle\\maps\\sample.tga)"));
    // 256 by 64 at 64 pixels gives 4 textures, and 256 * 64 * 3 = 49152 bytes, which is 48 Kb.
    EXPECT_EQ(Text(w.Label_InfoMap), "Width=256  Height=64  Textures=4 Size=48 Kb");
    EXPECT_EQ(w.SourceAlignment(), 64);
    EXPECT_EQ(w.TargetAlignment(), 128);

    ui.shown.clear();
    w.Pul_StartConversion->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.starts_with("Conversion is complete.")) << ui.shown[0].text;
    Grab(w, "sorvane_sample.png");

    const std::string project = dir.Read("sample/maps/sample.prj");
    // Offset 8 is where the fixture's ProjectVersion reads the version word, and its low byte must
    // be 50 after the conversion.
    EXPECT_EQ(project[8], char(50));
    ProjectTailTable table;
    int count = 0;
    ASSERT_EQ(ReadTailTable(project, FindTailMarker(project, false), table, count), TailTableResult::Ok);
    ASSERT_EQ(count, 256);
    // Each texture keeps its place in the order of the map, now two to a row of 256 pixels.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.records[size_t(i)].OrgX, i % 2 * 128) << i;
        EXPECT_EQ(table.records[size_t(i)].OrgY, i / 2 * 128) << i;
        EXPECT_EQ(table.records[size_t(i)].SizeX, 127) << i;
    }
    TgaHeader head;
    CBitmap map;
    std::string error;
    ASSERT_TRUE(DecodeTGA(dir.Read("sample/maps/sample.tga"), head, map, error)) << error;
    EXPECT_EQ(map.Width(), 256);
    EXPECT_EQ(map.Height(), 256);
}
