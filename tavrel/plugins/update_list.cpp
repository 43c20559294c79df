/*
 * Parses and formats the update check's texts. ReadUpdateList turns the server's list into typed
 * lines, ReadUpdateInfo reads an update's "KEY|value" file and ReadUpdateServers reads the servers
 * file. CompareUpdateVersions decides between dotted versions part by part, through LeadingNumber,
 * ComparePart and IsNewer. ListDateText, UpdateListRow and DatedFolderName build the texts the tab
 * shows or the folder it creates. Each function works only on its arguments and keeps no state
 * between calls.
 */
#include "tavrel/plugins/update_list.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"
#include "tavrel/frame/notices.h"
#include "tavrel/plugins/button_file.h"

#include <cctype>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The server writes a line break inside a value as the two characters "\n" (any case).
std::string LineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text stays as it is; "a\nb" gives "a", CR, LF, "b".
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
            out += kCrLf;
            // Skips the letter after the backslash so it is not copied as well.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// The whole number at the start of a version part, as its digits without leading zeros, so that
// numbers of any length compare.
std::string_view LeadingNumber(std::string_view part) {
    size_t end = 0;
    while (end < part.size() && IsDigit(part[end])) ++end;
    std::string_view digits = part.substr(0, end);
    while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// <0, 0 or >0 as the server's part is smaller, equal or greater.
int ComparePart(std::string_view server, std::string_view installed) {
    const std::string_view a = LeadingNumber(server);
    const std::string_view b = LeadingNumber(installed);
    // With leading zeros gone, the longer digit run is the larger number; equal lengths compare as
    // text, which for digits is numeric order ("10" against "9" gives 1, "12" against "09" gives
    // 1).
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// True when the first part that differs is greater on the server.
bool IsNewer(const std::vector<std::string_view>& server, const std::vector<std::string_view>& installed) {
    // Only the parts both versions have are compared: "1.2.3" against "1.2" looks at two parts
    // and, if they are equal, gives false.
    for (size_t i = 0; i < server.size() && i < installed.size(); ++i)
        if (const int order = ComparePart(server[i], installed[i]); order != 0) return order > 0;
    return false;
}

} // namespace

std::string CrlfText(std::string_view text) {
    // A text that already holds a CR is returned untouched, so its CR LF pairs are not turned into
    // CR CR LF.
    if (text.find('\r') != std::string_view::npos) return std::string(text);
    return ReplaceText(text, "\n", kCrLf);
}

std::vector<UpdateListLine> ReadUpdateList(std::string_view text) {
    std::vector<UpdateListLine> lines;
    for (const std::string& line : SplitIntoLines(text)) {
        UpdateListLine out;
        out.Line = line;
        if (platform::StartsWithNoCase(line, "UPDATE#")) {
            const std::vector<std::string_view> fields = SplitText(line, '#');
            // "UPDATE#7#info.txt#7/3/2012" splits into four fields; a missing field or any extra
            // '#' makes the line BadUpdate.
            if (fields.size() == 4) {
                out.LineKind = UpdateListLine::Kind::Update;
                out.Update = {std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
            } else {
                out.LineKind = UpdateListLine::Kind::BadUpdate;
            }
        } else if (platform::StartsWithNoCase(line, "WARNING#")) {
            // The first '#' is the one that ends "WARNING"; the date lies between it and the
            // second, and the text after the second may itself hold '#'.
            const size_t first = line.find('#');
            const size_t second = line.find('#', first + 1);
            if (second == std::string::npos) {
                out.LineKind = UpdateListLine::Kind::BadNotice;
            } else {
                out.LineKind = UpdateListLine::Kind::Notice;
                out.Notice.DateField = line.substr(first + 1, second - first - 1);
                // Trimming comes before LineBreaks, so converted line breaks at the ends are kept.
                out.Notice.Text = LineBreaks(TrimBlanks(std::string_view(line).substr(second + 1)));
            }
        } else {
            // Lines with neither tag are skipped here and never reach the result.
            continue;
        }
        lines.push_back(std::move(out));
    }
    return lines;
}

bool IsDoneUpdate(const std::vector<std::string>& done, std::string_view id) {
    for (const std::string& entry : done)
        if (platform::EqualsNoCase(entry, id)) return true;
    return false;
}

std::string ListDateText(std::string_view date) {
    const std::vector<std::string_view> parts = SplitText(date, '/');
    // "7/03/2012" passes: "03" is all digits, LeadingNumber gives "3" and MonthName(3) names the
    // month. Day and year are not checked; at most two digits ever reach std::stoi.
    if (parts.size() != 3 || !AllDigits(parts[1])) return std::string(date);
    const std::string_view month = LeadingNumber(parts[1]);
    // A month of "0" or "00" reduces to an empty view and leaves the date unchanged.
    if (month.empty() || month.size() > 2) return std::string(date);
    const std::string_view name = MonthName(std::stoi(std::string(month)));
    if (name.empty()) return std::string(date);
    return std::string(parts[0]) + " " + std::string(name) + " " + std::string(parts[2]);
}

std::string UpdateListRow(const UpdateEntry& entry, bool done) {
    // "YES " and " NO " are both four characters, so the id and date columns line up in every row.
    return std::string(done ? "YES " : " NO ") + "  " + FixedWidthText(entry.UpdateId, 4, ' ') + "    " +
           ListDateText(entry.UpdateDate);
}

UpdateInfo ReadUpdateInfo(std::string_view text) {
    UpdateInfo info;
    for (const std::string& line : SplitIntoLines(text)) {
        const std::vector<std::string_view> parts = SplitText(line, '|');
        // A line without '|', or with a second '|' in its value, is skipped entirely.
        if (parts.size() != 2) continue;
        const std::string_view key = parts[0];
        const std::string value(parts[1]);
        // Keys match without regard to case; unknown keys are ignored.
        if (platform::EqualsNoCase(key, "DLL"))
            info.DllVersion = value;
        else if (platform::EqualsNoCase(key, "VELQUIN"))
            info.ProgramVersion = value;
        else if (platform::EqualsNoCase(key, "NEWS"))
            info.NewsText = LineBreaks(value);
        else if (platform::EqualsNoCase(key, "FILE"))
            info.UpdateFile = value;
        else if (platform::EqualsNoCase(key, "UPDATE"))
            info.UpdateLabel = value;
        else if (platform::EqualsNoCase(key, "STATUS"))
            info.UpdateStatus = TrimBlanks(value);
    }
    return info;
}

bool HasUpdateInfoKeys(std::string_view text) {
    // Both keys may sit anywhere in the text, not only at the start of a line.
    return platform::FindNoCase(text, "VELQUIN|") != std::string_view::npos &&
           platform::FindNoCase(text, "NEWS|") != std::string_view::npos;
}

bool IsFullAddress(std::string_view value) {
    return platform::FindNoCase(value, "ftp:") != std::string_view::npos ||
           platform::FindNoCase(value, "http:") != std::string_view::npos;
}

VersionVerdict CompareUpdateVersions(std::string_view installedEngine, std::string_view installedProgram,
                                     std::string_view serverEngine, std::string_view serverProgram) {
    const std::vector<std::string_view> engine = SplitText(installedEngine, '.');
    if (engine.size() == 4) {
        const std::vector<std::string_view> server = SplitText(serverEngine, '.');
        if (server.size() != 4) return VersionVerdict::BadEngineForm;
        if (IsNewer(server, engine)) return VersionVerdict::Newer;
    }
    const std::vector<std::string_view> program = SplitText(installedProgram, '.');
    // Reached when the engine is not newer, including when the server's engine is older.
    if (program.size() == 3) {
        const std::vector<std::string_view> server = SplitText(serverProgram, '.');
        if (server.size() != 3) return VersionVerdict::BadProgramForm;
        if (IsNewer(server, program)) return VersionVerdict::Newer;
    }
    return VersionVerdict::NotNewer;
}

std::string DatedFolderName(std::string_view fileName, const std::tm& when) {
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; no field is padded, so
    // March gives "3".
    return GetBareFileName(fileName) + std::to_string(when.tm_year + 1900) + "_" +
           std::to_string(when.tm_mon + 1) + "_" + std::to_string(when.tm_mday) + "_" +
           std::to_string(when.tm_hour) + "_" + std::to_string(when.tm_min) + "_" +
           std::to_string(when.tm_sec);
}

UpdateServers ReadUpdateServers(std::string_view text) {
    UpdateServers servers;
    for (const std::string& line : SplitIntoLines(text)) {
        const std::string trimmed = TrimBlanks(line);
        // A ';' counts as a comment only as the first character after trimming.
        if (trimmed.empty() || trimmed[0] == ';') continue;
        // The split is at the first '=', so an address may itself hold '='; a later line with the
        // same key replaces an earlier one.
        const size_t equals = trimmed.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = TrimBlanks(std::string_view(trimmed).substr(0, equals));
        const std::string value = TrimBlanks(std::string_view(trimmed).substr(equals + 1));
        if (platform::EqualsNoCase(key, "UpdateServer"))
            servers.UpdateFolder = value;
        else if (platform::EqualsNoCase(key, "MirrorServer"))
            servers.MirrorFolder = value;
        else if (platform::EqualsNoCase(key, "WebSite"))
            servers.WebSite = value;
        else if (platform::EqualsNoCase(key, "MirrorPage"))
            servers.MirrorPage = value;
    }
    return servers;
}

} // namespace tavrel
