#pragma once
// The skin remapping's button on the Tools2 tab: a fresh window, set up and shown modal at every
// press.
namespace tavrel {

class Principale;

void InstallRemapTools(Principale& window);

} // namespace tavrel
