#pragma once
// script.dat, the game's binary script: the game options, the extensions of the level, movie and
// cut files, the level paths, one byte block a level and the names of the language .dat files,
// followed by the engine library's QV header.
#include "tavrel/builder/script_record.h"

#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

// The game's own part of script.dat (everything before the QV header). `log` hears the progress
// lines of the level paths. False, with the reason in `error`, when a value does not fit its
// field: a security value or a level count outside 0-255, a count, sum or offset above 32,767,
// extensions longer than their 20-byte area, or a script without any level path.
bool BuildScriptDatBytes(const ScriptRecord& script, std::string& bytes, std::string& error,
                         const std::function<void(std::string_view)>& log = {});

// Writes script.dat for BuildState().Script to `path` and appends its QV header. True when both
// were written. A failure is reported as build messages and leaves no incomplete file at `path`.
bool WriteScriptDat(const std::string& path);

} // namespace tavrel
