#pragma once
// The main window's Updates tab buttons.
namespace tavrel {

class Principale;
class UpdatesTab;

// Connects Pul_ShowWarnings to the notices window and the check, list and web-page buttons to
// the update check, which ends Tavrel as the main window's close box does.
UpdatesTab& InstallUpdatesTools(Principale& window);

} // namespace tavrel
