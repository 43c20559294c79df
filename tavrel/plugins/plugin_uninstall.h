#pragma once
// Removing an installed plug-in: its files in the program folder and the level-editor folder,
// the actions that its installation.log records (files put back from their OLD_ backups, slot
// names given back), its plug-in folder and its record; its declarations and defines in
// script.txt become remarks.
#include "tavrel/plugins/plugin_door.h"
#include "tavrel/plugins/plugin_install.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Undoes the actions of an installation.log for the plug-in folder `pluginFolder`, the last one
// first, so that each is undone on top of the state it made; each change goes through the door
// KeepWhatIsNotThePlugins first. Returns what could not be undone: the files that could not be deleted or put
// back from their OLD_ backups (each named where it lies past the user's links, with the system's reason) and
// the slots that could not get their old names. `log` holds every action of the log: a backup goes
// back with the last line of its file's name there (HoldsTheBackup).
std::vector<std::string> UndoInstallationLog(const std::vector<LoggedAction>& actions,
                                             const std::vector<LoggedAction>& log,
                                             std::string_view pluginFolder, ChangeJournal& journal,
                                             std::vector<KeptOriginal>& keptApart);

// A file of the plug-in that could not be deleted, and the reason the system gave. Or, with
// `KeptCopies`, the folder NOT_PUT_BACK of the plug-in folder, which stays on purpose: the names of
// what it holds, the only copies of the user's files that a take-back could not put back.
// With `Users`, the plug-in folder, which stays for what the user put in it: `Reason` names it.
struct FileNotDeleted {
    std::string Path;
    std::string Reason;
    std::vector<KeptCopy> KeptCopies;
    bool Users = false;
};

// The level-editor folder that the plug-in's installation.log records, when that folder no longer
// exists; "" otherwise. The uninstall of such a plug-in touches no level-editor folder.
std::string MissingInstallFolder(std::string_view name);

// The box of an uninstall that cannot go on: what it comes to (nothing removed), then the damaged
// lines of the log (`damaged`, from DescribeDamagedLines, or "") and what else stops it.
std::string DescribeUninstallRefusal(std::string_view name, std::string_view pluginFolder,
                                     std::string_view damaged, const std::vector<std::string>& failed);

// Reads the plug-in's installation.log and checks every line and every OLD_ backup of its folder,
// then undoes the log, deletes its files of the program and level-editor folders and removes its
// plug-in folder (asking once more when that fails and a second try may succeed). A plug-in folder
// that holds copies kept for the user (NOT_PUT_BACK) stays with them, named in `filesLeft`. False when a line
// of the log cannot be carried out, a backup is put back by no line, or an action could not be undone
// (shown): nothing is deleted then, every action undone is taken back, and the plug-in stays installed with
// its log for another uninstall. `filesLeft` receives the plug-in's files of the program and level-editor
// folders that could not be deleted, for the user to remove. When the level-editor folder the log records no
// longer exists, it asks whether to remove the plug-in's files of the program folder only (False on No).
// For a log that records no level-editor folder, the originals of the files that did not hold the
// plug-in's files, which were not put back, are kept apart and go into `keptApart` when given.
bool RemovePluginFiles(std::string_view name, std::vector<FileNotDeleted>& filesLeft,
                       std::vector<KeptOriginal>* keptApart = nullptr);

// Deletes the log at the end of an uninstall: "" when done, else the system's reason. Tests that
// run as root put another in its place to have a log that cannot be deleted; nullptr puts back
// the real one.
using LogRemover = std::string (*)(const std::string& log);
void SetLogRemover(LogRemover remover);

// The question that ends an uninstall: removed, restart now? When files of the plug-in could not
// be deleted it names them, each with the reason, instead of telling the plug-in removed; a folder
// of copies kept for the user is named with what it holds, as the only copies of the user's files.
// A `scriptLeft` (the script file whose declarations could not be made remarks) is named too, and
// so is every original kept apart (`keptApart`).
std::string DescribeUninstallEnd(std::string_view name, const std::vector<FileNotDeleted>& filesLeft,
                                 std::string_view scriptLeft = {},
                                 const std::vector<KeptOriginal>& keptApart = {});

// Drops the record at `index` from the plug-in table; the later ones move down by one.
void RemovePluginRecord(int32_t index);

// The script text with every line that names the plug-in as a whole word in a "#define" or
// "Plugin=" line (comments left out) turned into a remark; every line ends with CR LF.
std::string CommentOutPluginLines(std::string_view scriptText, std::string_view name);

// True when a line of the script would be turned into a remark so: the script declares the plug-in.
bool DeclaresPlugin(std::string_view scriptText, std::string_view name);

// Rewrites <TRLE>\script\script.txt so, as it stands once the save holds its lock; False when it is
// missing or cannot be written (shown). `newText` receives the text written, "" where the script
// declares none of the plug-in (it is left as it is); `written` the stamp of the file as written.
bool CommentOutPluginDeclarations(std::string_view name, std::string& newText, FileStamp& written);

} // namespace tavrel
