#include "tavrel/app/level_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/tools/level/dialog_finestra.h"
#include "tavrel/tools/level/dialog_ocb_calculator.h"

#include <QPointer>
#include <QPushButton>

namespace tavrel {

namespace {

// A modeless tool shown beside the main window and brought forward.
void ShowModeless(QDialog& dialog) {
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

// The window of a tool while it is open; created on first use. Closing a window deletes it, so
// the next click starts from a new one.
template <typename Dialog> Dialog& ToolWindow(QPointer<Dialog>& window, Principale& owner) {
    if (!window) window = new Dialog(&owner);
    return *window;
}

} // namespace

void InstallLevelTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_OcbCalculator"))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window, ocb = QPointer<Dialog_OCB_Calculator>()]() mutable {
                             Dialog_OCB_Calculator& dialog = ToolWindow(ocb, window);
                             dialog.ImpostaValori();
                             ShowModeless(dialog);
                         });
    }
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_GetFrameScreen"))) {
        QObject::connect(button, &QPushButton::clicked, &window,
                         [&window, picker = QPointer<Dialog_Finestra>()]() mutable {
                             Dialog_Finestra& dialog = ToolWindow(picker, window);
                             if (dialog.ImpostaValori("", true))
                                 ShowModeless(dialog);
                             else if (!dialog.isVisible())
                                 dialog.deleteLater(); // never shown: nothing stays behind
                         });
    }
}

} // namespace tavrel
