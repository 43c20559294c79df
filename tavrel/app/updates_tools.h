#pragma once
// The main window's Updates tab buttons.
namespace tavrel {

class Principale;

// Connects Pul_ShowWarnings to the notices window.
void InstallUpdatesTools(Principale& window);

} // namespace tavrel
