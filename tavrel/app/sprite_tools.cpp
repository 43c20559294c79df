/*
 * Connects the three sprite tool buttons through one template: each button's click handler
 * captures its own guarded window pointer, and OpenToolWindow makes, sets up and brings forward
 * that window.
 */
#include "tavrel/app/sprite_tools.h"

#include "tavrel/app/tool_window.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tavrel/tools/wad/dialog_sprite.h"

#include <QPushButton>

namespace tavrel {

namespace {

template <typename Window> void Connect(Principale& main, const char* button) {
    auto* pushButton = qobject_cast<QPushButton*>(main.Control(button));
    // A missing button is skipped, and the other buttons are still connected.
    if (!pushButton) return;
    QObject::connect(pushButton, &QPushButton::clicked, &main,
                     [&main, window = QPointer<Window>()]() mutable { OpenToolWindow(main, window); });
}

} // namespace

void InstallSpriteTools(Principale& window) {
    Connect<Dialog_Sprite>(window, "Pul_FormattaSprite");
    Connect<Dialog_EditorSprite>(window, "Pul_EditSprite");
    Connect<Dialog_Icona>(window, "Pul_IconaPusher");
}

} // namespace tavrel
