#pragma once
// Text reports and help texts that the tools write into the program's Temp_Files folder and
// open with the shell for the user to read.
#include <string>

namespace tavrel {

// The program's Temp_Files folder, made when missing.
std::string ProgramTempFilesFolder();

// Writes `text` to `path`, replacing an older file, and opens it with the shell. A file that
// cannot be written or opened gives its message; False then.
bool WriteTextFileAndOpen(const std::string& path, const std::string& text);

// Writes `text` as `fileName` in Temp_Files, replacing an older file, and opens it with the shell.
// A file that cannot be written or opened gives its message; False then.
bool WriteTempFileAndOpen(const std::string& fileName, const std::string& text);

} // namespace tavrel
