/*
 * Connects the main window's cabinet button so that each click builds a cabinet dialog on the
 * stack, sets its values and runs it modal until it is closed.
 */
#include "tavrel/app/cabinet_tool.h"

#include "tavrel/frame/principale.h"
#include "tavrel/tools/level/dialog_metacabinet.h"

#include <QPushButton>

namespace tavrel {

void InstallCabinetTool(Principale& window) {
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_MetaCabinet"));
    // Without a button of that name the tool stays unconnected and the function returns silently.
    if (button == nullptr) return;
    QObject::connect(button, &QPushButton::clicked, &window, [&window] {
        // The window's controls start anew at each opening.
        Dialog_MetaCabinet dialog(&window);
        dialog.ImpostaValori();
        dialog.exec();
    });
}

} // namespace tavrel
