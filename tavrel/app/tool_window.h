#pragma once
// Opening a modeless tool window from its launch button: the window is made on the first press,
// and every press sets it up again and brings it forward.
#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"

namespace tavrel {

template <typename Window> void OpenToolWindow(Principale& main, Window*& window) {
    if (!window) window = new Window(&main);
    window->ImpostaValori();
    ShowToolWindow(window);
}

} // namespace tavrel
