#pragma once
// The buttons of the level-building aids on the Tools tabs: the OCB calculator and the
// screen-frame picker, each one window that a further click sets up again and brings forward.
namespace tavrel {

class Principale;

void InstallLevelTools(Principale& window);

} // namespace tavrel
