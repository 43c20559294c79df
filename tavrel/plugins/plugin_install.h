#pragma once
// Installing a plug-in package: a folder holding exactly one plugin*.dll and the plug-in's
// files. The package is copied into the plug-in folder <program>\<name>; its constants, button
// and OCB files go to the program folder, its dll and trigger files to the level-editor folder;
// then the COPY and OBJ_RENAME actions of its button file are carried out, each recorded in the
// plug-in folder's installation.log as soon as it is done, so that the uninstall can undo it.
// An installation finishes whole or not at all: when any step fails, everything it changed is
// put back as it was.
#include "platform/private_folder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kInstallationLogName = "installation.log";
inline constexpr std::string_view kBackupPrefix = "OLD_";

// The plug-in's own files by extension: the ones the installation places in the program folder
// and in the level-editor folder, and the uninstall removes from there.
inline constexpr std::array<std::string_view, 3> kProgramFolderPluginKinds = {".script", ".btn", ".ocb"};
inline constexpr std::array<std::string_view, 2> kTrleFolderPluginKinds = {".trg", ".dll"};

// The level-editor folder of the settings, trimmed.
std::string PluginTrleFolder();

// Placement of a plug-in folder file by its extension: the folder it goes to, "" to stay.
std::string PlacementFolder(std::string_view fileName);

// Files of a package that are never copied into the plug-in folder: the installer keeps its
// own log and backups there.
bool IsInstallerOwnFile(std::string_view fileName);

// A name that OBJ_RENAME may give a slot: a C identifier of 64 characters at most.
bool IsSlotIdentifier(std::string_view name);
// A slot number as OBJ_RENAME writes it: decimal digits, a sign allowed, blanks around.
bool ParseSlotNumber(std::string_view text, int32_t& slot);
// `folder` with every "$TRLE$" (any case) replaced by the trimmed level-editor folder.
std::string ExpandTrleMarker(std::string_view folder);
// The same with the level-editor folder `trle`.
std::string ExpandTrleMarker(std::string_view folder, std::string_view trle);
// True when the (expanded) folder lies in the level-editor folder's tree or the program
// folder's, named without "." or ".." parts and reached without symbolic links.
bool IsAllowedCopyFolder(std::string_view folder);
// The same with the level-editor folder `trle`.
bool IsAllowedCopyFolder(std::string_view folder, std::string_view trle);

// The folder that keeps the old content of the files a take-back could not put back: the only copy
// of each, under the file's own name. It lies in the plug-in folder, or in the program folder where
// the plug-in folder cannot be written.
inline constexpr std::string_view kNotPutBackFolder = "NOT_PUT_BACK";

// A file or folder that a take-back could not put back, where its old content is kept ("" when
// there was none), and the reason the system gave. `temporary`: the old content could not be kept
// where it lasts (neither folder NOT_PUT_BACK could be written), and lies in the system's temporary
// folder only.
struct NotPutBack {
    std::string path;
    std::string oldContent;
    std::string reason;
    bool temporary = false;
};

// What a take-back could not do: the files and folders it could not put back, and notes on what
// its writes left over beside the files (a kept copy that could not be removed) or why they
// failed, each naming its files.
struct TakeBackResult {
    std::vector<NotPutBack> notPutBack;
    std::vector<std::string> notes;
};

// What an installation or uninstall has changed so far, so that one that fails half-way can be
// taken back whole: the old content of every file it replaced (kept in a private folder with
// its time and mode), the symbolic links it replaced, the files it made, the folders it made and
// the loaded slot names.
class ChangeJournal {
  public:
    ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // False when there is no room to keep old contents: nothing may be changed then.
    bool Ready() const { return store_.Ok(); }
    // Call before `path` is written or deleted. False (nothing kept, `why` tells the system's
    // reason) when its content cannot be read: the change must not be made then.
    bool Keep(const std::string& path, std::string* why = nullptr);
    // True when `path` was kept; `copy` then names the copy of its content from before the
    // change, "" when there was no file.
    bool Kept(const std::string& path, std::string& copy) const;
    // A folder the change made: taken back by removing it with its files.
    void FolderMade(const std::string& path);
    // The plug-in folder: the old content of a file the take-back cannot put back is kept in its
    // folder NOT_PUT_BACK, where it outlasts a restart; where that cannot be written, in the
    // program folder's NOT_PUT_BACK. Only where neither can be written does it stay in the private
    // folder.
    void KeepLeftFilesIn(std::string pluginFolder) { lastingFolder_ = std::move(pluginFolder); }
    // Keeps the file `content` as the old content of `path`, where a take-back keeps what it could
    // not put back (see KeepLeftFilesIn): for an original that is not put back, so that it outlasts
    // the folder it was kept in. The copy goes again when the change is taken back. Its path; ""
    // when it cannot be kept there: `why` then names each folder tried, with the system's reason.
    std::string KeepApart(const std::string& path, const std::string& content, std::string* why = nullptr);
    // Moves the symbolic link at `path` itself (never what it leads to) where KeepApart keeps its
    // copies; the take-back moves it back. Its path there; "" when it cannot be moved: `why` then
    // names each folder tried, with the system's reason.
    std::string MoveLinkApart(const std::string& path, std::string* why = nullptr);
    // The three files of the slot names and the loaded names, before a slot rename.
    bool KeepSlotNames();
    // Puts back what changed: the three files of the slot names together, then every other file,
    // the last change first, and removes the folders made; a file that still holds its old
    // content is left alone. A symbolic link stays a link: the file it names gets the old
    // content. Returns the files and folders that could not be put back; the old content of
    // each such file is kept (see KeepLeftFilesIn) and named there. A file the put-back left
    // beside the files of the slot names is named in a note.
    TakeBackResult TakeBack();

  private:
    struct Change {
        std::string path;
        std::string kept; // the copy of the old content; "" when there was no file
        std::string link; // what the path linked to, when it was a symbolic link
        bool folder = false;
        bool slotNames = false; // one of the files of the slot names
        std::string movedTo;    // where the link at the path was moved, as it is
    };
    // A change not put back, and why.
    struct Left {
        const Change* change;
        std::string reason;
    };
    // "" when put back, else the system's reason.
    std::string PutBack(const Change& change) const;
    // The files of the slot names that were there and changed, put back in one step; those that
    // could not be go into `left`, and what the write left over beside them into `notes`.
    void PutBackSlotNames(std::vector<Left>& left, std::vector<std::string>& notes) const;
    // Copies the old content of a change not put back to a NOT_PUT_BACK folder (see
    // KeepLeftFilesIn), under the file's name (with a number where an earlier one has that name).
    // Its path there; "" when it cannot be kept so.
    // With `moveLink` the link at the change's path itself goes there instead.
    std::string KeepLasting(const Change& change, std::string* why = nullptr, bool moveLink = false) const;
    // KeepApart, or with `moveLink` MoveLinkApart.
    std::string KeepApartAs(const std::string& path, const std::string& content, std::string* why,
                            bool moveLink);
    platform::PrivateTempFolder store_;
    std::string lastingFolder_;
    std::vector<Change> changes_;
    std::map<std::string, size_t> known_; // the native path of each file kept: its change
    std::optional<std::vector<std::string>> slotNames_;
};

// One action of an installation.log: what an uninstall undoes.
struct LoggedAction {
    enum class Kind { Copy, Rename };
    Kind Type = Kind::Copy;
    std::string File;    // Copy: the plain file name
    std::string Folder;  // Copy: the target folder, "$TRLE$" expanded
    int32_t Slot = 0;    // Rename: the slot
    std::string OldName; // Rename: the name to give back
    std::string NewName; // Rename: the name the installation gave
    size_t Line = 0;     // its line of the log, from 1
    std::string Text;    // that line as it stands; a COPY line without its content sum
    std::string
        Sum; // Copy: the content sum of what the installations left at the target, "" when not recorded
};

// The line that records the level-editor folder an installation changed: the tag, then the
// folder as the settings name it. Logs written before it was recorded have none.
inline constexpr std::string_view kTrleFolderTag = "TRLE";
// The line that records a file the user kept in a place of the plug-in's (the plug-in's file was
// not copied over it): the tag, the file and the folder, as a COPY line names them. The uninstall
// leaves such a file as it is; an update asks about it again.
inline constexpr std::string_view kKeptTag = "KEPT";
// The line that records a file an installation wrote into the plug-in folder: the tag, the file
// and its content sum. A file of that folder without one, or that holds other bytes now, is the
// user's.
inline constexpr std::string_view kFolderFileTag = "FILE";
// The line that marks a log whose installation was undone, when the uninstall could not delete
// it: such a log and the backups beside it are never used again.
inline constexpr std::string_view kUndoneTag = "UNDONE";

// An installation.log as read: the level-editor folder it records ("" for none), whether it was
// undone already, its actions, first line first, and every line that cannot be carried out as
// written, each named with its line number ("line 3 is damaged, ..."). Blank lines are left out.
struct InstallationLog {
    std::string TrleFolder;
    bool Undone = false;
    std::vector<LoggedAction> Actions;
    std::vector<LoggedAction> Kept;  // the files the user kept (KEPT lines), read as COPY lines
    std::vector<LoggedAction> Files; // the plug-in folder's files the installations wrote (FILE lines)
    std::vector<std::string> Damaged;
    // Why the log that is there could not be read, naming it; "" when read (or missing). Such a
    // log is no log of nothing: a step that would go by it stops.
    std::string Unreadable;
};

// Reads the text of an installation.log. Lines are trimmed (blanks and tabs) before they are
// split. A COPY line needs a plain file name and a folder in the places an installation may write
// to (a name holding "#" is read where the folder is "$TRLE$" or the program folder, as placing
// writes them), and a KEPT line alike; an OBJ_RENAME line a slot of the loaded object_types, a name the slot
// can be given back and the new name; a TRLE line a folder, once; an UNDONE line marks the log as undone; any
// other line is damaged.
InstallationLog ReadInstallationLog(std::string_view logText);
// The same for the file at `path`: a missing one reads as a log of nothing, one that cannot be
// read as a log of nothing whose Unreadable says why.
InstallationLog ReadInstallationLogFile(const std::string& path);

// The text of a log that records `trleFolder` and holds `actions` (lines each ended by CR LF).
// The installer ends each COPY line with the content sum of what it copied, so that an uninstall
// knows a file changed since.
std::string MakeInstallationLog(std::string_view trleFolder, std::string_view actions);

// The content sum a log records for the file at `path` (read through links); "" when it cannot be
// read.
std::string FileContentSum(const std::string& path);

// True when the two texts name one folder: spelt alike, or the same folder on the disk.
bool IsSameFolder(std::string_view a, std::string_view b);

// "" when the log may be used in the current level-editor folder; otherwise the message that
// names the folder the plug-in belongs to, for an uninstall or an update (`what`).
std::string CheckLogFolder(const InstallationLog& log, std::string_view name, std::string_view what);

// The damaged lines of the log at `logPath`, under one line that names it; no line end after the
// last.
std::string DescribeDamagedLines(std::string_view logPath, const std::vector<std::string>& damaged);

// True when `action` is the last COPY line of the log's `actions` that copies a file of its name:
// the backup of that name, known by the file's name alone, is the one its undo puts back.
bool HoldsTheBackup(const std::vector<LoggedAction>& actions, const LoggedAction& action);

// The backups of the plug-in folder that no COPY action of the log puts back: files whose name
// begins with OLD_ and goes on with no action's file name.
std::vector<std::string> UnusedBackups(std::string_view pluginFolder,
                                       const std::vector<LoggedAction>& actions);

// The message that lists what a take-back left undone or left over, each with the system's reason;
// "" when it left nothing. No line end after the last line.
std::string DescribeNotTakenBack(const TakeBackResult& left);

// A file of the user's that a step of a plug-in's life did not take as the plug-in's: `Target` the
// file, `Copy` where what it held is kept ("" for a file left in place).
struct KeptOriginal {
    enum class Kind {
        Original, // the original kept at an installation, not put back: the file stays as it is
        Current,  // what the file held before the step deleted or overwrote it
        Users,    // a file the user kept at an installation or update, left in place
        Away,     // a file that would bring the plug-in back at the next start, kept apart
        Backup,   // what the file held, kept as its backup (`Copy`), which the uninstall puts back
        Link,     // a symbolic link of the user's, left as it is: no step writes through it
        LinkAway, // a link of the user's that would bring the plug-in back, moved as it is to `Copy`
        PutBack,  // a file named as the plug-in, which the uninstall put back from its backup: it stays
        // A file named as the plug-in, which the uninstall put back from its backup, that would bring
        // the plug-in back at the next start: kept apart in `Copy` as Away.
        PutBackAway,
    };
    std::string Target;
    std::string Copy;
    Kind What = Kind::Original;
    // A file of the plug-in folder, or one named as the plug-in, that only the log's record of the
    // plug-in folder's files could show to be the plug-in's, where a log of an earlier version lists
    // none: nothing shows whether it held the plug-in's own file or the user's.
    bool Unshown = false;
};

// Before a step renames slots: where a slot holds another name than `given` (the name the plug-in
// gave it last), the user named it so, and the files of the slot names are kept apart (as they
// were before the step) into `keptApart`. "" when done or not needed; else why not.
std::string KeepUsersSlotNames(ChangeJournal& journal, const std::map<int32_t, std::string>& given,
                               std::vector<KeptOriginal>& keptApart);

// One line a closing box gives each file kept for the user: the file and where its content is.
std::string DescribeKeptFile(const KeptOriginal& kept);

// The box after an installation or update of the plug-in `name` that kept files of the user's: what
// it copied over, what nothing shows to have been the plug-in's, and the links it left as they are.
std::string DescribeKeptAtInstallation(std::string_view name, const std::vector<KeptOriginal>& kept);

// The lines of the closing box of an uninstall or removal that name what it kept for the user: the
// files that were not the plug-in's, apart from those nothing shows to have been. "" for none.
std::string DescribeKeptAtRemoval(std::string_view name, const std::vector<KeptOriginal>& kept);

// A copy in a folder NOT_PUT_BACK: its name there and the file it belongs to ("" when its folder
// does not tell).
struct KeptCopy {
    std::string Name;
    std::string BelongsTo;
};

// The copies of the folder NOT_PUT_BACK `folder`, each with the file it belongs to; with `plugin`,
// only those kept for that plug-in (the program folder's holds copies of several).
std::vector<KeptCopy> ListKeptCopies(const std::string& folder, std::string_view plugin = {});

// The file in a folder NOT_PUT_BACK that tells what each copy there belongs to.
inline constexpr std::string_view kKeptCopiesIndex = "NOT_PUT_BACK.txt";
// Where a file of the user's has the index's name, the index lies beside it under this one, and
// every reader of the index reads both.
inline constexpr std::string_view kKeptCopiesIndexBeside = "NOT_PUT_BACK_TAVREL.txt";

struct InstallResult {
    bool Installed = false;
    std::string PluginName;
    // What the installation kept of files it overwrote that were not the plug-in's, apart from
    // the backups it puts back at the uninstall.
    std::vector<KeptOriginal> KeptApart;
    // The files an update left as another installed plug-in placed them, each in a sentence.
    std::vector<std::string> LeftToOthers;
};

// Installs the package in `sourceFolder`. Every failure and question goes through the UI
// services; Installed is False after a refusal, a "No" or any failure, and then every file and
// the loaded slot names are as they were before.
InstallResult InstallPluginFiles(std::string_view sourceFolder);

} // namespace tavrel
