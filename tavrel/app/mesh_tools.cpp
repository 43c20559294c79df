#include "tavrel/app/mesh_tools.h"

#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"

#include <QPushButton>

namespace tavrel {

Dialog_Fast3d* OpenFast3dWindow(const Principale& window) {
    return window.findChild<Dialog_Fast3d*>("Dialog_Fast3d", Qt::FindDirectChildrenOnly);
}

void InstallMeshTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_TexturizeDxfFile"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            Dialog_TextureDxf dialog(&window);
            dialog.exec();
        });
    }
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_Fast3d"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            // One window: a second press sets it up again and brings it forward.
            Dialog_Fast3d* fast3d = OpenFast3dWindow(window);
            if (!fast3d) fast3d = new Dialog_Fast3d(&window);
            fast3d->ImpostaValori();
            ShowToolWindow(fast3d);
        });
    }
}

} // namespace tavrel
