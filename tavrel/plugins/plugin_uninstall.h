#pragma once
// Removing an installed plug-in: its files in the program folder and the level-editor folder,
// the actions that its installation.log records (files put back from their OLD_ backups, slot
// names given back), its plug-in folder and its record; its declarations and defines in
// script.txt become remarks.
#include "tavrel/plugins/plugin_install.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One action of an installation.log that an uninstall undoes.
struct LoggedAction {
    enum class Kind { Copy, Rename };
    Kind Type = Kind::Copy;
    std::string File;    // Copy: the plain file name
    std::string Folder;  // Copy: the target folder, "$TRLE$" expanded
    int32_t Slot = 0;    // Rename: the slot
    std::string OldName; // Rename: the name to give back
    size_t Line = 0;     // its line of the log, from 1
    std::string Text;    // that line as it stands
};

// The actions of an installation.log text, first line first. Lines are trimmed before they are
// split; short and unknown lines are left out, and so are COPY lines whose file is no plain
// name or whose folder lies outside the places an installation may write to.
std::vector<LoggedAction> ReadInstallationLog(std::string_view logText);

// Undoes the actions of an installation.log text for the plug-in folder `pluginFolder`, the last
// one first, so that each is undone on top of the state it made; each change is kept in `journal`
// first. Returns what could not be undone: the files that could not be deleted or put back from
// their OLD_ backups, the slots that could not get their old names, and the damaged lines (named
// with the log and the line).
std::vector<std::string> UndoInstallationLog(std::string_view logText, std::string_view pluginFolder,
                                             ChangeJournal& journal);

// Undoes the plug-in's installation.log, then deletes its files of the program and level-editor
// folders and removes its plug-in folder (asking once more when that fails). False when an
// action of the log could not be undone (shown): every action undone is then taken back and
// nothing is deleted, so the plug-in stays installed, with its log for another uninstall.
// `filesLeft` receives the plug-in's files of the program and level-editor folders that could
// not be deleted, for the user to remove.
bool RemovePluginFiles(std::string_view name, std::vector<std::string>& filesLeft);

// The question that ends an uninstall: removed, restart now? When files of the plug-in could not
// be deleted it names them instead of telling the plug-in removed.
std::string DescribeUninstallEnd(std::string_view name, const std::vector<std::string>& filesLeft);

// Drops the record at `index` from the plug-in table; the later ones move down by one.
void RemovePluginRecord(int32_t index);

// The script text with every line that names the plug-in as a whole word in a "#define" or
// "Plugin=" line (comments left out) turned into a remark; every line ends with CR LF.
std::string CommentOutPluginLines(std::string_view scriptText, std::string_view name);

// Rewrites <TRLE>\script\script.txt so; False when it is missing or cannot be written (shown).
// `newText` receives the text written.
bool CommentOutPluginDeclarations(std::string_view name, std::string& newText);

} // namespace tavrel
