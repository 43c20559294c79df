/*
 * Tests the builder that appends an extra QV header block to script.dat. The block is built from
 * the script's options and level sections, plus imported-file and level-name fields. The tests
 * also cover the verifier's mini-tag count, the block size limits and the append itself. The
 * fixture defines three new commands, loads english.txt as the current language and writes a
 * 100-byte script.dat. Each test parses a script or sets BuildState().Script through SetScript,
 * calls Save, and reads the last block's words back with HeaderWords. A failed Save must leave
 * script.dat byte for byte as it was.
 */
#include "tavrel/builder/qv_header_builder.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "tavrel/builder/command_encoding.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/scramblers.h"
#include "tavrel/builder/script_parser.h"
#include "tests/support/other_program_save.h"
#include "tests/tavrel/builder/script_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

using Words = std::vector<uint16_t>;

// Returns up to count words from start, clamped to the end, or nothing when start is past it. A
// header that is too short therefore fails the comparison instead of reading out of range.
Words Slice(const Words& words, size_t start, size_t count) {
    if (start >= words.size()) return {};
    return Words(words.begin() + static_cast<std::ptrdiff_t>(start),
                 words.begin() + static_cast<std::ptrdiff_t>(std::min(words.size(), start + count)));
}

// Whatever the game's own part of script.dat holds: the header builder only appends.
const std::string kScriptDatBody(100, 'g');

class QVHeaderBuilderTest : public ScriptFolderTest {
  protected:
    QVHeaderBuilderTest() {
        // The middle field of each definition is the per-section limit, which the log shows as
        // [used/max]. TLimited allows 2, and -1 gives no limit.
        for (const char* line :
             {"110#2#TLimited=:Word", "111#-1#*TOptionArray=:Word:Array", "112#-1#TArray=:Word:Array"}) {
            NewCommand command;
            std::string error;
            std::vector<std::string> unknown;
            EXPECT_TRUE(ParseNewCommandLine(line, command, error, unknown)) << error;
            State().NewCommands.Commands.push_back(command);
        }
        // Loads the folder's english.txt as the current language before any save; its result is
        // not checked.
        ReadLanguageTxt(dir / "trle/script/english.txt");
        datPath = dir.Write("trle/script/script.dat", kScriptDatBody);
    }

    // A section of new-command lines as the parser keeps them, numbered from 1.
    static NewCommandLines Lines(const std::vector<std::string>& lines) {
        // Lines, LineNumbers and FileNames are kept in step, one entry each per line. A reported
        // line such as 3 therefore points at the third given line.
        NewCommandLines section;
        for (size_t i = 0; i < lines.size(); ++i) {
            section.Lines.push_back(lines[i]);
            section.LineNumbers.push_back(static_cast<int32_t>(i + 1));
            section.FileNames.push_back("script.txt");
        }
        return section;
    }
    void SetScript(const std::vector<std::string>& options,
                   const std::vector<std::vector<std::string>>& sections) {
        ScriptRecord& script = BuildState().Script;
        script.OptionsLines = Lines(options);
        // Level paths are rebuilt along with the sections, one per section, so the two lists stay
        // the same length.
        script.SectionLines.clear();
        script.LevelPaths.clear();
        for (const auto& section : sections) {
            script.SectionLines.push_back(Lines(section));
            script.LevelPaths.push_back("DATA\\L" + std::to_string(script.LevelPaths.size()));
        }
    }
    // The random tag block gets its shortest length: 20 data words.
    bool Save() {
        return SaveHeaderQVData(datPath, [](int32_t) { return 0; });
    }
    Words HeaderWords() {
        QVHeaderImage image;
        EXPECT_TRUE(ReadQVHeader(datPath, image));
        return image.Words;
    }
    std::string DatBytes() const {
        std::string bytes;
        platform::ReadFileBytes(datPath, bytes);
        return bytes;
    }
    bool LogHas(const std::string& text) const {
        return BuildState().BuildLogText.find(text) != std::string::npos;
    }

    std::string datPath;
};

TEST_F(QVHeaderBuilderTest, HeaderOfAParsedScriptReadsBack) {
    const std::string camera = "LoadCamera=0,0,0,0,0,0,0\n";
    WriteMain("[Title]\nLevel=DATA\\TITLE,104\n" + camera + "LaraStart=1,2,3\n" +
                  "[Level]\nLevel=DATA\\ONE,7\nName=Level One\n" + camera +
                  "Darkness=ENABLED\nStartSound=4,5\nStartSound=6,7\n",
              "Screen=640,480\nCrashLog=ENABLED\nDiagnostic=DISABLED\n");
    ASSERT_TRUE(ParseScriptTxt(ScriptPath())) << AllMessages();
    ASSERT_TRUE(Save()) << AllMessages();

    // Each block opens with its total length in words, that word included, then its tag. So the
    // options block spans 8 words and the random block 22 (2 + 20 data), and the level blocks
    // start at 30 and 39.
    const Words words = HeaderWords();
    // Options: Screen= as a mini-tag, the two switches in the flags word (4 | 0).
    EXPECT_EQ(Slice(words, 0, 8), (Words{8, 0x800B, 0x0502, 640, 480, 0xC801, 4, 0}));
    EXPECT_EQ(Slice(words, 8, 2), (Words{22, 0x8016}));
    // In each mini-tag the low byte counts the data words that follow: 0x0D03 takes the three
    // LaraStart values, and each 0x0A02 takes the two values of one StartSound.
    EXPECT_EQ(Slice(words, 30, 9), (Words{9, 0x800C, 0x0D03, 1, 2, 3, 0xC901, 0, 0}));
    EXPECT_EQ(Slice(words, 39, 11), (Words{11, 0x800C, 0x0A02, 4, 5, 0x0A02, 6, 7, 0xC901, 1, 0}));
    // The two end words follow the last level block.
    EXPECT_EQ(words.size(), 39u + 11u + 2u);
    EXPECT_EQ(DatBytes().substr(0, kScriptDatBody.size()), kScriptDatBody);

    QVField field;
    // Finds the options block entry whose data begins with Screen's 640 and 480.
    ASSERT_TRUE(Find_QVTag(datPath, kTagOptionsBlock, field, 5));
    EXPECT_EQ(Slice(field.Data, 0, 2), (Words{640, 480}));
    // A command used more than once in a section is logged with its count and limit; a section
    // with no such command logs a placeholder line.
    EXPECT_TRUE(LogHas("[2/Unlimited] StartSound=\r\n"));
    EXPECT_TRUE(LogHas("<No multiple commands in current level section>"));
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(QVHeaderBuilderTest, MaximumCountHoldsPerLevelSection) {
    // Two uses in each of two sections pass, because the limit of 2 applies to each section, not
    // to the whole script.
    SetScript({}, {{"TLimited=1", "TLimited=2"}, {"TLimited=1", "TLimited=2"}});
    ASSERT_TRUE(Save()) << AllMessages();
    const std::string& log = BuildState().BuildLogText;
    const size_t first = log.find("[2/2] TLimited=");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("[2/2] TLimited=", first + 1), std::string::npos);

    const std::string before = DatBytes();
    SetScript({}, {{"TLimited=1", "TLimited=2", "TLimited=3"}});
    EXPECT_FALSE(Save());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().Text, GetUiText(600, "TLimited=", "2"));
    EXPECT_EQ(Messages().back().Line, 3);
    EXPECT_EQ(Messages().back().LineText, "TLimited=3");
    EXPECT_EQ(DatBytes(), before) << "nothing is appended after a failure";
}

TEST_F(QVHeaderBuilderTest, ImportedFileFieldCarriesTheFile) {
    dir.Write("trle/import/tune3.bin", "abc");
    // ImportFile= is left out of the level block and becomes a field of its own after it.
    SetScript({}, {{"ImportFile=3,import\\tune3.bin,9,2", "MediaTrack=1,3,0,0"}});
    ASSERT_TRUE(Save()) << AllMessages();
    const Words words = HeaderWords();
    // Options block 5, random block 22, level block with MediaTrack= (5 + 3), then the field.
    const size_t at = 5 + 22 + 10;
    EXPECT_EQ(Slice(words, 27, 4), (Words{10, 0x800C, 0x3E04, 1}));
    // The field opens with 0x8000 and a second size word, 0x33 = 51, the field's whole length: 7
    // head words, 40 name words, and 4 for the size and the data.
    EXPECT_EQ(Slice(words, at, 7), (Words{0x8000, 0x0033, 0x801F, 3, 2, 9, 3}));
    int32_t count = 0;
    std::string name = std::string("import\\tune3.bin") + '\0';
    name.resize(80, ' ');
    // The name is NUL-terminated and padded with blanks to 80 bytes, which TextToWords packs into
    // 40 words.
    EXPECT_EQ(Slice(words, at + 7, 40), TextToWords(name, count, false, true));
    // The size follows as two words, low first. The file's bytes come next, two per word, with the
    // odd last byte paired with zero, so "abc" gives 0x6261 and 0x0063.
    EXPECT_EQ(Slice(words, at + 47, 4), (Words{3, 0, 0x6261, 0x0063}));
    // Only the two end words follow the field.
    EXPECT_EQ(words.size(), at + 51 + 2);
    EXPECT_TRUE(LogHas("TEMPORARY importing file 'import\\tune3.bin' ID=3 Size: 3 bytes"));
}

TEST_F(QVHeaderBuilderTest, ProtectedScriptGetsItsLevelNamesAndAScrambledHead) {
    // Settings=$0008 makes the script protected, and the two empty level sections each give a
    // 5-word block.
    SetScript({"Settings=$0008"}, {{}, {}});
    // These paths replace the ones SetScript made, so both the names field and VetLiv.bin carry
    // them.
    BuildState().Script.LevelPaths = {"DATA\\ABC", "XY"}; // 11 characters with the bar
    ASSERT_TRUE(Save()) << AllMessages();
    const Words words = HeaderWords();
    // The names field follows the 7-word options block, the 22-word random block and two 5-word
    // level blocks.
    const size_t at = 7 + 22 + 5 + 5;
    EXPECT_EQ(Slice(words, 0, 4), (Words{7, 0x800B, 0x1001, 8}));
    // After the tag comes 12, the byte length of the joined names with their trailing blank. The
    // six words after it hold those 12 bytes scrambled.
    EXPECT_EQ(Slice(words, at, 9), (Words{9, 0x8033, 12, 0x4144, 0x4154, 0x415C, 0x4342, 0x587C, 0x2059}));
    std::string head = kScriptDatBody;
    // For a protected script the file's head is scrambled in place and keeps its length.
    ScrambleHeadBytes(head);
    EXPECT_EQ(DatBytes().substr(0, kScriptDatBody.size()), head);
    std::string names;
    ASSERT_TRUE(platform::ReadFileBytes(dir / "program/VetLiv.bin", names));
    // The names are also written to VetLiv.bin in the program folder, joined by '|' and ending in
    // one blank.
    EXPECT_EQ(names, "DATA\\ABC|XY ");
}

TEST_F(QVHeaderBuilderTest, BlocksTooBigForTheirSizeWordAreErrors) {
    std::string values;
    // Each line carries an index and 254 ones, 255 values in all, as many as a low byte can count.
    for (int i = 0; i < 254; ++i) values += ",1";
    std::vector<std::string> lines;
    for (int i = 0; i < 130; ++i) lines.push_back("TArray=" + std::to_string(i) + values);
    const std::string before = DatBytes();

    // The oversized section is the second one, index 1, after an empty first section.
    SetScript({}, {{}, lines});
    EXPECT_FALSE(Save());
    // An oversized level section gives an internal error in the message list and a separate
    // message through the UI.
    EXPECT_EQ(Messages().back().Text, "INTERNAL ERROR: level section 1 is too big. Unrecoverable error");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], "ERROR: level section 1 too big. Unrecoverable error");

    for (std::string& line : lines) line.replace(0, 7, "TOptionArray=");
    SetScript(lines, {});
    EXPECT_FALSE(Save());
    // 33285 is 5 + 130 × 256: the empty options block's five words plus, for each line, a mini-tag
    // and its 255 values.
    EXPECT_EQ(Messages().back().Text, GetUiText(732, "33285"));

    SetScript({"Settings=$100"}, {});
    EXPECT_FALSE(Save());
    // Only the fixed start of message 736 is compared.
    EXPECT_EQ(Messages().back().Text.substr(0, UiStart(736).size()), UiStart(736));
    // None of the three failures changed script.dat.
    EXPECT_EQ(DatBytes(), before);
}

TEST_F(QVHeaderBuilderTest, VerifierCountsMiniTagsAndCatchesBadSizes) {
    struct Case {
        Words words;
        int32_t expected;
        std::string error; // "" when sound
    };
    // Each case gives the words and the mini-tag count the block should hold; an empty error means
    // the verifier returns true and reports nothing. The first case has three mini-tags, one in
    // the 5-word options block and two in the 7-word level block. In the second, the 4 after
    // 0x8000 is the field's length, so its 0x0500 is not counted. In the last, 0x0505 claims five
    // data words but only two follow.
    const std::vector<Case> cases = {
        {{5, 0x800B, 0xC801, 0, 0, 7, 0x800C, 0x0201, 7, 0xC901, 0, 0}, 3, ""},
        // An imported-file field with two size words is stepped over whole.
        {{0x8000, 4, 0x801F, 0x0500, 5, 0x800B, 0xC801, 0, 0}, 1, ""},
        {{6, 0x800B, 0x0500, 0xC801, 0, 0},
         1,
         "INTERNAL ERROR: verify of header qv generated 1 error: wrong number of mini-tag saved (0 of 1)"},
        {{5, 0x800B, 0xC801, 0, 0},
         2,
         "INTERNAL ERROR: verify of header qv generated 1 error: wrong number of mini-tag saved (1 of 2)"},
        {{5, 0x800B, 0x0505, 0, 0},
         1,
         "INTERNAL ERRROR: extra header qv is corrupt. Abnormal size after mini-tag = 5"},
    };
    for (const Case& c : cases) {
        BuildState().BuildMessageList.clear();
        // The word count passed is the whole vector, and the return value must match whether an
        // error is expected.
        EXPECT_EQ(VerifyHeaderQV(c.words, static_cast<int32_t>(c.words.size()), c.expected), c.error.empty());
        if (c.error.empty()) {
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        } else {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].Text, c.error);
            // Verifier errors carry no line, shown as -1.
            EXPECT_EQ(Messages()[0].Line, -1);
        }
    }
}

TEST_F(QVHeaderBuilderTest, AppendQVHeaderWritesTheBlockLayout) {
    const Words fields = {5, 0x800B, 0xC801, 0xFFFF, 0};
    // With a count of 4 the block carries six words, the five given and a zero, between "QV" and
    // "QVLT".
    ASSERT_TRUE(AppendQVHeader(datPath, fields, 4));
    platform::BinaryWriter expected;
    expected.Bytes(kScriptDatBody);
    expected.Bytes("QV");
    for (uint16_t word : {5, 0x800B, 0xC801, 0xFFFF, 0, 0}) expected.U16(word);
    expected.Bytes("QVLT");
    // The closing 32-bit value is the block's byte length from "QV" through itself: 2 + 12 + 4 + 4
    // = 22.
    expected.I32(2 * 4 + 14);
    EXPECT_EQ(DatBytes(), expected.Data());

    // A second call appends a second block; readers find the last one.
    ASSERT_TRUE(AppendQVHeader(datPath, Words{5, 0x800C, 0xC901, 1, 0}, 5));
    // A count of 5 gives seven words, so this block takes 2 + 14 + 4 + 4 = 24 bytes.
    EXPECT_EQ(DatBytes().size(), expected.Data().size() + 2 + 10 + 4 + 8);
    // The words read back are the second block's, padded with zeros to seven.
    EXPECT_EQ(HeaderWords(), (Words{5, 0x800C, 0xC901, 1, 0, 0, 0}));

    const std::string missing = dir / "trle/script/none.dat";
    // A missing file is refused with one UI message naming the path and the reason.
    EXPECT_FALSE(AppendQVHeader(missing, fields, 5));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0],
              "ERROR: cann't add extra qv header to file: " + missing + "  (File not found)");
}

// Another program saves the file while the block waits to be added: it goes after what that save
// left.
TEST_F(QVHeaderBuilderTest, ABlockThatWaitsForAnotherProgramsSaveGoesAfterIt) {
    // Their save keeps the current bytes and adds text, so the block must land after that text.
    const std::string theirs = DatBytes() + "their build";
    {
        testing_support::OtherProgramSave other(datPath, theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        // The append waits for the helper to let go, then appends to the file as their save left
        // it.
        EXPECT_TRUE(AppendQVHeader(datPath, Words{5, 0x800B, 0xC801, 0xFFFF, 0}, 4));
        ASSERT_TRUE(other.Landed());
    }
    // Their bytes stay whole at the start of the file.
    EXPECT_EQ(DatBytes().substr(0, theirs.size()), theirs);
    // The last block read back is the one just appended.
    EXPECT_EQ(HeaderWords(), (Words{5, 0x800B, 0xC801, 0xFFFF, 0, 0}));
}

} // namespace
