/*
 * Builds the texture-restore window and runs it. Three browse buttons each read a DXF file into
 * one of the public meshes and keep its path, and the second export's row is shown only while
 * Check_Merge is checked. Pul_TextureDxf_Click checks that the needed paths are set and works on
 * copies of the three meshes. It can shift the export copy to line up with the edited mesh, then
 * pairs faces, takes the export's header, writes the result and reports the face counts. A read
 * that fails clears that slot's path, and the path is what the texture step tests, so the step
 * refuses that slot until a read succeeds.
 */
#include "tavrel/tools/mesh/dialog_texturedxf.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dxf_restore.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

using platform::MsgButtons;
using platform::MsgIcon;

// The saved folder is trimmed of blanks first, so a setting stored with padding still gives a
// usable start folder.
std::string MeshToolsStartFolder() {
    return TrimBlanks(State().Settings.CurrentTrleFolder.Value()) + "\\graphics\\wads";
}

// The text is mouse-selectable so a shown path can be copied, and the minimum height keeps the box
// visible while the label is still empty.
void StyleValueLabel(QLabel* label) {
    label->setFrameShape(QFrame::Box);
    label->setMinimumHeight(22);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet("QLabel { color: rgb(0, 255, 0); background-color: rgb(0, 64, 0); padding: 2px; }");
}

namespace {

QPushButton* AddButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

// The 380-pixel minimum width leaves room for a long path beside its browse button.
QLabel* AddValueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    StyleValueLabel(label);
    label->setMinimumWidth(380);
    return label;
}

} // namespace

Dialog_TextureDxf::Dialog_TextureDxf(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_TextureDxf");
    setWindowTitle(" Texturize DXF File");
    auto* layout = new QVBoxLayout(this);
    // Each file row gives the path label all spare width (stretch 1) and keeps the browse button
    // at its own size.
    const auto fileRow = [&](QLabel* label, QPushButton* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(label, 1);
        row->addWidget(button);
        layout->addLayout(row);
    };
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    layout->addWidget(Label1);
    Label_FileStrPix = AddValueLabel(this, "Label_FileStrPix");
    Pul_SfogliaDfxStrPix = AddButton(this, "Pul_SfogliaDfxStrPix");
    fileRow(Label_FileStrPix, Pul_SfogliaDfxStrPix);
    Check_Merge = new QCheckBox(this);
    Check_Merge->setObjectName("Check_Merge");
    layout->addWidget(Check_Merge);
    Label_NomeFilleStrip2 = AddValueLabel(this, "Label_NomeFilleStrip2");
    Pul_SfogliaStrip2 = AddButton(this, "Pul_SfogliaStrip2");
    fileRow(Label_NomeFilleStrip2, Pul_SfogliaStrip2);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    layout->addSpacing(6);
    layout->addWidget(Label2);
    Label_NomeFileMetaSequoia = AddValueLabel(this, "Label_NomeFileMetaSequoia");
    Pul_SfogliaMetaSequoia = AddButton(this, "Pul_SfogliaMetaSequoia");
    fileRow(Label_NomeFileMetaSequoia, Pul_SfogliaMetaSequoia);
    Check_Spostato = new QCheckBox(this);
    Check_Spostato->setObjectName("Check_Spostato");
    Check_FacceDubbio = new QCheckBox(this);
    Check_FacceDubbio->setObjectName("Check_FacceDubbio");
    layout->addSpacing(6);
    layout->addWidget(Check_Spostato);
    layout->addWidget(Check_FacceDubbio);
    auto* buttons = new QHBoxLayout;
    Pul_TextureDxf = AddButton(this, "Pul_TextureDxf");
    Pul_Help = AddButton(this, "Pul_Help");
    Pul_Cancel = AddButton(this, "Pul_Cancel");
    buttons->addWidget(Pul_TextureDxf);
    buttons->addWidget(Pul_Help);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Cancel);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    SetClickHandler(Check_Merge, [this] { Check_Merge_Click(); });
    connect(Pul_SfogliaDfxStrPix, &QPushButton::clicked, this,
            &Dialog_TextureDxf::Pul_SfogliaDfxStrPix_Click);
    connect(Pul_SfogliaStrip2, &QPushButton::clicked, this, &Dialog_TextureDxf::Pul_SfogliaStrip2_Click);
    connect(Pul_SfogliaMetaSequoia, &QPushButton::clicked, this,
            &Dialog_TextureDxf::Pul_SfogliaMetaSequoia_Click);
    connect(Pul_TextureDxf, &QPushButton::clicked, this, &Dialog_TextureDxf::Pul_TextureDxf_Click);
    connect(Pul_Help, &QPushButton::clicked, this, &Dialog_TextureDxf::Pul_Help_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Dialog_TextureDxf::Pul_Cancel_Click);

    // The load: the UI font and the texts.
    ApplyUiFont(this);
    Label1->setText(UiQString(GetUiText(15)));
    Check_Merge->setText(UiQString(GetUiText(16)));
    Label2->setText(UiQString(GetUiText(17)));
    Check_Spostato->setText(UiQString(GetUiText(18)));
    Check_FacceDubbio->setText(UiQString(GetUiText(19)));
    Pul_TextureDxf->setText(UiQString(GetUiText(20)));
    Pul_Help->setText(UiQString(GetUiText(144)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    // The three browse buttons share one caption.
    for (QPushButton* browse : {Pul_SfogliaDfxStrPix, Pul_SfogliaStrip2, Pul_SfogliaMetaSequoia})
        browse->setText(UiQString(GetUiText(59)));
    // The second export's row starts hidden because Check_Merge starts unchecked;
    // Check_Merge_Click shows it again.
    Label_NomeFilleStrip2->setVisible(false);
    Pul_SfogliaStrip2->setVisible(false);
}

// Keeps the stored path and the caption in step; the texture step reads the stored copy, not the
// label.
void Dialog_TextureDxf::ShowPath(QLabel* label, std::string& stored, const std::string& path) {
    stored = path;
    label->setText(platform::ToQString(path));
}

// Hiding the row clears neither secondPath_ nor SecondStrPixMesh; the texture step simply leaves
// them out while the box is unchecked.
void Dialog_TextureDxf::Check_Merge_Click() {
    const bool merged = Check_Merge->isChecked();
    Label_NomeFilleStrip2->setVisible(merged);
    Pul_SfogliaStrip2->setVisible(merged);
}

void Dialog_TextureDxf::BrowseAndRead(const std::string& title, QLabel* label, std::string& path,
                                      DxfMesh& mesh, bool turnCorners) {
    platform::FileDialogRequest request;
    request.title = title;
    request.initialFolder = MeshToolsStartFolder();
    request.filter = "DXF Files|*.dxf";
    std::string chosen;
    // A cancelled dialog or an empty choice leaves the earlier path and mesh as they were.
    if (!platform::Ui().OpenFileDialog(request, chosen) || chosen.empty()) return;
    // The path is shown before the read and cleared again if the read fails, so the slot then
    // counts as empty. ReadDxfFile has already shown its own message by then, and this second
    // message follows it.
    ShowPath(label, path, chosen);
    if (ReadDxfFile(chosen, mesh, turnCorners, {})) return;
    platform::Ui().Message("Syntax error loading file: " + chosen, MsgButtons::Ok, MsgIcon::Error);
    ShowPath(label, path, "");
}

void Dialog_TextureDxf::Pul_SfogliaDfxStrPix_Click() {
    BrowseAndRead(GetUiText(529), Label_FileStrPix, strPixPath_, StrPixMesh, false);
}

void Dialog_TextureDxf::Pul_SfogliaStrip2_Click() {
    BrowseAndRead(GetUiText(529), Label_NomeFilleStrip2, secondPath_, SecondStrPixMesh, false);
}

void Dialog_TextureDxf::Pul_SfogliaMetaSequoia_Click() {
    // Only the edited file is read with turnCorners set, which turns each face's corners one place
    // as it is read.
    BrowseAndRead("Load DXF File exported from MetaSequoia program", Label_NomeFileMetaSequoia, metaPath_,
                  MetaMesh, true);
}

void Dialog_TextureDxf::Pul_TextureDxf_Click() {
    platform::UiServices& ui = platform::Ui();
    // The checks run in this order and stop at the first message: the export, the edited file,
    // then, when merged only, the second export and the moved-objects confirmation.
    if (strPixPath_.empty()) {
        ui.Message(GetUiText(343), MsgButtons::Ok);
        return;
    }
    if (metaPath_.empty()) {
        ui.Message(GetUiText(344), MsgButtons::Ok);
        return;
    }
    const bool merged = Check_Merge->isChecked();
    const bool moved = Check_Spostato->isChecked();
    if (merged) {
        if (secondPath_.empty()) {
            ui.Message(GetUiText(345), MsgButtons::Ok);
            return;
        }
        // With both merge and moved set, the user must confirm; Cancel stops before any work is
        // done.
        if (moved && ui.Message(GetUiText(346), MsgButtons::OkCancel) == platform::MsgResult::Cancel) return;
    }

    // The work is done on copies: when the output cannot be written, the window stays open with
    // its files loaded as they were.
    DxfMesh meta = MetaMesh;
    DxfMesh strPix = StrPixMesh;
    DxfMesh second = SecondStrPixMesh;
    // The shift is applied to the export copy only. On any failure the copies are dropped and
    // nothing is written.
    if (moved) {
        std::array<int32_t, 3> shift{};
        if (!ComputeMoveShift(meta, strPix, shift) || !ShiftMeshHundredths(strPix, shift, true)) {
            ui.Message(GetUiText(829), MsgButtons::Ok, MsgIcon::Error);
            return;
        }
    }
    // The second export takes part in the pairing only when merged; the last argument is the
    // unsure-faces checkbox.
    const PairingCounts counts =
        PairFaces(meta, strPix, merged ? &second : nullptr, Check_FacceDubbio->isChecked());
    // After pairing, the layer list is rebuilt and the export's header replaces the edited file's
    // own, so the written file carries the export's header pairs.
    RebuildLayerList(meta);
    meta.Header = strPix.Header;
    const std::string output = RestoredFilePath(metaPath_);
    // storedNames is true, so each layer is written under its Name field rather than rebuilt from
    // its numbers; on failure WriteDxfFile has already shown the reason.
    if (!WriteDxfFile(output, meta, {}, true)) return;

    // Worked counts: 100 faces with 20 triangles report 80 quads; 70 exact and 10 unsure pairings
    // give 80 paired and 20 left unpaired.
    int32_t triangles = 0;
    for (const DxfFace& face : meta.Faces) triangles += face.IsTriangle ? 1 : 0;
    const int32_t faces = meta.FaceCount();
    const int32_t paired = counts.Exact + counts.Unsure;
    ui.Message(GetUiText(347, output, std::to_string(faces), std::to_string(faces - triangles),
                         std::to_string(triangles)) +
                   GetUiText(348, std::to_string(paired), std::to_string(counts.Exact),
                             std::to_string(counts.Unsure), std::to_string(faces - paired)),
               MsgButtons::Ok);
    // The window closes only after a successful write, and the loaded meshes themselves are left
    // untouched.
    accept();
}

void Dialog_TextureDxf::Pul_Help_Click() {
    // The help text is written to a temporary file of that name, which is then opened.
    WriteTempFileAndOpen("Info_texturizing_dxf_file.txt", GetUiText(143));
}

void Dialog_TextureDxf::Pul_Cancel_Click() {
    reject();
}

} // namespace tavrel
