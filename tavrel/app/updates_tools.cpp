/*
 * Wires the Updates tab: when Pul_ShowWarnings is found as a push button, a click opens the old
 * notices; UpdatesTab::Attach then supplies the returned tab object.
 */
#include "tavrel/app/updates_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/plugins/dialog_showwarnings.h"
#include "tavrel/plugins/update_check.h"

#include <QPushButton>

namespace tavrel {

UpdatesTab& InstallUpdatesTools(Principale& window) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_ShowWarnings")))
        QObject::connect(button, &QPushButton::clicked, &window, [&window] { ShowOldNotices(&window); });
    return *UpdatesTab::Attach(window);
}

} // namespace tavrel
