/*
 * Connects the Pul_WmvEncoder button to a click handler that either raises a running encoder
 * window or finds the encoder utility and opens the encoder window. The QPointer held in the
 * lambda's capture remembers the window between clicks and turns null once the window is
 * destroyed.
 */
#include "tavrel/app/video_tools.h"

#include "tavrel/app/tool_window.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/tools/media/dialog_encode.h"

#include <QLabel>
#include <QPushButton>

namespace tavrel {

namespace {

void Pul_WmvEncoder_Click(Principale& window, QPointer<Dialog_Encode>& open) {
    // A window that deletes itself on close and is still encoding is only raised, so the search
    // and setup are skipped.
    if (open && open->testAttribute(Qt::WA_DeleteOnClose) && open->Running()) {
        BringForward(*open);
        return;
    }
    const std::string path = TrovaPathEncoder(State().Settings, [&window](const std::string& found) {
        if (auto* label = qobject_cast<QLabel*>(window.Control("Label_PathWmvEncoder")))
            label->setText(UiQString(found));
    });
    if (path.empty()) return;
    Dialog_Encode& encoder = ToolWindowToOpen(window, open);
    if (encoder.ImpostaValori(true))
        BringForward(encoder);
    else if (!encoder.isVisible())
        encoder.close(); // never shown: nothing stays behind
}

} // namespace

void InstallVideoTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_WmvEncoder")))
        QObject::connect(
            button, &QPushButton::clicked, &window,
            [&window, open = QPointer<Dialog_Encode>()]() mutable { Pul_WmvEncoder_Click(window, open); });
}

} // namespace tavrel
