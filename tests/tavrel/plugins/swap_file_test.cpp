/*
 * Tests the binary Swap.bin exchange file and the datapath.bin folder-path file that a plug-in
 * button writes before it launches a program. Encoded swap files are checked byte by byte and
 * decoded again. The layout is a fixed 318-byte record, then a 32-bit length and the script text,
 * the same for the language text, and an eight-byte check text. Decoding is given lengths that run
 * past the data, bad check texts and cut-off files, and the load and save wrappers are checked for
 * the messages they show through a fake UI. The last tests build a temporary program folder
 * holding one plug-in, click its buttons on a PluginsTab, and read back what was written and
 * launched.
 */
#include "tavrel/plugins/swap_file.h"

#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/plugins/swap_exchange.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;
using testing_support::TempDir;

namespace {

// A failed read is reported together with its offset, but the test goes on with 0 rather than
// stopping there.
uint32_t U32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    EXPECT_TRUE(platform::ReadU32At(bytes, offset, value)) << offset;
    return value;
}

// An empty SwapData gives 318 record bytes, zero lengths at 318 and 322, and the check text: 318 +
// 4 + 4 + 8 = 334 bytes. The 60-byte language name is all blanks, while the 204 reserved bytes at
// 114 are zeros.
TEST(SwapFile, EmptyTextsGiveTheShortestFile) {
    SwapData data;
    const std::string bytes = EncodeSwapFile(data);
    ASSERT_EQ(bytes.size(), 334u);
    EXPECT_EQ(U32At(bytes, 318), 0u);
    EXPECT_EQ(U32At(bytes, 322), 0u);
    EXPECT_EQ(bytes.substr(326), "12345678");
    EXPECT_EQ(bytes.substr(18, 60), std::string(60, ' '));
    EXPECT_EQ(bytes.substr(114, 204), std::string(204, '\0'));
}

// Offsets: 6 TabNumber, 10 Reserved1, 14 PluginIndex, 18 the 60-byte name, 78 and 82 the
// selection, 86 to 110 the seven window values, 114 Reserved2 up to 318. With texts of 24 and 14
// bytes the file is 372 bytes, the language length sits at 322 + 24 = 346 and the check text at
// 372 - 8 = 364.
TEST(SwapFile, FieldsLieAtTheirOffsetsAndComeBack) {
    SwapData data;
    SwapRecord& r = data.Record;
    r.UpdateScript = true;
    r.BuildRequest = true;
    r.TabNumber = 5;
    r.Reserved1 = 0xA1B2C3D4;
    r.PluginIndex = 3;
    r.LanguageName = "english";
    r.ScriptSelStart = 12;
    r.ScriptSelLength = 4;
    r.Windows = {0x10, 0, 0, 0, 0, 0, 0x77};
    r.Reserved2 = std::string(204, '\x5A');
    data.ScriptText = "[Options]\r\nLoadCamera= 1";
    data.LanguageText = "[Strings]\r\nabc";
    const std::string bytes = EncodeSwapFile(data);
    ASSERT_EQ(bytes.size(), 334u + 24 + 14);
    // The two true flags show up as FFFF pairs at bytes 0 and 4, with two zero bytes between them.
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFF\0\0\xFF\xFF", 6));
    EXPECT_EQ(U32At(bytes, 6), 5u);
    EXPECT_EQ(U32At(bytes, 10), 0xA1B2C3D4u);
    EXPECT_EQ(U32At(bytes, 14), 3u);
    EXPECT_EQ(bytes.substr(18, 60), "english" + std::string(53, ' '));
    EXPECT_EQ(U32At(bytes, 78), 12u);
    EXPECT_EQ(U32At(bytes, 82), 4u);
    EXPECT_EQ(U32At(bytes, 86), 0x10u);
    EXPECT_EQ(U32At(bytes, 110), 0x77u);
    EXPECT_EQ(U32At(bytes, 318), 24u);
    EXPECT_EQ(bytes.substr(322, 24), data.ScriptText);
    EXPECT_EQ(U32At(bytes, 346), 14u);
    EXPECT_EQ(bytes.substr(364), "12345678");

    SwapData back;
    std::string error;
    ASSERT_EQ(DecodeSwapFile(bytes, back, error), SwapReadResult::Ok) << error;
    // Encoding the decoded data yields the same bytes. The name comes back blank-padded to 60
    // characters, not as it was set.
    EXPECT_EQ(EncodeSwapFile(back), bytes);
    EXPECT_EQ(back.Record.LanguageName, "english" + std::string(53, ' '));
}

// A file of the given script and language lengths (the texts as many "s" and "l" as fit).
std::string FileWith(int32_t scriptLength, int32_t languageLength, std::string_view check = "12345678") {
    // Only the lengths matter here, so the record bytes are zeros. A negative length is still
    // written for the reader to see, but no text bytes follow it.
    platform::BinaryWriter w;
    w.Bytes(std::string(318, '\0'));
    w.I32(scriptLength);
    w.Bytes(std::string(std::max(scriptLength, 0), 's'));
    w.I32(languageLength);
    w.Bytes(std::string(std::max(languageLength, 0), 'l'));
    w.Bytes(check);
    return w.Take();
}

// Decoding must only replace texts once every length has been checked against the bytes that are
// left.
TEST(SwapFile, ReadingChecksEveryLengthAgainstTheBytesLeft) {
    struct Case {
        const char* what;
        std::string bytes;
        SwapReadResult result;
        std::string script; // the texts afterwards; the old ones stay on failure
        std::string language;
    };
    // big is 318 + 4 + 3 + 4 + 2 + 8 = 339 bytes. Cutting it at 325 keeps the record, the script
    // length and the script, and then a huge language length is appended.
    const std::string big = FileWith(3, 2);
    const Case cases[] = {
        {"texts", FileWith(3, 2), SwapReadResult::Ok, "sss", "ll"},
        {"length 0 keeps the text", FileWith(0, 0), SwapReadResult::Ok, "old script", "old language"},
        {"negative length keeps it", FileWith(-5, 1), SwapReadResult::Ok, "old script", "l"},
        {"bad check text", FileWith(3, 2, "12345679"), SwapReadResult::BadCheck, "old script",
         "old language"},
        {"bytes after the check are not read", big + "tail", SwapReadResult::Ok, "sss", "ll"},
        {"script past the end", FileWith(0, 0).substr(0, 318) + std::string("\x00\x00\x01\x00", 4) + "abc",
         SwapReadResult::ReadError, "old script", "old language"},
        {"language past the end", big.substr(0, 325) + std::string("\x7F\xFF\xFF\x7F", 4),
         SwapReadResult::ReadError, "old script", "old language"},
        {"truncated record", big.substr(0, 200), SwapReadResult::ReadError, "old script", "old language"},
        {"truncated check", big.substr(0, big.size() - 3), SwapReadResult::ReadError, "old script",
         "old language"},
    };
    // Each case starts from old texts, so it shows whether a text was replaced. A length of zero
    // or below leaves its text alone, and any failure leaves both texts. The error text is filled
    // only for ReadError; BadCheck comes back with it empty.
    for (const Case& c : cases) {
        SwapData data;
        data.ScriptText = "old script";
        data.LanguageText = "old language";
        std::string error;
        EXPECT_EQ(DecodeSwapFile(c.bytes, data, error), c.result) << c.what;
        EXPECT_EQ(data.ScriptText, c.script) << c.what;
        EXPECT_EQ(data.LanguageText, c.language) << c.what;
        EXPECT_EQ(error.empty(), c.result != SwapReadResult::ReadError) << c.what << ": " << error;
    }
}

// Each failure adds exactly one message. The file cut at 330 of its 318 + 4 + 1 + 4 + 1 + 8 = 336
// bytes keeps only two check bytes. A wrong check text is reported as bad alignment.
TEST(SwapFile, LoadAndSaveReportTheirFailures) {
    TempDir dir;
    platform::FakeUi ui;
    SwapData data;
    EXPECT_FALSE(LoadSwapFile(dir / "none.bin", data));
    dir.Write("bad.bin", FileWith(1, 1, "xxxxxxxx"));
    EXPECT_FALSE(LoadSwapFile(dir / "bad.bin", data));
    dir.Write("short.bin", FileWith(1, 1).substr(0, 330));
    EXPECT_FALSE(LoadSwapFile(dir / "short.bin", data));
    EXPECT_FALSE(SaveSwapFile(dir / "missing/Swap.bin", data));
    ASSERT_EQ(ui.shown.size(), 4u);
    EXPECT_EQ(ui.shown[0].text, "Warning: can't find file: " + (dir / "none.bin"));
    EXPECT_EQ(ui.shown[1].text, "Warning: bad alignment in Swap.bin file");
    EXPECT_THAT(ui.shown[2].text,
                ::testing::StartsWith("Warning. Error loading Swap.bin file: the file ends"));
    EXPECT_THAT(ui.shown[3].text, ::testing::StartsWith("Error trying to save file: " +
                                                        (dir / "missing/Swap.bin") + "\r\nError Message: "));

    // A shorter file replaces a longer one wholly.
    data.ScriptText = std::string(100, 'x');
    // The first save writes 434 bytes and the second must leave 334, so saving truncates the file
    // rather than writing over its start.
    ASSERT_TRUE(SaveSwapFile(dir / "Swap.bin", data));
    data.ScriptText.clear();
    ASSERT_TRUE(SaveSwapFile(dir / "Swap.bin", data));
    EXPECT_EQ(dir.Read("Swap.bin").size(), 334u);
}

// Six 256-byte fields make 1536 bytes, each padded with blanks. An empty path becomes all blanks,
// and one of exactly 256 characters is kept. A longer one is not cut but blanked, and its
// one-based number, here 5, goes into tooLong.
TEST(FolderPaths, FieldsAreBlankPaddedAndNeverCut) {
    std::string tooLong;
    const std::string bytes = EncodeFolderPaths(
        {"/trle", "/prog", "", "/strpix", std::string(257, 'x'), std::string(256, 'y')}, &tooLong);
    ASSERT_EQ(bytes.size(), 1536u);
    EXPECT_EQ(bytes.substr(0, 256), "/trle" + std::string(251, ' '));
    EXPECT_EQ(bytes.substr(512, 256), std::string(256, ' '));
    EXPECT_EQ(bytes.substr(1024, 256), std::string(256, ' '));
    EXPECT_EQ(bytes.substr(1280, 256), std::string(256, 'y'));
    EXPECT_EQ(tooLong, "5");
}

// SWAP matches in any case, and only as a blank-separated word. Runs of blanks are fine, but an
// attached comma or attached letters are not.
TEST(FolderPaths, SwapWordIsAWholeWord) {
    const std::pair<const char*, bool> cases[] = {
        {"SWAP", true},       {"-x swap", true}, {"a  Swap b", true}, {"swapfile", false},
        {"noswap -w", false}, {"", false},       {"SWAP,", false},
    };
    for (const auto& [argument, asks] : cases) EXPECT_EQ(ArgumentAsksForSwap(argument), asks) << argument;
}

// A program folder (the one in use) with the plug-in plugin_kit, whose button Edit asks for the swap
// file and Plain does not, and a level-editor folder; the program folder's path.
std::string MakeKitFolders(const TempDir& dir) {
    // The program-folder override is global, and callers clear it with an empty path. The trle
    // folder is stored with trailing blanks. The scripts are written empty only so that they
    // exist, and LoadPluginTable has to run after the .btn file is written for the buttons to be
    // found.
    const std::string program = dir.MakeFolder("program");
    platform::SetProgramFolderOverride(program);
    State().Settings.CurrentTrleFolder.Set(dir.MakeFolder("trle") + "  ");
    dir.Write("program/plugin_kit.btn",
              "NAME#Kit\r\nBUTTON#Edit#bin\\edit.sh#-a swap\r\nBUTTON#Plain#bin\\plain.sh\r\n");
    dir.Write("program/plugin_kit/bin/edit.sh", "");
    dir.Write("program/plugin_kit/bin/plain.sh", "");
    LoadPluginTable();
    State().Settings.CurrentPluginName.Set("plugin_kit");
    return program;
}

// The button of a program writes datapath.bin and, with SWAP, Swap.bin beside the program
// before starting it.
TEST(FolderPaths, ProgramButtonWritesBothFilesBeforeTheStart) {
    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    // The strpix field of datapath.bin is expected to hold the folder containing this executable,
    // not the executable's own path.
    State().Settings.StrPixPath.Set(dir / "tools/strpix/StrPix.exe");
    const std::string program = MakeKitFolders(dir);
    const std::string trle = dir / "trle";
    dir.Write("lang/english.txt", "[Strings]\r\nHello");
    PluginWindowLink& link = State().Plugins.Window;
    link.ScriptText = [] { return std::string("[Level]\r\nName= A"); };
    link.ScriptSelection = [](int32_t& start, int32_t& length) { start = 9, length = 4; };
    link.LanguageName = [] { return std::string("english"); };
    link.CurrentTabTag = [] { return std::string("plugin_tag"); };
    link.CurrentLanguagePath = [&] { return dir / "lang/english.txt"; };
    State().Plugins.Swap.Record.UpdateScript = true; // a loaded file's flag is cleared

    PluginsTab tab;
    tab.Fill();
    // Index 1 is the Plain button, which writes datapath.bin only. Index 0 is Edit, whose "-a
    // swap" argument adds Swap.bin.
    tab.Pul_PluginButton1_Click(1);
    EXPECT_TRUE(dir.Exists("program/plugin_kit/bin/datapath.bin"));
    EXPECT_FALSE(dir.Exists("program/plugin_kit/bin/Swap.bin"));
    tab.Pul_PluginButton1_Click(0);
    // Cleared before the first ASSERT, because a failing assertion returns from the test and would
    // otherwise leave the override set.
    platform::SetProgramFolderOverride("");
    ASSERT_EQ(launcher.calls.size(), 2u);

    const std::string paths = dir.Read("program/plugin_kit/bin/datapath.bin");
    ASSERT_EQ(paths.size(), 1536u);
    EXPECT_EQ(TrimBlanks(paths.substr(0, 256)), trle);
    EXPECT_EQ(TrimBlanks(paths.substr(256, 256)), program);
    EXPECT_EQ(paths.substr(512, 256), std::string(256, ' '));
    EXPECT_EQ(TrimBlanks(paths.substr(768, 256)), dir / "tools/strpix");

    SwapData swap;
    std::string error;
    ASSERT_EQ(DecodeSwapFile(dir.Read("program/plugin_kit/bin/Swap.bin"), swap, error), SwapReadResult::Ok);
    // UpdateScript was set true in the state but comes out false. The test expects tab number 5
    // for the tab tagged plugin_tag, and the selection and texts to come from the window link
    // callbacks and the language file.
    EXPECT_FALSE(swap.Record.UpdateScript);
    EXPECT_EQ(swap.Record.TabNumber, 5);
    EXPECT_EQ(swap.Record.PluginIndex, 0);
    EXPECT_EQ(TrimBlanks(swap.Record.LanguageName), "english");
    EXPECT_EQ(swap.Record.ScriptSelStart, 9);
    EXPECT_EQ(swap.Record.ScriptSelLength, 4);
    EXPECT_EQ(swap.ScriptText, "[Level]\r\nName= A");
    EXPECT_EQ(swap.LanguageText, "[Strings]\r\nHello");
}

// A language file that cannot be read is no empty text that the plug-in could hand back to be
// written over it: the button names the file with the reason, writes neither file and starts
// nothing. A missing language file still gives an empty text.
TEST(FolderPaths, AnUnreadableLanguageFileStopsTheSwapButton) {
    TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    MakeKitFolders(dir);
    const std::string language = dir.MakeFolder("lang/english.txt"); // a folder where the file is read
    std::string languagePath = language;
    State().Plugins.Window.CurrentLanguagePath = [&] { return languagePath; };
    PluginsTab tab;
    tab.Fill();
    // The language file is read before either file is written, so this failure also leaves no
    // datapath.bin behind.
    tab.Pul_PluginButton1_Click(0);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(dir.Exists("program/plugin_kit/bin/Swap.bin"));
    EXPECT_FALSE(dir.Exists("program/plugin_kit/bin/datapath.bin"));
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The reason is built with strerror(EISDIR), so the expected text follows the platform's own
    // wording.
    EXPECT_EQ(ui.Messages()[0], "ERROR: cann't read file: " + language + ": " + std::strerror(EISDIR) +
                                    "\r\nThe plugin program was not started: nothing has been changed.");

    // A path that does not exist is not a read failure. The button goes on, writes both files and
    // launches once, with an empty language text.
    languagePath = dir / "lang/german.txt";
    tab.Pul_PluginButton1_Click(0);
    platform::SetProgramFolderOverride("");
    EXPECT_EQ(launcher.calls.size(), 1u);
    SwapData swap;
    std::string error;
    ASSERT_EQ(DecodeSwapFile(dir.Read("program/plugin_kit/bin/Swap.bin"), swap, error), SwapReadResult::Ok);
    EXPECT_EQ(swap.LanguageText, "");
    EXPECT_TRUE(dir.Exists("program/plugin_kit/bin/datapath.bin"));
}

} // namespace
