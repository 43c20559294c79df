#pragma once
// The animation fixer: checks the animation records of the main wad for suspicious values, edits
// the main fields of one animation, copies one slot's mesh pointers onto another and writes the
// changed tables back into the wad in place. Works on the program state's MainWad, shared with
// the animation watcher; the work itself is in anim_fixer.h.
#include "tavrel/frame/record_load.h"
#include "tavrel/frame/unsaved_work.h"
#include "tavrel/tools/wad/anim_fixer.h"

#include <QDialog>
#include <array>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrel {

class Dialog_AnimEditor : public QDialog, public UnsavedWork {
    Q_OBJECT
  public:
    explicit Dialog_AnimEditor(QWidget* parent = nullptr);

    void ImpostaValori();

    // User actions.
    void Pul_ChooseWad_Click();
    void Pul_SaveAndQuit_Click();
    void Pul_Cancel_Click();
    void Combo_TipoAnimShow_Click();
    void Combo_Slot_Click();
    void List_Anim_Click();
    void Pul_UpdateChangesAnim_Click();
    void Pul_ReassignMesh_Click();
    void Pul_ShowList_Click();
    // Changed animations or mesh pointers are saved, dropped or kept as Cancel asks.
    bool MayLoseUnsavedWork() override;
    void DropUnsavedWork() override;
    void reject() override;

    // The path of the last report written by Export List.
    std::string LastReport;

    QLabel* Label_Wad_File = nullptr;
    QPushButton* Pul_ChooseWad = nullptr;
    QComboBox* Combo_TipoAnimShow = nullptr;
    QComboBox* Combo_Slot = nullptr;
    QLabel* Label_Header = nullptr;
    QListWidget* List_Anim = nullptr;
    QPushButton* Pul_ShowList = nullptr;
    QPushButton* Pul_ReassignMesh = nullptr;
    QComboBox* Combo_Slot2 = nullptr;
    QGroupBox* Frame_Animation = nullptr;
    QLineEdit* Text_NextAnim = nullptr;
    QLineEdit* Text_StateId = nullptr;
    QLineEdit* Text_FStart = nullptr;
    QLineEdit* Text_FEnd = nullptr;
    QLineEdit* Text_Speed = nullptr;
    QLineEdit* Text_Accel = nullptr;
    QLineEdit* Text_SpeedSide = nullptr;
    QLineEdit* Text_AccelSide = nullptr;
    QPushButton* Pul_UpdateChangesAnim = nullptr;
    QPushButton* Pul_SaveAndQuit = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    // Fills the list, keeping the line of `keep` selected (-1: none).
    void ShowList(int32_t keep);
    int ViewType() const;
    int32_t SelectedAnimation() const;
    std::array<QLineEdit*, 8> Boxes() const;
    // False, after showing the main wad as it is now, when the list was built from an earlier
    // load of it (the watcher shares the record and may have read another file).
    bool ListStillLoaded();

    FixerBoxes shown_{}; // what the boxes were filled with
    RecordLoad wad_;     // the main wad load that the list was built from
};

} // namespace tavrel
