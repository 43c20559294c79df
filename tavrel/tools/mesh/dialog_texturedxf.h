#pragma once
// The DXF texture restorer: gives the faces of a mesh that came back from the outside mesh editor
// the texture layers of the wad tool's export of the same mesh (and of a second export when two
// objects were merged), and writes the result beside the edited file as <name>_RE_TEX.dxf.
//
// Shown modal without set-up; its load sets its texts.
#include "tavrel/tools/mesh/dxf_mesh.h"

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavrel {

class Dialog_TextureDxf : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_TextureDxf(QWidget* parent = nullptr);

    DxfMesh StrPixMesh;
    DxfMesh SecondStrPixMesh;
    DxfMesh MetaMesh;

    // The files loaded (the captions of their labels); "" when none is.
    std::string StrPixPath() const { return strPixPath_; }
    std::string SecondStrPixPath() const { return secondPath_; }
    std::string MetaPath() const { return metaPath_; }

    void Check_Merge_Click();
    void Pul_SfogliaDfxStrPix_Click();
    void Pul_SfogliaStrip2_Click();
    void Pul_SfogliaMetaSequoia_Click();
    void Pul_TextureDxf_Click();
    void Pul_Help_Click();
    void Pul_Cancel_Click();

    QLabel* Label1 = nullptr;
    QLabel* Label_FileStrPix = nullptr;
    QPushButton* Pul_SfogliaDfxStrPix = nullptr;
    QCheckBox* Check_Merge = nullptr;
    QLabel* Label_NomeFilleStrip2 = nullptr;
    QPushButton* Pul_SfogliaStrip2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label_NomeFileMetaSequoia = nullptr;
    QPushButton* Pul_SfogliaMetaSequoia = nullptr;
    QCheckBox* Check_Spostato = nullptr;
    QCheckBox* Check_FacceDubbio = nullptr;
    QPushButton* Pul_TextureDxf = nullptr;
    QPushButton* Pul_Help = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  private:
    // Chooses a DXF file and reads it into `mesh`; the label shows the path, or nothing when the
    // read failed.
    void BrowseAndRead(const std::string& title, QLabel* label, std::string& path, DxfMesh& mesh,
                       bool turnCorners);
    static void ShowPath(QLabel* label, std::string& stored, const std::string& path);

    std::string strPixPath_;
    std::string secondPath_;
    std::string metaPath_;
};

// The folder where the mesh tools' file dialogs start: the level-editor folder's graphics\wads.
std::string MeshToolsStartFolder();

// The value labels of the mesh windows: bordered, green on dark green.
void StyleValueLabel(QLabel* label);

} // namespace tavrel
