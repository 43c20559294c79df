#pragma once
// The button file <name>.btn of a plug-in: lines of fields separated by "#", the first field a
// tag (any case). NAME#text gives the short information, LOGO#picture the logo,
// BUTTON#caption#program[#arguments] a button that starts a program of the plug-in and
// BUTTON#caption#OPEN#document a button that opens one of its documents. COPY and OBJ_RENAME
// lines are install actions and are skipped here.
//
// Every file a line names must lie inside the plug-in folder: a name that leaves it (an absolute
// path, a drive, "..", or a link pointing out) is refused like a missing file.
#include "tavrel/plugins/plugin_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The lines of a text file as a line reader gives them: ended by CR LF, LF or CR; a last line
// without an end counts, an end at the very end of the text adds no empty line.
std::vector<std::string> SplitIntoLines(std::string_view text);

// Applies one line of a button file to `record` (files it names are looked for in `folder`).
// False with the error text in `error` for a faulty line, which then changes nothing.
// Lines with fewer than two fields and install actions are accepted and change nothing.
bool ApplyButtonFileLine(std::string_view line, std::string_view folder, PluginRecord& record,
                         std::string& error);

// Resets the short information, logo and buttons of `record` and fills them from the button
// file `file`. Every faulty line is shown in its own message box and skipped. A missing file
// leaves the record reset. Always True.
bool ReadPluginButtons(std::string_view file, std::string_view folder, PluginRecord& record);

// The full path of `name`, a file named by a button file, inside `folder`; False when the name
// leaves the folder (absolute, with a drive or a "..", or through a symbolic link).
bool ResolvePluginFile(std::string_view folder, std::string_view name, std::string& path);

} // namespace tavrel
