#pragma once
// The texts of the update check, as plain code: the update server's list of updates and notices
// (dll_update_list.txt), the information file of one update, the versions they name, the lines
// of the Updates tab's list and the names of the dated update folder. Nothing here touches a
// window or the network.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A text without any CR has each LF turned into CR LF; any other text is returned as it is.
std::string CrlfText(std::string_view text);

// One update of the list: "UPDATE#id#information file#date".
struct UpdateEntry {
    std::string UpdateId;
    std::string InfoFileName;
    std::string UpdateDate; // d/m/y as the server wrote it
};

// One notice of the list: "WARNING#date#text"; the text is trimmed and its "\n" are line breaks.
struct ListedNotice {
    std::string DateField; // d/m/y as the server wrote it
    std::string Text;      // CR LF line breaks
};

// A line of the list that counts, in file order: an update, a notice or a faulty one of either.
struct UpdateListLine {
    enum class Kind { Update, Notice, BadUpdate, BadNotice };
    Kind LineKind = Kind::Update;
    UpdateEntry Update;  // Kind::Update
    ListedNotice Notice; // Kind::Notice
    std::string Line;    // the line as read (for the faulty ones' messages)
};

// The lines of a list text that start with "UPDATE#" or "WARNING#" (any case); others are
// ignored. An UPDATE line must split at "#" into exactly four fields, a WARNING line needs a
// second "#".
std::vector<UpdateListLine> ReadUpdateList(std::string_view text);

// True when `id` is one of `done`, without regard to case.
bool IsDoneUpdate(const std::vector<std::string>& done, std::string_view id);

// A list date as the Updates tab shows it: d/m/y with a month from 1 to 12 becomes
// "7 March 2012"; any other text is shown unchanged.
std::string ListDateText(std::string_view date);

// The line of the Updates tab's list for one update: "YES " or " NO ", two blanks, the id in
// four characters, four blanks and the date.
std::string UpdateListRow(const UpdateEntry& entry, bool done);

// The information file of one update: "KEY|value" lines.
struct UpdateInfo {
    std::string DllVersion;          // DLL: the engine library's version on the server
    std::string ProgramVersion;      // VELQUIN: the program's version on the server
    std::string NewsText;            // NEWS, its "\n" as CR LF
    std::string UpdateFile;          // FILE: a name below the server's folder, or a full address
    std::string UpdateLabel;         // UPDATE
    std::string UpdateStatus = "OK"; // STATUS, trimmed
};

// Reads every line that splits at "|" into exactly two parts; a later key replaces an earlier one.
UpdateInfo ReadUpdateInfo(std::string_view text);
// True when the text holds both "VELQUIN|" and "NEWS|" (any case): a real information file.
bool HasUpdateInfoKeys(std::string_view text);
// True when `value` names a full address (holds "ftp:" or "http:", any case).
bool IsFullAddress(std::string_view value);

// What the server's versions mean against the installed ones.
enum class VersionVerdict {
    Newer,          // an update for this installation
    NotNewer,       // the installed versions are current (or newer)
    BadEngineForm,  // the server's engine version has not four parts
    BadProgramForm, // the server's program version has not three parts
};
// The engine library first (four parts), then, unless it is newer, the program (three parts).
// Parts are compared as the whole numbers at their starts (0 without a digit); the first part
// that differs decides. An installed version with another number of parts counts as not older.
VersionVerdict CompareUpdateVersions(std::string_view installedEngine, std::string_view installedProgram,
                                     std::string_view serverEngine, std::string_view serverProgram);

// The dated update folder's name for a downloaded file: its name without folder and extension,
// then year_month_day_hour_minute_second of `when` without leading zeros
// ("update_12.zip" on 7 March 2012 9:05:00 gives "update_122012_3_7_9_5_0").
std::string DatedFolderName(std::string_view fileName, const std::tm& when);

// The addresses of update_servers.txt in the program folder ("Key=address" lines; ";" begins a
// comment). Any of them may be empty: this project runs no update server of its own.
struct UpdateServers {
    std::string UpdateFolder; // UpdateServer: the update server's download folder
    std::string MirrorFolder; // MirrorServer: the mirror's download folder
    std::string WebSite;      // WebSite: the family's web site
    std::string MirrorPage;   // MirrorPage: the mirror's page
};
UpdateServers ReadUpdateServers(std::string_view text);

} // namespace tavrel
