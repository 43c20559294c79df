/*
 * Answers the programs' questions about the system from Linux sources: fixed Windows version
 * numbers, folders from environment variables and user-dirs.dirs, registry values parsed out of
 * the wine prefix's system.reg and user.reg, drive facts, the volume of a path, the kernel name
 * and a rebuilt command line. Registry reading runs FindRegistryKeyValues over the file text line
 * by line and hands each value line of the wanted key to ParseValueLine, which uses Unescape,
 * ParseHexBytes and Utf16ToCp1252 to bring the data into its ANSI form. QueryDrive resolves the
 * prefix's dosdevices link, then consults fstab and the mount table through ParseMountTable and
 * DriveTypeOf before statvfs and the by-label links. Files are read whole through ReadNativeFile
 * with a size cap, and the functions keep no state of their own between calls.
 */
#include "platform/system_info.h"

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

// Registry files of a wine prefix are a few MiB; anything far larger is not one.
constexpr size_t kMaxRegistryFileSize = 256u << 20;

// Reads the whole file before checking `limit`, so an oversized file returns false yet leaves its
// text in `out`; a missing file or a read error also returns false.
bool ReadNativeFile(const std::string& path, std::string& out, size_t limit) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(buffer).str();
    return out.size() <= limit;
}

// "" when HOME is unset or empty, which callers take as having no home folder.
std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

// An empty variable counts as unset, so with a non-empty `fallback` the result is never empty.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// -1 marks a non-hex character; callers test for a value of at least 0 before using it.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only blanks and tabs are removed; a '\r' at a line end is left for callers to handle.
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

} // namespace

// ---- System version and folders ----------------------------------------------------------

void GetSystemVersion(int& major, int& minor) {
    // There is no Windows underneath: the programs run as on the newest generation they know
    // (major 10, "Windows 10"), which also turns on everything they keep for XP and later.
    major = 10;
    minor = 0;
}

std::string TempFolderPath() {
    std::string folder = EnvOr("TMPDIR", "/tmp");
    // EnvOr falls back to "/tmp" for an empty TMPDIR, so the text always has a last character
    // here; "/var/tmp" becomes "/var/tmp/".
    if (folder.back() != '/') folder += '/';
    return folder;
}

std::string DesktopFolderPath() {
    // The variable is returned as it stands, with no trimming of trailing slashes and no check
    // that it is absolute.
    if (const char* v = std::getenv("XDG_DESKTOP_DIR"); v && *v) return v;
    const std::string home = Home();
    if (home.empty()) return {};
    const std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    std::string text;
    // A missing file, or one over 1 MiB, falls through to ~/Desktop.
    if (ReadNativeFile(config + "/user-dirs.dirs", text, 1u << 20)) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::string_view l = TrimLeft(line);
            constexpr std::string_view key = "XDG_DESKTOP_DIR=";
            if (l.substr(0, key.size()) != key) continue;
            l.remove_prefix(key.size());
            // A shell-quoted value: "$HOME/Desktop" or an absolute path.
            std::string value;
            bool quoted = !l.empty() && l.front() == '"';
            // A backslash makes the following character literal, a '\r' ends the value, and in a
            // quoted value the closing quote ends it; anything after that quote is ignored.
            for (size_t i = quoted ? 1 : 0; i < l.size(); ++i) {
                if (quoted && l[i] == '"') break;
                if (l[i] == '\\' && i + 1 < l.size())
                    ++i;
                else if (l[i] == '\r')
                    break;
                value += l[i];
            }
            // Only a leading "$HOME" is expanded: with HOME=/home/user, "$HOME/Desktop" becomes
            // /home/user/Desktop.
            if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
            // A value that is still not absolute, such as an empty one or one with another
            // variable, is passed over and later lines are still searched.
            if (!value.empty() && value.front() == '/') {
                while (value.size() > 1 && value.back() == '/') value.pop_back();
                return value;
            }
        }
    }
    // Reached when no line gave an absolute path.
    return home + "/Desktop";
}

std::string ProgramFilesFolderPath() {
    return WinePrefix() + "/drive_c/Program Files";
}

// ---- Registry ----------------------------------------------------------------------------
//
// A wine registry file is text: "[Key\\Sub\\Name] stamp" headers (a backslash between names is
// written "\\"), then the key's values, one a line: "name"=data or @=data for the default
// value. Data is "text", str(N):"text", dword:hhhhhhhh, hex:bb,bb,... or hex(N):bb,...; long
// hex data goes on over lines that end in "\". Texts escape "\", the quote and controls, and
// write characters above 127 as \xhhhh.

namespace {

// Decodes an escaped text that starts after its opening delimiter; stops at the unescaped
// `end` character, which must be there. `next` is the position after it.
bool Unescape(std::string_view s, size_t from, char end, std::string& cp1252, size_t& next) {
    // Characters are gathered as UTF-8 so escaped code points above 127 can be appended; the whole
    // text is converted to Windows-1252 once, at the end.
    std::string utf8;
    size_t i = from;
    while (i < s.size() && s[i] != end) {
        if (s[i] != '\\') {
            utf8 += s[i++];
            continue;
        }
        // A backslash as the last character leaves nothing to escape, and the text fails.
        if (++i >= s.size()) return false;
        const char c = s[i];
        char32_t cp = 0;
        if (c == 'x') {
            int digits = 0;
            ++i;
            // At most four hex digits are read: "\x00e9f" gives U+00E9 followed by a plain 'f';
            // with no digits at all, "\x" stands for 'x'.
            while (digits < 4 && i < s.size() && HexDigit(s[i]) >= 0) {
                cp = cp * 16 + static_cast<char32_t>(HexDigit(s[i++]));
                ++digits;
            }
            if (digits == 0) cp = 'x';
        } else if (c >= '0' && c <= '7') {
            // The first octal digit is still at `i`, so this loop reads it; up to three digits,
            // e.g. "\101" gives 'A'.
            int digits = 0;
            while (digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') {
                cp = cp * 8 + static_cast<char32_t>(s[i++] - '0');
                ++digits;
            }
        } else {
            // Named escapes map to their control codes; any other character, such as the quote or
            // a backslash, stands for itself.
            static constexpr std::string_view kNames = "abtnvfre";
            static constexpr char kCodes[] = {7, 8, 9, 10, 11, 12, 13, 27};
            const size_t k = kNames.find(c);
            cp = k == std::string_view::npos ? static_cast<unsigned char>(c) : kCodes[k];
            ++i;
        }
        AppendUtf8(utf8, cp);
    }
    // Running out of text before `end` fails and leaves `cp1252` untouched.
    if (i >= s.size()) return false;
    next = i + 1;
    cp1252 = Utf8ToCp1252(utf8);
    return true;
}

// Bytes "aa,bb,cc" (blanks allowed around them); false on anything else.
bool ParseHexBytes(std::string_view s, std::string& bytes) {
    bytes.clear();
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    // Blank or empty input yields true with no bytes, and a comma after the last byte is accepted
    // as well.
    skipBlanks();
    while (i < s.size()) {
        // Every byte needs exactly two hex digits, so "a,bb" fails.
        if (i + 1 >= s.size() || HexDigit(s[i]) < 0 || HexDigit(s[i + 1]) < 0) return false;
        bytes += static_cast<char>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1]));
        i += 2;
        skipBlanks();
        if (i < s.size()) {
            if (s[i] != ',') return false;
            ++i;
            skipBlanks();
        }
    }
    return true;
}

// 16-bit little-endian text as Windows-1252 (the ANSI form of a text value given in hex).
std::string Utf16ToCp1252(std::string_view bytes) {
    std::string utf8;
    // An odd last byte is dropped; each 16-bit unit becomes one character, so "e9,00" gives é.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // Surrogate halves are not paired, so a character beyond U+FFFF comes out as two '?'.
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = '?';
        AppendUtf8(utf8, unit);
    }
    return Utf8ToCp1252(utf8);
}

bool IsTextType(uint32_t type) {
    return type == kRegString || type == kRegExpandString || type == kRegMultiString;
}

// One value line; false for a line that is not one.
bool ParseValueLine(std::string_view line, RegistryValue& value) {
    size_t i = 0;
    if (line.empty()) return false;
    // The name comes first: "@" for the default value, else a quoted escaped name whose end
    // position Unescape leaves in `i`.
    if (line[0] == '@') {
        value.name.clear();
        i = 1;
    } else if (line[0] == '"') {
        if (!Unescape(line, 1, '"', value.name, i)) return false;
    } else {
        return false;
    }
    // The name must be followed directly by '=', with no blanks between.
    if (i >= line.size() || line[i] != '=') return false;
    std::string_view data = line.substr(i + 1);

    // Reads prefixes such as "str(2):" or "hex(7):": one to eight hex digits of type number, then
    // "):"; on success `data` is left just after the colon.
    auto typeInParens = [&](std::string_view prefix, uint32_t& type) {
        // prefix "(" hex ")" ":"
        if (data.substr(0, prefix.size()) != prefix) return false;
        size_t k = prefix.size();
        type = 0;
        int digits = 0;
        while (k < data.size() && HexDigit(data[k]) >= 0 && digits < 8) {
            type = type * 16 + static_cast<uint32_t>(HexDigit(data[k++]));
            ++digits;
        }
        if (digits == 0 || data.substr(k, 2) != "):") return false;
        data.remove_prefix(k + 2);
        return true;
    };

    // A plain quoted text is type 1; whatever follows its closing quote is not checked.
    if (!data.empty() && data[0] == '"') {
        value.type = kRegString;
        size_t end = 0;
        if (!Unescape(data, 1, '"', value.data, end)) return false;
        // The added NUL makes the data match what the ANSI functions hand out.
        value.data += '\0';
        return true;
    }
    // The number in parentheses becomes the type as written, so str(2):"..." gives an expand
    // string without any hex decoding.
    if (typeInParens("str(", value.type)) {
        size_t end = 0;
        if (data.empty() || data[0] != '"' || !Unescape(data, 1, '"', value.data, end)) return false;
        value.data += '\0';
        return true;
    }
    if (data.substr(0, 6) == "dword:") {
        data.remove_prefix(6);
        // One to eight hex digits fit in 32 bits; "dword:00000102" is stored as the bytes 02 01 00
        // 00.
        if (data.empty() || data.size() > 8) return false;
        uint32_t v = 0;
        for (char c : data) {
            if (HexDigit(c) < 0) return false;
            v = v * 16 + static_cast<uint32_t>(HexDigit(c));
        }
        value.type = kRegDword;
        value.data.clear();
        for (int b = 0; b < 4; ++b) value.data += static_cast<char>((v >> (8 * b)) & 0xFF);
        return true;
    }
    // "hex:" is binary; "hex(N):" takes N as the type, and the text types among those are stored
    // as UTF-16.
    if (data.substr(0, 4) == "hex:") {
        value.type = kRegBinary;
        data.remove_prefix(4);
    } else if (!typeInParens("hex(", value.type)) {
        return false;
    }
    std::string bytes;
    if (!ParseHexBytes(data, bytes)) return false;
    // hex(2):41,00,00,00 becomes "A" followed by a NUL; non-text types keep their bytes as they
    // are.
    value.data = IsTextType(value.type) ? Utf16ToCp1252(bytes) : std::move(bytes);
    return true;
}

// Leading and trailing backslashes are dropped, so "\Software\X\" and "Software\X" compare equal.
std::string_view TrimKeySeparators(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

} // namespace

bool FindRegistryKeyValues(std::string_view fileText, std::string_view keyPath,
                           std::vector<RegistryValue>& values) {
    values.clear();
    const std::string_view wanted = TrimKeySeparators(keyPath);
    bool inKey = false;
    size_t pos = 0;
    // Each pass takes one line; after a last line without a newline, `pos` becomes one past the
    // end, which ends the loop.
    while (pos < fileText.size()) {
        size_t end = fileText.find('\n', pos);
        if (end == std::string_view::npos) end = fileText.size();
        std::string line(fileText.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();

        if (!line.empty() && line[0] == '[') {
            // A header either ends the wanted key's values (returning true) or decides whether the
            // lines that follow belong to the wanted key.
            if (inKey) return true; // the key's values end at the next key
            std::string name;
            size_t after = 0;
            // Unescape turns the file's "\\" separators into single backslashes and stops at ']',
            // so the stamp after it is ignored; a header that fails to unescape counts as another
            // key.
            inKey = Unescape(line, 1, ']', name, after) && EqualsNoCase(TrimKeySeparators(name), wanted);
            continue;
        }
        if (!inKey) continue;
        // Long hex data goes on over the following lines.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               pos < fileText.size()) {
            line.pop_back();
            end = fileText.find('\n', pos);
            if (end == std::string_view::npos) end = fileText.size();
            std::string_view more = TrimLeft(fileText.substr(pos, end - pos));
            if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
            line += more;
            pos = end + 1;
        }
        RegistryValue value;
        // Blank lines, comments and unreadable lines are dropped here.
        if (ParseValueLine(line, value)) values.push_back(std::move(value));
    }
    // At the end of the text, true only if the last header was the wanted key, even when it had no
    // values.
    return inKey;
}

bool ReadRegistryKeyValues(RegistryHive hive, std::string_view keyPath, std::vector<RegistryValue>& values) {
    values.clear();
    // system.reg for LocalMachine, user.reg for the other hive.
    const std::string file =
        WinePrefix() + (hive == RegistryHive::LocalMachine ? "/system.reg" : "/user.reg");
    std::string text;
    // A missing file, or one over kMaxRegistryFileSize, gives false, the same answer as a missing
    // key.
    if (!ReadNativeFile(file, text, kMaxRegistryFileSize)) return false;
    return FindRegistryKeyValues(text, keyPath, values);
}

// ---- Drives ------------------------------------------------------------------------------

std::vector<MountEntry> ParseMountTable(std::string_view text) {
    std::vector<MountEntry> entries;
    // "\040" becomes a space; limiting the first digit to 0–3 keeps the value within one byte, and
    // a backslash without three such digits is copied as it is.
    auto decode = [](std::string_view field) {
        std::string out;
        for (size_t i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
                field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
                out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                         (field[i + 3] - '0'));
                i += 3;
            } else {
                out += field[i];
            }
        }
        return out;
    };
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string f[4];
        // Skips blank lines, lines whose first field starts with '#', and lines with fewer than
        // three fields; a missing options field stays "".
        if (!(fields >> f[0]) || f[0][0] == '#' || !(fields >> f[1] >> f[2])) continue;
        fields >> f[3];
        // Only the device and the mount point are decoded; the type and the options stay as
        // written.
        entries.push_back({decode(f[0]), decode(f[1]), f[2], f[3]});
    }
    return entries;
}

int32_t DriveTypeOf(const MountEntry& e) {
    const std::string& fs = e.fsType;
    // The checks run in order, so an optical device wins over the rest: "/dev/sr0" with type
    // "auto" is a CD-ROM.
    if (fs == "iso9660" || fs == "udf" || e.device.rfind("/dev/sr", 0) == 0 ||
        e.device.rfind("/dev/cdrom", 0) == 0)
        return kDriveCdRom;
    static constexpr std::string_view kNetwork[] = {
        "nfs",  "nfs4",      "cifs",       "smb3",  "smbfs", "sshfs",       "9p",         "afs",
        "ceph", "glusterfs", "fuse.sshfs", "davfs", "ncpfs", "fuse.davfs2", "fuse.rclone"};
    for (std::string_view n : kNetwork)
        if (fs == n) return kDriveNetwork;
    // A device written with a leading "//" counts as network whatever its file system type.
    if (e.device.rfind("//", 0) == 0) return kDriveNetwork;
    if (fs == "tmpfs" || fs == "ramfs") return kDriveRamDisk;
    // Decided only by the mount point; a tmpfs under /media/ is still a RAM disk, because that
    // check comes first.
    if (e.mountPoint.rfind("/media/", 0) == 0 || e.mountPoint.rfind("/run/media/", 0) == 0)
        return kDriveRemovable;
    return kDriveFixed;
}

namespace {

// "" when the path cannot be resolved, for instance when it does not exist.
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// A lone "/" is kept.
std::string WithoutTrailingSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool IsUnder(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return true;
    // The next character must be '/' or the end, so "/mnt/data2" is not under "/mnt/data".
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// udev writes unsafe characters of a label's link name as \xhh.
std::string DecodeLabel(std::string_view name) {
    std::string out;
    // "My\x20Disk" becomes "My Disk"; anything else is copied unchanged.
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
            HexDigit(name[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The label whose link in the labels folder names `device`; "" when there is none.
std::string VolumeLabel(const std::string& labelsFolder, const std::string& device) {
    // Both the device and each link are resolved, so a device named through a symlink still
    // matches; the first matching link wins.
    const std::string target = RealPath(device);
    if (target.empty()) return {};
    DIR* dir = opendir(labelsFolder.c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (RealPath(labelsFolder + "/" + name) == target) {
            found = Utf8ToCp1252(DecodeLabel(name));
            break;
        }
    }
    closedir(dir);
    return found;
}

std::vector<MountEntry> ReadMountTable(const std::string& path) {
    std::string text;
    // A missing table or one over 16 MiB gives an empty list.
    if (!ReadNativeFile(path, text, 16u << 20)) return {};
    return ParseMountTable(text);
}

// The fstab entry whose mount point is `folder`; nullptr when there is none.
const MountEntry* MountPointEntry(const std::vector<MountEntry>& table, const std::string& folder) {
    for (const MountEntry& e : table) {
        // Entries whose mount point is not absolute, such as "none" or "swap", are skipped.
        if (e.mountPoint.empty() || e.mountPoint[0] != '/') continue;
        // Compared as written: resolving every fstab mount point could hang on a network
        // mount that does not answer.
        if (WithoutTrailingSlash(e.mountPoint) == folder) return &e;
    }
    return nullptr;
}

} // namespace

bool QueryDrive(char letter, DriveFacts& facts, const DriveSources& sources) {
    facts = DriveFacts{};
    // Only ASCII letters are accepted; OR-ing 0x20 then lowercases them, 'C' to 'c'.
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
    const char lower = static_cast<char>(letter | 0x20);
    const std::string link = WinePrefix() + "/dosdevices/" + lower + ":";
    struct stat st {};
    // lstat, so a link whose target is gone still counts as a drive.
    if (lstat(link.c_str(), &st) != 0) return false;
    facts.letter = static_cast<char>(lower - 'a' + 'A');

    // fstab is read before both branches, since each of them uses it.
    const std::vector<MountEntry> fstab = ReadMountTable(sources.fstab);
    const std::string folder = RealPath(link);
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // The drive's folder is gone: a medium that is not there. Its type may still be known
        // from fstab.
        char target[PATH_MAX];
        // The link's own text, unresolved, is compared with fstab mount points as written; the
        // last matching entry sets the type, and the drive stays not ready.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            const std::string named = WithoutTrailingSlash(std::string(target, static_cast<size_t>(n)));
            for (const MountEntry& e : fstab)
                if (WithoutTrailingSlash(e.mountPoint) == named) facts.type = DriveTypeOf(e);
        }
        return true;
    }

    const std::vector<MountEntry> mounts = ReadMountTable(sources.mounts);
    const MountEntry* holder = nullptr;
    // The holder is the longest mount point containing the folder; at equal length the later entry
    // is taken, so of two mounts on one point the one listed last wins.
    for (const MountEntry& e : mounts) {
        const std::string point = WithoutTrailingSlash(e.mountPoint);
        if (!IsUnder(folder, point)) continue;
        if (!holder || point.size() >= WithoutTrailingSlash(holder->mountPoint).size()) holder = &e;
    }
    // The folder is an fstab mount point but lies only under some other mount: /media/cdrom in
    // fstab with nothing mounted falls under "/", so the type comes from fstab and the drive is
    // not ready.
    if (const MountEntry* planned = MountPointEntry(fstab, folder);
        planned && (!holder || WithoutTrailingSlash(holder->mountPoint) != folder)) {
        // A mount point with nothing mounted on it: an empty drive.
        facts.type = DriveTypeOf(*planned);
        return true;
    }
    // Unknown when no mount holds the folder.
    facts.type = holder ? DriveTypeOf(*holder) : kDriveUnknown;

    struct statvfs vfs {};
    // A failing statvfs leaves the drive present but not ready.
    if (statvfs(folder.c_str(), &vfs) != 0) return true;
    facts.ready = true;
    // The counts are in f_frsize units, with f_bsize used when that is 0: 1000 blocks of 4096 give
    // 4096000 bytes; the free size counts all free blocks, those kept for root included.
    const double unit = static_cast<double>(vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize);
    facts.totalBytes = static_cast<double>(vfs.f_blocks) * unit;
    facts.freeBytes = static_cast<double>(vfs.f_bfree) * unit;
    // The low 32 bits of the file system id.
    facts.serialNumber = static_cast<uint32_t>(vfs.f_fsid & 0xFFFFFFFFu);
    // Only a mounted drive is looked up by label; "" when no link names its device.
    if (holder) facts.volumeName = VolumeLabel(sources.labels, holder->device);
    return true;
}

// ---- Command line ------------------------------------------------------------------------

std::string RebuildCommandLine(int argc, const char* const* argv) {
    std::string line;
    // argv[0] is skipped, and the first null argument ends the line.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) break;
        const std::string arg = Utf8ToCp1252(argv[i]);
        if (i > 1) line += ' ';
        // {"prog", "-v", "my file"} gives -v "my file"; an empty argument becomes "".
        if (!arg.empty() && arg[0] == '-')
            line += arg;
        else
            line += '"' + arg + '"';
    }
    return line;
}

bool QueryPathVolume(std::string_view path, PathVolume& volume) {
    volume = PathVolume{};
    std::string native = NativePath(path);
    struct stat st {};
    // An empty native path or a failed stat means the path does not exist.
    if (native.empty() || stat(native.c_str(), &st) != 0) return false;
    struct statvfs vfs {};
    if (statvfs(native.c_str(), &vfs) != 0) return false;
    volume.device = static_cast<uint64_t>(st.st_dev);
    volume.totalBytes = static_cast<double>(vfs.f_blocks) * static_cast<double>(vfs.f_frsize);
    // f_bavail counts only blocks an unprivileged user may use, unlike the free size of
    // QueryDrive.
    volume.freeBytes = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    // Up the folders while the device stays the same.
    std::string at = RealPath(native);
    // The unresolved path is used when it cannot be resolved.
    if (at.empty()) at = native;
    // For /home/user/docs with /home on its own device, /home/user and /home share the device and
    // "/" does not, so the mount point is /home; a path with no slash stops at once.
    while (at.size() > 1) {
        const size_t slash = at.find_last_of('/');
        const std::string parent = slash == 0 ? std::string("/") : at.substr(0, slash);
        struct stat up {};
        if (slash == std::string::npos || stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        at = parent;
    }
    volume.mountPoint = at;
    return true;
}

std::string SystemName() {
    struct utsname name {};
    // "" when uname fails; otherwise the system name and the release, joined by a blank.
    if (uname(&name) != 0) return {};
    return std::string(name.sysname) + " " + name.release;
}

} // namespace platform
