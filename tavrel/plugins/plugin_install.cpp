#include "tavrel/plugins/plugin_install.h"

#include "platform/atomic_file.h"
#include "platform/deferred_messages.h"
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
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <vector>

namespace tavrel {

namespace {

constexpr size_t kMaxSlotNameLength = 64;
constexpr int kGenericInstallErrorText = 628;
// The end of a box of an installation or update that a file or folder refused: it is taken back as
// a whole, and what the user does then.
constexpr std::string_view kNothingInstalled =
    "\r\nNothing has been installed: install the plugin again once the cause named here is gone.";

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Separators as "/", no doubled or trailing ones: two spellings of one folder compare equal.
std::string NormaliseSeparators(std::string_view path) {
    std::string out;
    for (const char c : path) {
        const char d = c == '\\' ? '/' : c;
        if (d == '/' && !out.empty() && out.back() == '/') continue;
        out += d;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool LiesUnder(std::string_view folder, std::string_view root) {
    const std::string target = NormaliseSeparators(folder);
    const std::string base = NormaliseSeparators(root);
    if (base.empty() || !platform::StartsWithNoCase(target, base)) return false;
    if (target.size() > base.size() && target[base.size()] != '/' && base != "/") return false;
    std::string walk(root);
    for (const std::string_view part : SplitText(std::string_view(target).substr(base.size()), '/')) {
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
        walk = JoinPath(walk, part);
        platform::DirEntry entry;
        if (platform::StatPath(walk, entry) && entry.isSymlink) return false;
    }
    return true;
}

} // namespace

std::string PlacementFolder(std::string_view fileName) {
    const std::string extension = GetExtension(fileName);
    for (const std::string_view kind : kProgramFolderPluginKinds)
        if (platform::EqualsNoCase(extension, kind)) return platform::ProgramFolder();
    for (const std::string_view kind : kTrleFolderPluginKinds)
        if (platform::EqualsNoCase(extension, kind)) return PluginTrleFolder();
    return {};
}

namespace {

// The date of the file the user has: behind a link, the file it leads to.
std::time_t ModifiedTime(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(platform::PathBehindLinks(path), entry) ? entry.modified : 0;
}

// Writes the log as it stands: the level-editor folder it belongs to, then the actions.
bool WriteLog(ActionContext& context) {
    std::string actions;
    for (const LogLine& line : context.lines)
        actions += line.text + (line.sum.empty() ? "" : "#" + line.sum) + "\r\n";
    for (const auto& [file, sum] : context.folderFiles)
        actions += std::string(kFolderFileTag) + "#" + file + "#" + sum + "\r\n";
    for (const auto& [native, line] : context.kept) actions += line.text + "\r\n";
    return KeepAndWrite(context.journal, context.logPath, MakeInstallationLog(PluginTrleFolder(), actions));
}

// Why no step may write the log that stands at `log` (a link of the user's): "" where none stands.
std::string LogRefused(const std::string& log) {
    platform::DirEntry there;
    return platform::StatPath(log, there) ? RefusedPlace(log) : std::string();
}

// Step 4: the package into the plug-in folder. False when a file could not be copied: one box
// names every such file (a folder that refuses one refuses them all).
bool CopyPackage(std::string_view sourceFolder, ActionContext& context) {
    std::string failed;
    long count = 0;
    for (const std::string& source : ListFiles(sourceFolder, "*", count)) {
        const std::string name = GetFileName(source);
        if (IsInstallerOwnFile(name)) continue;
        const std::string target = JoinPath(context.pluginFolder, name);
        if (LeaveUsersLink(target, context.keptApart)) continue;
        // What the file there holds is the plug-in's where the log or the package shows it; else
        // the user's, under any log.
        const auto sums = context.shownFolderSums.find(name);
        std::string why = KeepFolderFileNotShownOwn(
            context.journal, target,
            sums == context.shownFolderSums.end() ? std::vector<std::string>() : sums->second, source,
            context.keptApart, context.folderFilesUnlisted);
        if (why.empty()) why = KeepAndCopy(context.journal, source, target);
        if (why.empty()) context.folderFiles[name] = FileContentSum(target);
        if (!why.empty()) {
            // The folder that refused it: past a link, the folder the link leads to.
            const std::string folder = GetFileFolder(platform::PathBehindLinks(target));
            failed += "\r\nERROR: cann't copy the file " + source +
                      (folder == context.pluginFolder ? std::string() : " to the folder " + folder) +
                      "\r\nERROR: " + why;
        }
    }
    if (failed.empty()) return true;
    platform::Ui().Message(
        "WARNING: there has been an error trying to copy file of current plugin to its folder: " +
            context.pluginFolder + failed + std::string(kNothingInstalled),
        MsgButtons::Ok);
    return false;
}

// Step 6: a package without a button file. False when the file the user asked for could not
// be written (shown).
bool OfferButtonFile(ActionContext& context, const std::string& buttonFile) {
    const std::string& name = context.name;
    const std::string program = platform::ProgramFolder();
    const std::string placed = JoinPath(program, name + ".btn");
    // A button file of the user's in the program folder lists the plug-in at every start, whatever
    // the answer: the question says so, and what Yes does with it.
    std::string question = GetUiText(642, GetFileName(buttonFile));
    bool replacesUsers = false;
    // A start lists no plug-in through a link: one of the user's there is only left as it is.
    if (platform::DirEntry there; !platform::StatPath(placed, there)) {
    } else if (there.isSymlink) {
        question +=
            "\r\nYour own link " + placed +
            " stands where its button file goes in the program folder: a start does not follow it, and "
            "the installation leaves it as it is with either answer.";
    } else {
        // The offer's own first lines (what is missing, the offer), without what it says of No, which
        // the user's file makes untrue.
        replacesUsers = true;
        const std::vector<std::string> lines = SplitIntoLines(question);
        question = (lines.empty() ? std::string() : lines[0]) + "\r\nYour own file " + placed +
                   " stands where its button file goes: a restart lists the plugin through it, whatever you "
                   "choose here, and it can be uninstalled from this tab then.\r\n" +
                   (lines.size() > 1 ? lines[1] + " " : std::string()) +
                   WhatYesKeeps(context, buttonFile, placed, true) + " No leaves your file as it is.";
    }
    // Its Yes replaces a file of the user's (kept as the backup): No is the default then.
    if (replacesUsers
            ? !platform::AgreesToLoseWork(question, MsgIcon::Question)
            : platform::Ui().Message(question, MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return true;
    std::string answer = name + " Plugin";
    if (!platform::Ui().InputBox(GetUiText(643), GetUiText(644, name), answer)) answer.clear();
    if (answer.empty()) answer = name + " plugin";
    const std::string text = "NAME#" + answer + "\r\n";
    // The program folder's copy lists the plug-in at the next start: it comes only after the
    // plug-in folder's. It is placed as any file of the plug-in's: a file of the user's there is
    // kept as its backup, which the uninstall gives back.
    std::string error;
    if (!KeepAndWrite(context.journal, buttonFile, text))
        error = "ERROR: cann't write the button file " + buttonFile;
    else
        context.folderFiles[GetFileName(buttonFile)] = FileContentSum(buttonFile);
    if (error.empty())
        error = PlaceFile(context, buttonFile, placed, "COPY#" + name + ".btn#" + program, true);
    if (!error.empty() && !error.starts_with("ERROR: cann't write"))
        error = "ERROR: cann't write the button file " + placed + "\r\n" + error;
    if (!error.empty()) platform::Ui().Message(error, MsgButtons::Ok, MsgIcon::Error);
    return error.empty();
}

// COPY#file#folder. "" when done, otherwise the error text; `checked` is set once the line is found
// sound, so that an error after it is the refusal of the copy, not a fault of the line.
std::string DoCopyAction(const std::vector<std::string_view>& fields, ActionContext& context,
                         const std::string& line, bool& checked) {
    if (fields.size() != 3) return "ERROR in COPY tag: wrong number of fields";
    const std::string file(fields[1]);
    if (!IsPlainFileName(file))
        return "ERROR in COPY tag: the file to copy must be a plain file name, without folders: " + file;
    const std::string source = JoinPath(context.pluginFolder, file);
    if (IsInstallerOwnFile(file) || !FileExists(source))
        return "ERROR in tag COPY the file to copy is missing in plugin files. Not found: " + file;
    const std::string folder = ExpandTrleMarker(fields[2]);
    if (!IsAllowedCopyFolder(folder))
        return "ERROR in COPY tag: the target folder must lie in the TRLE folder or in the program folder: " +
               std::string(fields[2]);
    const std::string target = JoinPath(folder, file);
    checked = true;
    // A file the user kept at the question stays theirs: no action writes over it. A link of the
    // user's kept so is named again by each step that leaves it.
    if (const std::string native = platform::NativePath(target); context.kept.contains(native)) {
        if (!context.judged.contains(native) && LeaveUsersLink(target, context.keptApart))
            context.judged.insert(native);
        return {};
    }
    return PlaceFile(context, source, target, line, false);
}

// Step 5: the files that Tavrel and the engine need, into their places. The plug-in's own files
// (named as the plug-in) go by their names at the uninstall; any other is logged as a copy, so
// that the uninstall removes it or gives back the file it replaced. False when one could not be
// placed (each shown).
bool PlacePackageFiles(ActionContext& context) {
    bool placed = true;
    long count = 0;
    for (const std::string& file : ListFiles(context.pluginFolder, "*.*", count)) {
        const std::string name = GetFileName(file);
        // Backups of replaced files are the uninstall's, never placed as plug-in files.
        if (IsInstallerOwnFile(name)) continue;
        const std::string folder = PlacementFolder(name);
        if (folder.empty()) continue;
        const std::string target = JoinPath(folder, name);
        const std::string native = platform::NativePath(target);
        const std::string field = folder == PluginTrleFolder() ? std::string("$TRLE$") : folder;
        const bool ownNamed = platform::EqualsNoCase(GetBareFileName(name), context.name);
        // A newer file is the user's work, and a file the user kept at an earlier installation or
        // update is asked about again: Return, Escape and the close box keep it, as the user's.
        const bool kept = context.kept.contains(native);
        // A place no step writes to is not asked about: placing leaves a link of the user's, or fails.
        if (FileExists(target) && !context.accepted.contains(native) &&
            !context.heldByOthers.contains(native) && RefusedPlace(target).empty() &&
            (kept || ModifiedTime(target) > ModifiedTime(file))) {
            // Once a file could not be placed the installation has failed: it asks nothing more.
            if (!placed) continue;
            // A file kept at an earlier installation or update may be older than the package's: the
            // question says why it asks, and each says what Yes does with what the file holds.
            const std::string question =
                (kept ? "The file " + name +
                            " already in its place is the one you kept at an earlier installation or update "
                            "of the plugin.\r\nReplace it with the plugin's file all the same?"
                      : GetUiText(617, name)) +
                "\r\n" + WhatYesKeeps(context, file, target, ownNamed);
            if (!platform::AgreesToLoseWork(question, MsgIcon::Question)) {
                context.kept[native] = {std::string(kKeptTag) + "#" + name + "#" + field, target, {}};
                continue;
            }
        }
        context.keepFailed = false;
        const std::string error = PlaceFile(context, file, target, "COPY#" + name + "#" + field, ownNamed);
        if (error.empty()) continue;
        placed = false;
        // A file of the user's that cannot be kept is no failed copy: nothing was copied. Else the
        // folder that refused the copy: past a link, the folder it leads to.
        platform::Ui().Message((context.keepFailed
                                    ? "ERROR: the installation of the plugin " + context.name +
                                          " stopped at its file " + name +
                                          ", because a file of yours cann't be kept:"
                                    : GetUiText(618, name, context.pluginFolder,
                                                GetFileFolder(platform::PathBehindLinks(target)))) +
                                   "\r\n" + error + std::string(kNothingInstalled),
                               MsgButtons::Ok, context.keepFailed ? MsgIcon::Error : MsgIcon::None);
    }
    return placed;
}

// OBJ_RENAME#slot#new name. As DoCopyAction.
std::string DoRenameAction(const std::vector<std::string_view>& fields, ActionContext& context,
                           bool& checked) {
    if (fields.size() != 3) return "ERROR in OBJ_RENAME tag: wrong number of fields";
    int32_t slot = 0;
    if (!ParseSlotNumber(fields[1], slot))
        return "ERROR in OBJ_RENAME tag: the second field is not a valid decimal number (" +
               std::string(fields[1]) + ")";
    if (slot < 0)
        return "ERROR in OBJ_RENAME tag: the slot number cann't be negative (" + std::string(fields[1]) + ")";
    const std::string newName(fields[2]);
    if (!IsSlotIdentifier(newName))
        return "ERROR in OBJ_RENAME tag: the new name must be a C identifier of 64 characters at most (" +
               newName + ")";
    if (const ObjectsEnum* types = FindObjectTypes();
        types && static_cast<size_t>(slot) >= types->Members.size())
        return "ERROR in OBJ_RENAME tag: the slot number is too big, it's greater than total number of "
               "moveable "
               "objects";
    checked = true;
    // A slot an earlier installation renamed that the user named otherwise since loses that name:
    // the files that hold it are kept first.
    std::map<int32_t, std::string> given;
    for (const LogLine& line : context.lines) {
        const std::vector<std::string_view> parts = SplitText(line.text, '#');
        int32_t logged = 0;
        if (parts.size() == 4 && platform::EqualsNoCase(parts[0], "OBJ_RENAME") &&
            ParseSlotNumber(parts[1], logged) && logged == slot)
            given[slot] = std::string(parts[3]);
    }
    const size_t kept = context.keptApart.size();
    if (context.slotNamesKeptApart) given.clear();
    if (const std::string why = KeepUsersSlotNames(context.journal, given, context.keptApart); !why.empty())
        return "ERROR in OBJ_RENAME tag: " + why;
    context.slotNamesKeptApart |= context.keptApart.size() != kept;
    if (!context.journal.KeepSlotNames())
        return "ERROR in OBJ_RENAME tag: cann't keep a copy of the files that hold the slot names";
    // The old name is the identifier the files held, which the uninstall writes back as it was.
    std::string oldName;
    if (!RenameObjectSlot(slot, newName, &oldName))
        return "ERROR trying to rename slot " + std::to_string(slot) + " as new name: " + newName;
    // A slot that keeps its name has nothing to give back.
    if (oldName != newName) {
        context.lines.push_back(
            {"OBJ_RENAME#" + std::to_string(slot) + "#" + oldName + "#" + newName, {}, {}});
        ++context.changes;
    }
    return {};
}

// Step 7: the actions of the button file. "" when all were done, else the error text with the
// line that gave it; `sound` tells a line that could not be carried out from one that cannot be
// parsed.
std::string RunButtonFileActions(const std::string& buttonFile, ActionContext& context, std::string& badLine,
                                 bool& sound) {
    const SlotRenamesOfOneStep step;
    const FileRead button = ReadFileOrProblem(buttonFile);
    if (button.Failed()) return button.Refusal(buttonFile);
    for (const std::string& read : SplitIntoLines(button.Bytes)) {
        const std::string line = TrimBlanks(read);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        if (fields.size() < 3) continue;
        std::string error;
        const size_t logged = context.changes;
        bool checked = false;
        if (platform::EqualsNoCase(fields[0], "COPY"))
            error = DoCopyAction(fields, context, line, checked);
        else if (platform::EqualsNoCase(fields[0], "OBJ_RENAME"))
            error = DoRenameAction(fields, context, checked);
        // The record is kept as each action is done, so a later failure leaves the undo record.
        if (error.empty() && context.changes != logged && !WriteLog(context))
            error = "ERROR: cann't write " + context.logPath;
        if (!error.empty()) {
            badLine = read;
            sound = checked;
            return error;
        }
    }
    return {};
}

InstallResult InstallPackage(std::string_view sourceFolder, ChangeJournal& journal) {
    InstallResult result;
    long count = 0;
    const PathList dlls = ListFiles(sourceFolder, "plugin*.dll", count);
    if (dlls.empty()) {
        platform::Ui().Message(
            "ERROR: found NO plugin*.dll file (main file for each plugin) in source file/folder "
            "you selected",
            MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    if (dlls.size() > 1) {
        platform::Ui().Message("ERROR: found two plugin*.dll files. It can exist only one plugin*.dll file",
                               MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    const std::string name = GetBareFileName(GetFileName(dlls[0]));
    // The name becomes a folder and file names of the program folder.
    if (const std::string refused = CheckPluginName(name); !refused.empty()) {
        platform::Ui().Message("ERROR: the plugin name " + name + " cann't be used\r\nERROR: " + refused,
                               MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    for (const PluginRecord& record : State().Plugins.Table.Records) {
        if (!platform::EqualsNoCase(record.Name, name)) continue;
        if (platform::Ui().Message(GetUiText(636, name), MsgButtons::YesNo, MsgIcon::Question) !=
            MsgResult::Yes)
            return result;
        break;
    }

    if (!journal.Ready()) {
        platform::Ui().Message("ERROR: cann't make a folder for the copies that let a failed installation be "
                               "taken back",
                               MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    ActionContext context{journal};
    context.name = name;
    context.pluginFolder = JoinPath(platform::ProgramFolder(), name);
    context.logPath = JoinPath(context.pluginFolder, kInstallationLogName);
    journal.KeepLeftFilesIn(context.pluginFolder);
    // An installation over an earlier one adds to its log: the uninstall gives back what was
    // there before the first installation, however many came after it. A record it cannot trust
    // (damaged, undone already, of another level-editor folder) or a backup no line of it names
    // would give back the wrong files: nothing changes then.
    const InstallationLog earlier = ReadInstallationLogFile(context.logPath);
    std::string refused;
    if (!earlier.Unreadable.empty())
        refused = "ERROR: the plugin " + name +
                  " is installed already, and the record of its installation cann't be read. Nothing has "
                  "been changed.\r\n" +
                  earlier.Unreadable;
    else if (earlier.Undone)
        refused = "ERROR: the folder of the plugin " + name +
                  " still holds the record of an installation that "
                  "was undone already: " +
                  context.logPath +
                  "\r\nIt is never used again. Delete it, and the "
                  "OLD_ files beside it, then install the plugin again.";
    else if (!earlier.Damaged.empty())
        refused = "ERROR: the plugin " + name +
                  " is installed already, and the record of its installation "
                  "cann't be read. Nothing has been changed: mend these lines, then install it again.\r\n" +
                  DescribeDamagedLines(context.logPath, earlier.Damaged);
    else if (const std::vector<std::string> others =
                 earlier.Actions.empty() ? std::vector<std::string>() : UnreadableOtherLogs(name);
             !others.empty()) {
        // Which of its files stand on other plug-ins' files is read from their logs.
        refused = "ERROR: the update of the plugin " + name +
                  " cann't tell which of its files other plugins placed over. Nothing has been changed.";
        for (const std::string& other : others) refused += "\r\n" + other;
    } else if (const std::string why = LogRefused(context.logPath); !why.empty())
        // The record of the changes is written at every action: one it cannot write stops it at once.
        refused = "ERROR: the update of the plugin " + name +
                  " cann't write the record of its installation " + context.logPath + ": " + why +
                  ".\r\nNothing has been changed.";
    else
        refused = CheckLogFolder(earlier, name, "update");
    if (refused.empty()) {
        std::string unnamed;
        for (const std::string& backup : UnusedBackups(context.pluginFolder, earlier.Actions))
            unnamed += "\t" + backup + "\r\n";
        if (!unnamed.empty())
            refused =
                "ERROR: the folder of the plugin " + name +
                " holds backups that no line of its "
                "installation.log puts back:\r\n" +
                unnamed +
                "They may be older than the files they "
                "once kept. Put each back where it belongs, or delete it, then install the plugin again.";
    }
    if (!refused.empty()) {
        platform::Ui().Message(refused, MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    // Before anything changes: what the update would overwrite or name again that no longer holds
    // what the installations left is named, and lost only when the user says so. For a log without
    // a folder record this is what keeps another level-editor folder's files of the same names.
    // A log that records no folder is kept on only for what the current folder shows the plug-in
    // changed: the update keeps what any other file holds before it copies over it.
    const bool unrecorded = FileExists(context.logPath) && earlier.TrleFolder.empty();
    VouchedLines lines{earlier.Actions, {}};
    if (unrecorded) lines = SplitByWhatTheFolderShows(name, earlier.Actions, context.pluginFolder);
    // A file the user kept at an earlier installation or update is asked about again, by its own
    // question.
    for (const LoggedAction& file : earlier.Files) {
        context.folderFiles[file.File] = file.Sum;
        context.loggedFolderFiles.insert(file.File);
    }
    context.folderFilesUnlisted = FileExists(context.logPath) && earlier.Files.empty();
    long listed = 0;
    for (const std::string& file : ListFiles(context.pluginFolder, "*", listed))
        if (const std::string fileName = GetFileName(file); !IsInstallerOwnFile(fileName))
            context.shownFolderSums[fileName] = ShownFolderFileSums(fileName, earlier.Files, earlier.Actions);
    for (const LoggedAction& kept : earlier.Kept) {
        const std::string target = JoinPath(kept.Folder, kept.File);
        context.kept[platform::NativePath(target)] = {kept.Text, target, {}};
    }
    // A place another installed plug-in took since is that plug-in's: the update neither asks about
    // it nor copies over it. Under a log of an earlier version too: the new file goes into the
    // backup that holds the old one, so that no backup keeps a file of the plug-in's once it is gone.
    std::vector<LoggedAction> asked = WithoutKeptFiles(lines.Vouched, earlier.Kept);
    for (const LoggedAction& action : asked)
        if (action.Type == LoggedAction::Kind::Copy)
            if (FileLayer layer = FindFileLayer(name, context.pluginFolder, action);
                layer.What != FileLayer::Kind::Top)
                context.heldByOthers[platform::NativePath(JoinPath(action.Folder, action.File))] =
                    std::move(layer);
    std::erase_if(asked, [&context](const LoggedAction& action) {
        return action.Type == LoggedAction::Kind::Copy &&
               context.heldByOthers.contains(platform::NativePath(JoinPath(action.Folder, action.File)));
    });
    const PluginTargets targets = InstallationTargets(sourceFolder, name, context.pluginFolder);
    if (!MayDiscardLaterChanges(PluginStep::Update, name, asked, context.pluginFolder,
                                WithoutKeptFiles(targets.OwnFiles, earlier.Kept), &targets, &context.accepted,
                                unrecorded ? &lines.Unvouched : nullptr))
        return result;
    // Their originals are kept apart: a backup of the current file takes their place.
    for (const LoggedAction& action : lines.Unvouched) {
        if (action.Type == LoggedAction::Kind::Copy)
            context.originals.insert(platform::NativePath(JoinPath(action.Folder, action.File)));
        const std::string backup = JoinPath(context.pluginFolder, std::string(kBackupPrefix) + action.File);
        const bool shared =
            std::any_of(lines.Vouched.begin(), lines.Vouched.end(), [&action](const LoggedAction& vouched) {
                return vouched.Type == LoggedAction::Kind::Copy && vouched.File == action.File;
            });
        if (action.Type != LoggedAction::Kind::Copy || shared || !FileExists(backup)) continue;
        const std::string target = JoinPath(action.Folder, action.File);
        std::string why;
        const std::string copy = journal.KeepApart(target, backup, &why);
        if (!copy.empty()) context.keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
        if (copy.empty() || !journal.Keep(backup, &why) || !(why = DeleteKeptFile(backup)).empty()) {
            platform::Ui().Message("ERROR: cann't keep " + backup + ", the original of " + target + ": " +
                                       why + "\r\nNothing has been changed.",
                                   MsgButtons::Ok, MsgIcon::Error);
            return result;
        }
    }
    for (const LoggedAction& action : lines.Vouched)
        context.lines.push_back(
            {action.Text,
             action.Type == LoggedAction::Kind::Copy ? JoinPath(action.Folder, action.File) : std::string(),
             action.Sum});
    // Without its folder nothing of the plug-in can be kept: no log, no backups for the uninstall.
    if (!FolderExists(context.pluginFolder)) {
        if (!MakeFolder(context.pluginFolder)) {
            platform::Ui().Message("ERROR: cann't create the folder of the plugin: " + context.pluginFolder,
                                   MsgButtons::Ok, MsgIcon::Error);
            return result;
        }
        journal.FolderMade(context.pluginFolder);
    }
    // An installation that failed already asks nothing more: it only says so. The actions are not
    // tried after a failure either.
    if (!CopyPackage(sourceFolder, context) || !PlacePackageFiles(context)) return result;

    const std::string buttonFile = JoinPath(context.pluginFolder, name + ".btn");
    if (FileExists(buttonFile)) {
        std::string badLine;
        bool sound = false;
        const std::string error = RunButtonFileActions(buttonFile, context, badLine, sound);
        if (!error.empty()) {
            // A file of the user's that cannot be kept, or a sound line whose copy or rename the
            // files refused, is no fault of the line: the box says which failed.
            const std::string stopped = "ERROR: the installation of the plugin " + name +
                                        " stopped at this line of " + name + ".btn, ";
            const bool byTheFiles = context.keepFailed || sound;
            platform::Ui().Message((context.keepFailed ? stopped + "because a file of yours cann't be kept: "
                                    : sound            ? stopped + "which cann't be carried out: "
                                            : "Error parsing " + name + ".btn file, scanning line: ") +
                                       badLine + "\r\n" + error +
                                       (byTheFiles ? std::string(kNothingInstalled) : std::string()),
                                   MsgButtons::Ok, MsgIcon::Error);
            return result;
        }
    } else if (!OfferButtonFile(context, buttonFile)) {
        return result;
    }
    // The log always records the level-editor folder the installation changed: its dll and
    // trigger files went there, whatever the actions.
    if (!WriteLog(context)) {
        platform::Ui().Message("ERROR: cann't write " + context.logPath, MsgButtons::Ok, MsgIcon::Error);
        return result;
    }
    result.Installed = true;
    result.PluginName = name;
    result.KeptApart = std::move(context.keptApart);
    result.LeftToOthers = std::move(context.leftToOthers);
    return result;
}

} // namespace

std::string PluginTrleFolder() {
    return TrimBlanks(State().Settings.CurrentTrleFolder.Value());
}

bool IsInstallerOwnFile(std::string_view fileName) {
    return platform::EqualsNoCase(fileName, kInstallationLogName) ||
           platform::StartsWithNoCase(fileName, kBackupPrefix);
}

bool ParseSlotNumber(std::string_view text, int32_t& slot) {
    const std::string digits = TrimBlanks(text);
    size_t k = digits.size() > 0 && (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
    if (k >= digits.size() || digits.size() - k > 9) return false;
    for (size_t j = k; j < digits.size(); ++j)
        if (digits[j] < '0' || digits[j] > '9') return false;
    slot = std::stoi(digits);
    return true;
}

bool IsSlotIdentifier(std::string_view name) {
    if (name.empty() || name.size() > kMaxSlotNameLength) return false;
    if (name[0] >= '0' && name[0] <= '9') return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string ExpandTrleMarker(std::string_view folder) {
    return ExpandTrleMarker(folder, PluginTrleFolder());
}

std::string ExpandTrleMarker(std::string_view folder, std::string_view trle) {
    constexpr std::string_view kMarker = "$TRLE$";
    std::string out;
    size_t from = 0;
    for (size_t found = platform::FindNoCase(folder, kMarker, 0); found != std::string_view::npos;
         found = platform::FindNoCase(folder, kMarker, from)) {
        out.append(folder.substr(from, found - from));
        out += trle;
        from = found + kMarker.size();
    }
    out.append(folder.substr(from));
    return out;
}

bool IsAllowedCopyFolder(std::string_view folder) {
    return IsAllowedCopyFolder(folder, PluginTrleFolder());
}

bool IsAllowedCopyFolder(std::string_view folder, std::string_view trle) {
    return (!trle.empty() && LiesUnder(folder, trle)) || LiesUnder(folder, platform::ProgramFolder());
}

namespace {

// The finding for a line of the log that cannot be carried out as written: the line quoted once,
// then why, naming its parts by what they are.
std::string DamagedLine(size_t number, const std::string& why, std::string_view text) {
    return "line " + std::to_string(number) + ", \"" + std::string(text) + "\": " + why;
}

// A line without the blanks and tabs around it.
std::string TrimLine(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
}

bool IsContentSum(std::string_view field) {
    return field.size() == 16 && field.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The fields joined again by "#".
std::string JoinFields(std::vector<std::string_view>::const_iterator from,
                       std::vector<std::string_view>::const_iterator to) {
    std::string out;
    for (auto at = from; at != to; ++at) out += (at == from ? "" : "#") + std::string(*at);
    return out;
}

// The file and folder of a COPY or KEPT line: "file#folder". A file the installer placed by its
// kind may hold a "#" in its name, and the program folder in its path: such a line is read with the
// folder that placing writes, "$TRLE$" or the program folder. False when the fields name no file
// and folder so.
bool ReadFileAndFolder(std::vector<std::string_view>::const_iterator from,
                       std::vector<std::string_view>::const_iterator to, std::string& file,
                       std::string& folder) {
    const auto count = to - from;
    if (count == 2) {
        file = std::string(*from);
        folder = std::string(*(from + 1));
        return true;
    }
    for (auto split = from + 1; count > 2 && split != to; ++split) {
        const std::string field = JoinFields(split, to);
        if (!platform::EqualsNoCase(field, "$TRLE$") &&
            NormaliseSeparators(field) != NormaliseSeparators(platform::ProgramFolder()))
            continue;
        file = JoinFields(from, split);
        folder = field;
        return true;
    }
    return false;
}

// Why a logged action cannot be carried out as written; "" when it can. Fills `action`, "$TRLE$"
// standing for `trle`, the level-editor folder the log was written for.
std::string ReadLoggedAction(const std::vector<std::string_view>& fields, std::string_view trle,
                             LoggedAction& action) {
    const std::string_view tag = fields[0];
    const bool kept = platform::EqualsNoCase(tag, kKeptTag);
    if (kept || platform::EqualsNoCase(tag, "COPY")) {
        auto end = fields.end();
        // The content sum is written last; a KEPT line has none.
        if (!kept && fields.size() >= 4 && IsContentSum(fields.back())) {
            action.Sum = std::string(fields.back());
            action.Text = action.Text.substr(0, action.Text.rfind('#'));
            --end;
        }
        std::string folder;
        if (!ReadFileAndFolder(fields.begin() + 1, end, action.File, folder)) {
            if (!kept && fields.size() == 4) return "its last field is no content sum";
            return kept ? "a KEPT line names a file and a folder" : "a COPY line names a file and a folder";
        }
        action.Folder = ExpandTrleMarker(folder, trle);
        if (!IsPlainFileName(action.File) || IsInstallerOwnFile(action.File))
            return "its file cann't be the name of a copied file";
        // The log is a file like any other: it may only name places an installation may write to.
        if (!IsAllowedCopyFolder(action.Folder, trle))
            return "its folder is no folder an installation may copy to";
        return {};
    }
    if (platform::EqualsNoCase(tag, "OBJ_RENAME")) {
        action.Type = LoggedAction::Kind::Rename;
        if (fields.size() != 4) return "an OBJ_RENAME line names a slot, its old name and its new name";
        if (!ParseSlotNumber(fields[1], action.Slot)) return "its slot is no number";
        // A slot the loaded slot names do not have would stop the undo half-way.
        const ObjectsEnum* types = FindObjectTypes();
        if (action.Slot < 0 || (types && static_cast<size_t>(action.Slot) >= types->Members.size()))
            return "its slot is no moveable slot of objects.h";
        // The installer records only names the slot had.
        if (!LoggedSlotName(fields[2], action.OldName)) return "its old name cann't be a slot name";
        if (!LoggedSlotName(fields[3], action.NewName)) return "its new name cann't be a slot name";
        return {};
    }
    return "its tag is no action of an installation";
}

// The folder that the first TRLE line of a log names, as the reader takes it: "" for none, and
// for a first TRLE line that names no folder (a later one is damaged then).
std::string RecordedTrleFolder(const std::vector<std::string>& lines) {
    for (const std::string& read : lines) {
        const std::string line = TrimLine(read);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        if (line.empty() || !platform::EqualsNoCase(fields[0], kTrleFolderTag)) continue;
        if (fields.size() < 2) return {};
        return TrimLine(std::string_view(line).substr(fields[0].size() + 1));
    }
    return {};
}

} // namespace

InstallationLog ReadInstallationLog(std::string_view logText) {
    InstallationLog log;
    size_t number = 0;
    bool folderRead = false;
    const std::vector<std::string> lines = SplitIntoLines(logText);
    // "$TRLE$" in a line is the folder the log was written for: the current one only where they
    // are one folder, so that the files of another folder are never taken for its own.
    const std::string recorded = RecordedTrleFolder(lines);
    const std::string current = PluginTrleFolder();
    const std::string trle = recorded.empty() || IsSameFolder(recorded, current) ? current : recorded;
    for (const std::string& read : lines) {
        ++number;
        const std::string line = TrimLine(read);
        if (line.empty()) continue;
        const std::vector<std::string_view> fields = SplitText(line, '#');
        if (platform::EqualsNoCase(fields[0], kUndoneTag)) {
            log.Undone = true;
            continue;
        }
        if (platform::EqualsNoCase(fields[0], kTrleFolderTag)) {
            // The folder is all that follows the tag: a folder name may hold a "#".
            const std::string folder =
                TrimLine(std::string_view(line).substr(fields[0].size() + (fields.size() > 1)));
            if (fields.size() < 2 || folder.empty())
                log.Damaged.push_back(DamagedLine(number, "a TRLE line names a folder", read));
            else if (folderRead)
                log.Damaged.push_back(DamagedLine(number, "a log records one level-editor folder", read));
            else
                log.TrleFolder = folder;
            folderRead = true;
            continue;
        }
        LoggedAction action;
        action.Line = number;
        action.Text = read;
        if (platform::EqualsNoCase(fields[0], kFolderFileTag)) {
            // The sum is written last: a file name may hold a "#".
            const std::string file =
                fields.size() >= 3 ? JoinFields(fields.begin() + 1, fields.end() - 1) : std::string();
            if (fields.size() < 3 || !IsPlainFileName(file) || IsInstallerOwnFile(file) ||
                !IsContentSum(fields.back()))
                log.Damaged.push_back(DamagedLine(
                    number, "a FILE line names a file of the plugin's folder and its content sum", read));
            else
                log.Files.push_back({LoggedAction::Kind::Copy,
                                     file,
                                     {},
                                     0,
                                     {},
                                     {},
                                     number,
                                     read,
                                     std::string(fields.back())});
            continue;
        }
        if (const std::string why = ReadLoggedAction(fields, trle, action); !why.empty())
            log.Damaged.push_back(DamagedLine(number, why, read));
        else
            (platform::EqualsNoCase(fields[0], kKeptTag) ? log.Kept : log.Actions)
                .push_back(std::move(action));
    }
    // An undone log is never carried out again, whatever else it holds.
    if (log.Undone) {
        log.Actions.clear();
        log.Kept.clear();
        log.Files.clear();
        log.Damaged.clear();
    }
    return log;
}

InstallationLog ReadInstallationLogFile(const std::string& path) {
    const FileRead read = ReadFileOrProblem(path);
    InstallationLog log = ReadInstallationLog(read.Bytes);
    if (read.Failed()) log.Unreadable = read.Refusal(path);
    return log;
}

std::string FileContentSum(const std::string& path) {
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) return {};
    // FNV-1a: a sum that tells a changed file, not a guard against a forged one.
    uint64_t sum = 14695981039346656037ull;
    for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char text[17];
    snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(sum));
    return text;
}

std::string MakeInstallationLog(std::string_view trleFolder, std::string_view actions) {
    return std::string(kTrleFolderTag) + "#" + std::string(trleFolder) + "\r\n" + std::string(actions);
}

bool IsSameFolder(std::string_view a, std::string_view b) {
    if (NormaliseSeparators(a) == NormaliseSeparators(b)) return true;
    std::error_code ec;
    return std::filesystem::equivalent(platform::NativePath(a), platform::NativePath(b), ec) && !ec;
}

std::string CheckLogFolder(const InstallationLog& log, std::string_view name, std::string_view what) {
    const std::string current = PluginTrleFolder();
    // A log of an earlier version names no folder: the plug-in's own files must show that it is
    // the current one, else its lines would act on another folder's files of the same names.
    if (log.TrleFolder.empty()) {
        const std::string path = JoinPath(JoinPath(platform::ProgramFolder(), name), kInstallationLogName);
        if (log.Undone || !FileExists(path)) return {};
        return CheckUnrecordedFolder(name, what, log.Kept);
    }
    if (!current.empty() && IsSameFolder(log.TrleFolder, current)) return {};
    const bool gone = !FolderExists(log.TrleFolder);
    const std::string text = "ERROR: the plugin " + std::string(name) +
                             " was installed into the TRLE folder \"" + log.TrleFolder + "\"" +
                             (gone ? ", which no longer exists," : ",") + " not into the current one (\"" +
                             current + "\").\r\nNothing has been changed. ";
    // A folder that is gone cannot be chosen: its uninstall removes the plug-in from Tavrel only.
    if (gone)
        return text + "Uninstall the plugin first: it then offers to remove only its files in the program "
                      "folder. Then install it again.";
    return text + "Choose that folder in the Settings tab first, then " + std::string(what) +
           " the plugin again.";
}

std::string DescribeDamagedLines(std::string_view logPath, const std::vector<std::string>& damaged) {
    std::string text = "These lines of " + std::string(logPath) + " cann't be carried out as written:";
    for (const std::string& line : damaged) text += "\r\n\t" + line;
    return text;
}

bool HoldsTheBackup(const std::vector<LoggedAction>& actions, const LoggedAction& action) {
    return std::none_of(actions.begin(), actions.end(), [&action](const LoggedAction& other) {
        return other.Type == LoggedAction::Kind::Copy && other.Line > action.Line &&
               platform::EqualsNoCase(other.File, action.File);
    });
}

std::vector<std::string> UnusedBackups(std::string_view pluginFolder,
                                       const std::vector<LoggedAction>& actions) {
    std::vector<std::string> unused;
    long count = 0;
    for (const std::string& file : ListFiles(pluginFolder, "*", count)) {
        const std::string name = GetFileName(file);
        if (!platform::StartsWithNoCase(name, kBackupPrefix)) continue;
        const std::string_view backed = std::string_view(name).substr(kBackupPrefix.size());
        const bool used = std::any_of(actions.begin(), actions.end(), [backed](const LoggedAction& action) {
            return action.Type == LoggedAction::Kind::Copy && action.File == backed;
        });
        if (!used) unused.push_back(file);
    }
    return unused;
}

InstallResult InstallPluginFiles(std::string_view sourceFolder) {
    ChangeJournal journal;
    InstallResult result;
    // One box after the installation names its slot renames, as they came out of it.
    SlotRenamesOfOneStep renames("installation");
    const PluginStepWords words("install the plugin again");
    {
        // The notices of a failure appear once its changes are taken back, never over a
        // half-done installation.
        platform::DeferredMessages held;
        bool unexpected = false;
        try {
            result = InstallPackage(sourceFolder, journal);
        } catch (const std::exception&) {
            unexpected = true;
        }
        if (result.Installed) return result;
        // Not installed: nothing of it stays.
        const std::string left = DescribeNotTakenBack(journal.TakeBack());
        renames.TakenBack(left.empty());
        held.Release();
        // The generic text tells that everything is back: only true when the take-back left nothing.
        if (unexpected && left.empty())
            platform::Ui().Message(GetUiText(kGenericInstallErrorText), MsgButtons::Ok, MsgIcon::Error);
        else if (unexpected)
            platform::Ui().Message("ERROR: an unexpected error stopped the installation.\r\n" + left,
                                   MsgButtons::Ok, MsgIcon::Error);
        else if (!left.empty())
            platform::Ui().Message(left, MsgButtons::Ok, MsgIcon::Error);
    }
    return {};
}

} // namespace tavrel
