/*
 * Answers system questions from platform queries. It gives a Windows version index and name from
 * the reported major and minor numbers, special folders as program paths, and the first value of a
 * machine registry key. It also gives version texts normalized to dotted numbers, drive facts in
 * fixed-width fields, and the decimal separator of the user's locale. Version texts flow from
 * ReadVersionBlock through FindVersionValue into NormalizeVersion, which uses ReadVersionPart on
 * each dotted part; GetVersionFolderName builds on that. No state is kept between calls.
 */
#include "shared/system_queries.h"

#include "platform/paths.h"
#include "platform/pe_version.h"
#include "platform/system_info.h"
#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

// ---- Windows version -----------------------------------------------------------------------

namespace {

// Indexed by WindowsVersionIndex's result; GetWindowsName checks the index against the size before
// use.
constexpr std::array<std::string_view, 11> kWindowsNames = {
    "Windows 3.1",   "Windows 95", "Windows95 (2)", "Windows95 (3)", "Windows 98/Me", "Windows Xp/2000",
    "Windows Vista", "Windows 7",  "Windows 8",     "Windows 8.1",   "Windows 10",
};

} // namespace

// Any major above 6 gives 10; 6.0 gives 6, 6.1 gives 7 and any other 6.x gives 8, so 6.3 also
// gives 8. Major 5 gives 5, and anything lower gives 4.
int WindowsVersionIndex(int major, int minor) {
    if (major > 6) return 10;
    if (major == 6) {
        if (minor == 0) return 6;
        if (minor == 1) return 7;
        return 8;
    }
    if (major == 5) return 5;
    return 4;
}

int GetWindowsVersion() {
    int major = 0, minor = 0;
    platform::GetSystemVersion(major, minor);
    return WindowsVersionIndex(major, minor);
}

bool IsWindowsXpOrLater() {
    // Index 4 is the only one below 5, so this is true for every major version of 5 or more.
    return GetWindowsVersion() > 4;
}

std::string GetWindowsName() {
    const int index = GetWindowsVersion();
    if (index < 0 || index >= static_cast<int>(kWindowsNames.size())) return {};
    return std::string(kWindowsNames[static_cast<size_t>(index)]);
}

// ---- Folders -------------------------------------------------------------------------------

std::string GetTempFolder() {
    return platform::ProgramPath(platform::TempFolderPath());
}

std::string GetSpecialFolder(int folderId) {
    if (folderId == CSIDL_TEMP_FOLDER) {
        std::string folder = GetTempFolder();
        // Only one trailing separator of the temporary folder is cut; the other folders lose
        // trailing blanks instead.
        if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        return folder;
    }
    std::string native;
    if (folderId == CSIDL_DESKTOPDIRECTORY)
        native = platform::DesktopFolderPath();
    else if (folderId == CSIDL_PROGRAM_FILES)
        native = platform::ProgramFilesFolderPath();
    // An id other than these three leaves the native path empty, and that still goes through
    // ProgramPath.
    std::string folder = platform::ProgramPath(native);
    while (!folder.empty() && folder.back() == ' ') folder.pop_back();
    return folder;
}

// ---- Registry ------------------------------------------------------------------------------

std::string ReadFirstRegistryValue(std::string_view keyPath) {
    std::vector<platform::RegistryValue> values;
    if (!platform::ReadRegistryKeyValues(platform::RegistryHive::LocalMachine, keyPath, values) ||
        values.empty())
        return {};
    const platform::RegistryValue& first = values.front();
    // The first value counts only when its name has at most 511 bytes and its data at most 256
    // bytes; the data is then cut at its first NUL.
    if (first.name.size() > 511 || first.data.size() > 256) return {};
    return first.data.substr(0, first.data.find('\0'));
}

// ---- Versions ------------------------------------------------------------------------------

std::string FindVersionValue(std::string_view block, std::string_view key) {
    // Blocks of old files keep 8-bit texts, those of newer ones 16-bit texts; the key is tried
    // in both forms, 8-bit first.
    std::string needle = std::string(key) + '\0';
    // The needle is the key plus a NUL, found ignoring case; when that 8-bit form is missing, the
    // needle is widened and searched again, and the widened flag picks the terminator below.
    size_t at = platform::FindNoCase(block, needle);
    const bool widened = at == std::string_view::npos;
    if (widened) {
        needle = WidenText(needle);
        at = platform::FindNoCase(block, needle);
        if (at == std::string_view::npos) return {};
    }
    // The value starts after the needle and any padding NULs, and ends at the first NUL (8-bit) or
    // NUL pair (16-bit) from there.
    size_t start = at + needle.size();
    while (start < block.size() && block[start] == '\0') ++start;
    const std::string_view end = widened ? std::string_view("\0\0", 2) : std::string_view("\0", 1);
    const size_t stop = block.find(end, start);
    if (stop == std::string_view::npos) return {};
    std::string value;
    // The slice takes one terminator byte too; dropping every NUL turns a 16-bit value into 8-bit
    // text, so "1\0.\02\0" gives "1.2".
    for (char c : block.substr(start, stop - start + 1))
        if (c != '\0') value += c;
    return value;
}

namespace {

std::string VersionText(std::string_view path, std::string_view key) {
    std::string block;
    // An unreadable version block gives empty text, which NormalizeVersion turns into empty text
    // as well.
    if (!platform::ReadVersionBlock(path, block)) return {};
    return FindVersionValue(block, key);
}

// A version part as a whole number: an optional sign, digits, an optional exponent. False
// for anything else and for a value that does not fit in 32 bits.
bool ReadVersionPart(std::string_view part, int32_t& value) {
    if (part.empty()) return false;
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i;
        return i > from;
    };
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
    // from_chars does not accept a leading plus, so parsing starts after it; a leading minus is
    // left for from_chars.
    const size_t numberStart = part[0] == '+' ? 1 : 0;
    // The accepted shape is sign, digits, then optionally e or E with its own sign and digits, and
    // nothing after: "1e3" passes as 1000, while "1.5" or "0x1" fails.
    if (!digits()) return false;
    if (i < part.size() && (part[i] == 'e' || part[i] == 'E')) {
        ++i;
        if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
        if (!digits()) return false;
    }
    if (i != part.size()) return false;
    double number = 0;
    const char* first = part.data() + numberStart;
    const auto [ptr, ec] = std::from_chars(first, part.data() + part.size(), number);
    if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    // A negative exponent can leave a fraction: "15e-1" is 1.5 and rounds to 2, and "25e-1" is 2.5
    // and also rounds to 2.
    const double rounded = std::nearbyint(number); // half to even
    // Values outside the 32-bit range fail the part rather than wrap.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
    value = static_cast<int32_t>(rounded);
    return true;
}

} // namespace

std::string GetFileVersionText(std::string_view path) {
    return VersionText(path, "FileVersion");
}

std::string GetProductVersionText(std::string_view path) {
    return VersionText(path, "ProductVersion");
}

std::string NormalizeVersion(std::string_view version) {
    if (version.empty()) return {};
    std::string text;
    for (char c : version) {
        if (c == ' ') continue;
        text += c == ',' ? '.' : c;
    }
    std::string result;
    size_t parts = 0;
    size_t from = 0;
    while (true) {
        // Every dot-separated part is written, an empty one as "?" too, so "1..2" gives "1.?.2".
        const size_t dot = text.find('.', from);
        const std::string_view part =
            std::string_view(text).substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        int32_t value = 0;
        if (parts > 0) result += '.';
        // A part that is not a number, or too large to be one, is shown as unknown.
        result += !part.empty() && ReadVersionPart(part, value) ? std::to_string(value) : "?";
        ++parts;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // Fewer than three parts get a single ".0": "7" gives "7.0" and "1.2" gives "1.2.0".
    if (parts < 3) result += ".0";
    return result;
}

std::string GetNormalizedFileVersion(std::string_view path) {
    return NormalizeVersion(GetFileVersionText(path));
}

std::string GetNormalizedProductVersion(std::string_view path) {
    return NormalizeVersion(GetProductVersionText(path));
}

std::string GetVersionFolderName(std::string_view path) {
    std::string name = "v" + GetNormalizedFileVersion(path);
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// ---- Drives --------------------------------------------------------------------------------

namespace {

// Cuts or blank-pads the text to exactly `length` characters, as the fixed-length fields need.
std::string FixedLength(std::string_view text, size_t length) {
    std::string out(text.substr(0, length));
    out.resize(length, ' ');
    return out;
}

} // namespace

bool GetDriveInfo(std::string_view driveLetter, DriveInfo& info) {
    platform::DriveFacts facts;
    // An empty letter or a failed query leaves a cleared record with a blank letter and a 64-blank
    // volume name.
    if (driveLetter.empty() || !platform::QueryDrive(driveLetter[0], facts)) {
        info = DriveInfo{};
        info.DriveLetter = FixedLength("", 1);
        info.VolumeName = FixedLength("", 64);
        return false;
    }
    info.DriveLetter = FixedLength(std::string(1, facts.letter), 1);
    info.IsReady = facts.ready;
    // A drive that is not ready reports zero serial, space and size and a blank volume name, but
    // its letter and type are still filled.
    if (facts.ready) {
        info.VolumeName = FixedLength(facts.volumeName, 64);
        info.SerialNumber = static_cast<int32_t>(facts.serialNumber);
        info.FreeSpace = facts.freeBytes;
        info.TotalSize = facts.totalBytes;
    } else {
        info.VolumeName = FixedLength("", 64);
        info.SerialNumber = 0;
        info.FreeSpace = 0;
        info.TotalSize = 0;
    }
    info.DriveType = facts.type;
    // A successful query still gives false when the returned letter is a blank.
    return info.DriveLetter != " ";
}

// ---- Locale --------------------------------------------------------------------------------

std::string GetDecimalSeparator(std::string& otherSeparator) {
    // The user's locale as the environment names it; the process locale is never touched.
    const char* name = nullptr;
    // The first non-empty of LC_ALL, LC_NUMERIC and LANG names the locale; when none is set, or
    // newlocale does not know the name, the C locale is used.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(variable);
        if (v && *v) {
            name = v;
            break;
        }
    }
    locale_t loc = newlocale(LC_NUMERIC_MASK, name ? name : "C", static_cast<locale_t>(nullptr));
    if (!loc) loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    bool dot = false;
    if (loc) {
        // Parsing "100.5" in that locale reveals the separator. A dot locale reads 100.5, while a
        // comma locale stops at the dot and reads 100, so the test 100 < value < 101 passes only
        // for a dot.
        const char* text = "100.5";
        char* end = nullptr;
        const double value = strtod_l(text, &end, loc);
        dot = end != text && value > 100 && value < 101;
        freelocale(loc);
    }
    // When no locale could be made at all, the comma is returned and the dot is given as the other
    // separator.
    otherSeparator = dot ? "," : ".";
    return dot ? "." : ",";
}
