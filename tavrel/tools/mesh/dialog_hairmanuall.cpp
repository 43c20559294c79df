/*
 * Holds two windows of the skin remap tool. Dialog_HairManuall lets the user type the head vertex
 * paired with each critical hair vertex, for either the adult or the young hair type; the shared
 * ManualHair settings in State() are both where its values come from and where they go. The opener
 * calls ImpostaValori, which fills the hair type and moveable lists and copies the stored pairs
 * into the boxes; changing the type switches between the four-box adult frame and the eight-box
 * young frame. Ok reads every box of the current type, pairs the values with the game vertices and
 * marks the manual settings as set. Its other buttons open reports from the temp folder or the
 * settings and vertex viewers, and Dialog_ShowImage shows the skin reference picture and can save
 * it as a bitmap.
 */
#include "tavrel/tools/mesh/dialog_hairmanuall.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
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
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_showvertices.h"
#include "tavrel/tools/mesh/remap_reports.h"
#include "tavrel/tools/mesh/skin_remap.h"

#include <QBuffer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// A report written into the program's Temp_Files folder and opened.
void WriteAndOpen(const std::string& name, const std::string& text) {
    // Every report button goes through here, so all reports land in State().ProgramTempFolder and
    // only their names tell them apart.
    WriteTextFileAndOpen(JoinPath(State().ProgramTempFolder, name), text);
}

// Fills boxes[0] to boxes[labels.size() - 1] in label order, so boxes must have room for that many
// pointers.
QGroupBox* HeadFrame(QWidget* parent, const char* name, const char* picture,
                     const std::vector<std::string>& labels, QLineEdit** boxes) {
    auto* frame = WithObjectName(new QGroupBox(parent), name);
    auto* grid = new QGridLayout(frame);
    auto* image = new QLabel(frame);
    image->setPixmap(QPixmap(picture));
    // The picture spans every row in column 0, and each row holds a caption in column 1 and a
    // narrow box in column 2.
    grid->addWidget(image, 0, 0, int(labels.size()), 1);
    for (size_t k = 0; k < labels.size(); ++k) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[k].c_str()), frame), int(k), 1);
        boxes[k] = new QLineEdit(frame);
        // The seventh character of name picks the box name prefix: "Frame_Adulta"[6] is 'A', which
        // gives Text_Adult_A to Text_Adult_D, while "Frame_Giovane" gives Text_YoungA onward.
        boxes[k]->setObjectName(QString::fromLatin1(name[6] == 'A' ? "Text_Adult_" : "Text_Young") +
                                QChar('A' + int(k)));
        boxes[k]->setMaximumWidth(70);
        grid->addWidget(boxes[k], int(k), 2);
    }
    return frame;
}

} // namespace

Dialog_HairManuall::Dialog_HairManuall(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_HairManuall");
    setWindowTitle("  Manual Settings of Critical Hair Vertices");
    auto* layout = new QVBoxLayout(this);
    auto* type = new QHBoxLayout;
    type->addWidget(WithObjectName(new QLabel("Hair type to remap:", this), "Label4"));
    Combo_TipoHair = WithObjectName(new QComboBox(this), "Combo_TipoHair");
    type->addWidget(Combo_TipoHair, 1);
    layout->addLayout(type);
    // The bracketed numbers in these captions are fixed text; the game vertices stored with the
    // pairs come from HairGameVertices in ReadHairPairs.
    Frame_Adulta = HeadFrame(this, "Frame_Adulta", ":/mesh/remap_head_adult.png",
                             {"A [37] =", "B [38] =", "C [39] =", "D [40] ="}, Text_Adult.data());
    Frame_Giovane = HeadFrame(
        this, "Frame_Giovane", ":/mesh/remap_head_young.png",
        {"A [68] =", "B [69] =", "C [70] =", "D [71] =", "E [76] =", "F [77] =", "G [78] =", "H [79] ="},
        Text_Young.data());
    layout->addWidget(Frame_Adulta);
    layout->addWidget(Frame_Giovane);
    auto* frame1 = WithObjectName(new QGroupBox(this), "Frame1");
    auto* info = new QGridLayout(frame1);
    Combo_LaraSkin = WithObjectName(new QComboBox(frame1), "Combo_LaraSkin");
    info->addWidget(Combo_LaraSkin, 0, 0, 1, 2);
    Pul_ShowImportDxf = WithObjectName(new QPushButton(frame1), "Pul_ShowImportDxf");
    Pul_ShowListMeshStrpix = WithObjectName(new QPushButton(frame1), "Pul_ShowListMeshStrpix");
    Pul_ShowMeshOffset = WithObjectName(new QPushButton(frame1), "Pul_ShowMeshOffset");
    Pul_ShowVertices = WithObjectName(new QPushButton(frame1), "Pul_ShowVertices");
    info->addWidget(Pul_ShowListMeshStrpix, 1, 0);
    info->addWidget(Pul_ShowMeshOffset, 1, 1);
    info->addWidget(Pul_ShowVertices, 2, 0);
    info->addWidget(Pul_ShowImportDxf, 2, 1);
    layout->addWidget(frame1);
    auto* buttons = new QHBoxLayout;
    Pul_Ok = WithObjectName(new QPushButton("Ok", this), "Pul_Ok");
    Pul_Cancel = WithObjectName(new QPushButton(this), "Pul_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(Pul_Ok);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);

    // The type list uses SetClickHandler rather than a direct Qt connection, so switching frames
    // goes through Combo_TipoHair_Click.
    SetClickHandler(Combo_TipoHair, [this] { Combo_TipoHair_Click(); });
    connect(Pul_Ok, &QPushButton::clicked, this, [this] { Pul_Ok_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { Pul_Cancel_Click(); });
    connect(Pul_ShowImportDxf, &QPushButton::clicked, this, [this] { Pul_ShowImportDxf_Click(); });
    connect(Pul_ShowListMeshStrpix, &QPushButton::clicked, this, [this] { Pul_ShowListMeshStrpix_Click(); });
    connect(Pul_ShowMeshOffset, &QPushButton::clicked, this, [this] { Pul_ShowMeshOffset_Click(); });
    connect(Pul_ShowVertices, &QPushButton::clicked, this, [this] { Pul_ShowVertices_Click(); });

    // The English title set at the top is replaced here by an entry of the UI text table, and both
    // head frames get the same caption.
    ApplyUiFont(this);
    setWindowTitle(UiQString(GetUiText(21)));
    Frame_Adulta->setTitle(UiQString(GetUiText(27)));
    Frame_Giovane->setTitle(UiQString(GetUiText(27)));
    frame1->setTitle(UiQString(GetUiText(22)));
    Pul_ShowImportDxf->setText(UiQString(GetUiText(23)));
    Pul_ShowListMeshStrpix->setText(UiQString(GetUiText(24)));
    Pul_ShowMeshOffset->setText(UiQString(GetUiText(25)));
    Pul_ShowVertices->setText(UiQString(GetUiText(26)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
}

void Dialog_HairManuall::ImpostaValori() {
    // ExitValue stays false unless Ok reads every box, so Cancel or closing the window reports no
    // change.
    ExitValue = false;
    Combo_TipoHair->clear();
    // Item data 0 and 1 match the HairType values that Combo_TipoHair_Click stores, and any
    // positive stored HairType selects the young item.
    Combo_TipoHair->addItem(UiQString(GetUiText(78)), 0);
    Combo_TipoHair->addItem(UiQString(GetUiText(79)), 1);
    SelectListIndex(Combo_TipoHair, State().ManualHair.HairType > 0 ? 1 : 0);
    FillMoveableCombo(Combo_LaraSkin, State().RemapWad, 8);
    ShowHairPairs();
}

void Dialog_HairManuall::Combo_TipoHair_Click() {
    // An empty list reports -1; returning here keeps HairType from being set to that value.
    if (Combo_TipoHair->currentIndex() < 0) return;
    State().ManualHair.HairType = Combo_TipoHair->currentIndex();
    Frame_Adulta->setVisible(State().ManualHair.HairType == 0);
    Frame_Giovane->setVisible(State().ManualHair.HairType != 0);
    ShowHairPairs();
}

// Boxes are filled only when the stored count matches the type shown, 8 for young and 4 for adult;
// after switching from stored adult pairs to young, for example, the young boxes keep whatever
// text they already had.
void Dialog_HairManuall::ShowHairPairs() {
    const ManualHairSettings& hair = State().ManualHair;
    if (hair.HairType != 0 && hair.PairCount == 8)
        for (size_t k = 0; k < 8; ++k) Text_Young[k]->setText(QString::number(hair.HairPairs[k].HeadVertex));
    if (hair.HairType == 0 && hair.PairCount == 4)
        for (size_t k = 0; k < 4; ++k) Text_Adult[k]->setText(QString::number(hair.HairPairs[k].HeadVertex));
}

bool Dialog_HairManuall::ReadHairPairs() {
    ManualHairSettings& hair = State().ManualHair;
    const bool young = hair.HairType != 0;
    // The size of the game vertex list decides how many boxes are read, and it becomes PairCount
    // before any box is read.
    const std::vector<int32_t> game = HairGameVertices(young ? 1 : 0);
    hair.PairCount = int32_t(game.size());
    // The adult pairs get their game vertices once all four boxes are read; the young ones in
    // two holes of four.
    const size_t group = young ? 4 : game.size();
    for (size_t k = 0; k < game.size(); ++k) {
        int32_t value = 0;
        // A box that does not read as a number ends the read with False, but pairs read before it
        // keep their new head vertices and PairCount has already changed; ManualHairSet is left
        // untouched.
        if (!ReadNumberFromTextBox(young ? Text_Young[k] : Text_Adult[k], value)) return false;
        hair.HairPairs[k].HeadVertex = value;
        // For the young type, k = 3 fills game vertices 0 to 3 and k = 7 fills 4 to 7; with four
        // adult vertices only k = 3 fills anything, covering 0 to 3.
        if ((k + 1) % group == 0)
            for (size_t j = k + 1 - group; j <= k; ++j) hair.HairPairs[j].GameVertex = game[j];
    }
    return true;
}

void Dialog_HairManuall::Pul_Ok_Click() {
    // Only a complete read marks the manual hair as set and reports success through ExitValue.
    if (!ReadHairPairs()) return;
    State().ManualHair.ManualHairSet = true;
    ExitValue = true;
    close();
}

void Dialog_HairManuall::Pul_Cancel_Click() {
    ExitValue = false;
    close();
}

void Dialog_HairManuall::Pul_ShowImportDxf_Click() {
    // The settings window is modal and lives on the stack, so it is gone when this method returns.
    Dialog_ShowMetaSequoia settings(this);
    settings.exec();
}

void Dialog_HairManuall::Pul_ShowListMeshStrpix_Click() {
    // Needs a selected moveable; the item's data, not its index, is the moveable number passed to
    // both report calls.
    if (Combo_LaraSkin->currentIndex() < 0) return;
    const WadRecord& wad = State().RemapWad;
    const int32_t moveable = Combo_LaraSkin->currentData().toInt();
    WriteAndOpen(MeshNumbersReportName(wad, moveable), MeshNumbersReport(wad, moveable));
}

void Dialog_HairManuall::Pul_ShowMeshOffset_Click() {
    // The report's name comes from the remap wad, while its content comes from State().Placements.
    WriteAndOpen(PlacementReportName(State().RemapWad), PlacementReport(State().Placements));
}

void Dialog_HairManuall::Pul_ShowVertices_Click() {
    Dialog_ShowVertices viewer(this);
    // ImpostaValori runs before exec, so the viewer is already filled when it appears.
    viewer.ImpostaValori();
    viewer.exec();
}

// Shows a fixed reference picture, and the save button saves whatever pixmap the label currently
// holds.
Dialog_ShowImage::Dialog_ShowImage(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ShowImage");
    setWindowTitle("Reference Table for Skin - Joints short description");
    auto* layout = new QVBoxLayout(this);
    Picture1 = WithObjectName(new QLabel(this), "Picture1");
    Picture1->setPixmap(QPixmap(":/mesh/remap_skin_reference.png"));
    layout->addWidget(Picture1, 1);
    auto* buttons = new QHBoxLayout;
    Pul_Salva = WithObjectName(new QPushButton(this), "Pul_Salva");
    Pul_Cancel = WithObjectName(new QPushButton(this), "Pul_Cancel");
    buttons->addWidget(Pul_Salva);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);
    connect(Pul_Salva, &QPushButton::clicked, this, [this] { Pul_Salva_Click(); });
    // Cancel only closes the window, since this one has nothing to read back.
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { close(); });
    ApplyUiFont(this);
    Pul_Salva->setText(UiQString(GetUiText(181)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
}

void Dialog_ShowImage::Pul_Salva_Click() {
    // A failed save says so instead of claiming the file was written.
    SavePictureAsBitmap(Picture1->pixmap(), "Save Reference Image", "Skin_References.bmp");
}

} // namespace tavrel
