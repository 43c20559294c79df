// Language .dat files: the game's string table with and without the extra strings' QV header,
// checked against an encoding written out in the test.
#include "platform/binary_io.h"
#include "script_folder.h"
#include "shared/file_ops.h"
#include "tavrel/builder/language_dat_writer.h"
#include "tavrel/builder/qv_header.h"
#include "tests/support/unreadable_file.h"

#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>

using namespace tavrel;
using builder_test::ScriptFolderTest;
using ::testing::HasSubstr;

namespace {

constexpr uint8_t kKey = 0xA5; // the string key the game and the engine library read with

std::string Xor(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ kKey);
    return out;
}

// An extra string's text words: NUL-padded to an even length with at least one NUL, every
// non-zero byte scrambled, two bytes a word (first low).
std::vector<uint16_t> TextWords(std::string text) {
    text.append(text.size() % 2 == 0 ? 2 : 1, '\0');
    std::vector<uint16_t> words;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto byte = [&](size_t k) {
            const auto c = static_cast<uint8_t>(text[k]);
            return static_cast<uint16_t>(c == 0 ? 0 : c ^ kKey);
        };
        words.push_back(static_cast<uint16_t>(byte(i) | byte(i + 1) << 8));
    }
    return words;
}

std::string Words(std::initializer_list<uint16_t> words) {
    platform::BinaryWriter out;
    for (uint16_t w : words) out.U16(w);
    return out.Take();
}

class LanguageDatWriterTest : public ScriptFolderTest {
  protected:
    // Reads the language file into CurrentLanguage and writes its .dat beside it.
    bool Write(const std::string& name, const std::string& text, std::string& datPath) {
        const std::string source = WriteLanguage(name, text);
        if (!ReadLanguageTxt(source)) return false;
        datPath = ReplaceExtension(source, ".DAT");
        return WriteLanguageDat(datPath);
    }
};

constexpr const char* kStandard =
    "[Strings]\nHello ; note\nIntro:\nA\\x41\n[PSXStrings]\nPsx\n[PCStrings]\nPc one\n";

TEST_F(LanguageDatWriterTest, StandardStringsGiveCountsSizesOffsetsAndScrambledTexts) {
    std::string path;
    ASSERT_TRUE(Write("italian.txt", kStandard, path)) << AllMessages();
    // Game texts: "Hello", "" (the label is cut), "AA"; "Psx"; "Pc one".
    const std::string expected = Words({3, 1, 1, /*section sizes*/ 10, 4, 7, /*offsets*/ 0, 6, 7, 10, 14}) +
                                 Xor("Hello") + '\0' + '\0' + Xor("AA") + '\0' + Xor("Psx") + '\0' +
                                 Xor("Pc one") + '\0';
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_THAT(BuildState().BuildLogText, HasSubstr("Created: " + path));
    EXPECT_EQ(ErrorCount(), 0u) << AllMessages();
}

TEST_F(LanguageDatWriterTest, ExtraStringsFollowInAQVHeader) {
    dir.Write("trle/script/intro.txt", "Line one\r\nLine two ; cut here\r\n");
    std::string path;
    ASSERT_TRUE(
        Write("french.txt", std::string(kStandard) + "[ExtraQV]\n7: abc\n9: @intro.txt\n12: x\\x4\n", path))
        << AllMessages();
    const std::string bytes = ReadWholeFile(path);
    const size_t standardSize = 6 + 6 + 10 + 10 + 4 + 7;
    QVHeaderImage image;
    ASSERT_TRUE(ReadQVHeaderFromBytes(bytes, image));
    EXPECT_EQ(static_cast<size_t>(image.Offset), standardSize) << "the header follows the string data";

    // 'abc' -> 2 words; the file's two lines joined by LF and cut at ";"; a bad escape is reported
    // and its string kept as written.
    std::vector<uint16_t> payload = {3, 7};
    auto add = [&payload](const std::vector<uint16_t>& words) {
        payload.push_back(static_cast<uint16_t>(words.size()));
        payload.insert(payload.end(), words.begin(), words.end());
    };
    add(TextWords("abc"));
    payload.push_back(9);
    add(TextWords("Line one\nLine two "));
    payload.push_back(12);
    add(TextWords("x\\x4"));
    std::vector<uint16_t> field = {static_cast<uint16_t>(payload.size() + 2), 0x800A};
    field.insert(field.end(), payload.begin(), payload.end());
    field.push_back(0);
    field.push_back(0); // end mark
    EXPECT_EQ(image.Words, field);
    EXPECT_EQ(payload[2], 2) << "'abc' and its NUL take two words";
    EXPECT_EQ(payload[3], static_cast<uint16_t>((('b' ^ kKey) << 8) | ('a' ^ kKey)));
    EXPECT_EQ(payload[4], static_cast<uint16_t>('c' ^ kKey)) << "the NUL stays 0";

    ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
    EXPECT_THAT(Messages()[0].Text, HasSubstr("non hexadecimal value"));
    const std::string& log = BuildState().BuildLogText;
    EXPECT_THAT(log, HasSubstr("Save extra qv header for file: " + path + "\r\n"));
    EXPECT_THAT(
        log, HasSubstr("\tNumber of words for extra strings = " + std::to_string(payload.size()) + "\r\n"));
}

// The game takes a scrambled 0 for the end of a string: a character with the key's code is still
// written as the file's rule says, and the user learns which line loses its tail.
TEST_F(LanguageDatWriterTest, ACharacterEqualToTheKeyEndsItsStringAndIsWarnedOf) {
    const std::string source = "[Strings]\nFirst\n; a comment line\nPrice: 5 \xA5 each\n[PSXStrings]\n"
                               "[PCStrings]\n[ExtraQV]\n3: Cost \xA5\n";
    std::string path;
    ASSERT_TRUE(Write("spanish.txt", source, path)) << AllMessages();
    const std::string bytes = ReadWholeFile(path);
    const std::string priced = Xor("5 \xA5 each");
    ASSERT_EQ(priced[2], '\0');
    EXPECT_EQ(bytes.substr(6 + 6 + 4, 6 + priced.size() + 1), Xor("First") + '\0' + priced + '\0');

    EXPECT_EQ(ErrorCount(), 0u) << AllMessages();
    ASSERT_EQ(Messages().size(), 2u) << AllMessages();
    const BuildMessage& standard = Messages()[0];
    EXPECT_EQ(standard.Line, 4);
    EXPECT_THAT(standard.Text, HasSubstr("line 4 of spanish.txt"));
    EXPECT_THAT(standard.Text, HasSubstr("165"));
    EXPECT_EQ(standard.LineText, "Price: 5 \xA5 each");
    EXPECT_EQ(standard.SourceFile, dir / "trle/script/spanish.txt");
    EXPECT_THAT(Messages()[1].Text, HasSubstr("extra string 3 of spanish.txt"));
}

TEST_F(LanguageDatWriterTest, AMissingOrOutsideExtraFileIsAnErrorAndLeavesNoDat) {
    for (const std::string name : {"missing.txt", "..\\english.txt", "sub/intro.txt"}) {
        SCOPED_TRACE(name);
        BuildState().BuildMessageList.clear();
        dir.Write("trle/script/german.DAT", "stale");
        std::string path;
        EXPECT_FALSE(Write("german.txt", std::string(kStandard) + "[ExtraQV]\n4: @" + name + "\n", path));
        ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
        EXPECT_EQ(Messages()[0].Text, GetUiText(257, "german.DAT", "4") + "@" + name);
        EXPECT_FALSE(FileExists(path));
    }
}

// An extra file that is there but cannot be read is no empty text: the build refuses it, naming
// the file and the reason.
TEST_F(LanguageDatWriterTest, AnExtraFileThatCannotBeReadIsAnErrorAndLeavesNoDat) {
    ASSERT_TRUE(testing_support::MakeUnreadableFile(dir / "trle/script/intro.txt"));
    std::string path;
    EXPECT_FALSE(Write("german.txt", std::string(kStandard) + "[ExtraQV]\n4: @intro.txt\n", path));
    ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
    EXPECT_THAT(
        Messages()[0].Text,
        ::testing::StartsWith("ERROR: in language file german.DAT the extra string 4 names a file that "
                              "cann't be read: "));
    EXPECT_THAT(Messages()[0].Text, ::testing::EndsWith("intro.txt: " + std::string(std::strerror(EIO))));
    EXPECT_FALSE(FileExists(path));
}

TEST_F(LanguageDatWriterTest, NumbersAbove16BitsAreRefused) {
    // One string of 70,000 characters puts the next offset past 65535.
    std::string path;
    EXPECT_FALSE(Write("spanish.txt",
                       "[Strings]\n" + std::string(70000, 'x') + "\nNext\n[PSXStrings]\n[PCStrings]\n",
                       path));
    ASSERT_EQ(ErrorCount(), 1u) << AllMessages();
    EXPECT_THAT(Messages()[0].Text, HasSubstr("spanish.DAT"));
    EXPECT_THAT(Messages()[0].Text, HasSubstr("65535"));
    EXPECT_FALSE(FileExists(path));

    LanguageFile file;
    file.StringCount = 70000;
    std::string bytes;
    std::string error;
    EXPECT_FALSE(BuildLanguageDatBytes(file, bytes, error));
}

} // namespace
