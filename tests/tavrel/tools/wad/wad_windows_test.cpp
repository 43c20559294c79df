// The animation watcher and fixer windows on synthesized wads: set-up, views through the
// controls, the inputs they ask for, the lists they write, F9 and the shared main wad.
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_select.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

using namespace tavrel;
using wad_testing::WadBuilder;

namespace {

// Tests the animation watcher, the animation fixer and the command picker against wads that a test
// world writes to disk, driving each window through its controls and a fake UI that feeds queued
// answers to prompts, file dialogs and messages and records what it shows. WatcherWorld builds the
// fixture wad and a variant of it and stores both paths in the settings that the watcher's set-up
// reads. Both windows work on one main-wad record in the shared scope state, so later tests
// interleave them to check that each window notices when the other has replaced that record. Rows
// turns a list widget's items into plain strings so whole lists can be compared.
std::vector<std::string> Rows(const QListWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

void SavePicture(QWidget& window, const QString& name) {
    window.show();
    testing_support::SaveWindowPicture(window, name);
}

// tut1.wad: LARA with three animations (the second absent), PISTOLS_ANIM with two; a second
// wad beside it with LARA's first animation changed.
struct WatcherWorld {
    wad_testing::WadWorld world;
    WadBuilder main;
    std::string mainPath, secondPath;

    // Absolute animation indexes are 0 to 2 for LARA and 3 to 4 for PISTOLS_ANIM. The fixer tests
    // below depend on this: its row 1 of slot 1 is "#Animation 4".
    WatcherWorld() {
        main.AddSlot(0, {WadBuilder::Anim(0, 9, 2, 2), WadBuilder::Absent(), WadBuilder::Anim(10, 29, 2, 0)});
        main.AddSlot(1, {WadBuilder::Anim(0, 4, 3, 3), WadBuilder::Anim(5, 9, 1, 4)});
        main.SetCommands(0, 2, {5, 3, 77, 3});
        main.MeshTreeWords = std::vector<int32_t>(24, 5);
        mainPath = world.WriteWad("tut1.wad", main);
        // The copy differs from tut1.wad only in the speed of animation 0, so comparisons against
        // coastal.wad report exactly one "Speed" difference.
        WadBuilder second = main;
        second.Animations[0].Speed = 65536;
        secondPath = world.WriteWad("coastal.wad", second);
        world.scope.state().Settings.WatcherWadPath.Set(mainPath);
        world.scope.state().Settings.WatcherSecondWadPath.Set(secondPath);
    }
};

// A FakeUi that runs a step while a walk lets the window's events run.
class ReentrantUi : public platform::FakeUi {
  public:
    std::function<void()> duringEvents;
    // The base fake's events run first, then the hook. The hook therefore sees the window in the
    // same state as any event that arrives mid-walk.
    void DoEvents() override {
        FakeUi::DoEvents();
        if (duringEvents) duringEvents();
    }
};

} // namespace

TEST(AnimationWatcher, SetUpShowsTheRememberedWadsFirstSlotAndView) {
    WatcherWorld w;
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    EXPECT_EQ(watcher.Label_NomeWad->text().toStdString(), w.mainPath);
    EXPECT_EQ(watcher.Label_WadSecondario->text().toStdString(), w.secondPath);
    EXPECT_TRUE(w.world.scope.state().SecWad.WadPath.empty()) << "read only when a view needs it";
    // The set-up selects the first slot, so the second slot combo follows it to index 0.
    EXPECT_EQ(watcher.Combo_Slot->currentText().toStdString(), "  0  $0000: LARA");
    EXPECT_EQ(watcher.Combo_Slot2->currentIndex(), 0);
    EXPECT_EQ(watcher.Combo_Show->count(), 9);
    EXPECT_EQ(watcher.CurrentView(), 0);
    // The absent second animation gives no row, so LARA's three animations show as two rows.
    EXPECT_EQ(Rows(watcher.List_Animazioni),
              (std::vector<std::string>{"  0    0      2    2      10    2   Sound FreeHands ",
                                        "  2    2      0    2      20    0   "}));
    EXPECT_EQ(watcher.Pul_ScegliFile->text().toStdString(), "Browse...");
    EXPECT_TRUE(w.world.ui.shown.empty());
    SavePicture(watcher, "animation_watcher");

    // The slot and the number format re-show the view.
    SelectListIndex(watcher.Combo_Slot, 1);
    // Changing the slot also moves the second slot combo to match.
    EXPECT_EQ(watcher.Combo_Slot2->currentIndex(), 1);
    EXPECT_EQ(watcher.List_Animazioni->count(), 2);
    SelectListIndex(watcher.Combo_FormatoNumeri, 1);
    // In hexadecimal, PISTOLS_ANIM's first animation shows its absolute index 3 as "003" and its
    // index within the slot as "000".
    EXPECT_EQ(Rows(watcher.List_Animazioni)[0].substr(0, 9), "003  000 ");
    // The slot list's count column in hexadecimal too.
    watcher.SelectView(1);
    ASSERT_EQ(watcher.List_Animazioni->count(), 2);
    // Under the hexadecimal format, LARA's animation count of 3 appears as "003" beside its
    // PRESENT mark.
    EXPECT_EQ(Rows(watcher.List_Animazioni)[0].substr(28, 16), "PRESENT      003");

    // Closing remembers both paths.
    w.world.scope.state().Settings.WatcherWadPath.Set("elsewhere");
    // Closing overwrites the "elsewhere" value set just above with the path the window holds.
    watcher.close();
    EXPECT_EQ(w.world.scope.state().Settings.WatcherWadPath.Value(), w.mainPath);
}

TEST(AnimationWatcher, SearchViewsAskForTheirInputsAndWriteTheirLists) {
    WatcherWorld w;
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    auto& ui = w.world.ui;

    // View 4 prompts for one number, answered "2", and the search text is echoed in
    // Label_LastSearch. The queued No is consumed by a message the view shows.
    ui.inputAnswers = {"2"};
    ui.messageAnswers = {platform::MsgResult::No};
    watcher.SelectView(4);
    EXPECT_EQ(watcher.Label_LastSearch->text().toStdString(), "2");
    EXPECT_EQ(watcher.List_Animazioni->count(), 2);
    watcher.Command1_Click();
    // The output file is named from the wad's stem plus the search, and it is handed to the
    // launcher to open.
    EXPECT_EQ(GetFileName(watcher.LastOutputList), "tut1_StateId=2.txt");
    ASSERT_EQ(w.world.launcher.calls.size(), 1u);
    EXPECT_EQ(w.world.launcher.calls[0].program, watcher.LastOutputList);
    const std::string list = w.world.dir.Read("program/Temp_Files/tut1_StateId=2.txt");
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "ABS  Anim  Next  State Frames #CMD  AnimCommands");

    // The hexadecimal prompt carries the note.
    SelectListIndex(watcher.Combo_FormatoNumeri, 1);
    ui.inputAnswers = {"2"};
    watcher.Pul_Refresh_Click();
    // The prompt is the second-last item shown, because the refresh shows something else after it.
    EXPECT_NE(ui.shown[ui.shown.size() - 2].text.find("(Type hexadecimale numbers)"), std::string::npos);

    // View 7 with the picked command and one argument.
    SelectListIndex(watcher.Combo_FormatoNumeri, 0);
    // Stands in for the command picker, returning the same type 5 and name "Sound" that
    // Dialog_Select yields for its fifth entry in the last picker test.
    watcher.ChooseCommand = [](int32_t& type, std::string& name) {
        type = 5;
        name = "Sound";
        return true;
    };
    // Only animation 0 carries the Sound command set up by SetCommands, so exactly one row
    // matches.
    ui.inputAnswers = {"-1, 77"};
    watcher.SelectView(7);
    EXPECT_EQ(watcher.Label_LastSearch->text().toStdString(), "Sound -1, 77");
    ASSERT_EQ(watcher.List_Animazioni->count(), 1);
    SelectListIndex(watcher.List_Animazioni, 0);
    EXPECT_TRUE(watcher.Text_Info->toPlainText().startsWith("AnimationIndex  =   0 (ABS=  0)"));

    // Find, copy line.
    watcher.SelectView(0);
    watcher.Text_SearchReference->setText("  20 ");
    // "  20 " matches row 1, the animation whose frame column holds 20.
    watcher.Pul_NextReference_Click();
    EXPECT_EQ(watcher.List_Animazioni->currentRow(), 1);
    watcher.Text_SearchReference->setText("nowhere");
    // A search with no match beeps once and leaves the current row where the previous search put
    // it. That is why the copied line is row 1.
    watcher.Pul_FindReference_Click();
    EXPECT_EQ(ui.beeps, 1);
    watcher.Pul_CopiaLinea_Click();
    EXPECT_EQ(ui.clipboard, Rows(watcher.List_Animazioni)[1]);
}

TEST(AnimationWatcher, ComparesWithTheSecondWadAndTheFolder) {
    WatcherWorld w;
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    // View 8 is the first to need the second wad, so only here is it read into SecWad.
    watcher.SelectView(8);
    EXPECT_EQ(w.world.scope.state().SecWad.WadPath, w.secondPath);
    EXPECT_EQ(Rows(watcher.List_Animazioni)[0], "  0    0  Present  Present Speed ");
    SelectListIndex(watcher.List_Animazioni, 0);
    EXPECT_TRUE(watcher.Text_Info->toPlainText().startsWith("Animation   0 of wad: tut1.wad"));

    w.world.ui.inputAnswers = {"0"};
    watcher.SelectView(5);
    // The folder comparison for animation 0 finds coastal.wad, whose only difference is the speed.
    // The progress bar is back at 0 once the walk ends.
    EXPECT_EQ(Rows(watcher.List_Animazioni), (std::vector<std::string>{"coastal        0    0  Speed "}));
    EXPECT_EQ(watcher.Label_WadSecondario->text().toStdString(), w.secondPath);
    EXPECT_EQ(watcher.ProgressBar1->value(), 0);
    watcher.SelectView(6);
    EXPECT_EQ(Rows(watcher.List_Animazioni), (std::vector<std::string>{w.secondPath}));
}

TEST(AnimationWatcher, TheComparisonIsShownAgainWhenAnotherSecondWadWasChosen) {
    WatcherWorld w;
    // A copy of the main wad, so every animation compared against it matches.
    WadBuilder same = w.main; // LARA's first animation as in tut1.wad
    const std::string samePath = w.world.WriteWad("same.wad", same);
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    watcher.SelectView(8);
    ASSERT_EQ(Rows(watcher.List_Animazioni)[0], "  0    0  Present  Present Speed ");
    w.world.ui.fileAnswers = {samePath};
    // Choosing another second wad recomputes the rows already shown rather than keeping
    // coastal.wad's results.
    watcher.Pul_ScegliWad2_Click();
    // The line compared with coastal.wad would now show same.wad's animation.
    SelectListIndex(watcher.List_Animazioni, 0);
    EXPECT_EQ(Rows(watcher.List_Animazioni)[0], "  0    0  Present  Present PERFECT MATCHING");
    // The first selection after the second wad changes leaves the info box empty. Only the next
    // selection describes the animation from same.wad.
    EXPECT_TRUE(watcher.Text_Info->toPlainText().isEmpty());
    SelectListIndex(watcher.List_Animazioni, 0);
    EXPECT_NE(watcher.Text_Info->toPlainText().indexOf("of wad: same.wad"), -1);
}

TEST(AnimationWatcher, AClickDuringAFolderWalkIsIgnored) {
    wad_testing::WadWorld world;
    WadBuilder b;
    b.AddSlot(0, {WadBuilder::Anim()});
    const std::string mainPath = world.WriteWad("a.wad", b);
    world.WriteWad("b.wad", b);
    world.WriteWad("c.wad", b);
    world.scope.state().Settings.WatcherWadPath.Set(mainPath);
    // The window uses this fake from here on, so its DoEvents hook runs on every event pass of the
    // folder walk.
    ReentrantUi ui; // replaces the world's fake for this test
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    int refreshes = 0;
    ui.duringEvents = [&] {
        ++refreshes;
        // The hook also checks that the window reports itself busy for the whole walk. Each pass
        // tries a refresh and a Browse, and neither may start a second walk or open a file dialog.
        EXPECT_TRUE(watcher.IsBusy());
        watcher.Pul_Refresh_Click();
        watcher.Pul_ScegliFile_Click();
    };
    watcher.SelectView(6);
    // Three passes, one per wad in the folder: a.wad, b.wad and c.wad.
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(watcher.List_Animazioni->count(), 2);
    for (const auto& shown : ui.shown) EXPECT_NE(shown.kind, "open") << "no click ran during the walk";
    EXPECT_FALSE(watcher.IsBusy());
}

TEST(AnimationWatcher, F9WritesTheChosenMeshTreeFieldIntoTheFile) {
    WatcherWorld w;
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    const std::string before = w.world.dir.Read("trle/graphics/wads/tut1.wad");
    // The answers pick what to edit, give the values -3 and 12, and end with an empty answer. The
    // file must then hold exactly these two words changed, at byte offsets 36 and 52 of the mesh
    // tree.
    w.world.ui.inputAnswers = {"8", "x", "-3", "12", ""};
    watcher.MeshTreeEditor();
    std::string expected = before;
    // -3 is stored as its 32-bit two's-complement pattern, 0xFFFFFFFD.
    platform::PutU32At(expected, w.main.MeshTreeOffset() + 36, static_cast<uint32_t>(-3));
    platform::PutU32At(expected, w.main.MeshTreeOffset() + 52, 12);
    EXPECT_EQ(w.world.dir.Read("trle/graphics/wads/tut1.wad"), expected);

    // Past the table: a message, nothing written.
    w.world.ui.inputAnswers = {"24", "Z", "1"};
    watcher.MeshTreeEditor();
    EXPECT_EQ(w.world.dir.Read("trle/graphics/wads/tut1.wad"), expected);
    EXPECT_TRUE(w.world.ui.ShowedMessageContaining("outside the mesh-tree words"));
}

TEST(AnimationFixer, EditsSaveAndSurviveAWatcherReadAnsweredCancel) {
    WatcherWorld w;
    auto& ui = w.world.ui;
    Dialog_AnimEditor fixer;
    fixer.ImpostaValori();
    // The slot combo stays hidden while view type 0 is selected, which lists the absent animations
    // of every slot.
    EXPECT_FALSE(fixer.Combo_Slot->isVisibleTo(&fixer));
    ui.fileAnswers = {w.mainPath};
    fixer.Pul_ChooseWad_Click();
    EXPECT_EQ(fixer.Label_Wad_File->text().toStdString(), w.mainPath);
    // View type 0: the absent animation.
    EXPECT_EQ(Rows(fixer.List_Anim).size(), 1u);
    // View type 0 lists only the absent animations, and tut1.wad has just one: LARA's second.
    EXPECT_TRUE(Rows(fixer.List_Anim)[0].ends_with("  Absent"));
    SelectListIndex(fixer.Combo_TipoAnimShow, 1);
    EXPECT_TRUE(fixer.Combo_Slot->isVisibleTo(&fixer));
    SelectListIndex(fixer.Combo_Slot, 1);
    ASSERT_EQ(fixer.List_Anim->count(), 2);
    SelectListIndex(fixer.List_Anim, 1);
    EXPECT_TRUE(fixer.Frame_Animation->isVisibleTo(&fixer));
    EXPECT_EQ(fixer.Frame_Animation->title().toStdString(), " Data of #Animation 4 ");
    EXPECT_EQ(fixer.Text_NextAnim->text().toStdString(), "1");
    // A comma decimal is accepted. 1.5 in 16.16 fixed point is 1.5 × 65536 = 98304.
    fixer.Text_Speed->setText("1,5");
    fixer.Pul_UpdateChangesAnim_Click();
    EXPECT_EQ(w.world.scope.state().MainWad.Animations[4].Speed, 98304);
    // Storing the edit keeps the selected row.
    EXPECT_EQ(fixer.List_Anim->currentRow(), 1);
    SavePicture(fixer, "animation_fixer");

    // The watcher's Browse asks first; Cancel keeps the edit and reads nothing.
    Dialog_AnimazioniWad watcher;
    // Browse warns first that the main wad has been changed. Answering Cancel must leave the
    // edited record in place and open no file dialog.
    ui.messageAnswers = {platform::MsgResult::Cancel};
    ui.shown.clear();
    watcher.Pul_ScegliFile_Click();
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_NE(ui.shown[0].text.find("it has been changed"), std::string::npos);
    for (const auto& shown : ui.shown) EXPECT_NE(shown.kind, "open");
    EXPECT_TRUE(w.world.scope.state().MainWad.AnimationsChanged);
    EXPECT_EQ(w.world.scope.state().MainWad.Animations[4].Speed, 98304);

    fixer.Pul_ShowList_Click();
    const std::string report = w.world.dir.Read("program/Temp_Files/Report_Animations.txt");
    EXPECT_EQ(report.substr(0, 20), "Wad File: tut1.wad\r\n");
    EXPECT_NE(report.find("Show all animations for item with slot ---->    1  $0001: PISTOLS_ANIM"),
              std::string::npos);

    // Saving writes the edited record back to tut1.wad. Reading the file again shows the new speed
    // was written to disk, not just kept in memory.
    fixer.Pul_SaveAndQuit_Click();
    EXPECT_EQ(ui.Messages().back(), "Updated file wad: " + w.mainPath);
    WadRecord again;
    std::string path = w.mainPath;
    ASSERT_TRUE(ReadWadAnimations(path, again));
    EXPECT_EQ(again.Animations[4].Speed, 98304);
}

// A wad read before the fixer's set-up, by the watcher or by the fixer itself, is named only
// above its own list, which the set-up shows at once.
TEST(AnimationFixer, SetUpShowsTheListOfTheWadItNames) {
    struct Case {
        const char* name;
        // Runs against a fresh fixture and a fresh fixer before the fixer's final set-up. listed
        // says whether that set-up should name tut1.wad and show its list.
        std::function<void(WatcherWorld&, Dialog_AnimEditor&)> before;
        bool listed;
    };
    const Case cases[] = {
        {"nothing read yet", [](WatcherWorld&, Dialog_AnimEditor&) {}, false},
        {"the watcher read the wad",
         [](WatcherWorld&, Dialog_AnimEditor&) {
             Dialog_AnimazioniWad watcher;
             watcher.ImpostaValori();
         },
         true},
        {"the fixer chose the wad and is set up again",
         [](WatcherWorld& w, Dialog_AnimEditor& fixer) {
             fixer.ImpostaValori();
             w.world.ui.fileAnswers = {w.mainPath};
             fixer.Pul_ChooseWad_Click();
             // View type 2 is selected here so the test can show that the next set-up resets it to
             // type 0.
             SelectListIndex(fixer.Combo_TipoAnimShow, 2);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherWorld w;
        Dialog_AnimEditor fixer;
        c.before(w, fixer);
        fixer.ImpostaValori();
        // The set-up always returns to view type 0. When a wad is named, that view lists its one
        // absent animation, absolute index 1.
        EXPECT_EQ(fixer.Label_Wad_File->text().toStdString(), c.listed ? w.mainPath : "");
        EXPECT_EQ(fixer.Combo_TipoAnimShow->currentIndex(), 0);
        if (!c.listed) {
            EXPECT_EQ(fixer.List_Anim->count(), 0);
            continue;
        }
        ASSERT_EQ(Rows(fixer.List_Anim).size(), 1u);
        EXPECT_TRUE(Rows(fixer.List_Anim)[0].ends_with("  Absent"));
        SelectListIndex(fixer.List_Anim, 0);
        EXPECT_TRUE(fixer.Frame_Animation->isVisibleTo(&fixer));
        EXPECT_EQ(fixer.Frame_Animation->title().toStdString(), " Data of #Animation 1 ");
    }
}

TEST(AnimationWatcher, SelectPickerSetsItsValueOnlyWithAnEntry) {
    wad_testing::WadWorld world;
    auto& ui = world.ui;
    Dialog_Select select;
    EXPECT_EQ(select.Pul_Cancel->text().toStdString(), "Cancel");
    // Kind 1 fills the combo with seven anim commands. The fifth entry, at index 4, is Sound with
    // value 5.
    select.ImpostaValori(1);
    EXPECT_EQ(select.windowTitle().toStdString(), "Select Anim Command");
    ASSERT_EQ(select.Combo_Valori->count(), 7);
    select.Combo_Valori->setCurrentIndex(4);
    select.Pul_Ok_Click();
    EXPECT_TRUE(select.ExitValue);
    EXPECT_EQ(select.ValoreNumerico, 5);
    EXPECT_EQ(select.ValoreTesto, "Sound");
    SavePicture(select, "select_command");

    // Kind 2 is confirmed with no entry chosen, so ExitValue stays false and a message is shown
    // instead.
    select.ImpostaValori(2);
    select.Pul_Ok_Click();
    EXPECT_FALSE(select.ExitValue);
    EXPECT_EQ(ui.Messages().back(), "No item selected");
}

// The fixer and the watcher share the main wad: one builds its list from tut1.wad, the other
// then reads a smaller wad, and the first acts on its list. It never shows or writes the other
// wad through that list: it shows the wad as it is now, and refuses what would write.
TEST(SharedMainWad, AWindowNeverActsThroughAListOfAWadTheOtherWindowReplacedSince) {
    // PISTOLS_ANIM's animations 3 and 4 of tut1.wad are the smaller wad's 1 and 2.
    WadBuilder smaller;
    // Three animations in all: one in LARA's slot and PISTOLS_ANIM's two, whose data matches
    // tut1.wad's animations 3 and 4.
    smaller.AddSlot(0, {WadBuilder::Anim(0, 9, 2, 2)});
    smaller.AddSlot(1, {WadBuilder::Anim(0, 4, 3, 3), WadBuilder::Anim(5, 9, 1, 4)}, 12, 15);
    smaller.MeshTreeWords = std::vector<int32_t>(24, 5);
    for (int32_t k = 0; k < 140; ++k) smaller.MeshPointers.push_back(1000 + k); // LARA's fixed 120 to 134

    struct Windows {
        Windows(WatcherWorld& world, std::string otherPath) : w(world), other(std::move(otherPath)) {}
        WatcherWorld& w;
        std::string other;
        Dialog_AnimEditor fixer;
        Dialog_AnimazioniWad watcher;
        // View type 2 lists all five of tut1.wad's animations, including the absent one, before
        // the given row is selected.
        void FixerListsTut1(int row) {
            fixer.ImpostaValori();
            w.world.ui.fileAnswers = {w.mainPath};
            fixer.Pul_ChooseWad_Click();
            SelectListIndex(fixer.Combo_TipoAnimShow, 2);
            ASSERT_EQ(fixer.List_Anim->count(), 5);
            SelectListIndex(fixer.List_Anim, row);
        }
        void WatcherReadsOther() {
            watcher.ImpostaValori();
            w.world.ui.fileAnswers = {other};
            watcher.Pul_ScegliFile_Click();
        }
        void WatcherListsTut1sPistols() {
            watcher.ImpostaValori();
            SelectListIndex(watcher.Combo_Slot, 1);
            ASSERT_EQ(watcher.List_Animazioni->count(), 2);
        }
        void FixerReadsOther() {
            fixer.ImpostaValori();
            w.world.ui.fileAnswers = {other};
            fixer.Pul_ChooseWad_Click();
        }
    };
    struct Case {
        const char* name;
        std::function<void(Windows&)> act;
        std::function<void(Windows&)> check;
    };
    // Each case lets one window build its list from tut1.wad, has the other window replace the
    // main wad with smaller.wad, and then acts through the stale list.
    const Case cases[] = {
        {"the fixer stores the boxes of an animation and saves",
         [](Windows& x) {
             x.FixerListsTut1(2);
             x.fixer.Text_Speed->setText("1,5");
             x.WatcherReadsOther();
             x.w.world.ui.shown.clear();
             // The stored edit was made on tut1.wad's row 2. The fixer must report the change and
             // show the new wad's three animations instead of writing speed 1.5 into smaller.wad's
             // record.
             x.fixer.Pul_UpdateChangesAnim_Click();
             SelectListIndex(x.fixer.List_Anim, x.fixer.List_Anim->count() - 1);
             x.fixer.Pul_SaveAndQuit_Click();
         },
         [](Windows& x) {
             EXPECT_TRUE(x.w.world.ui.ShowedMessageContaining("was read again by the animation watcher"));
             EXPECT_EQ(x.fixer.Label_Wad_File->text().toStdString(), x.other);
             EXPECT_EQ(x.fixer.List_Anim->count(), 3);
         }},
        {"the fixer copies the mesh pointers of a slot onto another",
         [](Windows& x) {
             x.FixerListsTut1(0);
             SelectListIndex(x.fixer.Combo_TipoAnimShow, 1);
             SelectListIndex(x.fixer.Combo_Slot, 1);
             // The copy onto slot 0 is confirmed with Ok. The fixer must still refuse it, because
             // the slots it was chosen from belong to the replaced wad.
             x.fixer.Combo_Slot2->setCurrentIndex(0);
             x.WatcherReadsOther();
             x.w.world.ui.messageAnswers = {platform::MsgResult::Ok};
             x.fixer.Pul_ReassignMesh_Click();
         },
         [](Windows& x) {
             EXPECT_TRUE(x.w.world.ui.ShowedMessageContaining("was read again by the animation watcher"));
             EXPECT_EQ(x.fixer.List_Anim->count(), 2);
         }},
        {"the fixer shows an animation",
         [](Windows& x) {
             x.FixerListsTut1(3);
             x.WatcherReadsOther();
             // Row 4 exists only in tut1.wad's five-row list. Selecting it rebuilds the list to
             // three rows and shows no animation frame.
             SelectListIndex(x.fixer.List_Anim, 4);
         },
         [](Windows& x) {
             EXPECT_FALSE(x.fixer.Frame_Animation->isVisibleTo(&x.fixer));
             EXPECT_EQ(x.fixer.List_Anim->count(), 3);
         }},
        {"the watcher shows an animation",
         [](Windows& x) {
             x.WatcherListsTut1sPistols();
             x.FixerReadsOther();
             // Row 1 of the watcher's list is tut1.wad's animation 4. The selection relabels the
             // watcher with the new wad and shows no information.
             SelectListIndex(x.watcher.List_Animazioni, 1);
         },
         [](Windows& x) {
             EXPECT_TRUE(x.watcher.Text_Info->toPlainText().isEmpty());
             EXPECT_EQ(x.watcher.Label_NomeWad->text().toStdString(), x.other);
             EXPECT_EQ(Rows(x.watcher.List_Animazioni).size(), 2u);
         }},
        {"the watcher writes a mesh-tree word (F9)",
         [](Windows& x) {
             x.WatcherListsTut1sPistols();
             x.FixerReadsOther();
             // The answers would write 7 into mesh-tree word 0. The watcher must instead report
             // that the fixer read the wad again.
             x.w.world.ui.inputAnswers = {"0", "Y", "7", ""};
             x.watcher.MeshTreeEditor();
         },
         [](Windows& x) {
             EXPECT_TRUE(x.w.world.ui.ShowedMessageContaining("was read again by the animation fixer"));
             EXPECT_EQ(x.watcher.Label_NomeWad->text().toStdString(), x.other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherWorld w;
        // Both files are captured before acting. Each case must leave both unchanged byte for
        // byte, with the main record being smaller.wad's three animations and holding no unsaved
        // edit.
        const std::string mainBytes = w.world.dir.Read("trle/graphics/wads/tut1.wad");
        Windows x(w, w.world.WriteWad("smaller.wad", smaller));
        const std::string otherBytes = w.world.dir.Read("trle/graphics/wads/smaller.wad");
        c.act(x);
        const WadRecord& record = w.world.scope.state().MainWad;
        EXPECT_EQ(record.WadPath, x.other);
        EXPECT_EQ(record.Animations.size(), 3u);
        EXPECT_FALSE(record.HasUnsavedChanges()) << "the record of the other wad was changed";
        EXPECT_TRUE(w.world.dir.Read("trle/graphics/wads/smaller.wad") == otherBytes);
        EXPECT_TRUE(w.world.dir.Read("trle/graphics/wads/tut1.wad") == mainBytes);
        c.check(x);
    }
}

// The watcher's set-up reads the remembered wad again. When that file cannot be read, the main
// wad holds no file: the fixer's list of what it held before is dropped, and nothing it edits
// can end up in a record without a file.
TEST(SharedMainWad, AFailedReadAtTheWatchersSetUpLeavesTheFixerNoListOfTheOldWad) {
    for (const char* remembered : {"damaged.wad", "missing.wad"}) {
        SCOPED_TRACE(remembered);
        WatcherWorld w;
        auto& ui = w.world.ui;
        auto& state = w.world.scope.state();
        Dialog_AnimEditor fixer;
        fixer.ImpostaValori();
        ui.fileAnswers = {w.mainPath};
        fixer.Pul_ChooseWad_Click();
        SelectListIndex(fixer.Combo_TipoAnimShow, 2);
        ASSERT_EQ(fixer.List_Anim->count(), 5);

        // damaged.wad exists but cannot be parsed, while missing.wad is never written. Either way,
        // the watcher's set-up fails to read the remembered path.
        w.world.dir.Write("trle/graphics/wads/damaged.wad", "not a wad at all");
        state.Settings.WatcherWadPath.Set(w.world.wads + "/" + remembered);
        Dialog_AnimazioniWad watcher;
        ui.fileAnswers.clear(); // the open dialog the empty main wad brings up is cancelled
        watcher.ImpostaValori();
        // The failed read leaves the main wad with no path and no animations, rather than
        // tut1.wad's record, which the fixer had listed.
        EXPECT_TRUE(state.MainWad.WadPath.empty());
        EXPECT_TRUE(state.MainWad.Animations.empty());

        ui.shown.clear();
        // The first selection in the fixer finds the record replaced and drops its five-row list.
        // The edit that follows has no animation to land on.
        SelectListIndex(fixer.List_Anim, 1);
        EXPECT_FALSE(fixer.Frame_Animation->isVisibleTo(&fixer));
        EXPECT_EQ(fixer.List_Anim->count(), 0);
        fixer.Text_Speed->setText("1,5");
        fixer.Pul_UpdateChangesAnim_Click();
        EXPECT_FALSE(state.MainWad.HasUnsavedChanges());
        EXPECT_TRUE(state.MainWad.Animations.empty());
    }
}
