#pragma once
// The parser of script.txt with its include files: the first pass sorts the lines into sections
// and applies [Options], [Language] and the extension sections; the first language file is read
// between the passes; the second pass encodes the classic level commands.
#include <string>
#include <string_view>

namespace tavrel {

// Parses the script whose main file is `path` into BuildState().Script. True when no error was
// reported; CurrentLineNumber is -1 afterwards.
bool ParseScriptTxt(std::string_view path);

// A language file name of the [Language] section as a plain file name of the script folder.
std::string LanguageFileName(std::string_view name);

} // namespace tavrel
