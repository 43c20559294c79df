#include "tavrel/app/updates_tools.h"

#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/plugins/dialog_showwarnings.h"
#include "tavrel/plugins/update_check.h"

#include <QPointer>
#include <QPushButton>

namespace tavrel {

UpdatesTab& InstallUpdatesTools(Principale& window, SettingsTab& settings) {
    if (auto* button = qobject_cast<QPushButton*>(window.Control("Pul_ShowWarnings")))
        QObject::connect(button, &QPushButton::clicked, &window, [&window] { ShowOldNotices(&window); });
    UpdatesTab& updates = *UpdatesTab::Attach(window);
    // The editor's save is hooked into the Settings tab after the tools are wired: looked up
    // when an update ends the program.
    updates.SaveEditorFile = [settings = QPointer<SettingsTab>(&settings)] {
        if (settings && settings->SaveEditorFile) settings->SaveEditorFile(true);
    };
    return updates;
}

} // namespace tavrel
