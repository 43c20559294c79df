/*
 * Builds the table of enumerations from an objects.h text and looks up object slot names in it.
 * ReadObjectsH replaces the state's table with ParseObjectsH's result, or empties it when the file
 * is missing or unreadable. FindObjectTypes and GetObjectSlotName read only that table, so slot
 * names exist only after a successful read.
 */
#include "tavrel/frame/objects_h.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

ObjectsEnumTable ParseObjectsH(std::string_view text) {
    ObjectsEnumTable table;
    constexpr std::string_view kEnum = "enum";
    // The search ignores case and does not check that "enum" stands as a whole word. Each later
    // search starts at the previous closing brace.
    size_t found = platform::FindNoCase(text, kEnum, 0);
    while (found != std::string_view::npos) {
        const size_t nameStart = found + kEnum.size();
        const size_t open = text.find('{', nameStart);
        if (open == std::string_view::npos) break;
        ObjectsEnum record;
        // "enum object_types {" gives the name "object_types".
        record.Name = TrimBlanks(text.substr(nameStart, open - nameStart));
        const size_t close = text.find('}', open + 1);
        const std::string_view body = text.substr(
            open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        std::string word;
        const auto endWord = [&] {
            if (!word.empty()) record.Members.push_back(std::move(word));
            word.clear();
        };
        // Commas end a member and whitespace is dropped everywhere, so "LARA = 0," becomes
        // "LARA=0". An empty piece between commas adds no member, so a trailing comma does not
        // shift the slot positions.
        for (const char c : body) {
            if (c == ',' || c == '}') {
                endWord();
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                word += c;
            }
        }
        // The last member has no comma after it, so it is ended here.
        endWord(); // the closing brace
        table.push_back(std::move(record));
        if (close == std::string_view::npos) break;
        found = platform::FindNoCase(text, kEnum, close);
    }
    return table;
}

bool ReadObjectsH(std::string_view path) {
    ObjectsEnumTable& table = State().ObjectsEnums;
    const FileRead read = ReadFileOrProblem(path);
    if (read.Missing || read.Failed()) {
        platform::Ui().Message(read.Missing ? "ERROR: cann't find objects.h file in:  " + std::string(path)
                                            : read.Refusal(path));
        // Emptying the table keeps the enumerations of an earlier folder from outliving a failed
        // read.
        table.clear();
        return false;
    }
    table = ParseObjectsH(read.Bytes);
    return true;
}

const ObjectsEnum* FindObjectTypes() {
    for (const ObjectsEnum& record : State().ObjectsEnums)
        if (platform::EqualsNoCase(record.Name, "object_types")) return &record;
    return nullptr;
}

std::string GetObjectSlotName(int32_t slot) {
    if (const ObjectsEnum* record = FindObjectTypes()) {
        // The slot is checked for being negative before the cast, so -1 gives "<UNKNOWN>" instead
        // of wrapping to a huge index.
        if (slot < 0 || static_cast<size_t>(slot) >= record->Members.size()) return "<UNKNOWN>";
        return record->Members[static_cast<size_t>(slot)];
    }
    // The message is shown again on each call while the table lacks "object_types".
    platform::Ui().Message("INTERNAL ERROR: cann't find 'object_types' in objects.h file");
    return "<UNKNOWN>";
}

} // namespace tavrel
