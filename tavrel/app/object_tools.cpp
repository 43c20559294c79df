/*
 * Connects the object images button: each click builds a new dialog and runs it modal only when
 * its set-up returns true; otherwise the dialog is dropped unseen.
 */
#include "tavrel/app/object_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"

#include <QPushButton>

namespace tavrel {

void InstallObjectTools(Principale& window) {
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_MostraOggetti"));
    if (button == nullptr) return;
    QObject::connect(button, &QPushButton::clicked, &window, [&window] {
        Dialog_MostraOggetti dialog(&window);
        if (dialog.ImpostaValori()) dialog.exec();
    });
}

} // namespace tavrel
