/*
 * Tests the shared text helpers for paths, URLs, script lines, character classes and number and
 * size formatting. Most tests are tables of inputs with expected outputs, run in a loop with
 * SCOPED_TRACE or a streamed message that names the failing input. Path splitting accepts both
 * backslash and slash separators. Positions in the line, word and quote readers are 1-based and
 * are moved in place. Several rows pin down edge behaviour, such as a dot inside a folder name
 * being taken as the start of the extension.
 */
#include "shared/path_text.h"

#include <gtest/gtest.h>
#include <set>

using namespace std::string_literals;

// Each row gives a path with its name, folder, extension, path without extension and bare name.
// Name and folder split at the last separator, and the folder loses a trailing separator unless it
// is the root "/". The extension starts at the last dot anywhere in the path, so
// "C:\my.folder\readme" gives ".folder\readme" and RemoveExtension cuts there too. The bare name
// still looks only after the last separator.
TEST(PathText, PartsOfPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* extension;
        const char* withoutExtension;
        const char* bare;
    };
    const Case cases[] = {
        {"C:\\TRLE\\script\\script.txt", "script.txt", "C:\\TRLE\\script", ".txt", "C:\\TRLE\\script\\script",
         "script"},
        {"C:\\level.tr4", "level.tr4", "C:", ".tr4", "C:\\level", "level"},
        {"C:x.txt", "x.txt", "", ".txt", "C:x", "x"},
        {"C:\\my.folder\\readme", "readme", "C:\\my.folder", ".folder\\readme", "C:\\my", "readme"},
        {"C:\\data\\", "", "C:\\data", "", "C:\\data\\", ""},
        {"readme", "readme", "", "", "readme", "readme"},
        {"a.b.c", "a.b.c", "", ".c", "a.b", "a.b"},
        // Linux paths work as well; a file in the root keeps the root as its folder.
        {"/home/me/trle/Level.TR4", "Level.TR4", "/home/me/trle", ".TR4", "/home/me/trle/Level", "Level"},
        {"/a.txt", "a.txt", "/", ".txt", "/a", "a"},
        {"", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileFolder(c.path), c.folder);
        EXPECT_EQ(GetExtension(c.path), c.extension);
        EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension);
        EXPECT_EQ(GetBareFileName(c.path), c.bare);
    }
}

TEST(PathText, ReplaceExtensionAndUrlParts) {
    // ReplaceExtension follows the same last-dot rule: a dot in a folder drops the rest of the
    // path, turning "C:\my.folder\a" into "C:\my.dat". A path with no dot is returned unchanged
    // rather than gaining the extension.
    EXPECT_EQ(ReplaceExtension("a.txt", ".dat"), "a.dat");
    EXPECT_EQ(ReplaceExtension("C:\\x\\a", ".dat"), "C:\\x\\a");
    EXPECT_EQ(ReplaceExtension("C:\\my.folder\\a", ".dat"), "C:\\my.dat");

    // GetLastPathPart splits at the last slash or backslash, whichever comes later. Text without
    // any separator is returned whole.
    EXPECT_EQ(GetLastPathPart("http://host/dir/file.zip"), "file.zip");
    EXPECT_EQ(GetLastPathPart("C:\\dir/mixed\\last"), "last");
    EXPECT_EQ(GetLastPathPart("plain"), "plain");
    // RemoveLastUrlPart cuts at the last "/" and gives empty text when there is none. A trailing
    // "/" therefore removes only itself.
    EXPECT_EQ(RemoveLastUrlPart("abc"), "");
    EXPECT_EQ(RemoveLastUrlPart("a/b/"), "a/b");
    EXPECT_EQ(RemoveLastUrlPart("http://host/dir/file.zip"), "http://host/dir");
}

TEST(PathText, JoinPathKeepsTheFolderStyle) {
    // The separator added follows the folder's style. A backslash anywhere, or no slash at all as
    // in "data", gives "\", otherwise "/". A folder already ending in a separator gets none added.
    EXPECT_EQ(JoinPath("C:\\TRLE", "script.txt"), "C:\\TRLE\\script.txt");
    EXPECT_EQ(JoinPath("/home/me", "script.txt"), "/home/me/script.txt");
    EXPECT_EQ(JoinPath("/home/me/", "x"), "/home/me/x");
    EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
    EXPECT_EQ(JoinPath("/home\\mixed", "x"), "/home\\mixed\\x"); // any "\" makes it a Windows path
    EXPECT_EQ(JoinPath("data", "x"), "data\\x");
}

TEST(PathText, CharacterClasses) {
    struct Case {
        std::string ch;
        bool identifier;
        bool word;
        bool wordWithUnderscore;
    };
    // Identifier characters are letters, digits and "_". IsWordChar takes letters and digits and
    // admits "_" only when its flag is true. Empty text belongs to no class.
    const Case cases[] = {
        {"a", true, true, true},       {"Z", true, true, true},    {"z", true, true, true},
        {"5", true, true, true},       {"_", true, false, true},   {"-", false, false, false},
        {" ", false, false, false},    {"[", false, false, false}, {"{", false, false, false},
        {"\xE9", true, true, true},    // é sorts with e, between A and Z
        {"\xD7", false, false, false}, // × is no letter
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(IsIdentifierChar(c.ch), c.identifier);
        EXPECT_EQ(IsWordChar(c.ch, false), c.word);
        EXPECT_EQ(IsWordChar(c.ch, true), c.wordWithUnderscore);
    }
}

TEST(PathText, IsWholeWordAt) {
    struct Case {
        const char* text;
        const char* word;
        long position;
        bool whole;
    };
    // A letter, digit or "_" directly before or after the word makes it not whole, as in "xLevel",
    // "Level_2" and "Level2". Punctuation, a blank or the text's ends bound a whole word.
    const Case cases[] = {
        {"xLevel", "Level", 2, false}, {"Level_2", "Level", 1, false}, {"(Level)", "Level", 2, true},
        {"Level", "Level", 1, true},   {"a Level", "Level", 3, true},  {"Level2", "Level", 1, false},
        {"ab", "Level", 9, true}, // nothing can be read around it
    };
    for (const auto& c : cases) EXPECT_EQ(IsWholeWordAt(c.text, c.word, c.position), c.whole) << c.text;
}

TEST(PathText, IsHexText) {
    const std::pair<std::string, bool> cases[] = {
        {"00FF", true}, {"abcdef", true}, {"-1F", true},  {"-", true},     {"1-F", false}, {"", false},
        {"G", false},   {"1 2", false},   {"--1", false}, {"\xE4", false}, // ä sorts between A and B but is
                                                                           // no digit
    };
    for (const auto& [text, hex] : cases) EXPECT_EQ(IsHexText(text), hex) << text;
}

TEST(PathText, ReadLineAtWalksLinesAndSkipsBlankOnes) {
    // ReadLineAt reads from a 1-based position up to the next CR or LF. It then moves the position
    // past that line end and any blank lines after it.
    const std::string text = "one\r\n\r\ntwo\nthree";
    long position = 1;
    EXPECT_EQ(ReadLineAt(text, position), "one");
    // From 1 it reads "one", then skips "\r\n\r\n" to land on position 8.
    EXPECT_EQ(position, 8); // on the "t" of two
    EXPECT_EQ(ReadLineAt(text, position), "two");
    EXPECT_EQ(ReadLineAt(text, position), "three");
    EXPECT_EQ(position, static_cast<long>(text.size()) + 1);
    EXPECT_EQ(ReadLineAt(text, position), ""); // past the end: stays
    EXPECT_EQ(position, static_cast<long>(text.size()) + 1);
    // Starting inside a line reads only the rest of it, so position 3 gives "e".
    position = 3;
    EXPECT_EQ(ReadLineAt(text, position), "e");
}

TEST(PathText, GetValueAfterKey) {
    // The key is found without regard to case. The value stops at the line end and is trimmed of
    // blanks on both sides, and a missing key gives empty text.
    const std::string text = "Name=x\r\nVERSION=  1.2.3  \r\nOther=y";
    EXPECT_EQ(GetValueAfterKey(text, "version="), "1.2.3");
    EXPECT_EQ(GetValueAfterKey(text, "Other="), "y");
    EXPECT_EQ(GetValueAfterKey(text, "missing"), "");
}

TEST(PathText, ReadQuotedString) {
    struct Case {
        std::string text;
        long start;
        std::string result;
        long position;
    };
    // The position is moved whatever is found. On success it goes after the closing quote. When
    // the quote is unclosed it goes after the opening quote. When no quote follows the start it
    // becomes the length plus two: 5 for the three-character "abc".
    const Case cases[] = {
        {R"(a "bc" d)", 1, "bc", 7}, {R"(a "" d)", 1, "", 5}, // an empty pair: after the second quote
        {R"(ab"cd)", 1, "", 4},                               // unclosed: after the opening quote
        {R"(abc")", 1, "", 5},                                // the quote is the last character
        {"abc", 1, "", 5},                                    // no quote at all
        {R"("x" "y")", 4, "y", 8},                            // the search starts at the position
        {R"("x")", 9, "", 5},                                 // a position past the end
    };
    for (const auto& c : cases) {
        long position = c.start;
        EXPECT_EQ(ReadQuotedString(c.text, position), c.result) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
}

TEST(PathText, CleanScriptLine) {
    struct Case {
        std::string line;
        bool keepComments;
        std::string result;
    };
    // A ";" always starts a comment, and "//" does only when keepComments is false. TABs and CR LF
    // pairs become blanks, runs of blanks shrink to one, and both ends are trimmed.
    const Case cases[] = {
        {"  A=1 ; note // x", false, "A=1"},
        {"A=1 // x", false, "A=1"},
        {"A=1 // x", true, "A=1 // x"},
        {"A=1 // x ; y", false, "A=1 // x"}, // a ";" anywhere wins over an earlier "//"
        {"\tA = \t 1,\r\n2  ", false, "A = 1, 2"},
        {"A\rB\nC", false, "A\rB\nC"}, // a lone CR or LF stays
        {"; only a comment", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanScriptLine(c.line, c.keepComments), c.result) << c.line;
}

TEST(PathText, SmallTextOperations) {
    // Each listed separator or punctuation character becomes one blank, while "." and "," stay.
    EXPECT_EQ(BlankSpecialChars("a/b\\c<d>e:f?g|h'i(j)k[l]m=n-o\"p\tq\rr\ns.t,u"),
              "a b c d e f g h i j k l m n o p q r s.t,u");

    // SplitAtFirst splits only at the first separator, which may be several characters long. The
    // rest stays whole in the second part, and count tells how many parts were filled.
    int count = 0;
    auto parts = SplitAtFirst("a=b=c", "=", count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(parts, (std::array<std::string, 3>{"a", "b=c", ""}));
    parts = SplitAtFirst("abc", "=", count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(parts, (std::array<std::string, 3>{"abc", "", ""}));
    parts = SplitAtFirst("key::value", "::", count);
    EXPECT_EQ(parts[1], "value");

    // TrimNulls strips NULs and blanks from both ends, while CutAtNul keeps only what comes before
    // the first NUL.
    EXPECT_EQ(TrimNulls("\0 name \0\0"s), "name");
    EXPECT_EQ(TrimNulls("\0\0"s), "");
    EXPECT_EQ(CutAtNul("abc\0def"s), "abc");
    EXPECT_EQ(CutAtNul("abc"), "abc");
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    // Only spaces are trimmed; a TAB stays.
    EXPECT_EQ(TrimBlanks("\ta "), "\ta");

    // The prefix is compared without regard to ASCII case, and an empty prefix always matches.
    EXPECT_TRUE(StartsWithText("LEVEL= x", "level="));
    EXPECT_TRUE(StartsWithText("abc", ""));
    EXPECT_FALSE(StartsWithText("ab", "abc"));
    EXPECT_FALSE(StartsWithText("\xE9t\xE9", "ete")); // accents count

    // Each character is followed by a NUL byte, doubling the length.
    EXPECT_EQ(WidenText("ab"), "a\0b\0"s);
    EXPECT_EQ(WidenText(""), "");
}

TEST(PathText, SplittingAndReplacing) {
    // SplitText keeps empty fields, a trailing one included, and empty input gives one empty
    // field. SplitAtBlanks drops them.
    EXPECT_EQ(SplitText("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(SplitText("", ','), (std::vector<std::string_view>{""}));
    EXPECT_EQ(SplitAtBlanks("  one two   three "), (std::vector<std::string>{"one", "two", "three"}));
    // One pass: what was put in is never looked at again.
    EXPECT_EQ(ReplaceText("aXbX", "X", "XX"), "aXXbXX");
    EXPECT_EQ(ReplaceText("~1 and ~12", "~1", "~2"), "~2 and ~22");
    // An empty search text leaves the text unchanged rather than looping.
    EXPECT_EQ(ReplaceText("abc", "", "z"), "abc");
}

TEST(PathText, NumbersAndWidths) {
    // HexPadded writes the value's 32-bit pattern in upper-case hex, zero-padded on the left and
    // cut to its last width digits. 4660 is 0x1234, so width 2 gives "34", and width 0 gives empty
    // text.
    EXPECT_EQ(HexPadded(255, 4), "00FF");
    EXPECT_EQ(HexPadded(-1, 4), "FFFF");
    EXPECT_EQ(HexPadded(-1, 10), "00FFFFFFFF");
    EXPECT_EQ(HexPadded(4660, 2), "34");
    EXPECT_EQ(HexPadded(0, 1), "0");
    EXPECT_EQ(HexPadded(0xABC, 0), "");

    // Only the low 16 bits are kept: 70000 - 65536 = 4464, and -32768 reads as 32768.
    EXPECT_EQ(ToUnsignedWord(-1), 65535);
    EXPECT_EQ(ToUnsignedWord(70000), 4464);
    EXPECT_EQ(ToUnsignedWord(-32768), 32768);

    // Zero padding goes after the sign and blank padding before it. A number longer than the width
    // is never cut.
    EXPECT_EQ(PadNumber(7, 3, true), "007");
    EXPECT_EQ(PadNumber(7, 3, false), "  7");
    EXPECT_EQ(PadNumber(40506, 3, true), "40506");
    EXPECT_EQ(PadNumber(-7, 4, false), "  -7");
    EXPECT_EQ(PadNumber(-7, 4, true), "-007");
    EXPECT_EQ(PadNumber(12, 0, false), "12");
}

TEST(PathText, FixedWidthText) {
    struct Case {
        std::string text;
        int width;
        char fill;
        std::string result;
    };
    // The text is padded with blanks or cut to width, and then each pair of blanks becomes two
    // fill characters, left to right. "ab" at 7 becomes "ab" plus five blanks, giving "ab.... ",
    // while a single blank as in "a b" stays.
    const Case cases[] = {
        {"ab", 6, '.', "ab...."},   {"ab", 7, '.', "ab.... "}, {"", 3, ' ', "   "}, {"abcdef", 3, ' ', "abc"},
        {"a  b", 6, '.', "a..b.."}, {"a b", 5, '.', "a b.."},  {"", 2, '.', ".."},  {"x", 0, '.', ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedWidthText(c.text, c.width, c.fill), c.result) << c.text << " at " << c.width;
    }
}

TEST(PathText, SizeToText) {
    struct Case {
        double bytes;
        bool bytesWord;
        const char* text;
    };
    // Sizes up to 1024 stay in bytes, with " bytes" added only when bytesWord is set. Larger sizes
    // up to 1048576 show whole Kb rounded down, so 2047 gives "1 Kb". Above that, Mb and then Gb
    // get one decimal, and Gb is the largest unit.
    const Case cases[] = {
        {0, true, "0 bytes"},
        {1024, false, "1024"},
        {1024, true, "1024 bytes"},
        {1536, false, "1 Kb"},
        {2047, true, "1 Kb"},
        {2048, true, "2 Kb"},
        {1048576, false, "1024 Kb"},
        {1572864, false, "1.5 Mb"},
        {1048577, false, "1.0 Mb"},
        {3221225472.0, false, "3.0 Gb"},
        {1.25 * 1073741824.0, false, "1.2 Gb"}, // an exact half goes to the even digit
        {1.75 * 1073741824.0, false, "1.8 Gb"},
        {1000.0 * 1073741824.0, false, "1000.0 Gb"},
    };
    for (const auto& c : cases) EXPECT_EQ(SizeToText(c.bytes, c.bytesWord), c.text) << c.bytes;
}

TEST(PathText, RandomIntegerStaysInRangeAndVaries) {
    // A bound of 1 or less always gives 0.
    EXPECT_EQ(RandomInteger(0), 0);
    EXPECT_EQ(RandomInteger(-5), 0);
    EXPECT_EQ(RandomInteger(1), 0);
    std::set<int> seen;
    // With 2000 draws from 0 to 4, every value is expected to appear at least once.
    for (int k = 0; k < 2000; ++k) {
        const int v = RandomInteger(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    // Calls in quick succession still differ: the generator is not reseeded from the clock.
    std::set<int> quick;
    for (int k = 0; k < 50; ++k) quick.insert(RandomInteger(30000));
    EXPECT_GT(quick.size(), 40u);
}
