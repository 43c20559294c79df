/*
 * Each function takes a tool window already opened from the main window, leaves unsaved work in it
 * through that window's own controls, and returns the exact question its Quit should then ask,
 * line breaks included. The sprite and animation cases first write a wad file under the world's
 * directory and queue its path in the world's file answers, so the next file-picking click
 * receives it. The font case needs no file and only changes a combo box.
 */
#include "tests/tavrel/app/unsaved_tools.h"

#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_builder.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace app_testing {

using namespace tavrel;

std::string ImportASpriteTexture(frame_testing::FrameWorld& world, QWidget* window) {
    auto* editor = dynamic_cast<Dialog_EditorSprite*>(window);
    EXPECT_NE(editor, nullptr);
    const std::string swd =
        world.dir.Write("trle/graphics/wads/font.swd", wad_testing::SwdBuilder::Font().Build());
    const std::string picture = world.dir.Path() + "/picture.bmp";
    QImage(32, 32, QImage::Format_RGB888).save(QString::fromStdString(picture));
    // The two answers are taken in click order: the wad choice below gets the font .swd, and the
    // texture import gets the 32 x 32 picture.
    world.ui.fileAnswers = {swd, picture};
    editor->Pul_ScegliWad_Click();
    editor->Pul_ImportTexture_Click();
    return "WARNING: you have not saved the WAD file.\r\nDo you want really lose the last changes?";
}

std::string ChooseAFontLayout(frame_testing::FrameWorld&, QWidget* window) {
    auto* editor = dynamic_cast<Dialog_FontEditor*>(window);
    EXPECT_NE(editor, nullptr);
    SelectListIndex(editor->Combo_Layout, 2);
    return GetUiText(319);
}

std::string EditAnAnimation(frame_testing::FrameWorld& world, QWidget* window) {
    auto* fixer = qobject_cast<Dialog_AnimEditor*>(window);
    EXPECT_NE(fixer, nullptr);
    wad_testing::WadBuilder wad;
    // One slot, index 0, holding a single animation, so List_Anim below has exactly one row to
    // select.
    wad.AddSlot(0, {wad_testing::WadBuilder::Anim(0, 9, 2, 0)});
    const std::string path = world.dir.Write("trle/graphics/wads/tut1.wad", wad.Build());
    world.ui.fileAnswers = {path};
    fixer->Pul_ChooseWad_Click();
    SelectListIndex(fixer->Combo_TipoAnimShow, 2);
    SelectListIndex(fixer->List_Anim, 0);
    fixer->Text_Speed->setText("1.5");
    // The edited speed is applied here; the check after it confirms the change reached the shared
    // State's main wad, which the returned question reports.
    fixer->Pul_UpdateChangesAnim_Click();
    EXPECT_TRUE(State().MainWad.AnimationsChanged);
    return "Warning current wad: " + path +
           " it has been changed: Changed animation data.\r\nDo you wish save the changes on disk file?";
}

} // namespace app_testing
