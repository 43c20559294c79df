#pragma once
// The "Plugin=" declarations of the level script and the identifiers of the installed plug-ins.
//
// A level script uses a plug-in only when the "[Options]" section of script.txt declares it with
// a line "Plugin=" id, name, third field. The declarations are read at start-up, before every
// build and by the doctor; at start-up every installed plug-in that has no declaration gets the
// first free identifier, its declaration line in script.txt and its name in the "[ExtraQV]"
// section of each game language file.
#include "tavrel/frame/plugin_state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where ReadPluginDeclarations takes the script from.
enum class DeclarationSource {
    ScriptFile, // script.txt of the current level-editor folder, as saved
    Editor,     // the text of the script editor, as edited
};

// What one line of a script is to the declaration reader.
enum class DeclarationLine {
    Other,       // not a declaration
    Declaration, // a valid declaration, given in `declaration`
    Faulty,      // a faulty declaration; `error` holds the message to show
};

// Reads one line as written in the script (comments are cut here).
DeclarationLine ParseDeclarationLine(std::string_view line, PluginDeclaration& declaration,
                                     std::string& error);

inline constexpr std::string_view kTempLastScriptName = "temp_lastscript.txt";

// script.txt of the current level-editor folder ("" when no folder is set).
std::string LevelScriptPath();

// Replaces the declarations of the program's state by those of the level script. From the
// editor, `editorText` is first saved as temp_lastscript.txt in the program folder and that file
// is read. Every faulty declaration line is shown in its own message box and left out.
void ReadPluginDeclarations(DeclarationSource source, std::string_view editorText = {});

// The identifier of the plug-in `name`: its declared identifier, or else the first free one,
// which is then declared in script.txt (after its "[Options]" line) and entered in the
// "[ExtraQV]" section of every game language file. `fallback` is returned when script.txt
// cannot be read or the name cannot stand in a script line; no file is changed then.
// ReadPluginDeclarations(ScriptFile) must have run before.
int32_t GetPluginId(std::string_view name, int32_t fallback);

} // namespace tavrel
