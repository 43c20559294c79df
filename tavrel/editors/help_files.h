#pragma once
// Help files: the descriptions of the new and old script commands and of the OCB codes of the
// object slots, shown by the Reference tab and the script editor's syntax tool tip. Each file
// holds entries opened by a line with "#START_TAG#=" followed by the entry's tag; the lines up to
// the next such line are the entry's text. The user may override entries with a file of the same
// name prefixed "My_" in the same folder; plug-ins add OCB texts of their own.
#include "tavrel/frame/help_sound_tables.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/startup_hooks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kHelpNewCommandsFile = "help_new_script_command.txt";
inline constexpr std::string_view kHelpOldCommandsFile = "help_old_script_command.txt";
inline constexpr std::string_view kHelpOcbFile = "help_ocb_list.txt";
inline constexpr std::string_view kHelpStartMarker = "#START_TAG#=";

// A help text trimmed of blanks, TABs and line breaks at both ends: every line of an entry's text
// ends in CR LF, so a text of blank lines counts as empty.
std::string TrimHelpText(std::string_view text);

// Parses the text of a help file (CR LF or LF lines) into `table`, replacing what it held.
void ParseHelpText(std::string_view text, HelpTable& table);

// Reads a help file into `table`. A missing file is shown ("ERROR: cann't find file: ") and gives
// false; so does one that exists but cannot be read ("ERROR trying to load file: ").
bool ReadHelpFile(std::string_view path, HelpTable& table);

// Reads the override "My_" + the file name of `path`, in the same folder, into `overrideTable`;
// when there is none the table is emptied and the result is false (silently).
bool ReadHelpOverrideFile(std::string_view path, HelpTable& overrideTable);

// The override's trimmed text for `tag` (the first entry whose tag equals it without regard to
// case decides) when it is not blank; otherwise `defaultText`.
std::string GetHelpOverrideText(const HelpTable& overrideTable, std::string_view tag,
                                std::string_view defaultText);

// Appends an entry with an empty text for every plug-in OCB tag the table does not have, so that
// slots only plug-ins describe get a row too. Plug-ins and their entries in table order.
void AddPluginOcbTags(HelpTable& table, const std::vector<PluginConstants>& plugins);

// Sorts entries 1 to Count() - 1 by tag, without regard to case, ascending; entry 0 stays.
void SortHelpTable(HelpTable& table);

// The OCB text of `tag` with the plug-ins' texts before the standard one: the newest plug-in
// (the last of the table) first, each block headed "FROM: " + its name; when both plug-in texts
// and a standard text exist, the heading "STANDARD OCBs:" separates them.
std::string MergePluginOcbTexts(const std::vector<PluginConstants>& plugins, std::string_view tag,
                                std::string_view standard);

// The entries of a help file of the program folder with the override texts applied (tags and
// texts trimmed), for the folder loader's syntax lists. The shared tables of the state are the
// work tables. False when the file is missing or unreadable (already reported).
bool ReadHelpEntries(const std::string& helpFileName, std::vector<HelpEntry>& entries);

// Gives start-up's hooks the help-file and sound-list readers.
void InstallHelpFileHooks(StartupHooks& hooks);

// The program folder's path of a help file.
std::string HelpFilePath(std::string_view helpFileName);

} // namespace tavrel
