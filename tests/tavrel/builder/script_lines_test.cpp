// Arguments, numbers, names, string references and binary strings of script lines.
#include "script_folder.h"
#include "shared/file_ops.h"
#include "tavrel/builder/binary_strings.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/script_lines.h"

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

class ScriptLinesTest : public ScriptFolderTest {};

// One ParseNumericArgument case: the text, the field width in bytes, the expected value, and the
// UI text number of the one expected error message, where 0 means no message.
struct NumberCase {
    const char* text;
    int width;
    int32_t value;
    int message; // 0: no error
};

// The grammar these cases show: $ and # start hex, and + and - join pieces. A piece missing after
// an operator repeats the one before, so "5+" gives 10 and "5-" gives 0. Halves go to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. One byte takes -256 to 255 and two bytes take -65536 to
// 65535. Text 268 follows bad hex, 269 an unknown name and 270 a value out of range.
TEST_F(ScriptLinesTest, NumberGrammarAndRangeChecks) {
    const NumberCase cases[] = {
        {"$1F", 1, 31, 0},        {"#1f", 1, 31, 0},       {"31", 1, 31, 0},     {"-5", 4, -5, 0},
        {"5-", 4, 0, 0},          {"5+", 4, 10, 0},        {"2+-3", 4, 1, 0},    {"10-2-3", 4, 5, 0},
        {"1+2+3", 4, 6, 0},       {"$FFFFFFFF", 4, -1, 0}, {" 7 + 1 ", 1, 8, 0}, {"2.5", 4, 2, 0},
        {"3.5", 4, 4, 0},         {"255", 1, 255, 0},      {"-256", 1, -256, 0}, {"65535", 2, 65535, 0},
        {"-65536", 2, -65536, 0}, {"256", 1, 0, 270},      {"-257", 1, 0, 270},  {"$", 4, 0, 268},
        {"#G1", 4, 0, 268},       {"$1G", 4, 0, 268},      {"$-1", 4, 0, 268},   {"NoSuchName", 4, 0, 269},
        // Only the total has to fit a 4-byte field.
        {"-2147483648", 4, INT32_MIN, 0}, {"2147483648-1", 4, INT32_MAX, 0}, {"2147483648", 4, 0, 270},
        {"-2147483649", 4, 0, 270},       {"99999999999999-99999999999999", 4, 0, 270},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Messages pile up across cases, so the list is cleared here; otherwise the size check
        // below would count the messages of earlier cases too.
        BuildState().BuildMessageList.clear();
        bool error = false;
        // The last argument false asks for messages. The next test shows that true parses quietly.
        EXPECT_EQ(ParseNumericArgument(c.text, c.width, error, false), c.value);
        EXPECT_EQ(error, c.message != 0);
        if (c.message != 0) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_TRUE(HasMessage(UiStart(c.message), true)) << AllMessages();
        } else {
            EXPECT_TRUE(Messages().empty()) << AllMessages();
        }
    }
}

TEST_F(ScriptLinesTest, RangeMessageNamesTheLastPieceAndQuietModeStaysSilent) {
    bool error = false;
    // 200+100 makes 300, which is over the one-byte limit of 255, so the result is 0 and the
    // message quotes only the last piece, "100".
    EXPECT_EQ(ParseNumericArgument("200+100", 1, error, false), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, GetUiText(270, "100"));

    BuildState().BuildMessageList.clear();
    error = false;
    // In quiet mode, bad hex, a range overflow and an unknown name all return without setting
    // error and without adding a message.
    EXPECT_EQ(ParseNumericArgument("$G", 4, error, true), 0);
    EXPECT_EQ(ParseNumericArgument("999", 1, error, true), 0);
    EXPECT_EQ(ParseNumericArgument("4+Unknown", 4, error, true), 8)
        << "an unknown name repeats the piece before";
    EXPECT_FALSE(error);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ScriptLinesTest, SplitCommandLineAndArgumentErrors) {
    std::string command;
    // SplitCommandLine strips the trailing CR from the line itself. It keeps the command with its
    // '=' and trims the spaces around each argument.
    std::string line = "Fog= 1 , 2,3\r";
    EXPECT_EQ(SplitCommandLine(line, command), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(command, "Fog=");
    EXPECT_EQ(line, "Fog= 1 , 2,3");
    line = "Cut=";
    EXPECT_TRUE(SplitCommandLine(line, command).empty());
    // A line without '=' gives no arguments and an empty command.
    line = "no equals here";
    EXPECT_TRUE(SplitCommandLine(line, command).empty());
    EXPECT_EQ(command, "");

    line = "Layer1=1,,3";
    const std::vector<std::string> args = SplitCommandLine(line, command);
    bool error = false;
    // Index 1 is the empty middle argument. Message 664 counts positions from one, so it names
    // "2".
    EXPECT_EQ(ParseArgumentAt(args, 1, 1, error, false), 0);
    EXPECT_TRUE(error);
    EXPECT_EQ(Messages().back().Text, GetUiText(664, "2"));
    // An index past the last argument gives text 267 instead of 664.
    EXPECT_EQ(ParseArgumentAt(args, 5, 1, error, false), 0);
    EXPECT_EQ(Messages().back().Text, GetUiText(267));
    EXPECT_EQ(ParseArgumentAt(args, 2, 1, error, false), 3);
    EXPECT_FALSE(error);

    const std::vector<std::string> on = {"enabled"};
    // The word is matched without regard to case. Anything but the two words, such as "ON", sets
    // error and adds text 266.
    EXPECT_TRUE(ParseEnabledDisabled(on, error));
    const std::vector<std::string> bad = {"ON"};
    EXPECT_FALSE(ParseEnabledDisabled(bad, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(Messages().back().Text, GetUiText(266));
}

TEST_F(ScriptLinesTest, LogicalLinesJoinContinuationsUnlessACommentComesFirst) {
    // The endings mix CR LF and LF. A trailing '>' continues the logical line onto the next
    // physical line.
    const std::vector<std::string> lines =
        SplitPhysicalLines("Fog=1,2, >\r\n  104\r\nName=a ; b > c\nLast=1 >\n");
    int32_t read = 0;
    int32_t first = 0;
    std::string raw;
    ASSERT_TRUE(ReadLogicalLine(lines, read, raw, first));
    // The space before '>' and the next line's leading spaces are dropped. first holds the
    // one-based number of the logical line's first physical line.
    EXPECT_EQ(raw, "Fog=1,2,104");
    EXPECT_EQ(first, 1);
    ASSERT_TRUE(ReadLogicalLine(lines, read, raw, first));
    // After ';' the rest is a comment, so a '>' there joins nothing and the text stays as written.
    EXPECT_EQ(raw, "Name=a ; b > c");
    EXPECT_EQ(first, 3);
    ASSERT_TRUE(ReadLogicalLine(lines, read, raw, first));
    // A continuation mark on the last line just ends the logical line, and the next read returns
    // false.
    EXPECT_EQ(raw, "Last=1");
    EXPECT_FALSE(ReadLogicalLine(lines, read, raw, first));
}

TEST_F(ScriptLinesTest, PhysicalLinesEndAtCrLfCrOrLf) {
    // CR LF counts as one ending, so "a\r\r\nb" gives an empty line between a and b. A final
    // ending adds no empty line, and empty text gives no lines.
    const std::pair<std::string_view, std::vector<std::string>> cases[] = {
        {"a\rb\r\nc\n\nd", {"a", "b", "c", "", "d"}},
        {"a\r\r\nb\r", {"a", "", "b"}},
        {"x\ry\rz\n", {"x", "y", "z"}},
        {"\n\r", {"", ""}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SplitPhysicalLines(text), expected) << text;
}

TEST_F(ScriptLinesTest, SymbolsResolveInTheirOrder) {
    // SPEED is both a constant and an object name. DOOR is both an object name and a define for
    // script.txt. PLANT0 sits in two static_types lists at different indexes.
    State().Constants.MnemonicConstantTable = {{"SPEED", 77, "", 0}, {"PLUGCONST", 9, "", 3}};
    State().ObjectsEnums = {{"object_types", {"LARA", "SPEED", "DOOR"}},
                            {"static_types", {"PLANT0", "DOOR"}},
                            {"static_types", {"ROCK", "PLANT1", "PLANT0"}}};
    BuildState().CurrentSourceFile = dir / "trle/script/script.txt";
    BuildState().DefineTable = {
        {500, "MYDEF", "script.txt"}, {600, "OTHER", "inc.txt"}, {1, "door", "script.txt"}};
    // Names match without regard to case, and surrounding spaces are ignored. speed takes the
    // constant 77, not its object index 1. DOOR takes object index 2, not the define 1. plant0
    // takes its index 2 from the later static_types list.
    const std::pair<const char*, int32_t> found[] = {{"speed", 77}, {"DOOR", 2}, {"MYDEF", 500},
                                                     {"plant0", 2}, {"Rock", 0}, {" LARA ", 0}};
    for (const auto& [name, value] : found) {
        int32_t v = -1;
        EXPECT_TRUE(ResolveSymbol(name, v)) << name;
        EXPECT_EQ(v, value) << name;
    }
    int32_t v = 0;
    // Defines are kept per source file, and CurrentSourceFile is script.txt, so OTHER from inc.txt
    // is not found.
    EXPECT_FALSE(ResolveSymbol("OTHER", v)) << "a #DEFINE of another file is not seen";
    BuildState().LastConstantPluginId = 0;
    // Resolving a constant stores that constant's plugin id, 3 here, in LastConstantPluginId.
    EXPECT_TRUE(ResolveSymbol("plugconst", v));
    EXPECT_EQ(BuildState().LastConstantPluginId, 3);

    State().ObjectsEnums.clear();
    EXPECT_FALSE(ResolveSymbol("MYDEF", v)) << "without objects.h only the constants count";
}

TEST_F(ScriptLinesTest, StringReferences) {
    // This reads the fixture's english.txt. Strings 0 to 4 are Level One, Title, Big Key, Gold
    // Piece and Legend Text, and ExtraQV holds index 5.
    ASSERT_TRUE(ReadLanguageTxt(dir / "trle/script/english.txt"));
    BuildState().BuildMessageList.clear();
    EXPECT_EQ(FindStringIndex("big key", false), 2);
    // The second argument allows ExtraQV strings. They are found by "!" and their index or by
    // their text, and the result is 0x8000 plus the index.
    EXPECT_EQ(FindStringIndex("!5", true), 0x8005);
    EXPECT_EQ(FindStringIndex("extra FIVE", true), 0x8005);
    EXPECT_TRUE(Messages().empty()) << AllMessages();

    // With ExtraQV strings not allowed, each reference returns -1 and adds an error. A binary
    // string with a lowercase hex digit fails with text 591.
    const std::pair<const char*, std::string> failures[] = {
        {"!5", "ERROR: you can not use index for extra qv strings in standard (old) script command"},
        {"!x", "ERROR: syntax error, not valid string index"},
        {"Extra five", "ERROR: missing string \"Extra five\"  In file: " + (dir / "trle/script/english.txt")},
        {"&4a", GetUiText(591, "a")},
    };
    for (const auto& [text, message] : failures) {
        EXPECT_EQ(FindStringIndex(text, false), -1) << text;
        EXPECT_EQ(Messages().back().Text, message);
        EXPECT_TRUE(Messages().back().IsError);
    }
    // An ExtraQV index that the file lacks fails even when ExtraQV strings are allowed.
    EXPECT_EQ(FindStringIndex("!7", true), -1);
    EXPECT_EQ(Messages().back().Text, "ERROR: cann't find the extra qv string with index = 7");
}

TEST_F(ScriptLinesTest, EmitValueKeepsTheLowBytes) {
    std::vector<uint8_t> block;
    // The width names are matched without regard to case. db writes the low byte 0x5C, DW writes
    // the two bytes of -1, and DD writes four little-endian bytes.
    EmitValue(block, 0x2A5C, "db");
    EmitValue(block, -1, "DW");
    EmitValue(block, 5, "DD");
    EXPECT_EQ(block, (std::vector<uint8_t>{0x5C, 0xFF, 0xFF, 5, 0, 0, 0}));
}

TEST_F(ScriptLinesTest, BinaryStringChecks) {
    // A lone "&" is a valid empty string. An odd digit count gives 587 before the digits are
    // checked, as "&4G1" shows. A bad digit gives 590, lowercase hex 591, a space 589 and a
    // missing '&' 588.
    const std::pair<const char*, int> cases[] = {{"&", 0},      {"&41420D", 0}, {"&4", 587},
                                                 {"&4G1", 587}, {"&4G", 590},   {"&4a", 591},
                                                 {"& 41", 589}, {"41", 588},    {"&-1", 590}};
    for (const auto& [text, number] : cases) {
        std::string error;
        EXPECT_EQ(CheckBinaryString(text, error), number == 0) << text;
        if (number != 0)
            EXPECT_EQ(error.rfind(UiStart(number), 0), 0u) << text << ": " << error;
        else
            EXPECT_EQ(error, "");
    }
}

TEST_F(ScriptLinesTest, BinaryStringsFromMarkedDocuments) {
    // The bytes between the two "$$$$" markers become '&' followed by two upper-case hex digits
    // per byte: A, B and CR give 41420D.
    const std::string doc = dir.Write("a.doc", std::string("head$$$$AB\r$$$$tail"));
    EXPECT_EQ(CreateBinaryString(doc), "&41420D");
    // Markers written in two-byte characters are found too. The bytes between them, 'A' and 0,
    // become 4100.
    const std::string wide = dir.Write("w.doc", std::string("x$\0$\0$\0$\0A\0$\0$\0$\0$\0", 19));
    EXPECT_EQ(CreateBinaryString(wide), "&4100");
    // In RTF, \'e9 becomes the single byte e9, written with its digits as given. Other control
    // words stay as text, so \par and its space give 5C70617220.
    const std::string rtf = dir.Write("r.RTF", "{\\rtf1 $$$$\\par \\'e9!$$$$}");
    EXPECT_EQ(CreateBinaryString(rtf), "&5C70617220e921");
    // The RTF text up to and including the first marker is saved as quote1.bin in the program
    // folder.
    const std::string quote1 = dir / "program/quote1.bin";
    EXPECT_EQ(ReadWholeFile(quote1), "{\\rtf1 $$$$");
    dir.Write("r2.rtf", "{new $$$$41$$$$}");
    EXPECT_EQ(CreateBinaryString(dir / "r2.rtf"), "&3431");
    EXPECT_EQ(ReadWholeFile(quote1), "{\\rtf1 $$$$") << "an existing side file is kept";

    // An RTF escape that is not hex gives this fixed error text in place of a hex string.
    EXPECT_EQ(CreateBinaryString(dir.Write("bad.rtf", "$$$$\\'zz$$$$")), "&ERROR DECODING RTF FORMAT");
    // A file without markers, or with only the opening marker, gives an empty string and a UI
    // message naming the file (583 and 584).
    EXPECT_EQ(CreateBinaryString(dir.Write("none.doc", "no markers")), "");
    EXPECT_EQ(CreateBinaryString(dir.Write("open.doc", "$$$$ab")), "");
    const std::vector<std::string> shown = ui.Messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], GetUiText(583, dir / "none.doc"));
    EXPECT_EQ(shown[2], GetUiText(584, dir / "open.doc"));
}

} // namespace
