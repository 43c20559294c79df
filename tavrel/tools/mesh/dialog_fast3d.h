#pragma once
// Fast 3D: one common 3D operation at a time on a mesh that the wad tool exported as a DXF file,
// keeping the texture layers of its faces. It shows the mesh's figures, turns, moves, resizes and
// mirrors it, sets the texture flags of every face or merges a second mesh into it; every
// operation offers to save the result under a new name and then loads the first file again, so
// operations do not add up unless the save is cancelled.
//
// The window works in the axes of its pictures (Y up, -Z forward) and in hundredths of the DXF
// unit, the game's units. The opener calls ImpostaValori and shows it modeless.
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dxf_mesh.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <string>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tavrel {

class Dialog_Fast3d : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Fast3d(QWidget* parent = nullptr);

    // The mesh in work; no faces means that no mesh is loaded.
    DxfMesh Fast3dMesh;
    // True while the window itself rewrites the resize boxes, so that their changes do nothing.
    bool ResizeTextsUpdating = false;

    void ImpostaValori();

    // The mesh's file and the second file of a merge (the captions of their labels).
    std::string MeshPath() const { return meshPath_; }
    std::string ExternPath() const { return externPath_; }

    void Combo_Operazione_Click();
    void Combo_TipoValoriResize_Click();
    void Pul_ChooseDxf_Click();
    void Pul_SfogliaExternMesh_Click();
    void Pul_ShowImportDxf_Click();
    void Pul_UsaComeCentroRotazione_Click();
    void Text_Move_Ext_Change(QLineEdit* box);
    void Text_Resize_Change(int axis);
    void Pul_Quit_Click();
    // The operations.
    void Pul_Rotate_Click();
    void Pul_MoveMesh_Click();
    void Pul_ResizeMesh_Click();
    void Pul_Mirroring_Click();
    void Pul_SetTextureSettings_Click();
    void Pul_ForceAbsValue_Click();
    void Pul_Merger_Click();

    // The window of the suggested settings, once opened.
    Dialog_ShowMetaSequoia* ShownSettings() const { return settings_; }

    // top
    QLabel* Label1 = nullptr;
    QLabel* Label_DXF_File = nullptr;
    QPushButton* Pul_ChooseDxf = nullptr;
    QLabel* Image2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo_Operazione = nullptr;
    QPushButton* Pul_ShowImportDxf = nullptr;
    QPushButton* Pul_Quit = nullptr;
    // information
    QGroupBox* Frame_Info = nullptr;
    QLabel* Label13 = nullptr;
    QLabel *Label_MinX = nullptr, *Label_MaxX = nullptr, *Label_SizeX = nullptr;
    QLabel *Label_MinY = nullptr, *Label_MaxY = nullptr, *Label_SizeY = nullptr;
    QLabel *Label_MinZ = nullptr, *Label_MaxZ = nullptr, *Label_SizeZ = nullptr;
    QLabel* Label17 = nullptr;
    QLineEdit *Text_Middle_X = nullptr, *Text_Middle_Y = nullptr, *Text_Middle_Z = nullptr;
    QPushButton* Pul_UsaComeCentroRotazione = nullptr;
    QLabel *Label18 = nullptr, *Label_TotVertici = nullptr, *Label19 = nullptr, *Label_TotFacce = nullptr;
    QLabel *Label34 = nullptr, *Label_TotQuad = nullptr, *Label33 = nullptr, *Label_TotTri = nullptr;
    // rotation
    QGroupBox* Frame_Rotate = nullptr;
    QLabel *Label3 = nullptr, *Image1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QToolButton *Opt_Turn_H = nullptr, *Opt_Turn_V = nullptr, *Opt_Turn_Z = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit *Text_Rot_CenterX = nullptr, *Text_Rot_CenterY = nullptr, *Text_Rot_CenterZ = nullptr;
    QLabel *Label9 = nullptr, *Label4 = nullptr;
    QComboBox* Combo_Gradi = nullptr;
    QPushButton* Pul_Rotate = nullptr;
    // move
    QGroupBox* Frame_Move = nullptr;
    QLabel *Label24 = nullptr, *Label23 = nullptr;
    QLineEdit *Text_MoveX = nullptr, *Text_MoveY = nullptr, *Text_MoveZ = nullptr;
    QPushButton* Pul_MoveMesh = nullptr;
    // resize
    QGroupBox* Frame_Size = nullptr;
    QLabel *Label25 = nullptr, *Label26 = nullptr;
    QComboBox* Combo_TipoValoriResize = nullptr;
    QLabel *Label27 = nullptr, *Label28 = nullptr, *Label29 = nullptr;
    QLineEdit *Text_ResizeX = nullptr, *Text_ResizeY = nullptr, *Text_ResizeZ = nullptr;
    QCheckBox* Check_ResizeProportional = nullptr;
    QPushButton* Pul_ResizeMesh = nullptr;
    // mirror
    QGroupBox* Frame_Mirror = nullptr;
    QLabel *Label30 = nullptr, *Image3 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QToolButton *Opt_Mirror_X = nullptr, *Opt_Mirror_Y = nullptr;
    QPushButton* Pul_Mirroring = nullptr;
    // texture flags
    QGroupBox* Frame_TextureSettings = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Pul_ForceAbsValue = nullptr;
    QLineEdit* Text_ForceValue = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLabel* Label32 = nullptr;
    QComboBox* Combo_Shining = nullptr;
    QCheckBox* Check_Transparent = nullptr;
    QPushButton* Pul_SetTextureSettings = nullptr;
    // merge
    QGroupBox* Frame_Merge = nullptr;
    QLabel* Label35 = nullptr;
    QPushButton* Pul_SfogliaExternMesh = nullptr;
    QLabel* Label_Dxf_Esterno = nullptr;
    QCheckBox* Check_MoveExtern = nullptr;
    QLineEdit *Text_MoveX_Ext = nullptr, *Text_MoveY_Ext = nullptr, *Text_MoveZ_Ext = nullptr;
    QPushButton* Pul_Merger = nullptr;

  private:
    void BuildTop();
    void BuildInformation();
    void BuildRotation();
    void BuildMove();
    void BuildResize();
    void BuildMirror();
    void BuildTextureFlags();
    void BuildMerge();
    void SetTexts();

    bool CheckMeshLoaded();
    void SaveMeshAndReload(const std::string& operationName);
    void ReloadMesh();
    void ReadMesh(const std::string& path);
    void ShowMeshInfo(const std::string& path);
    void UpdateProportionalSizes(const QLineEdit* box, int axis);
    bool ResizeFactor(const QLineEdit* box, const QLabel* caption, int32_t size, float& factor);
    bool ChooseDxfFile(std::string& path);
    // Reads the three boxes as hundredths; False after the reader's message.
    static bool ReadThree(QLineEdit* x, QLineEdit* y, QLineEdit* z, std::array<int32_t, 3>& values);

    std::string meshPath_;
    std::string externPath_;
    std::string dialogFolder_; // where the file dialog was last
    QPointer<Dialog_ShowMetaSequoia> settings_;
};

} // namespace tavrel
