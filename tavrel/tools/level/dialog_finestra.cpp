/*
 * Builds and drives the screen-frame picker window. FramePickerView draws the window's view image
 * and hands mouse presses, moves and double clicks to Dialog_Finestra, which passes them to its
 * FramePicker (picker_) and repaints. ImpostaValori has to run before the window is of use: it
 * loads the picture, gives the picker its size and the scroll ranges, and then clears or seeds the
 * selection. Each later change takes the same path: picker_ changes first, SetScrollRanges runs
 * when zoom or origin moved, Refresh renders picture_ through the picker into view_, and
 * UpdateLabels rewrites the pixel and micro-unit captions.
 */
#include "tavrel/tools/level/dialog_finestra.h"

#include "platform/program_folder.h"
#include "platform/qt/picture_file.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/frame_picker_view.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Looked up in the program folder when ImpostaValori is given an empty picture name.
constexpr std::string_view kDefaultPicture = "Default_bckground.jpg";

// A framed, centred caption with a minimum height of 22, so the selection labels keep their box
// even while they are empty.
QLabel* BorderedLabel(QWidget* parent, const char* name) {
    auto* label = WithObjectName(new QLabel(parent), name);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(22);
    return label;
}

// Used for the one-character zoom buttons: bold text at a fixed width of 36 pixels.
QPushButton* BoldButton(const char* text, QWidget* parent, const char* name) {
    auto* button = WithObjectName(new QPushButton(text, parent), name);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setFixedWidth(36);
    return button;
}

} // namespace

// Mouse tracking is on so that moves with no button held still reach Picture1_MouseMove, which
// records the position that a later double click uses.
FramePickerView::FramePickerView(Dialog_Finestra& owner) : QWidget(&owner), owner_(owner) {
    setObjectName("Picture1");
    setFixedSize(kFrameViewWidth, kFrameViewHeight);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

QSize FramePickerView::sizeHint() const {
    return {kFrameViewWidth, kFrameViewHeight};
}

void FramePickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A null view picture is painted as plain background colour; otherwise view_, made at the
    // view's own size, is drawn unscaled at the origin.
    if (owner_.ViewPicture().isNull())
        painter.fillRect(rect(), QColor::fromRgb(kFrameViewBackground));
    else
        painter.drawImage(0, 0, owner_.ViewPicture());
}

void FramePickerView::mousePressEvent(QMouseEvent* event) {
    // Positions are whole view pixels, the coordinates the window and the picker work in.
    const QPoint p = event->position().toPoint();
    owner_.Picture1_MouseDown(event->button(), p.x(), p.y());
}

void FramePickerView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // buttons() gives the set held during the move; Picture1_MouseMove acts only while the left
    // one is among them.
    owner_.Picture1_MouseMove(event->buttons(), p.x(), p.y());
}

void FramePickerView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double click is passed on, and the window acts at the last position recorded by
    // MouseMove, not at this event's position.
    if (event->button() == Qt::LeftButton) owner_.Picture1_DblClick();
}

Dialog_Finestra::Dialog_Finestra(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Finestra");
    // Closing deletes the window, Pul_Ok_Click's close() included, so ExitValue and the selection
    // can be read only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Modeless: the rest of the program stays usable while the window is open.
    setModal(false);
    setWindowTitle(" Select zone for Bound Rect in millesimals");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);

    auto* viewGrid = new QGridLayout;
    viewGrid->setSpacing(0);
    Picture1 = new FramePickerView(*this);
    HScroll1 = WithObjectName(new QScrollBar(Qt::Horizontal, this), "HScroll1");
    VScroll1 = WithObjectName(new QScrollBar(Qt::Vertical, this), "VScroll1");
    // Both bars page in steps of 32 and call Scroll_Change on each value change; SetScrollRanges
    // holds those calls off while it sets the bars itself.
    for (QScrollBar* bar : {HScroll1, VScroll1}) {
        bar->setPageStep(32);
        connect(bar, &QScrollBar::valueChanged, this, [this] { Scroll_Change(); });
    }
    viewGrid->addWidget(Picture1, 0, 0);
    viewGrid->addWidget(VScroll1, 0, 1);
    viewGrid->addWidget(HScroll1, 1, 0);
    auto* left = new QVBoxLayout;
    left->addLayout(viewGrid);
    left->addStretch(1);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    Text_Info = WithObjectName(new QPlainTextEdit(this), "Text_Info");
    Text_Info->setReadOnly(true);
    Text_Info->setFrameShape(QFrame::NoFrame);
    Text_Info->setFixedHeight(124);
    Text_Info->viewport()->setAutoFillBackground(false);
    right->addWidget(Text_Info);
    Pul_Sfoglia = WithObjectName(new QPushButton(this), "Pul_Sfoglia");
    right->addWidget(Pul_Sfoglia);
    Label1 = WithObjectName(new QLabel("Pixels:", this), "Label1");
    Label_Selezione = BorderedLabel(this, "Label_Selezione");
    Label2 = WithObjectName(new QLabel("Micro units", this), "Label2");
    Label_SelezioneMill = BorderedLabel(this, "Label_SelezioneMill");
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label_Selezione, Label2, Label_SelezioneMill})
        right->addWidget(w);

    auto* zoom = new QHBoxLayout;
    Pul_ZoomMeno = BoldButton("-", this, "Pul_ZoomMeno");
    Pul_ZoomPiu = BoldButton("+", this, "Pul_ZoomPiu");
    Label_Zoom = WithObjectName(new QLabel("Zoom 1x", this), "Label_Zoom");
    zoom->addWidget(Pul_ZoomMeno);
    zoom->addWidget(Pul_ZoomPiu);
    zoom->addWidget(Label_Zoom, 1);
    right->addLayout(zoom);

    Frame1 = WithObjectName(new QGroupBox(this), "Frame1");
    auto* manual = new QGridLayout(Frame1);
    Pul_SetOrigine = WithObjectName(new QPushButton(Frame1), "Pul_SetOrigine");
    Pul_SetSize = WithObjectName(new QPushButton(Frame1), "Pul_SetSize");
    Label3 = WithObjectName(new QLabel("    X             Y", Frame1), "Label3");
    Text_SetX = WithObjectName(new QLineEdit(Frame1), "Text_SetX");
    Text_SetY = WithObjectName(new QLineEdit(Frame1), "Text_SetY");
    for (QLineEdit* box : {Text_SetX, Text_SetY}) box->setFixedWidth(56);
    Label4 = WithObjectName(new QLabel(Frame1), "Label4");
    Opt_MicroUnits = WithObjectName(new QRadioButton("Micro-Units", Frame1), "Opt_MicroUnits");
    Opt_PixelUnits = WithObjectName(new QRadioButton("Pixels", Frame1), "Opt_PixelUnits");
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(Text_SetX);
    boxes->addWidget(Text_SetY);
    boxes->addStretch(1);
    manual->addWidget(Label3, 0, 1);
    manual->addWidget(Pul_SetOrigine, 1, 0);
    manual->addLayout(boxes, 1, 1, 2, 1);
    manual->addWidget(Pul_SetSize, 2, 0);
    manual->addWidget(Label4, 3, 0);
    auto* units = new QHBoxLayout;
    units->addWidget(Opt_MicroUnits);
    units->addWidget(Opt_PixelUnits);
    manual->addLayout(units, 3, 1);
    right->addWidget(Frame1);

    Pul_CopiaDati = WithObjectName(new QPushButton(this), "Pul_CopiaDati");
    Pul_Ok = WithObjectName(new QPushButton(this), "Pul_Ok");
    right->addWidget(Pul_CopiaDati);
    right->addStretch(1);
    right->addWidget(Pul_Ok);
    layout->addLayout(right);

    connect(Pul_Sfoglia, &QPushButton::clicked, this, &Dialog_Finestra::Pul_Sfoglia_Click);
    connect(Pul_ZoomMeno, &QPushButton::clicked, this, &Dialog_Finestra::Pul_ZoomMeno_Click);
    connect(Pul_ZoomPiu, &QPushButton::clicked, this, &Dialog_Finestra::Pul_ZoomPiu_Click);
    connect(Pul_SetOrigine, &QPushButton::clicked, this, &Dialog_Finestra::Pul_SetOrigine_Click);
    connect(Pul_SetSize, &QPushButton::clicked, this, &Dialog_Finestra::Pul_SetSize_Click);
    connect(Pul_CopiaDati, &QPushButton::clicked, this, &Dialog_Finestra::Pul_CopiaDati_Click);
    connect(Pul_Ok, &QPushButton::clicked, this, &Dialog_Finestra::Pul_Ok_Click);

    // The load: the UI font, zoom 1 and the captions.
    ApplyUiFont(this);
    Label_Zoom->setText("Zoom 1x");
    // Each caption comes from the UI text table by its number and is converted with UiQString.
    const auto text = [](auto* control, int32_t number) { control->setText(UiQString(GetUiText(number))); };
    Text_Info->setPlainText(UiQString(GetUiText(7)));
    text(Pul_Sfoglia, 59);
    Frame1->setTitle(UiQString(GetUiText(188)));
    text(Pul_SetOrigine, 189);
    text(Pul_SetSize, 190);
    text(Label4, 191);
    text(Pul_CopiaDati, 192);
    text(Pul_Ok, 58);
    // The window takes its layout's size and cannot be resized, which matches the view's fixed
    // size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The RGB32 image the view paints, filled with the background so that the view has something
    // to show before any picture is loaded.
    view_ = QImage(kFrameViewWidth, kFrameViewHeight, QImage::Format_RGB32);
    view_.fill(kFrameViewBackground);
}

void Dialog_Finestra::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base showEvent runs first so that the window's size is settled before it is centred.
    CentreOnScreen(this);
}

bool Dialog_Finestra::ImpostaValori(const std::string& NomeImage, bool Test_Nuovo) {
    // Each call resets the manual commands' units to micro units.
    SetChecked(Opt_MicroUnits, true);
    std::string path = NomeImage;
    // An empty name falls back to the default picture; when that file is missing too, the call
    // ends with a message and false before any picture is loaded.
    if (path.empty()) {
        path = JoinPath(platform::ProgramFolder(), kDefaultPicture);
        if (!FileExists(path)) {
            platform::Ui().Message("ERROR: missing Default_Bckground.jpg image in  Tavrel folder");
            return false;
        }
    }
    // LoadPicture shows its own message on failure.
    if (!LoadPicture(path)) return false;
    // The selection is set only after LoadPicture has given the picker the picture's size; false
    // for Test_Nuovo seeds it from RectLeft, RectTop, RectRight and RectBottom in micro units.
    if (Test_Nuovo)
        picker_.ClearSelection();
    else
        picker_.SetMicroSelection({RectLeft, RectTop, RectRight, RectBottom});
    Refresh();
    UpdateLabels();
    return true;
}

bool Dialog_Finestra::LoadPicture(const std::string& path) {
    // Qt's readers keep to their allocation limit; a side past the 16-bit scroll range is refused
    // before the picture is decoded.
    bool tooLarge = false;
    // Pictures with a side above kFrameMaxPictureSide are refused through tooLarge before they are
    // decoded.
    QImage picture = platform::ReadPictureFile(path, kFrameMaxPictureSide, &tooLarge);
    if (tooLarge) {
        platform::Ui().Message("ERROR: the picture is too large (a side above " +
                                   std::to_string(kFrameMaxPictureSide) + " pixels): " + path,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // A failed read, or a side still above the limit, is refused as unreadable. The window changes
    // only after both checks pass, and then path_, picture_, the picker and the scroll ranges
    // change together.
    if (picture.isNull() || picture.width() > kFrameMaxPictureSide ||
        picture.height() > kFrameMaxPictureSide) {
        platform::Ui().Message("ERROR: cann't read the picture: " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return false;
    }
    path_ = path;
    // Converted to RGB32, the same format as view_.
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    // The picker must know the new size before its scroll ranges are read just below.
    picker_.SetPicture(picture_.width(), picture_.height());
    SetScrollRanges();
    return true;
}

void Dialog_Finestra::SetScrollRanges() {
    // The positions are set from the picker: the bars' signals must not move it meanwhile.
    settingScrolls_ = true;
    const FrameScrollRange h = picker_.HorizontalRange();
    const FrameScrollRange v = picker_.VerticalRange();
    // Each bar runs from 0 to the picker's maximum for the current zoom and is disabled when the
    // picker says scrolling is not needed.
    HScroll1->setRange(0, h.Max);
    HScroll1->setEnabled(h.Enabled);
    VScroll1->setRange(0, v.Max);
    VScroll1->setEnabled(v.Enabled);
    HScroll1->setValue(picker_.OriginX());
    VScroll1->setValue(picker_.OriginY());
    settingScrolls_ = false;
}

void Dialog_Finestra::Refresh() {
    // With no picture loaded there is nothing to render.
    if (path_.empty()) return;
    // Renders into view_; update() only schedules the repaint of the view.
    RenderFrameView(picture_, picker_, view_);
    Picture1->update();
}

void Dialog_Finestra::UpdateLabels() {
    Label_Selezione->setText(QString::fromStdString(picker_.PixelLabel()));
    Label_SelezioneMill->setText(QString::fromStdString(picker_.MicroLabel()));
}

void Dialog_Finestra::Picture1_MouseDown(Qt::MouseButton button, int x, int y) {
    // Clicks are ignored until a picture is loaded.
    if (path_.empty()) return;
    if (button == Qt::LeftButton) {
        // A left press only starts a drag; nothing is redrawn until LeftDrag reports a change.
        picker_.LeftDown(x, y); // drawn once the mouse moves
        return;
    }
    if (button != Qt::RightButton) return;
    // A right press is handled by the picker and repainted at once; the captions are rewritten
    // only while a selection exists.
    picker_.RightDown(x, y);
    Refresh();
    if (picker_.HasSelection()) UpdateLabels();
}

void Dialog_Finestra::Picture1_MouseMove(Qt::MouseButtons buttons, int x, int y) {
    // The position is stored even with no button held and no picture loaded, because
    // Picture1_DblClick acts at it.
    lastX_ = x;
    lastY_ = y;
    if (path_.empty() || !buttons.testFlag(Qt::LeftButton)) return;
    // A drag step that changes nothing (false) costs no repaint.
    if (!picker_.LeftDrag(x, y)) return;
    Refresh();
    UpdateLabels();
}

void Dialog_Finestra::Picture1_DblClick() {
    picker_.DoubleClick(lastX_, lastY_);
    // The bars are reset from the picker after it has acted, because their positions always come
    // from the picker's origin.
    SetScrollRanges();
    Refresh();
}

void Dialog_Finestra::Scroll_Change() {
    // Skips the changes that SetScrollRanges makes itself.
    if (settingScrolls_) return;
    picker_.SetOrigin(HScroll1->value(), VScroll1->value());
    Refresh();
}

void Dialog_Finestra::Pul_ZoomPiu_Click() {
    ChangeZoom(&FramePicker::ZoomIn);
}

void Dialog_Finestra::Pul_ZoomMeno_Click() {
    ChangeZoom(&FramePicker::ZoomOut);
}

// step is ZoomIn or ZoomOut. When it returns false the window stays as it was; otherwise the
// caption shows the picker's zoom (for example "Zoom 2x"), and the bars, the view and the labels
// follow the new scale.
void Dialog_Finestra::ChangeZoom(bool (FramePicker::*step)()) {
    if (!(picker_.*step)()) return;
    Label_Zoom->setText(QString("Zoom %1x").arg(picker_.Zoom()));
    SetScrollRanges();
    Refresh();
    UpdateLabels();
}

void Dialog_Finestra::Pul_Sfoglia_Click() {
    platform::FileDialogRequest request;
    request.title = "Select image used as background image reference";
    request.filter = "Images|*.jpg;*.gif;*.bmp;*.jpeg";
    // The chooser opens in the process's current directory.
    request.initialFolder = platform::FromQString(QDir::currentPath());
    std::string chosen;
    // A cancelled dialog or an empty name changes nothing.
    if (!platform::Ui().OpenFileDialog(request, chosen) || chosen.empty()) return;
    // A picture that cannot be shown leaves the previous one, its path and its selection.
    if (!LoadPicture(chosen)) return;
    // A newly loaded picture starts with no selection.
    picker_.ClearSelection();
    Refresh();
}

void Dialog_Finestra::ManualCommand(FrameCommandResult (FramePicker::*command)(int32_t, int32_t,
                                                                               FrameUnits)) {
    // Both numbers are read before the picker is called; a non-numeric X or Y stops with a message
    // and leaves the picker untouched.
    int32_t x = 0, y = 0;
    if (!ReadNumberFromTextBox(Text_SetX, x)) {
        platform::Ui().Message("Not numeric value for X value", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    if (!ReadNumberFromTextBox(Text_SetY, y)) {
        platform::Ui().Message("Not numeric value for Y value", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    // Pixels only when that option is checked; otherwise micro units, the default that
    // ImpostaValori sets.
    const FrameUnits units = Opt_PixelUnits->isChecked() ? FrameUnits::Pixels : FrameUnits::Micro;
    // Only Done repaints and rewrites the captions; NoSelection and OutOfRange show their message
    // and return.
    switch ((picker_.*command)(x, y, units)) {
    case FrameCommandResult::Done:
        break;
    case FrameCommandResult::NoSelection:
        platform::Ui().Message(kFrameNoSelection);
        return;
    case FrameCommandResult::OutOfRange:
        platform::Ui().Message(kFrameOutOfRange, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    Refresh();
    UpdateLabels();
}

void Dialog_Finestra::Pul_SetOrigine_Click() {
    ManualCommand(&FramePicker::ChangeOrigin);
}

void Dialog_Finestra::Pul_SetSize_Click() {
    ManualCommand(&FramePicker::ChangeSize);
}

void Dialog_Finestra::Pul_CopiaDati_Click() {
    // Empty when there is no selection to copy.
    const std::optional<std::string> text = picker_.CopyText();
    if (!text) {
        platform::Ui().Message(kFrameNoSelection);
        return;
    }
    platform::UiServices& ui = platform::Ui();
    // The clipboard is cleared before the text is set, so the frame text is the only thing left on
    // it.
    ui.ClearClipboard();
    ui.SetClipboardText(*text);
    ui.Message("The Origin and Size of frame (in micro units) have been saved in clicpboard");
}

void Dialog_Finestra::Pul_Ok_Click() {
    // Only this button sets ExitValue; closing by the close box leaves it false.
    ExitValue = true;
    close();
}

} // namespace tavrel
