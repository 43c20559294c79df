#pragma once
// The vertex viewer: the vertices of one mesh of one slot of the remapping's wad, as stored or
// placed in the skeleton, each axis optionally inverted, in vertex order or sorted by y, with the
// extremes of each axis, a list export and the count of vertices on the mesh's open edges.
#include "tavrel/frame/wad_record.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tavrel {

class Dialog_ShowVertices : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ShowVertices(QWidget* parent = nullptr);

    void ImpostaValori();
    void Combo_LaraSkin_Click();
    void Combo_Mesh_Click();
    void Pul_CopyMinimi_Click();
    void Pul_CopyMassimi_Click();
    void Pul_ExportList_Click();
    void Command1_Click();

    QComboBox* Combo_LaraSkin = nullptr;
    QComboBox* Combo_Mesh = nullptr;
    QLabel* Label_NoHead = nullptr;
    QCheckBox* Check_InvertX = nullptr;
    QCheckBox* Check_InvertY = nullptr;
    QCheckBox* Check_InvertZ = nullptr;
    QListWidget* List_Vertici = nullptr;
    QLabel* Label_Minimi = nullptr;
    QLabel* Label_Massimi = nullptr;
    QPushButton* Pul_CopyMinimi = nullptr;
    QPushButton* Pul_CopyMassimi = nullptr;
    QComboBox* Combo_TipoVertici = nullptr;
    QComboBox* Combo_SortingMode = nullptr;
    QPushButton* Pul_ExportList = nullptr;
    QPushButton* Pul_Cancel = nullptr;
    QPushButton* Command1 = nullptr;

  private:
    void ShowVertexList();
    int lastSlotLine_ = -1;
    std::vector<WadVertex> vertices_;
};

} // namespace tavrel
