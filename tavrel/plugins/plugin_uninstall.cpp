#include "tavrel/plugins/plugin_uninstall.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_changes.h"
#include "tavrel/plugins/plugin_door.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

namespace tavrel {

namespace {

LogRemover g_logRemover = nullptr;

} // namespace

std::vector<std::string> UndoInstallationLog(const std::vector<LoggedAction>& actions,
                                             const std::vector<LoggedAction>& log,
                                             std::string_view pluginFolder, ChangeJournal& journal,
                                             std::vector<KeptOriginal>& keptApart) {
    const SlotRenamesOfOneStep step;
    std::vector<std::string> failed;
    // A slot the user named otherwise since loses that name: the files that hold it are kept first.
    std::map<int32_t, std::string> given;
    for (const LoggedAction& action : actions)
        if (action.Type == LoggedAction::Kind::Rename) given[action.Slot] = action.NewName;
    if (const std::string why = KeepUsersSlotNames(journal, given, keptApart); !why.empty()) return {why};
    // The last change first: a slot renamed twice ends at its first name, a file copied over
    // twice at its content from before the installation.
    for (auto at = actions.rbegin(); at != actions.rend(); ++at) {
        const LoggedAction& action = *at;
        if (action.Type == LoggedAction::Kind::Rename) {
            // RenameObjectSlot shows its own failure.
            if (!journal.KeepSlotNames() || !RenameObjectSlot(action.Slot, action.OldName))
                failed.push_back("slot " + std::to_string(action.Slot) + " back to " + action.OldName);
            continue;
        }
        const std::string target = JoinPath(action.Folder, action.File);
        // Of a file copied into two folders the backup is the last line's: an earlier line's file only goes.
        const std::string backup = HoldsTheBackup(log, action)
                                       ? JoinPath(pluginFolder, std::string(kBackupPrefix) + action.File)
                                       : std::string();
        // The place that refuses is the file behind the user's links, as the system spells it.
        const std::string real = platform::PathBehindLinks(target);
        if (const std::string why =
                UndoCopy(journal, target, JoinPath(pluginFolder, action.File), action.Sum, backup, keptApart);
            !why.empty())
            failed.push_back(real + " (" + why + ")");
    }
    return failed;
}

namespace {

// What stands in a folder, each entry by its name; a link of the user's also by the file it leads
// to, a folder said to be one. "" for an empty folder. The entries `besides` are left out.
// With `usersOnly`, only the links and folders: no step makes one in the plug-in folder, so each is
// the user's.
std::string ListLeftInFolder(const std::string& folder, const std::vector<std::string>& besides = {},
                             bool usersOnly = false) {
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, entries);
    std::string text;
    for (const platform::DirEntry& entry : entries) {
        if (std::find(besides.begin(), besides.end(), entry.name) != besides.end()) continue;
        if (usersOnly && !entry.isSymlink && !entry.isFolder) continue;
        text += (text.empty() ? "" : ", ") + entry.name;
        if (entry.isSymlink)
            text += " (a link to " + platform::PathBehindLinks(JoinPath(folder, entry.name)) + ")";
        else if (entry.isFolder)
            text += " (a folder)";
    }
    return text;
}

// Removes the plug-in folder once its files are gone: "" when done (or already gone), else the
// system's reason and what is left in it (what is not the plug-in's to delete: a link or a folder
// of the user's), so that the user knows what keeps it.
std::string RemoveFolderSaysWhy(const std::string& folder, const std::vector<std::string>& yours = {}) {
    const std::string why = RemoveEmptyFolder(folder);
    if (why.empty()) return {};
    const std::string left = ListLeftInFolder(folder, yours);
    return why + (left.empty() ? std::string() : "; left in it: " + left);
}

// Removes the plug-in folder once its files are gone; what could not be removed goes into
// `filesLeft`. Copies that a take-back kept in it are the only copies of the user's files: their
// folder stays, with the plug-in folder, and is named with what it holds; no try can remove them.
// Otherwise, with `askAgain`, a folder that stays is asked about once more, for the user may take
// out what keeps it. The user's files `yours` that stay in it are named apart, not as what is left.
void RemovePluginFolder(const std::string& name, const std::string& folder, bool askAgain,
                        std::vector<FileNotDeleted>& filesLeft, const std::vector<std::string>& yours = {}) {
    // Copies kept for this plug-in where its folder could not take them are named too.
    const std::string shared = JoinPath(platform::ProgramFolder(), kNotPutBackFolder);
    if (std::vector<KeptCopy> copies = ListKeptCopies(shared, name); !copies.empty())
        filesLeft.push_back({platform::ProgramPath(platform::NativePath(shared)), {}, std::move(copies)});
    const std::string kept = JoinPath(folder, kNotPutBackFolder);
    // One that is a link of the user's keeps no copy of the steps': it is named with what else is left.
    const bool usersLink = std::filesystem::is_symlink(platform::NativePath(kept));
    // An empty one keeps nothing.
    std::vector<KeptCopy> copies = usersLink ? std::vector<KeptCopy>() : ListKeptCopies(kept);
    if (copies.empty() && !usersLink) {
        RemoveEmptyKeptCopies(kept);
    }
    if (!usersLink && FolderExists(kept)) {
        filesLeft.push_back({platform::ProgramPath(platform::NativePath(kept)), {}, std::move(copies)});
        // What else keeps the folder is the user's, named as when there are no copies.
        std::vector<std::string> besides = yours;
        besides.emplace_back(kNotPutBackFolder);
        if (const std::string others = ListLeftInFolder(folder, besides); !others.empty())
            filesLeft.push_back(
                {folder, "besides " + std::string(kNotPutBackFolder) + ": " + others, {}, true});
        return;
    }
    std::string why = RemoveFolderSaysWhy(folder, yours);
    // A folder that only the user's files keep is named with them.
    if (why.empty() || (!yours.empty() && ListLeftInFolder(folder, yours).empty())) return;
    // A link or folder of the user's keeps it: no try removes the folder until the user takes them out,
    // and the plug-in's own files left in it are named already.
    if (const std::string usersLeft = ListLeftInFolder(folder, yours, true); !usersLeft.empty()) {
        filesLeft.push_back({folder, usersLeft, {}, true});
        return;
    }
    if (askAgain) {
        platform::Ui().DoEvents();
        if (platform::Ui().Message(GetUiText(645, name, platform::ProgramFolder(), "ERROR: " + why),
                                   platform::MsgButtons::YesNo,
                                   platform::MsgIcon::Question) == platform::MsgResult::Yes)
            why = RemoveFolderSaysWhy(folder, yours);
        if (why.empty()) return;
    }
    // Every file of the plug-in is gone when it asks: what keeps the folder then is the user's.
    filesLeft.push_back({folder, why, {}, askAgain && !ListLeftInFolder(folder).empty()});
}

// The slots the log renamed, each with the name the plug-in gave it last and the one it had before
// the first installation, when Wad Merger's files that hold them are there: once the log is gone
// nothing else records them. "" when there are none.
std::string SlotsLeftRenamed(const std::vector<LoggedAction>& actions) {
    std::map<int32_t, std::pair<std::string, std::string>> slots; // slot: first old name, last new name
    for (const LoggedAction& action : actions)
        if (action.Type == LoggedAction::Kind::Rename)
            slots.try_emplace(action.Slot, action.OldName, action.NewName).first->second.second =
                action.NewName;
    std::erase_if(slots, [](const auto& slot) { return slot.second.first == slot.second.second; });
    const SlotNameFiles files = FindSlotNameFiles();
    std::string holders;
    for (const std::string* path : {&files.MergerHeader, &files.Names})
        if (!path->empty() && FileExists(*path))
            holders += (holders.empty() ? "\"" : " and \"") + *path + "\"";
    if (slots.empty() || holders.empty()) return {};
    std::string text = "Wad Merger's " + holders +
                       " keep the names the plugin gave these slots, and no record is left to undo them: "
                       "give them back their old names by hand:";
    for (const auto& [slot, names] : slots)
        text +=
            "\r\n\tslot " + std::to_string(slot) + ": " + names.second + ", before the plugin " + names.first;
    return text;
}

// Deletes the files (kept through the door before); each that cannot be deleted is named in
// `filesLeft` for the user to remove. A file of the plug-in folder `folder` that was the user's (kept
// apart as what it held) stays the user's, in its place: it is named once, with the folder that
// stays for it, never among the plug-in's files. The names of those that stay.
std::vector<std::string> DeleteNamingWhatStays(const std::string& folder,
                                               const std::vector<std::string>& files,
                                               const std::vector<KeptOriginal>& keptApart,
                                               std::vector<FileNotDeleted>& filesLeft) {
    std::vector<std::string> yours;
    std::string reasons;
    for (const std::string& file : files) {
        const std::string why = DeleteKeptFile(file);
        if (why.empty()) continue;
        const std::string native = platform::NativePath(file);
        const bool users =
            platform::NativePath(GetFileFolder(file)) == platform::NativePath(folder) &&
            std::any_of(keptApart.begin(), keptApart.end(), [&native](const KeptOriginal& kept) {
                return kept.What == KeptOriginal::Kind::Current &&
                       platform::NativePath(kept.Target) == native;
            });
        if (!users) {
            filesLeft.push_back({platform::ProgramPath(native), why});
            continue;
        }
        yours.push_back(GetFileName(file));
        reasons += (reasons.empty() ? "" : "; ") + GetFileName(file) + ", which cann't be deleted: " + why;
    }
    if (!yours.empty()) filesLeft.push_back({folder, reasons, {}, true});
    return yours;
}

// A file of the plug-in folder but its log and backups, through the door: the plug-in's where the
// log shows its content; any other is the user's and is kept apart, under a log that lists none of
// the folder's files too. "" when it may be deleted; else why not.
std::string KeepPluginFolderFile(ChangeJournal& journal, const std::string& file, const InstallationLog& log,
                                 std::vector<KeptOriginal>& keptApart) {
    return KeepFolderFileNotShownOwn(journal, file,
                                     ShownFolderFileSums(GetFileName(file), log.Files, log.Actions), {},
                                     keptApart, log.Files.empty());
}

// Each file of the plug-in folder through the door before the uninstall changes anything: the
// backups are kept for a take-back, any other file as KeepPluginFolderFile keeps it. What could
// not be kept, each named with the reason.
std::vector<std::string> KeepPluginFolderFiles(ChangeJournal& journal, const std::string& folder,
                                               const InstallationLog& log,
                                               std::vector<KeptOriginal>& keptApart) {
    std::vector<std::string> failed;
    long count = 0;
    for (const std::string& file : ListFiles(folder, "*", count)) {
        const std::string name = GetFileName(file);
        if (platform::EqualsNoCase(name, kInstallationLogName)) continue;
        std::string why;
        if (!platform::StartsWithNoCase(name, kBackupPrefix))
            why = KeepPluginFolderFile(journal, file, log, keptApart);
        else if (!journal.Keep(file, &why))
            why = "cann't keep a copy of it to put it back should the step fail: " + why;
        if (!why.empty())
            failed.push_back(platform::ProgramPath(platform::NativePath(file)) + " (" + why + ")");
    }
    return failed;
}

// The plug-in's files of the program folder, for a plug-in whose level-editor folder is gone: after
// a question, its constants, button and OCB files and its plug-in folder go; the files of every
// level-editor folder stay as they are. False on No (nothing changed).
bool RemoveFromProgramFolderOnly(const std::string& name, const std::string& gone, const std::string& folder,
                                 const InstallationLog& log, std::vector<FileNotDeleted>& filesLeft,
                                 std::vector<KeptOriginal>& keptApart) {
    const std::vector<LoggedAction>& actions = log.Actions;
    const std::string program = platform::ProgramFolder();
    // Only the files that are there are named.
    std::vector<std::string> files;
    std::string own;
    // A link of the user's there is moved apart as it is, as the uninstall moves it.
    std::vector<std::string> links;
    std::string linked;
    for (const std::string_view kind : kProgramFolderPluginKinds) {
        const std::string file = name + std::string(kind);
        std::error_code ec;
        if (std::filesystem::is_symlink(platform::NativePath(JoinPath(program, file)), ec)) {
            linked += (linked.empty() ? "" : ", ") + file;
            links.push_back(JoinPath(program, file));
            continue;
        }
        if (!FileExists(JoinPath(program, file))) continue;
        own += (own.empty() ? "its files in the program folder: " : ", ") + file;
        files.push_back(JoinPath(program, file));
    }
    const std::string slots = SlotsLeftRenamed(actions);
    // The backups may be the only copies of the user's files, should the folder be on a drive that
    // is only out of reach now: No is the default.
    const std::string question =
        "The plugin " + name + " was installed into the TRLE folder \"" + gone +
        "\", which no longer exists: its changes there cann't be undone.\r\n"
        "Remove it from Tavrel only? That deletes " +
        (own.empty() ? std::string() : own + " and ") + "its files in its folder \"" + folder +
        "\" with the installation.log; the original files (OLD_...) kept there, and what is not the "
        "plugin's in its files, are kept in \"" +
        JoinPath(folder, kNotPutBackFolder) + "\", which stays." +
        (linked.empty()
             ? std::string()
             : " Your links " + linked +
                   " in the program folder, which would bring the plugin back at the next start, are "
                   "moved there as they are; what they lead to stays as it is.") +
        " The files of the TRLE folders stay as they are.\r\n" +
        (slots.empty() ? std::string() : slots + "\r\n") +
        "If that folder is only out of reach (on a drive that is not connected now), choose No, "
        "connect it and uninstall the plugin again.";
    if (platform::Ui().Message(question, platform::MsgButtons::YesNo, platform::MsgIcon::Question, {}, 2) !=
        platform::MsgResult::Yes)
        return false;
    ChangeJournal journal;
    journal.KeepLeftFilesIn(folder);
    // What is the user's goes apart first. Where any of it cannot be kept, nothing is removed: a
    // file of the user's left under the plug-in's name would list or load the plug-in again.
    std::vector<std::string> deletable;
    std::vector<std::string> failed;
    const size_t keptBefore = keptApart.size();
    const auto cannot = [&failed](const std::string& file, const std::string& why) {
        failed.push_back(platform::ProgramPath(platform::NativePath(file)) + " (" + why + ")");
    };
    for (const std::string& link : links)
        if (const std::string why = MoveApartLinkThatBringsThePluginBack(journal, link, keptApart);
            !why.empty())
            cannot(link, why);
    for (const std::string& file : files) {
        const std::string why =
            KeepWhatIsNotThePlugins(journal, file, JoinPath(folder, GetFileName(file)), {}, keptApart);
        if (why.empty())
            deletable.push_back(file);
        else
            cannot(file, why);
    }
    long count = 0;
    if (FolderExists(folder))
        for (const std::string& file : ListFiles(folder, "*", count)) {
            const std::string fileName = GetFileName(file);
            // The log goes last, below, or is marked as undone.
            if (platform::EqualsNoCase(fileName, kInstallationLogName)) continue;
            if (!platform::StartsWithNoCase(fileName, kBackupPrefix)) {
                if (const std::string why = KeepPluginFolderFile(journal, file, log, keptApart); !why.empty())
                    cannot(file, why);
                else
                    deletable.push_back(file);
                continue;
            }
            // The original of a file of the gone folder: the only copy of it the user has.
            std::string target = JoinPath(gone, fileName.substr(kBackupPrefix.size()));
            for (const LoggedAction& action : actions)
                if (action.Type == LoggedAction::Kind::Copy &&
                    platform::EqualsNoCase(action.File, fileName.substr(kBackupPrefix.size())))
                    target = JoinPath(action.Folder, action.File);
            std::string why;
            if (const std::string copy = journal.KeepApart(target, file, &why); !copy.empty()) {
                keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
                deletable.push_back(file);
            } else {
                cannot(file, "the original it keeps " + why);
            }
        }
    // An undone log is never used again: it goes, or, where it cannot be deleted, is marked, as the
    // uninstall does.
    const std::string logPath = JoinPath(folder, kInstallationLogName);
    std::string logLeft;
    if (failed.empty() && FileExists(logPath)) {
        std::string why;
        if (!journal.Keep(logPath, &why))
            failed.push_back(logPath +
                             " (cann't keep a copy of it to put it back should the step fail: " + why + ")");
        else if (!(logLeft = DeleteKeptFile(logPath)).empty() && !log.Undone)
            if (const std::string mark = MarkLogUndone(logPath, log.TrleFolder); !mark.empty())
                failed.push_back(logPath + " cann't be deleted (" + logLeft + ") nor marked as undone (" +
                                 mark + "): a later installation would take it for its own");
    }
    if (!failed.empty()) {
        keptApart.resize(keptBefore);
        std::string text = DescribeUninstallRefusal(name, folder, {}, failed);
        const std::string left = DescribeNotTakenBack(journal.TakeBack());
        if (!left.empty()) text += "\r\n" + left;
        platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    if (!logLeft.empty())
        filesLeft.push_back({logPath, logLeft + "; it is marked as undone and is never used again"});
    const std::vector<std::string> yours = DeleteNamingWhatStays(folder, deletable, keptApart, filesLeft);
    RemovePluginFolder(name, folder, false, filesLeft, yours);
    return true;
}

} // namespace

namespace {

bool IsLoggedTarget(const std::vector<LoggedAction>& actions, const std::string& path) {
    return std::any_of(actions.begin(), actions.end(), [&path](const LoggedAction& action) {
        return action.Type == LoggedAction::Kind::Copy &&
               platform::NativePath(JoinPath(action.Folder, action.File)) == platform::NativePath(path);
    });
}

bool RemovePluginFilesKeeping(std::string_view name, std::vector<FileNotDeleted>& filesLeft,
                              std::vector<KeptOriginal>& keptApart);

// A file of this plug-in's log whose place another installed plug-in took since: this plug-in's
// line and where its file stands among theirs.
struct PlacedOver {
    LoggedAction action;
    FileLayer layer;
};

// The COPY lines among `actions` whose file does not stand on top of the other plug-ins' files of
// the same place: the uninstall leaves that place as it is and mends the chain of backups instead.
std::vector<PlacedOver> FilesPlacedOverByOthers(const std::vector<LoggedAction>& actions,
                                                std::string_view name, const std::string& pluginFolder) {
    std::vector<PlacedOver> found;
    for (const LoggedAction& action : actions) {
        if (action.Type != LoggedAction::Kind::Copy) continue;
        FileLayer layer = FindFileLayer(name, pluginFolder, action);
        if (layer.What != FileLayer::Kind::Top) found.push_back({action, std::move(layer)});
    }
    return found;
}

// Takes this plug-in's file out of the chain of a place it does not stand on top of. Below another
// plug-in, whose backup holds this plug-in's file, that backup gets what stood below this plug-in
// (or goes, where nothing stood there), so that the other's uninstall puts that back. Where the
// user wrote over this plug-in's file, the user's content above stays, and what stood below is
// kept apart and named where it is the user's. "" when done.
std::string HandOnOriginal(ChangeJournal& journal, const std::string& pluginFolder, const PlacedOver& over,
                           std::vector<KeptOriginal>& keptApart) {
    const std::string mine = JoinPath(pluginFolder, std::string(kBackupPrefix) + over.action.File);
    if (over.layer.What == FileLayer::Kind::Below) {
        if (FileExists(mine)) return KeepAndCopy(journal, mine, over.layer.AboveBackup);
        std::string why;
        if (!journal.Keep(over.layer.AboveBackup, &why)) return why;
        return DeleteKeptFile(over.layer.AboveBackup);
    }
    if (!FileExists(mine)) return {};
    // A plug-in's file below goes with the backup: its plug-in keeps its own copy.
    const std::string sum = FileContentSum(mine);
    long count = 0;
    for (const std::string& folder : ListSubfolders(platform::ProgramFolder(), count)) {
        const std::string log = JoinPath(folder, kInstallationLogName);
        if (platform::EqualsNoCase(GetFileName(folder), GetFileName(pluginFolder))) continue;
        const InstallationLog read = ReadInstallationLogFile(log);
        if (!read.Unreadable.empty()) return read.Unreadable;
        for (const LoggedAction& other : read.Actions)
            if (!read.Undone && other.Type == LoggedAction::Kind::Copy && other.Sum == sum &&
                platform::NativePath(JoinPath(other.Folder, other.File)) ==
                    platform::NativePath(JoinPath(over.action.Folder, over.action.File)))
                return {};
    }
    const std::string target = JoinPath(over.action.Folder, over.action.File);
    std::string why;
    const std::string copy = journal.KeepApart(target, mine, &why);
    if (copy.empty()) return why;
    keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
    return {};
}

// A place this plug-in's file stood on top of and that its uninstall has put back: a backup of
// another installed plug-in that still holds this plug-in's file would bring it back at that
// plug-in's uninstall. It gets this plug-in's original instead, or goes where this plug-in had none
// (nothing stood there before it). Where the original is that plug-in's own file, the two backups
// hold each other's files, and nothing tells that one from a copy the user made of this plug-in's
// file before that plug-in came: the backup is left as it is. "" when done.
std::string HandOnToBackupsAbove(ChangeJournal& journal, std::string_view name,
                                 const std::string& pluginFolder, const LoggedAction& action,
                                 const std::vector<LoggedAction>& log, std::string& failedBackup) {
    const std::string mine = HoldsTheBackup(log, action)
                                 ? JoinPath(pluginFolder, std::string(kBackupPrefix) + action.File)
                                 : std::string();
    const bool original = !mine.empty() && FileExists(mine);
    const std::string originalSum = original ? FileContentSum(mine) : std::string();
    for (const OthersBackup& other : OtherBackupsHolding(name, pluginFolder, action)) {
        failedBackup = other.Backup;
        if (original && originalSum == other.OwnSum) continue;
        if (original) {
            if (const std::string why = KeepAndCopy(journal, mine, other.Backup); !why.empty()) return why;
            continue;
        }
        std::string why;
        if (!journal.Keep(other.Backup, &why)) return why;
        if (why = DeleteKeptFile(other.Backup); !why.empty()) return why;
    }
    return {};
}

} // namespace

std::string MissingInstallFolder(std::string_view name) {
    const std::string log = JoinPath(JoinPath(platform::ProgramFolder(), name), kInstallationLogName);
    // A log that cannot be read tells of no folder: the uninstall refuses it, naming it.
    const InstallationLog read = ReadInstallationLogFile(log);
    return read.TrleFolder.empty() || FolderExists(read.TrleFolder) ? std::string() : read.TrleFolder;
}

std::string DescribeUninstallRefusal(std::string_view name, std::string_view pluginFolder,
                                     std::string_view damaged, const std::vector<std::string>& failed) {
    // What it comes to first: the list below it can be long.
    std::string text = "ERROR: cann't undo the changes made by the plugin " + std::string(name) +
                       ". Nothing has been removed: the plugin stays installed, and its folder \"" +
                       std::string(pluginFolder) +
                       "\" keeps the original files (OLD_...) and the installation.log. Remove the causes "
                       "named here, then uninstall it again.";
    if (!damaged.empty()) text += "\r\n" + std::string(damaged);
    if (!failed.empty()) text += "\r\nWhat stops the uninstall:";
    for (const std::string& item : failed) text += "\r\n\t" + item;
    return text;
}

bool RemovePluginFiles(std::string_view name, std::vector<FileNotDeleted>& filesLeft,
                       std::vector<KeptOriginal>* keptApart) {
    std::vector<KeptOriginal> kept;
    const bool removed = RemovePluginFilesKeeping(name, filesLeft, kept);
    if (keptApart) *keptApart = std::move(kept);
    return removed;
}

namespace {

bool RemovePluginFilesKeeping(std::string_view name, std::vector<FileNotDeleted>& filesLeft,
                              std::vector<KeptOriginal>& keptApart) {
    // One box after the uninstall names its slot renames, as they came out of it.
    SlotRenamesOfOneStep renames("uninstall");
    const PluginStepWords words("uninstall the plugin again");
    const std::string program = platform::ProgramFolder();
    const std::string trle = PluginTrleFolder();
    const std::string n(name);
    const std::string folder = JoinPath(program, n);
    const std::string log = JoinPath(folder, kInstallationLogName);
    filesLeft.clear();
    keptApart.clear();
    const bool logFound = FileExists(log);
    const InstallationLog actions = ReadInstallationLogFile(log);
    if (!actions.Unreadable.empty()) {
        platform::Ui().Message(DescribeUninstallRefusal(n, folder, {}, {actions.Unreadable}),
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // A folder that no longer exists cannot be chosen: the way out touches no level-editor folder.
    if (!actions.TrleFolder.empty() && !FolderExists(actions.TrleFolder))
        return RemoveFromProgramFolderOnly(n, actions.TrleFolder, folder, actions, filesLeft, keptApart);
    // A plug-in is undone only in the level-editor folder it was installed into.
    if (const std::string other = CheckLogFolder(actions, n, "uninstall"); !other.empty()) {
        platform::Ui().Message(other, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    std::vector<std::string> ownFiles;
    for (const std::string_view kind : kProgramFolderPluginKinds)
        ownFiles.push_back(JoinPath(program, n + std::string(kind)));
    if (!trle.empty())
        for (const std::string_view kind : kTrleFolderPluginKinds)
            ownFiles.push_back(JoinPath(trle, n + std::string(kind)));
    // A file the user kept at the installation stays the user's: left as it is, asked nothing of.
    ownFiles = WithoutKeptFiles(ownFiles, actions.Kept);
    // So does a link of the user's under the plug-in's name, named; one that a start would follow to
    // list or load the plug-in again is moved apart as it is, below.
    std::vector<std::string> linksAway;
    std::erase_if(ownFiles, [&](const std::string& own) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(platform::NativePath(own), ec)) return false;
        if (BringsThePluginBack(own, n))
            linksAway.push_back(own);
        else
            LeaveUsersLink(own, keptApart);
        return true;
    });

    // Every line of the log is read and every backup accounted for before anything changes: a
    // line that cannot be carried out, or a backup that no line puts back, would cost the file
    // it keeps once the folder goes. The backups of an undone log are worth nothing.
    std::vector<std::string> failed;
    std::string damaged;
    if (!actions.Damaged.empty()) damaged = DescribeDamagedLines(log, actions.Damaged);
    // Which file stands on which is read from the other plug-ins' logs.
    if (!actions.Undone)
        for (const std::string& unreadable : UnreadableOtherLogs(n)) failed.push_back(unreadable);
    if (!actions.Undone)
        for (const std::string& backup : UnusedBackups(folder, actions.Actions))
            failed.push_back(backup +
                             " keeps a file that no line of the installation.log puts back: put it back "
                             "where it belongs and delete it, or add the COPY line that copied over it to "
                             "the log");
    // A log that records no folder is carried out only where the current folder shows that the
    // plug-in changed it: its other lines stay as they are, their originals kept apart.
    const bool unrecorded = logFound && actions.TrleFolder.empty() && !actions.Undone;
    VouchedLines lines{actions.Actions, {}};
    if (unrecorded) lines = SplitByWhatTheFolderShows(n, actions.Actions, folder);
    // The lines of a file the user kept are not undone: the original kept for it is kept apart.
    const std::vector<LoggedAction> vouched = WithoutKeptFiles(lines.Vouched, actions.Kept);
    std::vector<LoggedAction> leftAsTheyAre = lines.Unvouched;
    for (const LoggedAction& action : lines.Vouched)
        if (WithoutKeptFiles({action}, actions.Kept).empty()) leftAsTheyAre.push_back(action);
    lines.Vouched = vouched;
    // A file another installed plug-in placed over this one's stays that plug-in's, unasked.
    const std::vector<PlacedOver> placedOver =
        actions.Undone ? std::vector<PlacedOver>() : FilesPlacedOverByOthers(lines.Vouched, n, folder);
    std::erase_if(lines.Vouched, [&placedOver](const LoggedAction& action) {
        return std::any_of(placedOver.begin(), placedOver.end(),
                           [&action](const PlacedOver& over) { return over.action.Line == action.Line; });
    });
    // A file or slot changed since the installation is lost only when the user says so.
    if (damaged.empty() && failed.empty() && !actions.Undone &&
        !MayDiscardLaterChanges(PluginStep::Uninstall, n, lines.Vouched, folder, ownFiles, nullptr, nullptr,
                                unrecorded ? &lines.Unvouched : nullptr))
        return false;
    // The actions are undone next, and taken back again when one of them fails: the plug-in's
    // files, folder and record are deleted only once all of them were undone, so that a failure
    // leaves the plug-in installed and its log for another uninstall.
    ChangeJournal journal;
    journal.KeepLeftFilesIn(folder);
    if (damaged.empty() && failed.empty() && !journal.Ready())
        failed.push_back("(no folder for the copies that let the uninstall be taken back)");
    if (damaged.empty() && failed.empty() && !actions.Actions.empty())
        failed = UndoInstallationLog(lines.Vouched, actions.Actions, folder, journal, keptApart);
    for (const PlacedOver& over : placedOver)
        if (const std::string why = damaged.empty() && failed.empty()
                                        ? HandOnOriginal(journal, folder, over, keptApart)
                                        : std::string();
            !why.empty())
            failed.push_back((over.layer.What == FileLayer::Kind::Below
                                  ? over.layer.AboveBackup + " cann't take the original of "
                                  : JoinPath(folder, std::string(kBackupPrefix) + over.action.File) +
                                        " keeps the original of ") +
                             JoinPath(over.action.Folder, over.action.File) + " (" + why + ")");
    // What this plug-in put back, no other plug-in's backup brings back its file later.
    if (!actions.Undone)
        for (const LoggedAction& action : lines.Vouched) {
            if (!damaged.empty() || !failed.empty() || action.Type != LoggedAction::Kind::Copy) continue;
            std::string backup;
            if (const std::string why =
                    HandOnToBackupsAbove(journal, n, folder, action, actions.Actions, backup);
                !why.empty())
                failed.push_back(backup + " holds the file of the plugin " + n + " at " +
                                 JoinPath(action.Folder, action.File) + ", which it would bring back (" +
                                 why + ")");
        }
    // Under the plug-in's name in the program folder a file lists or loads the plug-in again at the
    // next start: what stands there for the user (an original put back, a file kept at the
    // installation) is kept apart instead, and the file goes.
    std::vector<std::string> away;
    // `putBack`: the file holds what its backup kept, which nothing shows to be the user's.
    const auto keepAway = [&](const std::string& file, bool putBack) {
        const bool named = std::any_of(
            kProgramFolderPluginKinds.begin(), kProgramFolderPluginKinds.end(), [&](std::string_view kind) {
                return platform::NativePath(file) ==
                       platform::NativePath(JoinPath(program, n + std::string(kind)));
            });
        if (!named || !FileExists(file)) return false;
        // A link of the user's goes apart as it is, below.
        if (std::filesystem::is_symlink(platform::NativePath(file))) {
            if (std::find(linksAway.begin(), linksAway.end(), file) == linksAway.end())
                linksAway.push_back(file);
            return true;
        }
        std::string why;
        std::string copy;
        if (!journal.Keep(file, &why))
            why = "cann't be read: " + why;
        else
            copy = journal.KeepApart(file, file, &why);
        if (copy.empty())
            failed.push_back(platform::ProgramPath(platform::NativePath(file)) +
                             " (it would bring the plugin back at the next start, and what it holds " + why +
                             ")");
        else
            keptApart.push_back(
                {file, copy, putBack ? KeptOriginal::Kind::PutBackAway : KeptOriginal::Kind::Away});
        away.push_back(file);
        return true;
    };
    // The plug-in's files named as the plug-in go by their names below: what is not the plug-in's
    // in them is kept first. Without the plug-in folder's copy nothing shows a file to be its own.
    for (const std::string& own : ownFiles) {
        if (!damaged.empty() || !failed.empty()) break;
        if (IsLoggedTarget(actions.Actions, own)) {
            // Put back from its backup above, a file of the plug-in's name stays: named, as the
            // plug-in's file it may be.
            if (!keepAway(own, true) && FileExists(own))
                keptApart.push_back({own, {}, KeptOriginal::Kind::PutBack});
            continue;
        }
        const std::string copy = JoinPath(folder, GetFileName(own));
        if (const std::string why = KeepWhatIsNotThePlugins(journal, own, copy, {}, keptApart); !why.empty())
            failed.push_back(platform::ProgramPath(platform::NativePath(own)) + " (" + why + ")");
    }
    for (const LoggedAction& file : actions.Kept)
        if (damaged.empty() && failed.empty()) keepAway(JoinPath(file.Folder, file.File), false);
    for (const std::string& link : linksAway)
        if (damaged.empty() && failed.empty())
            if (const std::string why = MoveApartLinkThatBringsThePluginBack(journal, link, keptApart);
                !why.empty())
                failed.push_back(platform::ProgramPath(platform::NativePath(link)) + " (" + why + ")");
    // The originals not put back outlast the plug-in folder's files.
    for (const LoggedAction& action : leftAsTheyAre) {
        const std::string backup = JoinPath(folder, std::string(kBackupPrefix) + action.File);
        if (!damaged.empty() || !failed.empty() || action.Type != LoggedAction::Kind::Copy ||
            !HoldsTheBackup(actions.Actions, action) || !FileExists(backup))
            continue;
        const std::string target = JoinPath(action.Folder, action.File);
        std::string why;
        if (const std::string copy = journal.KeepApart(target, backup, &why); !copy.empty()) {
            keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
        } else {
            failed.push_back(backup + " keeps the original of " + target + ", which is not put back, and " +
                             why);
        }
    }
    // The plug-in folder's files go with it: the user's among them are kept, after the files of the
    // other folders, whose copies thus keep their own names.
    if (damaged.empty() && failed.empty())
        failed = KeepPluginFolderFiles(journal, folder, actions, keptApart);
    // An undone log is never used again: it goes, or, where it cannot be deleted, is marked.
    std::string logLeft;
    if (damaged.empty() && failed.empty() && logFound) {
        logLeft = g_logRemover ? g_logRemover(log) : DeleteKeptFile(log);
        if (!logLeft.empty() && !actions.Undone) {
            if (const std::string why = MarkLogUndone(log, actions.TrleFolder); !why.empty())
                failed.push_back(log + " cann't be deleted (" + logLeft + ") nor marked as undone (" + why +
                                 "): a later installation would take it for its own");
        }
    }
    if (!damaged.empty() || !failed.empty()) {
        std::string text = DescribeUninstallRefusal(n, folder, damaged, failed);
        const std::string left = DescribeNotTakenBack(journal.TakeBack());
        renames.TakenBack(left.empty());
        if (!left.empty()) text += "\r\n" + left;
        platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    if (!logLeft.empty())
        filesLeft.push_back({log, logLeft + "; it is marked as undone and is never used again"});

    // A file of the plug-in left behind would still be used (the dll by the engine, the button
    // file lists the plug-in again at the next start): each is named to the user.
    const auto removeOwn = [&filesLeft](const std::string& path) {
        if (const std::string why = DeleteKeptFile(path); !why.empty())
            filesLeft.push_back({platform::ProgramPath(platform::NativePath(path)), why});
    };
    // A file of the plug-in's name that the log names is the user's, put back above.
    for (const std::string& own : ownFiles)
        if (!IsLoggedTarget(actions.Actions, own)) removeOwn(own);
    for (const std::string& file : away) removeOwn(file);
    // A link of the user's is named whether it leads to a file or to nothing.
    for (const LoggedAction& file : actions.Kept)
        if (const std::string target = JoinPath(file.Folder, file.File);
            std::find(away.begin(), away.end(), target) == away.end() && !LeaveUsersLink(target, keptApart) &&
            FileExists(target))
            keptApart.push_back({target, {}, KeptOriginal::Kind::Users});
    if (!trle.empty()) RemoveWarmUpLogs(trle, n);

    if (!FolderExists(folder)) {
        platform::Ui().Message("Warning: oddly the \"" + folder + "\" folder was already missing",
                               platform::MsgButtons::Ok);
        return true;
    }
    const size_t ownLeft = filesLeft.size();
    std::vector<std::string> files;
    long count = 0;
    for (const std::string& file : ListFiles(folder, "*", count))
        if (!platform::EqualsNoCase(GetFileName(file), kInstallationLogName)) files.push_back(file);
    const std::vector<std::string> yours = DeleteNamingWhatStays(folder, files, keptApart, filesLeft);
    // Files left in it are named already; a folder that stays only for what is not the plug-in's
    // is asked about once more.
    RemovePluginFolder(n, folder, filesLeft.size() == ownLeft && logLeft.empty(), filesLeft, yours);
    return true;
}

} // namespace

void SetLogRemover(LogRemover remover) {
    g_logRemover = remover;
}

std::string DescribeUninstallEnd(std::string_view name, const std::vector<FileNotDeleted>& filesLeft,
                                 std::string_view scriptLeft, const std::vector<KeptOriginal>& keptApart) {
    std::string text = DescribeKeptAtRemoval(name, keptApart);
    if (!scriptLeft.empty())
        text = "ERROR: the declarations of the plugin " + std::string(name) + " in " +
               std::string(scriptLeft) +
               " could not be made remarks. Make them remarks yourself before the next build.\r\n\r\n" + text;
    std::string notDeleted;
    std::string yours;
    for (const FileNotDeleted& file : filesLeft) {
        if (file.Users) {
            yours += "The folder " + file.Path + " stays for what is yours in it (" + file.Reason + ").\r\n";
            continue;
        }
        if (file.KeptCopies.empty()) {
            notDeleted += "\t" + file.Path + " (" + file.Reason + ")\r\n";
            continue;
        }
        // The copies named above are not named twice. A file of the index's name that no index tells
        // of is the user's own: no step wrote it, and beside it the index has the other name.
        std::string others;
        std::string ownList;
        for (const KeptCopy& copy : file.KeptCopies)
            if (copy.BelongsTo.empty() && platform::EqualsNoCase(copy.Name, kKeptCopiesIndex))
                ownList = copy.Name;
            else if (std::none_of(keptApart.begin(), keptApart.end(),
                                  [&copy, &file](const KeptOriginal& kept) {
                                      return platform::ProgramPath(platform::NativePath(kept.Copy)) ==
                                             JoinPath(file.Path, copy.Name);
                                  }))
                others += "\t" + copy.Name +
                          (copy.BelongsTo.empty() ? std::string() : ", the content of " + copy.BelongsTo) +
                          "\r\n";
        text += "The folder " + file.Path + " stays: it holds the only copies of ";
        if (others.empty())
            text += "the files named above.\r\n";
        else
            // Whose each was, its step said: the index does not tell, and a step of a log of an earlier
            // version kept also what nothing showed to be the user's.
            text += std::string(keptApart.empty() ? "" : "the files named above and of ") +
                    "these files, which an earlier installation, update or uninstall of the plugin " +
                    std::string(name) + " kept for you:\r\n" + others;
        if (!ownList.empty()) {
            // The index beside it, where it is the program's own (a file of the user's there is listed).
            const std::string index = JoinPath(file.Path, kKeptCopiesIndexBeside);
            const bool indexed =
                FileExists(index) &&
                std::none_of(file.KeptCopies.begin(), file.KeptCopies.end(), [](const KeptCopy& copy) {
                    return platform::EqualsNoCase(copy.Name, kKeptCopiesIndexBeside);
                });
            text += "Your own file " + ownList + " in it stays as it is" +
                    (indexed ? "; which file each copy belongs to is listed in " + index : std::string()) +
                    ".\r\n";
        }
        text += "Put back what you need of them; only then delete the folder.\r\n\r\n";
    }
    if (!yours.empty()) text += yours + "\r\n";
    if (notDeleted.empty()) return text + GetUiText(620);
    return text + "ERROR: cann't delete these files of the plugin " + std::string(name) + ":\r\n" +
           notDeleted + "Remove them yourself: a restart does not remove them.\r\nRestart Tavrel now?";
}

void RemovePluginRecord(int32_t index) {
    std::vector<PluginRecord>& records = State().Plugins.Table.Records;
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return;
    records.erase(records.begin() + index);
}

namespace {

// A "#define" or "Plugin=" line that names the plug-in as a whole word (comments left out).
bool IsPluginDeclarationLine(std::string_view line, std::string_view name) {
    const std::string clean = CleanScriptLine(line, false);
    bool named = false;
    for (size_t at = platform::FindNoCase(clean, name); !named && at != std::string::npos;
         at = platform::FindNoCase(clean, name, at + 1)) {
        const size_t after = at + name.size();
        // Bounded by characters no plug-in name holds: Plugin_A is not part of Plugin_AB.
        named = (at == 0 || !IsPluginNameChar(static_cast<unsigned char>(clean[at - 1]))) &&
                (after >= clean.size() || !IsPluginNameChar(static_cast<unsigned char>(clean[after])));
    }
    return named && (platform::FindNoCase(clean, "#define") != std::string::npos ||
                     platform::FindNoCase(clean, "Plugin=") != std::string::npos);
}

} // namespace

bool DeclaresPlugin(std::string_view scriptText, std::string_view name) {
    const std::vector<std::string> lines = SplitIntoLines(scriptText);
    return std::any_of(lines.begin(), lines.end(),
                       [name](const std::string& line) { return IsPluginDeclarationLine(line, name); });
}

std::string CommentOutPluginLines(std::string_view scriptText, std::string_view name) {
    std::string out;
    out.reserve(scriptText.size() + 64);
    for (const std::string& line : SplitIntoLines(scriptText)) {
        if (IsPluginDeclarationLine(line, name)) out += "; UNINSTALLED PLUGIN: ";
        out.append(line);
        out += "\r\n";
    }
    return out;
}

bool CommentOutPluginDeclarations(std::string_view name, std::string& newText, FileStamp& written) {
    const std::string trle = PluginTrleFolder();
    const std::string path = JoinPath(JoinPath(trle, "script"), "script.txt");
    newText.clear();
    if (trle.empty() || !FileExists(path)) return false;
    const std::string why = WriteScriptRemarks(
        path,
        [&](const std::string& script, std::string& remarked) {
            if (!DeclaresPlugin(script, name)) return false;
            remarked = CommentOutPluginLines(script, name);
            newText = remarked;
            return true;
        },
        written);
    if (why.empty()) return true;
    platform::Ui().Message("ERROR: cann't write the file " + path + "\r\nERROR: " + why,
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
}

} // namespace tavrel
