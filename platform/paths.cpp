#include "platform/paths.h"

#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Exists(const std::string& native) {
    struct stat st {};
    return lstat(native.c_str(), &st) == 0;
}

// The stored name in `folder` (native) that equals `component` (Windows-1252) without regard
// to case; "" when there is none.
std::string FindNoCaseIn(const std::string& folder, std::string_view component) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string found;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        if (EqualsNoCase(Utf8ToCp1252(name), component)) {
            // Prefer the smallest name by byte order so the choice is stable.
            if (found.empty() || std::string(name) < found) found = name;
        }
    }
    closedir(dir);
    return found;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

} // namespace

std::string WinePrefix() {
    if (const char* env = std::getenv("WINEPREFIX"); env && *env) {
        std::string p(env);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "") + "/.wine";
}

std::string NativePath(std::string_view path) {
    if (path.empty()) return {};
    std::string current;
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        const char letter = static_cast<char>(path[0] | 0x20);
        current = WinePrefix() + "/dosdevices/" + letter + ":";
        i = 2;
    } else if (IsSeparator(path[0])) {
        current = "/";
        i = 1;
    }

    bool resolving = true; // stops once a component does not exist
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        const std::string_view component = path.substr(i, j - i);
        i = j + 1;
        if (component.empty() || component == ".") {
            if (j >= path.size()) break;
            continue;
        }
        const std::string utf8 = Cp1252ToUtf8(component);
        std::string next = Join(current, utf8);
        if (resolving && component != ".." && !Exists(next)) {
            const std::string stored = FindNoCaseIn(current, component);
            if (!stored.empty()) {
                next = Join(current, stored);
            } else {
                resolving = false;
            }
        }
        current = std::move(next);
        if (j >= path.size()) break;
    }
    if (current.empty()) current = ".";
    return current;
}

std::string ProgramPath(std::string_view nativePath) { return Utf8ToCp1252(nativePath); }

bool StatPath(std::string_view path, DirEntry& entry) {
    const std::string native = NativePath(path);
    struct stat st {};
    if (native.empty() || lstat(native.c_str(), &st) != 0) return false;
    const size_t slash = native.find_last_of('/');
    entry.name = Utf8ToCp1252(slash == std::string::npos ? native : native.substr(slash + 1));
    entry.isSymlink = S_ISLNK(st.st_mode);
    entry.isFolder = S_ISDIR(st.st_mode);
    entry.isHidden = !entry.name.empty() && entry.name[0] == '.' && entry.name != "." && entry.name != "..";
    entry.isReadOnly = (st.st_mode & S_IWUSR) == 0;
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.modified = st.st_mtime;
    return true;
}

bool ListFolder(std::string_view folder, std::vector<DirEntry>& entries) {
    entries.clear();
    const std::string native = NativePath(folder);
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (!dir) return false;
    const int fd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        DirEntry d;
        d.name = Utf8ToCp1252(name);
        d.isSymlink = S_ISLNK(st.st_mode);
        d.isFolder = S_ISDIR(st.st_mode);
        d.isHidden = name[0] == '.';
        d.isReadOnly = (st.st_mode & S_IWUSR) == 0;
        d.size = static_cast<uint64_t>(st.st_size);
        d.modified = st.st_mtime;
        entries.push_back(std::move(d));
    }
    closedir(dir);
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) keys.emplace_back(FoldCaseText(entries[k].name), k);
    std::sort(keys.begin(), keys.end());
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [key, k] : keys) sorted.push_back(std::move(entries[k]));
    entries = std::move(sorted);
    return true;
}

bool MatchPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative wildcard match with backtracking on the last "*".
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || FoldCase(static_cast<unsigned char>(pattern[p])) ==
                                      FoldCase(static_cast<unsigned char>(name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // "name.*" also matches "name" without an extension, as on Windows.
    if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
    return p == pattern.size();
}

} // namespace platform
