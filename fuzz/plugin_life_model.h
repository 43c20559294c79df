#pragma once
// What each step of a plug-in's life must leave, worked out from the steps alone: the files,
// folders and links of the user and the program, the slot names of the three files that hold
// them, whether the plug-in is listed and installed, and what its installations left where, so
// that a question about a change since is expected exactly when there is one.
#include "tests/support/file_tree.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plugin_life {

using testing_support::FileEntry;
using testing_support::FileTree;

// The modes of what the program makes new follow the user's umask (022, 002, or 077 for a private
// one): a file it makes new has what the umask leaves of 0666, a folder of 0777. A file it saves
// again keeps its mode; a copy takes its source's.
inline unsigned NewFileMode() {
    static const unsigned mode = testing_support::NewFileMode();
    return mode;
}
inline unsigned NewFolderMode() {
    static const unsigned mode = testing_support::NewFolderMode();
    return mode;
}

inline const std::string kPlugin = "plugin_m";
inline const std::string kPluginFolder = "program/plugin_m";
inline const std::string kLog = "program/plugin_m/installation.log";
// Where the originals that were not put back are kept, and where the program folder keeps the
// copies that the plug-in folder cannot take.
inline const std::string kKeptApart = "program/plugin_m/NOT_PUT_BACK";
inline const std::string kProgramKeptApart = "program/NOT_PUT_BACK";

inline bool IsKeptApartPath(const std::string& path) {
    for (const std::string& folder : {kKeptApart, kProgramKeptApart})
        if (path == folder || path.rfind(folder + "/", 0) == 0) return true;
    return false;
}
// Another plug-in, whose package copies the same file into the level-editor folder as plugin_m's
// versions do in the lives that meet it.
inline const std::string kOther = "plugin_n";
inline const std::string kOtherFolder = "program/plugin_n";
inline const std::string kShared = "shared.dat";
inline const std::string kStackFile = "shared.trg"; // the file three plug-ins place in turn

// The two level-editor folders the user switches between.
inline const std::vector<std::string> kTrleFolders = {"trle", "trle2"};
// The moveable slots as every layout names them first; NUMBER_OBJECTS closes the enumeration.
inline const std::vector<std::string> kSlots = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BADDY_1", "BADDY_2"};

// objects.h as users have it; "$0" to "$4" stand for the slots' names.
struct Layout {
    const char* name;
    std::string text;
};

inline std::string HeaderText(const Layout& layout, const std::vector<std::string>& names) {
    std::string text;
    for (size_t k = 0; k < layout.text.size(); ++k) {
        if (layout.text[k] == '$' && k + 1 < layout.text.size()) {
            text += names[static_cast<size_t>(layout.text[++k] - '0')];
            continue;
        }
        text += layout.text[k];
    }
    return text;
}

// TR4Objects.dat: a 32-bit count, each name as a 32-bit length and its bytes, then the tail.
inline std::string Tr4ObjectsText(const std::vector<std::string>& names, const std::string& tail) {
    std::string bytes;
    const auto number = [&bytes](size_t n) {
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((n >> (8 * k)) & 0xff);
    };
    number(names.size());
    for (const std::string& name : names) {
        number(name.size());
        bytes += name;
    }
    return bytes + tail;
}

inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

inline std::string NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

inline std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "a/b/../c" as "a/c".
inline std::string Normalised(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, slash - from);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// The path past its links (relative ones, as the user makes them), a dangling one too.
inline std::string RealPath(const FileTree& tree, std::string path) {
    for (int hops = 0; hops < 8; ++hops) {
        const auto found = tree.find(path);
        if (found == tree.end() || found->second.kind != "link") break;
        path = Normalised(FolderOf(path) + "/" + found->second.link);
    }
    return path;
}

// A file at `path`, read through its links.
inline const FileEntry* FileAt(const FileTree& tree, const std::string& path) {
    const auto found = tree.find(RealPath(tree, path));
    return found != tree.end() && found->second.kind == "file" ? &found->second : nullptr;
}

// A file that the installations wrote: a COPY target the log names, or one of the plug-in's own
// files (named as the plug-in, placed by their kind), which the uninstall deletes by name.
struct Written {
    std::string path;                // as the installation named it, maybe a link of the user's
    bool own = false;                // no log line, no backup
    std::optional<FileEntry> before; // the file before the first installation wrote it
    std::string left;                // what the installations left there
    bool summed = true;              // its line of the log records the sum of `left`
};

// A slot rename the log records.
struct Renamed {
    size_t slot = 0;
    std::string before;
    std::string given;
};

// What an installation did besides the files: the targets it wrote and the slots it renamed again.
struct Touched {
    std::vector<std::string> paths;
    std::vector<size_t> slots;
};

// The question about a file in the plug-in's place that is newer than the package's, or that the
// user kept at an earlier installation: what the installation must ask, and what the user chose.
struct NewerFiles {
    std::set<std::string> newer;      // files (past their links) dated after the packages
    std::set<std::string> accepted;   // files the user let go at the question about changes
    std::map<std::string, bool> keep; // by file name: No or Return (true), Yes (false)
    std::vector<std::string> asked;   // by file name: what the installation must ask about
};

// The other plug-in's installation: where it copied the shared file, what it left there, and
// what stood there before its first installation (its OLD_ backup).
struct OtherPlugin {
    bool installed = false;
    size_t folder = 0;
    std::optional<FileEntry> before;
    std::string left;

    std::string Target() const { return kTrleFolders[folder] + "/" + kShared; }
    static std::string Backup() { return kOtherFolder + "/OLD_" + kShared; }
};

class Model {
  public:
    FileTree tree;
    const Layout* layout = nullptr;
    std::string tail;
    size_t folder = 0; // the current level-editor folder
    std::vector<std::string> header[2];
    std::vector<std::string> merger; // Wad Merger's objects.h and TR4Objects.dat
    bool listed = false;             // the plug-in table lists the plug-in
    size_t installFolder = 0;
    bool undone = false;             // the plug-in folder holds a log that was undone
    bool recorded = true;            // the log records the folder it was installed into
    std::optional<size_t> lost;      // the level-editor folder that is gone for now
    std::vector<std::string> loaded; // the slot names Tavrel read from the current folder
    std::vector<Written> written;
    std::vector<Renamed> renamed;
    // The files in the plug-in's places that the user kept at an installation (as placed): the
    // uninstall leaves them, and an update asks about them again.
    std::set<std::string> keptFiles;
    OtherPlugin other;

    // A file of this plug-in's log that holds what the other plug-in placed over it: both logs
    // record sums, so the uninstall can tell, and it leaves the file to the other plug-in. A log of
    // an earlier version records none: there only the other's backup shows it, where it holds the
    // plug-in folder's copy and the place does not.
    bool PlacedOverByOther(const Written& file) const {
        if (!other.installed || file.own || KeptByUser(Here(file.path))) return false;
        if (Here(file.path) != other.Target()) return false;
        const FileEntry* now = FileAt(tree, other.Target());
        if (!recorded) {
            const std::optional<std::string> placed = Placed(file);
            const FileEntry* below = FileAt(tree, OtherPlugin::Backup());
            return placed && !(now && now->bytes == *placed) && below && below->bytes == *placed;
        }
        if (now && now->bytes == other.left) return true;
        // The place holds this plug-in's file: it stands on top, whatever the other's backup holds.
        if (file.summed && now && now->bytes == file.left) return false;
        // Edited since or not, the place is the other's while its backup holds this plug-in's file:
        // this plug-in's uninstall changes only that backup.
        const FileEntry* below = FileAt(tree, OtherPlugin::Backup());
        return file.summed && below && below->bytes == file.left;
    }

    // The line of this plug-in's log whose file holds what it placed (or whose backup the other's
    // file), where the other plug-in copied its file before: the other's uninstall leaves that file
    // to this plug-in. A log of an
    // earlier version records no sum: the plug-in folder's copy of the file shows what it placed.
    Written* PlacedOverOther() {
        if (!listed || undone || !other.installed) return nullptr;
        const FileEntry* now = FileAt(tree, other.Target());
        for (Written& file : written) {
            if (file.own || Here(file.path) != other.Target() || !now || KeptByUser(other.Target())) continue;
            const FileEntry* copy = FileAt(tree, kPluginFolder + "/" + NameOf(file.path));
            if (file.summed ? now->bytes == file.left : copy && now->bytes == copy->bytes) return &file;
            // Edited since or not, the place is this plug-in's while its backup holds the other's file:
            // the other's uninstall changes only that backup.
            const FileEntry* backup = FileAt(tree, kPluginFolder + "/OLD_" + NameOf(file.path));
            if (backup && backup->bytes == other.left) return &file;
        }
        return nullptr;
    }

    // The uninstall of a plug-in whose file another plug-in placed over hands on the original it
    // keeps (`mine`, the backup at `mineAt`), so that the last uninstall puts it back: to the
    // other's backup (`theirs` at `theirsAt`) where that holds nothing but this plug-in's own
    // file (`placed`) or is missing. A backup of the other's that holds anything else is not this
    // plug-in's to overwrite: its own original is then kept apart by `keepApart`. Without an
    // original of its own, a backup of the other's that holds this plug-in's own file goes.
    void HandOn(const std::optional<FileEntry>& mine, const std::string& placed,
                std::optional<FileEntry>& theirs, const std::string& theirsAt,
                const std::function<void()>& keepApart) {
        const bool plugins = theirs && theirs->bytes == placed;
        if (mine && (!theirs || plugins)) {
            FileEntry handed = *mine;
            if (theirs) handed.mode = theirs->mode;
            theirs = handed;
            tree[theirsAt] = handed;
        } else if (mine) {
            keepApart();
        } else if (plugins) {
            theirs.reset();
            tree.erase(theirsAt);
        }
    }

    // The file this plug-in placed at `file`'s place, as the product tells it: by the sum of its
    // line, or for a line without one by the plug-in folder's copy.
    std::optional<std::string> Placed(const Written& file) const {
        if (file.summed) return file.left;
        const FileEntry* copy = FileAt(tree, kPluginFolder + "/" + NameOf(file.path));
        return copy ? std::optional<std::string>(copy->bytes) : std::nullopt;
    }

    // A file of this plug-in's log that it put back at its uninstall, where the other plug-in's
    // backup still holds this plug-in's file, which the other's uninstall would bring back.
    bool UnderOthersBackup(const Written& file) const {
        if (!other.installed || file.own || Here(file.path) != other.Target() || !other.before) return false;
        const std::optional<std::string> placed = Placed(file);
        return placed && other.before->bytes == *placed;
    }

    // A file the user kept that is still there: no step takes it for the plug-in's.
    bool KeptByUser(const std::string& path) const {
        return keptFiles.contains(path) && FileAt(tree, path) != nullptr;
    }

    std::string Trle() const { return kTrleFolders[folder]; }

    // Tavrel reads the current folder's objects.h (at its start, or a switch of folders).
    void ReadSlots() { loaded = header[folder]; }
    // objects.h was changed by hand since Tavrel read it: slot renames are refused.
    bool Stale() const { return loaded != header[folder]; }

    // For a log that records no folder: the plug-in's own files of the level-editor folder are
    // in the current one as the plug-in folder's copies hold them.
    bool OwnFilesMatch() const {
        bool compared = false;
        bool keptThere = false;
        for (const auto& [path, entry] : tree) {
            if (FolderOf(path) != kPluginFolder || entry.kind != "file") continue;
            const std::string name = NameOf(path);
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || Lower(name.substr(0, dot)) != kPlugin) continue;
            const std::string kind = Lower(name.substr(dot));
            if (kind != ".trg" && kind != ".dll") continue;
            const FileEntry* placed = FileAt(tree, Trle() + "/" + name);
            // A KEPT line of a log that names no folder names the file in the current one: the
            // user's file there shows nothing either way.
            if (placed && std::any_of(keptFiles.begin(), keptFiles.end(), [&name](const std::string& kept) {
                    return NameOf(kept) == name && FolderOf(kept) != "program";
                })) {
                keptThere = true;
                continue;
            }
            compared = true;
            if (!placed || placed->bytes != entry.bytes) return false;
        }
        return compared || keptThere;
    }

    void WriteSlotFiles() {
        for (size_t k = 0; k < 2; ++k)
            if (lost != k) tree[kTrleFolders[k] + "/objects.h"].bytes = HeaderText(*layout, header[k]);
        tree["merger/objects.h"].bytes = HeaderText(*layout, merger);
        // The closing member has no name there.
        tree["merger/TR4Objects.dat"].bytes = Tr4ObjectsText({merger.begin(), merger.end() - 1}, tail);
    }

    // A slot rename over the current folder's objects.h and Wad Merger's files: refused where
    // they do not name the slot alike. `old` gets the name the slot had.
    bool RenameSlot(size_t slot, const std::string& name, std::string* old = nullptr) {
        std::vector<std::string>& names = header[folder];
        if (slot >= kSlots.size() || names[slot] != merger[slot]) return false;
        if (old) *old = names[slot];
        names[slot] = merger[slot] = name;
        // Tavrel renames what it read, and its table follows.
        if (slot < loaded.size()) loaded[slot] = name;
        WriteSlotFiles();
        return true;
    }

    // Where a written file lies for the next step: a log that records no folder acts on the
    // current one.
    std::string Here(const std::string& path) const {
        const std::string from = kTrleFolders[installFolder] + "/";
        if (recorded || path.rfind(from, 0) != 0) return path;
        return Trle() + "/" + path.substr(from.size());
    }

    // For a log that records no folder: a line is carried out only where the current folder shows
    // that the plug-in changed it: the file holds the plug-in folder's copy, or the other plug-in's
    // backup holds it under that plug-in's file; the slot the name the plug-in gave it last.
    bool Vouched(const Written& file) const {
        if (recorded || file.own) return true;
        const FileEntry* now = FileAt(tree, Here(file.path));
        const FileEntry* copy = FileAt(tree, kPluginFolder + "/" + NameOf(file.path));
        return (now && copy && now->bytes == copy->bytes) || PlacedOverByOther(file);
    }
    bool Vouched(size_t slot) const {
        if (recorded) return true;
        std::string given;
        for (const Renamed& rename : renamed)
            if (rename.slot == slot) given = rename.given;
        return header[folder][slot] == given;
    }
    // What such a log names that the current folder does not vouch for, as the question names it.
    std::vector<std::string> Unvouched() const {
        std::vector<std::string> named;
        for (const Written& file : written)
            if (!Vouched(file)) named.push_back(NameOf(file.path));
        for (const Renamed& rename : renamed) {
            const std::string slot = "slot " + std::to_string(rename.slot);
            if (!Vouched(rename.slot) && std::find(named.begin(), named.end(), slot) == named.end())
                named.push_back(slot);
        }
        return named;
    }

    // The files such a log names that the current folder does not vouch for: a Yes to the question
    // that names them lets the update copy over them, with no question more.
    std::vector<std::string> UnvouchedPaths() const {
        std::vector<std::string> paths;
        for (const Written& file : written)
            if (!file.own && !Vouched(file)) paths.push_back(Here(file.path));
        return paths;
    }

    // Keeps the file at `from` as the original of a file named `name`, beside the copies kept before.
    void KeepApart(const std::string& name, const std::string& from) {
        tree[kPluginFolder] = {"folder", {}, NewFolderMode(), {}};
        tree[kKeptApart] = {"folder", {}, NewFolderMode(), {}};
        std::string path = kKeptApart + "/" + name;
        const size_t dot = name.rfind('.');
        for (int n = 2; tree.find(path) != tree.end(); ++n)
            path = kKeptApart + "/" + name.substr(0, dot) + " (" + std::to_string(n) + ")" +
                   (dot == std::string::npos ? std::string() : name.substr(dot));
        FileEntry kept = tree[from];
        tree[path] = kept;
    }

    // Empties the plug-in folder but for the originals kept apart; the folder goes where none are.
    void ClearPluginFolder() {
        for (auto at = tree.lower_bound(kPluginFolder + "/");
             at != tree.end() && at->first.rfind(kPluginFolder + "/", 0) == 0;)
            at = at->first.rfind(kKeptApart, 0) == 0 ? std::next(at) : tree.erase(at);
        if (tree.find(kKeptApart) == tree.end()) tree.erase(kPluginFolder);
    }

    // The plug-in's own files where an uninstall in the current folder deletes them.
    std::vector<std::string> OwnFiles() const {
        std::vector<std::string> files;
        for (const char* kind : {".script", ".btn", ".ocb"}) files.push_back("program/" + kPlugin + kind);
        for (const char* kind : {".trg", ".dll"}) files.push_back(Trle() + "/" + kPlugin + kind);
        return files;
    }

    // What differs from what the installations left: of the files (by name) and slots (by the
    // name they have now) in `only`, or all of them when `only` is null. The plug-in's own files,
    // and the files whose line records no sum (a log of an earlier version), are compared with the
    // plug-in folder's copy; a logged file without a copy counts as changed.
    std::vector<std::string> Changed(const Touched* only = nullptr, std::vector<std::string>* paths = nullptr,
                                     bool uninstall = false) const {
        std::vector<std::string> changed;
        const auto asked = [only](const std::string& path) {
            return !only || std::find(only->paths.begin(), only->paths.end(), path) != only->paths.end();
        };
        std::vector<std::string> seen;
        for (const Written& file : written) {
            if (file.own || !asked(Here(file.path)) || !Vouched(file) || KeptByUser(Here(file.path)) ||
                PlacedOverByOther(file))
                continue;
            const FileEntry* now = FileAt(tree, Here(file.path));
            const std::string real = RealPath(tree, Here(file.path));
            if (!now || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
            seen.push_back(real);
            const FileEntry* copy = FileAt(tree, kPluginFolder + "/" + NameOf(file.path));
            const bool differs = file.summed ? now->bytes != file.left : !copy || copy->bytes != now->bytes;
            if (differs) changed.push_back(NameOf(file.path));
            if (differs && paths) paths->push_back(Here(file.path));
        }
        for (const std::string& own : OwnFiles()) {
            const FileEntry* now = FileAt(tree, own);
            // One the log names is compared by its line above.
            const bool logged = std::any_of(written.begin(), written.end(), [&](const Written& file) {
                return !file.own && Here(file.path) == own;
            });
            if (!now || !asked(own) || KeptByUser(own) || logged) continue;
            // One without a copy there was never placed by the plug-in.
            const FileEntry* copy = FileAt(tree, kPluginFolder + "/" + NameOf(own));
            if (copy && copy->bytes != now->bytes) changed.push_back(NameOf(own));
            if (copy && copy->bytes != now->bytes && paths) paths->push_back(own);
        }
        std::map<size_t, std::string> given;
        for (const Renamed& slot : renamed) given[slot.slot] = slot.given;
        for (const auto& [slot, name] : given) {
            const bool again =
                !only || std::find(only->slots.begin(), only->slots.end(), slot) != only->slots.end();
            if (again && Vouched(slot) && header[folder][slot] != name)
                changed.push_back(header[folder][slot]);
        }
        return changed;
    }

    // Lays a package (file name: entry) with its button file's actions over the world as an
    // installation that succeeds does, and notes in `touched` what it wrote. False, with the
    // reason, where the installation must fail: the caller then keeps the world as it was.
    bool Install(const std::map<std::string, FileEntry>& package, const std::vector<std::string>& actions,
                 Touched& touched, std::string& why, NewerFiles& newer) {
        if (tree.find(kPluginFolder) == tree.end()) tree[kPluginFolder] = {"folder", {}, NewFolderMode(), {}};
        DropUnvouched();
        // Where the other plug-in stands over this one's file, as the folders show it before the
        // package is copied into the plug-in folder.
        std::set<std::string> overByOther;
        for (const Written& file : written)
            if (PlacedOverByOther(file)) overByOther.insert(Here(file.path));
        // A link of the user's in the plug-in folder is left as it is: nothing is copied through it.
        // A file of an earlier installation there keeps its mode, as any file copied over.
        for (const auto& [name, entry] : package)
            if (const auto at = tree.find(kPluginFolder + "/" + name);
                at == tree.end() || at->second.kind != "link") {
                FileEntry copied = entry;
                if (at != tree.end() && at->second.kind == "file") copied.mode = at->second.mode;
                tree[kPluginFolder + "/" + name] = copied;
            }
        // Every file of the plug-in folder goes to its place by its kind, an earlier version's too.
        // What this installation placed so is the plug-in's, whatever the log tells of earlier ones.
        std::set<std::string> placedNow;
        std::vector<std::string> inFolder;
        for (const auto& [path, entry] : tree)
            if (FolderOf(path) == kPluginFolder && entry.kind == "file") inFolder.push_back(NameOf(path));
        for (const std::string& name : inFolder) {
            if (name == "installation.log" || name.rfind("OLD_", 0) == 0) continue;
            const size_t dot = name.rfind('.');
            const std::string kind = dot == std::string::npos ? std::string() : Lower(name.substr(dot));
            std::string place;
            if (kind == ".script" || kind == ".btn" || kind == ".ocb") place = "program";
            if (kind == ".trg" || kind == ".dll") place = Trle();
            if (place.empty()) continue;
            const FileEntry source = tree[kPluginFolder + "/" + name];
            const std::string target = place + "/" + name;
            touched.paths.push_back(target);
            // A link of the user's is left as it is, unasked, as a file the user kept.
            if (const auto at = tree.find(target); at != tree.end() && at->second.kind == "link") {
                keptFiles.insert(target);
                continue;
            }
            const FileEntry* there = FileAt(tree, target);
            // A newer file, or one the user kept, is asked about; No and Return keep it, the user's.
            if (there && !newer.accepted.contains(target) &&
                (keptFiles.contains(target) || newer.newer.contains(RealPath(tree, target)))) {
                newer.asked.push_back(name);
                const auto answer = newer.keep.find(name);
                if (answer == newer.keep.end() || answer->second) {
                    keptFiles.insert(target);
                    continue;
                }
            }
            const bool keptBefore = keptFiles.erase(target) > 0;
            // An earlier installation of this plug-in placed the file: the plug-in folder holding a
            // copy shows nothing (the user may have unpacked the package there by hand).
            const bool placedBefore = !keptBefore && PlacedBefore(target);
            // What is not the plug-in's in its own place is kept as any file copied over.
            const bool users = there && !(placedBefore && HoldsPlacement(target, there->bytes, source.bytes));
            const bool logged = dropped.contains(target) ||
                                std::any_of(written.begin(), written.end(), [&](const Written& file) {
                                    return !file.own && file.path == target;
                                });
            // A later change of the plug-in's own file is no original: it is kept apart, not as a
            // backup the uninstall would put back; a file the user kept is an original.
            if (Lower(name.substr(0, dot)) == kPlugin && !logged &&
                (!users || (placedBefore && !keptBefore))) {
                PutOwn(target, source);
                placedNow.insert(target);
            } else {
                // Logged now, it is no longer one the uninstall deletes by name.
                std::erase_if(written, [&](const Written& file) { return file.own && file.path == target; });
                if (!CopyAndLog(target, source, why, users)) return false;
            }
        }
        for (const std::string& action : actions) {
            const size_t first = action.find('#');
            const size_t second = action.find('#', first + 1);
            const std::string tag = action.substr(0, first);
            const std::string what = action.substr(first + 1, second - first - 1);
            const std::string where = action.substr(second + 1);
            if (tag == "COPY") {
                const std::string target = Trle() + (where == "$TRLE$" ? "" : "/sub") + "/" + what;
                const FileEntry* source = FileAt(tree, kPluginFolder + "/" + what);
                if (!source) {
                    why = "the package has no " + what;
                    return false;
                }
                touched.paths.push_back(target);
                if (const auto at = tree.find(target); at != tree.end() && at->second.kind == "link") {
                    keptFiles.insert(target);
                    continue;
                }
                // A file the user kept at the question of this installation stays: no later place
                // writes over it.
                if (keptFiles.contains(target) && FileAt(tree, target)) continue;
                // Where the other plug-in stands over this one's file, an update leaves the place to
                // it and lays the new file under it: into its backup, which its uninstall puts back.
                const auto under = std::find_if(written.begin(), written.end(), [&](const Written& file) {
                    return !file.own && Here(file.path) == target && overByOther.contains(target);
                });
                if (under != written.end()) {
                    FileEntry laid = tree.contains(OtherPlugin::Backup())
                                         ? tree[OtherPlugin::Backup()]
                                         : FileEntry{"file", {}, NewFileMode(), {}};
                    laid.bytes = source->bytes;
                    tree[OtherPlugin::Backup()] = laid;
                    other.before = laid;
                    under->left = source->bytes;
                    under->summed = true;
                    continue;
                }
                const FileEntry* there = FileAt(tree, target);
                if (!CopyAndLog(target, *source, why,
                                there && !((PlacedBefore(target) || placedNow.contains(target)) &&
                                           HoldsPlacement(target, there->bytes, source->bytes))))
                    return false;
                continue;
            }
            const int slot = std::stoi(what);
            std::string old;
            if (slot < 0 || !RenameSlot(static_cast<size_t>(slot), where, &old)) {
                why = "slot " + what + " cannot be renamed " + where;
                return false;
            }
            touched.slots.push_back(static_cast<size_t>(slot));
            if (old != where) renamed.push_back({static_cast<size_t>(slot), old, where});
        }
        // Its bytes are the product's to choose: the uninstall shows whether they tell the truth.
        tree[kLog] = {"file", {}, NewFileMode(), {}};
        recorded = true;
        return true;
    }

    // Undoes the installations as a successful uninstall does; false, with the reason, where it
    // must fail. `logStays`: the log cannot be deleted and is left marked as undone.
    bool Uninstall(bool logStays, std::string& why) {
        // What the folder vouches for is told before anything changes.
        std::vector<bool> slotVouched;
        for (const Renamed& slot : renamed) slotVouched.push_back(Vouched(slot.slot));
        std::vector<bool> fileVouched;
        for (const Written& file : written) fileVouched.push_back(Vouched(file));
        std::vector<bool> placedOver;
        for (const Written& file : written) placedOver.push_back(PlacedOverByOther(file));
        std::vector<bool> underBackup;
        for (const Written& file : written) underBackup.push_back(UnderOthersBackup(file));
        for (size_t k = renamed.size(); k-- > 0;)
            if (slotVouched[k] && !RenameSlot(renamed[k].slot, renamed[k].before)) {
                why = "slot " + std::to_string(renamed[k].slot) + " cannot be renamed back";
                return false;
            }
        for (size_t k = 0; k < written.size(); ++k) {
            const Written& file = written[k];
            // A file the user kept stays; the original kept for it goes apart.
            if (file.own || KeptByUser(Here(file.path))) continue;
            const std::string backup = kPluginFolder + "/OLD_" + NameOf(file.path);
            if (placedOver[k]) {
                HandOn(file.before, Placed(file).value_or(file.left), other.before, OtherPlugin::Backup(),
                       [&] { KeepApart(NameOf(file.path), backup); });
                continue;
            }
            if (!fileVouched[k]) {
                if (tree.find(backup) != tree.end()) KeepApart(NameOf(file.path), backup);
                continue;
            }
            const std::string real = RealPath(tree, Here(file.path));
            if (file.before)
                tree[real] = *file.before;
            else
                tree.erase(real);
            // The other's backup that holds this plug-in's file gets its original instead, or goes
            // where it had none. Where the original is the other's own file (each backup holds the
            // other's, as after an update over a log of an earlier version), nothing tells this
            // plug-in's file there from a copy of the user's: the backup stays as it is.
            if (underBackup[k] && !(file.before && file.before->bytes == other.left))
                HandOn(file.before, *Placed(file), other.before, OtherPlugin::Backup(), [] {});
        }
        // One the log names was put back above, one the user kept stays: the user's either way,
        // but not where the next start would take it for the plug-in's, so those of the program
        // folder are kept apart.
        for (const std::string& own : OwnFiles()) {
            const bool logged = std::any_of(written.begin(), written.end(), [&](const Written& file) {
                return !file.own && Here(file.path) == own;
            });
            // A link of the user's stays, as it is.
            if (const auto at = tree.find(own); at != tree.end() && at->second.kind == "link") continue;
            if (FolderOf(own) == "program" || (!KeptByUser(own) && !logged)) tree.erase(own);
        }
        keptFiles.clear();
        ClearPluginFolder();
        if (logStays) tree[kPluginFolder] = {"folder", {}, NewFolderMode(), {}};
        if (logStays) tree[kLog] = {"file", {}, NewFileMode(), {}};
        written.clear();
        renamed.clear();
        undone = logStays;
        recorded = true;
        return true;
    }

    // The removal from Tavrel only, for a plug-in whose recorded folder is gone: its files of the
    // program folder and its plug-in folder go; every level-editor folder keeps what it has.
    void RemoveFromTavrelOnly() {
        for (const char* kind : {".script", ".btn", ".ocb"}) tree.erase("program/" + kPlugin + kind);
        ClearPluginFolder();
        written.clear();
        renamed.clear();
        keptFiles.clear();
        recorded = true;
    }

  private:
    // The file at `target` is this plug-in's own only where its installations placed it: a line
    // of its log names it, or it is one of its own files they placed. Whatever stands anywhere
    // else is the user's, whatever its bytes.
    bool PlacedBefore(const std::string& target) const {
        // A log of an earlier version names none of the plug-in's own files (no FILE lines).
        return std::any_of(written.begin(), written.end(), [&](const Written& file) {
            return file.path == target && (!file.own || recorded);
        });
    }
    // Such a file still holds what the installations left there, or what this one places.
    bool HoldsPlacement(const std::string& target, const std::string& bytes,
                        const std::string& source) const {
        if (bytes == source) return true;
        return std::any_of(written.begin(), written.end(),
                           [&](const Written& file) { return file.path == target && file.left == bytes; });
    }

    // The files whose lines the last update dropped because the folder did not vouch for them.
    std::set<std::string> dropped;

    // An update over a log that records no folder keeps on only the lines the current folder
    // vouches for: the originals of the others are kept apart, where no vouched line shares them.
    void DropUnvouched() {
        dropped.clear();
        if (recorded) return;
        std::vector<Written> kept;
        for (const Written& file : written) {
            if (Vouched(file)) {
                kept.push_back(file);
                kept.back().path = Here(file.path);
                continue;
            }
            // What such a file holds now becomes its original: the update copies over it as over
            // any file a line names.
            if (!file.own) dropped.insert(Here(file.path));
            const std::string backup = kPluginFolder + "/OLD_" + NameOf(file.path);
            const bool shared = std::any_of(written.begin(), written.end(), [&](const Written& other) {
                return !other.own && Vouched(other) && Lower(NameOf(other.path)) == Lower(NameOf(file.path));
            });
            if (!shared && tree.find(backup) != tree.end()) {
                KeepApart(NameOf(file.path), backup);
                tree.erase(backup);
            }
        }
        std::vector<Renamed> slots;
        for (const Renamed& rename : renamed)
            if (Vouched(rename.slot)) slots.push_back(rename);
        written = kept;
        renamed = slots;
    }

    // A file that stands at the target keeps its mode.
    void Put(const std::string& target, const FileEntry& source) {
        const std::string real = RealPath(tree, target);
        const auto there = tree.find(real);
        const unsigned mode =
            there != tree.end() && there->second.kind == "file" ? there->second.mode : source.mode;
        tree[real] = {"file", source.bytes, mode, {}};
    }

    void PutOwn(const std::string& target, const FileEntry& source) {
        Put(target, source);
        for (Written& file : written)
            if (file.own && file.path == target) {
                file.left = source.bytes;
                return;
            }
        written.push_back({target, true, std::nullopt, source.bytes});
    }

    // A copy the log names: the file from before the first installation is kept as its backup.
    // `users`: the target holds what is not the plug-in's; a file that holds the plug-in's own
    // needs no backup.
    bool CopyAndLog(const std::string& target, const FileEntry& source, std::string& why, bool users) {
        const std::string real = RealPath(tree, target);
        if (const auto there = tree.find(real); there != tree.end() && there->second.kind == "folder") {
            why = "a folder of the user's stands at " + real;
            return false;
        }
        for (Written& file : written)
            if (!file.own && file.path == target) {
                Put(target, source);
                file.left = source.bytes;
                file.summed = true;
                return true;
            }
        const std::string backup = kPluginFolder + "/OLD_" + NameOf(target);
        const FileEntry* before = FileAt(tree, target);
        for (const Written& file : written)
            if (!file.own && Lower(NameOf(file.path)) == Lower(NameOf(target)) &&
                tree.find(backup) != tree.end()) {
                why = NameOf(target) + " would need one backup for two folders";
                return false;
            }
        std::optional<FileEntry> kept;
        if (before && users) kept = *before;
        if (kept && tree.find(backup) == tree.end()) tree[backup] = *kept;
        Put(target, source);
        written.push_back({target, false, kept, source.bytes});
        return true;
    }
};

} // namespace plugin_life
