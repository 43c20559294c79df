/*
 * Checks the reading of QV blocks appended to the end of a file. LocateQVHeader finds the trailer
 * and reports the block's size and 1-based start. ReadQVHeader and ReadQVHeaderFromBytes load the
 * block's words, ParseNFField walks one field at a time, and Find_QVTag combines these to fetch a
 * field or a mini-tag together with its file position. Each test builds a block in memory with
 * Block, writes it to a temporary folder and reads it back, while a fake UI records every message
 * box so the test can tell silent absence from reported damage. The last test covers the older
 * script.dat numbering, which is chosen from the file's name and date.
 */
#include "tavrel/builder/qv_header.h"

#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <utime.h>
#include <vector>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// A QV block as the writers lay it out: "QV", the field words, the end mark, "QVLT", the size.
std::string Block(const std::vector<uint16_t>& fields) {
    platform::BinaryWriter w;
    w.Bytes("QV");
    for (uint16_t word : fields) w.U16(word);
    w.U16(0);
    w.U16(0);
    w.Bytes("QVLT");
    // The size counts the whole block, tags and trailer included. With the 20 words of kFields it
    // is 2 ("QV") + 40 + 4 (end mark) + 4 ("QVLT") + 4 = 54 bytes.
    w.U32(static_cast<uint32_t>(2 * fields.size() + 14));
    return w.Take();
}

// A file head that could be any format's own data.
const std::string kHead = "head of the file: 29 bytes...";

// Fields of a small script.dat header: options block, a level block whose mini-tags are
// 0x0502 a b, 0x0701 c, 0xC901 flags, 0; an imported-file field with two size words.
const std::vector<uint16_t> kFields = {
    5,      0x800B, 0xC801, 0x0005, 0,                                         // options block (0..4)
    10,     0x800C, 0x0502, 0xAAAA, 0xBBBB, 0x0701, 0xCCCC, 0xC901, 0x0004, 0, // level block (5..14)
    0x8000, 0x0005, 0x801F, 0x1111, 0x2222,                                    // two size words (15..19)
};

// Every test gets its own temporary folder and a fake UI whose shown list collects message boxes;
// tests finish by checking that list.
class QVHeaderTest : public ::testing::Test {
  protected:
    std::string WriteFile(std::string_view name, const std::string& bytes) { return dir.Write(name, bytes); }
    TempDir dir;
    platform::FakeUi ui;
};

TEST_F(QVHeaderTest, ReadsAnAppendedBlockBack) {
    const std::string path = WriteFile("level.dat", kHead + Block(kFields));

    int32_t size = -1;
    int32_t start = -1;
    // LocateQVHeader counts from 1 while QVHeaderImage.Offset counts from 0, so after kHead's 29
    // bytes the start is 30 and Offset is 29.
    ASSERT_TRUE(LocateQVHeader(path, size, start));
    EXPECT_EQ(size, static_cast<int32_t>(2 * kFields.size() + 14));
    EXPECT_EQ(start, static_cast<int32_t>(kHead.size()) + 1) << "1-based position of the start tag";

    QVHeaderImage image;
    ASSERT_TRUE(ReadQVHeader(path, image));
    EXPECT_EQ(image.Status, 1);
    EXPECT_EQ(image.TotalSize, size);
    EXPECT_EQ(image.Offset, static_cast<int32_t>(kHead.size()));
    // WordCount includes the two zero words of the end mark, so 20 fields give 22 words.
    ASSERT_EQ(image.WordCount, static_cast<int32_t>(kFields.size()) + 2);
    std::vector<uint16_t> expected = kFields;
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(image.Words, expected);

    QVHeaderImage fromBytes;
    ASSERT_TRUE(ReadQVHeaderFromBytes(kHead + Block(kFields), fromBytes));
    EXPECT_EQ(fromBytes.Words, image.Words);
    EXPECT_EQ(fromBytes.Offset, image.Offset);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(QVHeaderTest, DamagedOrMissingBlocksAreNotFound) {
    std::string wrongStart = kHead + Block(kFields);
    wrongStart[kHead.size()] = 'X';
    std::string sizePastFile = kHead + Block(kFields);
    // The size word is the last 4 bytes; making it 2 more than the file length puts the block's
    // start before byte 0.
    platform::PutU32At(sizePastFile, sizePastFile.size() - 4, static_cast<uint32_t>(sizePastFile.size() + 2));
    std::string hugeSize = kHead + Block(kFields);
    platform::PutU32At(hugeSize, hugeSize.size() - 4, 0xFFFFFFF0u);
    // "QV" 12 bytes before the end: room for the start tag and the trailer, none for the end mark.
    const std::string tooSmall = std::string("QV") + "\0\0" + "QVLT" + std::string("\x0c\0\0\0", 4);
    std::string wrongMagic = kHead + Block(kFields);
    // size() - 6 falls inside the trailing "QVLT", which gives status 0 like a file with no magic
    // at all. A bad start tag or size gives -1 instead.
    wrongMagic[wrongMagic.size() - 6] = 'X';

    struct Case {
        const char* name;
        std::string bytes;
        int32_t status;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"seven bytes", "QVLT\x0e\0\0", 0},
        {"no magic", kHead, 0},
        {"wrong magic", wrongMagic, 0},
        {"no start tag", wrongStart, -1},
        {"size past the file", sizePastFile, -1},
        {"huge size", hugeSize, -1},
        {"size below the smallest block", tooSmall, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile("bad.dat", c.bytes);
        int32_t size = -1;
        int32_t start = -1;
        EXPECT_FALSE(LocateQVHeader(path, size, start));
        // On failure both outputs are reset to 0, not left at the -1 they came in with.
        EXPECT_EQ(size, 0);
        EXPECT_EQ(start, 0);
        QVHeaderImage image;
        EXPECT_FALSE(ReadQVHeader(path, image));
        EXPECT_EQ(image.Status, c.status);
        EXPECT_TRUE(image.Words.empty());
        QVField field;
        EXPECT_FALSE(Find_QVTag(path, kTagOptionsBlock, field, -1));
    }
    QVHeaderImage image;
    EXPECT_FALSE(ReadQVHeader(dir / "missing.dat", image));
    // -2 marks a file that cannot be opened, kept apart from the 0 and -1 of a file without a
    // usable block.
    EXPECT_EQ(image.Status, -2);
    EXPECT_TRUE(ui.shown.empty()) << "a missing block is no message";
}

TEST_F(QVHeaderTest, ParsesFieldsWithOneOrTwoSizeWords) {
    QVField field;
    // The level block at 5 has one size word: size 10 gives Next 5 + 10 = 15, and skipping the
    // size word and the tag gives DataStart 7 and DataCount 10 - 2 = 8.
    ASSERT_TRUE(ParseNFField(std::span<const uint16_t>(kFields), 5, field));
    EXPECT_EQ(field.Tag, 0x800C);
    EXPECT_EQ(field.Next, 15);
    EXPECT_EQ(field.DataStart, 7);
    EXPECT_EQ(field.DataCount, 8);
    EXPECT_EQ(field.Data, std::vector<uint16_t>(kFields.begin() + 7, kFields.begin() + 15));

    // Here the first word has its high bit set, so two size words are read: 0x8000 0x0005 is 5
    // words, giving Next 20, DataStart 15 + 3 = 18 and DataCount 5 - 3 = 2.
    ASSERT_TRUE(ParseNFField(std::span<const uint16_t>(kFields), 15, field));
    EXPECT_EQ(field.Tag, 0x801F);
    EXPECT_EQ(field.Next, 20);
    EXPECT_EQ(field.DataStart, 18);
    EXPECT_EQ(field.DataCount, 2);

    // 0x8000 0x0031 is a field of 49 words; a size word of 0x7FFF is one of 32767.
    std::vector<uint16_t> big(49, 0x0101);
    big[0] = 0x8000;
    big[1] = 0x0031;
    big[2] = 0x801F;
    ASSERT_TRUE(ParseNFField(std::span<const uint16_t>(big), 0, field));
    EXPECT_EQ(field.Next, 49);
    EXPECT_EQ(field.DataCount, 46);
    std::vector<uint16_t> wide(0x7FFF, 0);
    wide[0] = 0x7FFF;
    wide[1] = 0x8033;
    // 0x7FFF is the largest size that fits in one word, since a set high bit switches to the
    // two-word form; the data is 32767 - 2 words.
    ASSERT_TRUE(ParseNFField(std::span<const uint16_t>(wide), 0, field));
    EXPECT_EQ(field.DataStart, 2);
    EXPECT_EQ(field.DataCount, 0x7FFD);

    // Signed words (the builder's buffer) read the same.
    const std::vector<int16_t> signedWords = {2, static_cast<int16_t>(0x8016), 0};
    QVField bare;
    bare.Data = {9};
    // The span holds three words, but the field's size is 2, so only the size word and the tag
    // belong to it.
    ASSERT_TRUE(ParseNFField(std::span<const int16_t>(signedWords), 0, bare));
    EXPECT_EQ(bare.Tag, 0x8016);
    EXPECT_EQ(bare.DataCount, 0);
    EXPECT_EQ(bare.Data, std::vector<uint16_t>{9}) << "no data: Data is left alone";

    // The end mark is no field and leaves the field as it was.
    QVField kept;
    kept.Tag = 77;
    const std::vector<uint16_t> endMark = {0, 0};
    EXPECT_FALSE(ParseNFField(std::span<const uint16_t>(endMark), 0, kept));
    EXPECT_EQ(kept.Tag, 77);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(QVHeaderTest, RefusesFieldsPastTheWords) {
    const std::vector<std::vector<uint16_t>> bad = {
        {9, 0x800B, 1, 2},        // size past the end
        {0x8000},                 // second size word missing
        {1},                      // tag missing
        {0x8001, 0x0000, 0x800B}, // 65536 words
    };
    for (const auto& words : bad) {
        QVField field;
        EXPECT_FALSE(ParseNFField(std::span<const uint16_t>(words), 0, field));
    }
    QVField field;
    EXPECT_FALSE(
        ParseNFField(std::span<const uint16_t>(kFields), static_cast<int32_t>(kFields.size()), field));
    // An index at the end or a negative index is refused as well. Each refusal here shows one
    // message, six in all.
    EXPECT_FALSE(ParseNFField(std::span<const uint16_t>(kFields), -1, field));
    ASSERT_EQ(ui.shown.size(), bad.size() + 2);
    for (const auto& shown : ui.shown)
        EXPECT_EQ(shown.text.rfind("Error in ParseNFField(): ", 0), 0u) << shown.text;
}

TEST_F(QVHeaderTest, FindsFieldsAndMiniTags) {
    const std::string file = kHead + Block(kFields);
    const std::string path = WriteFile("header.bin", file);
    // Reads a word of the in-memory file at a byte offset, so that FilePosition can be checked
    // against the bytes it should point at.
    const auto wordAt = [&](int32_t position) {
        uint16_t word = 0;
        EXPECT_TRUE(platform::ReadU16At(file, static_cast<size_t>(position), word));
        return word;
    };

    QVField field;
    // With id -1 the whole field's data is returned. That data starts at word 18 of the block,
    // which is byte 29 + 2 + 2 × 18 = 67 of the file.
    ASSERT_TRUE(Find_QVTag(path, kTagImportedFile, field, -1));
    EXPECT_EQ(field.Data, (std::vector<uint16_t>{0x1111, 0x2222}));
    EXPECT_EQ(wordAt(field.FilePosition), 0x1111) << "FilePosition is the file offset of the data";

    // Mini-tag 0x0701 is id 7 with length 1. 0xCCCC is word 11, at byte 29 + 2 + 22 = 53.
    ASSERT_TRUE(Find_QVTag(path, kTagLevelBlock, field, 7));
    EXPECT_EQ(field.DataCount, 1);
    EXPECT_EQ(field.Data.at(0), 0xCCCC);
    EXPECT_EQ(wordAt(field.FilePosition), 0xCCCC);

    ASSERT_TRUE(Find_QVTag(path, kTagLevelBlock, field, 5));
    EXPECT_EQ(field.DataCount, 2);
    EXPECT_EQ(field.Data.at(1), 0xBBBB);

    // The id is the whole high byte: 0xC8 finds the options flags.
    ASSERT_TRUE(Find_QVTag(path, kTagOptionsBlock, field, 0xC8));
    EXPECT_EQ(field.DataCount, 1);
    EXPECT_EQ(field.Data.at(0), 0x0005);

    EXPECT_FALSE(Find_QVTag(path, kTagLevelNames, field, -1)) << "absent tag";
    // Looking for id 0x33 walks every mini-tag of the level block up to its closing zero and finds
    // none, which raises no message.
    EXPECT_FALSE(Find_QVTag(path, kTagLevelBlock, field, 0x33)) << "absent mini-tag";
    EXPECT_TRUE(ui.shown.empty()) << "absence is no error";

    // A mini-tag whose length runs past its field's data is a damaged header.
    const std::string damaged = WriteFile("damaged.bin", kHead + Block({4, 0x800C, 0x0709, 0}));
    EXPECT_FALSE(Find_QVTag(damaged, kTagLevelBlock, field, 0x33));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Error in Find_QVTag: invalid qv header format. Cann't find QVTag=32780");
}

TEST_F(QVHeaderTest, OldScriptDatUsesTheOldNumberingAndLayout) {
    // Sets both file times to noon local time on the given day; tm_isdst = -1 lets mktime decide
    // on daylight saving.
    const auto setDate = [](const std::string& path, int year, int month, int day) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = 12;
        local.tm_isdst = -1;
        const utimbuf times{std::mktime(&local), std::mktime(&local)};
        ASSERT_EQ(utime(platform::NativePath(path).c_str(), &times), 0);
    };
    // Old layout: tag 22 holds what tag 16 means now; a mini-tag is id << 5 | length.
    const std::vector<uint16_t> oldFields = {6, 0x800B, (3 << 5) | 1, 0x4444, 0, 0,
                                             6, 22,     (9 << 5) | 2, 1,      2, 0};
    const std::string path = WriteFile("SCRIPT.DAT", kHead + Block(oldFields));
    const std::string other = WriteFile("other.dat", kHead + Block(oldFields));

    // Both files hold the same bytes, so only name and date decide. script.dat counts as old on
    // the first date set here but not a day later, and other.dat never does.
    setDate(path, 2008, 3, 8);
    setDate(other, 2007, 1, 1);
    EXPECT_TRUE(IsOldScriptDat(path));
    EXPECT_FALSE(IsOldScriptDat(other)) << "only script.dat is ever old";
    QVField field;
    EXPECT_FALSE(Find_QVTag(path, kTagOptionsBlock, field, -1)) << "no current tag in an old file";
    // Tag 16 is found as old tag 22, and its mini-tag (9 << 5) | 2 is read as id 9 with two words.
    ASSERT_TRUE(Find_QVTag(path, 16, field, 9));
    EXPECT_EQ(field.Data, (std::vector<uint16_t>{1, 2}));
    EXPECT_TRUE(Find_QVTag(other, kTagOptionsBlock, field, -1));

    setDate(path, 2008, 3, 9);
    EXPECT_FALSE(IsOldScriptDat(path));
    EXPECT_TRUE(Find_QVTag(path, kTagOptionsBlock, field, -1)) << "read with the current numbering";
    EXPECT_TRUE(ui.shown.empty());
}

} // namespace
