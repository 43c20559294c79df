#pragma once
// Include files and directives of a level script: #INCLUDE "file.txt", #DEFINE name value,
// #FIRST_ID Command=number and #define @plugin name id.
#include "tavrel/builder/script_lines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The script folder of the current level-editor folder.
std::string CurrentScriptFolder();

// A name taken from a file as a plain file name: no folder, no drive.
std::string PlainFileName(std::string_view name);

// True when the cleaned line is an include line whose file exists (its path in includePath).
// An include line with a fault sets error and reports it.
bool ParseIncludeLine(std::string_view cleanedLine, bool& error, std::string& includePath);

// True for a #DEFINE or #FIRST_ID line.
bool IsDefineDirective(std::string_view cleanedLine);

// True for a #define @plugin line.
bool IsPluginDefineLine(std::string_view line);

// Forgets the open include files.
void CloseIncludeFiles();

// Applies the directives of the file at path to DefineTable; firstId gets the value of the last
// #FIRST_ID line for `command` (-1 without one, or when command is ""). False after an error.
// When the file is read, it is read into `fileRead` (if given), so a caller that goes on to parse
// the file need not read it again; a file whose directives were applied before is not read, and
// `fileRead` is left empty then.
bool ReadIncludeDirectives(std::string_view path, std::string_view command, int32_t& firstId,
                           ScriptFileText* fileRead = nullptr);

bool ParseDefineLine(std::string_view rawLine, std::string_view command, int32_t& firstId);
bool ParseFirstIdLine(std::string_view rawLine, std::string& command, int32_t& value);

// The #DEFINE value of name in the current source file.
bool LookupDefine(std::string_view name, int32_t& value);

// Applies a #define @plugin line to PluginIdTable. False after an error; also false, silently,
// for a line of another shape.
bool ParsePluginDefine(std::string_view rawLine, int32_t lineNumber);

} // namespace tavrel
