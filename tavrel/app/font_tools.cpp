#include "tavrel/app/font_tools.h"

#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"

#include <QPushButton>

namespace tavrel {

void InstallFontTools(Principale& main) {
    auto* button = qobject_cast<QPushButton*>(main.Control("Pul_ShowFontEditor"));
    if (!button) return;
    QObject::connect(button, &QPushButton::clicked, &main,
                     [&main, window = static_cast<Dialog_FontEditor*>(nullptr)]() mutable {
                         if (!window) window = new Dialog_FontEditor(&main);
                         if (!window->ImpostaValori()) return;
                         ShowToolWindow(window);
                     });
}

} // namespace tavrel
