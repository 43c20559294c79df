#pragma once
// The launch buttons of the wad tools: the animation watcher (Tools tab) and the animation fixer
// (Tools3 tab). Each window exists once while open: a press sets it up again and brings it forward.
#include <QPointer>

namespace tavrel {

class Dialog_AnimazioniWad;
class Dialog_AnimEditor;
class Principale;

struct WadToolWindows {
    QPointer<Dialog_AnimazioniWad> Watcher; // while open
    QPointer<Dialog_AnimEditor> Fixer;
};

// Connects the buttons; the windows belong to the main window.
WadToolWindows& InstallWadTools(Principale& window);

} // namespace tavrel
