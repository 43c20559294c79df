#pragma once
// What lstat finds under a folder: every file, folder and link with its kind, bytes, mode and, for
// a link, what it names (links are not followed). Times are left out: copies keep them, and a file
// put back may get its time back or not. Plain C++, for the tests and the fuzz targets alike.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

struct FileEntry {
    std::string kind; // "file", "folder", "link", "special" or "unreadable"
    std::string bytes;
    unsigned mode = 0;
    std::string link;
    bool operator==(const FileEntry&) const = default;
};

// By path relative to the root, "/" between names.
using FileTree = std::map<std::string, FileEntry>;

// The process's umask, read without changing it (from /proc/self/status; where that has no line for
// it, set and put back at once).
inline unsigned CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mask & 0777;
    }
    const mode_t mask = umask(022);
    umask(mask);
    return static_cast<unsigned>(mask) & 0777;
}

// What a file and a folder made new get under the umask: a check of a mode follows the rule (a save
// keeps the file's mode, a new file takes what the umask gives), not one umask.
inline unsigned NewFileMode() {
    return 0666 & ~CurrentUmask();
}
inline unsigned NewFolderMode() {
    return 0777 & ~CurrentUmask();
}

inline std::string ReadBytesOf(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(fd);
    return bytes;
}

// Adds what lies in `root`/`relative`, and in its folders, to `found`.
inline void AddFileTree(const std::string& root, const std::string& relative, FileTree& found) {
    DIR* folder = opendir((root + "/" + relative).c_str());
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* item = readdir(folder))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.emplace_back(item->d_name);
    closedir(folder);
    for (const std::string& name : names) {
        const std::string inside = relative + "/" + name;
        const std::string path = root + "/" + inside;
        struct stat st {};
        FileEntry entry;
        if (lstat(path.c_str(), &st) != 0) {
            entry.kind = "unreadable";
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = "link";
            char target[4096];
            const ssize_t length = readlink(path.c_str(), target, sizeof target);
            entry.link = length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
        } else if (S_ISDIR(st.st_mode)) {
            entry.kind = "folder";
            AddFileTree(root, inside, found);
        } else {
            entry.kind = S_ISREG(st.st_mode) ? "file" : "special";
            entry.bytes = ReadBytesOf(path);
        }
        entry.mode = st.st_mode & 07777;
        found[inside] = std::move(entry);
    }
}

// The trees of the folders `tops` of `root`; a missing one adds nothing.
inline FileTree ReadFileTree(const std::string& root, std::initializer_list<const char*> tops) {
    FileTree found;
    for (const char* top : tops) AddFileTree(root, top, found);
    return found;
}

// Kind, mode, and the link's target or the first bytes of a file, control characters escaped.
inline std::string DescribeEntry(const FileEntry& entry) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", entry.mode);
    std::string text = entry.kind + " " + mode;
    if (!entry.link.empty()) return text + " -> " + entry.link;
    if (entry.kind != "file") return text;
    std::string shown;
    for (const char c : entry.bytes.substr(0, 400)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return text + " \"" + shown + (entry.bytes.size() > 400 ? "...\"" : "\"");
}

// Each path that differs, with what it was and what it is now; "" when the trees are alike.
inline std::string TreeDifferences(const FileTree& before, const FileTree& after) {
    std::set<std::string> names;
    for (const auto& [name, entry] : before) names.insert(name);
    for (const auto& [name, entry] : after) names.insert(name);
    std::string text;
    for (const std::string& name : names) {
        const auto was = before.find(name);
        const auto now = after.find(name);
        if (was != before.end() && now != after.end() && was->second == now->second) continue;
        text += "    " + name + ":\n      was " +
                (was == before.end() ? "absent" : DescribeEntry(was->second)) + "\n      now " +
                (now == after.end() ? "absent" : DescribeEntry(now->second)) + "\n";
    }
    return text;
}

} // namespace testing_support
