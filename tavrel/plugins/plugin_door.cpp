#include "tavrel/plugins/plugin_door.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/save_steps.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_changes.h"
#include "tavrel/plugins/slot_rename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel {

namespace {

// What the step that runs on this thread asks the user to do again ("" outside a step).
std::string& StepAgain() {
    thread_local std::string again;
    return again;
}

} // namespace

PluginStepWords::PluginStepWords(std::string_view again) : outermost_(StepAgain().empty()) {
    if (outermost_) StepAgain() = again;
}

PluginStepWords::~PluginStepWords() {
    if (outermost_) StepAgain().clear();
}

std::string RefusalOfTheStep(std::string_view refusal) {
    return platform::RefusalOfAChangeInPlace(refusal, StepAgain());
}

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
        if (!platform::CopyFileAtomic(path, change.kept, why)) {
            if (why) *why = platform::RefusalOfAChangeInPlace(*why);
            return false;
        }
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
    if (!change.movedTo.empty()) {
        // The link goes back as it was, where nothing took its place since.
        platform::DirEntry there;
        if (platform::StatPath(change.path, there)) return "another file stands in its place";
        return platform::detail::StepRenameNoReplace(platform::NativePath(change.movedTo),
                                                     platform::NativePath(change.path)) == 0
                   ? std::string()
                   : SystemReason("the link cann't be moved back");
    }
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
    // A take-back is no step the user takes again: its box says where the old content lies.
    return error.empty() ? "it cann't be written" : platform::RefusalOfAChangeInPlace(error);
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
    error = platform::RefusalOfAChangeInPlace(error);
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

namespace {

// Reads the index of the kept copies at `path` into `lines` ("" where there is none yet). False
// when a file of that name is not an index as KeepLasting writes it (a file of one name, not a
// link, each line a copy, the file it belongs to and the plug-in, ended by CR LF; never empty, as
// it is written with its first line): it is the user's, never written into nor deleted.
bool ReadOwnIndex(const std::string& path, std::string& lines) {
    lines.clear();
    struct stat st {};
    if (lstat(platform::NativePath(path).c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size == 0 ||
        !platform::ReadFileBytes(path, lines)) {
        lines.clear();
        return false;
    }
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find("\r\n", at);
        if (end == std::string::npos) return false;
        const std::vector<std::string_view> fields =
            SplitText(std::string_view(lines).substr(at, end - at), '\t');
        if (fields.size() != 3 || fields[0].empty()) return false;
        at = end + 2;
    }
    return true;
}

// The names an index of the kept copies may have, in the order a keep takes them.
constexpr std::string_view kIndexNames[] = {kKeptCopiesIndex, kKeptCopiesIndexBeside};

bool IsIndexName(std::string_view name) {
    return std::any_of(std::begin(kIndexNames), std::end(kIndexNames),
                       [name](std::string_view index) { return platform::EqualsNoCase(name, index); });
}

// The index of the folder NOT_PUT_BACK `folder` that a keep adds its line to, with the lines it holds:
// the first of its names where nothing stands yet or the program's own index does. "" where a file
// or link of the user's has each name: the copies are then named by their own names only.
std::string IndexToWrite(const std::string& folder, std::string& lines) {
    for (const std::string_view name : kIndexNames) {
        const std::string index = JoinPath(folder, name);
        if (RefusedPlace(index).empty() && ReadOwnIndex(index, lines)) return index;
    }
    lines.clear();
    return {};
}

} // namespace

std::string ChangeJournal::KeepLasting(const Change& change, std::string* why, bool moveLink) const {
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
        if (const std::string outside = RefusedPlace(folder); !outside.empty()) {
            refused(outside);
            continue;
        }
        std::string path = JoinPath(folder, name);
        // A copy kept by an earlier take-back is never replaced, and none takes the index's name.
        platform::DirEntry there;
        for (int n = 2; platform::StatPath(path, there) || IsIndexName(GetFileName(path)); ++n)
            path =
                JoinPath(folder, GetBareFileName(name) + " (" + std::to_string(n) + ")" + GetExtension(name));
        if (moveLink) {
            // The link itself, by its name: what it leads to is never opened.
            errno = 0;
            if (platform::detail::StepRenameNoReplace(platform::NativePath(change.path),
                                                      platform::NativePath(path)) != 0) {
                refused(SystemReason("the link cann't be moved there"));
                continue;
            }
        } else if (std::string error; !platform::CopyFileAtomic(change.kept, path, &error)) {
            refused(error.empty() ? "the copy failed" : platform::RefusalOfAChangeInPlace(error));
            continue;
        }
        // What each copy belongs to is told beside it: its name alone may be another file's.
        std::string lines;
        const std::string index = IndexToWrite(folder, lines);
        // Without it the copy is still kept and named by its own name; a file of the user's of the
        // index's name, or a link, is never written into.
        if (index.empty())
            WriteProgramLog("Not written into files of the user's: " + JoinPath(folder, kKeptCopiesIndex) +
                            ", " + JoinPath(folder, kKeptCopiesIndexBeside));
        else if (!WriteTextFile(index, lines + GetFileName(path) + "\t" +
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
    // A file of the user's of an index's name tells nothing: it is listed as any other file there.
    std::vector<std::string_view> own;
    for (const std::string_view name : kIndexNames) {
        std::string index;
        if (!ReadOwnIndex(JoinPath(folder, name), index)) continue;
        own.push_back(name);
        for (const std::string& line : SplitIntoLines(index)) {
            const std::vector<std::string_view> fields = SplitText(line, '\t');
            if (fields.size() >= 3)
                told[std::string(fields[0])] = {std::string(fields[1]), std::string(fields[2])};
        }
    }
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, entries);
    std::vector<KeptCopy> copies;
    for (const platform::DirEntry& entry : entries) {
        if (std::any_of(own.begin(), own.end(),
                        [&entry](std::string_view name) { return platform::EqualsNoCase(entry.name, name); }))
            continue;
        const auto found = told.find(entry.name);
        if (!plugin.empty() && (found == told.end() || !platform::EqualsNoCase(found->second.second, plugin)))
            continue;
        copies.push_back({entry.name, found == told.end() ? std::string() : found->second.first});
    }
    return copies;
}

std::string ChangeJournal::KeepApart(const std::string& path, const std::string& content, std::string* why) {
    return KeepApartAs(path, content, why, false);
}

std::string ChangeJournal::KeepApartAs(const std::string& path, const std::string& content, std::string* why,
                                       bool moveLink) {
    // The folder of kept copies that the copy made is taken back with it: the plug-in folder's,
    // or the program folder's where that one cannot be written.
    std::vector<std::string> absent;
    for (const std::string& place : {lastingFolder_, platform::ProgramFolder()})
        if (!place.empty() && !FolderExists(JoinPath(place, kNotPutBackFolder)))
            absent.push_back(platform::NativePath(JoinPath(place, kNotPutBackFolder)));
    // The index beside the copies goes back with them.
    for (const std::string& place : {lastingFolder_, platform::ProgramFolder()}) {
        if (place.empty()) continue;
        std::string lines;
        const std::string index = IndexToWrite(JoinPath(place, kNotPutBackFolder), lines);
        if (std::string error; !index.empty() && !Keep(index, &error)) {
            if (why) *why = "cann't be kept: " + index + " cann't be read (" + error + ")";
            return {};
        }
    }
    const std::string copy = KeepLasting({path, content}, why, moveLink);
    if (copy.empty()) {
        // A folder of kept copies made for a copy that went nowhere goes again: it keeps nothing.
        for (const std::string& folder : absent) rmdir(folder.c_str());
        return {};
    }
    const std::string folder = GetFileFolder(copy);
    if (std::find(absent.begin(), absent.end(), platform::NativePath(folder)) != absent.end())
        FolderMade(folder);
    known_[platform::NativePath(copy)] = changes_.size();
    Change change{copy};
    if (moveLink) change = {path, {}, {}, false, false, copy};
    changes_.push_back(std::move(change));
    return copy;
}

std::string ChangeJournal::MoveLinkApart(const std::string& path, std::string* why) {
    return KeepApartAs(path, {}, why, true);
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
    // A file under two names (Wad Merger kept in the level-editor folder, a link of one header to
    // the other) is kept once, by its first name.
    std::vector<platform::FileIdentity> keptFiles;
    for (const std::string* path : {&files.Header, &files.MergerHeader, &files.Names}) {
        if (path->empty() || !FileExists(*path)) continue;
        const platform::FileIdentity file = platform::IdentityOf(*path);
        if (std::find(keptFiles.begin(), keptFiles.end(), file) != keptFiles.end()) continue;
        keptFiles.push_back(file);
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

namespace {

// What a link moved apart led to in its place: a relative one from the folder it stood in.
std::string LinkLedTo(const KeptOriginal& kept) {
    std::error_code ec;
    const std::filesystem::path text = std::filesystem::read_symlink(platform::NativePath(kept.Copy), ec);
    if (ec) return "(it cann't be read)";
    if (text.is_absolute()) return text.string();
    return (std::filesystem::path(platform::NativePath(GetFileFolder(kept.Target))) / text)
        .lexically_normal()
        .string();
}

} // namespace

std::string DescribeKeptFile(const KeptOriginal& kept) {
    const std::string file = platform::ProgramPath(platform::NativePath(kept.Target));
    switch (kept.What) {
    case KeptOriginal::Kind::Users:
        return file + ": stays as it is, yours, as you chose at an installation or update of the plugin";
    case KeptOriginal::Kind::Backup:
        // The backup lies in the plug-in folder, named as the plug-in.
        return file + ": what it held is kept in " + kept.Copy +
               (BringsThePluginBack(kept.Target, GetFileName(GetFileFolder(kept.Copy)))
                    ? ", which the uninstall of the plugin keeps in " +
                          JoinPath(GetFileFolder(kept.Copy), kNotPutBackFolder) +
                          ", not in its place, where it would bring the plugin back at the next start"
                    : ", which the uninstall of the plugin puts back in its place");
    case KeptOriginal::Kind::Current:
        return file + ": what it held is kept in " + kept.Copy;
    case KeptOriginal::Kind::Away:
    case KeptOriginal::Kind::PutBackAway:
        return file + ": what it held is kept in " + kept.Copy +
               ", where it does not bring the plugin back at the next start";
    case KeptOriginal::Kind::Link:
        return file + ": a link of yours to " + platform::PathBehindLinks(kept.Target) +
               ", left as it is: the plugin writes nothing through it";
    case KeptOriginal::Kind::LinkAway:
        return file + ": a link of yours to " + LinkLedTo(kept) + ", moved as it is to " + kept.Copy +
               ", where it does not bring the plugin back at the next start; what it leads to is left as it "
               "is";
    case KeptOriginal::Kind::PutBack:
        return file + ": put back as it was before the plugin's file was copied over it";
    case KeptOriginal::Kind::Original:
        break;
    }
    return file + ": its original is kept in " + kept.Copy;
}

namespace {

// The lines of `kept` that `which` takes, each on a line of its own after a tab.
template <typename Which> std::string KeptLines(const std::vector<KeptOriginal>& kept, Which which) {
    std::string lines;
    for (const KeptOriginal& file : kept)
        if (which(file)) lines += "\r\n\t" + DescribeKeptFile(file);
    return lines;
}

// What a log of an earlier version cannot tell, said once before the files it concerns: files of the
// plug-in folder, and files named as the plug-in, which only that folder's files show to be its own.
std::string UnshownHeading(std::string_view name, std::string_view doneWith) {
    return "Nothing shows whether these files still held the plugin " + std::string(name) +
           "'s own files: the record of its earlier installation lists none of the files of its folder. "
           "What they held is kept for you all the same" +
           std::string(doneWith) + ":";
}

} // namespace

std::string DescribeKeptAtInstallation(std::string_view name, const std::vector<KeptOriginal>& kept) {
    const std::string n(name);
    std::string text;
    const auto add = [&text](const std::string& heading, const std::string& lines) {
        if (!lines.empty()) text += (text.empty() ? "" : "\r\n\r\n") + heading + lines;
    };
    add("The installation of the plugin " + n +
            " copied over these files, which were not the plugin's. What they held is kept for you:",
        KeptLines(kept, [](const KeptOriginal& file) {
            return file.What != KeptOriginal::Kind::Link && !file.Unshown;
        }));
    add(UnshownHeading(n, ", before the plugin's files were copied over them"),
        KeptLines(kept, [](const KeptOriginal& file) { return file.Unshown; }));
    add("These are links of yours, left as they are: nothing was copied over them nor through them, so the "
        "plugin's own file is not in place there:",
        KeptLines(kept, [](const KeptOriginal& file) { return file.What == KeptOriginal::Kind::Link; }));
    return text;
}

std::string DescribeKeptAtRemoval(std::string_view name, const std::vector<KeptOriginal>& kept) {
    const std::string n(name);
    std::string text;
    // What a backup of a file of the plug-in's name held: nothing shows whose it is, the user's or an
    // earlier version of the plug-in's.
    const auto putBack = [](const KeptOriginal& file) { return file.What == KeptOriginal::Kind::PutBack; };
    const auto putBackAway = [](const KeptOriginal& file) {
        return file.What == KeptOriginal::Kind::PutBackAway;
    };
    const auto named = [&](const KeptOriginal& file) { return putBack(file) || putBackAway(file); };
    if (const std::string lines =
            KeptLines(kept, [&](const KeptOriginal& file) { return !file.Unshown && !named(file); });
        !lines.empty())
        text = "These files were not the plugin " + n + "'s, and are kept for you:" + lines + "\r\n\r\n";
    if (const std::string lines =
            KeptLines(kept, [&](const KeptOriginal& file) { return file.Unshown && !named(file); });
        !lines.empty())
        text += UnshownHeading(n, "") + lines + "\r\n\r\n";
    // Files of the plug-in's name stay where a backup went back: a file of the plug-in left there is
    // still used.
    if (const std::string lines = KeptLines(kept, putBack); !lines.empty())
        text +=
            "These files are named as the plugin " + n +
            ", and stay: what they held before its files were copied over them is put back in them. Nothing "
            "shows whether that is a file of an earlier version of the plugin or yours; one of the plugin "
            "is still used where it stands, so delete it if it is the plugin's:" +
            lines + "\r\n\r\n";
    if (const std::string lines = KeptLines(kept, putBackAway); !lines.empty())
        text += "These files are named as the plugin " + n +
                ": what they held before its files were copied over them is kept for you. Nothing shows "
                "whether that is a file of an earlier version of the plugin or yours:" +
                lines + "\r\n\r\n";
    return text;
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

namespace {

// The message of a copy that failed: the file, the folder that refused it and the system's reason.
std::string CopyFailure(const std::string& file, const std::string& target, const std::string& why) {
    return "ERROR trying to copy file \"" + file +
           "\" to folder: " + GetFileFolder(platform::PathBehindLinks(target)) + "\r\nERROR: " + why;
}

// True when `target` holds what the plug-in folder's `file` held before this installation
// copied the package over it: the plug-in's own file, placed by an earlier installation.
bool HoldsEarlierPlacement(ActionContext& context, const std::string& file, const std::string& target) {
    std::string before = file;
    context.journal.Kept(file, before);
    return !before.empty() && SameFileBytes(before, target);
}

// The line of the log that names the file at the native path `native`; nullptr for none.
LogLine* FindLogged(ActionContext& context, const std::string& native) {
    for (LogLine& line : context.lines)
        if (!line.target.empty() && platform::NativePath(line.target) == native) return &line;
    return nullptr;
}

// True when the content `before` at a place of the plug-in's is the plug-in's own: the plug-in
// folder's file `source` (as this installation or an earlier one left it), or what the log records
// that the installations left there.
bool IsPluginsOwn(ActionContext& context, const std::string& source, const std::string& before,
                  const LogLine* logged) {
    if (SameFileBytes(before, source) || HoldsEarlierPlacement(context, source, before)) return true;
    return logged && !logged->sum.empty() && FileContentSum(before) == logged->sum;
}

// How a step judges a place of the plug-in's before it copies over it.
struct Placement {
    LogLine* logged = nullptr; // the line of the log that names it
    std::string before;        // the file from before this step ("" when this step made it)
    bool users = false;        // what it held before this step is not the plug-in's own
    bool keptByUser = false;   // the user kept it at an earlier installation or update
    bool original = false;     // what it held before this step is the original the uninstall puts back
};

Placement JudgePlacement(ActionContext& context, const std::string& source, const std::string& target,
                         bool ownNamed) {
    Placement placement;
    const std::string nativeTarget = platform::NativePath(target);
    placement.logged = FindLogged(context, nativeTarget);
    // The file from before this step: the target itself, or the copy this step kept of it when it
    // placed a file there.
    placement.before = target;
    context.journal.Kept(target, placement.before);
    const bool existed = !placement.before.empty() && FileExists(placement.before);
    placement.keptByUser = context.kept.contains(nativeTarget);
    // Only the plug-in's log shows that it placed a file here: the line that names the place, or,
    // for a file named as the plug-in (placed by its name, without a line), the log's record of it
    // in the plug-in folder, where the user did not keep their own. The plug-in folder's file alone
    // shows nothing: the user may have unpacked the package there, and copied its files here, by
    // hand.
    const bool placedBefore = placement.logged || (ownNamed && !placement.keptByUser &&
                                                   context.loggedFolderFiles.contains(GetFileName(source)));
    // Its bytes show a file to be the plug-in's own only where the plug-in placed one there: anywhere
    // else a file of the same bytes is a copy the user made.
    placement.users = !context.judged.contains(nativeTarget) && existed &&
                      !(placedBefore && IsPluginsOwn(context, source, placement.before, placement.logged));
    // A file in a place the plug-in had not taken before holds the original the uninstall puts
    // back; so does a file the user kept. A later change of the plug-in's own file is no original:
    // the uninstall would bring the plug-in's file back with it.
    placement.original = !placedBefore || placement.keptByUser || context.originals.contains(nativeTarget);
    return placement;
}

} // namespace

std::string RefusedPlace(const std::string& path) {
    const std::string native = platform::NativePath(path);
    std::error_code ec;
    if (std::filesystem::is_symlink(native, ec))
        return "it is a link of yours to " + platform::PathBehindLinks(path) +
               ": no step writes through it nor removes it";
    // The folder as the system finds it, past the user's links.
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::path(native).parent_path(), ec);
    for (const std::string& root : {platform::ProgramFolder(), PluginTrleFolder()}) {
        if (root.empty()) continue;
        const std::filesystem::path base = std::filesystem::weakly_canonical(platform::NativePath(root), ec);
        const auto [end, at] = std::mismatch(base.begin(), base.end(), folder.begin(), folder.end());
        if (!base.empty() && end == base.end()) return {};
    }
    return "it lies in " + folder.string() + ", outside the TRLE and program folders, where no step writes";
}

bool LeaveUsersLink(const std::string& path, std::vector<KeptOriginal>& keptApart) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(platform::NativePath(path), ec)) return false;
    keptApart.push_back({path, {}, KeptOriginal::Kind::Link});
    return true;
}

std::string KeepUsersLinkApart(ChangeJournal& journal, const std::string& path,
                               std::vector<KeptOriginal>& keptApart) {
    std::string why;
    const std::string copy = journal.MoveLinkApart(path, &why);
    if (copy.empty()) return "it is a link of yours, which " + why;
    // Named once, as moved.
    std::erase_if(keptApart, [&path](const KeptOriginal& kept) {
        return kept.What == KeptOriginal::Kind::Link &&
               platform::NativePath(kept.Target) == platform::NativePath(path);
    });
    keptApart.push_back({path, copy, KeptOriginal::Kind::LinkAway});
    return {};
}

std::string MoveApartLinkThatBringsThePluginBack(ChangeJournal& journal, const std::string& path,
                                                 std::vector<KeptOriginal>& keptApart) {
    if (const std::string why = KeepUsersLinkApart(journal, path, keptApart); !why.empty())
        return "it would bring the plugin back at the next start, and " + why;
    return {};
}

std::string KeepAndCopy(ChangeJournal& journal, const std::string& source, const std::string& target,
                        const FileStamp* judged) {
    if (std::string refused = RefusedPlace(target); !refused.empty()) return refused;
    if (!journal.Keep(target))
        return "cann't keep a copy of " + target + " to put it back should the installation fail";
    std::string error;
    const platform::CopyCheck stillJudged = [judged, &target](const platform::LockedFile& file,
                                                              std::string* why) {
        if (!judged) return true;
        const FileStamp now = file.Exists() ? StampOf(file.Status()) : FileStamp{};
        if (now == *judged) return true;
        *why = target + " was changed by another program while the installation ran: what it holds now is "
                        "left as it is. Install the plugin again.";
        return false;
    };
    // Another name of the user's file (a hard link, perhaps outside the folders) keeps what it holds.
    if (platform::CopyFileChecked(source, target, true, stillJudged, &error, true) ==
        platform::SaveResult::Written)
        return {};
    // The file has no other name to take: the advice is about its place, and the step's.
    return error.empty() ? "the copy failed" : RefusalOfTheStep(error);
}

bool KeepAndWrite(ChangeJournal& journal, const std::string& target, std::string_view text) {
    return RefusedPlace(target).empty() && journal.Keep(target) && WriteTextFile(target, text);
}

bool BringsThePluginBack(const std::string& file, std::string_view name) {
    const std::string native = platform::NativePath(file);
    return std::any_of(
        kProgramFolderPluginKinds.begin(), kProgramFolderPluginKinds.end(), [&](std::string_view kind) {
            return native == platform::NativePath(
                                 JoinPath(platform::ProgramFolder(), std::string(name) + std::string(kind)));
        });
}

std::string WhatYesKeeps(ActionContext& context, const std::string& source, const std::string& target,
                         bool ownNamed) {
    const Placement placement = JudgePlacement(context, source, target, ownNamed);
    const std::string backup =
        JoinPath(context.pluginFolder, std::string(kBackupPrefix) + GetFileName(target));
    const std::string apart = JoinPath(context.pluginFolder, kNotPutBackFolder);
    const bool hasBackup = FileExists(backup);
    // The uninstall puts a backup back in its place, but for a file that would list or load the
    // plug-in again at the next start: that one it keeps apart.
    const bool away = BringsThePluginBack(target, context.name);
    const std::string uninstallKeeps =
        away ? "; the uninstall of the plugin keeps it in " + apart +
                   ", not in its place, where it would bring the plugin back at the next start"
             : ", which the uninstall of the plugin puts back in its place";
    if (!placement.users)
        return "What it holds is the plugin's own file, which an earlier installation placed there: Yes "
               "copies the plugin's file over it, and the uninstall of the plugin " +
               std::string(!hasBackup ? "deletes it."
                           : away
                               ? "keeps the file that was there before its first installation in " + apart +
                                     ", not in its place, where it would bring the plugin back at "
                                     "the next start."
                               : "puts back the file that was there before its first installation.");
    if (placement.logged && placement.keptByUser)
        return "Yes keeps what it holds as the backup " + backup + uninstallKeeps +
               (hasBackup ? "; the original from before the first installation, which that backup holds now, "
                            "is kept in " +
                                apart
                          : std::string()) +
               ".";
    if (placement.logged || !placement.original)
        return "Yes keeps what it holds in " + apart + ", for you; the uninstall of the plugin " +
               (!hasBackup ? "deletes the plugin's file."
                : away     ? "keeps the file that was there before its first installation there too, not in "
                             "its place, where it would bring the plugin back at the next start."
                           : "puts back the file that was there before its first installation.");
    return "Yes keeps what it holds as the backup " + backup + uninstallKeeps + ".";
}

std::string PlaceFile(ActionContext& context, const std::string& source, const std::string& target,
                      const std::string& line, bool ownNamed) {
    const std::string file = GetFileName(target);
    const std::string nativeTarget = platform::NativePath(target);
    // A link of the user's stays as it is, recorded as a file the user kept: no later step takes it
    // for the plug-in's.
    if (!context.judged.contains(nativeTarget) && LeaveUsersLink(target, context.keptApart)) {
        context.judged.insert(nativeTarget);
        context.kept[nativeTarget] = {std::string(kKeptTag) + line.substr(line.find('#')), target, {}};
        return {};
    }
    if (const auto held = context.heldByOthers.find(nativeTarget); held != context.heldByOthers.end()) {
        // Another installed plug-in's file stands there: it stays. Below it, this plug-in's new file
        // takes the old one's place in that plug-in's backup, which its uninstall puts back.
        const FileLayer& layer = held->second;
        const std::string shown = platform::ProgramPath(nativeTarget);
        if (layer.What == FileLayer::Kind::Below) {
            if (const std::string why = KeepAndCopy(context.journal, source, layer.AboveBackup); !why.empty())
                return "ERROR: cann't save the new file " + file + " of the plugin into " +
                       layer.AboveBackup + "\r\nERROR: " + why;
            if (LogLine* logged = FindLogged(context, nativeTarget)) {
                logged->sum = FileContentSum(source);
                ++context.changes;
            }
            context.leftToOthers.push_back(shown + ": the plugin " + layer.Above +
                                           " placed its own file there after this plugin, and it stays; this "
                                           "plugin's new file is kept in " +
                                           layer.AboveBackup + ", which the uninstall of " + layer.Above +
                                           " puts back in its place.");
        } else {
            std::string others;
            for (const std::string& other : layer.Others) others += (others.empty() ? "" : ", ") + other;
            context.leftToOthers.push_back(shown +
                                           ": it no longer holds this plugin's file: you wrote over it, and "
                                           "other plugins (" +
                                           others +
                                           ") placed their files at the same place. It stays as it is, and "
                                           "this plugin's new file is not placed there.");
        }
        return {};
    }
    // The file as it is judged: the copy over it goes on only where its lock holds that file still.
    const FileStamp judged = StampOfFile(target);
    const Placement placement = JudgePlacement(context, source, target, ownNamed);
    LogLine* logged = placement.logged;
    const std::string& before = placement.before;
    const bool users = placement.users;
    const bool original = placement.original;
    context.judged.insert(nativeTarget);
    context.kept.erase(nativeTarget);
    // A file named as the plug-in is shown to be its own by the log's record of the plug-in folder's
    // copy alone: under a log of an earlier version, which records none, nothing shows whose it is.
    const bool unshown = users && ownNamed && !logged && !placement.keptByUser && context.folderFilesUnlisted;
    const std::string backupName = std::string(kBackupPrefix) + file;
    const std::string backup = JoinPath(context.pluginFolder, backupName);
    // A file the user kept is the user's like any other: what it holds becomes the backup that
    // the uninstall puts back, and the original that backup held is kept apart. The backup is
    // known by the file's name alone and goes back with the last line that copies a file of that
    // name: a line before it keeps what the file holds apart instead.
    const bool lastOfItsName =
        logged &&
        std::none_of(logged + 1, context.lines.data() + context.lines.size(), [&file](const LogLine& later) {
            return !later.target.empty() && platform::EqualsNoCase(GetFileName(later.target), file);
        });
    const bool replacesBackup = users && logged && placement.keptByUser && lastOfItsName;
    // A keep that fails names the file as the disk spells it, whatever spelling the line gave it.
    const std::string spelt = platform::ProgramPath(nativeTarget);
    const auto keepFailed = [&context](std::string text) {
        context.keepFailed = true;
        return text;
    };
    if (replacesBackup && FileExists(backup)) {
        std::string why;
        const std::string copy = context.journal.KeepApart(target, backup, &why);
        if (copy.empty())
            return keepFailed("ERROR: cann't keep the original of " + spelt + ", which " + backup +
                              " holds, before the backup is overwritten: it " + why);
        context.keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
    } else if (users && (logged || !original)) {
        // What the file holds now goes apart, for the user: the log keeps the original from before
        // the first installation, or the file has none.
        std::string why;
        const std::string copy = context.journal.KeepApart(target, before, &why);
        if (copy.empty())
            return keepFailed("ERROR: cann't keep what " + spelt +
                              " holds before the plugin's file is copied over it: it " + why);
        context.keptApart.push_back({target, copy, KeptOriginal::Kind::Current, unshown});
    }
    // Another installed plug-in's file of the same bytes is kept all the same: the backups tell the
    // uninstalls which plug-in stands on which.
    const bool onAnother = !logged && !users && !ownNamed && !before.empty() && FileExists(before) &&
                           !HoldsEarlierPlacement(context, source, before) &&
                           IsAnotherPluginsFile(context.name, target, FileContentSum(before));
    const bool backedUp = (users && !logged && original) || onAnother;
    const bool newLine = !logged && (backedUp || !ownNamed);
    // The backup of a file is known by the file's name alone, and the uninstall puts it back with
    // the last line that copies a file of that name. A new line comes last: a file of the same name
    // copied into a second folder may have its backup where no earlier line has one, but where one
    // is kept already the uninstall would give it to the new line's file.
    for (const LogLine& other : context.lines) {
        const std::string& earlier = other.target;
        if (!newLine || earlier.empty() || !platform::EqualsNoCase(GetFileName(earlier), file)) continue;
        // No fault of the line: the files there refuse it. Both named as the system spells them.
        if (FileExists(backup))
            return CopyFailure(file, target,
                               "its original there cann't be kept: the backup " + backupName +
                                   ", the only one a file of that name has, keeps already the original of " +
                                   platform::PathBehindLinks(earlier) +
                                   ", over which the plugin copies its file too");
    }
    // A backup that no line of the log names stopped the installation before it began.
    if (backedUp || replacesBackup) {
        // A link of the user's at the backup's name is the user's: it goes apart as it is, never
        // written through.
        std::error_code ec;
        if (std::filesystem::is_symlink(platform::NativePath(backup), ec))
            if (const std::string why = KeepUsersLinkApart(context.journal, backup, context.keptApart);
                !why.empty())
                return keepFailed("ERROR: cann't keep " + backup + " apart before what " + spelt +
                                  " holds is kept in its place: " + why);
        if (const std::string why = KeepAndCopy(context.journal, before, backup); !why.empty())
            return keepFailed("ERROR: cann't keep what " + spelt + " holds in its backup " + backup +
                              "\r\nERROR: " + why);
        // What the file held now lies in the backup: named with the others kept for the user.
        if (users) context.keptApart.push_back({target, backup, KeptOriginal::Kind::Backup, unshown});
    }
    if (std::string why; !context.journal.Keep(target, &why))
        return keepFailed("ERROR: cann't keep what " + spelt +
                          " holds, to put it back should the installation fail: " + why);
    if (const std::string why = KeepAndCopy(context.journal, source, target, &judged); !why.empty())
        return CopyFailure(file, target, why);
    if (logged) {
        logged->sum = FileContentSum(source);
        ++context.changes;
    } else if (newLine) {
        context.lines.push_back({line, target, FileContentSum(source)});
        ++context.changes;
    }
    return {};
}

namespace {

// Keeps what the file at `path` held before this step (the journal's copy) in NOT_PUT_BACK.
std::string KeepApartWhatItHolds(ChangeJournal& journal, const std::string& path,
                                 std::vector<KeptOriginal>& keptApart, bool unshown = false) {
    std::string copy = path;
    journal.Kept(path, copy);
    std::string why;
    copy = journal.KeepApart(path, copy, &why);
    if (copy.empty()) return "what it holds is not the plugin's, and " + why;
    keptApart.push_back({path, copy, KeptOriginal::Kind::Current, unshown});
    return {};
}

} // namespace

std::string DeleteKeptFile(const std::string& path) {
    if (std::string refused = RefusedPlace(path); !refused.empty()) return refused;
    errno = 0;
    if (RemoveFile(path)) return {};
    return SystemReason("the file cann't be deleted");
}

namespace {

// Keeps the file at `path` for a take-back first. `judge` tells whether what it holds must still be
// judged: it is there, and this step did not write it (what it wrote is its own). "" when kept.
std::string KeepForJudging(ChangeJournal& journal, const std::string& path, bool& judge) {
    judge = false;
    if (std::string earlier; journal.Kept(path, earlier)) return {};
    if (std::string why; !journal.Keep(path, &why))
        return "cann't keep a copy of it to put it back should the step fail: " + why;
    judge = FileExists(path);
    return {};
}

} // namespace

std::string KeepWhatIsNotThePlugins(ChangeJournal& journal, const std::string& path,
                                    const std::string& pluginsCopy, const std::string& sum,
                                    std::vector<KeptOriginal>& keptApart) {
    bool judge = false;
    if (std::string why = KeepForJudging(journal, path, judge); !why.empty() || !judge) return why;
    if (!sum.empty() ? FileContentSum(path) == sum
                     : FileExists(pluginsCopy) && SameFileBytes(path, pluginsCopy))
        return {};
    return KeepApartWhatItHolds(journal, path, keptApart);
}

std::vector<std::string> ShownFolderFileSums(std::string_view file, const std::vector<LoggedAction>& files,
                                             const std::vector<LoggedAction>& actions) {
    for (const LoggedAction& recorded : files)
        if (recorded.File == file) return {recorded.Sum};
    // A COPY line's sum is what it copied out of the plug-in folder: the package's file then.
    std::vector<std::string> sums;
    for (const LoggedAction& action : actions)
        if (action.Type == LoggedAction::Kind::Copy && action.File == file && !action.Sum.empty())
            sums.push_back(action.Sum);
    return sums;
}

std::string KeepFolderFileNotShownOwn(ChangeJournal& journal, const std::string& path,
                                      const std::vector<std::string>& sums, const std::string& packageCopy,
                                      std::vector<KeptOriginal>& keptApart, bool unlisted) {
    bool judge = false;
    if (std::string why = KeepForJudging(journal, path, judge); !why.empty() || !judge) return why;
    // Nothing else shows it: not its date, which a copy keeps, nor its name, which the user may give.
    if (const std::string sum = FileContentSum(path);
        !sum.empty() && std::find(sums.begin(), sums.end(), sum) != sums.end())
        return {};
    if (!packageCopy.empty() && FileExists(packageCopy) && SameFileBytes(path, packageCopy)) return {};
    return KeepApartWhatItHolds(journal, path, keptApart, unlisted && sums.empty());
}

std::string UndoCopy(ChangeJournal& journal, const std::string& target, const std::string& pluginsCopy,
                     const std::string& sum, const std::string& backup,
                     std::vector<KeptOriginal>& keptApart) {
    // A link of the user's in its place stays as it is: the original the backup keeps is kept apart.
    if (LeaveUsersLink(target, keptApart)) {
        if (!FileExists(backup)) return {};
        std::string why;
        const std::string copy = journal.KeepApart(target, backup, &why);
        if (copy.empty()) return "its original " + why;
        keptApart.push_back({target, copy, KeptOriginal::Kind::Original});
        return {};
    }
    if (std::string refused = RefusedPlace(target); !refused.empty()) return refused;
    // The backup replaces the plug-in's file in one step; without one the file was the plug-in's.
    std::string why = KeepWhatIsNotThePlugins(journal, target, pluginsCopy, sum, keptApart);
    if (!why.empty()) return why;
    if (!FileExists(backup)) return DeleteKeptFile(target);
    if (!platform::CopyFileToNameOnly(backup, target, false, &why) && why.empty()) why = "the copy failed";
    return RefusalOfTheStep(why);
}

// Marks an undone log that cannot be deleted, in place, so that it is never used again. "" when
// done, else the system's reason; the log then holds what it held before.
std::string MarkLogUndone(const std::string& log, std::string_view trleFolder) {
    const std::string mark =
        std::string(kUndoneTag) +
        "#the installation of this log has been undone: delete this file and its folder\r\n" +
        (trleFolder.empty() ? std::string() : MakeInstallationLog(trleFolder, ""));
    if (std::string refused = RefusedPlace(log); !refused.empty()) return refused;
    std::string old;
    std::string error;
    if (!platform::ReadFileBytes(log, old, &error)) return error;
    const int fd = open(platform::NativePath(log).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        // Through a link the file behind it is what refuses.
        const std::string why = std::strerror(errno);
        const std::string behind = platform::PathBehindLinks(log);
        return platform::NativePath(behind) == platform::NativePath(log) ? why : behind + ": " + why;
    }
    const auto writeAll = [fd](const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) return errno != 0 ? errno : EIO;
            done += static_cast<size_t>(n);
        }
        return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0 ? 0 : errno;
    };
    // Written over the old lines, never truncated first: a write that fails half-way puts the old
    // lines back, so the log never tells less than it did.
    errno = 0;
    const int err = writeAll(mark);
    if (err != 0) writeAll(old);
    close(fd);
    return err == 0 ? std::string() : std::strerror(err);
}

std::string RemoveEmptyFolder(const std::string& folder) {
    if (rmdir(platform::NativePath(folder).c_str()) == 0) return {};
    const int err = errno;
    if (!FolderExists(folder)) return {};
    return std::strerror(err);
}

void RemoveEmptyKeptCopies(const std::string& folder) {
    for (const std::string_view name : kIndexNames) {
        const std::string index = JoinPath(folder, name);
        if (std::string lines; RefusedPlace(index).empty() && ReadOwnIndex(index, lines)) RemoveFile(index);
    }
    rmdir(platform::NativePath(folder).c_str());
}

void RemoveWarmUpLogs(const std::string& trleFolder, std::string_view name) {
    const std::string log = std::string(name) + "_warm_up_log.txt";
    for (const std::string& path :
         {JoinPath(trleFolder, log), JoinPath(JoinPath(trleFolder, "TEMP_LOGs"), log)})
        if (RefusedPlace(path).empty()) RemoveFile(path);
}

std::string
WriteScriptRemarks(const std::string& path,
                   const std::function<bool(const std::string& script, std::string& remarked)>& remark,
                   FileStamp& written) {
    if (std::string refused = RefusedPlace(path); !refused.empty()) return refused;
    std::string error;
    struct stat status {};
    const platform::SaveResult result = platform::WriteFileDecided(
        path,
        [&remark](const platform::LockedFile& file, std::string& remarked, std::string* why) {
            std::string script;
            return file.Read(script, why) && remark(script, remarked);
        },
        &error, &status);
    if (result == platform::SaveResult::Written) written = StampOf(status);
    if (result != platform::SaveResult::Failed && error.empty()) return {};
    return error.empty() ? "the file cann't be written" : RefusalOfTheStep(error);
}

void MakeMissingPluginFolder(const std::string& folder, const std::string& buttonFile) {
    if (FolderExists(folder) || !MakeFolder(folder)) return;
    if (FileExists(buttonFile)) CopyFileOverwrite(buttonFile, JoinPath(folder, GetFileName(buttonFile)));
}

} // namespace tavrel
