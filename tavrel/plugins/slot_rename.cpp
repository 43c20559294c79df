#include "tavrel/plugins/slot_rename.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_door.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace tavrel {

namespace {

constexpr std::string_view kObjectTypes = "object_types";

void ShowFailure(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

bool IsIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The reader drops these from a member; a piece of nothing else is no member.
bool IsReaderBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsCBlank(char c) {
    return IsReaderBlank(c) || c == '\v' || c == '\f';
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The body of the first enumeration that the reader of objects.h names "object_types", found
// as that reader finds it.
bool FindObjectTypesBody(std::string_view text, size_t& begin, size_t& end) {
    constexpr std::string_view kEnum = "enum";
    size_t found = platform::FindNoCase(text, kEnum, 0);
    while (found != std::string_view::npos) {
        const size_t nameStart = found + kEnum.size();
        const size_t open = text.find('{', nameStart);
        if (open == std::string_view::npos) return false;
        const size_t close = text.find('}', open + 1);
        if (platform::EqualsNoCase(TrimBlanks(text.substr(nameStart, open - nameStart)), kObjectTypes)) {
            begin = open + 1;
            end = close == std::string_view::npos ? text.size() : close;
            return true;
        }
        if (close == std::string_view::npos) return false;
        found = platform::FindNoCase(text, kEnum, close);
    }
    return false;
}

// The piece with each comment turned into blanks, so that offsets stay; False when a comment or
// a quoted constant runs past the piece's end.
bool BlankComments(std::string_view piece, std::string& code) {
    code.assign(piece);
    const auto blank = [&code](size_t from, size_t to) {
        std::fill(code.begin() + static_cast<std::ptrdiff_t>(from),
                  code.begin() + static_cast<std::ptrdiff_t>(to), ' ');
    };
    const size_t n = piece.size();
    size_t k = 0;
    while (k < n) {
        const char c = piece[k];
        const char next = k + 1 < n ? piece[k + 1] : '\0';
        if (c == '/' && next == '/') {
            // A line end after a backslash goes on with the comment.
            size_t end = k + 2;
            for (;;) {
                end = piece.find('\n', end);
                if (end == std::string_view::npos) return false;
                size_t before = end;
                if (before > k + 2 && piece[before - 1] == '\r') --before;
                if (before <= k + 2 || piece[before - 1] != '\\') break;
                ++end;
            }
            blank(k, end);
            k = end;
        } else if (c == '/' && next == '*') {
            const size_t close = piece.find("*/", k + 2);
            if (close == std::string_view::npos) return false;
            blank(k, close + 2);
            k = close + 2;
        } else if (c == '\'' || c == '"') {
            size_t j = k + 1;
            while (j < n && piece[j] != c) {
                if (piece[j] == '\n') return false;
                j += piece[j] == '\\' ? 2 : 1;
            }
            if (j >= n) return false;
            k = j + 1;
        } else {
            ++k;
        }
    }
    return true;
}

// The identifier of a member's code, which is "NAME" or "NAME = value" with blanks around.
bool FindMemberName(std::string_view code, SlotIdentifier& found) {
    size_t k = 0;
    while (k < code.size() && IsCBlank(code[k])) ++k;
    const size_t start = k;
    while (k < code.size() && IsIdentifierChar(code[k])) ++k;
    if (!IsCIdentifier(code.substr(start, k - start))) return false;
    found = {start, k - start};
    while (k < code.size() && IsCBlank(code[k])) ++k;
    if (k == code.size()) return true;
    if (code[k] != '=') return false;
    return std::any_of(code.begin() + static_cast<std::ptrdiff_t>(k) + 1, code.end(),
                       [](char c) { return !IsCBlank(c); });
}

const ObjectsEnum* ObjectTypesOf(const ObjectsEnumTable& table) {
    for (const ObjectsEnum& record : table)
        if (platform::EqualsNoCase(record.Name, kObjectTypes)) return &record;
    return nullptr;
}

// How the members of the table differ from the file's; "" when they agree.
std::string MembersDiffer(const std::vector<std::string>& loaded, const std::vector<std::string>& file) {
    for (size_t k = 0; k < loaded.size() && k < file.size(); ++k)
        if (loaded[k] != file[k])
            return "its member " + std::to_string(k) + " reads " + Quoted(file[k]) + " there and " +
                   Quoted(loaded[k]) + " in the slot table Tavrel read from it";
    if (loaded.size() != file.size())
        return "it has " + std::to_string(file.size()) + " members there and " +
               std::to_string(loaded.size()) + " in the slot table Tavrel read from it";
    return {};
}

std::string CannotRename(int32_t slot, std::string_view path, std::string_view why) {
    return "ERROR: cann't rename the slot " + std::to_string(slot) + " in " + std::string(path) + ": " +
           std::string(why);
}

std::string Renamed(std::string_view text, const SlotIdentifier& at, std::string_view newName) {
    std::string renamed(text.substr(0, at.Offset));
    renamed += newName;
    renamed += text.substr(at.Offset + at.Length);
    return renamed;
}

// What a rename finds in the three files (TR4Objects.dat, the level editor's objects.h, Wad Merger's)
// and writes into them.
struct RenamePlan {
    std::string failure;            // why the rename cannot be done
    std::string current;            // the slot's name in the files
    std::optional<std::string> dat; // none where TR4Objects.dat stays as it is
    std::string header;
    std::string mergerHeader;
};

// Reads the files through `read` (by their index in `paths`) and checks that they and the loaded
// table agree on the slot; false with `plan.failure` set where they do not. `mergerThere` tells
// whether Wad Merger's objects.h stands.
bool PlanRename(int32_t slot, std::string_view newName, const ObjectsEnum& types,
                const std::vector<std::string>& paths,
                const std::function<bool(size_t, std::string&, std::string*)>& read, bool mergerThere,
                RenamePlan& plan) {
    const std::string& datPath = paths[0];
    const std::string& headerPath = paths[1];
    const std::string& mergerPath = paths[2];
    const auto readFile = [&](size_t k, std::string& text) {
        std::string error;
        if (read(k, text, &error)) return true;
        plan.failure = "ERROR: cann't read " + paths[k] + "\r\nERROR: " + error;
        return false;
    };
    std::string header;
    if (!readFile(1, header)) return false;
    const ObjectsEnumTable parsed = ParseObjectsH(header);
    const ObjectsEnum* inFile = ObjectTypesOf(parsed);
    if (!inFile) {
        plan.failure = GetUiText(624);
        return false;
    }
    // The slot's number is the table's: the file must still hold what the table was read from.
    if (const std::string differ = MembersDiffer(types.Members, inFile->Members); !differ.empty()) {
        plan.failure = CannotRename(slot, headerPath, "the file changed after Tavrel read it, " + differ);
        return false;
    }
    SlotIdentifier at;
    std::string why;
    if (!FindSlotIdentifier(header, slot, at, why)) {
        plan.failure = CannotRename(slot, headerPath, why);
        return false;
    }
    plan.current = header.substr(at.Offset, at.Length);
    plan.header = Renamed(header, at, newName);

    // Wad Merger's copy keeps its own layout; a missing one gets the level editor's.
    plan.mergerHeader = plan.header;
    if (mergerThere) {
        std::string text;
        if (!readFile(2, text)) return false;
        SlotIdentifier there;
        if (!FindSlotIdentifier(text, slot, there, why)) {
            plan.failure = CannotRename(slot, mergerPath, why);
            return false;
        }
        const std::string_view name = std::string_view(text).substr(there.Offset, there.Length);
        if (name != plan.current) {
            plan.failure = CannotRename(slot, mergerPath,
                                        "it names the slot " + Quoted(name) + ", and " + headerPath +
                                            " names it " + Quoted(plan.current));
            return false;
        }
        plan.mergerHeader = Renamed(text, there, newName);
    }

    std::string datBytes;
    if (!readFile(0, datBytes)) return false;
    Tr4ObjectNames names;
    if (!ParseTr4ObjectNames(datBytes, names, why)) {
        plan.failure = "ERROR: cann't read " + datPath + "\r\nERROR: " + why;
        return false;
    }
    const auto index = static_cast<size_t>(slot);
    // The closing member follows the last slot: the file has no name for it.
    const bool closing = index + 1 == types.Members.size() && names.Names.size() == index;
    if (!closing && index >= names.Names.size()) {
        plan.failure = CannotRename(slot, datPath,
                                    "it holds " + std::to_string(names.Names.size()) +
                                        " slot names, none for this slot, which " + headerPath + " names " +
                                        Quoted(plan.current));
        return false;
    }
    if (!closing && names.Names[index] != plan.current) {
        plan.failure = CannotRename(slot, datPath,
                                    "it names the slot " + Quoted(names.Names[index]) + ", and " +
                                        headerPath + " names it " + Quoted(plan.current));
        return false;
    }
    // The three files change together or not at all: slot names that disagree between them would
    // give the wads another object than the level editor shows.
    if (!closing) {
        names.Names[index] = std::string(newName);
        plan.dat = MakeTr4ObjectNames(names.Names, names.Tail);
    }
    return true;
}

// The files written, each named once, as "a, b and c".
std::string NamesOnce(const std::vector<platform::FileWrite>& writes) {
    std::vector<std::string_view> names;
    for (const platform::FileWrite& write : writes)
        if (std::find(names.begin(), names.end(), write.path) == names.end()) names.push_back(write.path);
    std::string text;
    for (size_t k = 0; k < names.size(); ++k)
        text += std::string(k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + std::string(names[k]);
    return text;
}

// The box of the slot renames of the step that lives (SlotRenamesOfOneStep): the renames, and the
// files written through links of the user's, each named once.
struct StepNames {
    bool lives = false;
    std::vector<std::string> named;
    std::string renames;
    // Each link of the user's and the file it leads to, into which the names were written.
    std::vector<std::pair<std::string, std::string>> through;
};

StepNames& ThisStep() {
    static StepNames step;
    return step;
}

void ShowWrittenThroughLinks(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// The files of the slot names are written where the programs that read them find them: a link of
// the user's among them stays as it is, and where it leads to one of the others, written by its own
// name, nothing else changes. Where it leads elsewhere, the new name is written into the file it
// leads to, which the programs read through it: each such link with that file, not named yet.
std::vector<std::pair<std::string, std::string>>
WrittenThroughLinks(const std::vector<platform::FileWrite>& writes) {
    std::error_code ec;
    const auto isLink = [&ec](std::string_view path) {
        return std::filesystem::is_symlink(platform::NativePath(path), ec);
    };
    std::vector<std::string> behind;
    std::vector<std::pair<std::string, std::string>> links;
    for (const platform::FileWrite& write : writes) {
        if (!isLink(write.path)) continue;
        const std::string native = platform::NativePath(write.path);
        const bool ownName = std::any_of(writes.begin(), writes.end(), [&](const platform::FileWrite& other) {
            return !isLink(other.path) &&
                   std::filesystem::equivalent(native, platform::NativePath(other.path), ec);
        });
        const std::string file = platform::PathBehindLinks(write.path);
        if (ownName || std::find(behind.begin(), behind.end(), file) != behind.end()) continue;
        behind.push_back(file);
        if (StepNames& step = ThisStep(); step.lives) {
            if (std::find(step.named.begin(), step.named.end(), file) != step.named.end()) continue;
            step.named.push_back(file);
        }
        links.emplace_back(write.path, file);
    }
    return links;
}

// The lines of a box for the files written through links, each after a line end; `after` what
// became of the names written there.
std::string ThroughLinksText(const std::vector<std::pair<std::string, std::string>>& links,
                             std::string_view after) {
    std::string text;
    for (const auto& [linkPath, file] : links)
        text += "\r\n" + linkPath + " is a link of yours to " + file + ": the slot names " +
                std::string(after) + ". The link stays as it is.";
    return text;
}

constexpr std::string_view kWrittenThrough =
    "are written into that file, from which they are read through the link";

} // namespace

bool IsCIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), IsIdentifierChar);
}

bool LoggedSlotName(std::string_view logged, std::string& name) {
    const size_t equals = logged.find('=');
    const std::string_view identifier = logged.substr(0, equals);
    if (!IsCIdentifier(identifier)) return false;
    if (equals != std::string_view::npos) {
        // What earlier versions let a member's text hold after its name.
        const std::string_view value = logged.substr(equals + 1);
        if (value.empty() || logged.size() > 128) return false;
        for (const char c : value)
            if (!IsIdentifierChar(c) && c != '=' && c != '-') return false;
    }
    name = std::string(identifier);
    return true;
}

bool FindSlotIdentifier(std::string_view header, int32_t slot, SlotIdentifier& found, std::string& why) {
    size_t begin = 0;
    size_t end = 0;
    if (!FindObjectTypesBody(header, begin, end)) {
        why = "it has no enumeration object_types";
        return false;
    }
    int32_t member = 0;
    std::string code;
    for (size_t from = begin; slot >= 0 && from <= end;) {
        const size_t comma = header.find(',', from);
        const size_t to = comma == std::string_view::npos || comma > end ? end : comma;
        const std::string_view piece = header.substr(from, to - from);
        if (!BlankComments(piece, code)) {
            why = "a comment or a quoted text does not end before the comma after it, in " +
                  Quoted(TrimBlanks(piece)) +
                  ", so that the members from there on may not be where the slot numbers count them";
            return false;
        }
        if (std::any_of(piece.begin(), piece.end(), [](char c) { return !IsReaderBlank(c); })) {
            if (member == slot) {
                SlotIdentifier name;
                if (!FindMemberName(code, name)) {
                    why = "its member " + std::to_string(slot) +
                          " is not a name or a name with a value: " + Quoted(TrimBlanks(piece));
                    return false;
                }
                found = {from + name.Offset, name.Length};
                return true;
            }
            ++member;
        }
        from = to + 1;
    }
    why = "its enumeration object_types has no member " + std::to_string(slot);
    return false;
}

bool RenameSlotInHeader(std::string_view header, int32_t slot, std::string_view newName, std::string& renamed,
                        std::string& why) {
    if (!IsCIdentifier(newName)) {
        why = Quoted(newName) + " is no C identifier";
        return false;
    }
    SlotIdentifier at;
    if (!FindSlotIdentifier(header, slot, at, why)) return false;
    renamed = Renamed(header, at, newName);
    return true;
}

bool ParseTr4ObjectNames(std::string_view bytes, Tr4ObjectNames& names, std::string& error) {
    platform::BinaryReader reader(bytes);
    int32_t count = 0;
    if (!reader.I32(count)) {
        error = "the file is shorter than its count of names";
        return false;
    }
    // Each name takes at least its 4-byte length.
    if (count < 0 || static_cast<uint64_t>(count) > reader.Remaining() / 4) {
        error = "the count of names (" + std::to_string(count) + ") does not fit the file";
        return false;
    }
    names.Names.clear();
    names.Names.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        int32_t length = 0;
        std::string name;
        if (!reader.I32(length) || length < 0 || static_cast<uint64_t>(length) > reader.Remaining() ||
            !reader.Bytes(static_cast<size_t>(length), name)) {
            error = "the name " + std::to_string(k) + " runs past the end of the file";
            return false;
        }
        names.Names.push_back(std::move(name));
    }
    names.Tail = std::string(bytes.substr(reader.Position()));
    return true;
}

std::string MakeTr4ObjectNames(const std::vector<std::string>& names, std::string_view tail) {
    platform::BinaryWriter writer;
    writer.I32(static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        writer.I32(static_cast<int32_t>(name.size()));
        writer.Bytes(name);
    }
    writer.Bytes(tail);
    return writer.Take();
}

SlotNameFiles FindSlotNameFiles() {
    const ProgramSettings& settings = State().Settings;
    const std::string merger = GetFileFolder(TrimBlanks(settings.WadMergerPath.Value()));
    SlotNameFiles files;
    if (!merger.empty()) {
        files.Names = JoinPath(merger, "TR4Objects.dat");
        files.MergerHeader = JoinPath(merger, "objects.h");
    }
    files.Header = JoinPath(TrimBlanks(settings.CurrentTrleFolder.Value()), "objects.h");
    return files;
}

std::string SlotTableChangedSinceRead() {
    const ObjectsEnum* types = FindObjectTypes();
    const std::string path = FindSlotNameFiles().Header;
    std::string header;
    if (!types || !FileExists(path) || !platform::ReadFileBytes(path, header)) return {};
    const ObjectsEnumTable read = ParseObjectsH(header);
    const ObjectsEnum* inFile = ObjectTypesOf(read);
    return inFile ? MembersDiffer(types->Members, inFile->Members) : std::string();
}

bool RenameObjectSlot(int32_t slot, std::string_view newName, std::string* oldName) {
    const SlotNameFiles files = FindSlotNameFiles();
    const std::string& datPath = files.Names;
    if (datPath.empty() || !FileExists(datPath)) {
        ShowFailure(GetUiText(621));
        return false;
    }
    const ObjectsEnum* types = FindObjectTypes();
    if (!types) {
        ShowFailure(GetUiText(622));
        return false;
    }
    if (slot < 0 || static_cast<size_t>(slot) >= types->Members.size()) {
        ShowFailure("ERROR: the slot " + std::to_string(slot) + " is not a moveable slot of objects.h");
        return false;
    }
    if (!IsCIdentifier(newName)) {
        ShowFailure("ERROR: the name " + std::string(newName) + " cann't be a slot name");
        return false;
    }
    const std::string& headerPath = files.Header;
    if (!FileExists(headerPath)) {
        ShowFailure(GetUiText(623, headerPath));
        return false;
    }

    // The files are read and checked first, so that a rename that cannot be done, or that changes
    // nothing, says so before any write is tried; then again once the rename holds their locks, on
    // the files the locks hold, from which it writes: no other program's save of one lands between
    // what the rename finds in it and its write.
    const std::string& mergerPath = files.MergerHeader;
    const std::vector<std::string> paths = {datPath, headerPath, mergerPath};
    RenamePlan plan;
    const auto readByName = [&paths](size_t k, std::string& text, std::string* error) {
        return platform::ReadFileBytes(paths[k], text, error);
    };
    if (!PlanRename(slot, newName, *types, paths, readByName, FileExists(mergerPath), plan)) {
        ShowFailure(plan.failure);
        return false;
    }
    if (plan.current == newName) {
        if (oldName) *oldName = plan.current;
        return true;
    }
    const platform::FilesDecision decide = [&](std::span<const platform::LockedFile> found,
                                               std::vector<std::optional<std::string>>& bytes, std::string*) {
        const auto readLocked = [&found](size_t k, std::string& text, std::string* error) {
            return found[k].Read(text, error);
        };
        plan = {};
        if (!PlanRename(slot, newName, *types, paths, readLocked, found[2].Exists(), plan) ||
            plan.current == newName)
            return false;
        bytes[0] = plan.dat;
        bytes[1] = plan.header;
        bytes[2] = plan.mergerHeader;
        return true;
    };
    std::string error;
    const platform::SaveResult result = platform::WriteFilesDecided(paths, decide, &error);
    std::vector<platform::FileWrite> writes;
    for (size_t k = plan.dat ? 0 : 1; k < paths.size(); ++k) writes.push_back({paths[k], {}});
    if (result == platform::SaveResult::Declined) {
        if (!plan.failure.empty()) {
            ShowFailure(plan.failure);
            return false;
        }
        if (oldName) *oldName = plan.current;
        return true;
    }
    if (result == platform::SaveResult::Failed) {
        ShowFailure("ERROR: cann't write the new slot name into " + NamesOnce(writes) +
                    "\r\nERROR: " + RefusalOfTheStep(error));
        return false;
    }
    if (oldName) *oldName = plan.current;
    const std::string done = "The slot " + std::to_string(slot) + " is renamed " + std::string(newName) + ".";
    if (StepNames& step = ThisStep(); step.lives) {
        // Every rename of the step writes into the same files: one box at its end names them all.
        step.renames += (step.renames.empty() ? "" : "\r\n") + done;
        for (auto& link : WrittenThroughLinks(writes)) step.through.push_back(std::move(link));
    } else if (const auto through = WrittenThroughLinks(writes); !through.empty()) {
        ShowWrittenThroughLinks(done + ThroughLinksText(through, kWrittenThrough));
    }
    // The rename stands; what the write left beside the files is the user's to remove.
    if (!error.empty()) {
        const std::string left = "WARNING: the slot " + std::to_string(slot) + " is renamed " +
                                 std::string(newName) +
                                 ", but the old content of its files, kept for the put-back, could not be "
                                 "removed: it is left over\r\nERROR: " +
                                 error;
        platform::Ui().Message(left, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    }
    // The table keeps the reader's rules: it is what the reader gives for the new header.
    const ObjectsEnumTable now = ParseObjectsH(plan.header);
    if (const ObjectsEnum* renamed = ObjectTypesOf(now))
        for (ObjectsEnum& record : State().ObjectsEnums)
            if (&record == types) record.Members = renamed->Members;
    return true;
}

SlotRenamesOfOneStep::SlotRenamesOfOneStep(std::string_view step)
    : outermost_(!ThisStep().lives), exceptions_(std::uncaught_exceptions()), step_(step) {
    ThisStep().lives = true;
}

void SlotRenamesOfOneStep::TakenBack(bool whole) {
    takenBack_ = true;
    wholly_ = whole;
}

SlotRenamesOfOneStep::~SlotRenamesOfOneStep() {
    if (!outermost_) return;
    const StepNames step = std::exchange(ThisStep(), {});
    // A step that an unexpected error ends says nothing of it here: its failure is told.
    if (step.through.empty() || std::uncaught_exceptions() != exceptions_) return;
    if (!takenBack_) {
        ShowWrittenThroughLinks(step.renames + ThroughLinksText(step.through, kWrittenThrough));
        return;
    }
    // Taken back, the renames stand no more: what was written through the links is said as it went.
    const std::string name = step_.empty() ? std::string("step") : step_;
    ShowWrittenThroughLinks(
        "The " + name + " renamed slots before it stopped" +
        (wholly_ ? ", and has put their names back." : ".") +
        ThroughLinksText(step.through,
                         wholly_ ? "were written into that file, from which they are read through the link, "
                                   "and are put back there as they were"
                                 : "were written into that file, from which they are read through the link; "
                                   "what could not be put back is named apart"));
}

} // namespace tavrel
