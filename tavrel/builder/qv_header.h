#pragma once
// The QV header: a block of tagged 16-bit words appended to the end of a file whose own format
// has no room for the engine library's data (script.dat, the language .dat files, level files,
// level-editor projects). Layout, from the block's first byte (n field words):
//   "QV" | n field words | two zero words (end mark) | "QVLT" | 32-bit size 2n + 14
// A field is its size in words (one word, or two when bit 15 of the first is set), a tag word
// with bit 15 set, then its data words. Inside the options and level blocks the data is a list
// of mini-tags: one word (id in the high byte, data-word count in the low byte) and its data.
//
// Plain C++ on top of `platform` only: every reader checks sizes against the bytes present, so
// a damaged file is a missing block or a refused field, never a read out of bounds.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Known tags.
inline constexpr int32_t kTagExtraStrings = 0x800A;   // language .dat: the extra strings
inline constexpr int32_t kTagOptionsBlock = 0x800B;   // script.dat: [Options] new commands + 0xC8 flags
inline constexpr int32_t kTagLevelBlock = 0x800C;     // script.dat: one per [Title]/[Level]
inline constexpr int32_t kTagRandomBlock = 0x8016;    // script.dat: random tag block
inline constexpr int32_t kTagImportedFile = 0x801F;   // script.dat: one imported file
inline constexpr int32_t kTagProjectVersion = 0x8024; // level-editor project: header version
inline constexpr int32_t kTagAnimTextures = 0x8002;   // level-editor project: animated textures
inline constexpr int32_t kTagLevelNames = 0x8033;     // protected script.dat: level file paths

// Start tag, magic, and the size of the smallest block (no fields: tag, end mark, trailer).
inline constexpr std::string_view kQVStartTag = "QV";
inline constexpr std::string_view kQVMagic = "QVLT";
inline constexpr int32_t kQVMinimumSize = 14;

// The block read into memory.
struct QVHeaderImage {
    // 1 read; 0 no "QVLT" at the end of the file; -1 magic but no valid block behind it (no
    // "QV", a size that does not fit the file) or a failed read; -2 no such file.
    int32_t Status = 0;
    int32_t TotalSize = 0; // the size from the block's last four bytes
    int32_t Offset = 0;    // 0-based file offset of the start tag
    int32_t WordCount = 0; // (TotalSize - 10) / 2: field words and the two end-mark words
    std::vector<uint16_t> Words;
};

// One parsed field.
struct QVField {
    int32_t Next = 0; // index in Words of the first word after the field
    std::vector<uint16_t> Data;
    int32_t DataCount = 0;    // 0 or less: no data
    int32_t DataStart = 0;    // index in Words of the first data word
    int32_t Tag = 0;          // 0 to 65535
    int32_t FilePosition = 0; // set by Find_QVTag: file offset of the data (or of the mini-tag's data)
};

// A mini-tag word split in its id and data-word count. The old layout (script.dat files written
// before 9 March 2008) keeps the id in the top eleven bits and the count in the low five.
struct MiniTag {
    int32_t Id = 0;
    int32_t Length = 0;
};
MiniTag SplitMiniTag(uint16_t word, bool oldLayout);

// True when the file ends with a QV block: gives its total size and the 1-based position of its
// start tag (both 0 otherwise).
bool LocateQVHeader(std::string_view path, int32_t& totalSize, int32_t& startPosition);

// Reads the block at the end of the file; true when Status is 1.
bool ReadQVHeader(std::string_view path, QVHeaderImage& image);
// The same on bytes already in memory (the whole file).
bool ReadQVHeaderFromBytes(std::string_view file, QVHeaderImage& image);

// The block in file form: "QV", the first `count` words (those there are; none for a negative
// count), the end mark, "QVLT" and the size 2n + 14. False, with the reason, when that size does
// not fit its 32-bit field.
bool MakeQVHeaderBlock(std::span<const uint16_t> words, int32_t count, std::string& block, std::string& error);

// Parses the field that starts at `index`. False at the end mark (size 0; the field is left as it
// was) and when the field does not fit the words (then after a message box).
bool ParseNFField(std::span<const uint16_t> words, int32_t index, QVField& field);
bool ParseNFField(std::span<const int16_t> words, int32_t index, QVField& field);

// Finds the first field with `tag` in the file's block; with `miniTag` -1 the whole field, else
// the data of the first mini-tag with that id inside it (Data then starts with that data).
bool Find_QVTag(std::string_view path, int32_t tag, QVField& field, int32_t miniTag);
// The same walk on a block already read; `oldScriptDat` selects the old numbering and layout.
bool FindQVTagInImage(const QVHeaderImage& image, bool oldScriptDat, int32_t tag, QVField& field,
                      int32_t miniTag);

// True for a file named script.dat (any letter case) last changed before 9 March 2008: it was
// written with the old tag numbering and mini-tag layout.
bool IsOldScriptDat(std::string_view path);

} // namespace tavrel
