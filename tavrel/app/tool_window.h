#pragma once
// Opening a modeless tool window from its launch button: the window is made when none is open,
// and every press sets it up again and brings it forward.
#include "shared/widgets/controls.h"
#include "tavrel/frame/principale.h"

#include <QPointer>

namespace tavrel {

// The open window, or a new one. Quit and the close box unload a tool window (it is deleted), so
// the next opening starts from its design values. A window whose close is still to be carried
// out has already given up its delete-on-close mark: it is left to go.
template <typename Window> Window& ToolWindowToOpen(Principale& main, QPointer<Window>& window) {
    if (!window || !window->testAttribute(Qt::WA_DeleteOnClose)) {
        window = new Window(&main);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return *window;
}

template <typename Window> void BringForward(Window& window) {
    ShowToolWindow(&window);
}

template <typename Window> void OpenToolWindow(Principale& main, QPointer<Window>& window) {
    Window& open = ToolWindowToOpen(main, window);
    open.ImpostaValori();
    BringForward(open);
}

} // namespace tavrel
