#pragma once
// The launch button of the font editor on the Tools tab. The window exists once: a press sets it
// up again and shows it only when the default font block can be read.
namespace tavrel {

class Principale;

// Connects the button; the window belongs to the main window.
void InstallFontTools(Principale& window);

} // namespace tavrel
