// The font editor driven as the user drives it on synthesized font swd files, the glyph
// cleaning and measuring on small pictures, and the border settings window.
#include "tests/tavrel/tools/wad/font_swd.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/wad/picture_files.h"
#include "tests/tavrel/tools/wad/wad_world.h"
#include "platform/atomic_file.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/dialog_bordi.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/font_block.h"
#include "tavrel/tools/wad/font_glyphs.h"
#include "tavrel/tools/wad/swd_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include <map>

using namespace tavrel;
using wad_testing::FontSwd;
using wad_testing::ParsedShipped;
using wad_testing::ShippedBlock;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

// Draws a white rectangle of w x h pixels with its top-left corner at (x + dx, y + dy).
auto Rectangle(int dx, int dy, int w, int h) {
    // The painter ignores the character code it is given and clears the whole picture to black
    // before drawing, so each call starts from an empty picture; its parameters match what
    // Dialog_FontEditor::GlyphPainter is assigned below.
    return [=](QImage& picture, int32_t, int32_t x, int32_t y) {
        picture.fill(Qt::black);
        QPainter p(&picture);
        p.fillRect(x + dx, y + dy, w, h, Qt::white);
    };
}

// Test fixture holding a fake world, one font editor window and the path of the synthesized swd;
// world is declared first, so its directory and fake ui exist before the window is built.
struct Editor {
    WadWorld world;
    Dialog_FontEditor window;
    std::string swd;

    // setfont.bin always gets the shipped block while the swd carries `stored`, so a test can tell
    // which of the two the window read after a swd is chosen (the SizeX of 7 in
    // ChoosesPagesAndEditsCharacters). ImpostaValori runs only after both files are written.
    explicit Editor(const FontFormatting& stored = ParsedShipped()) {
        world.dir.Write("program/setfont.bin", ShippedBlock());
        swd = world.dir.Write("trle/graphics/wads/font.swd", FontSwd(stored));
        EXPECT_TRUE(window.ImpostaValori());
    }
    // Queues the swd path as the next file dialog answer, then clicks the choose button that asks
    // for it.
    void ChooseSwd() {
        world.ui.fileAnswers.push_back(swd);
        window.Pul_ScegliWad_Click();
    }
    // Picks the character list entry whose item data equals the code, not the entry at that list
    // position.
    void Select(int code) { SelectComboByItemData(window.Combo_Carattere, code); }
    // Showing the widget and processing pending events lets it lay out and paint before its
    // picture is saved.
    void SavePicture(QWidget& w, const char* name) {
        w.show();
        QApplication::processEvents();
        frame_testing::SaveWindowPicture(w, name);
    }
};

// Builds an n x n black picture whose column 0 holds the colours top to bottom; e.g. Column({B,
// 0x010101, 0x6E6E6E}) gives a 3 x 3 picture with only x = 0 set.
QImage Column(std::initializer_list<uint32_t> colours) {
    const int n = int(colours.size());
    QImage picture(n, n, QImage::Format_RGB32);
    picture.fill(Qt::black);
    int y = 0;
    for (uint32_t c : colours) picture.setPixel(0, y++, PixelOfColour(c));
    return picture;
}

// Reads back column 0 of every row as colours; pixels in other columns are ignored.
std::vector<uint32_t> ColumnOf(const QImage& picture) {
    std::vector<uint32_t> out;
    for (int y = 0; y < picture.height(); ++y) out.push_back(ColourOfPixel(picture.pixel(0, y)));
    return out;
}

} // namespace

// Colours are packed with red in the low byte, as the existing RGB notes show.
TEST(FontGlyphs, ColourHelpers) {
    EXPECT_EQ(GreyOfColour(0x1E64C8), 0x6E6E6Eu); // RGB(200, 100, 30): 330 / 3
    // 10 + 10 + 11 = 31, and 31 / 3 rounds down to 10, so the grey is 0x0A0A0A.
    EXPECT_EQ(GreyOfColour(0x0B0A0A), 0x0A0A0Au); // RGB(10, 10, 11)
    // (1 + 255) / 2 = 128 per channel, giving 0x808080.
    EXPECT_EQ(MiddleTone(0x010101, kColourWhite), 0x808080u);
    EXPECT_EQ(MiddleTone(0x0000FF, kColourWhite), 0x7F7FFFu); // red and white: RGB(255, 127, 127)
    // The bytes come out from the high byte to the low byte.
    EXPECT_EQ(SplitColourBytes(0x123456), (std::array<uint8_t, 3>{0x12, 0x34, 0x56}));
}

// Each case puts a short column in a square black picture, cleans it with one mode and compares
// column 0.
TEST(FontGlyphs, CleaningModesAndBorders) {
    // kShade is MiddleTone(kRed, white), as checked in ColourHelpers, and kGrey is RGB(200, 100,
    // 30).
    constexpr uint32_t kRed = 0x0000FF, kShade = 0x7F7FFF, kGrey = 0x1E64C8, W = kColourWhite, B = kColourBlack;
    // Default settings leave Top on, so clearing the other three sides gives a border above white
    // ink only.
    BorderSettings topOnly;
    topOnly.Left = topOnly.Right = topOnly.Bottom = false;
    topOnly.BorderColour = kRed;
    BorderSettings doubleShade = topOnly;
    doubleShade.Double = doubleShade.Shade = true;
    doubleShade.ShadeColour = kShade;
    BorderSettings bottomOnly = topOnly;
    bottomOnly.Top = false;
    bottomOnly.Bottom = true;
    struct Case {
        const char* name;
        std::vector<uint32_t> column;
        AntiAliasMode mode;
        BorderSettings borders;
        std::vector<uint32_t> expected;
    };
    // In the Border cases the pixel nearest the white ink takes the shade and the one beyond it
    // the border colour; at the top edge only the shade fits. Black mode turns a middle grey into
    // 0x010101 rather than pure black, while near-white and near-black greys snap to pure white
    // and black.
    const Case cases[] = {
        {"grey pass only", {kGrey, 0x0B0A0A, W}, AntiAliasMode::Keep, {}, {0x6E6E6E, 0x0A0A0A, W}},
        {"blur to black", {kGrey, B, W}, AntiAliasMode::Black, {}, {0x010101, B, W}},
        {"greys of white and black stay", {0xFFFFFE, 0x010000, kGrey}, AntiAliasMode::Black, {}, {W, B, 0x010101}},
        {"blur to white", {kGrey, B, W}, AntiAliasMode::White, {}, {W, B, W}},
        {"blur to transparent", {kGrey, B, W}, AntiAliasMode::Transparent, {}, {B, B, W}},
        {"border, top", {B, B, W}, AntiAliasMode::Border, topOnly, {B, kRed, W}},
        {"double border with shade", {B, B, W}, AntiAliasMode::Border, doubleShade, {kRed, kShade, W}},
        {"double border at the edge", {B, W, B}, AntiAliasMode::Border, doubleShade, {kShade, W, B}},
        {"grey edge cleaned before the border", {B, kGrey, W}, AntiAliasMode::Border, topOnly, {B, kRed, W}},
        {"border, bottom", {W, B, B}, AntiAliasMode::Border, bottomOnly, {W, kRed, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(int(c.column.size()), int(c.column.size()), QImage::Format_RGB32);
        picture.fill(Qt::black);
        for (size_t y = 0; y < c.column.size(); ++y) picture.setPixel(0, int(y), PixelOfColour(c.column[y]));
        // The width passed is the picture's own width, so the whole square is walked.
        RemoveAntiAlias(picture, picture.width(), c.mode, c.borders);
        EXPECT_EQ(ColumnOf(picture), c.expected);
    }
    // Left and right walk the rows the same way.
    BorderSettings sides = topOnly;
    // With only Left and Right on, white ink at (2, 0) gets red at (1, 0) and (3, 0); a single
    // border does not reach (0, 0).
    sides.Top = false;
    sides.Left = sides.Right = true;
    QImage row(5, 5, QImage::Format_RGB32);
    row.fill(Qt::black);
    row.setPixel(2, 0, qRgb(255, 255, 255));
    RemoveAntiAlias(row, 5, AntiAliasMode::Border, sides);
    EXPECT_EQ(ColourOfPixel(row.pixel(1, 0)), kRed);
    EXPECT_EQ(ColourOfPixel(row.pixel(3, 0)), kRed);
    EXPECT_EQ(ColourOfPixel(row.pixel(0, 0)), B);

    // Only pure black turns transparent.
    QImage picture = Column({B, 0x010101, 0x6E6E6E});
    // Only exact black becomes magenta, so the 0x010101 written by the Black mode stays visible
    // while the Transparent mode's pure black is later dropped.
    MakeBlackTransparent(picture, 3);
    EXPECT_EQ(ColumnOf(picture), (std::vector<uint32_t>{kColourMagenta, 0x010101, 0x6E6E6E}));
}

// Box edges are inclusive: QRect(3, 1, 4, 5) covers columns 3 to 6 and rows 1 to 5, giving {3, 1,
// 6, 5}.
TEST(FontGlyphs, MeasureGlyphFindsTheInkBox) {
    struct Case {
        const char* name;
        QRect ink;
        bool result, touchesTop, empty;
        GlyphBox box;
    };
    // Ink on the last row (QRect(2, 4, 3, 6) ends at row 9) makes the result false; no ink also
    // gives false, marks the picture empty and yields the whole 0..9 box.
    const Case cases[] = {
        {"inside", QRect(3, 1, 4, 5), true, false, false, {3, 1, 6, 5}},
        {"on the top row", QRect(2, 0, 2, 2), true, true, false, {2, 0, 3, 1}},
        {"on the bottom row", QRect(2, 4, 3, 6), false, false, false, {2, 4, 4, 9}},
        {"no ink", QRect(), false, false, true, {0, 0, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(10, 10, QImage::Format_RGB32);
        picture.fill(Qt::black);
        if (!c.ink.isNull()) QPainter(&picture).fillRect(c.ink, Qt::white);
        GlyphBox box;
        // Both outputs start true so that a case expecting false shows they were actually written.
        bool touchesTop = true, empty = true;
        EXPECT_EQ(MeasureGlyph(picture, 10, kColourBlack, box, touchesTop, empty), c.result);
        EXPECT_EQ(touchesTop, c.touchesTop);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(std::tie(box.Left, box.Top, box.Right, box.Bottom),
                  std::tie(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom));
    }
}

// The high byte of Type picks the kind and the low byte holds the redirect target: 0x0200 | 65
// lists as "REDIR=65: A", 0x0400 as a space, and 0x0900 lists two tags at once.
TEST(FontEditor, ListsAndBlockSettings) {
    FontFormatting f;
    f.CharacterCount = 257;
    f.Records[65] = {};
    f.Records[97].Type = 0x0200 | 65;
    f.Records[32].Type = 0x0400;
    f.Records[5].Type = 0x0900;
    f.Records[6].Type = 0x0600 | 66;
    // Index 256 is past the listed characters and shows only its number, and the list box below
    // holds 256 entries even with CharacterCount 257.
    const std::map<int, std::string> texts = {{65, "65: : A"},          {97, "97:  REDIR=65: A"},
                                              {32, "32:  <SPACE>"},     {5, "5:  <COMMAND> <GRAPHIC>"},
                                              {6, "6:  REDIR=66: B"}, {256, "256"}};
    for (const auto& [index, text] : texts) EXPECT_EQ(CharacterListText(f, index), text) << index;

    // The shade box follows a flag word of exactly 1.
    for (auto [flags, checked] : {std::pair{1, true}, std::pair{0, false}, std::pair{3, false}}) {
        SCOPED_TRACE(flags);
        FontFormatting shipped = ParsedShipped();
        // Flag values 0 and 3 both leave the box unchecked, so only the exact value 1 checks it.
        shipped.Flags = uint16_t(flags);
        shipped.Layout = 0x0123;
        WadWorld world;
        world.dir.Write("program/setfont.bin", SerializeFontFormatting(shipped));
        Dialog_FontEditor window;
        ASSERT_TRUE(window.ImpostaValori());
        EXPECT_EQ(window.Check_Graph_NoSfuma->isChecked(), checked);
        // State() outlives each window, so every loop pass starts from a freshly written
        // setfont.bin.
        EXPECT_EQ(window.Combo_Carattere->count(), 256);
        EXPECT_EQ(window.Combo_Carattere->itemText(65), "65: : A");
        EXPECT_EQ(window.Combo_Type->count(), 7);
        // Set-up selects layout 3 and size 32: bits 8-15 go, and the view is saved again.
        EXPECT_EQ(State().Font.Layout, 0x0023);
        EXPECT_FALSE(State().View.Unsaved);
        // Putting bit 8 back shows that choosing a layout from the list also drops it, not only
        // set-up.
        State().Font.Layout = 0x0123;
        SelectListIndex(window.Combo_Layout, 3);
        EXPECT_EQ(State().Font.Layout, 0x0023);
        // Size index 1 writes 1 into bits 4-7 (0x0023 becomes 0x0013) and, unlike set-up, marks
        // the view unsaved.
        SelectListIndex(window.Combo_SizeChar, 1);
        EXPECT_EQ(State().Font.Layout, 0x0013);
        EXPECT_TRUE(State().View.Unsaved);
    }
}

TEST(FontEditor, ChoosesPagesAndEditsCharacters) {
    FontFormatting stored = ParsedShipped();
    stored.Flags = 1;
    stored.Records[66].SizeX = 7;
    Editor e(stored);
    Dialog_FontEditor& w = e.window;
    // Nothing that needs a swd works before one is chosen.
    w.Pul_TextureDopo_Click();
    EXPECT_EQ(e.world.ui.Messages().back(), GetUiText(324));
    e.ChooseSwd();
    EXPECT_EQ(w.Label_NomeWad->text().toStdString(), e.swd);
    EXPECT_EQ(w.Label_TextureNow->text(), "1 / 21");
    EXPECT_TRUE(w.Check_Graph_NoSfuma->isChecked());
    EXPECT_EQ(State().Font.Records[66].SizeX, 7); // the block read from the swd
    EXPECT_FALSE(State().View.Unsaved);
    // Clicking past the 21 textures stops at the last one instead of wrapping; the same holds
    // going back to the first.
    for (int i = 0; i < 25; ++i) w.Pul_TextureDopo_Click();
    EXPECT_EQ(w.Label_TextureNow->text(), "21 / 21");
    for (int i = 0; i < 25; ++i) w.Pul_TexturePrima_Click();
    EXPECT_EQ(w.Label_TextureNow->text(), "1 / 21");

    // A Common character shows its cell; given the type Redirect it shows record 0's.
    e.Select(65);
    EXPECT_FALSE(w.Picture_Carattere->isHidden());
    EXPECT_EQ(w.Combo_Type->currentText(), "Common");
    // Changing a Common character to Redirect keeps a low byte of 0, so the redirect label reads
    // "0".
    SelectComboByItemData(w.Combo_Type, 0x200);
    EXPECT_EQ(State().Font.Records[65].Type, 0x0200);
    EXPECT_EQ(w.Label_Redirect->text(), "0");
    EXPECT_TRUE(State().View.Unsaved);
    // A Space character keeps its type.
    e.Select(32);
    EXPECT_TRUE(w.Picture_Carattere->isHidden());
    // A Space character's type cannot be changed: message 325 is shown and 0x0400 stays.
    SelectComboByItemData(w.Combo_Type, 0x100);
    EXPECT_EQ(e.world.ui.Messages().back(), GetUiText(325));
    EXPECT_EQ(w.Combo_Type->currentText(), "Space");
    EXPECT_EQ(State().Font.Records[32].Type, 0x0400);

    // The redirect label works only on a Redirect character.
    e.Select(66);
    // Character 66 is Common, so clicking the redirect label must not open an input dialog.
    w.ValueLabel_Click(w.Label_Redirect);
    EXPECT_TRUE(e.world.ui.shown.back().kind != "input");
    e.Select(65);
    e.world.ui.inputAnswers = {"66"};
    w.ValueLabel_Click(w.Label_Redirect);
    EXPECT_EQ(State().Font.Records[65].Type, 0x0200 | 66);
    EXPECT_EQ(w.Label_Redirect->text(), "66");
    // The character list entry is not rebuilt after the redirect changes.
    EXPECT_EQ(w.Combo_Carattere->itemText(65), "65: : A"); // the list keeps its text

    e.Select(66);
    struct Case {
        QLabel* label;
        const char* answer;
        const char* message; // nullptr: none
        int stored;          // the field afterwards
    };
    // The SizeX field takes 0 to 255 and rounds decimals (12.6 becomes 13); an empty answer keeps
    // the value silently; spaces around a number are accepted; BaseY takes the signed 16-bit
    // range, so -32769 is refused and 0 stays.
    const Case cases[] = {
        {w.Label_SizeX, "12.6", nullptr, 13},
        {w.Label_SizeX, "abc", "Value is not a correct decimal number", 13},
        {w.Label_SizeX, "", nullptr, 13},
        {w.Label_SizeX, "256", "ERROR: the value has to be from 0 to 255", 13},
        {w.Label_DispY, " 4 ", nullptr, 4},
        {w.Label_BaseY, "-32769", "ERROR: the value has to be from -32768 to 32767", 0},
        {w.Label_BaseY, "-5", nullptr, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing the shown list makes front() this click's input dialog, and with no message
        // that dialog is the only thing shown.
        e.world.ui.shown.clear();
        e.world.ui.inputAnswers = {c.answer};
        w.ValueLabel_Click(c.label);
        ASSERT_EQ(e.world.ui.shown.front().kind, "input");
        EXPECT_EQ(e.world.ui.shown.front().text, "Set the new value");
        if (c.message) EXPECT_EQ(e.world.ui.Messages().back(), c.message);
        else EXPECT_EQ(e.world.ui.shown.size(), 1u);
        const FontCharRecord& r = State().Font.Records[66];
        // The DispY label edits OffsetY, and the BaseY label edits BaseY.
        EXPECT_EQ(c.label == w.Label_SizeX ? r.SizeX : c.label == w.Label_DispY ? r.OffsetY : r.BaseY, c.stored);
        EXPECT_EQ(c.label->text().toInt(), c.stored);
    }
    // Show Zone twice gives the picture back.
    const QImage before = w.Picture_Carattere->Image();
    // Show Zone toggles a mark on the character picture, so a second click restores the exact
    // image.
    w.Pul_ShowZona_Click();
    EXPECT_NE(w.Picture_Carattere->Image(), before);
    w.Pul_ShowZona_Click();
    EXPECT_EQ(w.Picture_Carattere->Image(), before);
}

TEST(FontEditor, SavesIntoTheSlotOrKeepsTheOldFile) {
    Editor e;
    Dialog_FontEditor& w = e.window;
    e.ChooseSwd();
    w.show();
    // Checking the box alone marks the view unsaved, which makes Cancel ask message 319.
    SetChecked(w.Check_Graph_NoSfuma, true);
    EXPECT_TRUE(State().View.Unsaved);
    // Cancel asks while unsaved; No keeps the window.
    e.world.ui.messageAnswers = {platform::MsgResult::No};
    w.Pul_Annulla_Click();
    EXPECT_EQ(e.world.ui.Messages().back(), GetUiText(319));
    EXPECT_TRUE(w.isVisible());

    // A save that cannot write keeps the old file and the window.
    const std::string before = e.world.dir.Read("trle/graphics/wads/font.swd");
    // A path inside a missing folder makes the write fail; the old swd bytes must stay as they
    // were.
    e.world.ui.fileAnswers = {e.world.dir.Path() + "/no/such/folder/font.swd"};
    w.Pul_Ok_Click();
    EXPECT_TRUE(e.world.ui.Messages().back().starts_with("ERROR: cann't write the swd file: "));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(e.world.dir.Read("trle/graphics/wads/font.swd") == before);

    e.world.ui.fileAnswers = {e.swd};
    w.Pul_Ok_Click();
    EXPECT_EQ(e.world.ui.Messages().back(), "FONT_GRAPHICS saved in: " + e.swd);
    // The save dialog starts on the chosen swd path itself, not on its folder.
    EXPECT_EQ(e.world.ui.fileStartPaths.back(), e.swd); // the dialog opens on the file itself
    EXPECT_FALSE(w.isVisible());
    // The Editor default stores the shipped block, so the only change expected is Flags = 1.
    FontFormatting expected = ParsedShipped();
    expected.Flags = 1;
    SwdRecord written;
    ASSERT_EQ(ParseSwd(e.world.dir.Read("trle/graphics/wads/font.swd"), written), SwdParse::Ok);
    // The font block sits in the page data from offset kSwdPageBytes; only its first 14 bytes are
    // compared.
    EXPECT_TRUE(written.Pages.substr(kSwdPageBytes, 14) == SerializeFontFormatting(expected).substr(0, 14));

    // A swd loaded since by another window is not written under this window's file.
    Editor other;
    other.ChooseSwd();
    SwdRecord replaced;
    ASSERT_EQ(ParseSwd(SwdBuilder::Font().Build(), replaced), SwdParse::Ok);
    replaced.ReadCount = State().Swd.ReadCount + 1;
    State().Swd = replaced;
    other.world.ui.fileAnswers = {other.swd};
    other.window.Pul_Ok_Click();
    EXPECT_EQ(other.world.ui.Messages().back(), kSwdRecordReplaced);
}

TEST(FontEditor, ImportsFittedGlyphsIntoTheirCells) {
    Editor e;
    Dialog_FontEditor& w = e.window;
    w.Pul_Trasferisci_Click();
    EXPECT_EQ(e.world.ui.Messages().back(), GetUiText(324));
    e.ChooseSwd();
    // Selection with only digits imports the ten characters '0' to '9', hence the count of 10.
    SetChecked(w.Opt_Selezione, true);
    SetChecked(w.Check_OnlyDigits, true);

    // Centring: 10 pixels wide lands at 16, 11 pixels at 15.
    for (auto [width, x] : {std::pair{10, 16}, std::pair{11, 15}}) {
        SCOPED_TRACE(width);
        w.GlyphPainter = Rectangle(0, 5, width, 20);
        e.world.ui.shown.clear();
        w.Pul_Trasferisci_Click();
        EXPECT_EQ(e.world.ui.Messages().back(), "Importing completed\r\n\r\nCharacter Imported: 10");
        const FontCharRecord& r = State().Font.Records['7'];
        EXPECT_EQ(r.OffsetX, x);
        EXPECT_EQ(std::tie(r.OffsetY, r.SizeX, r.SizeY, r.BaseY), std::tuple(5, width, 20, 0));
    }
    EXPECT_TRUE(State().View.Unsaved);
    // The run ends with character 33 selected in the list.
    EXPECT_EQ(w.Combo_Carattere->currentIndex(), 33);
    // The cell of "0" holds the glyph, its black turned into magenta.
    const FontCharRecord& zero = State().Font.Records['0'];
    const SwdRecord& swd = State().Swd;
    const SwdTexture& t = swd.Textures[size_t(swd.CheckFirstTexture + zero.Texture)];
    // Page data is read as 256 rows of 768 bytes (256 pixels of 3 bytes) per page, offset by the
    // texture's place and then by the cell's.
    const auto pixel = [&](int x, int y) {
        return swd.Pages.substr(size_t((t.Page * 256 + t.Y + zero.CellY + y) * 768 + (t.X + zero.CellX + x) * 3), 3);
    };
    // The cell's black background is stored as magenta, and (16, 5) falls inside the last glyph
    // drawn, placed at x 15 and y 5.
    EXPECT_EQ(pixel(0, 0), std::string("\xff\0\xff", 3));
    EXPECT_EQ(pixel(16, 5), std::string("\xff\xff\xff", 3));

    // Ink that reaches the bottom moves up one pixel at a time; moved into the top row it is asked for.
    w.GlyphPainter = Rectangle(8, 0, 10, 44);
    e.world.ui.shown.clear();
    // Answers are consumed in order: Yes for '0' (ascii 48), No for '1', then No to the continue
    // question.
    e.world.ui.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::No, platform::MsgResult::No};
    w.Pul_Trasferisci_Click();
    EXPECT_EQ(e.world.ui.Messages()[0], GetUiText(322, "48"));
    EXPECT_EQ(State().Font.Records['0'].BaseY, -3);
    // No at the second character leads to the continue question; No there ends the run.
    EXPECT_EQ(e.world.ui.Messages()[1], GetUiText(322, "49"));
    EXPECT_EQ(e.world.ui.Messages()[2], "Do you want continue the import?");
    EXPECT_EQ(e.world.ui.Messages().back(), "Importing completed\r\n\r\nCharacter Imported: 1");

    // A blank sixth digit cannot be fitted; ending there counts the five imported.
    w.GlyphPainter = [](QImage& picture, int32_t code, int32_t x, int32_t y) {
        picture.fill(Qt::black);
        if (code != '5') QPainter(&picture).fillRect(x + 2, y + 2, 6, 6, Qt::white);
    };
    // '3' is skipped as a Space, so only 0, 1, 2 and 4 come before the blank '5', giving 4
    // imported.
    State().Font.Records['3'].Type = 0x0400; // a Space is never imported
    e.world.ui.shown.clear();
    e.world.ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::No};
    w.Pul_Trasferisci_Click();
    const std::vector<std::string> expected = {GetUiText(321), "Do you want continue the import?",
                                               "Importing completed\r\n\r\nCharacter Imported: 4"};
    EXPECT_EQ(e.world.ui.Messages(), expected);
    // '3' is set back to Common for the ask-me run that follows.
    State().Font.Records['3'].Type = 0;

    // Ask-me mode: No drops a character.
    SetChecked(w.Check_OnlyAskMe, true);
    e.world.ui.shown.clear();
    e.world.ui.messageAnswers = {platform::MsgResult::No, platform::MsgResult::No, platform::MsgResult::No,
                                 platform::MsgResult::No, platform::MsgResult::No, platform::MsgResult::Yes};
    w.Pul_Trasferisci_Click();
    EXPECT_EQ(e.world.ui.Messages()[0], "Do you want import the character: ascii=48  0");
    EXPECT_EQ(e.world.ui.Messages().back(), "Importing completed\r\n\r\nCharacter Imported: 4");
}

// No GlyphPainter is set here, so the glyphs come from a real font rather than a drawn rectangle.
TEST(FontEditor, ImportsInDejaVuSansAndShowsIt) {
    Editor e;
    Dialog_FontEditor& w = e.window;
    e.ChooseSwd();
    SetChecked(w.Opt_Selezione, true);
    SetChecked(w.Check_Only_CommonLetters, true);
    SetChecked(w.Check_AntiAlias, true);
    SetChecked(w.Opt_AntiAliasCreaBordo, true);
    State().Borders.BorderColour = 0x0000FF;
    w.Pul_Trasferisci_Click();
    // The common letters are the 26 capitals and the 26 small letters, hence 52.
    EXPECT_EQ(e.world.ui.Messages().back(), "Importing completed\r\n\r\nCharacter Imported: 52");
    const FontCharRecord& a = State().Font.Records['A'];
    EXPECT_GT(a.SizeX, 15);
    EXPECT_LT(a.SizeX, 42);
    EXPECT_GT(a.SizeY, 15);
    EXPECT_LE(a.OffsetY + a.SizeY, 41);
    EXPECT_LT(State().Font.Records['g'].BaseY, 0); // the descender had to move up
    // The run ends showing the first texture and then character 33: the work files are that
    // character's, as showing it again writes them.
    EXPECT_EQ(w.Label_TextureNow->text(), "1 / 21");
    // The raw work file holds a 42 x 42 picture at 3 bytes per pixel.
    const std::string raw = e.world.dir.Read("program/temp_raw.bin");
    const std::string bmp = e.world.dir.Read("program/temp_img.bmp");
    EXPECT_EQ(raw.size(), 42u * 42 * 3);
    // Selecting character 33 rewrites the work files with the same bytes, so they already belonged
    // to that character.
    e.Select(33);
    EXPECT_EQ(e.world.dir.Read("program/temp_raw.bin"), raw);
    EXPECT_EQ(e.world.dir.Read("program/temp_img.bmp"), bmp);
    e.Select('A');
    e.SavePicture(w, "font_editor");

    // The border window is built with the editor as parent and set up from the shared border
    // settings.
    Dialog_Bordi borders(&w);
    borders.ImpostaValori();
    e.SavePicture(borders, "font_borders");
}

// A texture picture cut short: refused with the file named; the texture keeps its bytes.
TEST(FontEditor, ATexturePictureCutShortIsRefusedAndChangesNothing) {
    Editor e;
    e.ChooseSwd();
    const std::string pages = State().Swd.Pages;
    // A 24-bit 256 x 256 BMP needs a 54-byte header plus 256 rows of 768 bytes, which is 196662
    // bytes; half of that is the 98331 held.
    const std::string half = e.world.dir.Write("half.bmp", wad_testing::HalfBmp(256, qRgb(255, 0, 0)));
    e.world.ui.fileAnswers.push_back(half);
    e.window.Pul_ImportBmpTex_Click();
    ASSERT_FALSE(e.world.ui.Messages().empty());
    EXPECT_EQ(e.world.ui.Messages().back(), "Error trying to import image: " + half +
                                                "\r\nError Mexage: the file ends before its pixels do: the 256 x "
                                                "256 picture needs 196662 bytes, the file holds 98331");
    // The refused import leaves the view saved and the page bytes unchanged.
    EXPECT_FALSE(State().View.Unsaved);
    EXPECT_TRUE(State().Swd.Pages == pages);
}

TEST(FontEditor, BorderSettingsWindowStoresVisibleColours) {
    WadWorld world;
    struct Case {
        uint32_t swatch;
        bool doubleBorder, shade;
        uint32_t border, shadeColour;
    };
    // Pure black is stored as 0x010101 and pure white as 0xFEFEFE; with Shade on the shade is
    // MiddleTone(0x010101, white) = 0x808080, and a double border without shade uses the border
    // colour.
    const Case cases[] = {
        {kColourBlack, true, true, 0x010101, 0x808080},
        {kColourWhite, false, false, 0xFEFEFE, 0},
        {0x0000FF, true, false, 0x0000FF, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swatch);
        // Resetting the shared settings makes each pass start from the defaults, which show all
        // sides.
        State().Borders = BorderSettings{};
        Dialog_Bordi window;
        window.ImpostaValori();
        EXPECT_TRUE(window.Opt_Border_AllSides->isChecked());
        world.ui.colorAnswers = {c.swatch};
        window.Label_ColoreBordo_Click();
        SetChecked(window.Check_DoppioBordo, c.doubleBorder);
        SetChecked(window.Check_DoubleShade, c.shade);
        // Choosing specific sides and ticking only Top stores Top alone.
        SetChecked(window.Opt_Border_Specific, true);
        SetChecked(window.Check_SideTop, true);
        window.Pul_Ok_Click();
        const BorderSettings& b = State().Borders;
        EXPECT_EQ(b.BorderColour, c.border);
        EXPECT_EQ(b.ShadeColour, c.shadeColour);
        EXPECT_EQ(std::tie(b.Double, b.Shade), std::tie(c.doubleBorder, c.shade));
        EXPECT_EQ(std::tuple(b.Top, b.Bottom, b.Left, b.Right), std::tuple(true, false, false, false));
    }
    // Set up again from settings with one side off.
    Dialog_Bordi window;
    window.ImpostaValori();
    EXPECT_TRUE(window.Opt_Border_Specific->isChecked());
    EXPECT_TRUE(window.Check_SideTop->isChecked());
    EXPECT_FALSE(window.Check_Side_Left->isChecked());
    EXPECT_EQ(window.SwatchColour(), 0x0000FFu);
    // A cancelled colour dialog changes nothing.
    world.ui.colorAnswers.clear();
    world.ui.shown.clear();
    window.Label_ColoreBordo_Click();
    EXPECT_EQ(window.SwatchColour(), 0x0000FFu);
    ASSERT_EQ(world.ui.shown.size(), 1u);
    EXPECT_EQ(world.ui.shown[0].kind, "color");
    EXPECT_EQ(world.ui.shown[0].text, "Select color for border");
}

TEST(FontEditor, HelpOpensTheOwnFileFirst) {
    Editor e;
    // With no help file an error is shown and nothing is launched.
    e.window.Pul_Help_Click();
    EXPECT_TRUE(e.world.ui.Messages().back().starts_with("ERROR: missing the help file: " + e.world.program + "/Help_Edit_Font.txt"));
    EXPECT_TRUE(e.world.launcher.calls.empty());
    // On the second pass both files exist and the "my_" file is the one opened.
    for (const char* file : {"Help_Edit_Font.txt", "my_Help_Edit_Font.txt"}) {
        e.world.dir.Write(std::string("program/") + file, "help");
        e.window.Pul_Help_Click();
        ASSERT_FALSE(e.world.launcher.calls.empty());
        const auto& call = e.world.launcher.calls.back();
        EXPECT_EQ(call.kind, platform::RecordingLauncher::Call::Kind::Open);
        EXPECT_EQ(call.program, e.world.program + "/" + file);
    }
}
