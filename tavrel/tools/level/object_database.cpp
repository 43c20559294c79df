/*
 * Reads and writes the catalogue's .od bytes, and searches and edits its records in memory.
 * EncodeObjectDatabase and DecodeObjectDatabase are the byte-level pair, with each record's fields
 * in the same order. LoadObjectDatabase and SaveObjectDatabase wrap that pair with file access,
 * and the save goes through the atomic writer. DecodeObjectDatabase builds a separate table and
 * moves it into place only after every record is read, so a failure leaves the caller's table as
 * it was. FindObjectRecords gives a list of record indices that DeleteFoundObject edits together
 * with the table, so the list keeps pointing at the same records after one moves.
 */
#include "tavrel/tools/level/object_database.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <algorithm>

namespace tavrel {

namespace {

// The least a record takes: five empty texts (four bytes each) and the type.
constexpr size_t kSmallestRecord = 6 * 4;

// A negative length never comes from a writer of ours: it marks a damaged file.
bool ReadText(platform::BinaryReader& reader, std::string& out, std::string& error, const char* field) {
    int32_t length = 0;
    if (!reader.I32(length)) {
        error = std::string("the file ends before the length of ") + field;
        return false;
    }
    // This is checked apart from the bound below so that the message names the cause.
    if (length < 0) {
        error = std::string("the length of ") + field + " is negative";
        return false;
    }
    // Comparing with the bytes left before reading means a length of 2,000,000,000 in a 100-byte
    // file is refused here and is never handed to Bytes.
    if (static_cast<size_t>(length) > reader.Remaining()) {
        error = std::string("the length of ") + field + " runs past the end of the file";
        return false;
    }
    return reader.Bytes(static_cast<size_t>(length), out);
}

} // namespace

std::string EncodeObjectDatabase(const ObjectTable& table) {
    platform::BinaryWriter writer;
    // A negative count is stored as 0, so the file always starts with a count that
    // DecodeObjectDatabase accepts.
    const int32_t count = table.count < 0 ? 0 : table.count;
    writer.I32(count);
    // Records go out in the field order that DecodeObjectDatabase reads them. ImageFile is cut to
    // its file name, so a record holding a folder path is stored by name alone.
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < table.records.size(); ++i) {
        const ObjectImageRecord& record = table.records[static_cast<size_t>(i)];
        writer.LongString(GetFileName(record.ImageFile));
        writer.LongString(record.LevelName);
        writer.LongString(record.ObjectName);
        writer.LongString(record.Remarks);
        writer.I32(record.ObjectType);
        writer.LongString(record.Tr4File);
    }
    return writer.Take();
}

bool DecodeObjectDatabase(std::string_view bytes, ObjectTable& table, std::string& error) {
    platform::BinaryReader reader(bytes);
    int32_t count = 0;
    if (!reader.I32(count)) {
        error = "the file is shorter than its record count";
        return false;
    }
    if (count < 0) {
        error = "the record count " + std::to_string(count) + " is negative";
        return false;
    }
    // The product is taken in 64 bits so that the largest int32 count cannot overflow. At 24 bytes
    // a record, a count of 1000 needs 24000 bytes after the count, and fewer fails here before
    // resize allocates anything.
    if (static_cast<uint64_t>(count) * kSmallestRecord > reader.Remaining()) {
        error = "the file is too short for its " + std::to_string(count) + " records";
        return false;
    }
    // Records go into a local table, so an early return drops what was read and leaves `table`
    // untouched.
    ObjectTable read;
    read.count = count;
    read.records.resize(static_cast<size_t>(count) + 1); // the spare after the last record
    for (int32_t i = 0; i < count; ++i) {
        ObjectImageRecord& record = read.records[static_cast<size_t>(i)];
        if (!ReadText(reader, record.ImageFile, error, "a picture name") ||
            !ReadText(reader, record.LevelName, error, "a level name") ||
            !ReadText(reader, record.ObjectName, error, "an object name") ||
            !ReadText(reader, record.Remarks, error, "the remarks"))
            return false;
        if (!reader.I32(record.ObjectType)) {
            error = "the file ends inside record " + std::to_string(i);
            return false;
        }
        if (!ReadText(reader, record.Tr4File, error, "a tr4 file name")) return false;
    }
    table = std::move(read);
    return true;
}

bool LoadObjectDatabase(std::string_view path, ObjectTable& table, std::string* error) {
    std::string bytes;
    std::string reason;
    // The reason comes from whichever step failed, reading or decoding, and is prefixed with the
    // path and a colon.
    if (!platform::ReadFileBytes(path, bytes, &reason) || !DecodeObjectDatabase(bytes, table, reason)) {
        if (error != nullptr) *error = std::string(path) + ": " + reason;
        return false;
    }
    return true;
}

bool SaveObjectDatabase(std::string_view path, const ObjectTable& table, std::string* error) {
    return platform::WriteFileAtomic(path, EncodeObjectDatabase(table), error);
}

std::string ObjectImageFolder(std::string_view databasePath) {
    return JoinPath(GetFileFolder(databasePath), kObjectImageFolderName);
}

std::string ObjectImagePath(std::string_view imageFolder, std::string_view imageFile) {
    // GetFileName keeps only the last part of the name, so a stored name that carries a folder
    // still lands inside imageFolder.
    const std::string name = GetFileName(imageFile);
    if (name.empty() || name == "." || name == "..") return {};
    return JoinPath(imageFolder, name);
}

} // namespace tavrel

namespace tavrel {

std::vector<std::string> SplitSearchWords(std::string_view boxText) {
    // Trimming first means leading and trailing blanks give no empty words; only runs of blanks
    // inside the text do.
    const std::string text = TrimBlanks(boxText);
    std::vector<std::string> words;
    if (text.empty()) return words;
    for (std::string_view word : SplitText(text, ' ')) words.emplace_back(word);
    return words;
}

namespace {

// An empty word list matches any field, so an empty search box places no condition on its field.
bool HasEveryWord(std::string_view field, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (platform::FindNoCase(field, word) == std::string_view::npos) return false;
    return true;
}

} // namespace

std::vector<int32_t> FindObjectRecords(const ObjectTable& table, const ObjectSearch& search,
                                       const std::function<void(double, double)>& progress) {
    std::vector<int32_t> found;
    // The loop runs to the smaller of the count and the stored records, so a count larger than the
    // vector never reads past it.
    const int32_t count = std::min<int32_t>(table.count, static_cast<int32_t>(table.records.size()));
    for (int32_t i = 0; i < count; ++i) {
        // Progress is reported before the filters, so every record moves the bar whether it
        // matches or not.
        if (progress) progress(count, i + 1);
        const ObjectImageRecord& record = table.records[static_cast<size_t>(i)];
        if (search.TypeFilter != -1 && search.TypeFilter != record.ObjectType) continue;
        if (HasEveryWord(record.LevelName, search.LevelNameWords) &&
            HasEveryWord(record.ObjectName, search.ObjectNameWords) &&
            HasEveryWord(record.Tr4File, search.Tr4FileWords) &&
            HasEveryWord(record.Remarks, search.RemarkWords))
            found.push_back(i);
    }
    return found;
}

void DeleteFoundObject(ObjectTable& table, std::vector<int32_t>& foundList, int32_t& foundPosition) {
    if (foundList.empty() || foundPosition < 0 || static_cast<size_t>(foundPosition) >= foundList.size())
        return;
    const int32_t a = foundList[static_cast<size_t>(foundPosition)];
    const int32_t last = table.count - 1;
    // Nothing changes when the index lies outside the counted records or the last counted record
    // lies past the vector.
    if (a < 0 || a > last || static_cast<size_t>(last) >= table.records.size()) return;
    // Take count 5, found list {1, 4, 2} and position 0. Record 4 moves to index 1, its old slot
    // is cleared and the count becomes 4. The entry 4 becomes 1, giving {1, 1, 2}. The back entry
    // 2 then overwrites position 0 and is popped, which leaves {2, 1} and position 0.
    table.records[static_cast<size_t>(a)] = table.records[static_cast<size_t>(last)];
    table.records[static_cast<size_t>(last)] = ObjectImageRecord{};
    table.count = last;
    // When the deleted record was the last one, no record moves and no entry needs renumbering.
    if (a != last)
        for (int32_t& entry : foundList)
            if (entry == last) entry = a;
    foundList[static_cast<size_t>(foundPosition)] = foundList.back();
    foundList.pop_back();
    foundPosition = std::max(0, foundPosition - 1);
}

} // namespace tavrel
