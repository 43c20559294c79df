#include "tavrel/plugins/slot_rename.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

namespace tavrel {

namespace {

constexpr std::string_view kObjectTypesHead = "enum object_types";

void ShowFailure(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

} // namespace

bool IsMemberText(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '=' || c == '-';
        if (!ok) return false;
    }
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

std::string MakeObjectTypesBlock(const std::vector<std::string>& members) {
    std::string block = "enum object_types {\r\n";
    for (size_t k = 0; k < members.size(); ++k) {
        block += "        " + members[k];
        if (k + 1 < members.size()) block += ",";
        block += "\r\n";
    }
    block += "};\r\n";
    return block;
}

bool ReplaceObjectTypesBlock(std::string_view text, const std::vector<std::string>& members,
                             std::string& replaced) {
    const size_t start = platform::FindNoCase(text, kObjectTypesHead);
    if (start == std::string_view::npos) return false;
    const size_t close = text.find("};", start);
    size_t end = close == std::string_view::npos ? text.size() : close + 2;
    // The new block ends its last line itself: the line end after the old one goes with it, so
    // that a rename adds no empty line.
    if (text.substr(end).starts_with("\r\n"))
        end += 2;
    else if (text.substr(end).starts_with("\n"))
        ++end;
    replaced = ReplaceText(text, text.substr(start, end - start), MakeObjectTypesBlock(members));
    return true;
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

bool RenameObjectSlot(int32_t slot, std::string_view newName) {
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
    if (!IsMemberText(newName)) {
        ShowFailure("ERROR: the name " + std::string(newName) + " cann't be a slot name");
        return false;
    }
    const std::string& headerPath = files.Header;
    if (!FileExists(headerPath)) {
        ShowFailure(GetUiText(623, headerPath));
        return false;
    }

    std::vector<std::string> members = types->Members;
    members[static_cast<size_t>(slot)] = std::string(newName);
    std::string header;
    if (!ReplaceObjectTypesBlock(ReadWholeFile(headerPath), members, header)) {
        ShowFailure(GetUiText(624));
        return false;
    }
    Tr4ObjectNames current;
    std::string error;
    if (!ParseTr4ObjectNames(ReadWholeFile(datPath), current, error)) {
        ShowFailure("ERROR: cann't read " + datPath + "\r\nERROR: " + error);
        return false;
    }
    // The file lists the slots: every member but the closing one.
    const std::vector<std::string> slots(members.begin(), members.end() - 1);
    const std::string names = MakeTr4ObjectNames(slots, current.Tail);
    // The three files change together or not at all: slot names that disagree between them would
    // give the wads another object than the level editor shows.
    const std::string& mergerHeader = files.MergerHeader;
    if (!platform::WriteFilesAtomic({{datPath, names}, {headerPath, header}, {mergerHeader, header}},
                                    &error)) {
        ShowFailure("ERROR: cann't write the new slot name into " + datPath + ", " + headerPath + " and " +
                    mergerHeader + "\r\nERROR: " + error);
        return false;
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
    for (ObjectsEnum& record : State().ObjectsEnums)
        if (&record == types) record.Members = std::move(members);
    return true;
}

} // namespace tavrel
