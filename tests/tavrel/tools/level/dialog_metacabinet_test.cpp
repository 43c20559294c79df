/*
 * These tests cover Dialog_MetaCabinet, the window that creates, loads and updates cabinet files
 * tied to a meta tr4 level. CabinetWindow builds a level-editor folder with a data folder and one
 * wad, writes a meta tr4 from BuildLevel outside it, optionally copies the help text from the
 * source tree, then constructs the dialog and calls ImpostaValori. Create queues the tr4 and
 * cabinet answers for the two file dialogs before calling the create handler, and Edit queues one
 * cabinet answer. Results are checked through ReadCabinetHeader, raw file bytes, the labels, and
 * which of the create and update buttons is enabled.
 */
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/cabinet_tool.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/level/dialog_metacabinet.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/tools/level/tr4_builder.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace tavrel;
using namespace level_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Reads the whole file in binary so line ends are kept as stored; a file that cannot be opened
// yields an empty string.
std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Shown(const QLabel* label) {
    return platform::FromQString(label->text());
}

// A level-editor folder with its data folder and one wad, a meta tr4 outside it, and the
// program folder's help file.
struct CabinetWindow {
    frame_testing::FrameWorld world;
    platform::RecordingLauncher launcher;
    std::string meta;
    std::string wads;
    std::unique_ptr<Dialog_MetaCabinet> dialog;

    // Passing false leaves out the help file, which makes the dialog fall back to its built-in
    // instructions.
    explicit CabinetWindow(bool helpFile = true) {
        world.dir.MakeFolder("trle/data");
        world.dir.Write("trle/graphics/wads/level.wad", "wad");
        wads = world.trle + "/graphics/wads";
        // The setting is stored with trailing blanks, while the expected paths below use
        // world.trle without them.
        State().Settings.CurrentTrleFolder.Set(world.trle + "   ");
        if (helpFile)
            world.dir.Write(std::string("program/") + std::string(kCabinetHelpFileName),
                            SourceFile("data/Help_Create MetaTr Cabinet file.txt"));
        // The meta tr4 lives outside the level-editor folder, so creating a cabinet has a copy to
        // make.
        meta = world.dir.Write("levels/meta.tr4", BuildLevel({}).file);
        dialog = std::make_unique<Dialog_MetaCabinet>();
        dialog->ImpostaValori();
    }

    // Create with the meta tr4 and cabinet chosen in the two file dialogs.
    void Create(const std::string& cabinet) {
        world.ui.fileAnswers = {meta, cabinet};
        dialog->Pul_Crea_MetaCabinet_Click();
    }
    void Edit(const std::string& cabinet) {
        world.ui.fileAnswers = {cabinet};
        dialog->Pul_EditMetaCabinet_Click();
    }
    CabinetHeader HeaderOf(const std::string& cabinet) const {
        CabinetHeader header;
        std::string error;
        if (!ReadCabinetHeader(cabinet, header, error)) ADD_FAILURE() << error;
        return header;
    }
    // Create mode and edit mode are told apart by which of the two buttons is enabled.
    bool CreateState() const {
        return dialog->Pul_Crea_MetaCabinet->isEnabled() && !dialog->Pul_UpdateCab->isEnabled();
    }
    bool EditState() const {
        return !dialog->Pul_Crea_MetaCabinet->isEnabled() && dialog->Pul_UpdateCab->isEnabled();
    }
};

} // namespace

// The starting choices produce header flag words 0x3A03 and 4. The label names no tr4 yet, so the
// tr4 dialog comes before the cabinet dialog.
TEST(DialogMetaCabinet, AnUntouchedWindowCreatesACabinetWithTheStartingChoices) {
    CabinetWindow w;
    EXPECT_TRUE(w.world.ui.shown.empty());
    EXPECT_TRUE(w.CreateState());
    EXPECT_EQ(platform::FromQString(w.dialog->Text_Help->toPlainText()),
              ReplaceText(SourceFile("data/Help_Create MetaTr Cabinet file.txt"), "\r\n", "\n"));

    const std::string cabinet = w.wads + "/level.mtcab";
    w.Create(cabinet);
    // The tr4 is asked for first, since the label names none.
    ASSERT_EQ(w.world.ui.shown.size(), 3u);
    EXPECT_EQ(w.world.ui.shown[0].text, "Select tr4 file (containing meta2tr geometry)");
    EXPECT_EQ(w.world.ui.shown[1].text, "Save cabinet file");
    EXPECT_EQ(w.world.ui.shown[2].text, "Created successfully cabinet file: " + cabinet);

    const CabinetHeader header = w.HeaderOf(cabinet);
    EXPECT_EQ(header.ImportFlags, 0x3A03u);
    EXPECT_EQ(header.OnErrorFlags, 4u);
    // The copy in CAB_COPY became the meta tr4.
    const std::string copy = w.world.trle + "/data/CAB_COPY/meta.tr4";
    EXPECT_EQ(TrimBlanks(header.MetaTr4Path), copy);
    EXPECT_EQ(Shown(w.dialog->Label_Tr4MetaFile), copy);
    EXPECT_EQ(w.world.dir.Read("trle/data/CAB_COPY/meta.tr4"), w.world.dir.Read("levels/meta.tr4"));
    platform::DirEntry entry;
    ASSERT_TRUE(platform::StatPath(w.meta, entry));
    // OLE dates count days, so 1.0 / 86400 allows one second between the recorded date and the
    // file's modification time.
    EXPECT_NEAR(header.MetaTr4Date, ToOleDate(entry.modified), 1.0 / 86400);
    EXPECT_EQ(Shown(w.dialog->Label_DateTr4), OleDateText(header.MetaTr4Date));
    EXPECT_EQ(Shown(w.dialog->Label_MtCabFile), cabinet);
    EXPECT_EQ(Shown(w.dialog->Label_Info), "Created cabinet file: " + cabinet);
    EXPECT_EQ(w.dialog->ProgressBar1->value(), 0);
    EXPECT_TRUE(w.CreateState());

    w.dialog->show();
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(*w.dialog, "cabinet_after_create");
}

// "other" differs from the wad's name "level", so a YesNo warning comes first; No stops before any
// file or CAB_COPY folder is written.
TEST(DialogMetaCabinet, ANameUnlikeTheWadFilesIsQuestionedAndNoWritesNothing) {
    CabinetWindow w;
    const std::string cabinet = w.wads + "/other.mtcab";
    w.world.ui.messageAnswers = {platform::MsgResult::No};
    w.Create(cabinet);
    ASSERT_EQ(w.world.ui.Messages().size(), 1u);
    EXPECT_EQ(w.world.ui.Messages()[0],
              "Warning: the name you chose is not the same of wad files used to build some level.\r\n"
              "If the name is different, Brindlow will be not able to bind the cabinet file with a given set "
              "of wad files\r\nDo you want going on, anyway?");
    EXPECT_EQ(w.world.ui.shown.back().buttons, platform::MsgButtons::YesNo);
    EXPECT_FALSE(FileExists(cabinet));
    EXPECT_FALSE(FolderExists(w.world.trle + "/data/CAB_COPY"));
    EXPECT_EQ(Shown(w.dialog->Label_MtCabFile), "");

    w.world.ui.shown.clear();
    w.world.ui.messageAnswers = {platform::MsgResult::Yes};
    // The tr4 label was filled by the refused attempt, so only the cabinet file is asked for this
    // time.
    w.world.ui.fileAnswers = {cabinet}; // the label already names the tr4
    w.dialog->Pul_Crea_MetaCabinet_Click();
    EXPECT_TRUE(FileExists(cabinet));
    EXPECT_THAT(w.world.ui.Messages(),
                ElementsAre(HasSubstr("Warning"), "Created successfully cabinet file: " + cabinet));
}

TEST(DialogMetaCabinet, TheCopyGoesToCabCopyUnlessTheLevelIsThereOrTheBoxIsClear) {
    {
        CabinetWindow w;
        // The tr4 already sits in CAB_COPY, in other case, so it is used in place and no second
        // copy appears.
        w.meta = w.world.dir.Write("trle/data/CAB_COPY/Meta.TR4", BuildLevel({}).file);
        w.Create(w.wads + "/level.mtcab");
        EXPECT_EQ(Shown(w.dialog->Label_Tr4MetaFile), w.meta);
        EXPECT_EQ(TrimBlanks(w.HeaderOf(w.wads + "/level.mtcab").MetaTr4Path), w.meta);
        std::vector<platform::DirEntry> entries;
        ASSERT_TRUE(platform::ListFolder(w.world.trle + "/data/CAB_COPY", entries));
        EXPECT_EQ(entries.size(), 1u);
    }
    CabinetWindow w;
    // With the copy box cleared, the header names the original tr4 and no CAB_COPY folder is
    // created.
    SetChecked(w.dialog->Check_SalvaMetaTr4Originale, false);
    w.Create(w.wads + "/level.mtcab");
    EXPECT_EQ(TrimBlanks(w.HeaderOf(w.wads + "/level.mtcab").MetaTr4Path), w.meta);
    EXPECT_FALSE(FolderExists(w.world.trle + "/data/CAB_COPY"));
}

TEST(DialogMetaCabinet, EditShowsTheFlagsOfACabinet) {
    struct Case {
        uint32_t onError;
        // A pointer to member names which radio button each case expects to be checked.
        QRadioButton* Dialog_MetaCabinet::*selected; // the option that ends up chosen
        bool log;
    };
    const Case cases[] = {
        {kOnErrorWarnAndUse, &Dialog_MetaCabinet::Opt_OnError_WarnAndUse, false},
        {kOnErrorWarnAndUse | kOnErrorMsgBox, &Dialog_MetaCabinet::Opt_OnError_MsgBox, false},
        {kOnErrorMsgBox | kOnErrorWarnAndSkip, &Dialog_MetaCabinet::Opt_OnError_WarnAndSkip, false},
        {7 | kOnErrorCreateLog, &Dialog_MetaCabinet::Opt_OnError_WarnAndSkip, true},
        // Only the log bit: the choice made before stays.
        {kOnErrorCreateLog, &Dialog_MetaCabinet::Opt_OnError_WarnAndUse, true},
        {0, &Dialog_MetaCabinet::Opt_OnError_WarnAndUse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onError);
        CabinetWindow w;
        CabinetHeader header;
        header.MetaTr4Path = "/levels/meta.tr4";
        header.MetaTr4Date = 46005.75;
        header.OnErrorFlags = c.onError;
        header.ImportFlags = 0x0104;
        const std::string cabinet =
            w.world.dir.Write("trle/graphics/wads/level.mtcab", EncodeCabinetHeader(header));
        // These choices are set before Edit, so a case whose flags select no option shows that the
        // earlier radio choice survives.
        SetChecked(w.dialog->Opt_OnError_WarnAndUse, true);
        SetChecked(w.dialog->Check_CreateLog, true);
        w.Edit(cabinet);
        EXPECT_TRUE((w.dialog.get()->*c.selected)->isChecked());
        EXPECT_EQ(w.dialog->Check_CreateLog->isChecked(), c.log);
        // ImportFlags 0x0104 has bits 2 and 8 set, and bit i maps to ImportCheck(i), so only those
        // two boxes are checked.
        for (size_t i = 0; i < kCabinetImportOptionCount; ++i)
            EXPECT_EQ(w.dialog->ImportCheck(i)->isChecked(), i == 2 || i == 8)
                << CabinetImportOptions()[i].Name;
        EXPECT_TRUE(w.EditState());
        EXPECT_EQ(Shown(w.dialog->Label_Tr4MetaFile), "/levels/meta.tr4");
        EXPECT_EQ(Shown(w.dialog->Label_DateTr4), "14/12/2025 18:00:00");
        EXPECT_EQ(Shown(w.dialog->Label_Info), "Loaded cabinet file: " + cabinet);
        EXPECT_TRUE(w.world.ui.Messages().empty());
    }
}

// Update rewrites only the two 32-bit words at offsets 268 and 272; every other byte must match
// the file as created.
TEST(DialogMetaCabinet, EditThenUpdateChangesOnlyTheTwoFlagWords) {
    CabinetWindow w;
    const std::string cabinet = w.wads + "/level.mtcab";
    w.Create(cabinet);
    const std::string before = w.world.dir.Read("trle/graphics/wads/level.mtcab");
    w.world.ui.shown.clear();

    w.Edit(cabinet);
    SetChecked(w.dialog->ImportCheck(2), true);   // static items
    SetChecked(w.dialog->ImportCheck(13), false); // room position
    SetChecked(w.dialog->Opt_OnError_MsgBox, true);
    SetChecked(w.dialog->Check_CreateLog, true);
    w.dialog->Pul_UpdateCab_Click();
    EXPECT_THAT(w.world.ui.Messages(), ElementsAre("Meta Cabinet file [level.mtcab] has been updated"));
    EXPECT_TRUE(w.CreateState());

    std::string expected = before;
    platform::PutU32At(expected, 268, kOnErrorMsgBox | kOnErrorCreateLog);
    // 0x3A03 with bit 2 set gives 0x3A07; clearing bit 13 (0x2000) then gives 0x1A07.
    platform::PutU32At(expected, 272, 0x1A07);
    EXPECT_EQ(w.world.dir.Read("trle/graphics/wads/level.mtcab"), expected);
}

// The cabinet is deleted between Edit and Update; Update reports the error, does not recreate the
// file, and stays in edit mode.
TEST(DialogMetaCabinet, UpdateOfARemovedCabinetIsReportedAndCreatesNothing) {
    CabinetWindow w;
    CabinetHeader header;
    const std::string cabinet =
        w.world.dir.Write("trle/graphics/wads/level.mtcab", EncodeCabinetHeader(header) + "level");
    w.Edit(cabinet);
    std::remove(cabinet.c_str());
    w.dialog->Pul_UpdateCab_Click();
    ASSERT_EQ(w.world.ui.Messages().size(), 1u);
    EXPECT_EQ(w.world.ui.Messages()[0],
              "Error: the cabinet file \"" + cabinet + "\" has not been updated: the file does not exist");
    EXPECT_FALSE(FileExists(cabinet));
    EXPECT_TRUE(w.EditState());
}

// A 300-byte file of 'w' fails the header check, so the window stays in create mode and the file
// is left unchanged.
TEST(DialogMetaCabinet, EditRefusesAFileThatIsNoCabinet) {
    CabinetWindow w;
    const std::string other = w.world.dir.Write("trle/graphics/wads/level.wad", std::string(300, 'w'));
    w.Edit(other);
    ASSERT_EQ(w.world.ui.Messages().size(), 1u);
    EXPECT_THAT(w.world.ui.Messages()[0],
                StartsWith("Error: the file \"" + other + "\" is not a cabinet file"));
    EXPECT_TRUE(w.CreateState());
    EXPECT_EQ(Shown(w.dialog->Label_MtCabFile), "");
    EXPECT_EQ(w.world.dir.Read("trle/graphics/wads/level.wad"), std::string(300, 'w'));
}

// Without the help file, an error is shown and the built-in text fills the help box, with lines
// ending in \n.
TEST(DialogMetaCabinet, WithoutTheHelpFileTheShortInstructionsShowAndExportWritesThem) {
    CabinetWindow w(false);
    const std::string help = w.world.program + "/" + std::string(kCabinetHelpFileName);
    EXPECT_THAT(
        w.world.ui.Messages(),
        ElementsAre("Error: not found help file: \"" + help +
                    "\"\r\nTry to perform an update to fix this problem. Now this tool will show only "
                    "a short help file"));
    const std::string builtIn = platform::FromQString(w.dialog->Text_Help->toPlainText());
    EXPECT_THAT(builtIn, StartsWith("INSTRUCTIONS\n"));
    EXPECT_THAT(builtIn, HasSubstr("level.mtcab"));

    // Export writes the text with CRLF line ends into the program folder, then asks the launcher
    // to open it there.
    w.dialog->Pul_ExportInstrucitons_Click();
    EXPECT_EQ(w.world.dir.Read("program/" + std::string(kCabinetHelpFileName)),
              ReplaceText(builtIn, "\n", "\r\n"));
    ASSERT_EQ(w.launcher.calls.size(), 1u);
    EXPECT_EQ(w.launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_EQ(w.launcher.calls[0].program, help);
    EXPECT_EQ(w.launcher.calls[0].workingFolder, w.world.program);
}

TEST(DialogMetaCabinet, AnExportThatCannotBeWrittenOpensNothing) {
    CabinetWindow w(false);
    // A folder at the help file's path makes the write fail, so the launcher is never called.
    w.world.dir.MakeFolder("program/" + std::string(kCabinetHelpFileName)); // a folder in the way
    w.world.ui.shown.clear();
    w.dialog->Pul_ExportInstrucitons_Click();
    ASSERT_EQ(w.world.ui.Messages().size(), 1u);
    EXPECT_THAT(w.world.ui.Messages()[0], StartsWith("Error: the instructions could not be written"));
    EXPECT_TRUE(w.launcher.calls.empty());
}

TEST(DialogMetaCabinet, TheMainWindowButtonOpensTheWindowModal) {
    frame_testing::FrameWorld world;
    world.dir.Write(std::string("program/") + std::string(kCabinetHelpFileName), "Help text");
    Principale window;
    InstallCabinetTool(window);
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_MetaCabinet"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());

    int opened = 0;
    // Each round queues a callback that runs inside that opening's modal loop, checks the fresh
    // defaults, ticks the log box and cancels.
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&opened] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<Dialog_MetaCabinet*>(top);
                if (!dialog || !dialog->isVisible()) continue;
                ++opened;
                EXPECT_TRUE(dialog->isModal());
                EXPECT_EQ(dialog->windowTitle(), "  MetaTr-Cabinet management");
                EXPECT_EQ(dialog->Text_Help->toPlainText(), "Help text");
                EXPECT_TRUE(dialog->Opt_OnError_WarnAndSkip->isChecked());
                // A choice of this opening is gone at the next.
                EXPECT_FALSE(dialog->Check_CreateLog->isChecked());
                SetChecked(dialog->Check_CreateLog, true);
                dialog->Pul_Annulla_Click();
            }
        });
        button->click();
    }
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(world.ui.shown.empty());
}
