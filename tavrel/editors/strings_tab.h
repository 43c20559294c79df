#pragma once
// The Strings tab: the strings of one language file of the script, one section at a time. The
// user rewrites any string; in the extra section he also adds, removes and renumbers strings,
// moves a block of them to other numbers, imports binary strings from documents and opens the
// text files of "@" strings. Every change is saved into the language file at once. The tab also
// chooses the main language, whose .dat the build copies into the level-editor folder. The main
// window puts it into its strings frame; the rules live in strings_tab_logic.h.
#include "tavrel/editors/strings_tab_logic.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavrel {

struct StartupHooks;

class StringsTab : public QWidget {
    Q_OBJECT
  public:
    explicit StringsTab(QWidget* parent = nullptr);

    // Captions from the UI texts (again after a change of UI language).
    void SetTexts();
    // Gives start-up's folder loader the language list of this tab.
    void InstallHooks(StartupHooks& hooks);

    // The script whose language files the tab lists: the file in the script editor. Until the
    // main window sets it, the level-editor folder's script\script.txt.
    std::function<std::string()> ScriptPath;

    // Lists the language files of the script, fills the three combo boxes and shows the first
    // language.
    void LoadLanguageList();
    // Fills the list from the language read last.
    void ShowListaStringhe();
    // Caption and state of the Open button from the selected line.
    void UpdateExternalStringButton();
    // The search of the three search buttons.
    void SearchStringList(bool fromStart, bool forward);
    // Showing the tab: the section and the language are selected again (the file is read again).
    void Reselect();
    // The Tools tab's "Convert texts to new format" over this tab's language files.
    void ConvertTextsToNewFormat();

    const std::vector<std::string>& LanguagePaths() const { return languagePaths_; }
    int32_t ShownLanguageIndex() const { return shownLanguageIndex_; }
    int32_t ShownSectionIndex() const { return shownSectionIndex_; }
    bool ExtraSectionShown() const { return extraSectionShown_; }
    int32_t SelectedStringKey() const { return selectedStringKey_; }

    // ---- handlers ----
    void Combo_Language_Click();
    void Combo_LinguaTrle_Click();
    void Combo_SezioneStringhe_Click();
    void List_Stringhe_Click();
    void Pul_Find_String_Click();
    void Pul_PreviousString_Click();
    void Pul_NextString_Click();
    void Pul_CopyIndexString_Click();
    void Pul_OutputStirnggs_Click();
    void Pul_CreaBinaryString_Click();
    void Pul_RilocaQVStrings_Click();
    void Pul_UpdateString_Click();
    void Pul_AppendNewString_Click();
    void Pul_DeleteString_Click();
    void Pul_ApriStringaEsterna_Click();

    // ---- controls (their names are also their object names) ----
    QLabel* Label1 = nullptr;
    QComboBox* Combo_Language = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo_SezioneStringhe = nullptr;
    QListWidget* List_Stringhe = nullptr;
    QFrame* Frame_ComandiCercaLingue = nullptr;
    QLineEdit* Text_Search_String = nullptr;
    QPushButton* Pul_Find_String = nullptr;
    QPushButton* Pul_PreviousString = nullptr;
    QPushButton* Pul_NextString = nullptr;
    QPushButton* Pul_CopyIndexString = nullptr;
    QPushButton* Pul_OutputStirnggs = nullptr;
    QPushButton* Pul_CreaBinaryString = nullptr;
    QPushButton* Pul_RilocaQVStrings = nullptr;
    // A line of its own that wraps, so that a long note is read whole at any width.
    QLabel* Text_Info_Strings = nullptr;
    QPlainTextEdit* Text_EditString = nullptr;
    QFrame* Frame_ComandiUpdateStringhe = nullptr;
    QPushButton* Pul_UpdateString = nullptr;
    QPushButton* Pul_AppendNewString = nullptr;
    QPushButton* Pul_DeleteString = nullptr;
    QPushButton* Pul_ApriStringaEsterna = nullptr;
    QLabel* Label24 = nullptr;
    QComboBox* Combo_LinguaTrle = nullptr;

  private:
    void BuildControls();
    std::string TrleFolder() const;
    std::string ScriptFolder() const;
    // The language record is the shown file's: after another reader replaced it, the shown file
    // is read again. False (with the reason in the info box) when no language is shown or it
    // cannot be read.
    bool EnsureShownLanguage();
    // Shows the message of a failed read in the info box and empties the list: edits then have
    // nothing to change.
    void ShowFailedRead();
    // What the list shows of the string `key`, to find that string again after a re-read.
    ChosenString ChosenFromList(int32_t key) const;
    // False when the record no longer holds what the list shows (a build read the file again as
    // another program left it): the list then shows the record, and nothing is changed before
    // the user has seen it.
    bool RecordStillShown(const ChosenString& chosen, const std::string& typed);
    // After a save that did not happen (refused at the question about a file another program
    // changed, or failed): the shown file is read again.
    void TakeBackUnsavedChange(const ChosenString& chosen, const std::string& typed);
    // The list as the record holds it: the string the user chose selected again where it is
    // found by what it held (none else), `typed` back in the edit box, and the info line saying
    // that the change is to be made again.
    void ShowChangeToMakeAgain(const ChosenString& chosen, const std::string& typed);
    bool SelectedKey(int32_t& key) const; // item data of the selected line; false for none
    std::string EditBoxText() const;
    void SetEditBoxText(const std::string& text);
    std::string SelectedLineText() const;
    std::vector<std::string> ListLines() const;
    void SetInfo(const std::string& text);

    std::vector<std::string> languagePaths_;
    int32_t shownLanguageIndex_ = 0;
    int32_t shownSectionIndex_ = 0;
    bool extraSectionShown_ = false;
    int32_t selectedStringKey_ = 0;
    std::string loadedPath_; // the language file the list shows; "" for none
    LanguageFile shownFile_; // the record as the list shows it
};

} // namespace tavrel
