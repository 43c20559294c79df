#pragma once
// The launch buttons of the DXF mesh tools on the Tools2 tab: the texture restorer, shown modal
// without set-up, and Fast 3D, one modeless window set up again at every press.
namespace tavrel {

class Dialog_Fast3d;
class Principale;

void InstallMeshTools(Principale& window);

// Fast 3D's window while it is open; null before its button was pressed and after it closed.
Dialog_Fast3d* OpenFast3dWindow(const Principale& window);

} // namespace tavrel
