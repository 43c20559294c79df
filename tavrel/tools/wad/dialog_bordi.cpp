/*
 * Shows and edits the program state's BorderSettings, which the font editor's glyph import uses
 * when it draws borders. The constructor builds the window and sets its captions from the UI
 * texts, ImpostaValori copies the settings into the controls, and Pul_Ok_Click copies them back
 * and closes with accept. The swatch colour lives only in swatch_ until Ok, so a window closed any
 * other way leaves the settings as they were. Clicking the swatch opens the colour dialog.
 */
#include "tavrel/tools/wad/dialog_bordi.h"

#include "platform/ui_services.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/font_glyphs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrel {

// Only a left press with a handler set does anything; the base handler is not called.
void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (OnClick && event->button() == Qt::LeftButton) OnClick();
}

// The English title and texts set here are placeholders: the Form_Load part replaces them with UI
// texts 351 to 361.
Dialog_Bordi::Dialog_Bordi(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Bordi");
    // Title bar and close box only, with no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(" Settings for Border Creation");
    auto* layout = new QVBoxLayout(this);

    auto* colour = new QHBoxLayout;
    Label1 = WithObjectName(new QLabel(this), "Label1");
    Label_ColoreBordo = WithObjectName(new ClickLabel(this), "Label_ColoreBordo");
    Label_ColoreBordo->setFrameShape(QFrame::Box);
    // A fixed box with a filled background, so the palette's Window colour set in SetSwatchColour
    // is what shows.
    Label_ColoreBordo->setFixedSize(48, 24);
    Label_ColoreBordo->setAutoFillBackground(true);
    Label10 = WithObjectName(new QLabel(this), "Label10");
    colour->addWidget(Label1);
    colour->addWidget(Label_ColoreBordo);
    colour->addWidget(Label10);
    colour->addStretch(1);
    layout->addLayout(colour);

    Check_DoppioBordo = WithObjectName(new QCheckBox(this), "Check_DoppioBordo");
    Check_DoubleShade = WithObjectName(new QCheckBox(this), "Check_DoubleShade");
    layout->addWidget(Check_DoppioBordo);
    layout->addWidget(Check_DoubleShade);

    Opt_Border_AllSides = WithObjectName(new QRadioButton(this), "Opt_Border_AllSides");
    Opt_Border_Specific = WithObjectName(new QRadioButton(this), "Opt_Border_Specific");
    layout->addWidget(Opt_Border_AllSides);
    layout->addWidget(Opt_Border_Specific);
    auto* sides = new QGridLayout;
    // The left margin indents the four side boxes under the specific-sides option.
    sides->setContentsMargins(24, 0, 0, 0);
    Check_Side_Left = WithObjectName(new QCheckBox(this), "Check_Side_Left");
    Check_SideTop = WithObjectName(new QCheckBox(this), "Check_SideTop");
    Check_Side_Right = WithObjectName(new QCheckBox(this), "Check_Side_Right");
    Check_SideBottom = WithObjectName(new QCheckBox(this), "Check_SideBottom");
    sides->addWidget(Check_SideTop, 0, 0);
    sides->addWidget(Check_SideBottom, 1, 0);
    sides->addWidget(Check_Side_Left, 2, 0);
    sides->addWidget(Check_Side_Right, 3, 0);
    layout->addLayout(sides);

    auto* buttons = new QHBoxLayout;
    Pul_Ok = WithObjectName(new QPushButton("Ok", this), "Pul_Ok");
    buttons->addStretch(1);
    buttons->addWidget(Pul_Ok);
    layout->addLayout(buttons);

    // A QLabel has no click signal, so the swatch is wired through ClickLabel's OnClick.
    Label_ColoreBordo->OnClick = [this] { Label_ColoreBordo_Click(); };
    connect(Pul_Ok, &QPushButton::clicked, this, [this] { Pul_Ok_Click(); });

    // Form_Load
    ApplyUiFont(this);
    Label1->setText(UiQString(GetUiText(351)));
    setWindowTitle(UiQString(GetUiText(352)));
    Label10->setText(UiQString(GetUiText(353)));
    Check_DoppioBordo->setText(UiQString(GetUiText(354)));
    Check_DoubleShade->setText(UiQString(GetUiText(355)));
    Opt_Border_AllSides->setText(UiQString(GetUiText(356)));
    Opt_Border_Specific->setText(UiQString(GetUiText(357)));
    Check_Side_Left->setText(UiQString(GetUiText(358)));
    Check_SideTop->setText(UiQString(GetUiText(359)));
    Check_Side_Right->setText(UiQString(GetUiText(360)));
    Check_SideBottom->setText(UiQString(GetUiText(361)));
    // The size is fixed only after the captions are set, so it fits the translated texts.
    setFixedSize(sizeHint());
}

// Only the low 24 bits are kept, so 0xFF123456 is stored and shown as 0x123456.
void Dialog_Bordi::SetSwatchColour(uint32_t colour) {
    swatch_ = colour & 0xFFFFFF;
    QPalette palette = Label_ColoreBordo->palette();
    palette.setColor(QPalette::Window, QColor(PixelOfColour(swatch_)));
    Label_ColoreBordo->setPalette(palette);
}

void Dialog_Bordi::ImpostaValori() {
    const BorderSettings& b = State().Borders;
    // With all four sides on, only the all-sides option is checked and the side boxes keep
    // whatever they showed.
    if (b.Left && b.Right && b.Top && b.Bottom) {
        SetChecked(Opt_Border_AllSides, true);
    } else {
        SetChecked(Opt_Border_Specific, true);
        SetChecked(Check_Side_Left, b.Left);
        SetChecked(Check_Side_Right, b.Right);
        SetChecked(Check_SideTop, b.Top);
        SetChecked(Check_SideBottom, b.Bottom);
    }
    SetSwatchColour(b.BorderColour);
    SetChecked(Check_DoppioBordo, b.Double);
    // The shade box shows checked only when the double border is on too.
    SetChecked(Check_DoubleShade, b.Double && b.Shade);
}

void Dialog_Bordi::Label_ColoreBordo_Click() {
    uint32_t colour = swatch_;
    // The dialog starts at the current swatch; a cancelled dialog leaves the swatch unchanged.
    if (!platform::Ui().ColorDialog(colour, "Select color for border")) return;
    SetSwatchColour(colour);
}

void Dialog_Bordi::Pul_Ok_Click() {
    BorderSettings& b = State().Borders;
    // Black is the glyph's background and white its ink: a border of either would vanish.
    b.BorderColour = swatch_ == kColourBlack ? 0x010101 : swatch_ == kColourWhite ? 0xFEFEFE : swatch_;
    if (Check_DoppioBordo->isChecked()) {
        b.Double = true;
        b.Shade = Check_DoubleShade->isChecked();
        // With shading, the shade is the middle tone between the border and white; without it, the
        // shade colour is the border colour. Turning the double border off leaves Shade and
        // ShadeColour as they were.
        b.ShadeColour = b.Shade ? MiddleTone(b.BorderColour, kColourWhite) : b.BorderColour;
    } else {
        b.Double = false;
    }
    // With all sides chosen, the four side boxes are ignored and every side is set.
    const bool all = Opt_Border_AllSides->isChecked();
    b.Left = all || Check_Side_Left->isChecked();
    b.Right = all || Check_Side_Right->isChecked();
    b.Top = all || Check_SideTop->isChecked();
    b.Bottom = all || Check_SideBottom->isChecked();
    accept();
}

} // namespace tavrel
