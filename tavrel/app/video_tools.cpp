#include "tavrel/app/video_tools.h"

#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/tools/media/dialog_encode.h"

#include <QLabel>
#include <QPushButton>

namespace tavrel {

namespace {

void Pul_WmvEncoder_Click(Principale& window) {
    auto* encoder = window.findChild<Dialog_Encode*>("Dialog_Encode", Qt::FindDirectChildrenOnly);
    const auto bringForward = [&encoder] { ShowToolWindow(encoder); };
    if (encoder && encoder->Running()) {
        bringForward();
        return;
    }
    const std::string path = TrovaPathEncoder(State().Settings, [&window](const std::string& found) {
        if (auto* label = qobject_cast<QLabel*>(window.Control("Label_PathWmvEncoder")))
            label->setText(UiQString(found));
    });
    if (path.empty()) return;
    if (!encoder) encoder = new Dialog_Encode(&window);
    if (encoder->ImpostaValori(true)) bringForward();
}

} // namespace

void InstallVideoTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_WmvEncoder")))
        QObject::connect(button, &QPushButton::clicked, &window, [&window] { Pul_WmvEncoder_Click(window); });
}

} // namespace tavrel
