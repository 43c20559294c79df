/*
 * Builds and runs the OCB calculator, a tool window where the user picks an object kind, fills in
 * that kind's options and gets the OCB value computed from them, which can then be copied to the
 * clipboard. The constructor lays out one frame per kind as a page of a stacked widget and sets
 * every caption. The combo boxes stay empty until ImpostaValori fills them and resets all controls
 * to their defaults. Choosing a kind in Combo_Oggetto turns to its frame and clears the shown
 * value. Each yellow compute button gathers its frame's controls into an options record, passes it
 * to the matching calculator function, and shows the result in Label_OcbValore, which Copy reads
 * back.
 */
#include "tavrel/tools/level/dialog_ocb_calculator.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The fish pictures are compiled into the library.
static void InitLevelPictures() {
    // Q_INIT_RESOURCE has to be called from the global namespace, which is why this helper stands
    // outside tavrel. It registers the resources behind the ":/level/" icon paths that
    // BuildFishFrame loads.
    Q_INIT_RESOURCE(level_pictures);
}

namespace tavrel {

namespace {

// Slot numbers handed to KindName for the fish emitter and waterfall mist entries of
// Combo_Oggetto; when objects.h names the slot, that name is what the list shows.
constexpr int32_t kFishSlot = 491;
constexpr int32_t kMistSlot = 385;

// Gives 0 when nothing is selected; otherwise it gives the selected item's stored data, not its
// visible text or its index.
int32_t ItemData(const QComboBox* box) {
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

void AddEntry(QComboBox* box, const std::string& text, int32_t data) {
    box->addItem(UiQString(text), data);
}

// The slot's name from the level-editor folder's objects.h; ours, with the slot number, where
// the folder's enumeration has no such slot, so that the two kinds never read alike.
std::string KindName(int32_t slot, const char* ourName) {
    // Only the exact text "<UNKNOWN>" counts as a missing name. Example: if slot 491 is missing,
    // the entry reads "Fish emitter (slot 491)".
    const std::string name = GetObjectSlotName(slot);
    if (name != "<UNKNOWN>") return name;
    return std::string(ourName) + " (slot " + std::to_string(slot) + ")";
}

QPushButton* ComputeButton(QWidget* parent, const char* name) {
    auto* button = WithObjectName(new QPushButton(parent), name);
    // Every compute button shares this yellow background, which sets it apart from the other
    // buttons.
    button->setStyleSheet("QPushButton { background-color: rgb(255, 255, 0); }");
    return button;
}

QLabel* SectionLabel(QWidget* parent, const char* name) {
    auto* label = WithObjectName(new QLabel(parent), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

Dialog_OCB_Calculator::Dialog_OCB_Calculator(QWidget* parent) : QDialog(parent) {
    // Runs first because BuildFishFrame, further down, loads its icons from these resources.
    InitLevelPictures();
    setObjectName("Dialog_OCB_Calculator");
    // Once the window is closed, Qt deletes the dialog object, so a pointer kept by the opener no
    // longer points to a live dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    // A fixed tool window, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* top = new QHBoxLayout;
    Label_Oggetto = WithObjectName(new QLabel(this), "Label_Oggetto");
    Combo_Oggetto = WithObjectName(new QComboBox(this), "Combo_Oggetto");
    Combo_Oggetto->setMinimumWidth(240);
    top->addWidget(Label_Oggetto);
    top->addWidget(Combo_Oggetto, 1);
    layout->addLayout(top);
    // Runs Combo_Oggetto_Click for the combo, which turns the stack below to the chosen kind's
    // frame.
    SetClickHandler(Combo_Oggetto, [this] { Combo_Oggetto_Click(); });

    // The five frames lie on top of each other; an empty page stands for no kind.
    auto* stack = new QStackedWidget(this);
    stack->setObjectName("Frames");
    // Page 0 is the empty page. Combo_Oggetto_Click goes back to it before choosing a frame, and
    // stays there for OcbKind::None.
    stack->addWidget(new QWidget(stack));
    Frame_WaterallMist = WithObjectName(new QFrame(stack), "Frame_WaterallMist");
    Frame_GenericOCBCreartor = WithObjectName(new QFrame(stack), "Frame_GenericOCBCreartor");
    Frame_FishEmitter = WithObjectName(new QFrame(stack), "Frame_FishEmitter");
    Frame_KeyPad = WithObjectName(new QFrame(stack), "Frame_KeyPad");
    Frame_Pushable = WithObjectName(new QFrame(stack), "Frame_Pushable");
    // The frames are children of the stack and become pages 1 to 5 in this order.
    // Combo_Oggetto_Click finds the stack as the mist frame's parent, so the frames must stay
    // children of the stack.
    for (QFrame* frame :
         {Frame_WaterallMist, Frame_GenericOCBCreartor, Frame_FishEmitter, Frame_KeyPad, Frame_Pushable}) {
        frame->setFrameShape(QFrame::StyledPanel);
        stack->addWidget(frame);
    }
    layout->addWidget(stack, 1);
    // Each Build call lays out a frame that already exists and stores its controls in the members
    // that SetTexts and ImpostaValori later use.
    BuildMistFrame();
    BuildGenericFrame();
    BuildFishFrame();
    BuildKeypadFrame();
    BuildPushableFrame();

    auto* bottom = new QHBoxLayout;
    // Starts at "0", the same text Combo_Oggetto_Click writes whenever the kind changes.
    Label_OcbValore = WithObjectName(new QLabel("0", this), "Label_OcbValore");
    Label_OcbValore->setAlignment(Qt::AlignCenter);
    Label_OcbValore->setMinimumHeight(28);
    Label_OcbValore->setStyleSheet("QLabel { color: rgb(0, 255, 0); background-color: rgb(0, 64, 0); "
                                   "font-weight: bold; font-size: 14px; }");
    Pul_Copy = WithObjectName(new QPushButton("C", this), "Pul_Copy");
    Pul_Copy->setFixedWidth(32);
    Pul_Quit = WithObjectName(new QPushButton("Quit", this), "Pul_Quit");
    bottom->addWidget(Label_OcbValore, 1);
    bottom->addWidget(Pul_Copy);
    bottom->addWidget(Pul_Quit);
    layout->addLayout(bottom);
    connect(Pul_Copy, &QPushButton::clicked, this, &Dialog_OCB_Calculator::Pul_Copy_Click);
    connect(Pul_Quit, &QPushButton::clicked, this, &Dialog_OCB_Calculator::Pul_Quit_Click);

    // Has to come after every Build call, because it sets captions on the controls those calls
    // create.
    SetTexts();
    // With SetFixedSize the window keeps the layout's size hint and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Dialog_OCB_Calculator::BuildMistFrame() {
    QFrame* f = Frame_WaterallMist;
    // A two-column grid: captions in column 0 and controls in column 1. Row 0 holds the colour
    // swatch, the back and forward buttons and the RGB text.
    auto* grid = new QGridLayout(f);
    Label_ColorMist = WithObjectName(new QLabel(f), "Label_ColorMist");
    Label_ColoreCambioneMist = WithObjectName(new QLabel(f), "Label_ColoreCambioneMist");
    Label_ColoreCambioneMist->setFrameShape(QFrame::Box);
    Label_ColoreCambioneMist->setFixedSize(40, 22);
    // Auto-fill lets the palette Window colour that ShowMistColour sets actually paint the
    // swatch's background.
    Label_ColoreCambioneMist->setAutoFillBackground(true);
    Pul_ColorePrima = WithObjectName(new QPushButton("<", f), "Pul_ColorePrima");
    Pul_ColoreDopo = WithObjectName(new QPushButton(">", f), "Pul_ColoreDopo");
    for (QPushButton* b : {Pul_ColorePrima, Pul_ColoreDopo}) b->setFixedWidth(28);
    Label_ColorRgb = WithObjectName(new QLabel(f), "Label_ColorRgb");
    Label_ColorRgb->setFrameShape(QFrame::Box);
    Label_ColorRgb->setAlignment(Qt::AlignCenter);
    Label_ColorRgb->setMinimumWidth(110);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(Label_ColoreCambioneMist);
    colourRow->addWidget(Pul_ColorePrima);
    colourRow->addWidget(Pul_ColoreDopo);
    colourRow->addWidget(Label_ColorRgb, 1);
    grid->addWidget(Label_ColorMist, 0, 0);
    grid->addLayout(colourRow, 0, 1);
    // Creates a caption and a combo on grid row r and writes both into the member pointers it is
    // given by reference.
    const auto row = [&](int r, QLabel*& label, const char* labelName, QComboBox*& box, const char* boxName) {
        label = WithObjectName(new QLabel(f), labelName);
        box = WithObjectName(new QComboBox(f), boxName);
        grid->addWidget(label, r, 0);
        grid->addWidget(box, r, 1);
    };
    row(1, Label_EmitDurate, "Label_EmitDurate", Combo_EmitDurate, "Combo_EmitDurate");
    row(2, Label_SizeOfBall, "Label_SizeOfBall", Combo_SizeBall, "Combo_SizeBall");
    row(3, Label_NumberOfBall, "Label_NumberOfBall", Combo_NumberOfBalls, "Combo_NumberOfBalls");
    row(4, Label_EmitMode, "Label_EmitMode", Combo_EmitMode, "Combo_EmitMode");
    Label_PositionOfEffect = SectionLabel(f, "Label_PositionOfEffect");
    Opt_Mist_SideSector = WithObjectName(new QRadioButton(f), "Opt_Mist_SideSector");
    Opt_Mist_Center = WithObjectName(new QRadioButton(f), "Opt_Mist_Center");
    // Both radio buttons have f as parent, so Qt keeps only one of them checked.
    grid->addWidget(Label_PositionOfEffect, 5, 0, 1, 2);
    grid->addWidget(Opt_Mist_SideSector, 6, 0, 1, 2);
    grid->addWidget(Opt_Mist_Center, 7, 0, 1, 2);
    Pul_CalcOcb_Waterfall = ComputeButton(f, "Pul_CalcOcb_Waterfall");
    grid->addWidget(Pul_CalcOcb_Waterfall, 8, 0, 1, 2);
    // The empty stretch row keeps the controls packed at the top of the frame.
    grid->setRowStretch(9, 1);
    connect(Pul_CalcOcb_Waterfall, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcOcb_Waterfall_Click);
    connect(Pul_ColorePrima, &QPushButton::clicked, this, &Dialog_OCB_Calculator::Pul_ColorePrima_Click);
    connect(Pul_ColoreDopo, &QPushButton::clicked, this, &Dialog_OCB_Calculator::Pul_ColoreDopo_Click);
}

void Dialog_OCB_Calculator::BuildGenericFrame() {
    QFrame* f = Frame_GenericOCBCreartor;
    auto* grid = new QGridLayout(f);
    // Sixteen flag boxes, each captioned with its bit value 1 << i, four to a row. Example: box 6
    // shows "64" and sits at row 6 / 4 = 1, column 6 % 4 = 2.
    for (int i = 0; i < 16; ++i) {
        Check_Flag[static_cast<size_t>(i)] = new QCheckBox(QString::number(1 << i), f);
        Check_Flag[static_cast<size_t>(i)]->setObjectName(QString("Check_Flag(%1)").arg(i));
        grid->addWidget(Check_Flag[static_cast<size_t>(i)], i / 4, i % 4);
    }
    Pul_CalcOcbGemeroc = ComputeButton(f, "Pul_CalcOcbGemeroc");
    Pul_ClearGeneric = WithObjectName(new QPushButton(f), "Pul_ClearGeneric");
    Pul_CalcolaReverseOcb = WithObjectName(new QPushButton(f), "Pul_CalcolaReverseOcb");
    // Row 4 stays empty and acts as a 10-pixel gap between the boxes and the buttons.
    grid->setRowMinimumHeight(4, 10);
    grid->addWidget(Pul_CalcOcbGemeroc, 5, 0, 1, 4);
    grid->addWidget(Pul_ClearGeneric, 6, 0, 1, 2);
    grid->addWidget(Pul_CalcolaReverseOcb, 6, 2, 1, 2);
    grid->setRowStretch(7, 1);
    connect(Pul_CalcOcbGemeroc, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcOcbGemeroc_Click);
    connect(Pul_ClearGeneric, &QPushButton::clicked, this, &Dialog_OCB_Calculator::Pul_ClearGeneric_Click);
    connect(Pul_CalcolaReverseOcb, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcolaReverseOcb_Click);
}

void Dialog_OCB_Calculator::BuildFishFrame() {
    QFrame* f = Frame_FishEmitter;
    auto* layout = new QVBoxLayout(f);
    auto* count = new QHBoxLayout;
    Label_NumberOfFish = WithObjectName(new QLabel(f), "Label_NumberOfFish");
    Combo_NumberOfFish = WithObjectName(new QComboBox(f), "Combo_NumberOfFish");
    count->addWidget(Label_NumberOfFish);
    count->addWidget(Combo_NumberOfFish);
    count->addStretch(1);
    layout->addLayout(count);
    Label_Look_ofthefish = SectionLabel(f, "Label_Look_ofthefish");
    layout->addWidget(Label_Look_ofthefish);
    auto* pictures = new QHBoxLayout;
    // The fish looks are checkable tool buttons showing their resource picture with the caption
    // under it. They are not exclusive, so any number of them can be on at once.
    const auto fishButton = [&](const char* name, const char* picture) {
        auto* button = WithObjectName(new QToolButton(f), name);
        button->setCheckable(true);
        button->setIcon(QIcon(QString(":/level/") + picture));
        button->setIconSize(QSize(48, 36));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumWidth(72);
        pictures->addWidget(button);
        return button;
    };
    Check_FishPirana = fishButton("Check_FishPirana", "fish_piranha.png");
    Check_FishClown = fishButton("Check_FishClown", "fish_clown.png");
    Check_FishButterFly = fishButton("Check_FishButterFly", "fish_butterfly.png");
    Check_FishAngel = fishButton("Check_FishAngel", "fish_angel.png");
    layout->addLayout(pictures);
    Label_OtherSettingFish = SectionLabel(f, "Label_OtherSettingFish");
    layout->addWidget(Label_OtherSettingFish);
    // The two fish attitude options are siblings in f and exclude each other. The four check boxes
    // below them are independent.
    Opt_FierceFish = WithObjectName(new QRadioButton(f), "Opt_FierceFish");
    Opt_FishFriend = WithObjectName(new QRadioButton(f), "Opt_FishFriend");
    Check_FishBranco = WithObjectName(new QCheckBox(f), "Check_FishBranco");
    Check_FishJumping = WithObjectName(new QCheckBox(f), "Check_FishJumping");
    Check_FishSlow = WithObjectName(new QCheckBox(f), "Check_FishSlow");
    Check_FishTimid = WithObjectName(new QCheckBox(f), "Check_FishTimid");
    for (QWidget* w : std::initializer_list<QWidget*>{Opt_FierceFish, Opt_FishFriend, Check_FishBranco,
                                                      Check_FishJumping, Check_FishSlow, Check_FishTimid})
        layout->addWidget(w);
    Pul_CalcolaOcbFish = ComputeButton(f, "Pul_CalcolaOcbFish");
    layout->addWidget(Pul_CalcolaOcbFish);
    layout->addStretch(1);
    // These handlers lock or unlock the timid box according to the attitude chosen.
    SetClickHandler(Opt_FierceFish, [this] { Opt_FierceFish_Click(); });
    SetClickHandler(Opt_FishFriend, [this] { Opt_FishFriend_Click(); });
    connect(Pul_CalcolaOcbFish, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcolaOcbFish_Click);
}

void Dialog_OCB_Calculator::BuildKeypadFrame() {
    QFrame* f = Frame_KeyPad;
    auto* layout = new QVBoxLayout(f);
    Label_InputTypeMode = SectionLabel(f, "Label_InputTypeMode");
    Opt_KeyPad_Mode_SecretCode = WithObjectName(new QRadioButton(f), "Opt_KeyPad_Mode_SecretCode");
    Opt_Keypad_Mode_Single = WithObjectName(new QRadioButton(f), "Opt_Keypad_Mode_Single");
    layout->addWidget(Label_InputTypeMode);
    layout->addWidget(Opt_KeyPad_Mode_SecretCode);
    layout->addWidget(Opt_Keypad_Mode_Single);

    // The two mode frames stand at the same place; one at a time is visible.
    auto* modes = new QGridLayout;
    Frame_KeypadCodeNumber = WithObjectName(new QGroupBox(f), "Frame_KeypadCodeNumber");
    auto* code = new QHBoxLayout(Frame_KeypadCodeNumber);
    Label_SecretCode = WithObjectName(new QLabel(Frame_KeypadCodeNumber), "Label_SecretCode");
    // ImpostaValori replaces this starting text.
    Text_SecretCode = WithObjectName(new QLineEdit("7146", Frame_KeypadCodeNumber), "Text_SecretCode");
    Text_SecretCode->setAlignment(Qt::AlignCenter);
    Text_SecretCode->setMaximumWidth(90);
    code->addWidget(Label_SecretCode);
    code->addWidget(Text_SecretCode);
    code->addStretch(1);
    Frame_Keypad_SingleKeyMaxNumber = WithObjectName(new QGroupBox(f), "Frame_Keypad_SingleKeyMaxNumber");
    auto* single = new QHBoxLayout(Frame_Keypad_SingleKeyMaxNumber);
    Label_RangeValuesKeypad =
        WithObjectName(new QLabel(Frame_Keypad_SingleKeyMaxNumber), "Label_RangeValuesKeypad");
    Combo_RangeKeypadSingle =
        WithObjectName(new QComboBox(Frame_Keypad_SingleKeyMaxNumber), "Combo_RangeKeypadSingle");
    single->addWidget(Label_RangeValuesKeypad);
    single->addWidget(Combo_RangeKeypadSingle);
    single->addStretch(1);
    modes->addWidget(Frame_KeypadCodeNumber, 0, 0);
    // Both group boxes go into cell (0, 0) of one grid, so they overlap;
    // Opt_KeyPad_Mode_SecretCode_Click hides the one whose mode is off.
    modes->addWidget(Frame_Keypad_SingleKeyMaxNumber, 0, 0);
    layout->addLayout(modes);
    Pul_CalcolaOCBKeypad = ComputeButton(f, "Pul_CalcolaOCBKeypad");
    layout->addWidget(Pul_CalcolaOCBKeypad);
    layout->addStretch(1);
    // Both mode options lead to the same visibility update.
    SetClickHandler(Opt_KeyPad_Mode_SecretCode, [this] { Opt_KeyPad_Mode_SecretCode_Click(); });
    SetClickHandler(Opt_Keypad_Mode_Single, [this] { Opt_Keypad_Mode_Single_Click(); });
    connect(Pul_CalcolaOCBKeypad, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcolaOCBKeypad_Click);
}

void Dialog_OCB_Calculator::BuildPushableFrame() {
    QFrame* f = Frame_Pushable;
    auto* layout = new QVBoxLayout(f);
    auto* height = new QHBoxLayout;
    Label_AltezzaPushable = WithObjectName(new QLabel(f), "Label_AltezzaPushable");
    Combo_Pushable_Altezza = WithObjectName(new QComboBox(f), "Combo_Pushable_Altezza");
    height->addWidget(Label_AltezzaPushable);
    height->addWidget(Combo_Pushable_Altezza);
    height->addStretch(1);
    layout->addLayout(height);
    // Captures f by value, so each call creates a check box inside the pushable frame.
    const auto check = [f](const char* name) { return WithObjectName(new QCheckBox(f), name); };
    Label_NewFeatures = SectionLabel(f, "Label_NewFeatures");
    Check_Push_ThrowInTheEmpty = check("Check_Push_ThrowInTheEmpty");
    Label_DisableFeature = SectionLabel(f, "Label_DisableFeature");
    Check_Push_DisablePush = check("Check_Push_DisablePush");
    Check_Push_DisablePull = check("Check_Push_DisablePull");
    Check_Push_DisableEastOvest = check("Check_Push_DisableEastOvest");
    Check_Push_Disable_SouthNorth = check("Check_Push_Disable_SouthNorth");
    Label_ClimbOptions = SectionLabel(f, "Label_ClimbOptions");
    Check_Push_Climb_East = check("Check_Push_Climb_East");
    Check_Push_ClimbWest = check("Check_Push_ClimbWest");
    Check_PushClimbSouth = check("Check_PushClimbSouth");
    Check_Push_ClimbNorth = check("Check_Push_ClimbNorth");
    layout->addWidget(Label_NewFeatures);
    layout->addWidget(Check_Push_ThrowInTheEmpty);
    auto* columns = new QGridLayout;
    columns->addWidget(Label_DisableFeature, 0, 0);
    columns->addWidget(Label_ClimbOptions, 0, 1);
    int r = 1;
    for (QCheckBox* c : {Check_Push_DisablePush, Check_Push_DisablePull, Check_Push_DisableEastOvest,
                         Check_Push_Disable_SouthNorth})
        columns->addWidget(c, r++, 0);
    // The climb column restarts at row 1, so its boxes line up beside the disable boxes.
    r = 1;
    for (QCheckBox* c :
         {Check_Push_Climb_East, Check_Push_ClimbWest, Check_PushClimbSouth, Check_Push_ClimbNorth})
        columns->addWidget(c, r++, 1);
    layout->addLayout(columns);
    Pul_CalcolaOcbPushable = ComputeButton(f, "Pul_CalcolaOcbPushable");
    layout->addWidget(Pul_CalcolaOcbPushable);
    layout->addStretch(1);
    connect(Pul_CalcolaOcbPushable, &QPushButton::clicked, this,
            &Dialog_OCB_Calculator::Pul_CalcolaOcbPushable_Click);
}

void Dialog_OCB_Calculator::SetTexts() {
    // All captions come from the numbered UI text table through GetUiText, so changing the table
    // changes the window's wording.
    ApplyUiFont(this);
    setWindowTitle(UiQString(GetUiText(383)));
    // A generic lambda, so it serves every control that has setText: labels, buttons, check boxes
    // and radio buttons alike.
    const auto text = [](auto* control, int32_t number) { control->setText(UiQString(GetUiText(number))); };
    text(Label_Oggetto, 385);
    text(Pul_Quit, 58);
    text(Label_ColorMist, 394);
    text(Label_EmitDurate, 393);
    text(Label_SizeOfBall, 391);
    text(Label_NumberOfBall, 386);
    text(Label_EmitMode, 392);
    text(Label_PositionOfEffect, 395);
    text(Opt_Mist_SideSector, 396);
    text(Opt_Mist_Center, 397);
    // The five compute buttons share one caption.
    for (QPushButton* b : {Pul_CalcOcb_Waterfall, Pul_CalcOcbGemeroc, Pul_CalcolaOcbFish,
                           Pul_CalcolaOCBKeypad, Pul_CalcolaOcbPushable})
        text(b, 382);
    text(Pul_ClearGeneric, 399);
    text(Pul_CalcolaReverseOcb, 400);
    text(Label_NumberOfFish, 402);
    text(Label_Look_ofthefish, 403);
    text(Check_FishPirana, 404);
    text(Check_FishClown, 405);
    text(Check_FishButterFly, 406);
    text(Check_FishAngel, 407);
    text(Label_OtherSettingFish, 408);
    text(Opt_FierceFish, 409);
    text(Opt_FishFriend, 410);
    text(Check_FishBranco, 411);
    text(Check_FishJumping, 412);
    text(Check_FishSlow, 413);
    text(Check_FishTimid, 414);
    text(Label_InputTypeMode, 415);
    text(Opt_KeyPad_Mode_SecretCode, 416);
    text(Opt_Keypad_Mode_Single, 417);
    // The code group's title and its label take the same text.
    Frame_KeypadCodeNumber->setTitle(UiQString(GetUiText(418)));
    text(Label_SecretCode, 418);
    Frame_Keypad_SingleKeyMaxNumber->setTitle(UiQString(GetUiText(419)));
    text(Label_RangeValuesKeypad, 420);
    text(Label_AltezzaPushable, 423);
    text(Label_NewFeatures, 434);
    text(Check_Push_ThrowInTheEmpty, 435);
    text(Label_DisableFeature, 424);
    text(Check_Push_DisablePush, 425);
    text(Check_Push_DisablePull, 426);
    text(Check_Push_DisableEastOvest, 427);
    text(Check_Push_Disable_SouthNorth, 428);
    text(Label_ClimbOptions, 429);
    text(Check_Push_Climb_East, 430);
    text(Check_Push_ClimbWest, 431);
    text(Check_PushClimbSouth, 432);
    text(Check_Push_ClimbNorth, 433);
}

void Dialog_OCB_Calculator::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres after the base class has handled the show, and does so each time the window is
    // shown.
    CentreOnScreen(this);
}

// Maps a kind to its frame. OcbKind::None, or any value outside the listed cases, falls out of the
// switch and gives nullptr, which Combo_Oggetto_Click treats as the empty page.
QFrame* Dialog_OCB_Calculator::FrameOf(OcbKind kind) const {
    switch (kind) {
    case OcbKind::WaterfallMist:
        return Frame_WaterallMist;
    case OcbKind::GenericFlags:
        return Frame_GenericOCBCreartor;
    case OcbKind::FishEmitter:
        return Frame_FishEmitter;
    case OcbKind::Keypad:
        return Frame_KeyPad;
    case OcbKind::Pushable:
        return Frame_Pushable;
    case OcbKind::None:
        break;
    }
    return nullptr;
}

void Dialog_OCB_Calculator::ImpostaValori() {
    // No kind is active until Combo_Oggetto_Click reads one from the list.
    kind_ = OcbKind::None;
    // Adds entries for first to last, with data counting up from firstData. fill(box, 1, 16, 0)
    // shows "1" to "16" with data 0 to 15, while fill(box, 1, 127, 1) gives data equal to the
    // shown number.
    const auto fill = [](QComboBox* box, int32_t first, int32_t last, int32_t firstData) {
        box->clear();
        for (int32_t n = first; n <= last; ++n) AddEntry(box, std::to_string(n), firstData + n - first);
    };
    fill(Combo_NumberOfBalls, 1, 4, 0);
    // Index 3 selects the entry shown as "4", whose data is 3. The calculators receive the data,
    // which for this list and the size and duration lists is one less than the shown number.
    SelectListIndex(Combo_NumberOfBalls, 3);
    Combo_EmitMode->clear();
    // Four modes from texts 387 to 390, carrying data 0 to 3.
    for (int32_t i = 0; i < 4; ++i) AddEntry(Combo_EmitMode, GetUiText(387 + i), i);
    SelectListIndex(Combo_EmitMode, 0);
    fill(Combo_SizeBall, 1, 16, 0);
    // Index 11 shows "12" with data 11; below, index 5 of the duration list shows "6" with data 5.
    SelectListIndex(Combo_SizeBall, 11);
    fill(Combo_EmitDurate, 1, 16, 0);
    SelectListIndex(Combo_EmitDurate, 5);
    // Colour index 0 also sets colourIndex_, which the waterfall compute button reads.
    ShowMistColour(0);
    SetChecked(Opt_Mist_SideSector, true);

    // A second set-up clears the generic flags left over from earlier use.
    for (QCheckBox* box : Check_Flag) SetChecked(box, false);

    fill(Combo_NumberOfFish, 1, 127, 1);
    // Index 7 selects the entry shown as "8", whose data is also 8.
    SelectListIndex(Combo_NumberOfFish, 7);
    // A second set-up starts the window over: the boxes without a default of their own go back
    // to unticked, as a new window has them.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             Check_FishClown, Check_FishButterFly, Check_FishAngel, Check_FishJumping, Check_FishSlow,
             Check_Push_ThrowInTheEmpty, Check_Push_DisablePush, Check_Push_DisablePull,
             Check_Push_DisableEastOvest, Check_Push_Disable_SouthNorth, Check_Push_Climb_East,
             Check_Push_ClimbWest, Check_PushClimbSouth, Check_Push_ClimbNorth})
        SetChecked(box, false);
    // The fish defaults are piranha, fierce and shoal; the other fish boxes were just unticked.
    SetChecked(Check_FishPirana, true);
    SetChecked(Opt_FierceFish, true);
    SetChecked(Check_FishBranco, true);

    Combo_RangeKeypadSingle->clear();
    // Entries "1 / 1" to "1 / 9" carry data 1 to 9, and the last entry carries 10. Index 2 selects
    // "1 / 3", data 3.
    for (int32_t n = 1; n <= 9; ++n) AddEntry(Combo_RangeKeypadSingle, "1 / " + std::to_string(n), n);
    AddEntry(Combo_RangeKeypadSingle, "1 / 10 (0 key)", 10);
    SelectListIndex(Combo_RangeKeypadSingle, 2);
    // Replaces the constructor's starting text, so every set-up starts from the same code.
    Text_SecretCode->setText("5809");
    SetChecked(Opt_KeyPad_Mode_SecretCode, true);

    Combo_Pushable_Altezza->clear();
    // Entry 0 is text 422 with data 0, then "n clicks" carries data n. Index 4 selects "4 clicks".
    AddEntry(Combo_Pushable_Altezza, GetUiText(422), 0);
    for (int32_t n = 1; n <= 31; ++n) AddEntry(Combo_Pushable_Altezza, std::to_string(n) + " clicks", n);
    SelectListIndex(Combo_Pushable_Altezza, 4);

    Combo_Oggetto->clear();
    // Each entry carries its OcbKind as data, so the list order (generic, fish, keypad, pushable,
    // mist) need not match the enum. Index 0 selects the generic flags.
    AddEntry(Combo_Oggetto, GetUiText(398), static_cast<int32_t>(OcbKind::GenericFlags));
    AddEntry(Combo_Oggetto, KindName(kFishSlot, "Fish emitter"), static_cast<int32_t>(OcbKind::FishEmitter));
    AddEntry(Combo_Oggetto, GetUiText(421), static_cast<int32_t>(OcbKind::Keypad));
    AddEntry(Combo_Oggetto, "PUSHABLE_OBJECTS", static_cast<int32_t>(OcbKind::Pushable));
    AddEntry(Combo_Oggetto, KindName(kMistSlot, "Waterfall mist"),
             static_cast<int32_t>(OcbKind::WaterfallMist));
    SelectListIndex(Combo_Oggetto, 0);
}

void Dialog_OCB_Calculator::Combo_Oggetto_Click() {
    // The stack is the parent the constructor gave every frame.
    auto* stack = qobject_cast<QStackedWidget*>(Frame_WaterallMist->parentWidget());
    stack->setCurrentIndex(0);
    // The value shows "0" before the new frame appears, so a result computed for the old kind
    // never stays on screen under the new one.
    Label_OcbValore->setText("0");
    // The kind is read from the item's data, not its position; with no selection it is None, and
    // the empty page stays.
    kind_ = Combo_Oggetto->currentIndex() < 0 ? OcbKind::None : static_cast<OcbKind>(ItemData(Combo_Oggetto));
    if (QFrame* frame = FrameOf(kind_)) stack->setCurrentWidget(frame);
}

void Dialog_OCB_Calculator::ShowValue(int32_t value) {
    // Every compute button goes through here, so all results are formatted by OcbValueText, and
    // that text is what Copy puts on the clipboard.
    Label_OcbValore->setText(QString::fromStdString(OcbValueText(value)));
}

void Dialog_OCB_Calculator::ShowMistColour(int32_t index) {
    // The index is stored for the arrow buttons and the waterfall computation, then the swatch and
    // RGB text are painted from it.
    colourIndex_ = index;
    const RgbColour c = MistColour(index);
    QPalette palette = Label_ColoreCambioneMist->palette();
    palette.setColor(QPalette::Window, QColor(c.R, c.G, c.B));
    Label_ColoreCambioneMist->setPalette(palette);
    Label_ColorRgb->setText(QString::fromStdString(MistColourText(index)));
}

void Dialog_OCB_Calculator::Pul_CalcOcb_Waterfall_Click() {
    // Sends the combos' data (not their shown numbers) and the colour index picked with the
    // arrows. Only Centre is passed; side sector counts as Centre being off.
    MistOptions o;
    o.Balls = ItemData(Combo_NumberOfBalls);
    o.Mode = ItemData(Combo_EmitMode);
    o.Size = ItemData(Combo_SizeBall);
    o.Duration = ItemData(Combo_EmitDurate);
    o.Colour = colourIndex_;
    o.Centre = Opt_Mist_Center->isChecked();
    ShowValue(MistOcb(o));
}

void Dialog_OCB_Calculator::Pul_ColorePrima_Click() {
    // PreviousMistColour and NextMistColour decide which index comes next; ShowMistColour then
    // shows and stores it.
    ShowMistColour(PreviousMistColour(colourIndex_));
}

void Dialog_OCB_Calculator::Pul_ColoreDopo_Click() {
    ShowMistColour(NextMistColour(colourIndex_));
}

void Dialog_OCB_Calculator::Pul_CalcOcbGemeroc_Click() {
    OcbFlags flags{};
    // Box i feeds flag i, and the loop length comes from flags.size().
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = Check_Flag[i]->isChecked();
    ShowValue(GenericOcb(flags));
}

void Dialog_OCB_Calculator::Pul_ClearGeneric_Click() {
    // Only unticks the boxes; the value label keeps the last result until the next computation.
    for (QCheckBox* box : Check_Flag) SetChecked(box, false);
}

void Dialog_OCB_Calculator::Pul_CalcolaReverseOcb_Click() {
    std::string typed;
    // Cancelling the input box, or text that ReadOcbToDecode rejects, leaves the boxes and the
    // value untouched, with no message.
    if (!platform::Ui().InputBox(GetUiText(401), GetUiText(400), typed)) return;
    const std::optional<int32_t> value = ReadOcbToDecode(typed);
    if (!value) return;
    const OcbFlags flags = OcbBits(*value);
    // Ticks the boxes from the decoded bits and then recomputes, so the value shown is the one
    // rebuilt from the boxes.
    for (size_t i = 0; i < flags.size(); ++i) SetChecked(Check_Flag[i], flags[i]);
    Pul_CalcOcbGemeroc_Click();
}

void Dialog_OCB_Calculator::Pul_CalcolaOcbFish_Click() {
    FishOptions o;
    o.Count = ItemData(Combo_NumberOfFish);
    o.Piranha = Check_FishPirana->isChecked();
    o.Clown = Check_FishClown->isChecked();
    o.Butterfly = Check_FishButterFly->isChecked();
    o.Angel = Check_FishAngel->isChecked();
    // Only Friend is passed; the fierce option counts as Friend being false.
    o.Friend = Opt_FishFriend->isChecked();
    o.Shoal = Check_FishBranco->isChecked();
    o.Jumping = Check_FishJumping->isChecked();
    o.Slow = Check_FishSlow->isChecked();
    o.Timid = Check_FishTimid->isChecked();
    ShowValue(FishOcb(o));
}

void Dialog_OCB_Calculator::Opt_FierceFish_Click() {
    // When fierce is on, timid is cleared and locked, so this window never sends FishOcb a fierce
    // fish that is also timid.
    if (!Opt_FierceFish->isChecked()) return;
    // Fierce fish are never timid.
    SetChecked(Check_FishTimid, false);
    Check_FishTimid->setEnabled(false);
}

void Dialog_OCB_Calculator::Opt_FishFriend_Click() {
    // Unlocks timid but leaves it unticked; the user has to tick it again.
    if (Opt_FishFriend->isChecked()) Check_FishTimid->setEnabled(true);
}

void Dialog_OCB_Calculator::Opt_KeyPad_Mode_SecretCode_Click() {
    // Shows the frame of the checked mode and hides the other, so whichever option was clicked,
    // the two frames end up in step.
    Frame_KeypadCodeNumber->setVisible(Opt_KeyPad_Mode_SecretCode->isChecked());
    Frame_Keypad_SingleKeyMaxNumber->setVisible(Opt_Keypad_Mode_Single->isChecked());
}

void Dialog_OCB_Calculator::Opt_Keypad_Mode_Single_Click() {
    Opt_KeyPad_Mode_SecretCode_Click();
}

void Dialog_OCB_Calculator::Pul_CalcolaOCBKeypad_Click() {
    if (Opt_KeyPad_Mode_SecretCode->isChecked()) {
        const SecretCodeResult result = SecretCodeOcb(platform::FromQString(Text_SecretCode->text()));
        // On an error an error box shows SecretCodeMessage's text, and the value label keeps its
        // previous content.
        if (result.Error != SecretCodeError::None) {
            // Under the program's own title.
            platform::Ui().Message(SecretCodeMessage(result.Error), platform::MsgButtons::Ok,
                                   platform::MsgIcon::Error);
            return;
        }
        ShowValue(result.Value);
        return;
    }
    // Single-key mode passes the range's data, 1 to 10, not the entry text.
    ShowValue(SingleKeyOcb(ItemData(Combo_RangeKeypadSingle)));
}

void Dialog_OCB_Calculator::Pul_CalcolaOcbPushable_Click() {
    PushableOptions o;
    o.Height = ItemData(Combo_Pushable_Altezza);
    o.ThrowInTheEmpty = Check_Push_ThrowInTheEmpty->isChecked();
    o.DisablePush = Check_Push_DisablePush->isChecked();
    o.DisablePull = Check_Push_DisablePull->isChecked();
    o.DisableEastWest = Check_Push_DisableEastOvest->isChecked();
    o.DisableSouthNorth = Check_Push_Disable_SouthNorth->isChecked();
    o.ClimbEast = Check_Push_Climb_East->isChecked();
    o.ClimbWest = Check_Push_ClimbWest->isChecked();
    o.ClimbSouth = Check_PushClimbSouth->isChecked();
    o.ClimbNorth = Check_Push_ClimbNorth->isChecked();
    ShowValue(PushableOcb(o));
}

void Dialog_OCB_Calculator::Pul_Copy_Click() {
    platform::UiServices& ui = platform::Ui();
    // The clipboard is cleared and then given exactly the label's text, so before any computation
    // it receives "0". A confirmation box (text 366) follows.
    ui.ClearClipboard();
    ui.SetClipboardText(platform::FromQString(Label_OcbValore->text()));
    ui.Message(GetUiText(366), platform::MsgButtons::Ok);
}

void Dialog_OCB_Calculator::Pul_Quit_Click() {
    // Closing ends the window, and because of WA_DeleteOnClose, set in the constructor, the dialog
    // is then deleted.
    close();
}

} // namespace tavrel
