#pragma once
// The tool windows that are larger than a small screen, and what opening them from the main
// window needs, for the placement tests.
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QAbstractButton>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace app_testing {

// Each by the button that opens it and its window's name.
inline constexpr std::array<std::pair<const char*, const char*>, 4> kTallToolWindows{{
    {"Pul_SearchAnimazioni", "Dialog_AnimazioniWad"},
    {"Pul_AnimationEditor", "Dialog_AnimEditor"},
    {"Pul_ShowFontEditor", "Dialog_FontEditor"},
    {"Pul_Fast3d", "Dialog_Fast3d"},
}};

// The built-in constants, and the program's font file in the world's program folder; false when
// the constants do not load.
inline bool PrepareToolWindows(const frame_testing::FrameWorld& world) {
    if (!tavrel::CaricaCostanti(tavrel::State().Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn))
        return false;
    std::ifstream font(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", std::ios::binary);
    world.dir.Write("program/setfont.bin", std::string(std::istreambuf_iterator<char>(font), {}));
    return true;
}

// Presses the main window's button; the window that it opened, or null.
inline QWidget* OpenToolWindow(tavrel::Principale& window, const char* button, const char* name) {
    auto* press = qobject_cast<QAbstractButton*>(window.Control(button));
    if (press == nullptr) return nullptr;
    press->click();
    return window.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace app_testing
