#include "tavrel/plugins/plugin_install.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel {

ChangeJournal::ChangeJournal() = default;

namespace {

// What a symbolic link at the native path names; "" for anything else.
std::string LinkText(const std::string& native) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(native, ec)) return {};
    return std::filesystem::read_symlink(native, ec).string();
}

// Puts the link back where the change replaced it by a file (or by another link).
bool PutBackLink(const std::string& native, const std::string& link) {
    if (LinkText(native) == link) return true;
    std::string made = native + ".tmp_link_XXXXXX";
    const int fd = mkstemp(made.data());
    if (fd < 0) return false;
    close(fd);
    unlink(made.c_str());
    if (symlink(link.c_str(), made.c_str()) != 0) return false;
    if (rename(made.c_str(), native.c_str()) == 0) return true;
    unlink(made.c_str());
    return false;
}

// True when the file at `path` holds the bytes of the kept copy; then its time and mode are
// made the copy's too, where they differ.
bool StillHolds(const std::string& path, const std::string& kept) {
    struct stat now {};
    struct stat old {};
    const std::string native = platform::NativePath(path);
    const std::string keptNative = platform::NativePath(kept);
    if (stat(native.c_str(), &now) != 0 || stat(keptNative.c_str(), &old) != 0 || !S_ISREG(now.st_mode) ||
        now.st_size != old.st_size)
        return false;
    std::string bytes;
    std::string keptBytes;
    if (!platform::ReadFileBytes(path, bytes) || !platform::ReadFileBytes(kept, keptBytes) ||
        bytes != keptBytes)
        return false;
    if ((now.st_mode & 07777) != (old.st_mode & 07777) && chmod(native.c_str(), old.st_mode & 07777) != 0)
        return false;
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    return (now.st_mtim.tv_sec == old.st_mtim.tv_sec && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec) ||
           utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
}

} // namespace

bool ChangeJournal::Keep(const std::string& path, std::string* why) {
    const std::string native = platform::NativePath(path);
    if (known_.contains(native)) return true;
    Change change{path};
    change.link = LinkText(native);
    if (FileExists(path)) {
        change.kept = JoinPath(store_.Path(), std::to_string(changes_.size()));
        // The copy keeps the file's time, so the file put back is the file as it was.
        if (!platform::CopyFileAtomic(path, change.kept, why)) return false;
    }
    known_[native] = changes_.size();
    changes_.push_back(std::move(change));
    return true;
}

bool ChangeJournal::Kept(const std::string& path, std::string& copy) const {
    const auto found = known_.find(platform::NativePath(path));
    if (found == known_.end()) return false;
    copy = changes_[found->second].kept;
    return true;
}

void ChangeJournal::FolderMade(const std::string& path) {
    changes_.push_back({path, {}, {}, true});
}

bool ChangeJournal::KeepSlotNames() {
    const SlotNameFiles files = FindSlotNameFiles();
    for (const std::string* path : {&files.Names, &files.Header, &files.MergerHeader}) {
        if (path->empty()) continue;
        if (!Keep(*path)) return false;
        changes_[known_.at(platform::NativePath(*path))].slotNames = true;
    }
    if (!slotNames_)
        if (const ObjectsEnum* types = FindObjectTypes()) slotNames_ = types->Members;
    return true;
}

namespace {

// The reason the system gave for the call that just failed; `fallback` when it gave none.
std::string SystemReason(std::string_view fallback) {
    return errno != 0 ? std::strerror(errno) : std::string(fallback);
}

} // namespace

std::string ChangeJournal::PutBack(const Change& change) const {
    errno = 0;
    if (change.folder)
        return RemoveFolder(change.path) ? std::string() : SystemReason("it cann't be removed");
    if (!change.link.empty() && !PutBackLink(platform::NativePath(change.path), change.link))
        return SystemReason("the link cann't be made again");
    // A file the change made goes; behind a link of the user's the link stays.
    if (change.kept.empty())
        return RemoveFile(change.link.empty() ? change.path : platform::PathBehindLinks(change.path))
                   ? std::string()
                   : SystemReason("it cann't be deleted");
    if (StillHolds(change.path, change.kept)) return {};
    // Through a link the file it names gets the old content, as the change itself wrote it.
    std::string error;
    if (platform::CopyFileAtomic(change.kept, platform::PathBehindLinks(change.path), &error)) return {};
    return error.empty() ? "it cann't be written" : error;
}

void ChangeJournal::PutBackSlotNames(std::vector<Left>& left, std::vector<std::string>& notes) const {
    std::vector<const Change*> changed;
    std::vector<std::string> bytes;
    for (const Change& change : changes_) {
        if (!change.slotNames || change.kept.empty()) continue;
        errno = 0;
        if (!change.link.empty() && !PutBackLink(platform::NativePath(change.path), change.link)) {
            left.push_back({&change, SystemReason("the link cann't be made again")});
            continue;
        }
        if (StillHolds(change.path, change.kept)) continue;
        bytes.emplace_back();
        std::string error;
        if (!platform::ReadFileBytes(change.kept, bytes.back(), &error)) {
            left.push_back({&change, error});
            bytes.pop_back();
            continue;
        }
        changed.push_back(&change);
    }
    // The three files never disagree about a slot's name: they are written in one step, each
    // through its links as the slot rename wrote them.
    std::vector<platform::FileWrite> writes;
    for (size_t k = 0; k < changed.size(); ++k) writes.push_back({changed[k]->path, bytes[k]});
    std::string error;
    const bool written = writes.empty() || platform::WriteFilesAtomic(writes, &error);
    // A write that stands may still leave a kept copy beside a file, for the user to remove; one
    // that failed says why.
    if (!error.empty())
        notes.push_back(written
                            ? "the files of the slot names are put back, but left over beside them: " + error
                            : "the files of the slot names cann't be written back: " + error);
    for (const Change* change : changed) {
        if (!written)
            left.push_back({change, error});
        else if (!StillHolds(change->path, change->kept))
            left.push_back({change, "it does not hold its old content after the write"});
    }
}

std::string ChangeJournal::KeepLasting(const Change& change, std::string* why) const {
    // The plug-in folder first, beside the plug-in's other files; where that cannot be written, the
    // program folder's own: both outlast a restart, which the private folder may not.
    std::vector<std::string> places;
    if (!lastingFolder_.empty()) places.push_back(lastingFolder_);
    places.push_back(platform::ProgramFolder());
    const std::string name = GetFileName(change.path);
    std::string tried;
    for (const std::string& place : places) {
        const std::string folder = JoinPath(place, kNotPutBackFolder);
        const auto refused = [&tried, &folder](const std::string& reason) {
            tried += (tried.empty() ? "" : " nor in ") + folder + " (" + reason + ")";
        };
        // The plug-in folder may be one the take-back removed again: it is made anew for the copy.
        errno = 0;
        if (!MakeFolder(place) || !MakeFolder(folder)) {
            refused(errno != 0 ? std::strerror(errno) : "the folder cann't be made");
            continue;
        }
        std::string path = JoinPath(folder, name);
        // A copy kept by an earlier take-back is never replaced.
        platform::DirEntry there;
        for (int n = 2; platform::StatPath(path, there); ++n)
            path =
                JoinPath(folder, GetBareFileName(name) + " (" + std::to_string(n) + ")" + GetExtension(name));
        if (std::string error; !platform::CopyFileAtomic(change.kept, path, &error)) {
            refused(error.empty() ? "the copy failed" : error);
            continue;
        }
        // What each copy belongs to is told beside it: its name alone may be another file's.
        const std::string index = JoinPath(folder, kKeptCopiesIndex);
        std::string lines;
        platform::ReadFileBytes(index, lines);
        // Without it the copy is still kept and named by its own name.
        if (!WriteTextFile(index, lines + GetFileName(path) + "\t" +
                                      platform::ProgramPath(platform::NativePath(change.path)) + "\t" +
                                      GetFileName(lastingFolder_) + "\r\n"))
            WriteProgramLog("Cann't write file: " + index);
        return path;
    }
    if (why) *why = "cann't be kept in " + tried;
    return {};
}

std::vector<KeptCopy> ListKeptCopies(const std::string& folder, std::string_view plugin) {
    std::map<std::string, std::pair<std::string, std::string>> told; // copy: file, plug-in
    for (const std::string& line : SplitIntoLines(ReadWholeFile(JoinPath(folder, kKeptCopiesIndex)))) {
        const std::vector<std::string_view> fields = SplitText(line, '\t');
        if (fields.size() >= 3)
            told[std::string(fields[0])] = {std::string(fields[1]), std::string(fields[2])};
    }
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, entries);
    std::vector<KeptCopy> copies;
    for (const platform::DirEntry& entry : entries) {
        if (entry.name == kKeptCopiesIndex) continue;
        const auto found = told.find(entry.name);
        if (!plugin.empty() && (found == told.end() || !platform::EqualsNoCase(found->second.second, plugin)))
            continue;
        copies.push_back({entry.name, found == told.end() ? std::string() : found->second.first});
    }
    return copies;
}

std::string ChangeJournal::KeepApart(const std::string& path, const std::string& content, std::string* why) {
    // The folder of kept copies that the copy made is taken back with it: the plug-in folder's,
    // or the program folder's where that one cannot be written.
    std::vector<std::string> absent;
    for (const std::string& place : {lastingFolder_, platform::ProgramFolder()})
        if (!place.empty() && !FolderExists(JoinPath(place, kNotPutBackFolder)))
            absent.push_back(platform::NativePath(JoinPath(place, kNotPutBackFolder)));
    // The index beside the copies goes back with them.
    for (const std::string& place : {lastingFolder_, platform::ProgramFolder()}) {
        const std::string index = JoinPath(JoinPath(place, kNotPutBackFolder), kKeptCopiesIndex);
        if (std::string error; !place.empty() && !Keep(index, &error)) {
            if (why) *why = "cann't be kept: " + index + " cann't be read (" + error + ")";
            return {};
        }
    }
    const std::string copy = KeepLasting({path, content}, why);
    if (copy.empty()) return {};
    const std::string folder = GetFileFolder(copy);
    if (std::find(absent.begin(), absent.end(), platform::NativePath(folder)) != absent.end())
        FolderMade(folder);
    known_[platform::NativePath(copy)] = changes_.size();
    changes_.push_back({copy});
    return copy;
}

TakeBackResult ChangeJournal::TakeBack() {
    std::vector<Left> left;
    TakeBackResult result;
    PutBackSlotNames(left, result.notes);
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        // Files of the slot names that were there are put back above; ones the change made go here.
        if (change->slotNames && !change->kept.empty()) continue;
        if (std::string why = PutBack(*change); !why.empty()) left.push_back({&*change, std::move(why)});
    }
    if (slotNames_)
        for (ObjectsEnum& record : State().ObjectsEnums)
            if (&record == FindObjectTypes()) record.Members = *slotNames_;
    // The old content of a file not put back is all that is left of it: it goes where it lasts.
    // Where it cannot, it stays in the private folder, which is then kept with only those copies.
    std::vector<const Change*> stayTemporary;
    for (const Left& item : left) {
        NotPutBack entry{item.change->path, item.change->kept, item.reason};
        if (!entry.oldContent.empty()) {
            if (std::string lasting = KeepLasting(*item.change); !lasting.empty()) {
                entry.oldContent = std::move(lasting);
            } else {
                stayTemporary.push_back(item.change);
                entry.temporary = true;
            }
        }
        result.notPutBack.push_back(std::move(entry));
    }
    if (!stayTemporary.empty()) {
        for (const Change& change : changes_)
            if (!change.kept.empty() &&
                std::find(stayTemporary.begin(), stayTemporary.end(), &change) == stayTemporary.end())
                RemoveFile(change.kept);
        store_.Release();
    }
    changes_.clear();
    known_.clear();
    slotNames_.reset();
    return result;
}

std::string KeepUsersSlotNames(ChangeJournal& journal, const std::map<int32_t, std::string>& given,
                               std::vector<KeptOriginal>& keptApart) {
    const ObjectsEnum* types = FindObjectTypes();
    const bool renamedByUser = types && std::any_of(given.begin(), given.end(), [types](const auto& slot) {
                                   return slot.first >= 0 &&
                                          static_cast<size_t>(slot.first) < types->Members.size() &&
                                          types->Members[static_cast<size_t>(slot.first)] != slot.second;
                               });
    if (!renamedByUser) return {};
    const SlotNameFiles files = FindSlotNameFiles();
    for (const std::string* path : {&files.Header, &files.MergerHeader, &files.Names}) {
        if (path->empty() || !FileExists(*path)) continue;
        // The content from before this step: what it holds, or the copy the step kept of it.
        std::string before = *path;
        journal.Kept(*path, before);
        if (before.empty()) continue;
        std::string why;
        const std::string copy = journal.KeepApart(*path, before, &why);
        if (copy.empty()) return "a copy of " + *path + " " + why;
        keptApart.push_back({*path, copy, KeptOriginal::Kind::Current});
    }
    return {};
}

std::string DescribeKeptFile(const KeptOriginal& kept) {
    const std::string file = platform::ProgramPath(platform::NativePath(kept.Target));
    switch (kept.What) {
    case KeptOriginal::Kind::Users:
        return file + ": stays as it is, yours, as you chose at the installation";
    case KeptOriginal::Kind::Current:
        return file + ": what it held is kept in " + kept.Copy;
    case KeptOriginal::Kind::Original:
        break;
    }
    return file + ": its original is kept in " + kept.Copy;
}

std::string DescribeNotTakenBack(const TakeBackResult& left) {
    std::string text;
    if (!left.notPutBack.empty()) text = "ERROR: cann't put these back as they were:";
    for (const NotPutBack& item : left.notPutBack) {
        // Named as the user knows it, and past the user's links as the system finds it; both as
        // this system spells them, whatever spelling the log gave the folder.
        const std::string native = platform::NativePath(item.path);
        text += "\r\n\t" + platform::ProgramPath(native);
        if (const std::string behind = platform::NativePath(platform::PathBehindLinks(item.path));
            behind != native)
            text += ", which leads to " + platform::ProgramPath(behind);
        text += " (" + item.reason + ")";
        if (!item.oldContent.empty()) text += ": its old content is kept in " + item.oldContent;
        if (item.temporary)
            text += ", in the system's temporary folder only, which a restart may empty: copy it elsewhere";
    }
    for (const std::string& note : left.notes) text += (text.empty() ? "WARNING: " : "\r\nWARNING: ") + note;
    return text;
}

} // namespace tavrel
