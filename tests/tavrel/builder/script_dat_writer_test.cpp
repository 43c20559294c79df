// script.dat: the bytes of a small script read back by a decoder of the test's own, and the
// values that do not fit their fields.
#include "platform/binary_io.h"
#include "script_folder.h"
#include "shared/file_ops.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/command_line_build.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/script_dat_writer.h"

#include <gmock/gmock.h>

using namespace tavrel;
using builder_test::ScriptFolderTest;
using ::testing::HasSubstr;

namespace {

// script.dat as the game reads it, field by field.
struct DecodedScriptDat {
    uint32_t OptionFlags = 0;
    uint32_t InputTimeOut = 0;
    uint8_t Security = 0;
    uint8_t LevelCount = 0;
    // These counts are signed 16-bit values, which is why more than 32767 bytes of paths or blocks
    // is refused.
    int16_t PathCount = 0;
    int16_t PathBytes = 0;
    int16_t BlockBytes = 0;
    std::string PsxArea;
    std::string PcArea;
    std::vector<int16_t> PathOffsets;
    std::vector<std::string> Paths; // read at their offsets
    std::vector<int16_t> BlockOffsets;
    std::vector<std::string> Blocks; // cut at the next offset
    std::vector<std::string> LanguageNames;
    size_t End = 0; // first byte after the language names
};

// Reads the fixed part, then `languages` NUL-ended names.
bool Decode(const std::string& bytes, size_t languages, DecodedScriptDat& d) {
    // The reads are chained with && so the first short read stops the rest. The fixed part holds
    // two 32-bit words, two bytes, three 16-bit counts and two 20-byte extension areas.
    platform::BinaryReader in(bytes);
    bool ok = in.U32(d.OptionFlags) && in.U32(d.InputTimeOut) && in.U8(d.Security) && in.U8(d.LevelCount) &&
              in.I16(d.PathCount) && in.I16(d.PathBytes) && in.I16(d.BlockBytes) && in.Bytes(20, d.PsxArea) &&
              in.Bytes(20, d.PcArea);
    // A negative PathCount gives no offsets instead of a huge resize.
    d.PathOffsets.resize(static_cast<size_t>(std::max<int16_t>(d.PathCount, 0)));
    for (int16_t& offset : d.PathOffsets) ok = ok && in.I16(offset);
    std::string paths;
    ok = ok && in.Bytes(static_cast<size_t>(d.PathBytes), paths);
    // c_str() cuts the substring at its NUL, so each offset yields the one path that starts there.
    for (int16_t offset : d.PathOffsets) d.Paths.push_back(paths.substr(static_cast<size_t>(offset)).c_str());
    d.BlockOffsets.resize(d.LevelCount);
    for (int16_t& offset : d.BlockOffsets) ok = ok && in.I16(offset);
    std::string blocks;
    ok = ok && in.Bytes(static_cast<size_t>(d.BlockBytes), blocks);
    for (size_t i = 0; ok && i < d.BlockOffsets.size(); ++i) {
        const auto from = static_cast<size_t>(d.BlockOffsets[i]);
        // A block runs to the next block's offset; the last block runs to the end of the block
        // area.
        const size_t to =
            i + 1 < d.BlockOffsets.size() ? static_cast<size_t>(d.BlockOffsets[i + 1]) : blocks.size();
        d.Blocks.push_back(blocks.substr(from, to - from));
    }
    for (size_t k = 0; ok && k < languages; ++k) {
        std::string name;
        uint8_t c = 0;
        while ((ok = in.U8(c)) && c != 0) name += static_cast<char>(c);
        d.LanguageNames.push_back(name);
    }
    d.End = in.Position();
    return ok;
}

std::string Block(const LevelRecord& level) {
    return {reinterpret_cast<const char*>(level.ByteBlock.data()), level.ByteBlock.size()};
}

class ScriptDatWriterTest : public ScriptFolderTest {
  protected:
    ScriptDatWriterTest() { InstallBuildWriters(); }
    ~ScriptDatWriterTest() override { CloseBuildWindow(); }
};

TEST_F(ScriptDatWriterTest, OneTitleAndThreeLevelsGiveTheGameItsFieldsThenTheHeader) {
    WriteLanguage("german.txt", "[Strings]\nEins\n[PSXStrings]\n[PCStrings]\n");
    WriteMain("[Language]\nFile=1,german.txt\n"
              "[Title]\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\TITLE,104\n"
              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\ONE,101\n"
              "[Level]\nName=Title\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\TWO,102\n"
              "[Level]\nName=Big Key\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\THREE,103\n",
              "InputTimeout=300\nSecurity=$55\n");
    BuildState().SelectedMainLanguage = "english";
    // The title section counts as level 0, so four levels come out of one title and three [Level]
    // sections.
    CompilaTutto(false);
    ASSERT_EQ(ErrorCount(), 0u) << AllMessages();

    const std::string bytes = ReadWholeFile(dir / "trle/script/SCRIPT.DAT");
    DecodedScriptDat d;
    ASSERT_TRUE(Decode(bytes, 2, d));
    EXPECT_EQ(d.OptionFlags, 0x02u);
    EXPECT_EQ(d.InputTimeOut, 300u);
    EXPECT_EQ(d.Security, 0x55);
    EXPECT_EQ(d.LevelCount, 4);
    EXPECT_EQ(d.PathCount, 4);
    const std::vector<std::string> paths = {"DATA\\TITLE", "DATA\\ONE", "DATA\\TWO", "DATA\\THREE"};
    EXPECT_EQ(d.Paths, paths);
    // Each offset adds the previous path's length plus its NUL. "DATA\\TITLE" takes 11 bytes,
    // "DATA\\ONE" and "DATA\\TWO" 9 each, which gives 0, 11, 20, 29, and "DATA\\THREE" ends the
    // area at 40.
    EXPECT_EQ(d.PathOffsets, (std::vector<int16_t>{0, 11, 20, 29}));
    EXPECT_EQ(d.PathBytes, 40);
    // Each area holds its three extensions with their NULs, padded with zeros to 20 bytes.
    EXPECT_EQ(d.PsxArea, std::string(".PSX\0.FMV\0.CUT\0\0\0\0\0\0", 20));
    EXPECT_EQ(d.PcArea, std::string(".TR4\0.BIK\0.TR4\0\0\0\0\0\0", 20));

    const std::vector<LevelRecord>& levels = BuildState().Script.Levels;
    ASSERT_EQ(levels.size(), 4u);
    int16_t offset = 0;
    // Block offsets are running sums of the levels' byte blocks, and each block read back must
    // equal the one the builder kept.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.BlockOffsets[i], offset);
        EXPECT_EQ(d.Blocks[i], Block(levels[i]));
        EXPECT_EQ(static_cast<uint8_t>(d.Blocks[i].back()), 0x83);
        offset = static_cast<int16_t>(offset + static_cast<int16_t>(levels[i].ByteBlock.size()));
    }
    EXPECT_EQ(d.BlockBytes, offset);
    // The selected main language comes first, although german.txt is the only File= entry.
    EXPECT_EQ(d.LanguageNames, (std::vector<std::string>{"english.DAT", "german.DAT"}));

    // The QV header follows the last name directly and holds the options, random tag and
    // four level blocks.
    QVHeaderImage image;
    ASSERT_TRUE(ReadQVHeaderFromBytes(bytes, image));
    EXPECT_EQ(static_cast<size_t>(image.Offset), d.End);
    EXPECT_EQ(static_cast<size_t>(image.Offset + image.TotalSize), bytes.size());
    std::vector<int32_t> tags;
    QVField field;
    // Walks the fields by each one's Next until ParseNFField reaches the end mark.
    for (int32_t i = 0; i < image.WordCount && ParseNFField(image.Words, i, field); i = field.Next)
        tags.push_back(field.Tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{kTagOptionsBlock, kTagRandomBlock, kTagLevelBlock, kTagLevelBlock,
                                          kTagLevelBlock, kTagLevelBlock}));

    const std::string& log = BuildState().BuildLogText;
    EXPECT_THAT(log, HasSubstr("Writing header script.dat...\r\n\tNumber of Levels:4\r\n"));
    EXPECT_THAT(log, HasSubstr("\tLevel: \"DATA\\THREE\"\r\n"));
    EXPECT_EQ(ReadWholeFile(dir / "trle/script.dat"), bytes) << "copied into the level-editor folder";
}

TEST_F(ScriptDatWriterTest, ARepeatedLevelLineReplacesItsSectionsPath) {
    WriteMain("[Title]\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\TITLE,104\n"
              "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\HARBOUR1,101\n"
              "Level=DATA\\HARBOUR2,101\n"
              "[Level]\nName=Title\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\CAVES,102\n");
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    ASSERT_EQ(ErrorCount(), 0u) << AllMessages();
    // The second Level= in a section replaces the first path, with a warning and no error, so
    // HARBOUR1 never reaches the path list.
    EXPECT_TRUE(HasMessage("WARNING: there are 2 instances of command 'Level' in level 'Level One'", false))
        << AllMessages();

    DecodedScriptDat d;
    ASSERT_TRUE(Decode(ReadWholeFile(dir / "trle/script/SCRIPT.DAT"), 1, d));
    EXPECT_EQ(d.Paths, (std::vector<std::string>{"DATA\\TITLE", "DATA\\HARBOUR2", "DATA\\CAVES"}));
    // Each level's last Level opcode names it by its position, which must pick its own path.
    ASSERT_EQ(d.Blocks.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        // rfind takes the last 0x81 in the block. The byte 4 places after it must be the block's
        // own index, which is also its path's index: 1 for HARBOUR2 and 2 for CAVES.
        const size_t at = d.Blocks[i].rfind('\x81');
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(static_cast<uint8_t>(d.Blocks[i][at + 4]), i);
    }
}

TEST_F(ScriptDatWriterTest, ValuesThatDoNotFitTheirFieldsAreRefused) {
    ScriptRecord base;
    base.LevelPaths = {"DATA\\TITLE"};
    base.Levels.resize(1);
    base.Levels[0].ByteBlock = {0x83};
    base.PsxExtensionCount = 3;
    base.PsxExtensions = {".PSX", ".FMV", ".CUT"};
    std::string bytes;
    std::string error;
    // The base record is valid, so each failure below comes from the single change its case makes.
    ASSERT_TRUE(BuildScriptDatBytes(base, bytes, error)) << error;

    struct Case {
        const char* what;
        void (*change)(ScriptRecord&);
        const char* reason;
    };
    const Case cases[] = {
        {"security above a byte", [](ScriptRecord& s) { s.Security = 256; }, "security"},
        {"negative security", [](ScriptRecord& s) { s.Security = -1; }, "security"},
        {"256 levels", [](ScriptRecord& s) { s.Levels.resize(256, s.Levels[0]); }, "levels"},
        {"no level path", [](ScriptRecord& s) { s.LevelPaths.clear(); }, "no level path"},
        {"level blocks above 32767 bytes",
         [](ScriptRecord& s) {
             s.Levels.resize(2);
             s.Levels[0].ByteBlock.assign(20000, 1);
             // 20000 + 12768 = 32768 bytes, one more than a signed 16-bit size holds.
             s.Levels[1].ByteBlock.assign(12768, 1);
         },
         "level blocks"},
        {"level paths above 32767 bytes",
         [](ScriptRecord& s) { s.LevelPaths.assign(2, std::string(16383, 'A')); }, "level paths"},
        {"extensions beyond 20 bytes", [](ScriptRecord& s) { s.PsxExtensions[2] = ".CUTSCENES"; }, "PSX"},
    };
    // The path case takes 2 × (16383 + 1) = 32768 bytes with NULs, and ".CUTSCENES" makes the PSX
    // area 5 + 5 + 11 = 21 bytes of 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptRecord script = base;
        c.change(script);
        EXPECT_FALSE(BuildScriptDatBytes(script, bytes, error));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
    // Just at the limits.
    ScriptRecord full = base;
    full.Security = 255;
    // 255 is the largest count and the largest security value a byte holds.
    full.Levels.resize(255, base.Levels[0]);
    full.PsxExtensions = {".PSXAB", ".FMVAB", ".CUT"}; // 7 + 7 + 5 = 19 bytes with their NULs
    EXPECT_TRUE(BuildScriptDatBytes(full, bytes, error)) << error;
}

TEST_F(ScriptDatWriterTest, AFailedWriteReportsTwoErrorsAndLeavesThePreviousFile) {
    const std::string path = dir.Write("trle/script/SCRIPT.DAT", "previous");
    BuildState().Script.LevelPaths = {"DATA\\TITLE"};
    BuildState().Script.Levels.resize(1);
    BuildState().Script.Security = 300;
    BuildState().CurrentLineNumber = 12;
    BuildState().CurrentLineText = "Security=300";
    // Security 300 does not fit its byte, so the write fails before the previous file is replaced.
    EXPECT_FALSE(WriteScriptDat(path));
    ASSERT_EQ(Messages().size(), 2u) << AllMessages();
    EXPECT_THAT(Messages()[0].Text, HasSubstr("ERROR writting script.dat: the security value 300"));
    // The first error carries no script line (-1); the second carries the line being compiled and
    // its text.
    EXPECT_EQ(Messages()[0].Line, -1);
    EXPECT_EQ(Messages()[1].Text, "ERROR writing script.dat (exception)");
    EXPECT_EQ(Messages()[1].Line, 12);
    EXPECT_EQ(Messages()[1].LineText, "Security=300");
    EXPECT_EQ(ReadWholeFile(path), "previous");
}

TEST_F(ScriptDatWriterTest, AFailedHeaderLeavesNoScriptDatBehind) {
    // A command used more often than it may be stops the header; the game's part written just
    // before must go as well, and the folder keeps the script.dat of the last good build.
    WriteMain("[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\ONE,101\n"
              "LaraStart=1,0,0\nLaraStart=2,0,0\n");
    // This copy stands for the last good build and must come through the failed build untouched.
    dir.Write("trle/script.dat", "last good build");
    BuildState().SelectedMainLanguage = "english";
    CompilaTutto(false);
    EXPECT_GE(ErrorCount(), 1u);
    // The game's part had already been written when the header failed, and it must have been
    // removed.
    EXPECT_FALSE(FileExists(dir / "trle/script/SCRIPT.DAT"));
    EXPECT_EQ(ReadWholeFile(dir / "trle/script.dat"), "last good build");
}

TEST_F(ScriptDatWriterTest, ATooBigLevelSectionIsShownOnlyWithoutNoMsgBox) {
    std::string level = "[Level]\nName=Level One\nLoadCamera=0,0,0,0,0,0,0\nLevel=DATA\\ONE,101\n";
    std::string values;
    for (int i = 0; i < 248; ++i) values += ",1";
    // 135 Adjust lines with 249 values each make level section 0 too big to write.
    for (int i = 0; i < 135; ++i) level += "Adjust=" + std::to_string(i) + values + "\n";
    WriteMain(level);
    BuildState().SelectedMainLanguage = "english";
    for (const bool noMsgBox : {false, true}) {
        SCOPED_TRACE(noMsgBox ? "-NoMsgBox" : "boxes shown");
        ui.shown.clear();
        BuildState().BuildMessageList.clear();
        State().Options.NoMsgBox = noMsgBox;
        CompilaTutto(false);
        EXPECT_TRUE(HasMessage("INTERNAL ERROR: level section 0 is too big", true)) << AllMessages();
        // The error is listed either way; only the message box depends on NoMsgBox.
        EXPECT_EQ(ui.Messages().size(), noMsgBox ? 0u : 1u);
        EXPECT_FALSE(FileExists(dir / "trle/script/SCRIPT.DAT"));
    }
}

} // namespace
