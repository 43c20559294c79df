#pragma once
// What an uninstall or an update of a plug-in would cost the user: the files it would delete or
// overwrite that no longer hold what the installations left there, and the slots it would name
// again that were named otherwise since. Both name them in one question before they change
// anything; No, the default answer, changes nothing.
#include "tavrel/plugins/plugin_install.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// True when the two files hold the same bytes (each read through its links).
bool SameFileBytes(const std::string& a, const std::string& b);

// What an installation writes: files (by their native paths) and slots, and among the files the
// plug-in's own ones, placed without a line of the log.
struct PluginTargets {
    std::set<std::string> Files;
    std::set<int32_t> Slots;
    std::vector<std::string> OwnFiles;
};

// What an installation of the package in `sourceFolder` over the plug-in folder `pluginFolder`
// would overwrite or rename: every file placed by its kind (the package's, and those the plug-in
// folder keeps from earlier), the targets of the COPY lines and the slots of the OBJ_RENAME lines
// of the button file it would carry out.
PluginTargets InstallationTargets(std::string_view sourceFolder, std::string_view name,
                                  const std::string& pluginFolder);

// A file or slot that no longer holds what the installations left there.
struct LaterChange {
    std::string File; // the file as the system names it; "" for a slot
    std::string Text; // how the question names it
    // False for a file whose line of the log records no content sum, and for the plug-in's own
    // files: compared with the plug-in folder's copy (or without one to compare with), nothing
    // tells that an installation put there what it holds now.
    bool Known = true;
    // A link of the user's stands there: no step writes through it nor removes it.
    bool Link = false;
};

// What differs from what the installations left: every target of the log's COPY lines, compared
// with the content sum its line records or, for a log without sums, with the plug-in folder's
// copy; every file of `ownFiles` with the plug-in folder's copy (one without a copy there is the
// plug-in's own and left out); every slot the log renamed with the name the last installation gave
// it. Files that are not there are left out. `only` limits it to what a step writes; nullptr
// compares everything.
std::vector<LaterChange> ChangedSinceInstallation(const std::vector<LoggedAction>& actions,
                                                  const std::string& pluginFolder,
                                                  const std::vector<std::string>& ownFiles,
                                                  const PluginTargets* only = nullptr);

// For a plug-in whose installation.log records no level-editor folder (logs of earlier versions):
// "" when the current level-editor folder holds the plug-in's own files of that folder (named as
// the plug-in) as the plug-in folder's copies hold them, which shows that it was installed there;
// otherwise the message that names the files that do not match, for an uninstall or an update
// (`what`). The files the log's KEPT lines (`kept`) record are the user's and are not compared.
std::string CheckUnrecordedFolder(std::string_view name, std::string_view what,
                                  const std::vector<LoggedAction>& kept);

// The lines of a log that records no level-editor folder, split by what the current folder
// shows: a COPY line is vouched for where its target holds the plug-in folder's copy of the file,
// or where another installed plug-in placed its file over that copy here (its backup holds the copy:
// FindFileLayer finds this plug-in below it), either of which shows that the plug-in changed it
// here; the renames of a slot where the slot has the name the plug-in gave it last. The originals
// the log's backups keep were kept at an installation whose folder cannot be told: only the vouched
// lines are carried out.
struct VouchedLines {
    std::vector<LoggedAction> Vouched;
    std::vector<LoggedAction> Unvouched;
};
VouchedLines SplitByWhatTheFolderShows(std::string_view name, const std::vector<LoggedAction>& actions,
                                       const std::string& pluginFolder);

// The COPY actions, or the files, without the files the user kept at an installation (the log's
// KEPT lines) that are there: no step takes them as the plug-in's, nor asks whether they changed.
std::vector<LoggedAction> WithoutKeptFiles(const std::vector<LoggedAction>& actions,
                                           const std::vector<LoggedAction>& kept);
std::vector<std::string> WithoutKeptFiles(const std::vector<std::string>& files,
                                          const std::vector<LoggedAction>& kept);

// Where a plug-in's file stands among the files that other installed plug-ins placed at the same
// place. Each plug-in's OLD_ backup holds what stood there before it placed its file, and its log the
// sum of its file: so the target and the backups form a chain from the top plug-in's file down to
// the user's original. What no plug-in's sum vouches for is the user's.
struct FileLayer {
    enum class Kind {
        // The plug-in's file stands in the target, or it is the only plug-in whose file the user's
        // content there can stand on (no other plug-in places the file, or all are below it).
        Top,
        // Another installed plug-in placed its file over this one's: its backup holds this one's file.
        Below,
        // The plug-in's file stands nowhere: the user wrote over it, and another plug-in's file or
        // another layer of the user's stands above that.
        Covered,
    };
    Kind What = Kind::Top;
    std::string Above;       // Below: the plug-in above this one
    std::string AboveBackup; // Below: that plug-in's backup, which holds this plug-in's file
    // Covered: the plug-ins whose files stand above (the target's first), for the boxes.
    std::vector<std::string> Others;
};

// The installation.logs of the installed plug-ins other than `name` that cannot be read, each
// named with the reason.
std::vector<std::string> UnreadableOtherLogs(std::string_view name);

// True when the file `target` holds (its sum `sum`) is the file another installed plug-in than
// `name` placed there, by that plug-in's log, or may be, by a log that cannot be read.
bool IsAnotherPluginsFile(std::string_view name, const std::string& target, const std::string& sum);

// The layer of the plug-in `name` (its folder `pluginFolder`) in the file its COPY line `action`
// places; the other plug-ins are read from their installation.logs.
FileLayer FindFileLayer(std::string_view name, const std::string& pluginFolder, const LoggedAction& action);

// A backup of another installed plug-in that holds a file of this plug-in's (OtherBackupsHolding):
// the backup, and the sum of that plug-in's own file at the place ("" where it cannot be told).
struct OthersBackup {
    std::string Backup;
    std::string OwnSum;
};

// The backups of the installed plug-ins other than `name` whose logs place the file of this plug-in's
// COPY line `action` (its folder `pluginFolder`) and that hold this plug-in's file there (by the
// line's sum, or for a log without sums the plug-in folder's copy): each would bring that file
// back at its own plug-in's uninstall.
std::vector<OthersBackup> OtherBackupsHolding(std::string_view name, const std::string& pluginFolder,
                                              const LoggedAction& action);

enum class PluginStep { Uninstall, Update };

// Called before the step changes anything. False when it must not go on: objects.h changed since
// Tavrel read it while slots are to be renamed (one box, which tells that a restart reads it
// again), a slot to be renamed is named otherwise in Wad Merger's files (the rename's own box), or
// the user keeps the later changes (No, the close box or the default answer). The files the user
// lets the step overwrite go into `accepted` (native paths) when given. `unvouched`, for a log
// that records no level-editor folder: its lines the current folder does not vouch for, which the
// step leaves as they are (an update keeps what a file holds before it copies over it); the
// question then tells that the log names no folder, and names each of them.
bool MayDiscardLaterChanges(PluginStep step, std::string_view name, const std::vector<LoggedAction>& actions,
                            const std::string& pluginFolder, const std::vector<std::string>& ownFiles,
                            const PluginTargets* only, std::set<std::string>* accepted = nullptr,
                            const std::vector<LoggedAction>* unvouched = nullptr);

} // namespace tavrel
