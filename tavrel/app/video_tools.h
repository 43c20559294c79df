#pragma once
// The WMV Encoder button on Tools2: finds the encoder utility, then sets up and shows the
// encoder window modeless (a child of the main window named "Dialog_Encode", made on the first
// use); during an encoding the button only brings the window forward.
namespace tavrel {

class Principale;

void InstallVideoTools(Principale& window);

} // namespace tavrel
