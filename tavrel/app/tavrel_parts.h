#pragma once
// Tavrel as one program: the tabs that are widgets of their own (Script, Strings, Reference,
// Plugins) go into the main window's frames, and start-up gets the callbacks into the plug-ins,
// the editors, the help files and the builder. The frame knows none of these parts; this is the
// one place above all of them that puts them together.
namespace tavrel {

class LaunchButtons;
class Principale;
class PluginsTab;
class ReferenceTab;
class ScriptCommands;
class ScriptTab;
class SettingsTab;
class StringsTab;
struct WadToolWindows;

struct TavrelParts {
    ScriptTab* Script = nullptr;
    ScriptCommands* Commands = nullptr; // the editor's files and the build commands
    StringsTab* Strings = nullptr;
    ReferenceTab* Reference = nullptr;
    PluginsTab* Plugins = nullptr;
    // The controllers of the window's own Settings tab and launch buttons.
    SettingsTab* Settings = nullptr;
    LaunchButtons* Launch = nullptr;
    WadToolWindows* WadTools = nullptr; // the animation watcher and fixer
};

// Builds the tab widgets into `window` and fills start-up's hooks of the program state. Called
// once, before the window loads.
TavrelParts InstallTavrelParts(Principale& window);

} // namespace tavrel
