#include "platform/paths.h"

#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool Exists(const std::string& native) {
    struct stat st {};
    return lstat(native.c_str(), &st) == 0;
}

// Case-insensitive look-ups list the folder. A folder of many names is looked up again and
// again (every FileExists of a case-differing or missing name), so the listing is kept as an
// index from the case-folded name to the stored name, and reused while the folder keeps the
// identity and modification time it had when it was listed.
struct FolderIndex {
    struct timespec modified {};
    std::unordered_map<std::string, std::string> byFoldedName; // folded Windows-1252 -> stored native name
};

struct FolderKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
    size_t operator()(const FolderKey& k) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(k.inode) * 1000003u ^
                                     static_cast<uint64_t>(k.device));
    }
};

constexpr size_t kMaxIndexedFolders = 64;
// A folder changed this recently may change again within the same tick of its time stamp, which
// would leave its mtime unchanged: such a listing is used once and not kept.
constexpr long long kSettledNanoseconds = 2'000'000'000LL;

std::mutex indexLock;
std::unordered_map<FolderKey, FolderIndex, FolderKeyHash>& IndexCache() {
    static std::unordered_map<FolderKey, FolderIndex, FolderKeyHash> cache;
    return cache;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsSettled(const struct timespec& modified) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000LL +
                          (static_cast<long long>(now.tv_nsec) - modified.tv_nsec);
    return age >= kSettledNanoseconds;
}

bool ReadFolderIndex(const char* folder, FolderIndex& index) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        auto [it, added] = index.byFoldedName.try_emplace(FoldCaseText(FileNameToCp1252(name)), name);
        // Of several names that differ only in case, the smallest by byte order, so the choice is stable.
        if (!added && name < it->second) it->second = name;
    }
    closedir(dir);
    return true;
}

// The stored name in `folder` (native) that equals `component` (Windows-1252) without regard
// to case; "" when there is none.
std::string FindNoCaseIn(const std::string& folder, std::string_view component) {
    const char* path = folder.empty() ? "." : folder.c_str();
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const std::string key = FoldCaseText(component);
    const FolderKey id{st.st_dev, st.st_ino};

    std::lock_guard<std::mutex> guard(indexLock);
    auto& cache = IndexCache();
    if (auto it = cache.find(id); it != cache.end()) {
        if (SameTime(it->second.modified, st.st_mtim)) {
            const auto found = it->second.byFoldedName.find(key);
            return found == it->second.byFoldedName.end() ? std::string() : found->second;
        }
        cache.erase(it);
    }
    // The time stamp is taken before the listing: a change made while listing makes it stale.
    FolderIndex index;
    index.modified = st.st_mtim;
    if (!ReadFolderIndex(path, index)) return {};
    const auto found = index.byFoldedName.find(key);
    std::string result = found == index.byFoldedName.end() ? std::string() : found->second;
    if (IsSettled(index.modified)) {
        if (cache.size() >= kMaxIndexedFolders) cache.clear();
        cache.emplace(id, std::move(index));
    }
    return result;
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

namespace {

// Joins the components of a program path into a native path. With `resolveCase`, each
// component that does not exist as written is looked up without regard to case.
std::string BuildNativePath(std::string_view path, bool resolveCase) {
    std::string current;
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        const char letter = static_cast<char>(path[0] | 0x20);
        current = WinePrefix();
        current.append("/dosdevices/").push_back(letter);
        current.push_back(':');
        i = 2;
    } else if (IsSeparator(path[0])) {
        current.assign(1, '/'); // assign(1, c): g++ 12 at -O3 warns falsely on a literal
        i = 1;
    }

    bool resolving = resolveCase; // stops once a component does not exist
    while (i <= path.size()) {
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        const std::string_view component = path.substr(i, j - i);
        i = j + 1;
        if (component.empty() || component == ".") {
            if (j >= path.size()) break;
            continue;
        }
        std::string next = Join(current, Cp1252ToUtf8(component));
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
    if (current.empty()) current.assign(1, '.');
    return current;
}

} // namespace

std::string NativePath(std::string_view path) {
    if (path.empty()) return {};
    // Most paths exist as written. Then every component exists exactly (the system resolves
    // each one), and the component-wise resolution would keep each of them: one look-up does.
    std::string literal = BuildNativePath(path, false);
    if (Exists(literal)) return literal;
    return BuildNativePath(path, true);
}

namespace {

// The real path of a native path whose last components may not exist yet: the deepest
// existing folder is resolved (links, "..") and the rest appended as written.
std::string RealPathAllowingMissing(const std::string& native) {
    std::string head = native;
    std::string tail;
    while (!head.empty()) {
        if (char* real = realpath(head.c_str(), nullptr)) {
            std::string result(real);
            std::free(real);
            if (!tail.empty()) result = Join(result, tail);
            return result;
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) break;
        const std::string name = head.substr(slash + 1);
        tail = tail.empty() ? name : name + "/" + tail;
        head.resize(slash == 0 ? 1 : slash);
    }
    return native;
}

// Whether `path` is `folder` or lies inside it; `rest` receives what follows.
bool LiesIn(const std::string& path, const std::string& folder, std::string& rest) {
    if (folder == "/") {
        rest = path.substr(1);
        return !path.empty() && path[0] == '/';
    }
    if (path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) {
        rest.clear();
        return true;
    }
    if (path[folder.size()] != '/') return false;
    rest = path.substr(folder.size() + 1);
    return true;
}

} // namespace

std::string WindowsPath(std::string_view path) {
    if (path.empty()) return {};
    std::string result;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        result.assign(path);
    } else {
        std::string native = NativePath(path);
        if (native.empty() || native[0] != '/') {
            char* cwd = getcwd(nullptr, 0);
            native = Join(cwd ? std::string(cwd) : std::string("/"), native);
            std::free(cwd);
        }
        native = RealPathAllowingMissing(native);

        // The drive whose folder is the longest that holds the path names it.
        char letter = 'z';
        std::string rest = native.substr(1);
        size_t best = 0;
        const std::string devices = WinePrefix() + "/dosdevices";
        if (DIR* dir = opendir(devices.c_str())) {
            while (const dirent* e = readdir(dir)) {
                const std::string name(e->d_name);
                if (name.size() != 2 || name[1] != ':' || name[0] < 'a' || name[0] > 'z') continue;
                char* real = realpath(Join(devices, name).c_str(), nullptr);
                if (!real) continue;
                const std::string folder(real);
                std::free(real);
                std::string inside;
                if (folder.size() >= best && LiesIn(native, folder, inside) &&
                    (folder.size() > best || name[0] < letter)) {
                    best = folder.size();
                    letter = name[0];
                    rest = std::move(inside);
                }
            }
            closedir(dir);
        }
        result.push_back(static_cast<char>(letter - 'a' + 'A'));
        result += ":\\";
        result += Utf8ToCp1252(rest);
    }
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string ProgramPath(std::string_view nativePath) {
    return FileNameToCp1252(nativePath);
}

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

FileIdentity IdentityOf(std::string_view path) {
    const std::string native = NativePath(path);
    struct stat st {};
    if (native.empty() || stat(native.c_str(), &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

// Reads the folder's entries, without "." and "..", sorted by the byte order of the
// case-folded names. `describe` fills in an entry from its directory record; false skips it.
template <typename Describe>
bool ReadFolderSorted(std::string_view folder, std::vector<DirEntry>& entries, Describe describe) {
    entries.clear();
    const std::string native = NativePath(folder);
    DIR* dir = opendir(native.empty() ? "." : native.c_str());
    if (!dir) return false;
    const int fd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        DirEntry d;
        if (!describe(fd, *e, d)) continue;
        d.name = Utf8ToCp1252(name);
        d.isHidden = name[0] == '.';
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

} // namespace

bool ListFolder(std::string_view folder, std::vector<DirEntry>& entries) {
    return ReadFolderSorted(folder, entries, [](int fd, const dirent& e, DirEntry& d) {
        struct stat st {};
        if (fstatat(fd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        d.isSymlink = S_ISLNK(st.st_mode);
        d.isFolder = S_ISDIR(st.st_mode);
        d.isReadOnly = (st.st_mode & S_IWUSR) == 0;
        d.size = static_cast<uint64_t>(st.st_size);
        d.modified = st.st_mtime;
        return true;
    });
}

bool ListFolderKinds(std::string_view folder, std::vector<DirEntry>& entries) {
    return ReadFolderSorted(folder, entries, [](int fd, const dirent& e, DirEntry& d) {
        unsigned char type = e.d_type;
        if (type == DT_UNKNOWN) { // some file systems do not say: ask
            struct stat st {};
            if (fstatat(fd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        d.isSymlink = type == DT_LNK;
        d.isFolder = type == DT_DIR;
        return true;
    });
}

bool MatchPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative wildcard match with backtracking on the last "*".
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || FoldCase(static_cast<unsigned char>(pattern[p])) ==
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
