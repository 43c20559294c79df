/*
 * A vertex viewer over State().RemapWad. ImpostaValori fills the slot list and selects a line. The
 * slot selection lists its meshes and preselects S14, and the mesh selection copies that mesh's
 * vertices into vertices_. ShowVertexList then builds a VertexView from vertices_ (optionally
 * sorted, placed by the skeleton placement and with axes inverted) and fills the list and the
 * MIN/MAX lines. The sorting, vertex type and invert controls only rerun ShowVertexList on the
 * cached vertices, while the copy and export buttons work on the text shown.
 */
#include "tavrel/tools/mesh/dialog_showvertices.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/mesh/remap_reports.h"
#include "tavrel/tools/wad/anim_views.h"
#include "tavrel/tools/wad/wad_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

Dialog_ShowVertices::Dialog_ShowVertices(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ShowVertices");
    setWindowTitle(" Vertex Viewer");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(WithObjectName(new QLabel("Slot: ", this), "Label2"), 0, 0);
    Combo_LaraSkin = WithObjectName(new QComboBox(this), "Combo_LaraSkin");
    top->addWidget(Combo_LaraSkin, 0, 1);
    top->addWidget(WithObjectName(new QLabel("Mesh:", this), "Label5"), 1, 0);
    Combo_Mesh = WithObjectName(new QComboBox(this), "Combo_Mesh");
    top->addWidget(Combo_Mesh, 1, 1);
    Label_NoHead = WithObjectName(new QLabel(this), "Label_NoHead");
    Label_NoHead->setStyleSheet("color: red");
    top->addWidget(Label_NoHead, 1, 2);
    auto* label1 = WithObjectName(new QLabel(this), "Label1");
    Combo_TipoVertici = WithObjectName(new QComboBox(this), "Combo_TipoVertici");
    top->addWidget(label1, 2, 0);
    top->addWidget(Combo_TipoVertici, 2, 1);
    auto* label3 = WithObjectName(new QLabel(this), "Label3");
    Combo_SortingMode = WithObjectName(new QComboBox(this), "Combo_SortingMode");
    top->addWidget(label3, 3, 0);
    top->addWidget(Combo_SortingMode, 3, 1);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);
    auto* inverts = new QHBoxLayout;
    Check_InvertX = WithObjectName(new QCheckBox(this), "Check_InvertX");
    Check_InvertY = WithObjectName(new QCheckBox(this), "Check_InvertY");
    Check_InvertZ = WithObjectName(new QCheckBox(this), "Check_InvertZ");
    for (QCheckBox* box : {Check_InvertX, Check_InvertY, Check_InvertZ}) inverts->addWidget(box);
    inverts->addStretch(1);
    layout->addLayout(inverts);
    auto* label4 = WithObjectName(new QLabel(this), "Label4");
    label4->setWordWrap(true);
    layout->addWidget(label4);
    List_Vertici = WithObjectName(new QListWidget(this), "List_Vertici");
    List_Vertici->setFont(FixedPitchFont());
    layout->addWidget(List_Vertici, 1);
    auto* extremes = new QGridLayout;
    Label_Minimi = WithObjectName(new QLabel(this), "Label_Minimi");
    Label_Massimi = WithObjectName(new QLabel(this), "Label_Massimi");
    Label_Minimi->setFont(FixedPitchFont());
    Label_Massimi->setFont(FixedPitchFont());
    Pul_CopyMinimi = WithObjectName(new QPushButton("C", this), "Pul_CopyMinimi");
    Pul_CopyMassimi = WithObjectName(new QPushButton("C", this), "Pul_CopyMassimi");
    extremes->addWidget(WithObjectName(new QLabel("MIN:", this), "Label6"), 0, 0);
    extremes->addWidget(Label_Minimi, 0, 1);
    extremes->addWidget(Pul_CopyMinimi, 0, 2);
    extremes->addWidget(WithObjectName(new QLabel("MAX:", this), "Label7"), 1, 0);
    extremes->addWidget(Label_Massimi, 1, 1);
    extremes->addWidget(Pul_CopyMassimi, 1, 2);
    extremes->setColumnStretch(1, 1);
    layout->addLayout(extremes);
    auto* buttons = new QHBoxLayout;
    // Its click reports how many vertices FindEdgeVertices finds in the selected mesh.
    Command1 = WithObjectName(new QPushButton("\\", this), "Command1");
    Command1->setMaximumWidth(24);
    Pul_ExportList = WithObjectName(new QPushButton(this), "Pul_ExportList");
    Pul_Cancel = WithObjectName(new QPushButton("Close", this), "Pul_Cancel");
    buttons->addWidget(Command1);
    buttons->addStretch(1);
    buttons->addWidget(Pul_ExportList);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);

    SetClickHandler(Combo_LaraSkin, [this] { Combo_LaraSkin_Click(); });
    SetClickHandler(Combo_Mesh, [this] { Combo_Mesh_Click(); });
    // These controls rebuild the view from vertices_ without rereading the wad.
    SetClickHandler(Combo_SortingMode, [this] { ShowVertexList(); });
    SetClickHandler(Combo_TipoVertici, [this] { ShowVertexList(); });
    for (QCheckBox* box : {Check_InvertX, Check_InvertY, Check_InvertZ})
        SetClickHandler(box, [this] { ShowVertexList(); });
    connect(Pul_CopyMinimi, &QPushButton::clicked, this, [this] { Pul_CopyMinimi_Click(); });
    connect(Pul_CopyMassimi, &QPushButton::clicked, this, [this] { Pul_CopyMassimi_Click(); });
    connect(Pul_ExportList, &QPushButton::clicked, this, [this] { Pul_ExportList_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { close(); });

    ApplyUiFont(this);
    // Set again after ApplyUiFont, so the list ends with the fixed-pitch font whatever ApplyUiFont
    // set, keeping the columns aligned.
    List_Vertici->setFont(FixedPitchFont());
    Label_NoHead->setText(UiQString(GetUiText(337)));
    label4->setText(UiQString(GetUiText(14)));
    Check_InvertX->setText(UiQString(GetUiText(338)));
    Check_InvertY->setText(UiQString(GetUiText(339)));
    Check_InvertZ->setText(UiQString(GetUiText(340)));
    label1->setText(UiQString(GetUiText(341)));
    label3->setText(UiQString(GetUiText(342)));
    Pul_ExportList->setText(UiQString(GetUiText(187)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    resize(460, 560);
}

void Dialog_ShowVertices::ImpostaValori() {
    // -1 matches no line, so the first slot selection is never skipped as a repeat; Y starts
    // inverted.
    lastSlotLine_ = -1;
    vertices_.clear();
    SetChecked(Check_InvertY, true);
    Combo_SortingMode->clear();
    Combo_SortingMode->addItem(UiQString(GetUiText(362)), 0);
    Combo_SortingMode->addItem(UiQString(GetUiText(363)), 1);
    Combo_SortingMode->setCurrentIndex(0);
    Combo_TipoVertici->clear();
    Combo_TipoVertici->addItem(UiQString(GetUiText(364)), 0);
    Combo_TipoVertici->addItem(UiQString(GetUiText(365)), 1);
    Combo_TipoVertici->setCurrentIndex(0);
    FillMoveableCombo(Combo_LaraSkin, State().RemapWad, 8);
    // The selection runs the list's Click, which lists the slot's meshes.
    if (Combo_LaraSkin->currentIndex() >= 0) SelectListIndex(Combo_LaraSkin, Combo_LaraSkin->currentIndex());
}

void Dialog_ShowVertices::Combo_LaraSkin_Click() {
    const int line = Combo_LaraSkin->currentIndex();
    // Selecting the line already shown does nothing and keeps the current mesh choice.
    if (line < 0 || line == lastSlotLine_) return;
    const WadRecord& wad = State().RemapWad;
    const int32_t moveable = Combo_LaraSkin->currentData().toInt();
    const std::vector<MeshLine> meshes = OwnMeshLines(wad, moveable);
    // A slot without meshes brings a message and goes back to the previous line; lastSlotLine_
    // stays as it was.
    if (meshes.empty()) {
        platform::Ui().Message("In " + GetObjectSlotName(wad.Moveables[size_t(moveable)].ObjectId) +
                                   " slot there is no mesh",
                               platform::MsgButtons::Ok);
        SelectListIndex(Combo_LaraSkin, lastSlotLine_);
        return;
    }
    Combo_Mesh->clear();
    // Stays 0, the first mesh, when the slot has no mesh named S14.
    int head = 0;
    for (size_t k = 0; k < meshes.size(); ++k) {
        // The item data is the mesh's Ordinal, the index into wad.Meshes that Combo_Mesh_Click and
        // Command1_Click read.
        Combo_Mesh->addItem(UiQString(meshes[k].Text), meshes[k].Ordinal);
        if (meshes[k].Text == "S14") head = int(k);
    }
    // Set before the selection below runs Combo_Mesh_Click.
    lastSlotLine_ = line;
    SelectListIndex(Combo_Mesh, head);
}

void Dialog_ShowVertices::Combo_Mesh_Click() {
    if (Combo_Mesh->currentIndex() < 0) return;
    // Label_NoHead shows for any mesh other than S14, in any letter case.
    Label_NoHead->setVisible(Combo_Mesh->currentText().compare("S14", Qt::CaseInsensitive) != 0);
    const int32_t ordinal = Combo_Mesh->currentData().toInt();
    const WadRecord& wad = State().RemapWad;
    // An ordinal outside wad.Meshes gives an empty vertex list, which ShowVertexList skips.
    vertices_ = ordinal >= 0 && size_t(ordinal) < wad.Meshes.size() ? wad.Meshes[size_t(ordinal)].Vertices
                                                                    : std::vector<WadVertex>{};
    ShowVertexList();
}

void Dialog_ShowVertices::ShowVertexList() {
    if (Combo_SortingMode->currentIndex() < 0 || Combo_TipoVertici->currentIndex() < 0 || vertices_.empty())
        return;
    std::optional<MeshPlacement> placement;
    // Vertex type data 1 asks for placed vertices: "S7" gives mid(1) "7", so Placements[7] is
    // passed; any other value passes no placement.
    if (Combo_TipoVertici->currentData().toInt() == 1) {
        // Only the character's meshes S0 to S14 have a place in the skeleton.
        const int mesh = Combo_Mesh->currentText().mid(1).toInt();
        if (mesh >= 0 && mesh <= 14) placement = State().Placements.Placements[size_t(mesh)];
    }
    const VertexView view =
        BuildVertexView(vertices_, Combo_SortingMode->currentData().toInt() == 1, placement,
                        Check_InvertX->isChecked(), Check_InvertY->isChecked(), Check_InvertZ->isChecked());
    List_Vertici->clear();
    for (size_t k = 0; k < view.Lines.size(); ++k) {
        auto* item = new QListWidgetItem(UiQString(view.Lines[k]), List_Vertici);
        // Each line keeps its view.Order entry in UserRole, so it stays tied to its vertex
        // whatever the display order.
        item->setData(Qt::UserRole, view.Order[k]);
    }
    Label_Minimi->setText(UiQString(view.MinLine));
    Label_Massimi->setText(UiQString(view.MaxLine));
}

void Dialog_ShowVertices::Pul_CopyMinimi_Click() {
    // The clipboard is cleared before the label's text is put on it.
    platform::Ui().ClearClipboard();
    platform::Ui().SetClipboardText(platform::FromQString(Label_Minimi->text()));
    platform::Ui().Message(GetUiText(366), platform::MsgButtons::Ok);
}

void Dialog_ShowVertices::Pul_CopyMassimi_Click() {
    platform::Ui().ClearClipboard();
    platform::Ui().SetClipboardText(platform::FromQString(Label_Massimi->text()));
    platform::Ui().Message(GetUiText(366), platform::MsgButtons::Ok);
}

void Dialog_ShowVertices::Pul_ExportList_Click() {
    if (Combo_LaraSkin->currentIndex() < 0) return;
    VertexView view;
    // Rebuilt from the text on screen, so the file matches the list as shown, with the sorting and
    // inversions applied; Order stays empty.
    for (int k = 0; k < List_Vertici->count(); ++k)
        view.Lines.push_back(platform::FromQString(List_Vertici->item(k)->text()));
    view.MinLine = platform::FromQString(Label_Minimi->text());
    view.MaxLine = platform::FromQString(Label_Massimi->text());
    const std::string mesh = platform::FromQString(Combo_Mesh->currentText());
    const std::string slot = platform::FromQString(Combo_LaraSkin->currentText());
    const std::string path =
        JoinPath(State().ProgramTempFolder, SafeFileName("Vertices_" + mesh + "_" + slot + ".txt"));
    WriteTextFileAndOpen(path, VertexListFile(view, mesh, slot));
}

void Dialog_ShowVertices::Command1_Click() {
    if (Combo_Mesh->currentIndex() < 0) return;
    const int32_t ordinal = Combo_Mesh->currentData().toInt();
    const WadRecord& wad = State().RemapWad;
    // Counts on the mesh in the wad, not on the inverted or placed view in the list.
    if (ordinal < 0 || size_t(ordinal) >= wad.Meshes.size()) return;
    platform::Ui().Message("Vertices on edges =" +
                               std::to_string(FindEdgeVertices(wad.Meshes[size_t(ordinal)]).size()),
                           platform::MsgButtons::Ok);
}

} // namespace tavrel
