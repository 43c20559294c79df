#pragma once
// The animation watcher: the animations of a wad slot by slot, the slots a wad holds, searches
// by state and by command, the full data of one animation, comparisons with a second wad and
// with every wad of the main wad's folder, lists written to text files, and a hidden editor of
// the mesh-tree words (F9). Works on the program state's MainWad (shared with the animation
// fixer) and SecWad. The lists themselves are built by anim_views.h.
#include "tavrel/frame/record_load.h"
#include "tavrel/tools/wad/anim_views.h"

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Dialog_AnimazioniWad : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_AnimazioniWad(QWidget* parent = nullptr);

    void ImpostaValori();

    // The command picker of view 7: true with a chosen type and its name. Shows Dialog_Select
    // modal; tests put their own answer here.
    std::function<bool(int32_t& type, std::string& name)> ChooseCommand;

    // User actions.
    void Combo_Show_Click();
    void Pul_Refresh_Click();
    void Combo_Slot_Click();
    void Combo_Slot2_Click();
    void Combo_FormatoNumeri_Click();
    void List_Animazioni_Click();
    void Pul_ScegliFile_Click();
    void Pul_ScegliWad2_Click();
    void Pul_FindReference_Click();
    void Pul_NextReference_Click();
    void Pul_PreviousReference_Click();
    void Pul_CopiaLinea_Click();
    void Command1_Click();
    void MeshTreeEditor(); // key F9
    // Selects the entry of Combo_Show for the view and runs its Click handler.
    void SelectView(int view);

    int CurrentView() const { return view_; }
    bool IsBusy() const { return busy_; }
    // The path of the last list written by Command1.
    std::string LastOutputList;

    QLabel* Label_NomeWad = nullptr;
    QPushButton* Pul_ScegliFile = nullptr;
    QLabel* Label_WadSecondario = nullptr;
    QPushButton* Pul_ScegliWad2 = nullptr;
    QComboBox* Combo_Slot = nullptr;
    QComboBox* Combo_Slot2 = nullptr;
    QLabel* Label_LastSearch = nullptr;
    QComboBox* Combo_Show = nullptr;
    QPushButton* Pul_Refresh = nullptr;
    QComboBox* Combo_FormatoNumeri = nullptr;
    QLabel* Label_Testata = nullptr;
    QListWidget* List_Animazioni = nullptr;
    QPushButton* Pul_FindReference = nullptr;
    QLineEdit* Text_SearchReference = nullptr;
    QPushButton* Pul_PreviousReference = nullptr;
    QPushButton* Pul_NextReference = nullptr;
    QPushButton* Pul_CopiaLinea = nullptr;
    QPushButton* Command1 = nullptr;
    QPlainTextEdit* Text_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Shows the current view; `ask` asks for the view's inputs first (a new choice or Refresh).
    void ShowView(bool ask);
    bool AskInputs();
    bool EnsureMainWad();
    bool EnsureSecondWad();
    bool ReadMainWad(std::string path);
    void Show(const ViewList& list);
    void Find(int from, int step);
    NumberBase Base() const;
    std::string HexNote() const;
    // The first animation of the current slot in the main wad.
    int32_t SlotFirst() const;
    // False, after showing the view again from the wads as they are now, when the list was built
    // from an earlier load of the main wad (the fixer shares the record and may have read another
    // file) or, for the comparison, of the second wad.
    bool ListStillLoaded();

    int view_ = 0;
    int32_t slot_ = 0;
    std::string slotName_;
    int32_t slot2_ = 0;
    int32_t searchedAnimation_ = 0;
    int32_t searchedState_ = 0;
    bool searchStateChanges_ = false;
    int32_t commandType_ = 1;
    std::string commandName_;
    std::string commandArguments_;
    bool busy_ = false;
    bool ready_ = false; // set up: the selections of ImpostaValori show no view before it ends
    RecordLoad main_;    // the main wad load that the list was built from
    RecordLoad second_;  // the second wad load that the comparison list was built from
};

} // namespace tavrel
