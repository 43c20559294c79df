/*
 * Gives the Plugins tab three callbacks: saving whatever file the script editor holds, following a
 * script file that was rewritten, and restarting Tavrel through the main window.
 */
#include "tavrel/app/plugin_tools.h"

#include "platform/paths.h"
#include "tavrel/editors/build_command.h"
#include "tavrel/editors/script_files.h"
#include "tavrel/frame/kelbrin_restart.h"
#include "tavrel/frame/principale.h"
#include "tavrel/plugins/plugins_tab.h"

#include <QPointer>

namespace tavrel {

void InstallPluginTools(Principale& window, PluginsTab& plugins, ScriptCommands& commands) {
    ScriptFiles* files = &commands.Files();
    plugins.SaveEditorFile = [files] { return files->SaveAnyEditorFile(); };
    // The editor follows the rewritten script.txt only while it shows that file itself.
    plugins.ScriptFileRewritten = [files](const std::string& path, const std::string& text,
                                          const FileStamp& written) {
        // An open include file leaves the editor alone; otherwise both paths go through
        // NativePath, so they are compared in one form before the rewritten text is taken.
        if (files->IncludeFileOpen() ||
            platform::NativePath(files->EditorFile.Path) != platform::NativePath(path))
            return;
        files->TakeRewrittenFile(text, written);
    };
    plugins.RestartTavrel = [window = QPointer<Principale>(&window)](std::string& why) {
        // Returns false without trying a restart once the main window is gone.
        return window && RestartTavrel(*window, why);
    };
}

} // namespace tavrel
