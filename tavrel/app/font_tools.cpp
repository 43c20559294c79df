/*
 * Connects the font editor button to one modeless window, kept in the click handler's own guarded
 * pointer; each press sets the editor up again and brings it forward only when the set-up
 * succeeds.
 */
#include "tavrel/app/font_tools.h"

#include "tavrel/app/tool_window.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"

#include <QPushButton>

namespace tavrel {

void InstallFontTools(Principale& main) {
    auto* button = qobject_cast<QPushButton*>(main.Control("Pul_ShowFontEditor"));
    if (!button) return;
    QObject::connect(button, &QPushButton::clicked, &main,
                     [&main, window = QPointer<Dialog_FontEditor>()]() mutable {
                         Dialog_FontEditor& editor = ToolWindowToOpen(main, window);
                         // A failed set-up on a window that is already showing leaves that window
                         // open as it was.
                         if (editor.ImpostaValori())
                             BringForward(editor);
                         else if (!editor.isVisible())
                             editor.close(); // never shown: nothing stays behind
                     });
}

} // namespace tavrel
