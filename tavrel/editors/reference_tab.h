#pragma once
// The Reference tab: the engine's names and numbers that a level script uses, one category at a
// time. A combo chooses the category, the list shows its rows, the box below describes the
// selected row; buttons copy a value or name, search, export the list or the description and
// play a sound. The rows come from ReferenceList; this window only shows them.
#include "tavrel/editors/reference_rows.h"

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace tavrel {

struct StartupHooks;

class ReferenceTab : public QWidget {
    Q_OBJECT
  public:
    explicit ReferenceTab(QWidget* parent = nullptr);

    // Captions from the UI texts, and the category combo filled with the ten captions (sorted,
    // item data = category) with its first entry chosen, which fills the list.
    void SetTexts();
    // Fills the list again for the category shown (after a level-editor folder's data loaded);
    // before any category was chosen, does what SetTexts does.
    void Refresh();
    // Chooses a category as the user would; false when no entry has it.
    bool ChooseCategory(int32_t category);
    // Selects a row (-1 none) as a click would.
    void SelectRow(int32_t row);
    // The sideways scroll width of the list.
    void SetListExtent(int pixels);
    // Gives start-up's hooks the list extent of this tab.
    void InstallHooks(StartupHooks& hooks);

    const ReferenceList& List() const { return list_; }
    int32_t ReferenceCategory() const { return list_.Category(); }

    // ---- handlers ----
    void Combo_ShowReference_Click();
    void List_Reference_Click();
    void Pul_CopyIdReference_Click();
    void Pul_CopyNameReference_Click();
    void Pul_EspandeInfoRef_Click();
    void Pul_OutputListReference_Click();
    void Pul_FindReference_Click();
    void Pul_NextReference_Click();
    void Pul_PreviousReference_Click();
    void Pul_SoundPreview_Click();

    // Whether sounds can be heard here (a player and a sound device); `why` says what is missing.
    // Tests replace it.
    std::function<bool(std::string& why)> SoundOutputAvailable;

    QLabel* Label_Show = nullptr;
    QComboBox* Combo_ShowReference = nullptr;
    QListWidget* List_Reference = nullptr;
    QTextEdit* Text_InfoReference = nullptr;
    QFrame* Frame_ComandiReference = nullptr;
    QLineEdit* Text_SearchReference = nullptr;
    QPushButton* Pul_FindReference = nullptr;
    QPushButton* Pul_PreviousReference = nullptr;
    QPushButton* Pul_NextReference = nullptr;
    QCheckBox* Check_SearchInDescription = nullptr;
    QPushButton* Pul_CopyIdReference = nullptr;
    QPushButton* Pul_CopyNameReference = nullptr;
    QPushButton* Pul_EspandeInfoRef = nullptr;
    QPushButton* Pul_OutputListReference = nullptr;
    QPushButton* Pul_SoundPreview = nullptr;

  private:
    void BuildControls();
    void FillReferenceList();
    void SearchReferenceList(SearchDirection direction);
    void CopyToClipboard(const std::string& text);
    // Writes an export into the program's Temp_Files folder and opens it with the shell.
    void WriteAndOpen(const std::string& fileName, const std::string& text);
    int32_t SelectedRow() const;

    ReferenceList list_;
    bool playing_ = false;
};

} // namespace tavrel
