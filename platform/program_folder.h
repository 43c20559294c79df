#pragma once
#include <string>

namespace platform {

// The folder of the running program (the executable's folder, without a trailing separator),
// as a program path text. The environment variable TAVREL_PROGRAM_FOLDER overrides it for all
// five programs (tests, installs into read-only places).
std::string ProgramFolder();

// Sets the program folder for this process (tests); "" goes back to the rule above.
void SetProgramFolderOverride(const std::string& folder);

} // namespace platform
