/*
 * Finds, reads, builds and walks the block of tagged 16-bit words kept at the end of a file.
 * FindBlock checks the trailer and the start tag through a RangeReader, so the same checks run on
 * an open file (FileRanges) and on bytes already in memory. ReadBlock then loads the words into a
 * QVHeaderImage. ParseField steps from one field to the next by its size words, and
 * FindQVTagInImage uses it to reach a tag and, optionally, one mini-tag inside that field, while
 * MakeQVHeaderBlock produces a block ready to be appended.
 */
#include "tavrel/builder/qv_header.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>

namespace tavrel {

namespace {

// Reads `count` bytes at `offset` of the file; false when they are not all there.
using RangeReader = std::function<bool(uint64_t offset, size_t count, std::string& out)>;

// Folders and symbolic links count as absent, so the readers never open them.
bool IsRegularFile(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) && !entry.isFolder && !entry.isSymlink;
}

// Opens the file and gives its length and a reader of byte ranges.
class FileRanges {
  public:
    // The length comes from seeking to the end; a stream that cannot open or cannot report its
    // position leaves Ok false and Length 0.
    explicit FileRanges(std::string_view path) : file_(platform::StreamToRead(path)) {
        if (!file_) return;
        file_.seekg(0, std::ios::end);
        const std::streamoff end = file_.tellg();
        if (end < 0) return;
        length_ = static_cast<uint64_t>(end);
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    uint64_t Length() const { return length_; }
    // The range check is written as count > length - offset so that a large offset plus count
    // cannot wrap around. clear() drops an earlier end-of-file state, which would otherwise make
    // the seek and the read fail.
    bool Read(uint64_t offset, size_t count, std::string& out) {
        if (offset > length_ || count > length_ - offset) return false;
        out.assign(count, '\0');
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(out.data(), static_cast<std::streamsize>(count));
        return static_cast<size_t>(file_.gcount()) == count;
    }

  private:
    platform::ReadStream file_;
    uint64_t length_ = 0;
    bool ok_ = false;
};

// Where the block of a file of `length` bytes starts, from its trailer. 0: no magic; -1: magic,
// but the size cannot be a block of this file or there is no start tag; 1: found.
int32_t FindBlock(uint64_t length, const RangeReader& read, uint32_t& size) {
    size = 0;
    std::string trailer;
    // The trailer is the last eight bytes: four bytes of magic, then the size of the whole block.
    if (length < 8 || !read(length - 8, 8, trailer)) return 0;
    if (trailer.compare(0, 4, kQVMagic) != 0) return 0;
    platform::ReadU32At(trailer, 4, size);
    // The block needs room for its start tag, end mark and trailer, inside the file, at an offset
    // the 32-bit fields can hold.
    if (size < static_cast<uint32_t>(kQVMinimumSize) || size > length ||
        length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return -1;
    std::string tag;
    // The block starts size bytes before the end; for example, a 100-byte file with size 20 has
    // its "QV" at offset 80.
    if (!read(length - size, 2, tag) || tag != kQVStartTag) return -1;
    return 1;
}

bool ReadBlock(uint64_t length, const RangeReader& read, QVHeaderImage& image) {
    image.Status = 0;
    image.TotalSize = 0;
    image.Offset = 0;
    image.WordCount = 0;
    image.Words.clear();
    uint32_t size = 0;
    image.Status = FindBlock(length, read, size);
    if (image.Status != 1) return false;
    image.TotalSize = static_cast<int32_t>(size);
    const uint64_t offset = length - size;
    // These are the words between the two-byte start tag and the eight-byte trailer, end mark
    // included; size 20 gives (20 - 10) / 2 = 5 words, and an odd size drops its last byte.
    const int32_t wordCount = static_cast<int32_t>((size - 10) / 2);
    std::string bytes;
    // The words begin right after the two-byte start tag.
    if (!read(offset + 2, static_cast<size_t>(wordCount) * 2, bytes)) {
        image.Status = -1;
        return false;
    }
    // Offset and WordCount are set only after the read succeeds, so a failed read leaves them at 0
    // with Status -1.
    image.Offset = static_cast<int32_t>(offset);
    image.WordCount = wordCount;
    image.Words.resize(static_cast<size_t>(wordCount));
    for (int32_t i = 0; i < wordCount; ++i) {
        platform::ReadU16At(bytes, static_cast<size_t>(i) * 2, image.Words[static_cast<size_t>(i)]);
    }
    return true;
}

void ShowParseError(std::string_view description) {
    platform::Ui().Message("Error in ParseNFField(): " + std::string(description));
}

// Works on signed or unsigned words alike: at() reads each word as unsigned, so a negative int16
// is a word with bit 15 set.
template <typename Word> bool ParseField(std::span<const Word> words, int32_t index, QVField& field) {
    const auto count = static_cast<int64_t>(words.size());
    auto at = [&](int64_t i) { return static_cast<uint16_t>(words[static_cast<size_t>(i)]); };
    if (index < 0 || index >= count) {
        ShowParseError("index " + std::to_string(index) + " is past the end of the header (" +
                       std::to_string(count) + " words)");
        return false;
    }
    const uint16_t first = at(index);
    // The size counts every word of the field: the size word or words, the tag and the data.
    int64_t size = first;
    int64_t tagIndex = int64_t{index} + 1;
    if ((first & 0x8000) != 0) {
        if (index + 1 >= count) {
            ShowParseError("the second size word of the field at " + std::to_string(index) +
                           " is past the end of the header");
            return false;
        }
        // With bit 15 set, the low fifteen bits of the first word are the high half of the size
        // and the next word is the low half; 0x8001 followed by 0x0004 gives 65540 words.
        size = (int64_t{first & 0x7FFF} << 16) + at(index + 1);
        tagIndex = int64_t{index} + 2;
    }
    // No message is shown here, because the end mark is the normal way a walk stops.
    if (size == 0) return false; // the end mark
    const int64_t next = int64_t{index} + size;
    // For example, a one-word size of 5 at index 0 puts the tag at 1 and the data at 2 to 4
    // (DataCount 3), with Next 5.
    if (next > count || tagIndex >= count) {
        ShowParseError("the field at " + std::to_string(index) + " of " + std::to_string(size) +
                       " words reaches past the end of the header (" + std::to_string(count) + " words)");
        return false;
    }
    field.Next = static_cast<int32_t>(next);
    field.Tag = at(tagIndex);
    field.DataStart = static_cast<int32_t>(tagIndex + 1);
    field.DataCount = static_cast<int32_t>(next - (tagIndex + 1));
    if (field.DataCount <= 0) return true;
    field.Data.assign(words.begin() + field.DataStart, words.begin() + field.Next);
    return true;
}

} // namespace

MiniTag SplitMiniTag(uint16_t word, bool oldLayout) {
    // Example: 0xC801 splits as id 0xC8 and length 1 in the current layout, and as id 0x640 and
    // length 1 in the old one.
    if (oldLayout) return {word >> 5, word & 0x1F};
    return {word >> 8, word & 0xFF};
}

bool LocateQVHeader(std::string_view path, int32_t& totalSize, int32_t& startPosition) {
    totalSize = 0;
    startPosition = 0;
    if (!IsRegularFile(path)) return false;
    FileRanges file(path);
    if (!file.Ok()) return false;
    uint32_t size = 0;
    const RangeReader read = [&](uint64_t o, size_t c, std::string& out) { return file.Read(o, c, out); };
    if (FindBlock(file.Length(), read, size) != 1) return false;
    totalSize = static_cast<int32_t>(size);
    // Adding 1 makes the position 1-based: a 100-byte file with a 20-byte block gives 81.
    startPosition = static_cast<int32_t>(file.Length() - size + 1);
    return true;
}

bool ReadQVHeader(std::string_view path, QVHeaderImage& image) {
    // Starting from an empty image means every failure path leaves all fields except Status at
    // zero.
    image = QVHeaderImage{};
    if (!IsRegularFile(path)) {
        // -2 is set only here, before FindBlock can produce 0 or -1.
        image.Status = -2;
        return false;
    }
    FileRanges file(path);
    if (!file.Ok()) {
        image.Status = -1;
        return false;
    }
    return ReadBlock(
        file.Length(), [&](uint64_t o, size_t c, std::string& out) { return file.Read(o, c, out); }, image);
}

bool ReadQVHeaderFromBytes(std::string_view bytes, QVHeaderImage& image) {
    image = QVHeaderImage{};
    return ReadBlock(
        bytes.size(),
        [&](uint64_t o, size_t c, std::string& out) {
            // Applies the same bounds rule as FileRanges::Read, but to the bytes in memory.
            if (o > bytes.size() || c > bytes.size() - o) return false;
            out.assign(bytes.substr(static_cast<size_t>(o), c));
            return true;
        },
        image);
}

bool MakeQVHeaderBlock(std::span<const uint16_t> words, int32_t count, std::string& block,
                       std::string& error) {
    // A negative count writes no words, and a count beyond the span is cut down to the words that
    // are present.
    const auto n = std::min<size_t>(words.size(), count < 0 ? 0 : static_cast<size_t>(count));
    // Example: three words give 2 * 3 + 14 = 20 bytes, made of "QV" (2), the words (6), the end
    // mark (4), "QVLT" (4) and the size (4).
    const int64_t total = 2 * static_cast<int64_t>(n) + kQVMinimumSize;
    if (total > std::numeric_limits<int32_t>::max()) {
        error = "the header of " + std::to_string(total) + " bytes is larger than its size field allows";
        return false;
    }
    platform::BinaryWriter writer;
    writer.Bytes(kQVStartTag);
    for (size_t i = 0; i < n; ++i) writer.U16(words[i]);
    // These two zero words form the end mark at which ParseField stops.
    writer.U16(0);
    writer.U16(0);
    writer.Bytes(kQVMagic);
    writer.I32(static_cast<int32_t>(total));
    block = writer.Take();
    return true;
}

bool ParseNFField(std::span<const uint16_t> words, int32_t index, QVField& field) {
    return ParseField(words, index, field);
}

bool ParseNFField(std::span<const int16_t> words, int32_t index, QVField& field) {
    return ParseField(words, index, field);
}

bool FindQVTagInImage(const QVHeaderImage& image, bool oldScriptDat, int32_t tag, QVField& field,
                      int32_t miniTag) {
    int32_t wanted = tag;
    if (oldScriptDat) {
        // The old numbering had small tags only, and 22 where the current one has 16.
        if (wanted > 16) return false;
        if (wanted == 16) wanted = 22;
    }
    // Only the first WordCount words are walked, and never more than Words holds; a negative count
    // walks nothing.
    const std::span<const uint16_t> words(
        image.Words.data(), std::min(image.Words.size(), static_cast<size_t>(std::max(image.WordCount, 0))));
    int32_t i = 0;
    while (true) {
        if (i >= static_cast<int32_t>(words.size())) return false;
        // Any parse failure, including reaching the end mark, ends the search with false.
        if (!ParseNFField(words, i, field)) return false;
        if (field.Tag == wanted) break;
        i = field.Next;
    }
    if (miniTag == -1) {
        // The file offset of the data is the start-tag offset, plus 2 bytes for "QV", plus 2 bytes
        // per word; Offset 1000 with DataStart 2 gives 1006.
        field.FilePosition = image.Offset + 2 + 2 * field.DataStart;
        return true;
    }
    int32_t b = 0;
    while (b < field.DataCount) {
        // Each mini-tag is one header word followed by its Length data words, so the next one
        // starts Length + 1 words further on.
        const MiniTag mini = SplitMiniTag(field.Data[static_cast<size_t>(b)], oldScriptDat);
        // A mini-tag whose data would run past the field's data stops the search with a message.
        if (b + 1 + mini.Length > field.DataCount) {
            platform::Ui().Message("Error in Find_QVTag: invalid qv header format. Cann't find QVTag=" +
                                   std::to_string(tag));
            return false;
        }
        if (mini.Id == miniTag) {
            // Data is narrowed to the mini-tag's own words, and DataCount and FilePosition follow
            // it; Tag, Next and DataStart still describe the whole field.
            const auto first = field.Data.begin() + b + 1;
            std::vector<uint16_t> data(first, first + mini.Length);
            field.Data = std::move(data);
            field.DataCount = mini.Length;
            field.FilePosition = image.Offset + 2 + 2 * (field.DataStart + b + 1);
            return true;
        }
        b += mini.Length + 1;
    }
    return false;
}

bool Find_QVTag(std::string_view path, int32_t tag, QVField& field, int32_t miniTag) {
    // The old-layout decision comes from the name and the modification time, before the header is
    // read.
    const bool old = IsOldScriptDat(path);
    QVHeaderImage image;
    if (!ReadQVHeader(path, image)) return false;
    return FindQVTagInImage(image, old, tag, field, miniTag);
}

bool IsOldScriptDat(std::string_view path) {
    // Both kinds of separator count, so the file name is found in either path style.
    const size_t cut = path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (!platform::EqualsNoCase(name, "script.dat")) return false;
    platform::DirEntry entry;
    if (!platform::StatPath(path, entry) || entry.isFolder) return false;
    std::tm local{};
    // The year, month and day are taken in local time.
    if (localtime_r(&entry.modified, &local) == nullptr) return false;
    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    // Compares the year, then the month, then the day against the fixed cutoff; a stat or
    // time-conversion failure counts as not old.
    return year < 2008 || (year == 2008 && month < 3) || (year == 2008 && month == 3 && local.tm_mday < 9);
}

} // namespace tavrel
