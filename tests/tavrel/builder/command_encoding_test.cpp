#include "tavrel/builder/command_encoding.h"

#include "tavrel/builder/language_file.h"
#include "tavrel/builder/scramblers.h"
#include "tavrel/builder/script_lines.h"
#include "tests/tavrel/builder/script_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

using Words = std::vector<uint16_t>;

class CommandEncodingTest : public ScriptFolderTest {
  protected:
    // Each declaration gives its command its own code, which shows up in the high byte of the
    // first encoded word; the argument types after the name set the layout.
    CommandEncodingTest() {
        // Commands of our own next to the built-in ones, one per argument layout under test.
        for (const char* line :
             {"100#-1#TWordLong=:Word:Long", "101#-1#TBytes=:Word:ArrayByte",
              "102#-1#TNybbles=:Word:ArrayNybble", "103#-1#TArray=:Word:Array", "104#-1#TTwoWords=:Word:Word",
              "105#-1#TLongs=:Word:ArrayLong", "106#-1#TString=:String:Word", "107#-1#TSlot=:SLOT",
              "108#-1#TImport=:Import", "109#-1#TInteger=:Integer:Bool"})
            AddCommand(line);
        // english.txt supplies the strings that string arguments such as "Big Key" and "Extra
        // five" are looked up in.
        ReadLanguageTxt(dir / "trle/script/english.txt");
    }
    void AddCommand(const std::string& line) {
        NewCommand command;
        std::string error;
        std::vector<std::string> unknown;
        // An ASSERT inside a void helper returns only from the helper, but a parse failure still
        // marks the test as failed.
        ASSERT_TRUE(ParseNewCommandLine(line, command, error, unknown)) << error;
        State().NewCommands.Commands.push_back(command);
    }
    int32_t Index(const std::string& name) const {
        const int32_t index = State().NewCommands.IndexOf(name);
        // An unknown name is reported here, and its negative index is still passed on to the
        // encoder.
        EXPECT_GE(index, 0) << name;
        return index;
    }
    // Encodes "name=args" as the header builder does; the words, or nothing on failure.
    bool Encode(const std::string& name, const std::string& arguments, Words& words, bool* value = nullptr) {
        // Names already end in '=', so this yields a full line such as "TBytes=7,1,2,3" for
        // SplitCommandLine to split into command and arguments.
        std::string line = name + arguments;
        std::string command;
        std::vector<std::string> args = SplitCommandLine(line, command);
        bool switchValue = false;
        WordBuffer buffer;
        // 12 is the script line number the encoder puts on its messages, which the failure test
        // checks.
        const bool ok = EncodeNewCommand(encoder, Index(name), args, buffer, switchValue, 12);
        // The caller's words are replaced on every call, so a vector passed in non-empty shows
        // whether anything was added.
        words = buffer.Words;
        if (value != nullptr) *value = switchValue;
        return ok;
    }
    // The last build message, for failures.
    std::string LastMessage() const { return Messages().empty() ? "" : Messages().back().Text; }

    // Shared by every Encode call of a test, so repeats and imported files carry over from one
    // call to the next.
    EncoderState encoder;
};

TEST(WordConversionsTest, NumbersBytesAndSizes) {
    // LongToWord keeps the low 16 bits as a signed value: 65535 becomes -1, 65280 (0xFF00) becomes
    // -256, and 0x12345 drops its top bits to 0x2345.
    EXPECT_EQ(LongToWord(65535), -1);
    EXPECT_EQ(LongToWord(65280), -256);
    EXPECT_EQ(LongToWord(0x12345), 0x2345);
    // The first argument is the low byte.
    EXPECT_EQ(BytesToWord(0x34, 0x12), 0x1234);
    int16_t low = 0;
    int16_t high = 0;
    // -2 is 0xFFFFFFFE, so the low half is 0xFFFE (-2) and the high half 0xFFFF (-1).
    SplitLong(-2, low, high);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, -1);

    WordBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    // Three bytes make two words, with the odd last byte taking a zero high byte; seven bytes make
    // four words.
    AppendBytesAsWords(std::span(bytes, 3), buffer);
    EXPECT_EQ(buffer.Words, (Words{0x0201, 0x0003}));
    buffer.Clear();
    AppendBytesAsWords(bytes, buffer);
    EXPECT_EQ(buffer.Count(), 4);

    buffer.Clear();
    AppendSizeWords(0x7FFF, buffer);
    AppendSizeWords(0x8000, buffer);
    AppendSizeLong(51, buffer);
    EXPECT_EQ(buffer.Words, (Words{0x7FFF, 0x8000, 0x8000, 0x8000, 0x0033}));
}

TEST(WordConversionsTest, TextToWordsPadsWithNuls) {
    int32_t count = 0;
    // Characters pack low byte first, so "AB" is 0x4241; an even-length text gets a whole NUL
    // word, while "ABC" puts its NUL in the high byte of the second word, and count is the number
    // of words.
    EXPECT_EQ(TextToWords("AB", count, false, false), (Words{0x4241, 0x0000}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TextToWords("ABC", count, false, false), (Words{0x4241, 0x0043}));
    EXPECT_EQ(count, 2);
    // With the last flag set, 80 characters give exactly 40 words, with no NUL word added.
    EXPECT_EQ(TextToWords(std::string(80, 'x'), count, false, true).size(), 40u);
    EXPECT_EQ(count, 40);
    // Scrambling leaves the NULs that end the text.
    const Words scrambled = TextToWords("AB", count, true, false);
    // The mask turns BytesToWord's signed result into the unsigned value held in the word vector.
    EXPECT_EQ(scrambled[0], BytesToWord(ScrambleStringChar('A'), ScrambleStringChar('B')) & 0xFFFF);
    EXPECT_EQ(scrambled[1], 0);
}

TEST(WordConversionsTest, FileNumberFromName) {
    // The digits right before the extension give the number; a name without digits gives 0 and a
    // name without an extension gives -1, while the dot in the folder name "v1.2" is not taken for
    // an extension.
    EXPECT_EQ(FileNumberFromName("import\\sound12.wav"), 12);
    EXPECT_EQ(FileNumberFromName("a.b"), 0);
    EXPECT_EQ(FileNumberFromName("import\\noextension"), -1);
    EXPECT_EQ(FileNumberFromName("v1.2\\track07.mp3"), 7);
}

TEST_F(CommandEncodingTest, EveryArgumentFormEncodes) {
    struct Case {
        const char* name;
        const char* args;
        Words words;
    };
    // A packed byte array is a count byte followed by the bytes, paired into words: 7,1,2,3 gives
    // bytes 3,1,2,3, so 0x0103 and 0x0302, while nybbles put two values in a byte, so 1,2,3 gives
    // 3, 0x21, 0x03. Long values go low word first, and the long TriggerGroup form writes every
    // value that way, so $10000 becomes 0, 1. "Extra five" encodes as 0x8005, with the 0x8000 bit
    // set on 5, and both "ignore" and "*" give 0xFFFF.
    const std::vector<Case> cases = {
        {"TWordLong=", "5,65536", {100 * 256 + 3, 5, 0, 1}},
        {"TWordLong=", "-1,$12345678", {100 * 256 + 3, 0xFFFF, 0x5678, 0x1234}},
        {"TBytes=", "7,1,2,3", {101 * 256 + 3, 7, 0x0103, 0x0302}},
        {"TBytes=", "7,$FF,#ff, 0", {101 * 256 + 3, 7, 0xFF03, 0x00FF}},
        {"TBytes=", "7", {101 * 256 + 1, 7}}, // an empty packed array writes no count either
        {"TNybbles=", "7,1,2,3", {102 * 256 + 3, 7, 0x2103, 0x0003}},
        {"TArray=", "1", {103 * 256 + 1, 1}},
        {"TArray=", "1,2,$FFFF", {103 * 256 + 3, 1, 2, 0xFFFF}},
        {"TLongs=", "1,65537,-1", {105 * 256 + 5, 1, 1, 1, 0xFFFF, 0xFFFF}},
        {"TString=", "Big Key,2", {106 * 256 + 2, 2, 2}},
        {"TString=", "ignore,2", {106 * 256 + 2, 0xFFFF, 2}},
        {"TString=", "*,2", {106 * 256 + 2, 0xFFFF, 2}},
        {"TString=", "Extra five,2", {106 * 256 + 2, 0x8005, 2}},
        {"TSlot=", "lara", {107 * 256 + 1, 0}},
        {"TSlot=", "40", {107 * 256 + 1, 40}},
        {"TSlot=", "$10", {107 * 256 + 1, 16}},
        {"TImport=", "-1", {108 * 256 + 1, 0xFFFF}},
        {"TInteger=", "-2,1", {109 * 256 + 2, 0xFFFE, 1}},
        // The enemy command may leave out its last argument.
        {"Enemy=", "LARA,1,2,3,4,5", {22 * 256 + 7, 0, 1, 2, 3, 4, 5, 0xFFFF}},
        // Trigger groups whose values fit 16 bits take the short form of type 46.
        {"TriggerGroup=", "1,2,$3FFF", {46 * 256 + 3, 1, 2, 0x3FFF}},
        {"TriggerGroup=", "1,$10000,3", {21 * 256 + 6, 1, 0, 0, 1, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.args);
        Words words;
        EXPECT_TRUE(Encode(c.name, c.args, words)) << AllMessages();
        EXPECT_EQ(words, c.words);
    }
    // Successful encodings add no error to the message list.
    EXPECT_EQ(ErrorCount(), 0u);
}

TEST_F(CommandEncodingTest, BadArgumentsFailWithTheirMessage) {
    // manyBytes has 257 values, so TBytes gets 256 array bytes after its leading word; manyWords
    // has 256, so TArray gets 255 after its own.
    std::string manyBytes = "1";
    std::string manyWords = "1";
    for (int i = 0; i < 256; ++i) manyBytes += ",1";
    for (int i = 0; i < 255; ++i) manyWords += ",1";
    struct Case {
        const char* name;
        std::string args;
        std::string messageStart;
    };
    // Positions in the messages count arguments from 1, so "2" is the first value after the
    // leading word.
    const std::vector<Case> cases = {
        {"TTwoWords=", "1,2,3", GetUiText(350) + "TTwoWords="},
        {"TTwoWords=", "1", GetUiText(350) + "TTwoWords="},
        {"TWordLong=", "1", GetUiText(350) + "TWordLong="},
        {"TBytes=", "7,256", GetUiText(569, "256", "2")},
        {"TBytes=", "7,x", GetUiText(568, "2")},
        {"TBytes=", "7,1,$G1", GetUiText(567, "3")},
        {"TBytes=", "7,-1", GetUiText(569, "-1", "2")},
        {"TNybbles=", "7,16", GetUiText(570, "16", "2")},
        {"TBytes=", manyBytes, GetUiText(730, "TBytes=", "256")},
        {"TArray=", manyWords, GetUiText(571)},
        {"TTwoWords=", "1,nosuchname", GetUiText(572, "2", "TTwoWords=")},
        {"TImport=", "3", GetUiText(573, "1", "TImport=")},
        {"TSlot=", "NOBODY", GetUiText(574, "NOBODY", "TSlot=")},
        {"TString=", "No such string,1", "ERROR in command: TString="},
        {"Plugin=", "1,Big Key,Big Key", "ERROR: plugin name requires to be an extra qv string"},
        {"Darkness=", "maybe", GetUiText(566, "Darkness=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + c.args.substr(0, 40));
        Words words;
        EXPECT_FALSE(Encode(c.name, c.args, words));
        // Only the start of the message is compared, since some messages add details after it.
        EXPECT_EQ(LastMessage().substr(0, c.messageStart.size()), c.messageStart);
        EXPECT_TRUE(Messages().back().IsError);
        // Every failure carries the line number that Encode passes.
        EXPECT_EQ(Messages().back().Line, 12);
    }
}

TEST_F(CommandEncodingTest, TypeCodeAboveAByteIsAnError) {
    // 300 does not fit in the high byte of the first word (code times 256), so encoding refuses
    // it.
    State().NewCommands.Commands[static_cast<size_t>(Index("TTwoWords="))].Code = 300;
    Words words;
    EXPECT_FALSE(Encode("TTwoWords=", "1,2", words));
    EXPECT_EQ(LastMessage(), GetUiText(731, "300", "TTwoWords="));
}

TEST_F(CommandEncodingTest, SwitchCommandsGiveTheirValueWithoutWords) {
    BuildRepeatTable(encoder);
    // Starts non-empty so that the check below shows the buffer came back empty.
    Words words{1};
    bool value = false;
    ASSERT_TRUE(Encode("Darkness=", "enabled", words, &value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(words.empty());
    // A second use in the same section is a repeat even with a different value; the message names
    // the command and the arguments that key it.
    EXPECT_FALSE(Encode("Darkness=", "DISABLED", words, &value));
    EXPECT_EQ(LastMessage(), GetUiText(564, "Darkness=", "0, ..."));
    // A new section starts with an empty repeat table.
    BuildRepeatTable(encoder);
    ASSERT_TRUE(Encode("Darkness=", "DISABLED", words, &value));
    EXPECT_FALSE(value);
}

TEST_F(CommandEncodingTest, RepeatsAreCheckedByTheKeysOfTheTypeCode) {
    struct Step {
        const char* name;
        const char* args;
        bool passes;
    };
    // All steps run in one section, so each accepted step counts as a use for the steps after it.
    const std::vector<Step> steps = {
        {"LaraStart=", "1,2,3", true},  // whole section
        {"LaraStart=", "4,5,6", false}, //   other arguments do not help
        {"TTwoWords=", "1,2", true},    // keyed by the first argument
        {"TTwoWords=", "2,2", true},    //
        {"TTwoWords=", "1,3", false},   //
        {"KeyAssign=", "1,5", true},    // type 31: one use per second argument
        {"KeyAssign=", "2,6", true},    //
        {"KeyAssign=", "3,5", false},   //
        {"Setup=", "1,2", true},        // type 27: keyed by the first two
        {"Setup=", "1,3", true},        //
        {"Setup=", "1,2,9", false},     //
        {"StartSound=", "1,1", true},   // type 10 repeats freely
        {"StartSound=", "1,1", true},   //
    };
    BuildRepeatTable(encoder);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + step.args);
        Words words;
        EXPECT_EQ(Encode(step.name, step.args, words), step.passes) << AllMessages();
        if (!step.passes) {
            EXPECT_EQ(LastMessage().substr(0, UiStart(564).size()), UiStart(564));
        }
    }
    // The repeat message lists the keying arguments, here Setup's first two, followed by "...".
    EXPECT_EQ(LastMessage(), GetUiText(564, "Setup=", "1, 2, ..."));
}

TEST_F(CommandEncodingTest, ExportedTriggerIdsTakeThePluginsScriptId) {
    // The plugin id table and the declarations spell the name in different cases, and the lookup
    // below still finds the plugin.
    BuildState().PluginIdTable = {{"Plugin_Lights", 5}};
    State().Plugins.Declarations.Entries = {{"plugin_lights", 2}};
    Words words;
    ASSERT_TRUE(Encode("TriggerGroup=", "1,$50010,7,8,$50020,9", words)) << AllMessages();
    // In the long form each value is a low word then a high word; $50010 has high word 5, the
    // plugin id, which the encoder replaces with the declaration's script id 2, giving 0x10, 2,
    // and the same happens for $50020.
    EXPECT_EQ(words, (Words{21 * 256 + 12, 1, 0, 0x10, 2, 7, 0, 8, 0, 0x20, 2, 9, 0}));
    EXPECT_NE(BuildState().BuildLogText.find("From id 5 (Plugin_Lights) to scritp-id 2"), std::string::npos);

    // With no declaration the exported id cannot be mapped, and the whole command fails.
    State().Plugins.Declarations.Entries.clear();
    EXPECT_FALSE(Encode("TriggerGroup=", "1,$50010,7", words));
    EXPECT_EQ(LastMessage(),
              "ERROR: found exported trigger using a plugin that is currently missing in Plugin "
              "commands: not found Plugin_Lights plugin");
}

TEST_F(CommandEncodingTest, ImportCommandReadsAFileOfTheFolderAndAddsNoWords) {
    dir.Write("trle/import/sound12.wav", "abc");
    Words words{1};
    // Spaces around the path are trimmed, and the path is taken relative to the trle folder, where
    // the file was written.
    ASSERT_TRUE(Encode("ImportFile=", "3, import\\sound12.wav ,7,1", words)) << AllMessages();
    // The command only fills the encoder's import table.
    EXPECT_TRUE(words.empty());
    ASSERT_EQ(encoder.ImportedFileTable.size(), 1u);
    const ImportedFile& file = encoder.ImportedFileTable[0];
    EXPECT_EQ(file.Id, 3);
    EXPECT_EQ(file.Extra, 7);
    EXPECT_EQ(file.Mode, 1);
    EXPECT_EQ(file.FileNumber, 12);
    EXPECT_EQ(file.Size, 3);
    EXPECT_EQ(file.Bytes, "abc");
    // The stored name is 80 bytes long: the 18-character path, a NUL and 61 spaces of padding.
    EXPECT_EQ(file.Name, std::string("import\\sound12.wav") + '\0' + std::string(80 - 19, ' '));

    // An import argument may now name it.
    ASSERT_TRUE(Encode("TImport=", "3", words)) << AllMessages();
    EXPECT_EQ(words, (Words{108 * 256 + 1, 3}));
}

TEST_F(CommandEncodingTest, ImportCommandRefusesFilesOutsideTheFolderAndBadModes) {
    dir.Write("outside.wav", "secret");
    dir.Write("trle/import/a.wav", "abc");
    struct Case {
        const char* args;
        std::string message;
    };
    // Paths that leave the folder, absolute paths and drive-letter paths all get the same message;
    // a missing file and the bare folder name get another, and modes 3 and -1 a third.
    const std::vector<Case> cases = {
        {"1,..\\outside.wav,0,1", GetUiText(734, "..\\outside.wav", "ImportFile=")},
        {"1,import/../../outside.wav,0,1", GetUiText(734, "import/../../outside.wav", "ImportFile=")},
        {"1,/etc/hostname,0,1", GetUiText(734, "/etc/hostname", "ImportFile=")},
        {"1,C:\\outside.wav,0,1", GetUiText(734, "C:\\outside.wav", "ImportFile=")},
        {"1,import\\missing.wav,0,1", GetUiText(575, "import\\missing.wav", "ImportFile=")},
        {"1,import,0,1", GetUiText(575, "import", "ImportFile=")},
        {"1,import\\a.wav,0,3", GetUiText(733, "3", "ImportFile=")},
        {"1,import\\a.wav,0,-1", GetUiText(733, "-1", "ImportFile=")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Words words;
        EXPECT_FALSE(Encode("ImportFile=", c.args, words));
        EXPECT_EQ(LastMessage(), c.message);
    }
    // No failing case leaves an entry behind in the import table.
    EXPECT_TRUE(encoder.ImportedFileTable.empty());
}

} // namespace
