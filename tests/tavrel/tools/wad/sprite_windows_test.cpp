// The sprite slot formatter's layouts and size rules, and both sprite windows driven as the user
// drives them on synthesized swd files, with a picture of each window.
#include "shared/widgets/click_handlers.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tavrel/tools/wad/sprite_slots.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/tools/wad/picture_files.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace tavrel;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

// Builds the bytes and parses them back, so each test starts from a record as the reader makes it;
// a refused parse fails the test but the record is still returned.
SwdRecord Parsed(const SwdBuilder& b) {
    SwdRecord r;
    EXPECT_EQ(ParseSwd(b.Build(), r), SwdParse::Ok);
    return r;
}

// A file of two pages with two slots: slot 5 with 3 textures, slot 7 with 2.
SwdBuilder TwoSlots() {
    // Slot 5 takes textures 0 to 2 on page 0 and slot 7 takes textures 3 and 4 on page 1, each
    // laid from x 0, y 0 of its page.
    SwdBuilder b;
    b.AddSlot(5, 3, 32, 32, 0);
    b.AddSlot(7, 2, 32, 32, 1);
    b.SetPages(2);
    return b;
}

void SavePicture(QWidget& window, const char* name) {
    window.show();
    testing_support::SaveWindowPicture(window, name);
}

} // namespace

TEST(SpriteSlots, AddLaysTexturesRowByRowOnNewPages) {
    struct Case {
        const char* name;
        int width, height, count;
        int newPages;
        // The pages vector runs alongside: pages[i] is the page expected for expected[i].
        std::vector<std::array<int, 3>> expected; // {index among the new, x, y} with page
        std::vector<int> pages;
    };
    // A 32-wide row holds 8 textures and a page holds 8 rows, so with pages 0 and 1 taken the 10
    // new ones fill row 0 and start row 1 of page 2, and of 65 the last goes to page 3; 64-wide
    // ones go 4 to a row.
    const Case cases[] = {
        {"10 of 32x32", 32, 32, 10, 1, {{0, 0, 0}, {7, 224, 0}, {8, 0, 32}, {9, 32, 32}}, {2, 2, 2, 2}},
        {"65 of 32x32", 32, 32, 65, 2, {{63, 224, 224}, {64, 0, 0}}, {2, 3}},
        {"8 of 64x32", 64, 32, 8, 1, {{3, 192, 0}, {4, 0, 32}, {7, 192, 32}}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwdRecord swd = Parsed(TwoSlots());
        const SwdRecord before = swd;
        std::string refusal;
        ASSERT_TRUE(FormatSpriteSlot(swd, 0, {true, c.width, c.height, c.count}, refusal)) << refusal;
        // The page bytes grow by whole pages, one per new page; the old pages must be kept byte
        // for byte.
        EXPECT_EQ(swd.PageByteCount, before.PageByteCount + c.newPages * kSwdPageBytes);
        EXPECT_EQ(swd.Pages.size(), size_t(swd.PageByteCount));
        EXPECT_TRUE(swd.Pages.substr(0, before.Pages.size()) == before.Pages);
        EXPECT_EQ(swd.TextureCount, 5 + c.count);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // New textures are inserted after slot 0's three, so new index i sits at table index 3
            // + i.
            const SwdTexture& t = swd.Textures[size_t(3 + c.expected[i][0])];
            EXPECT_EQ(t.X, c.expected[i][1]);
            EXPECT_EQ(t.Y, c.expected[i][2]);
            EXPECT_EQ(t.Page, c.pages[i]);
            EXPECT_EQ(t.Width(), c.width);
            EXPECT_EQ(t.Height(), c.height);
        }
        // The first slot grows in place; the second one's textures move up.
        EXPECT_EQ(swd.Slots[0].FirstTexture, 0);
        EXPECT_EQ(swd.Slots[0].NegatedCount, -(3 + c.count));
        EXPECT_EQ(swd.Slots[1].FirstTexture, 3 + c.count);
        // Slot 7's two textures are shifted up by the number added, unchanged.
        EXPECT_EQ(swd.Textures[size_t(3 + c.count)], before.Textures[3]);
        EXPECT_EQ(swd.Textures[size_t(4 + c.count)], before.Textures[4]);
        // The changed record must still serialize into a file the reader accepts.
        EXPECT_TRUE(ParseSwd(SerializeSwd(swd), swd) == SwdParse::Ok);
    }
}

TEST(SpriteSlots, AddIntoAnEmptySlotGivesItTheNewTextures) {
    // An empty slot starts where the next slot's textures start (between them) or at the end.
    for (const bool between : {true, false}) {
        SCOPED_TRACE(between ? "empty slot between" : "empty slot last");
        // Between: slots 5 (3), 6 (0, first 3), 7 (2, first 3). Last: slots 5 (3), 7 (2, first 3),
        // 6 (0, first 5).
        SwdBuilder b;
        b.AddSlot(5, 3);
        if (between) b.AddSlot(6, 0);
        b.AddSlot(7, 2);
        if (!between) b.AddSlot(6, 0);
        b.SetPages(1);
        SwdRecord swd = Parsed(b);
        const SwdRecord before = swd;
        // empty is the empty slot's index in Slots and other is slot 7's, which move with the
        // order above.
        const size_t empty = between ? 1 : 2, other = between ? 2 : 1;
        std::string refusal;
        ASSERT_TRUE(FormatSpriteSlot(swd, int32_t(empty), {true, 32, 32, 4}, refusal)) << refusal;
        const SwdSequence& grown = swd.Slots[empty];
        ASSERT_EQ(grown.FirstTexture, before.Slots[empty].FirstTexture);
        EXPECT_EQ(grown.NegatedCount, -4);
        // The file has only page 0, so the new textures go to page 1.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(swd.Textures[size_t(grown.FirstTexture + j)].Page, 1) << j;
        // The other slots still name their own textures.
        EXPECT_EQ(swd.Slots[0].FirstTexture, 0);
        const SwdSequence& moved = swd.Slots[other];
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(swd.Textures[size_t(moved.FirstTexture + j)], before.Textures[size_t(3 + j)]) << j;
    }
}

TEST(SpriteSlots, FormatReplacesEveryTexture) {
    SwdBuilder b;
    b.AddSlot(5, 4);
    b.SetPages(2);
    SwdRecord swd = Parsed(b);
    std::string refusal;
    // The false field asks to format rather than add: slot 0's four textures become a single 256 x
    // 256 one.
    ASSERT_TRUE(FormatSpriteSlot(swd, 0, {false, 256, 256, 1}, refusal));
    ASSERT_EQ(swd.Textures.size(), 1u);
    // A 256-pixel side is stored as (256 - 1) * 256.
    EXPECT_EQ(swd.Textures[0].WidthCode, 0xFF00);
    EXPECT_EQ(swd.Textures[0].HeightCode, 0xFF00);
    EXPECT_EQ(swd.Textures[0].X, 0);
    EXPECT_EQ(swd.Textures[0].Page, 0);
    // Two pages shrink to the single page the one texture needs.
    EXPECT_EQ(swd.PageByteCount, kSwdPageBytes);
    EXPECT_EQ(swd.Slots[0].NegatedCount, -1);
    EXPECT_EQ(swd.Slots[0].FirstTexture, 0);
}

TEST(SpriteSlots, ImpossibleFormatsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        SpriteFormat format;
        int16_t secondFirst; // first texture of the second slot
    };
    // Slot 0 holds 3, so adding 32766 makes 32769 textures, and adding 32765 would put slot 7's
    // first texture at 32768; 256 x 256 textures take a page each from page 2, so 32767 of them
    // would need page 32768.
    const Case cases[] = {
        {"width 0", {true, 0, 32, 1}, 3},
        {"height 257", {true, 32, 257, 1}, 3},
        {"slot count past 32768", {true, 1, 1, 32766}, 3},
        {"first texture past 32767", {true, 32, 32, 32765}, 3},
        {"page index past 32767", {true, 256, 256, 32767}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwdRecord swd = Parsed(TwoSlots());
        // The record is compared as serialized bytes, so any change to any table counts.
        const std::string before = SerializeSwd(swd);
        std::string refusal;
        EXPECT_FALSE(FormatSpriteSlot(swd, 0, c.format, refusal));
        EXPECT_FALSE(refusal.empty());
        EXPECT_TRUE(SerializeSwd(swd) == before);
    }
    SwdRecord swd = Parsed(TwoSlots());
    // Textures 4 and 5 are named, but the table ends at index 4.
    swd.Slots[1].FirstTexture = 4; // its 2 textures run past the table
    std::string refusal;
    EXPECT_FALSE(FormatSpriteSlot(swd, 1, {true, 32, 32, 1}, refusal));
}

TEST(SpriteWindows, FormatterFollowsItsSizeRulesAndWritesTheFile) {
    WadWorld world;
    const std::string path = world.dir.Write("trle/graphics/wads/a.swd", TwoSlots().Build());
    Dialog_Sprite window;
    window.ImpostaValori();
    EXPECT_EQ(window.Text_SizeX->text(), "32");
    EXPECT_TRUE(window.Opt_Add_Textures->isChecked());
    // With no file loaded yet the format is refused with a message.
    window.Pul_FormatSprite_Click();
    EXPECT_EQ(world.ui.Messages().back(),
              "ERROR: before click on [Format] you have to choose the wad file on that to work");
    world.ui.fileAnswers.push_back(path);
    window.Pul_ScegliWad_Click();
    ASSERT_EQ(window.Combo_Sprites->count(), 2);
    EXPECT_EQ(window.Combo_Sprites->itemText(0), "5: BAT  Textures=3");
    EXPECT_TRUE(window.Label_Sprite_Info->text().startsWith(
        "Amount of Sprite slots: 2 ; Textures=5 ; Littlest tex: (32 x 32)"));
    EXPECT_TRUE(window.Label_Sprite_Info->text().endsWith("Amount of pages: 2"));
    SavePicture(window, "sprite_formatter");

    struct Case {
        const char *width, *height;
        std::vector<platform::MsgResult> answers; // to the large-size warning, where it comes
        const char* message;                      // the last message shown
    };
    // answers are queued for the large-size question in the order it is asked; a refusal must come
    // before the file is written.
    const Case refused[] = {
        {"200", "200", {platform::MsgResult::No}, "WARNING: when the size of texture is bigger than 128"},
        {"100", "200", {}, "ERROR: the max size for texture is 128 pixels"},
        {"300",
         "32",
         {platform::MsgResult::Yes},
         "ERROR: the size of the textures has to be from 1 to 256 pixels"},
    };
    const std::string original = world.dir.Read("trle/graphics/wads/a.swd");
    for (const Case& c : refused) {
        SCOPED_TRACE(c.width);
        window.Text_SizeX->setText(c.width);
        window.Text_SizeY->setText(c.height);
        world.ui.messageAnswers.assign(c.answers.begin(), c.answers.end());
        window.Pul_FormatSprite_Click();
        EXPECT_TRUE(world.ui.Messages().back().starts_with(c.message)) << world.ui.Messages().back();
        // Each refusal leaves the file byte for byte as it was.
        EXPECT_TRUE(world.dir.Read("trle/graphics/wads/a.swd") == original);
    }
    window.Text_TotTextures->setText("0");
    window.Text_SizeX->setText("32");
    window.Text_SizeY->setText("32");
    window.Pul_FormatSprite_Click();
    EXPECT_EQ(world.ui.Messages().back(),
              "ERROR: the number of texture to create have to be greather or even than 1 ");
    // Slot 0 is chosen, and a single texture is asked for.
    SetChecked(window.Opt_Format_SpriteSlot, true);
    window.Text_TotTextures->setText("1");
    window.Pul_FormatSprite_Click();
    EXPECT_TRUE(world.ui.Messages().back().ends_with("while in this wad there are 2 slots"));

    // Width 200 taken at the warning, height 200 then taken too.
    SetChecked(window.Opt_Add_Textures, true);
    window.Text_SizeX->setText("200");
    window.Text_SizeY->setText("200");
    window.Text_TotTextures->setText("2");
    world.ui.messageAnswers.push_back(platform::MsgResult::Yes);
    window.Pul_FormatSprite_Click();
    EXPECT_EQ(world.ui.Messages().back(), "Saved new formatted sprite in wad file: " + path);
    SwdRecord written;
    ASSERT_EQ(ParseSwd(world.dir.Read("trle/graphics/wads/a.swd"), written), SwdParse::Ok);
    // 5 + 2: the two added textures come after slot 0's three, at indices 3 and 4.
    EXPECT_EQ(written.TextureCount, 7);
    EXPECT_EQ(written.Textures[3].Width(), 200);
    // A 200 x 200 texture takes a page of its own, so the two new ones land on pages 2 and 3,
    // making four pages in all.
    EXPECT_EQ(written.Textures[4].Page, 3);
    EXPECT_EQ(written.PageByteCount, 4 * kSwdPageBytes);
}

// The editor's load of b replaces the shared record, so the formatter, which loaded a, must refuse
// to format and leave a untouched.
TEST(SpriteWindows, AWindowWritesOnlyTheFileItLoaded) {
    WadWorld world;
    const std::string a = world.dir.Write("trle/graphics/wads/a.swd", TwoSlots().Build());
    SwdBuilder other;
    other.AddSlot(9, 1);
    other.SetPages(1);
    const std::string b = world.dir.Write("trle/graphics/wads/b.swd", other.Build());
    Dialog_Sprite formatter;
    formatter.ImpostaValori();
    world.ui.fileAnswers.push_back(a);
    formatter.Pul_ScegliWad_Click();
    Dialog_EditorSprite editor;
    editor.ImpostaValori();
    world.ui.fileAnswers.push_back(b);
    editor.Pul_ScegliWad_Click();
    const std::string before = world.dir.Read("trle/graphics/wads/a.swd");
    formatter.Pul_FormatSprite_Click();
    EXPECT_TRUE(world.ui.Messages().back().starts_with(
        "ERROR: the swd file was loaded again by another sprite tool"));
    EXPECT_TRUE(world.dir.Read("trle/graphics/wads/a.swd") == before);
}

TEST(SpriteWindows, EditorShowsExportsImportsAndSaves) {
    WadWorld world;
    const std::string path = world.dir.Write("trle/graphics/wads/a.swd", TwoSlots().Build());
    Dialog_EditorSprite window;
    window.ImpostaValori();
    world.ui.fileAnswers.push_back(path);
    window.Pul_ScegliWad_Click();
    // Slot 0 is selected after loading, and it has three textures.
    ASSERT_EQ(window.Combo_Texture->count(), 3);
    EXPECT_EQ(window.Combo_Texture->itemText(1), "Texture 1 :  (32 x 32)");
    SelectListIndex(window.Combo_Sprites, 1);
    // Choosing slot 7 views its first texture, index 3.
    EXPECT_EQ(State().View.TextureIndex, 3);
    EXPECT_EQ(window.Picture1->Image().size(), QSize(32, 32));
    // Texture 3 lies at x 0, y 0 of page 1.
    const std::string& pages = State().Swd.Pages;
    // Pages hold 3 bytes a pixel, so pixel (1, 0) of page 1 is bytes 3 to 5 after the page's
    // start.
    EXPECT_EQ(window.Picture1->Image().pixel(1, 0),
              qRgb(uint8_t(pages[kSwdPageBytes + 3]), uint8_t(pages[kSwdPageBytes + 4]),
                   uint8_t(pages[kSwdPageBytes + 5])));
    SavePicture(window, "sprite_editor");

    // Typed without an extension, the name gets the filter's, so the import's *.bmp shows it.
    const std::string bmp = world.dir.Path() + "/t.bmp";
    world.ui.fileAnswers.push_back(world.dir.Path() + "/t");
    window.Pul_ExportTexture_Click();
    EXPECT_EQ(world.ui.Messages().back(), "Saved texture in: \r\n\r\n" + bmp);
    // A 54-byte header, 32 rows of 96 bytes (32 pixels times 3, already a multiple of 4, so no row
    // padding) and 2 bytes at the end.
    EXPECT_EQ(world.dir.Read("t.bmp").size(), 54u + 32 * 96 + 2);

    world.ui.fileAnswers.push_back(
        world.dir.Write("red.bmp", wad_testing::OneColourBmp(32, qRgb(255, 0, 0))));
    window.Pul_ImportTexture_Click();
    EXPECT_TRUE(State().View.Unsaved);
    // The red picture's first pixel is now the first 3 bytes of page 1, where texture 3 starts.
    EXPECT_EQ(State().Swd.Pages.substr(kSwdPageBytes, 3), std::string("\xff\0\0", 3));

    // Quit asks while unsaved; No keeps the window.
    world.ui.messageAnswers.push_back(platform::MsgResult::No);
    window.show();
    // One No is queued for the question about unsaved changes.
    window.Pul_Chiudi_Click();
    EXPECT_TRUE(window.isVisible());

    const std::string saved = world.dir.Path() + "/saved.swd";
    world.ui.fileAnswers.push_back(saved);
    window.Pul_SalvaWad_Click();
    EXPECT_FALSE(State().View.Unsaved);
    // The save dialog proposes the loaded wad's path even though another path is chosen.
    EXPECT_EQ(world.ui.fileRequests.back().fileName, path);
    EXPECT_EQ(world.ui.fileStartPaths.back(), path); // the dialog opens on the wad itself
    SwdRecord back;
    ASSERT_EQ(ParseSwd(world.dir.Read("saved.swd"), back), SwdParse::Ok);
    EXPECT_EQ(back.Pages.substr(kSwdPageBytes, 3), std::string("\xff\0\0", 3));
    EXPECT_EQ(State().View.SwdPath, path); // the view keeps the path that was loaded
}

// A picture cut short: refused with the file named; the texture, and the file saved after it,
// keep their bytes.
TEST(SpriteWindows, AnImportCutShortChangesNeitherTheTextureNorTheFile) {
    WadWorld world;
    const std::string path = world.dir.Write("trle/graphics/wads/a.swd", TwoSlots().Build());
    const std::string before = world.dir.Read("trle/graphics/wads/a.swd");
    Dialog_EditorSprite window;
    window.ImpostaValori();
    world.ui.fileAnswers.push_back(path);
    window.Pul_ScegliWad_Click();
    SelectListIndex(window.Combo_Sprites, 1);
    const std::string pages = State().Swd.Pages;
    // A 32 x 32 24-bit BMP is 54 + 32 * 96 = 3126 bytes, so half of it is 1563, the figures in the
    // message.
    const std::string half = world.dir.Write("half.bmp", wad_testing::HalfBmp(32, qRgb(255, 0, 0)));
    world.ui.fileAnswers.push_back(half);
    window.Pul_ImportTexture_Click();
    ASSERT_FALSE(world.ui.Messages().empty());
    EXPECT_EQ(world.ui.Messages().back(),
              "Error trying to import image: " + half +
                  "\r\nError Mexage: the file ends before its pixels do: the 32 x "
                  "32 picture needs 3126 bytes, the file holds 1563");
    // A refused import must not mark the texture as changed or touch its page bytes.
    EXPECT_FALSE(State().View.Unsaved);
    EXPECT_TRUE(State().Swd.Pages == pages);
    world.ui.fileAnswers.push_back(path);
    // Saving over the loaded file after the refusal must give back its first bytes.
    window.Pul_SalvaWad_Click();
    EXPECT_TRUE(world.dir.Read("trle/graphics/wads/a.swd") == before);
}
