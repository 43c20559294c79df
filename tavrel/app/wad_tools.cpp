/*
 * Creates one WadToolWindows record per call and deletes it when the main window is destroyed. The
 * two animation buttons are connected so that each press opens its tool window through the
 * record's matching QPointer.
 */
#include "tavrel/app/wad_tools.h"

#include "tavrel/app/tool_window.h"
#include "tavrel/frame/principale.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"

#include <QPushButton>

namespace tavrel {

WadToolWindows& InstallWadTools(Principale& window) {
    auto* windows = new WadToolWindows;
    // The windows' record lives as long as the main window.
    QObject::connect(&window, &QObject::destroyed, [windows] { delete windows; });
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_SearchAnimazioni")))
        QObject::connect(button, &QPushButton::clicked, &window, [&window, windows] { OpenToolWindow(window, windows->Watcher); });
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_AnimationEditor")))
        QObject::connect(button, &QPushButton::clicked, &window, [&window, windows] { OpenToolWindow(window, windows->Fixer); });
    // The returned reference is valid only while the main window lives.
    return *windows;
}

} // namespace tavrel
