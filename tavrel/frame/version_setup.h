#pragma once
// Tavrel's own work on the version snapshots at start-up: the base snapshot of the installed
// engine library and the repair of the snapshots of a full installation.
#include "shared/formats/version_snapshots.h"

namespace tavrel {

// Makes Versions when missing and, when the snapshot of the engine library of the program's
// "zarnak" folder is missing, makes it: the engine library, help_new_script_command.txt,
// help_ocb_list.txt and tavrel copied in, and a list with the base history (the newest
// history*.txt of the "zarnak" folder). An existing snapshot is never rewritten; without an
// engine library with a version there is nothing to snapshot.
void CreateBaseVersionFolder();

// After a full installation: removes the older program velquin.exe, puts the old launcher
// Old_Tavrel_launcher.exe in place as tavrel in every snapshot whose tavrel is missing or older
// than 1.5, then makes the base snapshot. False when a snapshot needs the launcher and it is
// missing (reported and logged).
bool ImpostaVersioneFullSetup();

} // namespace tavrel
