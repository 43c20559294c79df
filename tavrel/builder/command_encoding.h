#pragma once
// The encoding of the new script commands into QV header words: the word buffer in which the
// header's fields are assembled, the conversions between numbers, bytes, text and 16-bit words
// that every QV header writer uses, and EncodeNewCommand, which turns one command line into its
// mini-tag and checks it (argument count, ranges, strings, slot names, imported files, repeats
// within a section, plug-in ids of exported triggers).
#include "tavrel/frame/command_database.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrel {

// A growable array of 16-bit words; its count is the index of the next free word. Words are kept
// as their bit pattern (65535 and -1 are the same word).
struct WordBuffer {
    std::vector<uint16_t> Words;

    int32_t Count() const { return static_cast<int32_t>(Words.size()); }
    void Clear() { Words.clear(); }
};

// ---- conversions ----

// The low 16 bits as a signed word.
int16_t LongToWord(int32_t value);
// first + 256 * second.
int16_t BytesToWord(uint8_t first, uint8_t second);
// Bits 0-15 and 16-31, each as a signed word.
void SplitLong(int32_t value, int16_t& low, int16_t& high);
// Appends LongToWord(value).
void AppendWord(int32_t value, WordBuffer& buffer);
// Appends the first `count` words of `source` (all of them when count is -1).
void AppendWords(std::span<const uint16_t> source, int32_t count, WordBuffer& buffer);
// Appends ceil(n / 2) words, the first byte low; an odd last byte gets a zero high byte.
void AppendBytesAsWords(std::span<const uint8_t> bytes, WordBuffer& buffer);
// Always two size words: the high word with bit 15 set, then the low word.
void AppendSizeLong(int32_t size, WordBuffer& buffer);
// One word below 0x8000, two (as AppendSizeLong) otherwise.
void AppendSizeWords(int32_t size, WordBuffer& buffer);
// The text as words, two characters a word (first low). Unless `asIs`, NULs are added so that the
// text ends with a NUL and has an even length. With `scramble` every non-zero code goes through
// the string scrambler.
std::vector<uint16_t> TextToWords(std::string_view text, int32_t& wordCount, bool scramble, bool asIs);
// The decimal digits right before the last "." of the path (0 when none; -1 without a dot).
int16_t FileNumberFromName(std::string_view path);

// ---- tables of one header build ----

struct RepeatEntry {
    std::string Name;          // the command's name with its "="
    bool WholeSection = false; // one use per section (of each second key, when keyed by two)
    bool KeyedByTwo = false;   // keyed by the first two arguments
    std::vector<int32_t> FirstKeys;
    std::vector<int32_t> SecondKeys;
};

// A file that the import command (type 202) brought into the header.
struct ImportedFile {
    int16_t Id = 0;
    int16_t Mode = 0; // 1 MEMORY, 2 TEMPORARY, 0 none of these
    int16_t Extra = 0;
    std::string Name; // 80 characters: the name as written, a NUL, blanks
    int16_t FileNumber = 0;
    int32_t Size = 0;
    std::string Bytes; // released once written into the header
};

// The largest file the import command accepts: the header's size (a signed 32-bit byte count)
// must still hold it with the rest of the header.
inline constexpr int64_t kMaxImportedFileSize = 0x7FFF0000;

// What the encoder keeps between the commands of one header build.
struct EncoderState {
    std::vector<RepeatEntry> RepeatTable; // rebuilt empty for every section
    std::vector<ImportedFile> ImportedFileTable;
    int16_t Type16ArgumentValue = 0;
};

// Fills the repeat table with an empty entry for every command of NewCommandTable whose type code
// is checked for repeats.
void BuildRepeatTable(EncoderState& state);

// Records (k1, k2) for the command; true, with UI text 564 in `message`, when this section used
// it already. False without an entry.
bool CheckRepeatedCommand(EncoderState& state, int32_t command, int32_t k1, int32_t k2, std::string& message);

// The script id of the plug-in behind an exported trigger's id (#define @plugin table and the
// Plugin= declarations); the id itself when it is no plug-in constant.
int16_t ConvertExportedTriggerId(int16_t id, bool& failed, std::string& message);

// Encodes one command line into `buffer` (mini-tag word and data words). `args` may grow (a
// default last argument) or shrink (a packed array). A switch command leaves the buffer empty
// and gives its value in `value`. The import command reads its file into the imported-file
// table and also leaves the buffer empty. False after a build message (a value that does not fit
// its field, such as more than 255 packed elements or a type code above 255, is one too).
bool EncodeNewCommand(EncoderState& state, int32_t command, std::vector<std::string>& args,
                      WordBuffer& buffer, bool& value, int32_t line);

// Positions of command names in a command table, each name looked up in the table once: a
// build looks up the same few names for thousands of lines, and the table stays as it is
// while the build runs.
class CommandIndexMemo {
  public:
    explicit CommandIndexMemo(const NewCommandTable& table) : table_(table) {}
    // As NewCommandTable::IndexOf.
    int32_t IndexOf(std::string_view name);

  private:
    const NewCommandTable& table_;
    std::unordered_map<std::string, int32_t> known_; // by case-folded name
    std::string key_;
};

} // namespace tavrel
