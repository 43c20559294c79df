#pragma once
// Sorvane's one window: pick a level-editor project, see its texture map's facts, convert
// project and map to another texture alignment, repair a v50 project, open the log.
#include "sorvane/conversion.h"
#include "sorvane/run_view.h"

#include <QMainWindow>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sorvane {

class Principale : public QMainWindow, private RunView {
    Q_OBJECT
  public:
    explicit Principale(QWidget* parent = nullptr);

    // The user's actions.
    void Pul_LoadProject_Click();
    void Pul_StartConversion_Click();
    void Pul_RiparaV50_Click();
    void Pul_ShowLog_Click();
    void Pul_Cancel_Click();
    void Combo_SrcSize_Click();
    void Combo_TargetSize_Click();

    void FillAlignmentLists();
    void UpdateMapInfo();

    SorvaneState& State() { return state_; }
    // The alignment of the selected entry (0 when none is selected).
    int SourceAlignment() const;
    int TargetAlignment() const;

    QGroupBox* Frame1 = nullptr;
    QPushButton* Pul_LoadProject = nullptr;
    QLabel* Label_Project = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label_Mappa_TGA = nullptr;
    QComboBox* Combo_SrcSize = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label_InfoMap = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo_TargetSize = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label_InfoOutMap = nullptr;
    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* Check_SearchBinary = nullptr;
    QPushButton* Pul_StartConversion = nullptr;
    QPushButton* Pul_ShowLog = nullptr;
    QPushButton* Pul_RiparaV50 = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    void ShowInfo(std::string_view text) override;
    void ShowProgress(int percent) override;
    void RunConversion(bool repair);
    void ShowPaths();

    SorvaneState state_;
    bool busy_ = false; // a conversion is running: further clicks are ignored
};

} // namespace sorvane
