#pragma once
// The main window's button of the level geometry cabinet.
namespace tavrel {

class Principale;

// Connects Pul_MetaCabinet: each click sets up a new cabinet window and shows it modal.
void InstallCabinetTool(Principale& window);

} // namespace tavrel
