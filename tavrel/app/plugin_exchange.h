#pragma once
// The plug-in exchange joined to the window: what a plug-in program gets of the script editor
// and the Strings tab, how its answer reaches them, and the channel of its message.
namespace tavrel {

class Principale;
struct TavrelParts;

void InstallPluginExchange(Principale& window, const TavrelParts& parts);

} // namespace tavrel
