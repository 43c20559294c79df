#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/recording_launcher.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/editors/strings_tab.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <fstream>

using namespace tavrel;
using platform::MsgResult;
using testing_support::TempDir;

namespace {

constexpr const char* kEnglish = "; kept only until the first save\r\n"
                                 "[Strings]\r\nHero\r\nTomb\r\n&4a0b\r\n"
                                 "[PSXStrings]\r\nPSX one\r\n"
                                 "[PCStrings]\r\nPC one\r\n"
                                 "[ExtraQV]\r\n0: Zero\r\n1: @intro.txt\r\n7: Seven\r\n";

// A level-editor folder with a script naming two languages; english.dat lies in the folder,
// german.dat only in the script folder.
class StringsTabTest : public ::testing::Test {
  protected:
    StringsTabTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        EXPECT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
        trle = dir.MakeFolder("trle");
        State().Settings.CurrentTrleFolder.Set(trle);
        State().TrleTempFolder = dir.MakeFolder("trle/Temp_Files");
        dir.Write("trle/script/script.txt", "[Language]\r\nFile=0,english.txt\r\nFile=1,german.txt\r\n");
        dir.Write("trle/script/english.txt", kEnglish);
        dir.Write("trle/script/german.txt", "[Strings]\r\nHero\r\nGrab\r\n[PSXStrings]\r\n[PCStrings]\r\n");
        dir.Write("trle/english.dat", "e");
        dir.Write("trle/script/german.dat", "g");
        tab = std::make_unique<StringsTab>();
        tab->resize(980, 560);
        tab->LoadLanguageList();
    }
    ~StringsTabTest() override { platform::SetProgramFolderOverride(""); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < tab->List_Stringhe->count(); ++i)
            lines.push_back(platform::FromQString(tab->List_Stringhe->item(i)->text()));
        return lines;
    }
    std::string Edit() const { return platform::FromQString(tab->Text_EditString->toPlainText()); }
    void SetEdit(const char* text) { tab->Text_EditString->setPlainText(QString::fromLatin1(text)); }
    // The note as it reads: without the invisible break chances the tab puts in long names.
    std::string Info() const {
        return platform::FromQString(tab->Text_Info_Strings->text().remove(QChar(0x200B)));
    }

    TempDir dir;
    StateScope scope;
    BuildContextScope build;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    std::string trle;
    std::unique_ptr<StringsTab> tab;
};

TEST_F(StringsTabTest, ListsTheLanguagesAndSavesAnEditAtOnce) {
    ASSERT_EQ(tab->Combo_Language->count(), 2);
    EXPECT_EQ(tab->Combo_Language->itemText(0), "english");
    EXPECT_EQ(tab->Combo_Language->itemText(1), "german");
    EXPECT_EQ(tab->Combo_SezioneStringhe->count(), 4);
    EXPECT_EQ(tab->Combo_LinguaTrle->currentText(), "english") << "the language whose .dat is in the folder";
    EXPECT_TRUE(dir.Exists("trle/english.dat"));
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"  0  $0000: Hero", "  1  $0001: Tomb", "  2  $0002: &4a0b"}));
    EXPECT_FALSE(tab->Pul_AppendNewString->isEnabled());

    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    EXPECT_EQ(Edit(), "Tomb");
    SetEdit("  Tomb\nGate  ");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(Lines()[1], "  1  $0001: Tomb\\nGate");
    EXPECT_EQ(tab->List_Stringhe->currentRow(), 1) << "the edited line stays selected";
    EXPECT_EQ(
        dir.Read("trle/script/english.txt"),
        "[Strings]\r\nHero\r\nTomb\\nGate\r\n&4a0b\r\n[PSXStrings]\r\nPSX one\r\n[PCStrings]\r\nPC one\r\n"
        "[ExtraQV]\r\n0: Zero\r\n1: @intro.txt\r\n7: Seven\r\n");

    testing_support::SaveWindowPicture(*tab, "strings_tab");

    // A fresh tab reads the file again and shows the edit.
    StringsTab again;
    again.LoadLanguageList();
    ASSERT_TRUE(SelectListIndex(again.List_Stringhe, 1));
    EXPECT_EQ(platform::FromQString(again.Text_EditString->toPlainText()), "Tomb\nGate");
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
}

TEST_F(StringsTabTest, AFileChangedByAnotherProgramIsOverwrittenOnlyAfterAYes) {
    const std::string path = dir / "trle/script/english.txt";
    {
        std::ofstream other(path, std::ios::binary | std::ios::app);
        other << "9: Added elsewhere\r\n";
    }
    const std::string theirs = dir.Read("trle/script/english.txt");
    const std::vector<std::string> before = Lines();
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    SetEdit("Gate");
    tab->Pul_UpdateString->click(); // unanswered: the default, No

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("The file " + path + " has been changed"), std::string::npos)
        << ui.shown[0].text;
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(dir.Read("trle/script/english.txt"), theirs);
    // The list shows the file as it stands, so that nothing later works from an edit the file
    // does not hold; the typed text stays in the edit box.
    EXPECT_EQ(Lines()[1], before[1]);
    EXPECT_EQ(Edit(), "Gate") << "the edit is kept";
    // A build reads the file and finds it as the other program left it.
    ASSERT_TRUE(ReadLanguageTxt(path));
    LanguageFile onDisk;
    ASSERT_TRUE(ParseLanguageText(theirs, path, onDisk, LanguageReport{}));
    EXPECT_EQ(BuildLanguageText(BuildState().CurrentLanguage), BuildLanguageText(onDisk));

    // Updated again, the edit joins the other program's change without a question.
    tab->Pul_UpdateString->click();
    EXPECT_EQ(ui.shown.size(), 1u) << ui.Messages().back();
    const std::string both = dir.Read("trle/script/english.txt");
    EXPECT_NE(both.find("Hero\r\nGate\r\n"), std::string::npos) << both;
    EXPECT_NE(both.find("Added elsewhere"), std::string::npos) << both;

    // Yes overwrites what another program changed.
    {
        std::ofstream other(path, std::ios::binary | std::ios::app);
        other << "10: Added again\r\n";
    }
    ui.messageAnswers = {MsgResult::Yes};
    SetEdit("Gate!");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_NE(dir.Read("trle/script/english.txt").find("Hero\r\nGate!\r\n"), std::string::npos);
    // After its own save the tab does not ask again.
    SetEdit("Gates");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(ui.shown.size(), 2u) << ui.Messages().back();
    EXPECT_NE(dir.Read("trle/script/english.txt").find("Hero\r\nGates\r\n"), std::string::npos);
}

// Another program changes the language file while the user changes a string; the save is refused
// at the question (No, the default) and the change made again: it lands on the string the user
// changed, found by what it held, or on none, and the info line says so.
TEST_F(StringsTabTest, AChangeMadeAgainAfterNoLandsOnTheStringTheUserChanged) {
    const std::string standardTail = "[PSXStrings]\r\nPSX one\r\n[PCStrings]\r\nPC one\r\n"
                                     "[ExtraQV]\r\n0: Zero\r\n1: @intro.txt\r\n7: Seven\r\n";
    const std::string extraHead = "[Strings]\r\nHero\r\nTomb\r\n&4a0b\r\n[PSXStrings]\r\nPSX "
                                  "one\r\n[PCStrings]\r\nPC one\r\n[ExtraQV]\r\n";
    enum class Step { Update, Delete, Move };
    const struct {
        const char* name;
        Step step;
        int row;              // the line changed: Tomb in [Strings], Seven in [ExtraQV]
        std::string theirs;   // the file as the other program leaves it
        const char* selected; // the line selected after No; "" for none
        std::string again;    // the file once the change is made again
    } cases[] = {
        {"update, a string inserted above", Step::Update, 1,
         "[Strings]\r\nNew\r\nHero\r\nTomb\r\n&4a0b\r\n" + standardTail, "  2  $0002: Tomb",
         "[Strings]\r\nNew\r\nHero\r\nGate\r\n&4a0b\r\n" + standardTail},
        {"update, a string deleted above", Step::Update, 1, "[Strings]\r\nTomb\r\n&4a0b\r\n" + standardTail,
         "  0  $0000: Tomb", "[Strings]\r\nGate\r\n&4a0b\r\n" + standardTail},
        {"update, an equal string inserted above", Step::Update, 1,
         "[Strings]\r\nTomb\r\nHero\r\nTomb\r\n&4a0b\r\n" + standardTail, "",
         "[Strings]\r\nTomb\r\nHero\r\nTomb\r\n&4a0b\r\n" + standardTail},
        {"delete, a string inserted above", Step::Delete, 2,
         extraHead + "0: Zero\r\n1: @intro.txt\r\n7: New\r\n8: Seven\r\n", "  8  $008: Seven",
         extraHead + "0: Zero\r\n1: @intro.txt\r\n7: New\r\n"},
        {"delete, a string deleted above", Step::Delete, 2, extraHead + "0: Zero\r\n6: Seven\r\n",
         "  6  $006: Seven", extraHead + "0: Zero\r\n"},
        {"block move, a string inserted above", Step::Move, 2,
         extraHead + "0: Zero\r\n1: @intro.txt\r\n7: New\r\n8: Seven\r\n", "  8  $008: Seven",
         extraHead + "0: Zero\r\n1: @intro.txt\r\n7: New\r\n20: Seven\r\n"},
    };
    const std::string path = dir / "trle/script/english.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("trle/script/english.txt", kEnglish);
        tab->LoadLanguageList();
        ASSERT_TRUE(SelectListIndex(tab->Combo_SezioneStringhe, c.step == Step::Update ? 0 : 3));
        ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, c.row));
        const auto take = [&](const std::string& first) {
            if (c.step == Step::Update) {
                tab->Pul_UpdateString->click();
            } else if (c.step == Step::Delete) {
                tab->Pul_DeleteString->click();
            } else {
                ui.inputAnswers = {first, first, "20"};
                tab->Pul_RilocaQVStrings->click();
            }
        };
        SetEdit("Gate");
        dir.Write("trle/script/english.txt", c.theirs);
        ui.shown.clear();
        ui.inputDefaults.clear();
        take("7"); // unanswered: No

        ASSERT_FALSE(ui.shown.empty());
        EXPECT_NE(ui.shown.back().text.find("The file " + path + " has been changed"), std::string::npos);
        EXPECT_EQ(dir.Read("trle/script/english.txt"), c.theirs);
        const QListWidgetItem* item = tab->List_Stringhe->currentItem();
        const bool selected = item != nullptr && item->isSelected();
        EXPECT_EQ(selected ? platform::FromQString(item->text()) : std::string(), c.selected);
        EXPECT_EQ(Info().rfind("Not saved: english.txt was read again as it stands", 0), 0u) << Info();
        if (c.step == Step::Update) {
            EXPECT_EQ(Edit(), "Gate") << "what the user typed stays";
        }

        // The change made again, a block move from the number it proposes.
        const size_t asked = ui.shown.size();
        const std::string proposed =
            c.selected[0] == 0 ? "" : TrimBlanks(std::string(c.selected).substr(0, 3));
        take(proposed);
        if (c.step == Step::Move) {
            ASSERT_FALSE(ui.inputDefaults.empty());
            EXPECT_EQ(ui.inputDefaults[ui.inputDefaults.size() - 3], proposed);
        }
        EXPECT_EQ(dir.Read("trle/script/english.txt"), c.again);
        for (size_t i = asked; i < ui.shown.size(); ++i)
            EXPECT_EQ(ui.shown[i].text.find("has been changed"), std::string::npos) << "no second question";
    }
}

// A build reads the language file after another program changed it: the list no longer shows
// what the record holds, so an update is not made on the old place but shown first.
TEST_F(StringsTabTest, AFileReadAgainByABuildIsShownBeforeAChange) {
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    SetEdit("Gate");
    const std::string theirs = "[Strings]\r\nNew\r\nHero\r\nTomb\r\n&4a0b\r\n[PSXStrings]\r\n[PCStrings]\r\n";
    dir.Write("trle/script/english.txt", theirs);
    ASSERT_TRUE(ReadLanguageTxt(dir / "trle/script/english.txt"));
    tab->Pul_UpdateString->click();
    EXPECT_EQ(dir.Read("trle/script/english.txt"), theirs);
    EXPECT_EQ(tab->List_Stringhe->currentRow(), 2);
    EXPECT_EQ(Edit(), "Gate");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(dir.Read("trle/script/english.txt"),
              "[Strings]\r\nNew\r\nHero\r\nGate\r\n&4a0b\r\n[PSXStrings]\r\n[PCStrings]\r\n");
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
}

// The script may name a language file in other letters than the folder holds it: the question
// about another program's change names the file as it is on disk.
TEST_F(StringsTabTest, TheQuestionNamesTheFileAsTheFolderSpellsIt) {
    dir.Write("trle/script/script.txt", "[Language]\r\nFile=0,ENGLISH.TXT\r\n");
    tab->LoadLanguageList();
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    dir.Write("trle/script/english.txt", std::string(kEnglish) + "9: Added elsewhere\r\n");
    SetEdit("Gate");
    tab->Pul_UpdateString->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find("The file " + (dir / "trle/script/english.txt") + " has been changed"),
              std::string::npos)
        << ui.shown[0].text;
    EXPECT_EQ(Info().rfind("Not saved: english.txt ", 0), 0u) << Info();
}

TEST_F(StringsTabTest, ExtraStringsAreAddedRenumberedMovedAndRemoved) {
    ASSERT_TRUE(SelectListIndex(tab->Combo_SezioneStringhe, 3));
    EXPECT_TRUE(tab->Pul_AppendNewString->isEnabled());
    EXPECT_EQ(Lines().size(), 3u);

    tab->Pul_AppendNewString->click();
    EXPECT_EQ(tab->SelectedStringKey(), 8);
    EXPECT_EQ(Edit(), "8: ");
    EXPECT_EQ(dir.Read("trle/script/english.txt"), kEnglish) << "nothing saved before Update";
    SetEdit("8: &ff");
    tab->Pul_UpdateString->click();
    EXPECT_NE(dir.Read("trle/script/english.txt").find("7: Seven\r\n8: &FF\r\n"), std::string::npos);

    tab->Pul_CopyIndexString->click();
    EXPECT_EQ(ui.clipboard, "!8");
    EXPECT_EQ(Info(), "Copied in clipboard index of current string");
    testing_support::SaveWindowPicture(*tab, "strings_tab_extra");

    // 0, 1, 7, 8: the block 7..8 moves to 20 and keeps its place in the list.
    ui.inputAnswers = {"7", "8", "20"};
    tab->Pul_RilocaQVStrings->click();
    EXPECT_EQ(ui.shown.back().text, "Changed indices of required block of strings");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"  0  $000: Zero", "  1  $001: @intro.txt",
                                                 " 20  $014: Seven", " 21  $015: &FF"}));
    // Moving 0..1 onto 20..21 conflicts and changes nothing.
    ui.inputAnswers = {"0", "1", "21"};
    tab->Pul_RilocaQVStrings->click();
    EXPECT_EQ(ui.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_EQ(ui.shown.back().text,
              "Error: in the new block there should be a conflict with the string 21:&FF");
    ui.inputAnswers = {"0", "x"};
    tab->Pul_RilocaQVStrings->click();
    EXPECT_EQ(ui.shown.back().text, "Invalid decimal number");

    // A typed number above 32767 is refused.
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 2));
    SetEdit("40000: Seven");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(ui.shown.back().text, GetUiText(760, "40000"));

    tab->Pul_DeleteString->click();
    EXPECT_EQ(dir.Read("trle/script/english.txt"),
              "[Strings]\r\nHero\r\nTomb\r\n&4a0b\r\n[PSXStrings]\r\nPSX one\r\n[PCStrings]\r\nPC one\r\n"
              "[ExtraQV]\r\n0: Zero\r\n1: @intro.txt\r\n21: &FF\r\n");
}

TEST_F(StringsTabTest, AtFilesOpenFromTheScriptFolder) {
    ASSERT_TRUE(SelectListIndex(tab->Combo_SezioneStringhe, 3));
    EXPECT_FALSE(tab->Pul_ApriStringaEsterna->isEnabled());
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    EXPECT_TRUE(tab->Pul_ApriStringaEsterna->isEnabled());
    EXPECT_EQ(platform::FromQString(tab->Pul_ApriStringaEsterna->text()), GetUiText(139) + " [@intro.txt]");
    tab->Pul_ApriStringaEsterna->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, trle + "/script/intro.txt");

    // A name leading out of the folder is refused, never opened.
    SetEdit("1: @../../etc/passwd.txt");
    tab->Pul_UpdateString->click();
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    tab->Pul_ApriStringaEsterna->click();
    EXPECT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(ui.shown.back().text, GetUiText(764, "../../etc/passwd.txt"));
}

TEST_F(StringsTabTest, BinaryStringGoesIntoAFileOfTheScriptFolder) {
    const std::string document = dir.Write("doc/block.doc", "head$$$$AB$$$$tail");
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 2));
    ui.messageAnswers = {MsgResult::Ok};
    ui.fileAnswers = {document};
    ui.inputAnswers = {"door"};
    tab->Pul_CreaBinaryString->click();
    EXPECT_EQ(dir.Read("trle/script/door.txt"), "&4142");
    EXPECT_EQ(Lines()[2], "  2  $0002: @door.txt");

    ui.messageAnswers = {MsgResult::Ok};
    ui.fileAnswers = {document};
    ui.inputAnswers = {"../escape"};
    tab->Pul_CreaBinaryString->click();
    EXPECT_FALSE(dir.Exists("trle/escape.txt"));
    EXPECT_EQ(Lines()[2], "  2  $0002: @door.txt");

    ui.messageAnswers = {MsgResult::Ok};
    ui.fileAnswers = {document};
    ui.inputAnswers = {""};
    tab->Pul_CreaBinaryString->click();
    EXPECT_EQ(Lines()[2], "  2  $0002: &4142");
}

TEST_F(StringsTabTest, SearchExportAndMainLanguage) {
    tab->Text_Search_String->setText("tomb");
    tab->Pul_Find_String->click();
    EXPECT_EQ(tab->List_Stringhe->currentRow(), 1);
    EXPECT_EQ(Edit(), "Tomb");
    tab->Pul_NextString->click();
    EXPECT_EQ(Info(), "Not found");
    EXPECT_EQ(ui.beeps, 1);

    tab->Pul_OutputStirnggs->click();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, trle + "/Temp_Files/List_english_ Strings .txt");
    EXPECT_EQ(dir.Read("trle/Temp_Files/List_english_ Strings .txt"),
              "  0  $0000: Hero\r\n  1  $0001: Tomb\r\n  2  $0002: &4a0b\r\n");

    // A plug-in's file and one of the user's named *.dat outlive the next start and a change of
    // the main language: only the script's other languages lose theirs.
    dir.Write("trle/x.dat", "a plug-in's");
    dir.Write("trle/Mine.DAT", "the user's");
    tab->LoadLanguageList();
    EXPECT_EQ(tab->Combo_LinguaTrle->currentText(), "english");
    ASSERT_TRUE(SelectListIndex(tab->Combo_LinguaTrle, 1));
    EXPECT_FALSE(dir.Exists("trle/english.dat"));
    EXPECT_EQ(dir.Read("trle/german.dat"), "g");
    EXPECT_EQ(BuildState().SelectedMainLanguage, "german");
    EXPECT_EQ(dir.Read("trle/x.dat"), "a plug-in's");
    EXPECT_EQ(dir.Read("trle/Mine.DAT"), "the user's");
}

TEST_F(StringsTabTest, AFailedReadOrAnotherReaderNeverRedirectsAnEdit) {
    dir.Write("trle/script/german.txt", "[Strings]\r\nHero\r\n[ExtraQV]\r\nno colon here\r\n");
    ASSERT_TRUE(SelectListIndex(tab->Combo_Language, 1));
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Info().empty()) << "the reader's message is shown";
    tab->Pul_UpdateString->click();
    EXPECT_EQ(ui.shown.back().text, "No string selected to update");
    EXPECT_EQ(dir.Read("trle/script/english.txt"), kEnglish);

    // Back on english, a build reads another language meanwhile: the edit still goes to english.
    dir.Write("trle/script/german.txt", "[Strings]\r\nHero\r\nGrab\r\n");
    ASSERT_TRUE(SelectListIndex(tab->Combo_Language, 0));
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 0));
    ASSERT_TRUE(ReadLanguageTxt(trle + "/script/german.txt"));
    SetEdit("Hero One");
    tab->Pul_UpdateString->click();
    EXPECT_EQ(dir.Read("trle/script/german.txt"), "[Strings]\r\nHero\r\nGrab\r\n");
    EXPECT_NE(dir.Read("trle/script/english.txt").find("[Strings]\r\nHero One\r\nTomb\r\n"),
              std::string::npos);
}

} // namespace

// The note that the changed string cannot be told apart after a re-read is read whole in a window
// 1024 pixels wide (a picture of it is kept for a person to look at).
TEST_F(StringsTabTest, TheNoteOfAStringNotFoundAgainIsReadWholeAt1024Wide) {
    tab->resize(1024, 560);
    tab->show();
    QApplication::processEvents();
    EXPECT_FALSE(tab->Text_Info_Strings->isVisible()) << "no note, yet its bar stands under the top row";
    ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
    SetEdit("Gate");
    dir.Write("trle/script/english.txt", "[Strings]\r\nTomb\r\nHero\r\nTomb\r\n&4a0b\r\n[PSXStrings]\r\n"
                                         "[PCStrings]\r\n");
    tab->Pul_UpdateString->click(); // the question unanswered: No
    QApplication::processEvents();
    ASSERT_NE(Info().find("none of its strings is the one you changed"), std::string::npos) << Info();
    auto* info = tab->findChild<QWidget*>("Text_Info_Strings");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    const QRect room = info->contentsRect();
    const QRect needed = info->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap,
                                                          tab->Text_Info_Strings->text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height()) << "the note is cut";
    EXPECT_LE(info->geometry().right(), tab->width());
    testing_support::SaveWindowPicture(*tab, "strings_tab_note_not_found_again");
}

// A language file with a long name, in a larger font too: the tab still fits a screen 1024 pixels
// wide, and the note under the top row is read whole (pictures of it are kept for a person to
// look at).
TEST_F(StringsTabTest, ALongLanguageFileNameKeepsTheTabWithin1024Wide) {
    const std::string name =
        "english_for_the_level_pack_of_the_lost_temple_beneath_the_desert_and_its_many_"
        "secrets_and_the_hidden_rooms_below_the_great_hall_version_two_final_edited_again";
    dir.Write("trle/script/script.txt", "[Language]\r\nFile=0," + name + ".txt\r\nFile=1,german.txt\r\n");
    dir.Write("trle/script/" + name + ".txt", kEnglish);
    dir.Write("trle/" + name + ".dat", "e");
    tab->LoadLanguageList();
    ASSERT_EQ(platform::FromQString(tab->Combo_Language->itemText(0)), name);
    // A screen of 1024 shown at 120 dots per inch (QT_FONT_DPI=120) holds 819 pixels of the usual
    // font's size.
    EXPECT_LE(tab->minimumSizeHint().width(), 819);
    const QFont usual = tab->font();
    for (const double scale : {1.0, 1.25}) {
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        tab->setFont(font);
        tab->resize(1024, 740);
        tab->show();
        ASSERT_TRUE(SelectListIndex(tab->List_Stringhe, 1));
        SetEdit("Gate");
        dir.Write("trle/script/" + name + ".txt",
                  "[Strings]\r\nTomb\r\nHero\r\nTomb\r\n&4a0b\r\n[PSXStrings]\r\n[PCStrings]\r\n");
        tab->Pul_UpdateString->click(); // the question unanswered: No
        QApplication::processEvents();
        ASSERT_NE(Info().find(name), std::string::npos) << Info();
        EXPECT_LE(tab->minimumSizeHint().width(), 1024) << "at " << scale << " times the font";
        EXPECT_LE(tab->width(), 1024) << "at " << scale << " times the font";
        const QRect room = tab->Text_Info_Strings->contentsRect();
        const QRect needed = tab->Text_Info_Strings->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, tab->Text_Info_Strings->text());
        EXPECT_LE(needed.height(), room.height()) << "the note is cut at " << scale << " times the font";
        EXPECT_LE(tab->Text_Info_Strings->geometry().right(), tab->width());
        if (scale == 1.0) {
            EXPECT_LT(tab->Label24->height(), 2 * tab->Label24->fontMetrics().height())
                << "the label beside the main language reads on one line";
        }
        testing_support::SaveWindowPicture(*tab, scale == 1.0 ? "strings_tab_long_name"
                                                              : "strings_tab_long_name_larger");
        dir.Write("trle/script/" + name + ".txt", kEnglish);
        tab->LoadLanguageList();
    }
}
