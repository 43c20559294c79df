/*
 * Connects two Tools buttons, each opening a new dialog owned by the main window and run modal:
 * the audio track renamer, set up first, and the audio converter chooser, shown without set-up.
 */
#include "tavrel/app/media_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/tools/media/dialog_convertaudio.h"
#include "tavrel/tools/media/dialog_convertnomeaudio.h"

#include <QPushButton>

namespace tavrel {

void InstallMediaTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_SuoniWav"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            Dialog_ConvertNomeAudio dialog(&window);
            dialog.ImpostaValori();
            dialog.exec();
        });
    }
    // Each button is looked up on its own, so a missing one does not keep the other from working.
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_AudioConverter"))) {
        QObject::connect(button, &QPushButton::clicked, &window, [&window] {
            Dialog_ScegliConvAudio chooser(&window);
            chooser.exec();
        });
    }
}

} // namespace tavrel
