#pragma once
// The skin remapping's helper windows: the manual choice of the head vertices around the hair
// hole, with the wad reports and the vertex viewer, and the reference picture of the skin and
// joint meshes.
#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel {

class Dialog_HairManuall : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_HairManuall(QWidget* parent = nullptr);

    void ImpostaValori();
    bool ExitValue = false;

    void Combo_TipoHair_Click();
    void Pul_Ok_Click();
    void Pul_Cancel_Click();
    void Pul_ShowImportDxf_Click();
    void Pul_ShowListMeshStrpix_Click();
    void Pul_ShowMeshOffset_Click();
    void Pul_ShowVertices_Click();

    QComboBox* Combo_TipoHair = nullptr;
    QGroupBox* Frame_Adulta = nullptr;
    QGroupBox* Frame_Giovane = nullptr;
    std::array<QLineEdit*, 4> Text_Adult{};
    std::array<QLineEdit*, 8> Text_Young{};
    QComboBox* Combo_LaraSkin = nullptr;
    QPushButton* Pul_ShowImportDxf = nullptr;
    QPushButton* Pul_ShowListMeshStrpix = nullptr;
    QPushButton* Pul_ShowMeshOffset = nullptr;
    QPushButton* Pul_ShowVertices = nullptr;
    QPushButton* Pul_Ok = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    void ShowHairPairs();
    bool ReadHairPairs();
};

class Dialog_ShowImage : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ShowImage(QWidget* parent = nullptr);
    void Pul_Salva_Click();

    QLabel* Picture1 = nullptr;
    QPushButton* Pul_Salva = nullptr;
    QPushButton* Pul_Cancel = nullptr;
};

} // namespace tavrel
