// The windows that share one loaded record, opened in pairs on two files: the first builds its
// lists from a larger file, the second then loads a smaller one, and the first acts on its
// lists. Neither reads outside the record nor writes into the other's file.
#include "platform/atomic_file.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

using namespace tavrel;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

// A sprite window on the shared swd record, as its user drives it.
struct SwdWindow {
    std::function<void(const std::string& path)> load;
    std::function<void()> act; // reads through its lists and writes the record and its file
};

enum class Kind { Formatter, Editor, Fonts };

std::unique_ptr<QWidget> Open(Kind kind, WadWorld& world, SwdWindow& out) {
    switch (kind) {
    case Kind::Formatter: {
        auto w = std::make_unique<Dialog_Sprite>();
        w->ImpostaValori();
        Dialog_Sprite* d = w.get();
        out.load = [&world, d](const std::string& path) {
            world.ui.fileAnswers.push_back(path);
            d->Pul_ScegliWad_Click();
            SelectListIndex(d->Combo_Sprites, d->Combo_Sprites->count() - 1);
        };
        out.act = [d] { d->Pul_FormatSprite_Click(); };
        return w;
    }
    case Kind::Editor: {
        auto w = std::make_unique<Dialog_EditorSprite>();
        w->ImpostaValori();
        Dialog_EditorSprite* d = w.get();
        out.load = [&world, d](const std::string& path) {
            world.ui.fileAnswers.push_back(path);
            d->Pul_ScegliWad_Click();
            SelectListIndex(d->Combo_Sprites, d->Combo_Sprites->count() - 1);
        };
        out.act = [&world, d] {
            // The last texture of the larger file lies past the end of the smaller one's table.
            SelectListIndex(d->Combo_Texture, d->Combo_Texture->count() - 1);
            world.ui.fileAnswers = {world.dir.Path() + "/picture.bmp"};
            d->Pul_ImportTexture_Click();
            world.ui.fileAnswers = {State().View.SwdPath};
            d->Pul_SalvaWad_Click();
        };
        return w;
    }
    case Kind::Fonts: {
        auto w = std::make_unique<Dialog_FontEditor>();
        EXPECT_TRUE(w->ImpostaValori());
        Dialog_FontEditor* d = w.get();
        d->GlyphPainter = [](QImage& picture, int32_t, int32_t x, int32_t y) {
            picture.fill(Qt::black);
            QPainter(&picture).fillRect(x, y + 4, 10, 16, Qt::white);
        };
        out.load = [&world, d](const std::string& path) {
            world.ui.fileAnswers.push_back(path);
            d->Pul_ScegliWad_Click();
            SelectComboByItemData(d->Combo_Carattere, 'A');
        };
        out.act = [&world, d] {
            d->Pul_Trasferisci_Click();
            world.ui.fileAnswers = {world.dir.Path() + "/picture.bmp"};
            d->Pul_ImportBmpChar_Click();
            world.ui.fileAnswers = {world.dir.Path() + "/picture.bmp"};
            d->Pul_ImportBmpTex_Click();
            world.ui.fileAnswers = {State().View.SwdPath};
            d->Pul_Ok_Click();
        };
        return w;
    }
    }
    return nullptr;
}

const char* Name(Kind kind) {
    return kind == Kind::Formatter ? "formatter" : kind == Kind::Editor ? "sprite editor" : "font editor";
}

} // namespace

TEST(SharedSwdRecord, AWindowNeverReadsOrWritesAFileAnotherWindowLoadedSince) {
    const Kind kinds[] = {Kind::Formatter, Kind::Editor, Kind::Fonts};
    for (Kind first : kinds)
        for (Kind second : kinds) {
            if (first == second) continue;
            SCOPED_TRACE(std::string(Name(first)) + " then " + Name(second));
            WadWorld world;
            world.dir.Write("program/setfont.bin", [] {
                std::string bytes;
                EXPECT_TRUE(platform::ReadFileBytes(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", bytes));
                return bytes;
            }());
            // Both are font files, so that every window can load either; the larger has a last
            // slot of 40 textures beyond the smaller file's 23.
            SwdBuilder larger = SwdBuilder::Font();
            larger.AddSlot(9, 40);
            const std::string largerPath = world.dir.Write("trle/graphics/wads/larger.swd", larger.Build());
            const std::string smallerBytes = SwdBuilder::Font().Build();
            const std::string smallerPath = world.dir.Write("trle/graphics/wads/smaller.swd", smallerBytes);
            const std::string largerBytes = world.dir.Read("trle/graphics/wads/larger.swd");
            QImage(126, 126, QImage::Format_RGB888)
                .save(QString::fromStdString(world.dir.Path() + "/picture.bmp"));

            SwdWindow a, b;
            auto windowA = Open(first, world, a);
            auto windowB = Open(second, world, b);
            a.load(largerPath);
            b.load(smallerPath);
            const std::string loaded = SerializeSwd(State().Swd);
            ASSERT_TRUE(loaded == smallerBytes);

            world.ui.shown.clear();
            a.act();
            ASSERT_FALSE(world.ui.Messages().empty());
            EXPECT_EQ(world.ui.Messages().back(), kSwdRecordReplaced);
            EXPECT_TRUE(SerializeSwd(State().Swd) == loaded) << "the record of the other file was written";
            EXPECT_TRUE(world.dir.Read("trle/graphics/wads/larger.swd") == largerBytes);
            EXPECT_TRUE(world.dir.Read("trle/graphics/wads/smaller.swd") == smallerBytes);
        }
}
