#pragma once
// The main window's Updates tab buttons.
namespace tavrel {

class Principale;
class SettingsTab;
class UpdatesTab;

// Connects Pul_ShowWarnings to the notices window and the check, list and web-page buttons to
// the update check, which saves the editor's script through the Settings tab's hook.
UpdatesTab& InstallUpdatesTools(Principale& window, SettingsTab& settings);

} // namespace tavrel
