#pragma once
// The parser of script.txt with its include files: the first pass sorts the lines into sections
// and applies [Options], [Language] and the extension sections; the first language file is read
// between the passes; the second pass encodes the classic level commands.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Parses the script whose main file is `path` into BuildState().Script. True when no error was
// reported; CurrentLineNumber is -1 afterwards.
bool ParseScriptTxt(std::string_view path);

// A language file name of the [Language] section as a plain file name of the script folder.
std::string LanguageFileName(std::string_view name);

// The language files named by the "File=" lines of the script file `scriptPath` (second part, a
// plain file name in the script's folder) that exist, in the order of the lines; read without a
// parse, so that the build can use it before its parse and the Strings tab without a build.
// Names that would lead out of the folder are collected in `refused`. False when the script is
// missing or cannot be read; then `problem`, when given, receives the refusal naming a script that
// cannot be read ("" for a missing one).
bool ListLanguagePaths(std::string_view scriptPath, std::vector<std::string>& paths,
                       std::vector<std::string>& refused, std::string* problem = nullptr);

} // namespace tavrel
