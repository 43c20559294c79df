#pragma once
#include <string>

namespace platform {

// The folder of the running program (the executable's folder, without a trailing separator),
// as a program path text. The environment variable TAVREL_PROGRAM_FOLDER overrides it for all
// five programs (tests, installs into read-only places).
std::string ProgramFolder();

// The running executable itself (its own path, whatever the program folder is); "" when the
// system does not tell.
std::string RunningProgramPath();

// Sets the program folder for this process (tests); "" goes back to the rule above.
void SetProgramFolderOverride(const std::string& folder);

} // namespace platform
