/*
 * Loads a DXF mesh into Fast3dMesh, shows its bounds, centre and counts, and applies one operation
 * at a time: rotate, move, resize, mirror, texture flags or merge with a second file. The
 * constructor creates the widgets through the Build methods, stacks the seven operation frames in
 * one grid cell and connects every button and box to its handler. Each operation handler follows
 * the same path: CheckMeshLoaded, read its boxes, change Fast3dMesh in memory, then
 * SaveMeshAndReload. meshPath_, externPath_ and dialogFolder_ carry the chosen files and the last
 * folder between handlers. ResizeTextsUpdating stops the proportional resize boxes from rewriting
 * each other in a loop.
 */
#include "tavrel/tools/mesh/dialog_fast3d.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tavrel/tools/mesh/dxf_restore.h"
#include "tavrel/tools/mesh/fast3d_operations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrel {

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Every read and write in this dialog passes the same axes value, so a mesh is saved with the same
// axis setup it was read with.
constexpr DxfAxes kWindowAxes{true, true};

// The widget gets a Qt parent, so the parent deletes it. The object name lets it be found by name.
template <typename Widget> Widget* Make(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

// Right-aligned, styled labels that show the mesh's numbers. The minimum width keeps the columns
// from jumping when values change length.
QLabel* ValueLabel(QWidget* parent, const char* name) {
    QLabel* label = Make<QLabel>(parent, name);
    StyleValueLabel(label);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(70);
    return label;
}

// Boxes start at "0" unless told otherwise. The middle boxes pass "" so they stay blank until a
// mesh is shown.
QLineEdit* NumberBox(QWidget* parent, const char* name, const char* text = "0") {
    QLineEdit* box = Make<QLineEdit>(parent, name);
    box->setText(text);
    box->setMaximumWidth(90);
    return box;
}

QPlainTextEdit* LockedText(QWidget* parent, const char* name) {
    QPlainTextEdit* text = Make<QPlainTextEdit>(parent, name);
    text->setReadOnly(true);
    text->setMaximumHeight(70);
    return text;
}

// Qt's auto-exclusive buttons form one group per parent. So the three turn options in Frame1
// exclude each other, and so do the two mirror options in Frame3, independently.
QToolButton* PictureOption(QWidget* parent, const char* name, const char* picture) {
    QToolButton* button = Make<QToolButton>(parent, name);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setIcon(QIcon(QString(":/mesh/") + picture));
    button->setIconSize(QSize(72, 72));
    return button;
}

QLabel* Picture(QWidget* parent, const char* name, const char* picture) {
    QLabel* label = Make<QLabel>(parent, name);
    label->setPixmap(QPixmap(QString(":/mesh/") + picture));
    return label;
}

// With stretch, the trailing space pushes the widgets to the left of the row.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    if (stretch) row->addStretch(1);
    return row;
}

std::string BoxText(const QLineEdit* box) {
    return platform::FromQString(box->text());
}

void SetBoxText(QLineEdit* box, const std::string& text) {
    box->setText(platform::ToQString(text));
}

// Gives -1 when nothing is selected, otherwise the item's stored data (not its index). Several
// lists store 0 for a special first or last item.
int32_t SelectedData(const QComboBox* box) {
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

} // namespace

// Each Build method creates its member widgets, so all of them must run before the layout code
// below uses those pointers. All frames share cell (0,0) and overlap. Which one shows is decided
// only by Combo_Operazione_Click.
Dialog_Fast3d::Dialog_Fast3d(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Fast3d");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    BuildTop();
    auto* frames = new QGridLayout;
    BuildInformation();
    BuildRotation();
    BuildMove();
    BuildResize();
    BuildMirror();
    BuildTextureFlags();
    BuildMerge();
    // The seven operation frames share one place; only the chosen one is visible.
    for (QGroupBox* frame :
         {Frame_Info, Frame_Rotate, Frame_Move, Frame_Size, Frame_Mirror, Frame_TextureSettings, Frame_Merge})
        frames->addWidget(frame, 0, 0);

    // The file's caption beside it, and rows shared below: the window fits a small screen with a
    // title bar.
    auto* file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(Label_DXF_File, 1);
    file->addWidget(Pul_ChooseDxf);
    layout->addLayout(file);
    auto* axes = new QHBoxLayout;
    axes->addWidget(Image2);
    auto* axesText = new QVBoxLayout(Frame2);
    axesText->addWidget(Text4);
    axes->addWidget(Frame2, 1);
    layout->addLayout(axes);
    layout->addLayout(Row({Label2, Combo_Operazione}));
    layout->addLayout(frames, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Pul_ShowImportDxf);
    bottom->addStretch(1);
    bottom->addWidget(Pul_Quit);
    layout->addLayout(bottom);

    // The two lists route to their Click methods; the operation list swaps frames and the resize
    // list switches between percent and absolute values.
    SetClickHandler(Combo_Operazione, [this] { Combo_Operazione_Click(); });
    SetClickHandler(Combo_TipoValoriResize, [this] { Combo_TipoValoriResize_Click(); });
    // Binds a button to a member handler through a member pointer. Giving this as the connection
    // context drops the connection when the dialog is destroyed.
    const auto click = [this](QPushButton* button, void (Dialog_Fast3d::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(Pul_ChooseDxf, &Dialog_Fast3d::Pul_ChooseDxf_Click);
    click(Pul_SfogliaExternMesh, &Dialog_Fast3d::Pul_SfogliaExternMesh_Click);
    click(Pul_ShowImportDxf, &Dialog_Fast3d::Pul_ShowImportDxf_Click);
    click(Pul_UsaComeCentroRotazione, &Dialog_Fast3d::Pul_UsaComeCentroRotazione_Click);
    click(Pul_Quit, &Dialog_Fast3d::Pul_Quit_Click);
    click(Pul_Rotate, &Dialog_Fast3d::Pul_Rotate_Click);
    click(Pul_MoveMesh, &Dialog_Fast3d::Pul_MoveMesh_Click);
    click(Pul_ResizeMesh, &Dialog_Fast3d::Pul_ResizeMesh_Click);
    click(Pul_Mirroring, &Dialog_Fast3d::Pul_Mirroring_Click);
    click(Pul_SetTextureSettings, &Dialog_Fast3d::Pul_SetTextureSettings_Click);
    click(Pul_ForceAbsValue, &Dialog_Fast3d::Pul_ForceAbsValue_Click);
    click(Pul_Merger, &Dialog_Fast3d::Pul_Merger_Click);
    // The boxes' Change events run for every change of their text, typed or set.
    for (QLineEdit* box : {Text_MoveX_Ext, Text_MoveY_Ext, Text_MoveZ_Ext})
        connect(box, &QLineEdit::textChanged, this, [this, box] { Text_Move_Ext_Change(box); });
    // Each resize box passes its own axis index (0 X, 1 Y, 2 Z), so the handler knows which box
    // the other two follow.
    QLineEdit* resize[3] = {Text_ResizeX, Text_ResizeY, Text_ResizeZ};
    for (int axis = 0; axis < 3; ++axis)
        connect(resize[axis], &QLineEdit::textChanged, this, [this, axis] { Text_Resize_Change(axis); });

    // The load.
    ApplyUiFont(this);
    // Captions are set after the font is applied, and only after every widget exists, since
    // SetTexts touches them all.
    SetTexts();
}

// Widgets above and below the operation frames; Text4 lives inside Frame2 and is read-only.
void Dialog_Fast3d::BuildTop() {
    Label1 = Make<QLabel>(this, "Label1");
    Label_DXF_File = Make<QLabel>(this, "Label_DXF_File");
    StyleValueLabel(Label_DXF_File);
    Label_DXF_File->setMinimumWidth(320);
    Pul_ChooseDxf = Make<QPushButton>(this, "Pul_ChooseDxf");
    Image2 = Picture(this, "Image2", "fast3d_axes.png");
    Frame2 = Make<QGroupBox>(this, "Frame2");
    Text4 = LockedText(Frame2, "Text4");
    Label2 = Make<QLabel>(this, "Label2");
    Combo_Operazione = Make<QComboBox>(this, "Combo_Operazione");
    Combo_Operazione->setMinimumWidth(200);
    Pul_ShowImportDxf = Make<QPushButton>(this, "Pul_ShowImportDxf");
    Pul_Quit = Make<QPushButton>(this, "Pul_Quit");
}

// The information frame: rows 1 to 3 hold X, Y and Z, columns 1 to 3 hold minimum, maximum and
// size. Row 4 holds the editable middle point, which the button below copies into the rotation
// centre.
void Dialog_Fast3d::BuildInformation() {
    Frame_Info = Make<QGroupBox>(this, "Frame_Info");
    auto* grid = new QGridLayout(Frame_Info);
    Label13 = Make<QLabel>(Frame_Info, "Label13");
    grid->addWidget(Label13, 0, 0, 1, 4);
    const char* axisNames[3] = {"X :", "Y :", "Z :"};
    // Pointers to the member pointers let the loop create and store all nine value labels at once.
    QLabel** values[3][3] = {{&Label_MinX, &Label_MaxX, &Label_SizeX},
                             {&Label_MinY, &Label_MaxY, &Label_SizeY},
                             {&Label_MinZ, &Label_MaxZ, &Label_SizeZ}};
    const char* names[3][3] = {{"Label_MinX", "Label_MaxX", "Label_SizeX"},
                               {"Label_MinY", "Label_MaxY", "Label_SizeY"},
                               {"Label_MinZ", "Label_MaxZ", "Label_SizeZ"}};
    for (int k = 0; k < 3; ++k) {
        grid->addWidget(new QLabel(axisNames[k], Frame_Info), k + 1, 0);
        for (int c = 0; c < 3; ++c) {
            *values[k][c] = ValueLabel(Frame_Info, names[k][c]);
            grid->addWidget(*values[k][c], k + 1, c + 1);
        }
    }
    Label17 = Make<QLabel>(Frame_Info, "Label17");
    Text_Middle_X = NumberBox(Frame_Info, "Text_Middle_X", "");
    Text_Middle_Y = NumberBox(Frame_Info, "Text_Middle_Y", "");
    Text_Middle_Z = NumberBox(Frame_Info, "Text_Middle_Z", "");
    Pul_UsaComeCentroRotazione = Make<QPushButton>(Frame_Info, "Pul_UsaComeCentroRotazione");
    grid->addWidget(Label17, 4, 0);
    grid->addWidget(Text_Middle_X, 4, 1);
    grid->addWidget(Text_Middle_Y, 4, 2);
    grid->addWidget(Text_Middle_Z, 4, 3);
    grid->addWidget(Pul_UsaComeCentroRotazione, 5, 1, 1, 3);
    // Two counts a row.
    const auto count = [&](QLabel*& caption, const char* captionName, QLabel*& value, const char* valueName,
                           int row, int column) {
        caption = Make<QLabel>(Frame_Info, captionName);
        value = ValueLabel(Frame_Info, valueName);
        grid->addWidget(caption, row, column, column == 0 ? Qt::Alignment() : Qt::AlignRight);
        grid->addWidget(value, row, column + 1);
    };
    count(Label18, "Label18", Label_TotVertici, "Label_TotVertici", 6, 0);
    count(Label19, "Label19", Label_TotFacce, "Label_TotFacce", 6, 2);
    count(Label34, "Label34", Label_TotQuad, "Label_TotQuad", 7, 0);
    count(Label33, "Label33", Label_TotTri, "Label_TotTri", 7, 2);
    // The empty column and row past the content take the spare space, so the grid stays packed at
    // the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(8, 1);
}

// Pictures name the axis actually used: Pul_Rotate maps Opt_Turn_H (vertical picture) to
// TurnAxis::Vertical, Opt_Turn_V to Horizontal and Opt_Turn_Z to Depth.
void Dialog_Fast3d::BuildRotation() {
    Frame_Rotate = Make<QGroupBox>(this, "Frame_Rotate");
    auto* layout = new QGridLayout(Frame_Rotate);
    Label3 = Make<QLabel>(Frame_Rotate, "Label3");
    Image1 = Picture(Frame_Rotate, "Image1", "fast3d_model.png");
    Frame1 = Make<QGroupBox>(Frame_Rotate, "Frame1");
    Opt_Turn_H = PictureOption(Frame1, "Opt_Turn_H", "fast3d_turn_vertical.png");
    Opt_Turn_V = PictureOption(Frame1, "Opt_Turn_V", "fast3d_turn_horizontal.png");
    Opt_Turn_Z = PictureOption(Frame1, "Opt_Turn_Z", "fast3d_turn_depth.png");
    Frame1->setLayout(Row({Opt_Turn_H, Opt_Turn_V, Opt_Turn_Z}));
    Label5 = Make<QLabel>(Frame_Rotate, "Label5");
    Text_Rot_CenterX = NumberBox(Frame_Rotate, "Text_Rot_CenterX");
    Text_Rot_CenterY = NumberBox(Frame_Rotate, "Text_Rot_CenterY");
    Text_Rot_CenterZ = NumberBox(Frame_Rotate, "Text_Rot_CenterZ");
    Label9 = Make<QLabel>(Frame_Rotate, "Label9");
    Label9->setWordWrap(true);
    Label4 = Make<QLabel>(Frame_Rotate, "Label4");
    Combo_Gradi = Make<QComboBox>(Frame_Rotate, "Combo_Gradi");
    Pul_Rotate = Make<QPushButton>(Frame_Rotate, "Pul_Rotate");
    auto* left = new QVBoxLayout;
    left->addWidget(Label3);
    left->addWidget(Image1);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame1);
    right->addWidget(Label5);
    right->addLayout(Row({Text_Rot_CenterX, Text_Rot_CenterY, Text_Rot_CenterZ}));
    right->addWidget(Label9);
    right->addLayout(Row({Label4, Combo_Gradi, Pul_Rotate}));
    right->addStretch(1);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->setColumnStretch(1, 1);
}

// Move offsets are read as whole numbers and divided by 100 in Pul_MoveMesh_Click.
void Dialog_Fast3d::BuildMove() {
    Frame_Move = Make<QGroupBox>(this, "Frame_Move");
    auto* layout = new QVBoxLayout(Frame_Move);
    Label24 = Make<QLabel>(Frame_Move, "Label24");
    Label23 = Make<QLabel>(Frame_Move, "Label23");
    Label23->setWordWrap(true);
    Text_MoveX = NumberBox(Frame_Move, "Text_MoveX");
    Text_MoveY = NumberBox(Frame_Move, "Text_MoveY");
    Text_MoveZ = NumberBox(Frame_Move, "Text_MoveZ");
    Pul_MoveMesh = Make<QPushButton>(Frame_Move, "Pul_MoveMesh");
    layout->addWidget(Label24);
    layout->addLayout(Row({Text_MoveX, Text_MoveY, Text_MoveZ}));
    layout->addWidget(Label23);
    layout->addLayout(Row({Pul_MoveMesh}));
    layout->addStretch(1);
}

// The boxes start at "100 %" to match the percent mode, item 0 of Combo_TipoValoriResize.
void Dialog_Fast3d::BuildResize() {
    Frame_Size = Make<QGroupBox>(this, "Frame_Size");
    auto* layout = new QGridLayout(Frame_Size);
    Label25 = Make<QLabel>(Frame_Size, "Label25");
    Label25->setWordWrap(true);
    Label26 = Make<QLabel>(Frame_Size, "Label26");
    Combo_TipoValoriResize = Make<QComboBox>(Frame_Size, "Combo_TipoValoriResize");
    Label27 = Make<QLabel>(Frame_Size, "Label27");
    Label28 = Make<QLabel>(Frame_Size, "Label28");
    Label29 = Make<QLabel>(Frame_Size, "Label29");
    Text_ResizeX = NumberBox(Frame_Size, "Text_ResizeX", "100 %");
    Text_ResizeY = NumberBox(Frame_Size, "Text_ResizeY", "100 %");
    Text_ResizeZ = NumberBox(Frame_Size, "Text_ResizeZ", "100 %");
    Check_ResizeProportional = Make<QCheckBox>(Frame_Size, "Check_ResizeProportional");
    Pul_ResizeMesh = Make<QPushButton>(Frame_Size, "Pul_ResizeMesh");
    layout->addWidget(Label25, 0, 0, 1, 3);
    layout->addWidget(Label26, 1, 0);
    layout->addWidget(Combo_TipoValoriResize, 1, 1);
    layout->addWidget(Label27, 2, 0);
    layout->addWidget(Text_ResizeX, 2, 1);
    layout->addWidget(Label28, 3, 0);
    layout->addWidget(Text_ResizeY, 3, 1);
    layout->addWidget(Label29, 4, 0);
    layout->addWidget(Text_ResizeZ, 4, 1);
    layout->addWidget(Check_ResizeProportional, 5, 0, 1, 2);
    layout->addWidget(Pul_ResizeMesh, 6, 0);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(7, 1);
}

// Pul_Mirroring_Click uses TopBottom only when Opt_Mirror_Y is checked; otherwise, including
// Opt_Mirror_X, it uses FrontBack.
void Dialog_Fast3d::BuildMirror() {
    Frame_Mirror = Make<QGroupBox>(this, "Frame_Mirror");
    auto* layout = new QGridLayout(Frame_Mirror);
    Label30 = Make<QLabel>(Frame_Mirror, "Label30");
    Image3 = Picture(Frame_Mirror, "Image3", "fast3d_model.png");
    Frame3 = Make<QGroupBox>(Frame_Mirror, "Frame3");
    Opt_Mirror_X = PictureOption(Frame3, "Opt_Mirror_X", "fast3d_mirror_front_back.png");
    Opt_Mirror_Y = PictureOption(Frame3, "Opt_Mirror_Y", "fast3d_mirror_top_bottom.png");
    Frame3->setLayout(Row({Opt_Mirror_X, Opt_Mirror_Y}));
    Pul_Mirroring = Make<QPushButton>(Frame_Mirror, "Pul_Mirroring");
    auto* left = new QVBoxLayout;
    left->addWidget(Label30);
    left->addWidget(Image3);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(Frame3);
    right->addLayout(Row({Pul_Mirroring}));
    right->addStretch(1);
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->setColumnStretch(1, 1);
}

// Two ways to set texture flags on every face: a raw value typed in Text_ForceValue, or the value
// built from the transparent check and the shine level in Frame4.
void Dialog_Fast3d::BuildTextureFlags() {
    Frame_TextureSettings = Make<QGroupBox>(this, "Frame_TextureSettings");
    auto* layout = new QVBoxLayout(Frame_TextureSettings);
    Text1 = LockedText(Frame_TextureSettings, "Text1");
    Pul_ForceAbsValue = Make<QPushButton>(Frame_TextureSettings, "Pul_ForceAbsValue");
    Text_ForceValue = NumberBox(Frame_TextureSettings, "Text_ForceValue");
    Frame4 = Make<QGroupBox>(Frame_TextureSettings, "Frame4");
    Label32 = Make<QLabel>(Frame4, "Label32");
    Combo_Shining = Make<QComboBox>(Frame4, "Combo_Shining");
    Check_Transparent = Make<QCheckBox>(Frame4, "Check_Transparent");
    Pul_SetTextureSettings = Make<QPushButton>(Frame4, "Pul_SetTextureSettings");
    auto* settings = new QVBoxLayout(Frame4);
    settings->addLayout(Row({Label32, Combo_Shining}));
    settings->addWidget(Check_Transparent);
    settings->addLayout(Row({Pul_SetTextureSettings}));
    layout->addWidget(Text1);
    layout->addLayout(Row({Pul_ForceAbsValue, Text_ForceValue}));
    layout->addWidget(Frame4);
    layout->addStretch(1);
}

// The second file is only chosen here; it is read when Pul_Merger is pressed.
void Dialog_Fast3d::BuildMerge() {
    Frame_Merge = Make<QGroupBox>(this, "Frame_Merge");
    auto* layout = new QVBoxLayout(Frame_Merge);
    Label35 = Make<QLabel>(Frame_Merge, "Label35");
    Label35->setWordWrap(true);
    Pul_SfogliaExternMesh = Make<QPushButton>(Frame_Merge, "Pul_SfogliaExternMesh");
    Label_Dxf_Esterno = Make<QLabel>(Frame_Merge, "Label_Dxf_Esterno");
    StyleValueLabel(Label_Dxf_Esterno);
    Check_MoveExtern = Make<QCheckBox>(Frame_Merge, "Check_MoveExtern");
    Text_MoveX_Ext = NumberBox(Frame_Merge, "Text_MoveX_Ext");
    Text_MoveY_Ext = NumberBox(Frame_Merge, "Text_MoveY_Ext");
    Text_MoveZ_Ext = NumberBox(Frame_Merge, "Text_MoveZ_Ext");
    Pul_Merger = Make<QPushButton>(Frame_Merge, "Pul_Merger");
    layout->addWidget(Label35);
    auto* file = new QHBoxLayout;
    file->addWidget(Label_Dxf_Esterno, 1);
    file->addWidget(Pul_SfogliaExternMesh);
    layout->addLayout(file);
    layout->addWidget(Check_MoveExtern);
    layout->addLayout(Row({Text_MoveX_Ext, Text_MoveY_Ext, Text_MoveZ_Ext}));
    layout->addLayout(Row({Pul_Merger}));
    layout->addStretch(1);
}

// Numbers are keys into the UI text table. Label30 reuses Label3's 470 and Pul_SfogliaExternMesh
// reuses Pul_ChooseDxf's 59, so those pairs always show the same caption.
void Dialog_Fast3d::SetTexts() {
    const auto text = [](int32_t number) { return UiQString(GetUiText(number)); };
    setWindowTitle(text(484));
    Label1->setText(text(15));
    Pul_ChooseDxf->setText(text(59));
    Frame2->setTitle(text(466));
    Text4->setPlainText(text(467));
    Label2->setText(text(468));
    Pul_ShowImportDxf->setText(text(23));
    Pul_Quit->setText(text(58));
    Frame_Info->setTitle(text(486));
    Label13->setText(text(487));
    Label17->setText(text(488));
    Pul_UsaComeCentroRotazione->setText(text(489));
    Label18->setText(text(491));
    Label19->setText(text(492));
    Label34->setText(text(511));
    Label33->setText(text(512));
    Frame_Rotate->setTitle(text(469));
    Label3->setText(text(470));
    Frame1->setTitle(text(471));
    Label5->setText(text(473));
    Label9->setText(text(474));
    Label4->setText(text(472));
    Pul_Rotate->setText(text(475));
    Frame_Move->setTitle(text(493));
    Label24->setText(text(494));
    Label23->setText(text(495));
    Pul_MoveMesh->setText(text(496));
    Frame_Size->setTitle(text(497));
    Label25->setText(text(502));
    Label26->setText(text(498));
    Label27->setText(text(499));
    Label28->setText(text(500));
    Label29->setText(text(501));
    Check_ResizeProportional->setText(text(503));
    Pul_ResizeMesh->setText(text(504));
    Frame_Mirror->setTitle(text(507));
    Label30->setText(text(470));
    Frame3->setTitle(text(508));
    Pul_Mirroring->setText(text(509));
    Frame_TextureSettings->setTitle(text(515));
    Text1->setPlainText(text(514));
    Pul_ForceAbsValue->setText(text(516));
    Frame4->setTitle(text(517));
    Label32->setText(text(518));
    Check_Transparent->setText(text(519));
    Pul_SetTextureSettings->setText(text(520));
    Frame_Merge->setTitle(text(525));
    Label35->setText(text(526));
    Pul_SfogliaExternMesh->setText(text(59));
    Check_MoveExtern->setText(text(527));
    Pul_Merger->setText(text(528));
}

// Empties the mesh, so every operation is refused until a file is read. The operation items store
// 0 to 6 in the same order as the frames array in Combo_Operazione_Click.
void Dialog_Fast3d::ImpostaValori() {
    Fast3dMesh.Faces.clear();
    Fast3dMesh.Layers.clear();
    const auto fill = [](QComboBox* box, std::initializer_list<std::pair<std::string, int32_t>> items) {
        box->clear();
        for (const auto& [text, value] : items) box->addItem(UiQString(text), value);
    };
    fill(Combo_Operazione, {{GetUiText(476), 0},
                            {GetUiText(477), 1},
                            {GetUiText(478), 2},
                            {GetUiText(479), 3},
                            {GetUiText(480), 4},
                            {GetUiText(513), 5},
                            {GetUiText(523), 6}});
    SelectListIndex(Combo_Operazione, 0);
    Combo_Gradi->clear();
    const std::string degrees = GetUiText(485);
    // Items read like "+45 deg" and "-45 deg": only positive angles get a plus sign. The data
    // holds the signed angle.
    for (const int32_t angle : {45, -45, 90, -90, 135, -135, 180})
        Combo_Gradi->addItem(UiQString((angle > 0 ? "+" : "") + std::to_string(angle) + " " + degrees),
                             angle);
    // The last item stores 0, which Pul_Rotate_Click takes as "ask for an angle".
    Combo_Gradi->addItem(UiQString(GetUiText(481)), 0);
    Combo_Gradi->setCurrentIndex(0);
    SetChecked(Opt_Turn_H, true);
    fill(Combo_TipoValoriResize, {{GetUiText(505), 0}, {GetUiText(506), 1}});
    SelectListIndex(Combo_TipoValoriResize, 0);
    SetChecked(Check_ResizeProportional, true);
    SetChecked(Opt_Mirror_X, true);
    SelectListIndex(Combo_Operazione, 0);
    Combo_Shining->clear();
    // Item 0 (text 522) stores shine 0, followed by levels 1 to 31.
    Combo_Shining->addItem(UiQString(GetUiText(522)), 0);
    for (int32_t s = 1; s <= 31; ++s) Combo_Shining->addItem(QString::number(s), s);
    Combo_Shining->setCurrentIndex(0);
}

// Clears the resize guard so a stale flag cannot block the resize boxes. It then hides every frame
// and shows the chosen one; data outside 0..6 leaves all hidden.
void Dialog_Fast3d::Combo_Operazione_Click() {
    if (Combo_Operazione->currentIndex() < 0) return;
    ResizeTextsUpdating = false;
    QGroupBox* frames[7] = {Frame_Info,   Frame_Rotate,          Frame_Move, Frame_Size,
                            Frame_Mirror, Frame_TextureSettings, Frame_Merge};
    for (QGroupBox* frame : frames) frame->setVisible(false);
    const int32_t chosen = SelectedData(Combo_Operazione);
    if (chosen >= 0 && chosen < 7) frames[chosen]->setVisible(true);
}

// Percent mode resets all boxes to "100 %". Absolute mode fills in the mesh's current sizes. Each
// setText fires textChanged, so with proportional on, the other boxes are recomputed along the
// way.
void Dialog_Fast3d::Combo_TipoValoriResize_Click() {
    if (Combo_TipoValoriResize->currentIndex() < 0) return;
    if (SelectedData(Combo_TipoValoriResize) == 0) {
        for (QLineEdit* box : {Text_ResizeX, Text_ResizeY, Text_ResizeZ}) box->setText("100 %");
        return;
    }
    Text_ResizeX->setText(QString::number(Fast3dMesh.SizeX));
    Text_ResizeY->setText(QString::number(Fast3dMesh.SizeY));
    Text_ResizeZ->setText(QString::number(Fast3dMesh.SizeZ));
}

// The path is cleared first, so a cancel leaves it empty and returns false. The folder of a chosen
// file becomes the start folder of the next save dialog.
bool Dialog_Fast3d::ChooseDxfFile(std::string& path) {
    platform::FileDialogRequest request;
    request.title = GetUiText(529);
    request.initialFolder = MeshToolsStartFolder();
    request.filter = "DXF Files|*.dxf";
    path.clear();
    if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return false;
    dialogFolder_ = GetFileFolder(path);
    return true;
}

// On a failed read the faces are cleared, so CheckMeshLoaded refuses operations. meshPath_ keeps
// its old value, since only ShowMeshInfo sets it.
void Dialog_Fast3d::ReadMesh(const std::string& path) {
    if (ReadDxfFile(path, Fast3dMesh, false, kWindowAxes)) {
        ShowMeshInfo(path);
        return;
    }
    platform::Ui().Message("Syntax error loading file: " + path, MsgButtons::Ok, MsgIcon::Error);
    Fast3dMesh.Faces.clear();
}

void Dialog_Fast3d::Pul_ChooseDxf_Click() {
    std::string path;
    if (ChooseDxfFile(path)) ReadMesh(path);
}

// Records the path for later reloads and save names, then shows every bound, size and count as
// whole numbers.
void Dialog_Fast3d::ShowMeshInfo(const std::string& path) {
    meshPath_ = path;
    Label_DXF_File->setText(platform::ToQString(path));
    const DxfMesh& m = Fast3dMesh;
    const std::pair<QLabel*, int32_t> values[] = {
        {Label_MinX, m.MinX},
        {Label_MaxX, m.MaxX},
        {Label_SizeX, m.SizeX},
        {Label_MinY, m.MinY},
        {Label_MaxY, m.MaxY},
        {Label_SizeY, m.SizeY},
        {Label_MinZ, m.MinZ},
        {Label_MaxZ, m.MaxZ},
        {Label_SizeZ, m.SizeZ},
        {Label_TotFacce, m.FaceCount()},
        {Label_TotQuad, m.QuadCount},
        {Label_TotTri, m.TriangleCount},
        {Label_TotVertici, m.CornerTotal},
    };
    for (const auto& [label, value] : values) label->setText(QString::number(value));
    Text_Middle_X->setText(QString::number(m.MiddleX));
    Text_Middle_Y->setText(QString::number(m.MiddleY));
    Text_Middle_Z->setText(QString::number(m.MiddleZ));
}

// Reads meshPath_ again, so Fast3dMesh returns to that file's content and not to the file just
// saved. Without a path, message 828 names the choose button's caption.
void Dialog_Fast3d::ReloadMesh() {
    if (!meshPath_.empty()) {
        ReadMesh(meshPath_);
        return;
    }
    platform::Ui().Message(GetUiText(828, platform::FromQString(Pul_ChooseDxf->text())), MsgButtons::Ok,
                           MsgIcon::Information);
}

// A mesh counts as loaded when it has at least one face.
bool Dialog_Fast3d::CheckMeshLoaded() {
    if (Fast3dMesh.FaceCount() != 0) return true;
    platform::Ui().Message(GetUiText(343), MsgButtons::Ok, MsgIcon::Error);
    return false;
}

// Offers the bare name, "_", the operation and ".dxf", e.g. bare name "car" and operation "rotate"
// give "car_rotate.dxf". Text 832 is added when the mesh does not fit hundredths.
void Dialog_Fast3d::SaveMeshAndReload(const std::string& operationName) {
    platform::FileDialogRequest request;
    request.title = "Save dxf file";
    request.fileName = GetBareFileName(meshPath_) + "_" + operationName + ".dxf";
    request.filter = "DXF Files|*.dxf";
    request.initialFolder = dialogFolder_;
    std::string path;
    // A cancel keeps the changed mesh for the next operation.
    if (!platform::Ui().SaveFileDialog(request, path) || path.empty()) return;
    dialogFolder_ = GetFileFolder(path);
    if (WriteDxfFile(path, Fast3dMesh, kWindowAxes)) {
        std::string message = "Saved dxf ok";
        if (!MeshFitsHundredths(Fast3dMesh)) message += "\r\n\r\n" + GetUiText(832);
        platform::Ui().Message(message, MsgButtons::Ok);
    }
    // Runs whether or not the write succeeded.
    ReloadMesh();
}

// Only stores the path and shows it; a cancel keeps the earlier choice.
void Dialog_Fast3d::Pul_SfogliaExternMesh_Click() {
    std::string path;
    if (!ChooseDxfFile(path)) return;
    externPath_ = path;
    Label_Dxf_Esterno->setText(platform::ToQString(path));
}

// The settings window is created once, parented to this dialog, and reused. raise and
// activateWindow bring it to the front when it is already open.
void Dialog_Fast3d::Pul_ShowImportDxf_Click() {
    if (!settings_) settings_ = new Dialog_ShowMetaSequoia(this);
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

// Copies the middle texts as they are, without reading them as numbers.
void Dialog_Fast3d::Pul_UsaComeCentroRotazione_Click() {
    if (!CheckMeshLoaded()) return;
    Text_Rot_CenterX->setText(Text_Middle_X->text());
    Text_Rot_CenterY->setText(Text_Middle_Y->text());
    Text_Rot_CenterZ->setText(Text_Middle_Z->text());
}

// Any text other than "0" after trimming checks the move option: "5" does, and so does an emptied
// box (""). Nothing here ever unchecks it.
void Dialog_Fast3d::Text_Move_Ext_Change(QLineEdit* box) {
    if (TrimBlanks(BoxText(box)) != "0") SetChecked(Check_MoveExtern, true);
}

// The flag blocks the textChanged events fired by UpdateProportionalSizes' own setText calls.
// Without it, every rewritten box would recompute the others again. With proportional off, each
// box stays independent.
void Dialog_Fast3d::Text_Resize_Change(int axis) {
    if (ResizeTextsUpdating || !Check_ResizeProportional->isChecked()) return;
    ResizeTextsUpdating = true;
    const QLineEdit* boxes[3] = {Text_ResizeX, Text_ResizeY, Text_ResizeZ};
    UpdateProportionalSizes(boxes[axis], axis);
    ResizeTextsUpdating = false;
}

// Reads the changed box; if it is not a valid value, the others stay as they are. Absolute mode
// needs the mesh's sizes, so it requires a loaded mesh.
void Dialog_Fast3d::UpdateProportionalSizes(const QLineEdit* box, int axis) {
    int32_t value = 0;
    if (!ReadResizeValue(BoxText(box), value)) return;
    const bool absolute = SelectedData(Combo_TipoValoriResize) == 1;
    if (absolute && !CheckMeshLoaded()) return;
    QLineEdit* boxes[3] = {Text_ResizeX, Text_ResizeY, Text_ResizeZ};
    std::array<std::string, 3> texts;
    for (int k = 0; k < 3; ++k) texts[static_cast<size_t>(k)] = BoxText(boxes[k]);
    if (!ProportionalSizes(value, absolute, axis, {Fast3dMesh.SizeX, Fast3dMesh.SizeY, Fast3dMesh.SizeZ},
                           texts))
        return;
    // The changed box is left alone, so what the user is typing is not rewritten.
    for (int k = 0; k < 3; ++k)
        if (k != axis) SetBoxText(boxes[k], texts[static_cast<size_t>(k)]);
}

void Dialog_Fast3d::Pul_Quit_Click() {
    close();
}

// Stops at the first box that fails to read, leaving the later values unread.
bool Dialog_Fast3d::ReadThree(QLineEdit* x, QLineEdit* y, QLineEdit* z, std::array<int32_t, 3>& values) {
    return ReadNumberFromTextBox(x, values[0]) && ReadNumberFromTextBox(y, values[1]) &&
           ReadNumberFromTextBox(z, values[2]);
}

// Centre boxes are divided by 100 before rotating, e.g. 250 gives 2.5.
void Dialog_Fast3d::Pul_Rotate_Click() {
    if (!CheckMeshLoaded()) return;
    std::array<int32_t, 3> centre{};
    if (!ReadThree(Text_Rot_CenterX, Text_Rot_CenterY, Text_Rot_CenterZ, centre)) return;
    int32_t angle = SelectedData(Combo_Gradi);
    // The "ask" item: an empty or cancelled answer returns quietly. A non-number gets 1e300 so it
    // fails the range check. Half-even rounding turns 22.5 into 22 and 23.5 into 24.
    if (angle == 0) {
        std::string answer = "45";
        if (!platform::Ui().InputBox(GetUiText(510), GetUiText(472), answer)) return;
        const std::string trimmed = TrimBlanks(answer);
        if (trimmed.empty()) return;
        double typed = 0;
        const double rounded = ReadDecimalNumber(trimmed, typed) ? RoundHalfEven(typed) : 1e300;
        // The range check keeps the cast to int32_t within range.
        if (rounded < -2147483648.0 || rounded > 2147483647.0) {
            platform::Ui().Message("ERROR not valid decimal number", MsgButtons::Ok, MsgIcon::Error);
            return;
        }
        angle = static_cast<int32_t>(rounded);
    }
    const TurnAxis axis = Opt_Turn_V->isChecked()   ? TurnAxis::Horizontal
                          : Opt_Turn_Z->isChecked() ? TurnAxis::Depth
                                                    : TurnAxis::Vertical;
    RotateMesh(Fast3dMesh, axis, static_cast<float>(centre[0]) / 100.0f,
               static_cast<float>(centre[1]) / 100.0f, static_cast<float>(centre[2]) / 100.0f, angle);
    SaveMeshAndReload(PlainOperationName(GetUiText(532)));
}

// Each offset is divided by 100, e.g. 150 moves by 1.5.
void Dialog_Fast3d::Pul_MoveMesh_Click() {
    if (!CheckMeshLoaded()) return;
    std::array<int32_t, 3> move{};
    if (!ReadThree(Text_MoveX, Text_MoveY, Text_MoveZ, move)) return;
    MoveMesh(Fast3dMesh, static_cast<float>(move[0]) / 100.0f, static_cast<float>(move[1]) / 100.0f,
             static_cast<float>(move[2]) / 100.0f);
    SaveMeshAndReload(PlainOperationName(GetUiText(530)));
}

// Percent mode: 150 gives 1.5. Absolute mode: the typed size over the current one, e.g. 300 over
// 200 gives 1.5. A zero current size would divide by zero, so it is refused with message 831
// naming the field's caption.
bool Dialog_Fast3d::ResizeFactor(const QLineEdit* box, const QLabel* caption, int32_t size, float& factor) {
    const std::string name = platform::FromQString(caption->text());
    int32_t value = 0;
    if (!ReadResizeValue(BoxText(box), value)) {
        platform::Ui().Message("ERROR not valid decimal number in [" + name + "] field", MsgButtons::Ok,
                               MsgIcon::Error);
        return false;
    }
    if (SelectedData(Combo_TipoValoriResize) != 1) {
        factor = static_cast<float>(value) / 100.0f;
        return true;
    }
    if (size == 0) {
        platform::Ui().Message(GetUiText(831, name), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    factor = static_cast<float>(value) / static_cast<float>(size);
    return true;
}

// All three factors must read before the mesh changes; one failure leaves it untouched.
void Dialog_Fast3d::Pul_ResizeMesh_Click() {
    if (!CheckMeshLoaded()) return;
    float fx = 1, fy = 1, fz = 1;
    if (!ResizeFactor(Text_ResizeX, Label27, Fast3dMesh.SizeX, fx) ||
        !ResizeFactor(Text_ResizeY, Label28, Fast3dMesh.SizeY, fy) ||
        !ResizeFactor(Text_ResizeZ, Label29, Fast3dMesh.SizeZ, fz))
        return;
    ResizeMesh(Fast3dMesh, fx, fy, fz);
    SaveMeshAndReload(PlainOperationName(GetUiText(531)));
}

void Dialog_Fast3d::Pul_Mirroring_Click() {
    if (!CheckMeshLoaded()) return;
    MirrorMesh(Fast3dMesh, Opt_Mirror_Y->isChecked() ? MirrorKind::TopBottom : MirrorKind::FrontBack);
    SaveMeshAndReload(PlainOperationName(GetUiText(535)));
}

// max turns the -1 of an empty shine list into 0.
void Dialog_Fast3d::Pul_SetTextureSettings_Click() {
    if (!CheckMeshLoaded()) return;
    SetAllTextureFlags(Fast3dMesh, TextureFlagsValue(Check_Transparent->isChecked(),
                                                     std::max(0, SelectedData(Combo_Shining))));
    SaveMeshAndReload(PlainOperationName(GetUiText(533)));
}

// Asks before writing the raw value into every face; No leaves the mesh as it was.
void Dialog_Fast3d::Pul_ForceAbsValue_Click() {
    if (!CheckMeshLoaded()) return;
    int32_t value = 0;
    if (!ReadNumberFromTextBox(Text_ForceValue, value)) return;
    if (platform::Ui().Message(GetUiText(521, std::to_string(value)), MsgButtons::YesNo, MsgIcon::None,
                               GetUiText(516)) == platform::MsgResult::No)
        return;
    SetAllTextureFlags(Fast3dMesh, value);
    SaveMeshAndReload(PlainOperationName(GetUiText(533)));
}

// The second file must still exist when merging. A failed read of it returns without a message
// from this method.
void Dialog_Fast3d::Pul_Merger_Click() {
    if (!CheckMeshLoaded()) return;
    if (externPath_.empty() || !FileExists(externPath_)) {
        platform::Ui().Message(GetUiText(524, platform::FromQString(Pul_SfogliaExternMesh->text())),
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    DxfMesh second;
    if (!ReadDxfFile(externPath_, second, false, kWindowAxes)) return;
    // The shift is applied to the second mesh only, before the merge; a failed shift shows 830 and
    // merges nothing.
    if (Check_MoveExtern->isChecked()) {
        std::array<int32_t, 3> shift{};
        if (!ReadThree(Text_MoveX_Ext, Text_MoveY_Ext, Text_MoveZ_Ext, shift)) return;
        if (!ShiftMeshHundredths(second, shift, false)) {
            platform::Ui().Message(GetUiText(830), MsgButtons::Ok, MsgIcon::Error);
            return;
        }
    }
    MergeMeshes(Fast3dMesh, second);
    // The save name also carries the second file's bare name.
    SaveMeshAndReload(PlainOperationName(GetUiText(534)) + "_" + GetBareFileName(externPath_));
}

} // namespace tavrel
