#pragma once
// The installed plug-ins: one record per plug-in, built at start-up from the button files
// "plugin*.btn" of the program folder and shown on the Plugins tab. A record's index in the
// table is the plug-in's index everywhere else (item data of the tab's list, the swap file).
//
// Each plug-in has a folder <program>\<name> holding its package as installed, a button file
// <name>.btn (one copy in the program folder, which is the one read, and one in the plug-in
// folder) and optionally <name>.txt in its folder, the long information.
#include "tavrel/frame/frame_progress.h"
#include "tavrel/frame/plugin_state.h"
#include "tavrel/plugins/plugin_declarations.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kDefaultPluginLogoName = "def_plugin_logo.jpg";
// The Plugins tab has this many buttons; a plug-in's further buttons are kept but not shown.
inline constexpr int kPluginButtonSlots = 8;

// <program>\def_plugin_logo.jpg.
std::string DefaultPluginLogoPath();

// A plug-in name becomes a folder name and a field of a script line, so only plain names are
// taken: letters, digits, "_", "-" and "." (not first or last), at most 100 characters.
// "" for such a name, otherwise the reason it is refused.
std::string CheckPluginName(std::string_view name);
// A character that CheckPluginName takes in a name.
bool IsPluginNameChar(unsigned char c);

// Loads the record of the plug-in `name` into the table: makes its folder when missing (with a
// copy of the program folder's button file), reads the button file <program>\<name>.btn (a
// missing one gives a record without buttons) and the long information. The record replaces the
// one of the same name (without regard to case), as after an update, in its place; otherwise it
// is appended. A name that CheckPluginName refuses is shown and adds nothing; the result is then
// False.
bool LoadPluginRecord(std::string_view name);

// Start-up: empties the table and loads a record for every "plugin*.btn" of the program folder,
// in the order of the listing. `step` receives the progress text when there are any.
void LoadPluginTable(const StepFn& step = {});

struct StartupHooks;
// Gives start-up the table: how it empties it, loads a record and names the plug-ins listed.
void InstallPluginTableHooks(StartupHooks& hooks);

} // namespace tavrel
