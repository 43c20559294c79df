#pragma once
// The launch button of the audio track renamer on the Tools tab: set up and shown modal.
namespace tavrel {

class Principale;

void InstallMediaTools(Principale& window);

} // namespace tavrel
