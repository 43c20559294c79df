#pragma once
// The skin remapping window: loads one wad, collects the slots, the hair settings, the tolerance,
// backup and diagnostic mode, runs the remapping and shows its log, its help, the reference
// picture and the manual hair tools. Set up by ImpostaValori, shown modal.
#include "tavrel/tools/mesh/skin_remap.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tavrel {

// Fills the list with the wad's moveables by slot name (item data: the moveable's index) and
// selects, without running a Click, the last one of `slot`; none when the wad has none.
void FillMoveableCombo(QComboBox* box, const WadRecord& wad, int32_t slot);

class Dialog_RemapSkin : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_RemapSkin(QWidget* parent = nullptr);
    ~Dialog_RemapSkin() override;

    void ImpostaValori();
    // Loads `path` (asks for a file when it is empty).
    void Pul_SfogliaWad_Click(const std::string& path = {});
    void Pul_Start_Click();
    void Pul_ShowLog_Click();
    void Pul_ShowRefImage_Click();
    void Pul_SetHairHole_Click();
    void Pul_Help_Click();
    void Combo_LaraSwapJoint_Click();

    // What the manual hair tools do when opened: shown modal by default; tests replace it.
    std::function<bool()> RunManualHairTools;
    std::function<void()> RunReferenceImage;

    SkinRemapper& Remapper() { return *remapper_; }

    QLabel* Label_NomeWad = nullptr;
    QPushButton* Pul_SfogliaWad = nullptr;
    QComboBox* Combo_LaraSkin = nullptr;
    QGroupBox* Frame_Hair = nullptr;
    QComboBox* Combo_HairSlot = nullptr;
    QComboBox* Combo_TipoHair = nullptr;
    QCheckBox* Check_HairHoleGiaOk = nullptr;
    QRadioButton* Opt_Automatic = nullptr;
    QCheckBox* Check_AlignHair = nullptr;
    QRadioButton* Opt_ManualHair = nullptr;
    QPushButton* Pul_SetHairHole = nullptr;
    QLabel* Label_InfoHairData = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* Check_RemapLaraJoint = nullptr;
    QComboBox* Combo_LaraSwapJoint = nullptr;
    QCheckBox* Check_RemapLaraScream = nullptr;
    QComboBox* Combo_SlotLaraScream = nullptr;
    QComboBox* Combo_Tollerance = nullptr;
    QCheckBox* Check_DebugMode = nullptr;
    QCheckBox* Check_Backup = nullptr;
    QLabel* Label_InfoOperazione = nullptr;
    QProgressBar* ProgrBar_Operazione = nullptr;
    QPushButton* Pul_Start = nullptr;
    QPushButton* Pul_ShowRefImage = nullptr;
    QPushButton* Pul_Help = nullptr;
    QPushButton* Pul_ShowLog = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    RemapOptions ReadOptions() const;
    void ApplyOptions(const RemapOptions& options);
    void SetStatus(const std::string& text);
    std::unique_ptr<SkinRemapper> remapper_;
    std::string loadedPath_; // the wad that loaded successfully; "" before
    bool running_ = false;
};

} // namespace tavrel
