#pragma once
// What a user leaves unsaved in a tool window of Tavrel: a texture imported in the sprite editor,
// a layout chosen in the font editor, an animation edited in the animation fixer.
#include "platform/ui_services.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QWidget>
#include <functional>
#include <string>

namespace app_testing {

// A tool window opened by its button of the main window; `change` leaves work unsaved in it and
// returns the question that the window's own Quit asks about it, which `stay` and `leave` answer.
struct UnsavedTool {
    const char* button;
    const char* window;
    std::function<std::string(frame_testing::FrameWorld&, QWidget*)> change;
    platform::MsgResult stay, leave;
};

std::string ImportASpriteTexture(frame_testing::FrameWorld& world, QWidget* window);
std::string ChooseAFontLayout(frame_testing::FrameWorld& world, QWidget* window);
std::string EditAnAnimation(frame_testing::FrameWorld& world, QWidget* window);

} // namespace app_testing
