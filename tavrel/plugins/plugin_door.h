#pragma once
// The one door of the plug-in steps (installation, update, uninstall, take-back) to the files of
// the level-editor folder, the program folder and the plug-in folder. Every delete, overwrite or
// rename they make there is one of these functions: each keeps the old content for a take-back
// first, and keeps apart and names what it cannot show to be the plug-in's own (its package copy,
// its recorded sum, or what this step wrote). No other file of the steps calls the file system's
// remove, rename, copy or write functions; a test reads their sources to hold that.
#include "tavrel/plugins/plugin_changes.h"
#include "tavrel/plugins/plugin_install.h"

#include "shared/file_stamp.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A line of an installation's log: a COPY line with its target and the content sum of what the
// installations left there ("" when not known), or an OBJ_RENAME line.
struct LogLine {
    std::string text;
    std::string target;
    std::string sum;
};

// What an installation or update knows while it places files and carries out actions.
struct ActionContext {
    ChangeJournal& journal;
    std::string name;
    std::string pluginFolder;
    std::string logPath;
    // What an uninstall undoes: the earlier installations' actions, then this one's.
    std::vector<LogLine> lines;
    size_t changes = 0; // counts every change of `lines`
    // Files the user let the update overwrite though changed since (native paths): not asked again.
    std::set<std::string> accepted;
    // The files the user kept in the plug-in's places (native paths): their KEPT lines.
    std::map<std::string, LogLine> kept;
    // Files whose content counts as the original the uninstall puts back, though the plug-in
    // folder has a file of theirs: those the log cannot tell the plug-in placed here (native paths).
    std::set<std::string> originals;
    // The files whose content from before this step was judged already (native paths).
    std::set<std::string> judged;
    // What this step kept of files that were not the plug-in's, apart from the backups.
    std::vector<KeptOriginal> keptApart;
    bool slotNamesKeptApart = false; // the files of the slot names are among them
    // The files the installations wrote into the plug-in folder, each with its content sum.
    std::map<std::string, std::string> folderFiles;
    // A step stopped because what a file held could not be kept: no fault of the button file.
    bool keepFailed = false;
    // The places of an earlier installation's files that another installed plug-in took since
    // (native paths): the update leaves them to it.
    std::map<std::string, FileLayer> heldByOthers;
    // What the update left to other plug-ins, a sentence for each file.
    std::vector<std::string> leftToOthers;
    // What the earlier log shows each file of the plug-in folder held (ShownFolderFileSums).
    std::map<std::string, std::vector<std::string>> shownFolderSums;
    // The earlier log lists none of the plug-in folder's files (a log of an earlier version).
    bool folderFilesUnlisted = false;
    // The plug-in folder's files the earlier log lists: those named as the plug-in were placed by
    // their names.
    std::set<std::string> loggedFolderFiles;
};

// While one lives on a thread, the step of a plug-in's life that runs there (an installation or
// update, an uninstall) words the refusals its writes meet as its own (RefusalOfTheStep): `again` is
// what the user does again once what held a file has let go of it ("install the plugin again"). The
// outermost one counts.
class PluginStepWords {
  public:
    explicit PluginStepWords(std::string_view again);
    ~PluginStepWords();
    PluginStepWords(const PluginStepWords&) = delete;
    PluginStepWords& operator=(const PluginStepWords&) = delete;

  private:
    bool outermost_ = false;
};

// A refusal of the save helpers that a write of a plug-in step met, in the words of the step that runs
// on this thread (platform::RefusalOfAChangeInPlace with its PluginStepWords); outside a step, with no
// advice to do it again.
std::string RefusalOfTheStep(std::string_view refusal);

// True for the file of the program folder named as the plug-in `name` that a start lists or loads
// (its constants, button or OCB file): no step leaves one of the user's there after an uninstall.
bool BringsThePluginBack(const std::string& file, std::string_view name);

// Why no plug-in step writes, overwrites or deletes at `path`: a symbolic link stands there, which
// no step makes (it is the user's), or it lies, past the links of its folders, outside the
// level-editor and program folders (the plug-in folders lie in the program folder). "" when a step
// may. Every function of the door that writes or deletes a file asks this first.
std::string RefusedPlace(const std::string& path);

// True when a symbolic link of the user's stands at `path`; it is then named in `keptApart` as left
// as it is. The step leaves it: it neither writes through it nor removes it.
bool LeaveUsersLink(const std::string& path, std::vector<KeptOriginal>& keptApart);

// Moves a symbolic link of the user's at `path` as it is (the link, never what it leads to) into a
// folder NOT_PUT_BACK, where it lists or loads nothing; the take-back moves it back. It is named in
// `keptApart`. "" when done, else why not.
std::string KeepUsersLinkApart(ChangeJournal& journal, const std::string& path,
                               std::vector<KeptOriginal>& keptApart);

// The door of every removal (the uninstall, the removal from Tavrel only) to a link of the user's at
// `path`, a file of the program folder that a start would follow to list or load the plug-in again:
// KeepUsersLinkApart. "" when moved, else why it cannot be, for the removal to refuse.
std::string MoveApartLinkThatBringsThePluginBack(ChangeJournal& journal, const std::string& path,
                                                 std::vector<KeptOriginal>& keptApart);

// Copies the plug-in folder's `source` over `target` for an installation or update. What the
// target held before this step is kept first where it was not the plug-in's own: as its OLD_
// backup with the COPY line `line`, which the uninstall puts back, or, where the log holds the
// original from before the first installation already, in NOT_PUT_BACK. A file the plug-in names
// as its own (`ownNamed`) gets a line only then, the uninstall deletes it by its name otherwise.
// An updated line records the new content's sum. "" when done, otherwise the error text.
std::string PlaceFile(ActionContext& context, const std::string& source, const std::string& target,
                      const std::string& line, bool ownNamed);

// What Yes at the question before PlaceFile copies `source` over `target` does with what the
// target holds: the sentence that ends the question.
std::string WhatYesKeeps(ActionContext& context, const std::string& source, const std::string& target,
                         bool ownNamed);

// Keeps the target's old content for a take-back, then copies `source` over it keeping its
// mode. "" when done, else why not. With `judged` (the stamp of the target when the step judged
// whose bytes it holds), the copy goes on only where the target, as its lock holds it, is still
// that file: a save of another program that lands meanwhile stays, and the step fails.
std::string KeepAndCopy(ChangeJournal& journal, const std::string& source, const std::string& target,
                        const FileStamp* judged = nullptr);

// Keeps the target's old content for a take-back, then writes `text` into it. False when either
// fails.
bool KeepAndWrite(ChangeJournal& journal, const std::string& target, std::string_view text);

// The door of an uninstall to a file it deletes or overwrites: keeps the file in `journal` for a
// take-back first; where it holds none of the plug-in's own bytes (the content sum its line records
// or, without one, the plug-in folder's copy `pluginsCopy`), keeps what it holds apart, in a folder
// NOT_PUT_BACK, and adds it to `keptApart`. "" when the file may be changed; else why not.
std::string KeepWhatIsNotThePlugins(ChangeJournal& journal, const std::string& path,
                                    const std::string& pluginsCopy, const std::string& sum,
                                    std::vector<KeptOriginal>& keptApart);

// What a log shows that the installations left in the plug-in folder's file `file`: the sum of its
// FILE line; for a log without one for it (every log that lists none of the folder's files), the
// sums of its COPY lines that copied that file out of the folder. Empty when nothing shows it.
std::vector<std::string> ShownFolderFileSums(std::string_view file, const std::vector<LoggedAction>& files,
                                             const std::vector<LoggedAction>& actions);

// The door to a file of the plug-in folder that a step deletes or overwrites. It is the plug-in's own
// unchanged file only where something shows it: it holds one of `sums` (ShownFolderFileSums) or the
// bytes of `packageCopy`, the package's file being installed over it ("" for none). Whatever else it
// holds is the user's: kept apart in NOT_PUT_BACK first, and added to `keptApart`; marked as one that
// nothing shows to be either where `unlisted` (the log of an earlier installation lists none of the
// folder's files) and no sum is known. "" when the file may be changed; else why not.
std::string KeepFolderFileNotShownOwn(ChangeJournal& journal, const std::string& path,
                                      const std::vector<std::string>& sums, const std::string& packageCopy,
                                      std::vector<KeptOriginal>& keptApart, bool unlisted);

// Undoes one COPY line: through KeepWhatIsNotThePlugins first, then puts back the original its
// OLD_ backup `backup` keeps, or deletes the plug-in's file where there is none. "" when done, else
// the system's reason.
std::string UndoCopy(ChangeJournal& journal, const std::string& target, const std::string& pluginsCopy,
                     const std::string& sum, const std::string& backup, std::vector<KeptOriginal>& keptApart);

// Deletes a file that went through the door before (KeepWhatIsNotThePlugins, Keep); a missing one
// counts as deleted. "" when done, else the reason the system gave.
std::string DeleteKeptFile(const std::string& path);

// Marks an undone log that cannot be deleted, in place, so that it is never used again. "" when
// done, else the system's reason; the log then holds what it held before.
std::string MarkLogUndone(const std::string& log, std::string_view trleFolder);

// Removes an empty folder: "" when done (or already gone), else the system's reason.
std::string RemoveEmptyFolder(const std::string& folder);

// Removes a folder NOT_PUT_BACK that keeps no copy: its index, then the folder.
void RemoveEmptyKeptCopies(const std::string& folder);

// Deletes the logs the engine writes for the plug-in at each run in the level-editor folder.
void RemoveWarmUpLogs(const std::string& trleFolder, std::string_view name);

// Writes the script with the plug-in's declarations made remarks, once the save holds the script's
// lock: `remark` gets the script as the lock holds it and gives the text to write, or false where
// nothing is to change. `written` receives the stamp of the file as written (nothing where nothing
// changed). "" when done, else why not.
std::string
WriteScriptRemarks(const std::string& path,
                   const std::function<bool(const std::string& script, std::string& remarked)>& remark,
                   FileStamp& written);

// Makes the plug-in folder a start finds missing, with a copy of the plug-in's button file when
// there is one; nothing is overwritten.
void MakeMissingPluginFolder(const std::string& folder, const std::string& buttonFile);

} // namespace tavrel
