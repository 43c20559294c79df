/*
 * Restores a chosen snapshot folder of the tools, or restarts Tavrel. Start reads the command
 * line, Tavrel's settings and the installer settings, asking the user for a missing level-editor
 * or Wad Merger path; RunRestore or RunRestart must come after it, and EndRun last. RunRestore
 * finds the installed version from the engine library, sorts the version folders and walks one
 * folder at a time from the current one to the target, copying each listed file into place and
 * backing up what it replaces into the folder of the version being left. Every step appends to
 * RestoreLogText and counts errors; WriteRestoreLog offers the log once, and EndRun writes it and
 * starts Tavrel.
 */
#include "kelbrin/version_restore.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/system_queries.h"

#include <cstdlib>
#include <filesystem>

namespace kelbrin {

namespace {

// The log and the message texts end their lines with CR LF.
constexpr std::string_view kCrLf = "\r\n";
// The most failed copies (or kept changes) a message lists by name; the log has them all.
constexpr size_t kListedFailures = 10;
// More kept copies of one file than anybody keeps: the folder is taken for full.
constexpr int kMostKeptCopies = 9999;

// A free name beside `firstCopy` for content of the user's: "<name> <kept N>". The angle
// brackets are refused in every list line, so no list can ever name this file and no later
// backup takes it for the first copy of a listed file; N counts up past the copies already kept
// (in any letter case). "" when no name is free.
std::string KeptCopyName(std::string_view firstCopy) {
    // For a first copy "…\a.dll" the names tried are "…\a.dll <kept 1>", then "<kept 2>" and so
    // on, taking the first one that is neither a file nor a folder; after 9999 taken names the
    // result is empty.
    for (int n = 1; n <= kMostKeptCopies; ++n) {
        const std::string name = std::string(firstCopy) + " <kept " + std::to_string(n) + ">";
        if (!FileExists(name) && !FolderExists(name)) return name;
    }
    return {};
}

// Blank input gives "". Otherwise the path is made absolute and weakly canonical, so "." and ".."
// parts and the existing part of the path resolve; trailing slashes are dropped except a lone "/",
// so "a/b/" and "a/b" give the same text. A filesystem error returns the native path as it was.
std::string CanonicalNative(std::string_view path) {
    const std::string native = platform::NativePath(TrimBlanks(path));
    if (native.empty()) return {};
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(native, ec), ec);
    if (ec) return native;
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

bool IsRestartCommand(std::string_view commandLine) {
    // The command is matched in any letter case.
    return platform::EqualsNoCase(commandLine, kRestartCommand);
}

VersionRestore::VersionRestore(RestoreWindow window) : window_(std::move(window)) {}

std::string VersionRestore::RestoreLogPath() const {
    return JoinPath(OwnFolder, kRestoreLogName);
}

std::string VersionRestore::TavrelProgramPath() const {
    return JoinPath(OwnFolder, tavrel::kTavrelProgramName);
}

std::string VersionRestore::GetLongPath(std::string_view path) {
    // A blank path or one that does not exist gives "".
    if (TrimBlanks(path).empty()) return {};
    const std::string native = platform::NativePath(TrimBlanks(path));
    std::error_code ec;
    if (!std::filesystem::exists(native, ec)) return {};
    // The canonical path is turned back into the program's own path form.
    return platform::ProgramPath(CanonicalNative(path));
}

bool VersionRestore::IsSamePath(std::string_view a, std::string_view b) {
    const std::string ca = CanonicalNative(a);
    // An empty canonical form never matches, so two blank paths are not the same; the comparison
    // ignores letter case.
    return !ca.empty() && platform::EqualsNoCase(ca, CanonicalNative(b));
}

void VersionRestore::ShowStep(const std::string& text) const {
    // Both window callbacks are optional: without them the restore runs and simply shows nothing.
    if (window_.ShowStep) window_.ShowStep(text);
}

void VersionRestore::ShowProgress(long total, long done) const {
    if (window_.ShowProgress) window_.ShowProgress(total, done);
}

void VersionRestore::AddRestoreLogLine(std::string_view text, bool isError) {
    RestoreLogText += text;
    RestoreLogText += kCrLf;
    // Only lines logged as errors are counted; the count decides whether WriteRestoreLog offers to
    // show the log.
    if (isError) ++RestoreErrorCount;
}

void VersionRestore::WriteRestoreLog(bool write) {
    const std::string path = RestoreLogPath();
    // The question is asked at most once a run and only after an error; Yes writes the log and
    // opens it with the shell. With write true the log is written whatever the answer, which is
    // how EndRun saves it.
    if (RestoreErrorCount > 0 && !logQuestionAsked_) {
        logQuestionAsked_ = true;
        if (platform::Ui().Message("There are some error mexage. Do you want read the log file?",
                                   platform::MsgButtons::YesNo) == platform::MsgResult::Yes) {
            if (platform::WriteFileAtomic(path, RestoreLogText))
                OpenWithShell(path, std::vector<std::string>{}, false, {});
        }
    }
    if (write) platform::WriteFileAtomic(path, RestoreLogText);
}

void VersionRestore::Fail(std::string_view message) {
    // Fail logs its message as an error and may offer the log; each caller in RunRestore returns
    // right after it, so the restore stops there.
    AddRestoreLogLine(message, true);
    WriteRestoreLog(false);
}

// ---- The load ----

VersionRestore::Next VersionRestore::Start(std::string_view commandLine) {
    // OwnFolder is set before the restart check, since RunRestart finds Tavrel through it.
    OwnFolder = platform::ProgramFolder();
    TargetVersionFolder = TrimBlanks(commandLine);
    RestartMode = false;
    // Restart mode returns before the log is cleared and removed, so the log of the last restore
    // stays as it was.
    if (IsRestartCommand(commandLine)) {
        RestartMode = true;
        return Next::Restart;
    }
    RestoreLogText.clear();
    RestoreErrorCount = 0;
    // The old log is removed so that a failed run leaves no earlier log to be taken for its own.
    RemoveFile(RestoreLogPath());

    // A blank command line or one that is not an existing folder ends the run with an internal
    // error message.
    if (TargetVersionFolder.empty() || !FolderExists(TargetVersionFolder)) {
        AddRestoreLogLine("Wrong command line: '" + std::string(commandLine) + "'");
        platform::Ui().Message("INTERNAL ERROR: missing correct path folder in command line",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return Next::End;
    }
    AddRestoreLogLine("Short Path of Folder to restore: " + TargetVersionFolder);
    // The folder is kept from here on in its long, canonical form; the short one is only logged.
    TargetVersionFolder = GetLongPath(TargetVersionFolder);
    AddRestoreLogLine("Long Path of Folder to restore: " + TargetVersionFolder);

    // The installer settings are read only when Tavrel's settings loaded, since the fallbacks for
    // missing folders come from them.
    if (LoadMainSettings(OwnFolder) && LoadInstallerSettings()) {
        AddRestoreLogLine("Starting restore version: " + TargetVersionFolder);
        return Next::Restore;
    }
    // On failure the log is only offered, if it holds errors; EndRun writes it later.
    WriteRestoreLog(false);
    return Next::End;
}

bool VersionRestore::LoadMainSettings(std::string_view folder) {
    const std::string path = JoinPath(folder, tavrel::kSettingsFileName);
    // A missing or unreadable settings file is an error that ends the run at Start.
    if (!FileExists(path)) {
        AddRestoreLogLine("ERROR: cann't find configuration file of Tavrel in: " + path, true);
        return false;
    }
    AddRestoreLogLine("Loading: " + path);
    std::string error;
    if (!tavrel::ReadSettingsHead(path, MainSettingsHead, &error)) {
        AddRestoreLogLine("ERROR: cann't read configuration file of Tavrel: " + error, true);
        return false;
    }
    return true;
}

bool VersionRestore::LoadInstallerSettings() {
    const std::string folder = InstallerSettingsFolder();
    const std::string file = InstallerSettingsPath();
    if (!FolderExists(folder)) {
        AddRestoreLogLine("WARNING: missing folder of installer zarnak configuration in: " + folder);
        MakeFolder(folder); // a failure shows when the file is written
    }

    // Cleared so that values of an earlier load never carry over; ProgramFolder starts as
    // Kelbrin's own folder.
    Installer = {};
    Installer.ProgramFolder = OwnFolder;
    if (FileExists(file)) {
        AddRestoreLogLine("Found: " + file);
        std::string bytes;
        std::string error;
        // A decoded record replaces every field, ProgramFolder too; an unreadable file keeps the
        // defaults and is only a warning.
        if (platform::ReadFileBytes(file, bytes, &error))
            Installer = DecodeInstallerSettings(bytes);
        else
            AddRestoreLogLine("WARNING: cann't read " + file + ": " + error);
        const std::string t = TrimNulls(Installer.TrleFolder);
        const std::string f = TrimNulls(Installer.WadMergerFolder);
        const std::string e = TrimNulls(Installer.WadMergerExe);
        AddRestoreLogLine("Paths found in: " + GetFileName(file));
        AddRestoreLogLine("\tTrle      = " + t);
        AddRestoreLogLine("\tTavrel    = " + TrimNulls(Installer.ProgramFolder));
        AddRestoreLogLine("\tWadMerger = " + f);
        AddRestoreLogLine("\tMerger.exe= " + e);
        AddRestoreLogLine(std::string("\tTestIgnoraWadMerge=") +
                          (Installer.IgnoreWadMerger ? "True" : "False"));
        // Folders that no longer exist are cleared so the fallbacks below apply. A Wad Merger
        // folder or program that exists turns IgnoreWadMerger off, and an existing program's
        // folder replaces the recorded folder.
        if (!FolderExists(t)) Installer.TrleFolder.clear();
        if (FolderExists(f))
            Installer.IgnoreWadMerger = false;
        else
            Installer.WadMergerFolder.clear();
        if (FileExists(e)) {
            Installer.IgnoreWadMerger = false;
            Installer.WadMergerFolder = GetFileFolder(e);
        }
    }
    // Without a program folder the snapshots would be looked for in the current folder.
    if (TrimNulls(Installer.ProgramFolder).empty()) Installer.ProgramFolder = OwnFolder;

    // The level-editor folder.
    std::string trle = TrimNulls(Installer.TrleFolder);
    // The level-editor folder is taken from the installer file, then from Tavrel's
    // CurrentTrleFolder, then from the user; only the user's choice is checked for tomb4.exe.
    if (!FolderExists(trle)) {
        trle = MainSettingsHead.CurrentTrleFolder.Value();
        AddRestoreLogLine("Missing trle path: try with velquin settings: " + trle);
        if (!FolderExists(trle)) {
            AddRestoreLogLine("Missing too. Ask to user the path of trle");
            std::string chosen;
            // Without an AskPath callback the question counts as cancelled and the load fails.
            if (!window_.AskPath ||
                !window_.AskPath("Select TRLE folder used with Zarnak", "c:", false, "*", chosen)) {
                AddRestoreLogLine("User hit cancel");
                return false;
            }
            trle = chosen;
            if (!FileExists(JoinPath(trle, "tomb4.exe"))) {
                AddRestoreLogLine("Missing tomb4.exe in folder: " + trle + std::string(kCrLf) +
                                      "This is not a real TRLE folder",
                                  true);
                return false;
            }
        }
    }
    // The folder that passed is stored, replacing a cleared or stale one.
    Installer.TrleFolder = trle;

    // WriteInstallerSettings always returns true, so from here the load succeeds whether or not
    // the file is written.
    if (!Installer.IgnoreWadMerger) SettleWadMerger();
    return WriteInstallerSettings();
}

void VersionRestore::SettleWadMerger() {
    std::string folder = TrimNulls(Installer.WadMergerFolder);
    std::string program = TrimNulls(Installer.WadMergerExe);
    // A missing folder falls back to Tavrel's WadMergerPath: if it names an existing file, its
    // folder and that file are taken, otherwise the value itself is tried as the folder.
    if (!FolderExists(folder)) {
        AddRestoreLogLine("Missing wad merger folder. Try with velquin settings: " + program);
        AddRestoreLogLine("Missing folder of wad merger: " + folder);
        // Tavrel keeps the program's full path there; an older setting may hold its folder.
        const std::string remembered = MainSettingsHead.WadMergerPath.Value();
        folder = remembered;
        if (FileExists(remembered)) {
            folder = GetFileFolder(remembered);
            program = remembered;
        }
        if (!FolderExists(folder)) {
            AddRestoreLogLine("Ask to user the filename of WadMerger");
            std::string chosen;
            // Only when that fails too is the user asked for the program; a cancel clears both
            // values, which below turns the merger off.
            if (window_.AskPath &&
                window_.AskPath("Select the WadMerger program, please", GetSpecialFolder(CSIDL_PROGRAM_FILES),
                                true, "*.exe", chosen)) {
                program = chosen;
                folder = GetFileFolder(chosen);
            } else {
                AddRestoreLogLine("User hit [Cancel]. Ignore wad merger");
                program.clear();
                folder.clear();
            }
        }
        Installer.WadMergerFolder = folder;
        Installer.WadMergerExe = program;
    }
    AddRestoreLogLine("DirWadMerger=" + folder);
    AddRestoreLogLine("NomeExeWadMerger=" + program);

    // Without a folder the merger is ignored, and ExpandPathTags then passes an empty folder for
    // its tag.
    if (!FolderExists(folder)) {
        Installer.IgnoreWadMerger = true;
        return;
    }
    const std::string name = GetFileName(TrimNulls(Installer.WadMergerExe));
    // The recorded program's name is looked for in the settled folder; a missing name or file
    // leads to a search of the folder's .exe files.
    std::string found = name.empty() ? std::string() : JoinPath(folder, name);
    if (found.empty() || !FileExists(found)) {
        found.clear();
        AddRestoreLogLine("Exe Name of wad merger is missing: find in folder of wm to locate the .exe");
        long count = 0;
        const PathList programs = ListFiles(folder, "*.exe", count);
        AddRestoreLogLine("Found " + std::to_string(count) + " exe file in folder: " + folder);
        // Only a program that calls itself a merger is taken for Wad Merger.
        for (const std::string& candidate : programs) {
            // The first .exe in ListFiles order whose name contains "merger" in any letter case is
            // taken; if none does, WadMergerExe ends empty.
            if (platform::FindNoCase(GetFileName(candidate), "merger") != std::string::npos) {
                found = candidate;
                break;
            }
        }
    }
    Installer.WadMergerExe = found;
    if (found.empty())
        AddRestoreLogLine("No wad merger exe found in folder: " + folder);
    else
        AddRestoreLogLine("Found wad merger exe: " + found);
}

bool VersionRestore::WriteInstallerSettings() {
    const std::string file = InstallerSettingsPath();
    // The stored copy has NULs trimmed; Installer in memory keeps its values as they are.
    InstallerSettings stored = Installer;
    stored.TrleFolder = TrimNulls(Installer.TrleFolder);
    stored.ProgramFolder = TrimNulls(Installer.ProgramFolder);
    stored.WadMergerFolder = TrimNulls(Installer.WadMergerFolder);
    stored.WadMergerExe = TrimNulls(Installer.WadMergerExe);
    std::string record;
    std::string error;
    bool written = EncodeInstallerSettings(stored, record, &error);
    if (written) {
        // The file is not shortened: whatever follows the record stays, as the file stands once the
        // save holds its lock.
        written = platform::WriteFileDecided(
                      file,
                      [&record](const platform::LockedFile& locked, std::string& bytes, std::string*) {
                          // The record overwrites the start of the file. If the file already held
                          // more, its tail is kept: an old file of 300 bytes with a record of 200
                          // keeps its bytes 200 to 299 after the new record.
                          bytes = record;
                          std::string old;
                          if (locked.Exists() && locked.Read(old) && old.size() > record.size())
                              bytes += old.substr(record.size());
                          return true;
                      },
                      &error) == platform::SaveResult::Written;
    }
    // The restore needs only the values in memory; the file serves Tavrel's first start.
    if (!written)
        AddRestoreLogLine("WARNING: cann't write " + file + ": " + error + " (the restore goes on)");
    return true;
}

// ---- The restore ----

bool VersionRestore::ReadVersionFileList(std::string_view folder) {
    // Cleared first so that a failed read leaves no list of an earlier folder.
    VersionFileList.clear();
    tavrel::VersionFileListing listing;
    std::string error;
    if (!tavrel::ReadVersionFileList(folder, listing, &error)) {
        AddRestoreLogLine("ERROR: missing 'UpdateZarnak.txt' file in version folder: " + std::string(folder),
                          true);
        return false;
    }
    // A refused line is logged as an error and counted as a failed copy, so the restore reports
    // itself not completed.
    for (const std::string& line : listing.RefusedLines) {
        AddRestoreLogLine("ERROR: refused file line (its path leaves the tagged folder): " + line, true);
        FailedCopies.push_back(line);
    }
    VersionFileList = std::move(listing.Files);
    return true;
}

std::string VersionRestore::ExpandPathTags(const tavrel::VersionFileEntry& entry) const {
    // When the merger is ignored its tag expands against an empty folder.
    return tavrel::ExpandVersionFileEntry(
        entry, TrimNulls(Installer.TrleFolder), TrimNulls(Installer.ProgramFolder),
        Installer.IgnoreWadMerger ? std::string() : TrimNulls(Installer.WadMergerFolder));
}

bool VersionRestore::InstallVersionFile(const tavrel::VersionFileEntry& entry, std::string_view source,
                                        std::string_view destination, std::string_view backupFolder) {
    // Stays false when the copy is declined before it is tried, so RunRestore adds no second error
    // line for a file that already logged why it was left.
    lastCopyTried_ = false;
    std::string kept; // where the user's change in place was copied before the replace
    // What stands there is backed up, or its change kept, once the copy holds the file's lock: a save
    // of another program that lands before is what is kept, and none lands between that and the copy.
    const auto keepWhatStands = [&](const platform::LockedFile& there, std::string*) {
        // With nothing at the destination there is nothing to back up and the copy goes ahead.
        if (!there.Exists()) return true;
        // A folder keeps the first copy it received of each file name.
        const std::string backup = JoinPath(backupFolder, entry.FileName);
        // The backup name is only the file name, so the backup folder's first copy of a name is
        // made here; later ones go through KeepChangedContent.
        if (!FileExists(backup)) {
            AddRestoreLogLine("\t\tPerform backup of: " + std::string(destination) + std::string(kCrLf) +
                              "\t\tin DirBackup=" + std::string(backupFolder));
            // Without its backup the installed file would be lost for good.
            std::string error;
            if (!platform::CopyFileAtomic(destination, backup, &error)) {
                AddRestoreLogLine("ERROR: backup failed, the file is left as it is: " +
                                      std::string(destination) + std::string(kCrLf) + "\t\t" + error,
                                  true);
                LeftAsTheyWere.push_back(
                    {std::string(destination), "not replaced: its backup cann't be made in " +
                                                   std::string(backupFolder) + " (" + error + ")"});
                // Returning false declines the copy, and CopyFileChecked then reports Declined.
                return false;
            }
        } else if (!KeepChangedContent(source, destination, backup, kept)) {
            return false;
        }
        // Listed only once the backup is there: a listed file that is missing would be "restored"
        // from nothing later.
        bool added = false;
        std::string error;
        // A failure to list the backup is logged as an error but does not stop the copy.
        if (!tavrel::AddVersionFileLine(backupFolder, entry.Line, added, &error))
            AddRestoreLogLine("ERROR: cann't update 'UpdateZarnak.txt' in " + std::string(backupFolder) +
                                  ": " + error,
                              true);
        else if (added)
            AddRestoreLogLine("NomeTag: '" + entry.Line + "' was missing in 'UpdateZarnak.txt': add it now");
        return true;
    };
    // The restored file takes the place of the user's file, with its mode: a private file stays
    // private.
    std::string error;
    const platform::SaveResult result =
        platform::CopyFileChecked(source, destination, true, keepWhatStands, &error);
    // A declined copy returns here with lastCopyTried_ still false; its reason is already logged
    // and listed.
    if (result == platform::SaveResult::Declined) return false;
    lastCopyTried_ = true;
    // Any result other than Written counts as a failed copy and logs the error text it left.
    const bool copied = result == platform::SaveResult::Written;
    if (!copied) AddRestoreLogLine("\t\t" + error);
    // With no kept copy, the result of the copy is the answer; a failed copy of a file that is
    // still there is listed for the final message.
    if (kept.empty()) {
        // The box says why a file there stays (a read-only one is refused, as a save refuses it).
        if (!copied && FileExists(destination))
            LeftAsTheyWere.push_back({std::string(destination), "not replaced (" + error + ")"});
        return copied;
    }
    // The file was not replaced: its content is still where the user left it, and a copy kept
    // for it would only be named as if it had been lost.
    if (!copied && RemoveFile(kept)) {
        AddRestoreLogLine("\t\tThe changed file is not replaced, it still holds the change (no copy of it is "
                          "kept): " +
                          std::string(destination));
        LeftAsTheyWere.push_back({std::string(destination),
                                  "still holds the user's change: it cann't be replaced (" + error + ")"});
        return false;
    }
    AddRestoreLogLine("\t\tKeep changed file: " + std::string(destination) + std::string(kCrLf) +
                      "\t\tas: " + kept);
    // Kept changes are listed in the final message and in full in the log.
    KeptChanges.push_back({std::string(destination), kept});
    return copied;
}

// The first copy stays as it is, so a later restore can still put back what was installed
// first; content of the user's made since goes beside it under a name of its own (`kept`), before
// the file in place is replaced.
bool VersionRestore::KeepChangedContent(std::string_view source, std::string_view destination,
                                        std::string_view firstCopy, std::string& kept) {
    std::string inPlace;
    std::string error;
    // A destination that cannot be read is left in place: returning false declines its copy.
    if (!platform::ReadFileBytes(destination, inPlace, &error)) {
        AddRestoreLogLine("ERROR: cann't read the file to replace, it is left as it is: " + error, true);
        LeftAsTheyWere.push_back(
            {std::string(destination), "not replaced: it cann't be read (" + error + ")"});
        return false;
    }
    std::string other;
    // Content equal to the first copy holds no change of the user's, so nothing is kept.
    if (platform::ReadFileBytes(firstCopy, other) && other == inPlace) return true;
    // Unreadable, the source fails its copy: nothing is replaced, so nothing needs keeping.
    if (!platform::ReadFileBytes(source, other) || other == inPlace) return true;

    // The copy goes beside the first copy, in the backup folder, not beside the destination.
    const std::string copy = KeptCopyName(firstCopy);
    if (copy.empty()) error = "no free name for a copy beside " + std::string(firstCopy);
    // A missing name gets its own error text, so both failures reach the same log line and list
    // entry.
    if (copy.empty() || !platform::CopyFileAtomic(destination, copy, &error)) {
        AddRestoreLogLine("ERROR: the changed file cann't be kept, it is left as it is: " +
                              std::string(destination) + std::string(kCrLf) + "\t\t" + error,
                          true);
        LeftAsTheyWere.push_back({std::string(destination),
                                  "still holds the user's change: it is not replaced, because that change "
                                  "cann't be kept in " +
                                      GetFileFolder(firstCopy) + " (" + error + ")"});
        return false;
    }
    // kept is set only once the copy exists; InstallVersionFile reads an empty kept as nothing
    // kept.
    kept = copy;
    return true;
}

std::string VersionRestore::KeptChangesText() const {
    if (KeptChanges.empty()) return {};
    // The heading counts every kept change but at most ten are named; with twelve the text says
    // 12, names ten and ends with "...".
    std::string text =
        "\r\n\r\nChanged file(s) kept before they were replaced: " + std::to_string(KeptChanges.size());
    // One paragraph a file, so that a path that wraps is not taken for the next file.
    for (size_t k = 0; k < KeptChanges.size() && k < kListedFailures; ++k)
        text += "\r\n\r\n" + KeptChanges[k].File + "\r\n    kept as: " + KeptChanges[k].Copy;
    if (KeptChanges.size() > kListedFailures) text += "\r\n\r\n...";
    return text;
}

// Same shape as KeptChangesText: the full count, at most ten files with their reasons, then "..."
// when more exist.
std::string VersionRestore::LeftAsTheyWereText() const {
    if (LeftAsTheyWere.empty()) return {};
    std::string text = "\r\n\r\nFile(s) left as they were: " + std::to_string(LeftAsTheyWere.size());
    for (size_t k = 0; k < LeftAsTheyWere.size() && k < kListedFailures; ++k)
        text += "\r\n\r\n" + LeftAsTheyWere[k].File + "\r\n    " + LeftAsTheyWere[k].Why;
    if (LeftAsTheyWere.size() > kListedFailures) text += "\r\n\r\n...";
    return text;
}

void VersionRestore::LogFolderList(std::string_view heading, const std::vector<std::string>& folders) {
    AddRestoreLogLine(heading);
    for (const std::string& folder : folders) AddRestoreLogLine("\t" + folder);
}

// The three lists are cleared so that each restore reports only its own files.
void VersionRestore::RunRestore() {
    FailedCopies.clear();
    KeptChanges.clear();
    LeftAsTheyWere.clear();
    ShowStep("Locate folders...");
    AddRestoreLogLine("Start timer event");

    const std::string library = JoinPath(TrimNulls(Installer.TrleFolder), tavrel::kEngineLibraryName);
    AddRestoreLogLine("Locate current version for: " + library);
    // The engine library in the level-editor folder tells which version is installed now.
    if (!FileExists(library)) return Fail("ERROR: cann't found Morvesk.dll in trle folder: " + library);
    // The version folder's name comes from the library's version; a name of one character or less
    // is refused.
    const std::string name = GetVersionFolderName(library);
    // A library without a version would name every version the same folder.
    if (name.size() <= 1) return Fail("ERROR: cann't read the version of: " + library);

    const std::string versions = JoinPath(TrimNulls(Installer.ProgramFolder), tavrel::kVersionsFolderName);
    CurrentVersionFolder = JoinPath(versions, name);
    AddRestoreLogLine("The folder for current version is: " + CurrentVersionFolder);
    // A missing folder for the installed version is made, with a history block for its list, so it
    // can receive the backups of the files the walk replaces.
    if (!FolderExists(CurrentVersionFolder)) {
        AddRestoreLogLine("Folder for current version is missing: create it now");
        if (!MakeFolder(versions) || !MakeFolder(CurrentVersionFolder))
            return Fail("ERROR: cann't create folder: " + CurrentVersionFolder);
        const std::string list = JoinPath(CurrentVersionFolder, tavrel::kVersionListFileName);
        const std::string text =
            tavrel::MakeHistoryBlock("Base Zarnak Version from Full Installer.\r\nVersion= " + name + "\r\n");
        std::string error;
        if (!platform::WriteFileAtomic(list, text, &error))
            AddRestoreLogLine("ERROR: cann't write " + list + ": " + error, true);
        AddRestoreLogLine("Copy in folder: " + name);
    }
    // Restoring the version already installed is refused as a warning through Fail, which stops
    // the run.
    if (IsSamePath(TargetVersionFolder, CurrentVersionFolder))
        return Fail("WARNING: the version to install is the same version it has set in zarnak now");

    long count = 0;
    std::vector<std::string> folders = ListSubfolders(versions, count);
    LogFolderList("Found current version folders:", folders);
    ShowStep("Sorting folders...");
    // After the sort the index order is the version order, so walking the indices passes every
    // version between the current and the target.
    tavrel::SortVersionFolders(folders);
    LogFolderList("Version folders after the sorting:", folders);

    long current = -1;
    long target = -1;
    for (size_t i = 0; i < folders.size(); ++i) {
        // Both folders are found by path comparison, so letter case and trailing slashes do not
        // matter.
        if (IsSamePath(folders[i], CurrentVersionFolder)) current = static_cast<long>(i);
        if (IsSamePath(folders[i], TargetVersionFolder)) target = static_cast<long>(i);
    }
    if (current < 0 || target < 0)
        return Fail(
            "INTERNAL ERROR: cann't locate the version folder to install or the folder of current installed "
            "version");
    AddRestoreLogLine("Index of Current Version=" + std::to_string(current));
    AddRestoreLogLine("Index of version to install=" + std::to_string(target));
    // With current 2 and target 5 the step is 1 and folders 3, 4 and 5 are applied; total is |2 +
    // 1 - 5| + 1 = 3. With current 5 and target 2 the step is -1 and folders 4, 3 and 2 are
    // applied, again 3.
    const long step = current < target ? 1 : -1;
    AddRestoreLogLine("Increment to move from Current to Install version: " + std::to_string(step));

    const long total = std::labs(current + step - target) + 1;
    long done = 0;
    std::string missingList;
    // Set before the first copy, so EndRun can tell a run ended from outside after files were
    // touched.
    RestoreApplied = true;
    for (long i = current + step; step > 0 ? i <= target : i >= target; i += step) {
        const std::string& folder = folders[static_cast<size_t>(i)];
        // From here TargetVersionFolder names the folder being applied, not the one asked for.
        TargetVersionFolder = folder;
        ShowStep("Restoring version: " + GetFileName(folder));
        ShowProgress(total, ++done);
        // A folder whose list cannot be read stops the walk; CurrentVersionFolder stays the last
        // folder fully applied.
        if (!ReadVersionFileList(folder)) {
            missingList = folder;
            break;
        }
        AddRestoreLogLine("Install version of folder: " + folder);
        for (const auto& entry : VersionFileList) {
            const std::string destination = ExpandPathTags(entry);
            const std::string source = JoinPath(folder, entry.FileName);
            AddRestoreLogLine("\tTagName=" + entry.Line);
            AddRestoreLogLine("\tFullDest=" + destination);
            AddRestoreLogLine("\tSourceFile=" + source);
            if (destination.empty()) {
                AddRestoreLogLine("\tNo folder for " + std::string(tavrel::VersionTagText(entry.Tag)) +
                                  ": the file is skipped");
                continue;
            }
            // Backups go into CurrentVersionFolder, the folder of the version being left: the
            // files replaced while applying a folder are kept in the folder applied before it.
            if (!InstallVersionFile(entry, source, destination, CurrentVersionFolder)) {
                // A file left as it was before its copy has had its own error line.
                if (lastCopyTried_)
                    AddRestoreLogLine("ERROR copying file from: \r\n" + source + "\r\nTo: \r\n" + destination,
                                      true);
                FailedCopies.push_back(source + " -> " + destination);
            }
        }
        // The folder just applied becomes the backup folder for the next step.
        CurrentVersionFolder = folder;
    }
    // A stopped walk ends through Fail, without the completion message.
    if (!missingList.empty()) return Fail("ERROR trying to restore version: " + GetFileName(missingList));

    // The bar is emptied once the walk is over.
    ShowProgress(total, 0);
    const std::string restored = GetFileName(CurrentVersionFolder);
    // Success means no failed copies at all, refused list lines included.
    if (FailedCopies.empty()) {
        AddRestoreLogLine("Completed");
        ShowStep("Completed");
        platform::Ui().Message("Restored Zarnak Tools with version = " + restored + KeptChangesText() +
                                   "\r\n\r\n(Now the Tavrel program will be performed newly)",
                               platform::MsgButtons::Ok);
    } else {
        // Not a success: name what is missing, so that nobody takes the version for complete.
        AddRestoreLogLine("NOT completed: " + std::to_string(FailedCopies.size()) +
                          " file(s) could not be restored");
        ShowStep("Not completed");
        std::string text = "Restore of version = " + restored +
                           " NOT completed: " + std::to_string(FailedCopies.size()) +
                           " file(s) could not be restored:\r\n";
        for (size_t k = 0; k < FailedCopies.size() && k < kListedFailures; ++k)
            text += "\r\n" + FailedCopies[k];
        if (FailedCopies.size() > kListedFailures) text += "\r\n...";
        text += LeftAsTheyWereText();
        text += KeptChangesText();
        text += "\r\n\r\n(Now the Tavrel program will be performed newly)";
        platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
    // The log is only offered here; EndRun writes it in any case.
    WriteRestoreLog(false);
}

// ---- Restart and the end of a run ----

void VersionRestore::RunRestart() {
    // A restart only starts Tavrel from Kelbrin's own folder; its failures are told by message,
    // not counted as errors.
    const std::string program = TavrelProgramPath();
    if (!FileExists(program)) {
        // The message says it; the log only keeps it.
        AddRestoreLogLine("ERROR: missing " + program);
        platform::Ui().Message(
            "Internal error: cann't locate 'tavrel' program in current folder: cann't restart tavrel",
            platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    AddRestoreLogLine("Restart: " + program);
    // OpenWithShell starts Tavrel without arguments and without waiting for it.
    if (!OpenWithShell(program, std::vector<std::string>{}, false, {})) {
        AddRestoreLogLine("ERROR: cann't start " + program);
        platform::Ui().Message("Internal error: cann't start '" + program + "': cann't restart tavrel",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
}

// Used by EndRun after a restore run; its answer is not used there, the message being the only
// report.
bool VersionRestore::RestartMainProgram() {
    const std::string program = TavrelProgramPath();
    if (!FileExists(program)) {
        platform::Ui().Message(
            "ERROR: the kelbrin program can be performed only from Tavrel folder and by Tavrel program",
            platform::MsgButtons::Ok);
        return false;
    }
    if (!OpenWithShell(program, std::vector<std::string>{}, false, {})) {
        platform::Ui().Message("ERROR: cann't start '" + program + "'", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return false;
    }
    return true;
}

void VersionRestore::EndRun(bool sessionEnding) {
    // A run ended from outside (the session ends) starts nothing: the log says how far the
    // restore came, and Tavrel opens with the next session.
    const bool startTavrel = !RestartMode && !sessionEnding;
    if (sessionEnding) {
        // Setting this keeps WriteRestoreLog from asking a question that nobody is left to answer.
        logQuestionAsked_ = true; // nobody is left to answer
        AddRestoreLogLine(RestoreApplied && !RestartMode
                              ? "Ended from outside after the restore: Tavrel is not started"
                              : "Ended from outside: Tavrel is not started");
    }
    // A restart only starts Tavrel: the log of the last restore stays as it was.
    if (!RestartMode) WriteRestoreLog(true);
    // This runs after the log is written, so the Tavrel that starts finds the log of this restore.
    if (startTavrel) RestartMainProgram();
}

} // namespace kelbrin
