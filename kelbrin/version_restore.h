#pragma once
// Kelbrin's work, apart from its window: the restart of Tavrel ("#RESTART#") and the restore of
// another engine version from the snapshot folders of Tavrel's Versions folder.
//
// A restore walks the snapshots in version order from the installed version's folder to the
// wanted one, one folder at a time; each listed file of each visited folder is copied to its
// destination, and a file about to be replaced is first backed up into the folder of the
// version that was installed at that step (and added to that folder's list), so that a later
// restore can walk back. A folder keeps the first copy of each file; a file the user changed
// since is kept beside it under a name of its own, and the closing box names it. Every run ends with the
// start of Tavrel from Kelbrin's own folder.
//
// One object holds the values of one run; the window gives it the step text, the progress and
// the folder and file picker. Messages go through platform::Ui(), starts through the shell.
#include "shared/formats/installer_settings.h"
#include "shared/formats/program_settings.h"
#include "shared/formats/version_snapshots.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// The installer settings record is one of the formats shared with Tavrel, which reads it too.
using tavrel::DecodeInstallerSettings;
using tavrel::EncodeInstallerSettings;
using tavrel::InstallerSettings;
using tavrel::InstallerSettingsFolder;
using tavrel::InstallerSettingsPath;
using tavrel::kInstallerFolderName;
using tavrel::kInstallerSettingsName;
using tavrel::kInstallerSettingsSize;
using tavrel::kInstallerTextWidth;

inline constexpr std::string_view kRestartCommand = "#RESTART#";
inline constexpr std::string_view kRestoreLogName = "Log_ChangeVersion.txt";

// What the restore asks of its window.
struct RestoreWindow {
    std::function<void(const std::string& text)> ShowStep;
    std::function<void(long total, long done)> ShowProgress;
    // The folder and file picker: caption, start folder, file mode, file mask; false on Cancel.
    std::function<bool(std::string_view caption, std::string_view startFolder, bool fileMode,
                       std::string_view mask, std::string& chosen)>
        AskPath;
};

// True for the command line of restart mode (the untrimmed text, any letter case).
bool IsRestartCommand(std::string_view commandLine);

class VersionRestore {
  public:
    // What follows the load.
    enum class Next { Restart, Restore, End };

    explicit VersionRestore(RestoreWindow window = {});

    std::string OwnFolder;
    std::string TargetVersionFolder;
    std::string CurrentVersionFolder;
    std::string RestoreLogText;
    long RestoreErrorCount = 0;
    std::vector<tavrel::VersionFileEntry> VersionFileList;
    InstallerSettings Installer;
    tavrel::ProgramSettings MainSettingsHead;
    bool RestartMode = false;
    // The copies that failed, as "source -> destination", in the order met.
    std::vector<std::string> FailedCopies;
    // A file in place that held content of the user's (neither the backup folder's first copy of
    // it nor the file that replaced it), and where that content was kept.
    struct KeptChange {
        std::string File;
        std::string Copy;
    };
    std::vector<KeptChange> KeptChanges;
    // A file that the restore did not replace, and why: it still holds what it held.
    struct LeftFile {
        std::string File;
        std::string Why;
    };
    std::vector<LeftFile> LeftAsTheyWere;
    // The restore has begun to put files in place.
    bool RestoreApplied = false;

    // The load: reads the command line and, for a restore, the two settings files.
    Next Start(std::string_view commandLine);
    // Restart mode, after the wait: starts Tavrel (or says why it cannot).
    void RunRestart();
    // The restore run; its end (success or failure) has written the log.
    void RunRestore();
    // The end of every run: the log file is written, then Tavrel is started (not in restart
    // mode, which has started it already). When Kelbrin is ended from outside nothing is asked
    // and nothing is started.
    void EndRun(bool sessionEnding = false);
    // Starts <own folder>/tavrel, or says that Kelbrin belongs in Tavrel's folder.
    bool RestartMainProgram();

    bool ReadVersionFileList(std::string_view folder);
    std::string ExpandPathTags(const tavrel::VersionFileEntry& entry) const;
    bool LoadMainSettings(std::string_view folder);
    bool LoadInstallerSettings();
    bool InstallVersionFile(const tavrel::VersionFileEntry& entry, std::string_view source,
                            std::string_view destination, std::string_view backupFolder);
    void AddRestoreLogLine(std::string_view text, bool isError = false);
    // Asks once per run, when errors were logged, whether to read the log (and opens it); then,
    // with `write`, writes it.
    void WriteRestoreLog(bool write);
    std::string RestoreLogPath() const;
    std::string TavrelProgramPath() const;

    // The long form of an existing path: every part as the file system stores it, links and
    // "." / ".." resolved; "" when the path does not exist.
    static std::string GetLongPath(std::string_view path);
    // Two paths name the same folder or file.
    static bool IsSamePath(std::string_view a, std::string_view b);

  private:
    void Fail(std::string_view message);
    void ShowStep(const std::string& text) const;
    void ShowProgress(long total, long done) const;
    bool WriteInstallerSettings();
    void SettleWadMerger();
    bool KeepChangedContent(std::string_view source, std::string_view destination, std::string_view firstCopy,
                            std::string& kept);
    std::string KeptChangesText() const;
    std::string LeftAsTheyWereText() const;
    void LogFolderList(std::string_view heading, const std::vector<std::string>& folders);

    RestoreWindow window_;
    bool logQuestionAsked_ = false;
    // The last InstallVersionFile came as far as its copy.
    bool lastCopyTried_ = false;
};

} // namespace kelbrin
