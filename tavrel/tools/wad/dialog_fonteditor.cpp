/*
 * Non-modal editor for the font formatting block in State().Font (one record per character, plus
 * layout, size and flags) and for the font slot's textures of an swd file held in State().Swd. It
 * also draws glyphs from a system font into the character cells. Choosing a wad loads the file and
 * its formatting. Picking a character points the shared TextureView at that character's cell and
 * shows it; the value labels and the type combo then edit its record. Each editing step first
 * checks swd_.Holds, since the view and the swd record are shared with the sprite tools.
 * ImpostaValori must run after construction and before use.
 */
#include "tavrel/tools/wad/dialog_fonteditor.h"

#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/font_formatting.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tavrel/tools/wad/wad_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace tavrel {

namespace {

// An independent top-level window with a minimize button.
constexpr auto kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
constexpr int32_t kFontTextures = 21; // the textures of the font slot

// Shows an Ok-only message box.
void Message(const std::string& text, platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, icon);
}

// True only when Yes is answered.
bool Ask(const std::string& text) {
    return platform::Ui().Message(text, platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
}

// The index is clamped: -1 reads record 0, and anything past the end reads the last record.
FontCharRecord& Record(int32_t index) {
    return State().Font.Records[size_t(std::clamp(index, 0, kFontRecordCount - 1))];
}

// Common, Graphic, Binary and Redirect characters have a glyph; Space, Command and Ignore not.
bool HasGlyph(const FontCharRecord& r) {
    // The mask 0x23 joins the Graphic (0x01), Redirect (0x02) and Binary (0x20) bits that
    // CharacterListText tags. A record with one of those bits counts as having a glyph even if
    // Space, Command or Ignore is also set.
    return r.TypeByte() == 0 || (r.TypeByte() & 0x23) != 0;
}

QString Number(int64_t value) {
    return QString::number(value);
}

// Whether the code is one of the ASCII punctuation and symbol characters (and 127).
bool IsMark(int32_t code) {
    // The ranges are ! to /, : to @, [ to `, and { to DEL.
    return (code >= 33 && code <= 47) || (code >= 58 && code <= 64) || (code >= 91 && code <= 96) ||
           (code >= 123 && code <= 127);
}

// The test uses CompareText's order on the one-character text, not the numeric code.
bool Between(int32_t code, std::string_view low, std::string_view high) {
    const std::string character(1, char(code));
    return platform::CompareText(character, low) >= 0 && platform::CompareText(character, high) <= 0;
}

// Default stream formatting, so 28 gives "28" and 10.5 gives "10.5".
std::string FormatSize(double size) {
    std::ostringstream out;
    out << size;
    return out.str();
}

} // namespace

// Builds one list line from the record's type bits. For example, record 65 of type 0 gives "65: :
// A", and a record that redirects to 97 gives "65:  REDIR=97: a". The Redirect bit wins over
// Space, and the character itself is shown only when no tag was added.
std::string CharacterListText(const FontFormatting& block, int32_t index) {
    std::string text = std::to_string(index);
    // The last record has no one-byte character.
    if (index > 255) return text;
    text += ": ";
    const FontCharRecord& r = block.Records[size_t(index)];
    const uint8_t type = r.TypeByte();
    bool tagged = false;
    // The tags appear in this order, so type 0x09 gives " <COMMAND> <GRAPHIC>".
    for (auto [flag, tag] : {std::pair{0x08, " <COMMAND>"}, std::pair{0x01, " <GRAPHIC>"},
                             std::pair{0x10, " <IGNORE>"}, std::pair{0x20, " <BINARY>"}})
        if (type & flag) {
            text += tag;
            tagged = true;
        }
    if (type & 0x02) {
        text += " REDIR=" + std::to_string(r.RedirectCode()) + ": " + std::string(1, char(r.RedirectCode()));
        tagged = true;
    } else if (type & 0x04) {
        text += " <SPACE>";
        tagged = true;
    }
    if (!tagged) text += ": " + std::string(1, char(index));
    return text;
}

// Builds two columns, moves the block-settings box into the left one, wires every handler, sets
// the default glyph font, and replaces the captions with UI texts.
Dialog_FontEditor::Dialog_FontEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_FontEditor");
    setWindowFlags(kWindowFlags);
    setWindowTitle(" QV Font Editor");
    setModal(false);
    auto* layout = new QHBoxLayout(this);

    // Left: the wad, the font and the import.
    auto* left = new QVBoxLayout;
    auto* choose = new QGridLayout;
    Pul_ScegliWad = WithObjectName(new QPushButton(this), "Pul_ScegliWad");
    Label_NomeWad = MakeWadLabel(this, "Label_NomeWad");
    Pul_ScegliFont = WithObjectName(new QPushButton(this), "Pul_ScegliFont");
    Label_NomeFont = MakeWadLabel(this, "Label_NomeFont");
    choose->addWidget(Pul_ScegliWad, 0, 0);
    choose->addWidget(Label_NomeWad, 0, 1);
    choose->addWidget(Pul_ScegliFont, 1, 0);
    choose->addWidget(Label_NomeFont, 1, 1);
    choose->setColumnStretch(1, 1);
    left->addLayout(choose);
    Check_UsaDefaultFormatting = WithObjectName(new QCheckBox(this), "Check_UsaDefaultFormatting");
    left->addWidget(Check_UsaDefaultFormatting);

    Frame1 = WithObjectName(new QGroupBox(this), "Frame1");
    auto* rules = new QVBoxLayout(Frame1);
    Opt_CopiaTutto = WithObjectName(new QRadioButton(Frame1), "Opt_CopiaTutto");
    Opt_Selezione = WithObjectName(new QRadioButton(Frame1), "Opt_Selezione");
    Check_Only_CommonLetters = WithObjectName(new QCheckBox(Frame1), "Check_Only_CommonLetters");
    Check_SpecialLetters = WithObjectName(new QCheckBox(Frame1), "Check_SpecialLetters");
    Check_OnlyDigits = WithObjectName(new QCheckBox(Frame1), "Check_OnlyDigits");
    Check_Only_Segnii = WithObjectName(new QCheckBox(Frame1), "Check_Only_Segnii");
    Check_OnlyAskMe = WithObjectName(new QCheckBox(Frame1), "Check_OnlyAskMe");
    rules->addWidget(Opt_CopiaTutto);
    rules->addWidget(Opt_Selezione);
    auto* groups = new QGridLayout;
    groups->setContentsMargins(20, 0, 0, 0);
    groups->addWidget(Check_Only_CommonLetters, 0, 0);
    groups->addWidget(Check_SpecialLetters, 0, 1);
    groups->addWidget(Check_OnlyDigits, 1, 0);
    groups->addWidget(Check_Only_Segnii, 1, 1);
    groups->addWidget(Check_OnlyAskMe, 2, 0, 1, 2);
    rules->addLayout(groups);
    left->addWidget(Frame1);

    auto* cleaning = new QFrame(this);
    cleaning->setFrameShape(QFrame::StyledPanel);
    auto* clean = new QGridLayout(cleaning);
    Check_AntiAlias = WithObjectName(new QCheckBox(cleaning), "Check_AntiAlias");
    Label6 = WithObjectName(new QLabel(cleaning), "Label6");
    Opt_AntiAlias_Black = WithObjectName(new QRadioButton(cleaning), "Opt_AntiAlias_Black");
    Opt_AntiAlias_White = WithObjectName(new QRadioButton(cleaning), "Opt_AntiAlias_White");
    Opt_Anti_Trasparent = WithObjectName(new QRadioButton(cleaning), "Opt_Anti_Trasparent");
    Opt_AntiAliasCreaBordo = WithObjectName(new QRadioButton(cleaning), "Opt_AntiAliasCreaBordo");
    Pul_SettingsBorder = WithObjectName(new QPushButton(cleaning), "Pul_SettingsBorder");
    // The three blur methods share a row: the window then fits a small screen with a title bar.
    clean->addWidget(Check_AntiAlias, 0, 0, 1, 3);
    clean->addWidget(Label6, 1, 0, 1, 3);
    clean->addWidget(Opt_AntiAlias_Black, 2, 0);
    clean->addWidget(Opt_AntiAlias_White, 2, 1);
    clean->addWidget(Opt_Anti_Trasparent, 2, 2);
    clean->addWidget(Opt_AntiAliasCreaBordo, 3, 0, 1, 2);
    clean->addWidget(Pul_SettingsBorder, 3, 2);
    left->addWidget(cleaning);

    auto* run = new QHBoxLayout;
    Pul_Trasferisci = WithObjectName(new QPushButton(this), "Pul_Trasferisci");
    ProgressBar1 = WithObjectName(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    run->addWidget(Pul_Trasferisci);
    run->addWidget(ProgressBar1, 1);
    left->addLayout(run);
    left->addStretch(1);
    layout->addLayout(left, 1);

    // Right: the character, the texture and the block's settings.
    auto* right = new QVBoxLayout;
    auto* character = new QHBoxLayout;
    auto* characterSide = new QVBoxLayout;
    Combo_Carattere = WithObjectName(new QComboBox(this), "Combo_Carattere");
    // Wide enough for list lines such as "65:  REDIR=97: a".
    Combo_Carattere->setMinimumWidth(190);
    Combo_Carattere->setMaxVisibleItems(20);
    Pul_ExportBmpChar = WithObjectName(new QPushButton(this), "Pul_ExportBmpChar");
    Pul_ImportBmpChar = WithObjectName(new QPushButton(this), "Pul_ImportBmpChar");
    characterSide->addWidget(Combo_Carattere);
    characterSide->addWidget(Pul_ExportBmpChar);
    characterSide->addWidget(Pul_ImportBmpChar);
    characterSide->addStretch(1);
    auto* characterFrame = new QFrame(this);
    characterFrame->setFrameShape(QFrame::Panel);
    characterFrame->setFrameShadow(QFrame::Sunken);
    characterFrame->setFixedSize(132, 132);
    // The 42-pixel size is only a start: ImpostaValori and each character shown resize it to
    // CellSize.
    Picture_Carattere = WithObjectName(new PictureBox(characterFrame, 42, 42), "Picture_Carattere");
    Picture_Carattere->move(2, 2);
    character->addWidget(characterFrame, 0, Qt::AlignTop);
    character->addLayout(characterSide);
    right->addLayout(character);

    auto* texture = new QHBoxLayout;
    auto* textureFrame = new QFrame(this);
    textureFrame->setFrameShape(QFrame::Panel);
    textureFrame->setFrameShadow(QFrame::Sunken);
    textureFrame->setFixedSize(132, 132);
    // A 128-pixel box placed 2 pixels in, inside a 132-pixel frame.
    Picture_Texture = WithObjectName(new PictureBox(textureFrame, 128, 128), "Picture_Texture");
    Picture_Texture->move(2, 2);
    auto* textureSide = new QGridLayout;
    Pul_ExportBmpTexture = WithObjectName(new QPushButton(this), "Pul_ExportBmpTexture");
    Pul_ImportBmpTex = WithObjectName(new QPushButton(this), "Pul_ImportBmpTex");
    Pul_TexturePrima = WithObjectName(new QPushButton("<", this), "Pul_TexturePrima");
    Pul_TextureDopo = WithObjectName(new QPushButton(">", this), "Pul_TextureDopo");
    Label_TextureNow = WithObjectName(new QLabel(this), "Label_TextureNow");
    Label_TextureNow->setAlignment(Qt::AlignCenter);
    for (QPushButton* b : {Pul_TexturePrima, Pul_TextureDopo}) b->setFixedWidth(32);
    textureSide->addWidget(Pul_ExportBmpTexture, 0, 0, 1, 3);
    textureSide->addWidget(Pul_ImportBmpTex, 1, 0, 1, 3);
    textureSide->addWidget(Pul_TexturePrima, 2, 0);
    textureSide->addWidget(Label_TextureNow, 2, 1);
    textureSide->addWidget(Pul_TextureDopo, 2, 2);
    textureSide->setRowStretch(3, 1);
    texture->addWidget(textureFrame, 0, Qt::AlignTop);
    texture->addLayout(textureSide);
    right->addLayout(texture);

    Frame2 = WithObjectName(new QGroupBox(this), "Frame2");
    auto* fields = new QGridLayout(Frame2);
    Combo_Type = WithObjectName(new QComboBox(Frame2), "Combo_Type");
    fields->addWidget(Combo_Type, 0, 0, 1, 4);
    // Six value labels go two to a row in rows 1 to 3. For example, i = 4 goes to row 3, columns 0
    // and 1. Each one passes its own pointer to ValueLabel_Click, which picks the field by that
    // pointer.
    const std::pair<ClickLabel**, const char*> labels[] = {
        {&Label_DispX, "Label_DispX"}, {&Label_DispY, "Label_DispY"}, {&Label_SizeX, "Label_SizeX"},
        {&Label_SizeY, "Label_SizeY"}, {&Label_BaseY, "Label_BaseY"}, {&Label_Redirect, "Label_Redirect"}};
    const char* captions[] = {"OffX:", "OffY:", "SizeX:", "SizeY:", "BaseY:", "Redirect:"};
    for (int i = 0; i < 6; ++i) {
        ClickLabel* value = WithObjectName(new ClickLabel(Frame2), labels[i].second);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setMinimumWidth(44);
        value->OnClick = [this, value] { ValueLabel_Click(value); };
        *labels[i].first = value;
        fields->addWidget(new QLabel(captions[i], Frame2), 1 + i / 2, (i % 2) * 2);
        fields->addWidget(value, 1 + i / 2, (i % 2) * 2 + 1);
    }
    Pul_ShowZona = WithObjectName(new QPushButton(Frame2), "Pul_ShowZona");
    Pul_Ricalcola = WithObjectName(new QPushButton(Frame2), "Pul_Ricalcola");
    fields->addWidget(Pul_ShowZona, 4, 0, 1, 2);
    fields->addWidget(Pul_Ricalcola, 4, 2, 1, 2);
    right->addWidget(Frame2);

    Frame3 = WithObjectName(new QGroupBox(this), "Frame3");
    auto* settings = new QGridLayout(Frame3);
    Label8 = WithObjectName(new QLabel(Frame3), "Label8");
    Combo_Layout = WithObjectName(new QComboBox(Frame3), "Combo_Layout");
    Label9 = WithObjectName(new QLabel(Frame3), "Label9");
    Combo_SizeChar = WithObjectName(new QComboBox(Frame3), "Combo_SizeChar");
    Check_Graph_NoSfuma = WithObjectName(new QCheckBox(Frame3), "Check_Graph_NoSfuma");
    settings->addWidget(Label8, 0, 0);
    settings->addWidget(Combo_Layout, 0, 1);
    settings->addWidget(Label9, 0, 2);
    settings->addWidget(Combo_SizeChar, 0, 3);
    settings->addWidget(Check_Graph_NoSfuma, 1, 0, 1, 4);
    settings->setColumnStretch(1, 2);
    settings->setColumnStretch(3, 1);
    // Under the import, where the left column has room: the window then fits a 600-pixel screen.
    left->insertWidget(left->count() - 1, Frame3);

    auto* buttons = new QHBoxLayout;
    Pul_Ok = WithObjectName(new QPushButton(this), "Pul_Ok");
    Pul_Help = WithObjectName(new QPushButton(this), "Pul_Help");
    Pul_Annulla = WithObjectName(new QPushButton(this), "Pul_Annulla");
    buttons->addWidget(Pul_Ok);
    buttons->addWidget(Pul_Help);
    buttons->addWidget(Pul_Annulla);
    right->addLayout(buttons);
    right->addStretch(1);
    layout->addLayout(right);

    SetClickHandler(Combo_Carattere, [this] { Combo_Carattere_Click(); });
    SetClickHandler(Combo_Type, [this] { Combo_Type_Click(); });
    SetClickHandler(Combo_Layout, [this] { Combo_Layout_Click(); });
    SetClickHandler(Combo_SizeChar, [this] { Combo_SizeChar_Click(); });
    SetClickHandler(Check_Graph_NoSfuma, [this] { Check_Graph_NoSfuma_Click(); });
    const std::pair<QPushButton*, void (Dialog_FontEditor::*)()> clicks[] = {
        {Pul_ScegliWad, &Dialog_FontEditor::Pul_ScegliWad_Click},
        {Pul_ShowZona, &Dialog_FontEditor::Pul_ShowZona_Click},
        {Pul_Ricalcola, &Dialog_FontEditor::Pul_Ricalcola_Click},
        {Pul_TexturePrima, &Dialog_FontEditor::Pul_TexturePrima_Click},
        {Pul_TextureDopo, &Dialog_FontEditor::Pul_TextureDopo_Click},
        {Pul_ExportBmpChar, &Dialog_FontEditor::Pul_ExportBmpChar_Click},
        {Pul_ImportBmpChar, &Dialog_FontEditor::Pul_ImportBmpChar_Click},
        {Pul_ExportBmpTexture, &Dialog_FontEditor::Pul_ExportBmpTexture_Click},
        {Pul_ImportBmpTex, &Dialog_FontEditor::Pul_ImportBmpTex_Click},
        {Pul_SettingsBorder, &Dialog_FontEditor::Pul_SettingsBorder_Click},
        {Pul_Help, &Dialog_FontEditor::Pul_Help_Click},
        {Pul_Ok, &Dialog_FontEditor::Pul_Ok_Click},
        {Pul_Annulla, &Dialog_FontEditor::Pul_Annulla_Click},
        {Pul_ScegliFont, &Dialog_FontEditor::Pul_ScegliFont_Click},
        {Pul_Trasferisci, &Dialog_FontEditor::Pul_Trasferisci_Click},
    };
    // Binding handler by copy is needed because a structured binding cannot be captured directly
    // in C++17.
    for (auto [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { (this->*handler)(); });

    // The font used until the user picks one; GlyphPainter draws through font_, which
    // Pul_ScegliFont_Click replaces.
    fontChoice_.name = "DejaVu Sans";
    fontChoice_.size = 28;
    GlyphPainter = [this](QImage& picture, int32_t code, int32_t x, int32_t y) {
        font_.Draw(picture, code, x, y);
    };

    // Form_Load
    ApplyUiFont(this);
    // Pairs of a widget and its UI text number; the two export and the two import buttons share
    // texts 195 and 196.
    const std::pair<QWidget*, int> texts[] = {{Pul_ScegliFont, 28},
                                              {Pul_ScegliWad, 29},
                                              {Check_UsaDefaultFormatting, 30},
                                              {Frame1, 31},
                                              {Opt_CopiaTutto, 32},
                                              {Opt_Selezione, 61},
                                              {Check_Only_CommonLetters, 33},
                                              {Check_SpecialLetters, 34},
                                              {Check_OnlyDigits, 35},
                                              {Check_Only_Segnii, 36},
                                              {Check_OnlyAskMe, 60},
                                              {Check_AntiAlias, 37},
                                              {Label6, 38},
                                              {Opt_AntiAlias_Black, 39},
                                              {Opt_AntiAlias_White, 40},
                                              {Opt_Anti_Trasparent, 41},
                                              {Opt_AntiAliasCreaBordo, 45},
                                              {Pul_SettingsBorder, 42},
                                              {Pul_Trasferisci, 43},
                                              {Pul_ExportBmpChar, 195},
                                              {Pul_ImportBmpChar, 196},
                                              {Pul_ExportBmpTexture, 195},
                                              {Pul_ImportBmpTex, 196},
                                              {Frame2, 198},
                                              {Pul_ShowZona, 199},
                                              {Pul_Ricalcola, 200},
                                              {Frame3, 194},
                                              {Label8, 193},
                                              {Label9, 197},
                                              {Check_Graph_NoSfuma, 44},
                                              {Pul_Ok, 46},
                                              {Pul_Help, 144},
                                              {Pul_Annulla, 145}};
    // SetCaption is given each widget, whatever its kind.
    for (auto [widget, number] : texts) SetCaption(widget, UiQString(GetUiText(number)));
}

// ---- set-up and checks ----

Dialog_FontEditor::~Dialog_FontEditor() {
    // Releases the shared view so it is not left marked as held by a deleted window.
    LetViewGo();
}

// Resets the border settings, reads the formatting block, fills the combos, sizes the pictures,
// forgets any swd, and rebuilds the character list. It returns false, after a message, only when
// the formatting cannot be read.
bool Dialog_FontEditor::ImpostaValori() {
    // The sprite editor's file and unsaved changes stay while it holds them (the selections below
    // run handlers that mark the view).
    const TextureView before = State().View;
    // A snapshot of the view is needed: if another window held it, the combo fills below mark it,
    // and it is put back afterwards.
    const bool heldElsewhere = before.Holder != nullptr && before.Holder != this;
    State().Borders = BorderSettings{};
    SetChecked(Opt_CopiaTutto, true);
    if (!ReadFontFormatting("")) {
        Message("Internal error: cann't locate the font list");
        return false;
    }
    SetChecked(Check_AntiAlias, false);
    SetChecked(Opt_AntiAlias_Black, true);
    busy_ = false;
    Combo_Layout->clear();
    // The layout values sit in the low nibble of Layout and the size values in the high nibble,
    // matching the masks in ShowBlockSettings.
    for (auto [text, value] : {std::pair{"Default Tomb", 0}, std::pair{"1:1 Square", 1},
                               std::pair{"1:2 High Rect", 2}, std::pair{"4:3 Wide", 3}})
        Combo_Layout->addItem(text, value);
    Combo_SizeChar->clear();
    for (auto [text, value] : {std::pair{"Default Tomb", 0}, std::pair{"Little", 16}, std::pair{"Big", 32}})
        Combo_SizeChar->addItem(text, value);
    Combo_Type->clear();
    // The values are the high byte of Type; ShowCharacterFields selects by Type & 0xFF00, and
    // Common is 0.
    for (auto [text, value] :
         {std::pair{"Graphic", 0x100}, std::pair{"Redirect", 0x200}, std::pair{"Space", 0x400},
          std::pair{"Command", 0x800}, std::pair{"Ignore", 0x1000}, std::pair{"Binary", 0x2000},
          std::pair{"Common", 0}})
        Combo_Type->addItem(text, value);
    ShowBlockSettings();
    // CellSize may be 0 or negative; the picture is kept at least 1 by 1.
    const int32_t side = State().Font.CellSize;
    Picture_Carattere->SetPixelSize(std::max(side, 1), std::max(side, 1));
    Picture_Texture->SetPixelSize(128, 128);
    // The swd record is shared with the sprite tools: this window only forgets that it had one.
    swd_.Forget();
    TextureView& view = State().View;
    if (heldElsewhere) {
        view = before;
    } else {
        view.SwdPath.clear();
        view.Unsaved = false;
        view.Holder = nullptr;
    }
    Label_NomeWad->clear();
    Label_TextureNow->clear();
    FillCharacterList();
    return true;
}

// The shade box, the layout and the size from the block (their handlers run and clear bits 8-15).
void Dialog_FontEditor::ShowBlockSettings() {
    const FontFormatting& font = State().Font;
    // The box is checked only when Flags is exactly 1. As an example, Layout 0x21 selects item 1
    // (1:1 Square) and size 0x20 (Big).
    SetChecked(Check_Graph_NoSfuma, font.Flags == 1);
    SelectComboByItemData(Combo_Layout, font.Layout & 0x0F);
    SelectComboByItemData(Combo_SizeChar, font.Layout & 0xF0);
}

// True only while the record this window loaded is still the current swd record. If this window
// loaded one that has since been replaced, an error is shown; if it never loaded one, text 324
// asks the user to choose a file.
bool Dialog_FontEditor::CheckSwdChosen() {
    if (swd_.Holds(State().Swd)) return true;
    if (swd_.Loaded())
        Message(kSwdRecordReplaced, platform::MsgIcon::Error);
    else
        Message(GetUiText(324));
    return false;
}

// Only Common (0) and Graphic (0x01) records may be edited; any other type shows text 325.
bool Dialog_FontEditor::CheckEditableType() {
    const uint8_t type = Record(State().Font.CurrentCharacter).TypeByte();
    if (type == 0 || type == 0x01) return true;
    Message(GetUiText(325));
    return false;
}

// Returns -1 with no selection or for a type without a glyph, and a redirect's target code for
// Redirect records.
int32_t Dialog_FontEditor::GetShownCharacter() const {
    if (Combo_Carattere->currentIndex() < 0) return -1;
    const int32_t b = Combo_Carattere->currentData().toInt();
    const FontCharRecord& r = Record(b);
    if (!HasGlyph(r)) return -1;
    return (r.TypeByte() & 0x02) ? r.RedirectCode() : b;
}

// ---- the wad and the textures ----

void Dialog_FontEditor::Pul_ScegliWad_Click() {
    TextureView& view = State().View;
    // Work held in the view is dropped only if the user agrees.
    if (view.Unsaved && !platform::AgreesToLoseWork(GetUiText(323))) return;
    // An empty path means no file was read, and nothing changes.
    const std::string path = ReadSwdFile(true);
    if (path.empty()) return;
    swd_.Remember(State().Swd);
    // The record holds the file as read: the changes asked about above are gone.
    view.SwdPath = path;
    view.Holder = this;
    view.Unsaved = false;
    Label_NomeWad->setText(UiQString(path));
    view.SlotIndex = State().Swd.CheckSlotIndex;
    // Without the default-formatting box, the wad's own formatting is loaded; if that fails, the
    // window closes.
    if (!Check_UsaDefaultFormatting->isChecked() && !LoadSpriteFormatting()) {
        close();
        return;
    }
    ShowFontTexture(0);
    ShowBlockSettings();
    // Cleared again because ShowBlockSettings runs the combo handlers, which mark the view
    // unsaved.
    view.Unsaved = false;
}

// Points the view at character s's cell and returns whether that cell can be shown and written.
// For example, CheckFirstTexture 10, Texture 2, CellX 96 and side 32 give texture 12, which must
// be at least 128 pixels wide. The view fields are set before the bounds check, so a false result
// can still leave the view moved.
bool Dialog_FontEditor::ViewCharacterCell(int32_t s) {
    const SwdRecord& swd = State().Swd;
    // The view is shared with the sprite editor: it is not pointed into another window's file.
    if (!swd_.Holds(swd)) return false;
    const FontCharRecord& r = Record(s);
    const int32_t side = State().Font.CellSize;
    TextureView& view = State().View;
    view.TextureIndex = swd.CheckFirstTexture + r.Texture;
    view.XOffset = r.CellX;
    view.YOffset = r.CellY;
    view.Width = view.Height = side;
    // A cell is shown and written only inside the font slot's own textures.
    if (r.Texture < 0 || r.Texture >= kFontTextures || side < 1 ||
        size_t(view.TextureIndex) >= swd.Textures.size())
        return false;
    const SwdTexture& t = swd.Textures[size_t(view.TextureIndex)];
    // The whole cell must lie inside the texture.
    return r.CellX + side <= t.Width() && r.CellY + side <= t.Height();
}

void Dialog_FontEditor::ShowFontTexture(int32_t n) {
    FontFormatting& font = State().Font;
    // The page number is shown one-based, as in "1 / 3", and CurrentTexture is updated even
    // without a held swd.
    Label_TextureNow->setText(Number(n + 1) + " / " + Number(font.PageCount));
    font.CurrentTexture = n;
    const SwdRecord& swd = State().Swd;
    if (!swd_.Holds(swd)) return;
    TextureView& view = State().View;
    view.TextureIndex = swd.CheckFirstTexture + n;
    view.XOffset = view.YOffset = 0;
    // An index outside the slot or past the loaded textures leaves the picture as it was.
    if (n < 0 || n >= kFontTextures || size_t(view.TextureIndex) >= swd.Textures.size()) return;
    const SwdTexture& t = swd.Textures[size_t(view.TextureIndex)];
    // The high byte of the code, plus one, gives the size; for example, 0x7F00 gives 127 + 1 =
    // 128.
    view.Width = ToUnsignedWord(int16_t(t.WidthCode)) / 256 + 1;
    view.Height = ToUnsignedWord(int16_t(t.HeightCode)) / 256 + 1;
    ShowSwdTexture(*Picture_Texture);
}

void Dialog_FontEditor::Pul_TextureDopo_Click() {
    if (!CheckSwdChosen()) return;
    const int32_t n = State().Font.CurrentTexture + 1;
    // Limited by both PageCount and the slot; with a PageCount of 3, pages 0 to 2 are reachable.
    if (n < State().Font.PageCount && n < kFontTextures) ShowFontTexture(n);
}

void Dialog_FontEditor::Pul_TexturePrima_Click() {
    if (!CheckSwdChosen()) return;
    const int32_t n = State().Font.CurrentTexture - 1;
    if (n >= 0) ShowFontTexture(n);
}

// ---- the characters ----

void Dialog_FontEditor::FillCharacterList() {
    // Item i holds record i as its data, a layout that DrawGlyph relies on; the count is clamped
    // to the record range.
    Combo_Carattere->clear();
    const FontFormatting& font = State().Font;
    for (int32_t i = 0; i < std::clamp(font.CharacterCount, 0, kFontRecordCount); ++i)
        Combo_Carattere->addItem(platform::ToQString(CharacterListText(font, i)), i);
}

void Dialog_FontEditor::Combo_Carattere_Click() {
    // busy_ is set while glyphs are drawn, so a selection made then only moves the list and does
    // not redraw.
    if (busy_ || Combo_Carattere->currentIndex() < 0) return;
    const int32_t b = Combo_Carattere->currentData().toInt();
    State().Font.CurrentCharacter = b;
    const FontCharRecord& r = Record(b);
    const bool glyph = HasGlyph(r);
    // A redirect shows its target's cell, and s is that target.
    const int32_t s = glyph && (r.TypeByte() & 0x02) ? r.RedirectCode() : b;
    // The view is moved only for types with a glyph, so Space, Command and Ignore records leave it
    // alone.
    const bool shown = glyph && ViewCharacterCell(s);
    const int32_t side = std::max<int32_t>(State().Font.CellSize, 1);
    Picture_Carattere->setVisible(glyph);
    Picture_Carattere->SetPixelSize(side, side);
    if (shown) ShowSwdTexture(*Picture_Carattere);
    ShowCharacterFields();
    // Must follow ShowCharacterFields, which clears this label.
    Label_Redirect->setText(s != b ? Number(s) : QString());
}

void Dialog_FontEditor::ShowCharacterFields() {
    const FontCharRecord& r = Record(State().Font.CurrentCharacter);
    Label_BaseY->setText(Number(r.BaseY));
    Label_DispX->setText(Number(r.OffsetX));
    Label_DispY->setText(Number(r.OffsetY));
    Label_SizeX->setText(Number(r.SizeX));
    Label_SizeY->setText(Number(r.SizeY));
    Label_Redirect->clear();
    // Selecting the type runs Combo_Type_Click, which returns at once because the value is
    // unchanged.
    SelectComboByItemData(Combo_Type, r.Type & 0xFF00);
}

void Dialog_FontEditor::Combo_Type_Click() {
    if (Combo_Type->currentIndex() < 0) return;
    FontCharRecord& r = Record(State().Font.CurrentCharacter);
    const int32_t v = Combo_Type->currentData().toInt();
    // Showing a character selects its own type: that is no change and needs no swd.
    if (v == (r.Type & 0xFF00)) return;
    // On refusal, the combo goes back to the record's type. Since only Common and Graphic records
    // pass CheckEditableType, a record changed to another type can no longer be changed here.
    if (!CheckSwdChosen() || !CheckEditableType()) {
        SelectComboByItemData(Combo_Type, r.Type & 0xFF00);
        return;
    }
    // v is written whole, so the low byte of Type, which redirect edits set, becomes 0.
    r.Type = uint16_t(v);
    MarkUnsaved(State().View, this);
    // Redraws the picture and fields for the new type.
    Combo_Carattere_Click();
}

void Dialog_FontEditor::Combo_Layout_Click() {
    if (Combo_Layout->currentIndex() < 0) return;
    uint16_t& layout = State().Font.Layout;
    // Keeps the size nibble; for example, 0x21 with 4:3 Wide (3) becomes 0x23.
    layout = uint16_t((layout & 0xF0) | Combo_Layout->currentData().toInt());
    MarkUnsaved(State().View, this);
}

void Dialog_FontEditor::Combo_SizeChar_Click() {
    if (Combo_SizeChar->currentIndex() < 0) return;
    uint16_t& layout = State().Font.Layout;
    // Keeps the layout nibble; for example, 0x23 with Little (16) becomes 0x13.
    layout = uint16_t((layout & 0x0F) | Combo_SizeChar->currentData().toInt());
    MarkUnsaved(State().View, this);
}

void Dialog_FontEditor::Check_Graph_NoSfuma_Click() {
    uint16_t& flags = State().Font.Flags;
    // Only bit 0 changes; the other bits of Flags are kept.
    flags = Check_Graph_NoSfuma->isChecked() ? uint16_t(flags | 1) : uint16_t(flags & ~1u);
    MarkUnsaved(State().View, this);
}

bool Dialog_FontEditor::AskLabelValue(QLabel* label, int32_t& value) {
    std::string answer = platform::FromQString(label->text());
    // The input starts with the label's current text; a cancel or an empty answer returns false
    // with no message.
    if (!platform::Ui().InputBox("Set the new value", "Change Setting Field", answer) || answer.empty())
        return false;
    if (!ReadRoundedNumber(TrimBlanks(answer), value)) {
        Message("Value is not a correct decimal number");
        return false;
    }
    return true;
}

// The redirect label edits only Redirect records; the other labels need an editable type. BaseY
// takes a signed 16-bit value, and every other field takes a byte, so entering 300 for SizeX is
// refused. The redirect code is written into the low byte of Type.
void Dialog_FontEditor::ValueLabel_Click(QLabel* label) {
    if (!CheckSwdChosen()) return;
    FontCharRecord& r = Record(State().Font.CurrentCharacter);
    if (label == Label_Redirect) {
        if (!(r.TypeByte() & 0x02)) return;
    } else if (!CheckEditableType()) {
        return;
    }
    int32_t value = 0;
    if (!AskLabelValue(label, value)) return;
    const bool word = label == Label_BaseY;
    const int32_t low = word ? -32768 : 0;
    const int32_t high = word ? 32767 : 255;
    if (value < low || value > high) {
        Message("ERROR: the value has to be from " + std::to_string(low) + " to " + std::to_string(high));
        return;
    }
    if (label == Label_BaseY)
        r.BaseY = int16_t(value);
    else if (label == Label_DispX)
        r.OffsetX = uint8_t(value);
    else if (label == Label_DispY)
        r.OffsetY = uint8_t(value);
    else if (label == Label_SizeX)
        r.SizeX = uint8_t(value);
    else if (label == Label_SizeY)
        r.SizeY = uint8_t(value);
    else
        r.Type = uint16_t((r.Type & 0xFF00) | value);
    // Redraws and shows the new values.
    Combo_Carattere_Click();
}

void Dialog_FontEditor::InvertGlyphZone() {
    const int32_t s = GetShownCharacter();
    if (s < 0) return;
    const FontCharRecord& r = Record(s);
    // The rectangle runs from the record's offsets to offset plus size; for a redirect, it is the
    // target record's rectangle.
    InvertArea(Picture_Carattere->Image(), r.OffsetX, r.OffsetY, r.OffsetX + r.SizeX, r.OffsetY + r.SizeY);
    Picture_Carattere->update();
}

void Dialog_FontEditor::Pul_ShowZona_Click() {
    InvertGlyphZone();
}

// Measures the glyph in the picture against a magenta background and writes the box to the current
// character's record; for example, Left 3 and Right 10 give SizeX 8. BaseY is reset to 0, and
// MeasureGlyph's result is not checked.
void Dialog_FontEditor::Pul_Ricalcola_Click() {
    if (GetShownCharacter() < 0) return;
    GlyphBox box;
    bool touchesTop = false, empty = false;
    MeasureGlyph(Picture_Carattere->Image(), State().Font.CellSize, kColourMagenta, box, touchesTop, empty);
    FontCharRecord& r = Record(State().Font.CurrentCharacter);
    r.OffsetX = uint8_t(box.Left);
    r.OffsetY = uint8_t(box.Top);
    r.SizeX = uint8_t(box.Right - box.Left + 1);
    r.SizeY = uint8_t(box.Bottom - box.Top + 1);
    r.BaseY = 0;
    ShowCharacterFields();
}

// ---- pictures ----

void Dialog_FontEditor::Pul_ImportBmpChar_Click() {
    if (!CheckSwdChosen()) return;
    if (Picture_Carattere->isHidden()) {
        Message("You cann't import image for unvisible character");
        return;
    }
    if (Combo_Carattere->currentIndex() < 0) {
        Message("You have to select the caracter where import image using above combo box");
        return;
    }
    const int32_t b = State().Font.CurrentCharacter;
    if (Record(b).TypeByte() & 0x02) {
        Message(GetUiText(320));
        return;
    }
    if (!ViewCharacterCell(b)) {
        Message("You cann't import image for unvisible character");
        return;
    }
    if (!LoadImageIntoPicture(*Picture_Carattere, false)) return;
    if (StorePictureInTexture(*Picture_Carattere, false)) MarkUnsaved(State().View, this);
}

void Dialog_FontEditor::Pul_ImportBmpTex_Click() {
    if (!CheckSwdChosen()) return;
    const int32_t n = State().Font.CurrentTexture;
    // Points the view at the whole current page before loading, then shows the page again after
    // storing to show the result.
    ShowFontTexture(n);
    if (!LoadImageIntoPicture(*Picture_Texture, false)) return;
    if (!StorePictureInTexture(*Picture_Texture, true)) return;
    ShowFontTexture(n);
    MarkUnsaved(State().View, this);
}

// saveDialog picks a save or an open dialog. An existing file at the chosen path is removed before
// writing. A picture that yields no pixels is reported with the preset error text.
void Dialog_FontEditor::ExportPicture(const PictureBox& box, const std::string& fileName, bool saveDialog) {
    platform::FileDialogRequest request;
    request.title = "Save bitamp of current texture";
    request.fileName = fileName;
    request.initialFolder = GetFileFolder(platform::FromQString(Label_NomeWad->text()));
    request.filter = "Bitmap (24bits)|*.bmp";
    request.mustExist = false;
    std::string path;
    const bool chosen = saveDialog ? platform::Ui().SaveFileDialog(request, path)
                                   : platform::Ui().OpenFileDialog(request, path);
    if (!chosen || path.empty()) return;
    RemoveFile(path);
    std::string bytes, error = "the picture has no pixels";
    const int32_t count = ReadPictureRgb(box, bytes);
    if (count == 0 ||
        !WriteBmp24File(path, box.Image().width(), box.Image().height(), 24, bytes, count, &error)) {
        Message("ERROR trying to save image: " + path + "\r\nError Mexage: " + error,
                platform::MsgIcon::Error);
        return;
    }
    Message(GetUiText(326) + "\r\n\r\n" + path);
}

void Dialog_FontEditor::Pul_ExportBmpChar_Click() {
    if (!CheckSwdChosen() || Picture_Carattere->isHidden()) return;
    // Uses the open dialog with mustExist off; for character 65, the suggested name is
    // CharAscii_65.bmp.
    ExportPicture(*Picture_Carattere, "CharAscii_" + std::to_string(State().Font.CurrentCharacter) + ".bmp",
                  false);
}

void Dialog_FontEditor::Pul_ExportBmpTexture_Click() {
    if (!CheckSwdChosen()) return;
    // For the first page (CurrentTexture 0), the suggested name is FontTexPage_1.bmp.
    ExportPicture(*Picture_Texture, "FontTexPage_" + std::to_string(State().Font.CurrentTexture + 1) + ".bmp",
                  true);
}

// ---- other buttons ----

void Dialog_FontEditor::Pul_SettingsBorder_Click() {
    Dialog_Bordi borders(this);
    borders.ImpostaValori();
    borders.exec();
    // The border mode is selected however the border window was closed.
    SetChecked(Opt_AntiAliasCreaBordo, true);
}

void Dialog_FontEditor::Pul_Help_Click() {
    const std::string own = JoinPath(platform::ProgramFolder(), "my_Help_Edit_Font.txt");
    const std::string shipped = JoinPath(platform::ProgramFolder(), "Help_Edit_Font.txt");
    // The user's own help file is preferred over the shipped one; the error names the shipped
    // path.
    const std::string file = FileExists(own) ? own : shipped;
    if (!FileExists(file)) {
        Message("ERROR: missing the help file: " + shipped +
                "\r\n\r\nYou should find the last updating where it's present the 'Help_Edit_Font.txt' text "
                "file");
        return;
    }
    OpenWithShell(file, std::string_view{}, false, "");
}

void Dialog_FontEditor::Pul_Ok_Click() {
    if (!CheckSwdChosen()) return;
    const std::string swdPath = State().View.SwdPath;
    platform::FileDialogRequest request;
    request.title = "Save SWD file";
    request.filter = "File SWD|*.swd";
    request.initialFolder = GetFileFolder(swdPath);
    request.fileName = swdPath;
    std::string path;
    if (!platform::Ui().SaveFileDialog(request, path) || path.empty()) return;
    // Each step runs only after the one before it succeeded; a failure leaves the window open.
    const std::string work = FontWriteWorkPath();
    std::string error;
    if (!WriteFontFormatting(work, &error)) {
        Message("ERROR: cann't write the file: " + work + ": " + error, platform::MsgIcon::Error);
        return;
    }
    if (!SaveSpriteFormatting(work)) return;
    if (!WriteSwdFile(path, &error)) {
        Message("ERROR: cann't write the swd file: " + path + ": " + error, platform::MsgIcon::Error);
        return;
    }
    // The unsaved mark is cleared only after the swd file itself was written.
    State().View.Unsaved = false;
    Message("FONT_GRAPHICS saved in: " + path);
    close();
}

void Dialog_FontEditor::Pul_Annulla_Click() {
    // When the user keeps the work, the window stays open and still holds the view.
    if (!MayLoseUnsavedWork()) return;
    LetViewGo();
    close();
}

bool Dialog_FontEditor::MayLoseUnsavedWork() {
    // The question (text 319) is passed as a callback; MayLoseViewChanges decides from the view
    // and this window whether to ask it.
    return MayLoseViewChanges(State().View, this, [] { return platform::AgreesToLoseWork(GetUiText(319)); });
}

void Dialog_FontEditor::reject() {
    // The close box and Escape ask as Cancel does.
    if (!MayLoseUnsavedWork()) return;
    LetViewGo();
    QDialog::reject();
}

void Dialog_FontEditor::LetViewGo() {
    ReleaseView(State().View, this);
}

// ---- the glyph import ----

void Dialog_FontEditor::Pul_ScegliFont_Click() {
    platform::FontChoice choice = fontChoice_;
    // The dialog always opens at size 28; a chosen size of 0 or less falls back to 28.
    choice.size = 28;
    if (!platform::Ui().FontDialog(choice)) return;
    fontChoice_ = choice;
    QFont font(platform::ToQString(choice.name));
    font.setPointSizeF(choice.size > 0 ? choice.size : 28);
    font.setBold(choice.bold);
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeout);
    font_ = GlyphFont(font);
    // For example, this builds `Name="DejaVu Sans"  Size=28  Bold`.
    std::string text = "Name=\"" + choice.name + "\"  Size=" + FormatSize(choice.size) + " ";
    if (choice.bold) text += " Bold";
    if (choice.italic) text += " Italic";
    if (choice.underline) text += " Underline";
    if (choice.strikeout) text += " StrikeThru";
    Label_NomeFont->setText(platform::ToQString(text));
}

// Keep when the cleaning box is off or no option is checked; otherwise the first checked option in
// this order wins.
AntiAliasMode Dialog_FontEditor::CleaningMode() const {
    if (!Check_AntiAlias->isChecked()) return AntiAliasMode::Keep;
    if (Opt_AntiAlias_White->isChecked()) return AntiAliasMode::White;
    if (Opt_Anti_Trasparent->isChecked()) return AntiAliasMode::Transparent;
    if (Opt_AntiAliasCreaBordo->isChecked()) return AntiAliasMode::Border;
    if (Opt_AntiAlias_Black->isChecked()) return AntiAliasMode::Black;
    return AntiAliasMode::Keep;
}

// A nested call (topLevel false) only draws at x, y, cleans the picture and selects the code in
// the list. A top-level call draws at 0, 0 and shifts the glyph up one pixel at a time until
// MeasureGlyph accepts it, for at most side shifts. It then centres the glyph and stores its box
// and vertical shift in the record. A top-level call returns false when the glyph never fits or
// the user refuses a glyph that touches the top.
bool Dialog_FontEditor::DrawGlyph(int32_t code, int32_t& x, int32_t& y, bool topLevel) {
    const int32_t side = State().Font.CellSize;
    QImage& picture = Picture_Carattere->Image();
    // The character list shows the drawn character without redrawing the picture.
    const bool wasBusy = busy_;
    busy_ = true;
    // Puts busy_ back to its old value on every return, so nested calls leave it set for the outer
    // one.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{busy_, wasBusy};
    if (topLevel) x = y = 0;
    GlyphPainter(picture, code, x, y);
    RemoveAntiAlias(picture, side, CleaningMode(), State().Borders);
    Picture_Carattere->update();
    if (!topLevel) {
        // The list holds record i at position i: no search for the entry.
        if (Combo_Carattere->itemData(code).toInt() == code && code < Combo_Carattere->count())
            SelectListIndex(Combo_Carattere, code);
        else
            SelectComboByItemData(Combo_Carattere, code);
        return true;
    }
    GlyphBox box;
    bool touchesTop = false, empty = false;
    bool fitted = false;
    // Once attempts reaches 0, the loop stops before looking at the last measurement. With side
    // 32, the glyph can end 32 pixels up and still count as not fitted, and a side of 0 or less
    // never fits.
    for (int32_t attempts = side;;) {
        const bool measured = MeasureGlyph(picture, side, kColourBlack, box, touchesTop, empty);
        if (attempts <= 0) break;
        if (measured) {
            fitted = true;
            break;
        }
        --attempts;
        --y;
        DrawGlyph(code, x, y, false);
    }
    if (!fitted) {
        // The unshifted glyph is drawn again before the error, so the picture shows what failed.
        int32_t x0 = 0, y0 = 0;
        DrawGlyph(code, x0, y0, false);
        Message(GetUiText(321), platform::MsgIcon::Error);
        return false;
    }
    // The question is asked only when the glyph was shifted.
    if (touchesTop && y != 0 &&
        platform::Ui().Message(GetUiText(322, std::to_string(code)), platform::MsgButtons::YesNo) !=
            platform::MsgResult::Yes)
        return false;
    // Centres the glyph horizontally; for example, side 32 and a width of 12 give x = 10.
    x = (side - (box.Right - box.Left + 1)) / 2;
    DrawGlyph(code, x, y, false);
    // Measured again after centring, so the stored box matches the final drawing.
    MeasureGlyph(picture, side, kColourBlack, box, touchesTop, empty);
    FontFormatting& font = State().Font;
    FontCharRecord& r = Record(code);
    r.OffsetX = uint8_t(box.Left);
    r.OffsetY = uint8_t(box.Top);
    r.SizeX = uint8_t(box.Right - box.Left + 1);
    r.SizeY = uint8_t(box.Bottom - box.Top + 1);
    // The upward shift is stored; for example, three shifts store -3.
    r.BaseY = int16_t(y);
    font.CurrentCharacter = code;
    ShowCharacterFields();
    return true;
}

bool Dialog_FontEditor::ImportWanted(int32_t code) {
    // Copy-all takes every code; otherwise any checked group admits the code, and the special
    // letters are the codes above 127.
    if (Opt_CopiaTutto->isChecked()) return true;
    return (Check_Only_CommonLetters->isChecked() && Between(code, "A", "Z") && code < 123) ||
           (Check_Only_Segnii->isChecked() && IsMark(code)) ||
           (Check_OnlyDigits->isChecked() && Between(code, "0", "9")) ||
           (Check_SpecialLetters->isChecked() && code > 127);
}

void Dialog_FontEditor::Pul_Trasferisci_Click() {
    // busy_ blocks a second import and keeps list selections from redrawing.
    if (busy_ || !CheckSwdChosen()) return;
    busy_ = true;
    const int32_t side = std::max<int32_t>(State().Font.CellSize, 1);
    Picture_Carattere->setVisible(true);
    Picture_Carattere->SetPixelSize(side, side);
    int32_t imported = 0;
    const int32_t count = std::clamp(State().Font.CharacterCount, 0, kFontRecordCount);
    // The last record has no one-byte character to draw.
    for (int32_t code = 0; code < std::min(count, 256); ++code) {
        // Progress runs against the whole count; with a count of 256, code 0 shows 1 of 256.
        SetProgressBar(ProgressBar1, count, code + 1);
        // Only Common records (type 0) that the chosen groups want are drawn.
        if (Record(code).TypeByte() != 0 || !ImportWanted(code)) continue;
        if (Check_OnlyAskMe->isChecked() && !Ask("Do you want import the character: ascii=" +
                                                 std::to_string(code) + "  " + std::string(1, char(code))))
            continue;
        int32_t x = 0, y = 0;
        if (!DrawGlyph(code, x, y, true)) {
            if (!Ask("Do you want continue the import?")) break;
            continue;
        }
        // Cells outside the font slot's textures are never written.
        if (!ViewCharacterCell(code)) continue;
        // The view is marked before the store, so it is marked even if the store then fails.
        MarkUnsaved(State().View, this);
        MakeBlackTransparent(Picture_Carattere->Image(), State().Font.CellSize);
        if (StorePictureInTexture(*Picture_Carattere, false)) ++imported;
        Picture_Carattere->update();
    }
    // The texture and then character 33 are shown: only the last one's work files are kept.
    const ShownPictureFiles shownOnce;
    ShowFontTexture(0);
    Message("Importing completed\r\n\r\nCharacter Imported: " + std::to_string(imported));
    // busy_ is cleared first so that selecting character 33 runs Combo_Carattere_Click and shows
    // it.
    busy_ = false;
    SelectListIndex(Combo_Carattere, 33);
    ProgressBar1->setValue(0);
}

} // namespace tavrel
