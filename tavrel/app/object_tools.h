#pragma once
// The main window's button of the object-image catalogue.
namespace tavrel {

class Principale;

// Connects Pul_MostraOggetti: each click sets up a new Object Images Manager and shows it modal
// when the set-up found a database.
void InstallObjectTools(Principale& window);

} // namespace tavrel
