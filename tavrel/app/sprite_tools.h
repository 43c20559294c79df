#pragma once
// The launch buttons of the sprite tools on the Tools tab: the sprite slot formatter, the sprite
// editor and the icon replacer. Each window exists once: a press sets it up again and brings it forward.
namespace tavrel {

class Principale;

// Connects the buttons; the windows belong to the main window.
void InstallSpriteTools(Principale& window);

} // namespace tavrel
