#pragma once
// The launch buttons of the wad tools: the animation watcher (Tools tab) and the animation fixer
// (Tools3 tab). Each window exists once: a press sets it up again and brings it forward.
namespace tavrel {

class Dialog_AnimazioniWad;
class Dialog_AnimEditor;
class Principale;

struct WadToolWindows {
    Dialog_AnimazioniWad* Watcher = nullptr; // created on the first press
    Dialog_AnimEditor* Fixer = nullptr;
};

// Connects the buttons; the windows belong to the main window.
WadToolWindows& InstallWadTools(Principale& window);

} // namespace tavrel
