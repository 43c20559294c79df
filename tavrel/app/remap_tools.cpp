#include "tavrel/app/remap_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"

#include <QPushButton>

namespace tavrel {

void InstallRemapTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_RemapSkin"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            // Quit unloads the window, so each opening starts afresh.
            Dialog_RemapSkin dialog(&window);
            dialog.ImpostaValori();
            dialog.exec();
        });
    }
}

} // namespace tavrel
