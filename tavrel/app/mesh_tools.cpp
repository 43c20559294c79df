#include "tavrel/app/mesh_tools.h"

#include "tavrel/app/tool_window.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"

#include <QPushButton>

namespace tavrel {

Dialog_Fast3d* OpenFast3dWindow(const Principale& window) {
    for (auto* fast3d : window.findChildren<Dialog_Fast3d*>("Dialog_Fast3d", Qt::FindDirectChildrenOnly))
        if (fast3d->testAttribute(Qt::WA_DeleteOnClose)) return fast3d; // not one on its way out
    return nullptr;
}

void InstallMeshTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_TexturizeDxfFile"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            Dialog_TextureDxf dialog(&window);
            dialog.exec();
        });
    }
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_Fast3d"))) {
        // One window while open: a second press sets it up again and brings it forward.
        QObject::connect(
            button, &QPushButton::clicked, &window,
            [&window, fast3d = QPointer<Dialog_Fast3d>()]() mutable { OpenToolWindow(window, fast3d); });
    }
}

} // namespace tavrel
