#pragma once
// The Plugins tab's Install, Uninstall and Properties buttons put together with the script
// editor and the main window's restart through Kelbrin.
namespace tavrel {

class Principale;
class PluginsTab;
class ScriptCommands;

void InstallPluginTools(Principale& window, PluginsTab& plugins, ScriptCommands& commands);

} // namespace tavrel
