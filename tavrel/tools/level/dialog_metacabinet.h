#pragma once
// The cabinet window: creates a cabinet from a meta tr4 (a level whose geometry was reworked
// outside), and reads and changes the two flag words of an existing cabinet, which tell the
// level converter what to take from it and what to do when a new level does not fit. It also
// shows the instructions for the whole procedure.
//
// Two states: create (Create enabled, Update disabled), in which it starts, and edit (Create
// disabled, Update enabled), entered once a cabinet was read for editing. The opener calls
// ImpostaValori and shows the window modal; each opening is a new window.
#include "tavrel/tools/level/cabinet_file.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavrel {

// The help file in the program folder.
inline constexpr std::string_view kCabinetHelpFileName = "Help_Create MetaTr Cabinet file.txt";

// One import check box: the bit it sets, its control name and caption, and whether a new
// window starts with it ticked.
struct CabinetImportOption {
    uint32_t Bit;
    const char* Name;
    const char* Caption;
    bool SetAtStart;
};
inline constexpr size_t kCabinetImportOptionCount = 14;
const std::array<CabinetImportOption, kCabinetImportOptionCount>& CabinetImportOptions();

class Dialog_MetaCabinet : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_MetaCabinet(QWidget* parent = nullptr);

    // Filled by Create, read from a file by Edit, written back by Update.
    CabinetHeader Header;

    void ImpostaValori();
    // Stores the choices of the check boxes and options into Header.
    void ComputeCabinetFlags();

    // User actions.
    void Pul_LoadTr4File_Click();
    void Pul_Crea_MetaCabinet_Click();
    void Pul_EditMetaCabinet_Click();
    void Pul_UpdateCab_Click();
    void Pul_ExportInstrucitons_Click();
    void Pul_Annulla_Click();

    // The check box of an import bit (in the order of CabinetImportOptions).
    QCheckBox* ImportCheck(size_t index) const { return importChecks_[index]; }

    QPlainTextEdit* Text_Help = nullptr;
    QPushButton* Pul_ExportInstrucitons = nullptr;
    QPushButton* Pul_LoadTr4File = nullptr;
    QLabel* Label_Tr4MetaFile = nullptr;
    QLabel* Label_DateTr4 = nullptr;
    QLabel* Label_MtCabFile = nullptr;
    QLabel* Label_DateCabinet = nullptr;
    QGroupBox* Frame_Settings = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Opt_OnError_MsgBox = nullptr;
    QRadioButton* Opt_OnError_WarnAndUse = nullptr;
    QRadioButton* Opt_OnError_WarnAndSkip = nullptr;
    QCheckBox* Check_CreateLog = nullptr;
    QCheckBox* Check_SalvaMetaTr4Originale = nullptr;
    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Pul_Crea_MetaCabinet = nullptr;
    QPushButton* Pul_EditMetaCabinet = nullptr;
    QPushButton* Pul_UpdateCab = nullptr;
    QPushButton* Pul_Annulla = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    std::string LabelText(const QLabel* label) const;
    void SetLabelText(QLabel* label, std::string_view text);
    void ShowStep(std::string_view text);
    // The level-editor folder, trimmed.
    static std::string TrleFolder();

    std::array<QCheckBox*, kCabinetImportOptionCount> importChecks_{};
};

} // namespace tavrel
