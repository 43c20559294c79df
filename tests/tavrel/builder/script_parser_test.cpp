// The script parser: sections, options, languages, extensions, include files and directives,
// and the classic level commands as exact bytes; the language list read without a parse.
#include "script_folder.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/script_parser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unreadable_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

using namespace tavrel;
using builder_test::ScriptFolderTest;

namespace {

// Parse reads script.txt from the fixture's script folder. Each test writes that file first, often
// through WriteMain, which puts twelve head lines before the given sections.
class ScriptParserTest : public ScriptFolderTest {
  protected:
    bool Parse() { return ParseScriptTxt(ScriptPath()); }
    // The record that the last parse filled, kept in the build state.
    const ScriptRecord& Script() const { return BuildState().Script; }
    // A LoadCamera line with seven zero arguments. kCameraBytes is its expected encoding.
    static constexpr const char* kCamera = "LoadCamera=0,0,0,0,0,0,0\n";
};

using Bytes = std::vector<uint8_t>;
// A lead byte followed by 25 zero bytes.
const Bytes kCameraBytes = {0x91, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Joins the byte vectors in the given order to build an expected level block.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(ScriptParserTest, LevelBlockSortsItemsBeforeCameraAndLevel) {
    // The [Level] section writes Key=2 before Key=1 and puts its camera and Level lines early. The
    // block still puts the keys first in key order, then Layer1, then camera, Level and the
    // closing 0x83.
    WriteMain(std::string("[Title]\nLevel=DATA\\TITLE,104\n") + kCamera +
              "[Level]\nLevel=DATA\\ONE,7\nKey=2,Gold Piece,1,2,3,4,5,-1\nName=Level One\n" + kCamera +
              "Key=1,Big Key,0,0,0,0,0,0\nYoungLara=ENABLED\nLayer1=1,2,3,4\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    ASSERT_EQ(Script().Levels.size(), 2u);
    // The title's block is the camera bytes, then its Level bytes carrying the 104 from its line,
    // then 0x83.
    EXPECT_EQ(Script().Levels[0].ByteBlock, Concat({kCameraBytes, {0x82, 0, 0, 0, 104, 0x83}}));
    // Key=1 and Key=2 differ in their lead byte (0x93 and 0x94). The string becomes its 16-bit
    // index (Big Key is 2, Gold Piece is 3). The six numbers follow as 16-bit little-endian
    // values, with -1 as FF FF.
    const Bytes key1 = {0x93, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes key2 = {0x94, 3, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0xFF, 0xFF};
    const Bytes layer = {0x89, 1, 2, 3, 4};
    EXPECT_EQ(Script().Levels[1].ByteBlock,
              Concat({key1, key2, layer, kCameraBytes, {0x81, 0, 0x09, 0, 1, 7, 0x83}}));
    EXPECT_EQ(Script().LevelPaths, (std::vector<std::string>{"DATA\\TITLE", "DATA\\ONE"}));
    EXPECT_EQ(Script().Levels[1].Name, "Level One");
    // The parse sets the current line back to -1 when it is done.
    EXPECT_EQ(BuildState().CurrentLineNumber, -1);
    EXPECT_EQ(ErrorCount(), 0u);
}

// One level line and the bytes it must add. flags is the 16-bit word that follows 0x81, 0 in the
// Level bytes, low byte first.
struct LineCase {
    const char* line;
    Bytes bytes; // the level's block without LoadCamera, Level and the end
    int32_t flags;
};

TEST_F(ScriptParserTest, ClassicCommandEncodings) {
    // Fmv's second argument 1 sets the high bit, so 3 becomes 0x83. Both AnimatingMIP arguments
    // share one byte. LensFlare divides its first three values by 256 into 16-bit fields (1024
    // gives 4, -512 gives FE FF) and sets flag 0x0800. Mirror stores a 32-bit value and sets
    // 0x2000. NoLevel=ENABLED adds no bytes but sets 0x8000.
    const LineCase cases[] = {
        {"Fmv=3,1", {0x80, 0x83}, 0},
        {"Fmv=3,0", {0x80, 0x03}, 0},
        {"AnimatingMIP=16,15", {0x90, 0xFF}, 0},
        {"LensFlare=1024,-512,256,255,128,0", {0x8D, 4, 0, 0xFE, 0xFF, 1, 0, 255, 128, 0}, 0x0800},
        {"PickupCombo=4,2,Big Key,1,2,3,4,5,6", {0xD9, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}, 0},
        {"Mirror=3,$10000", {0x8E, 3, 0, 0, 1, 0}, 0x2000},
        {"Cut=31", {0x84, 31}, 0},
        {"ResidentCut=4,2", {0x88, 2}, 0},
        {"Legend=Legend Text", {0x8C, 4}, 0},
        {"Fog=1,2,3", {0x8F, 1, 2, 3}, 0},
        {"NoLevel=ENABLED", {}, 0x8000},
        {"YoungLara=DISABLED", {}, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        BuildState().BuildMessageList.clear();
        // Name is string 0, and Level=X,1 gives the fixed tail below, so only the tested line
        // changes the block.
        WriteMain(std::string("[Level]\nName=Level One\n") + c.line + "\n" + kCamera + "Level=X,1\n");
        ASSERT_TRUE(Parse()) << AllMessages();
        const Bytes tail = {
            0x81, 0, static_cast<uint8_t>(c.flags & 0xFF), static_cast<uint8_t>(c.flags >> 8), 0, 1, 0x83};
        EXPECT_EQ(Script().Levels[0].ByteBlock, Concat({c.bytes, kCameraBytes, tail}));
    }
    // ResetHUB=1 puts its two bytes after the camera bytes and sets the flag word to 0x0400.
    WriteMain(std::string("[Level]\nName=Level One\nResetHUB=1\n") + kCamera + "Level=X,1\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    EXPECT_EQ(Script().Levels[0].ByteBlock, Concat({kCameraBytes, {0x92, 1, 0x81, 0, 0, 0x04, 0, 1, 0x83}}))
        << "ResetHUB sorts after LoadCamera";
}

struct FailureCase {
    const char* line;
    std::string message;
};

TEST_F(ScriptParserTest, ClassicCommandErrorsStopTheParse) {
    // Each line comes after Level=, so it fails while the level is encoded. All of these stop the
    // parse: Key above 12, PickupCombo above 4, a KeyCombo second argument of 3, a short Fog, a
    // one-argument Fmv, Cut above 31, an unknown YoungLara word and an unknown string.
    const FailureCase cases[] = {
        {"AnimatingMIP=17,0", "ERROR: first argument out of range (1-16) in line: AnimatingMIP=17,0"},
        {"AnimatingMIP=1,16", "ERROR: second argument out of range (0-15) in line: AnimatingMIP=1,16"},
        {"Key=13,Big Key,0,0,0,0,0,0", GetUiText(292, "12", "Key=") + "Key=13,Big Key,0,0,0,0,0,0"},
        {"PickupCombo=5,1,Big Key,0,0,0,0,0,0",
         GetUiText(292, "4", "PickupCombo=") + "PickupCombo=5,1,Big Key,0,0,0,0,0,0"},
        {"KeyCombo=1,3,Big Key,0,0,0,0,0,0",
         GetUiText(293, "KeyCombo=") + "KeyCombo=1,3,Big Key,0,0,0,0,0,0"},
        {"Fog=1,2", GetUiText(291, "Fog=") + "Fog=1,2"},
        {"Fmv=1", GetUiText(289) + "Fmv=1"},
        {"Cut=32", "ERROR: value out of range (0-31) for Cut= command in line: Cut=32"},
        {"YoungLara=ON", GetUiText(286) + "YoungLara=ON"},
        {"Key=1,No Such,0,0,0,0,0,0", GetUiText(286) + "Key=1,No Such,0,0,0,0,0,0"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.line);
        BuildState().BuildMessageList.clear();
        WriteMain(std::string("[Level]\nName=Level One\n") + kCamera + "Level=X,1\n" + c.line + "\n");
        EXPECT_FALSE(Parse());
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back().Text, c.message) << AllMessages();
        EXPECT_EQ(Messages().back().Line, 17) << "the line being encoded";
        // A failed parse also writes this line to the build log.
        EXPECT_TRUE(BuildState().BuildLogText.find("FAILED loading script.txt") != std::string::npos);
    }
}

TEST_F(ScriptParserTest, EndOfLevelChecksAndRepeats) {
    // There is no LoadCamera line, so the error ends with the level name. The repeated Cut only
    // warns that the last one counts.
    WriteMain("[Level]\nName=Level One\nCut=1\nCut=2\nLevel=X,1\n");
    EXPECT_FALSE(Parse());
    EXPECT_EQ(Messages().back().Text, GetUiText(295, "LoadCamera") + "Level One'");
    EXPECT_TRUE(
        HasMessage("WARNING: there are 2 instances of command 'Cut' in level 'Level One' . It will be used "
                   "only last instance",
                   false));

    BuildState().BuildMessageList.clear();
    // The first level section ends at the next [Level] without a Level= line. The message counts
    // sections from 0.
    WriteMain(std::string("[Level]\nName=Level One\n") + kCamera + "[Level]\nName=Title\n" + kCamera +
              "Level=X,1\n");
    EXPECT_FALSE(Parse());
    EXPECT_EQ(Messages().back().Text, "ERROR: missing [Level=] command in level section =0");

    BuildState().BuildMessageList.clear();
    // With no Name= line, the missing name is looked up as the string "0".
    WriteMain(std::string("[Level]\n") + kCamera + "Level=X,1\n");
    EXPECT_FALSE(Parse()) << "a level without Name= looks up the string \"0\"";
    EXPECT_TRUE(HasMessage("ERROR: missing string \"0\"", true)) << AllMessages();
}

TEST_F(ScriptParserTest, LevelNameMustFitItsByte) {
    // 300 strings make S299 index 299, which is more than one byte holds, so Name=S299 fails.
    std::string strings = "[Strings]\n";
    for (int i = 0; i < 300; ++i) strings += "S" + std::to_string(i) + "\n";
    WriteLanguage("english.txt", strings + "[PSXStrings]\n[PCStrings]\n");
    WriteMain(std::string("[Level]\nName=S299\nKey=1,S299,0,0,0,0,0,0\n") + kCamera + "Level=X,1\n");
    EXPECT_FALSE(Parse());
    EXPECT_TRUE(HasMessage("ERROR: the string \"S299\" is string number 299", true)) << AllMessages();
}

TEST_F(ScriptParserTest, EqualKeysMoveAsTheExchangeSortMovesThem) {
    // The two Fmv lines sort as equal. The Key moves to the front, taking 15 bytes, and the
    // exchange sort leaves Fmv=2 before Fmv=1, the reverse of the written order.
    WriteMain(std::string("[Level]\nName=Level One\nFmv=1,0\nFmv=2,0\nKey=1,Big Key,0,0,0,0,0,0\n") +
              kCamera + "Level=X,1\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    const Bytes& block = Script().Levels[0].ByteBlock;
    ASSERT_GE(block.size(), 19u);
    EXPECT_EQ(block[0], 0x93);
    EXPECT_EQ((Bytes{block[15], block[16], block[17], block[18]}), (Bytes{0x80, 2, 0x80, 1}));
}

TEST_F(ScriptParserTest, OptionsLanguagesAndExtensions) {
    // A line before any section only warns, giving its line number 1. Section names match without
    // regard to case. Title=DISABLED drops the title section. Cut twice in [PSXExtensions] warns
    // and keeps the later .B.
    WriteScript("script.txt", "stray line\n[options]\nTitle=DISABLED\nLoadSave=ENABLED\nLoadSave=DISABLED\n"
                              "InputTimeOut=$100\nSecurity=5\n[Title]\nLevel=X,1\n"
                              "[PSXExtensions]\nLevel=.PSX\nCut=.A\nCut=.B\n[Language]\nFile=0,english.txt\n"
                              "[Level]\nName=Level One\n" +
                                  std::string(kCamera) + "Level=Y,2\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    // LoadSave stays set even though its last line says DISABLED.
    EXPECT_EQ(Script().OptionFlags, kOptionLoadSave);
    EXPECT_TRUE(Script().IgnoreTitle);
    // $100 gives 256.
    EXPECT_EQ(Script().InputTimeOut, 256);
    EXPECT_EQ(Script().Security, 5);
    EXPECT_EQ(Script().Levels.size(), 1u) << "the ignored title has no record";
    EXPECT_EQ(Script().SectionLines.size(), 2u);
    EXPECT_EQ(Script().PsxExtensions[2], ".B");
    EXPECT_EQ(Script().PsxExtensionCount, 2);
    EXPECT_TRUE(HasMessage(GetUiText(271, "1") + "stray line", false));
    EXPECT_TRUE(HasMessage(GetUiText(288, "Cut="), false));
    EXPECT_TRUE(HasMessage("WARNING: unexpected number of extensions in [PSXExtensions] section: 2", false));
    EXPECT_TRUE(HasMessage("WARNING: unexpected number of extensions in [PCExtensions] section: 0", false));
    EXPECT_TRUE(BuildState().BuildLogText.find("\tIgnore Title section") != std::string::npos);
}

TEST_F(ScriptParserTest, FirstPassErrors) {
    const FailureCase cases[] = {
        {"[Options]\nSecurity=300\n", GetUiText(285) + "Security=300"},
        {"[Language]\nFile=1,english.txt\n", GetUiText(281) + "File=1,english.txt"},
        {"[Language]\nFile=0,english.dat\n", GetUiText(282) + "File=0,english.dat"},
        {"[Language]\nSomething=1\n", GetUiText(279) + "Something=1"},
        {"[Options]\nNoSuchCommand=1\n", GetUiText(283) + "NoSuchCommand=1"},
        {"[Level]\nNoSuchCommand=1\n", GetUiText(273, "NoSuchCommand=") + "NoSuchCommand=1"},
        {"[Level]\njust words\n", GetUiText(272)},
        {"[PCExtensions]\nName=.X\n", GetUiText(277, "Name=", "[PCExtensions]") + "Name=.X"},
        {"[PCExtensions]\nCut=.X,.Y\n", GetUiText(276, "Cut=") + "Cut=.X,.Y"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.line);
        BuildState().BuildMessageList.clear();
        WriteScript("script.txt", "[Options]\nLoadSave=ENABLED\n" + std::string(c.line));
        EXPECT_FALSE(Parse());
        EXPECT_EQ(Messages().back().Text, c.message) << AllMessages();
        EXPECT_EQ(Messages().back().Line, 4);
    }
    BuildState().BuildMessageList.clear();
    // Nine File= lines, numbered 0 to 8, fail with text 278.
    std::string nine = "[Language]\n";
    for (int i = 0; i < 9; ++i) nine += "File=" + std::to_string(i) + ",l" + std::to_string(i) + ".txt\n";
    WriteScript("script.txt", nine);
    EXPECT_FALSE(Parse());
    EXPECT_EQ(Messages().back().Text, GetUiText(278));

    BuildState().BuildMessageList.clear();
    // A script without a [Language] section fails.
    WriteScript("script.txt", "[Options]\nLoadSave=ENABLED\n");
    EXPECT_FALSE(Parse());
    EXPECT_EQ(Messages().back().Text, "ERROR: no language file in [Language] section");
}

TEST_F(ScriptParserTest, IncludesAndDefinesPerFile) {
    // inc.txt defines SPEED as 5 and B as SPEED+1, so Fog=SPEED,B,0 encodes 5, 6, 0. The Cut=3
    // from inner.txt lands in the same level right after it.
    WriteScript("inc.txt", "#define SPEED 5\n#DEFINE B SPEED+1\n[Level]\nName=Level One\nFog=SPEED,B,0\n"
                           "#include \"inner.txt\"\n" +
                               std::string(kCamera) + "Level=X,1\n");
    WriteScript("inner.txt", "Cut=3\n");
    // inc.txt is written only in the script folder, yet this path names another directory. The
    // parse still succeeds, so the file is found there by its name.
    WriteMain("#INCLUDE \"C:\\somewhere\\inc.txt\"\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    const Bytes& block = Script().Levels[0].ByteBlock;
    ASSERT_GE(block.size(), 6u);
    EXPECT_EQ((Bytes(block.begin(), block.begin() + 6)), (Bytes{0x8F, 5, 6, 0, 0x84, 3}));
    // The level records the file its lines came from.
    EXPECT_EQ(Script().Levels[0].SourceFiles[0], "inc.txt");
    EXPECT_NE(
        BuildState().BuildLogText.find("======== Start scanning of #include file: inner.txt  =========="),
        std::string::npos);

    BuildState().BuildMessageList.clear();
    // Redefining A only warns (text 565). SPEED belongs to inc.txt, so in script.txt Cut=SPEED
    // fails with 269.
    WriteMain("#DEFINE A 1\n#DEFINE A 2\n#DEFINE A 1\n[Level]\nName=Level One\nCut=SPEED\n");
    EXPECT_FALSE(Parse()) << "SPEED belongs to inc.txt only";
    EXPECT_TRUE(HasMessage(GetUiText(565, "A"), false));
    EXPECT_TRUE(HasMessage(GetUiText(269, "SPEED"), true)) << AllMessages();
}

TEST_F(ScriptParserTest, IncludeErrors) {
    // A bare #INCLUDE gives 555 and an unquoted name 552. A missing file gives 553 with its path
    // in the script folder, and #DEFINE without a value gives 558. A file that includes itself
    // reports the whole chain.
    const FailureCase cases[] = {
        {"#INCLUDE\n", GetUiText(555)},
        {"#INCLUDE inc.txt\n", GetUiText(552)},
        {"#INCLUDE \"missing.txt\"\n", GetUiText(553, dir / "trle/script/missing.txt")},
        {"#DEFINE ONLYNAME\n", GetUiText(558)},
        {"#INCLUDE \"self.txt\"\n",
         "ERROR: #INCLUDE cycle, a file includes itself: script.txt -> self.txt -> self.txt"},
    };
    // self.txt is written once, since each case rewrites only script.txt.
    WriteScript("self.txt", "#include \"self.txt\"\n");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.line);
        BuildState().BuildMessageList.clear();
        WriteMain(c.line);
        EXPECT_FALSE(Parse());
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back().Text, c.message) << AllMessages();
    }
}

// A script file that is there but cannot be read is no empty script: the build stops, naming it
// with the reason.
TEST_F(ScriptParserTest, AScriptFileThatCannotBeReadStopsTheBuild) {
    const std::string device = dir / "trle/script/device.txt";
    // MakeUnreadableFile leaves a file whose read fails. The expected text ends with
    // strerror(EIO).
    ASSERT_TRUE(testing_support::MakeUnreadableFile(device));
    const std::string eio = std::strerror(EIO);
    WriteMain("#INCLUDE \"device.txt\"\n");
    EXPECT_FALSE(Parse());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().Text, "ERROR: cann't read file: " + device + ": " + eio) << AllMessages();

    BuildState().BuildMessageList.clear();
    // This time script.txt itself cannot be read.
    std::filesystem::remove(ScriptPath());
    ASSERT_TRUE(testing_support::MakeUnreadableFile(ScriptPath()));
    EXPECT_FALSE(Parse());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().Text, "ERROR: cann't read file: " + ScriptPath() + ": " + eio)
        << AllMessages();
}

TEST_F(ScriptParserTest, TwentyNestedIncludesBuildAndOneMoreFails) {
    // script.txt includes n1, and each file includes the next up to n(depth), which holds Cut=1. A
    // chain of 20 files parses, and 21 files fail.
    for (int depth = 20; depth <= 21; ++depth) {
        BuildState().BuildMessageList.clear();
        for (int i = 1; i <= depth; ++i)
            WriteScript("n" + std::to_string(i) + ".txt",
                        i < depth ? "#include \"n" + std::to_string(i + 1) + ".txt\"\n"
                                  : std::string("Cut=1\n"));
        WriteMain(std::string("[Level]\nName=Level One\n") + kCamera + "Level=X,1\n#include \"n1.txt\"\n");
        EXPECT_EQ(Parse(), depth == 20) << AllMessages();
        if (depth == 21) {
            EXPECT_TRUE(HasMessage("ERROR: too many nested #INCLUDE files", true));
        }
    }
}

TEST_F(ScriptParserTest, PluginDefineLinesAndTheirTable) {
    // A #define @ line inside a level section is kept as written in that section's lines.
    WriteMain(std::string("[Level]\nName=Level One\n#define @Plugin_Abc $10\n") + kCamera + "Level=X,1\n");
    ASSERT_TRUE(Parse()) << AllMessages();
    ASSERT_EQ(Script().SectionLines.size(), 1u);
    EXPECT_EQ(Script().SectionLines[0].Lines, (std::vector<std::string>{"#define @Plugin_Abc $10"}));

    // The second argument is the line number. $10 gives id 16, and the stored name drops the '@'.
    EXPECT_TRUE(ParsePluginDefine("#define @Plugin_Abc $10", 3));
    EXPECT_EQ(BuildState().PluginIdTable.back().Name, "Plugin_Abc");
    EXPECT_EQ(BuildState().PluginIdTable.back().Id, 16);
    // The same name in another case with a new id warns but is accepted. After that, a different
    // name with id 17 is refused.
    EXPECT_TRUE(ParsePluginDefine("#define @plugin_abc 17", 4));
    EXPECT_TRUE(HasMessage("WARNING: same plugin name [plugin_abc]", false));
    EXPECT_FALSE(ParsePluginDefine("#define @Plugin_Other 17", 5));
    // "@plugins clear" empties the table. $FFFF gives id -1. Any word other than plugins before
    // clear is refused.
    EXPECT_TRUE(ParsePluginDefine("#define @plugins clear", 6));
    EXPECT_TRUE(BuildState().PluginIdTable.empty());
    EXPECT_TRUE(ParsePluginDefine("#define @Plugin_Neg $FFFF", 7));
    EXPECT_EQ(BuildState().PluginIdTable.back().Id, -1);
    EXPECT_FALSE(ParsePluginDefine("#define @pluginx clear", 8));

    // A line that only holds the words is no #define line: refused with a reason.
    for (const char* line : {"Name=#define @Plugin_X 1", "#define @Plugin_X", "#define @Plugin_X 1 2"}) {
        BuildState().BuildMessageList.clear();
        EXPECT_FALSE(ParsePluginDefine(line, 9)) << line;
        EXPECT_TRUE(HasMessage("ERROR: wrong syntax of a #define @plugin line", true)) << line;
    }
}

TEST_F(ScriptParserTest, FirstIdOfACommand) {
    // Directives are matched without regard to case, and the last #FIRST_ID for the asked command
    // wins, giving 12. The Organizer line is ignored.
    const std::string path = WriteScript("ids.txt", "#FIRST_ID TriggerGroup=10\n#FIRST_ID Organizer=3\n"
                                                    "#first_id triggergroup=12\n");
    int32_t first = 0;
    ASSERT_TRUE(ReadIncludeDirectives(path, "TriggerGroup=", first));
    EXPECT_EQ(first, 12);
    // A line without '=' sets first to -1 and shows text 560 through the UI, not in the build
    // list.
    WriteScript("ids.txt", "#FIRST_ID TriggerGroup 10\n");
    ASSERT_TRUE(ReadIncludeDirectives(path, "TriggerGroup=", first));
    EXPECT_EQ(first, -1);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], GetUiText(560, "#FIRST_ID TriggerGroup 10"));
}

TEST(ScriptLanguageList, LanguagePathsComeFromFileLinesInsideTheScriptFolder) {
    // There is no fixture here: just a bare temporary folder with a script subfolder.
    testing_support::TempDir dir;
    dir.Write("script/english.txt", "[Strings]\r\n");
    dir.Write("script/German.txt", "[Strings]\r\n");
    dir.Write("outside.txt", "[Strings]\r\n");
    const std::string script = dir.Write("script/script.txt", "[Language]\r\n"
                                                              "File= 0, english.txt ; the first\r\n"
                                                              "file=1,german.txt\r\n"
                                                              "File=2,missing.txt\r\n"
                                                              "File=3,..\\outside.txt\r\n"
                                                              "File=4,a.txt,b.txt\r\n"
                                                              "; File=5,english.txt\r\n");
    std::vector<std::string> paths, refused;
    // Only existing files inside the script folder are listed. ';' comments and spaces are
    // dropped, and "file=" is accepted in lower case. missing.txt and the line with two names are
    // skipped without a refusal, and only the path that leaves the folder is refused.
    ASSERT_TRUE(ListLanguagePaths(script, paths, refused));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], dir / "script/english.txt");
    EXPECT_EQ(GetBareFileName(paths[1]), "german");
    EXPECT_EQ(refused, (std::vector<std::string>{"..\\outside.txt"}));
    // A script file that does not exist gives false.
    EXPECT_FALSE(ListLanguagePaths(dir / "script/none.txt", paths, refused));
}

} // namespace
