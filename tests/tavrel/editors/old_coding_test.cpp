/*
 * Checks the old-coding conversions. OldToAnsi and AnsiToOld map bytes through CharPairTable,
 * which is stored as old/ANSI code pairs, and rewrite the \x escapes of two control codes.
 * ConvertLanguageFilesToAnsi first asks whether the extra strings are converted too, then asks
 * before each file. It stops at Cancel without reloading, and the tests count the reload
 * callback's calls.
 */
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/editors/old_coding.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using platform::MsgResult;
using testing_support::TempDir;

namespace {

std::string Byte(int code) {
    // One byte with the given code; codes above 127 go through char and come back as the same
    // byte.
    return std::string(1, static_cast<char>(code));
}

TEST(OldCodingTest, EveryOldCodeMapsThroughTheFirstPairThatHasIt) {
    // Every pair's old code gives the ANSI code of the first pair that names it.
    for (size_t i = 0; i + 1 < CharPairTable.size(); i += 2) {
        size_t first = i;
        // Searches earlier pairs for the same old code, since the conversion has to use the first
        // one found.
        for (size_t j = 0; j < i; j += 2) {
            if (CharPairTable[j] == CharPairTable[i]) {
                first = j;
                break;
            }
        }
        EXPECT_EQ(OldToAnsi(Byte(CharPairTable[i])), Byte(CharPairTable[first + 1]))
            << "old " << CharPairTable[i];
    }
    EXPECT_EQ(OldToAnsi(Byte(130) + "t" + Byte(135)), "\xE9t\xC7") << "e acute, t, C cedilla";
    EXPECT_EQ(OldToAnsi("{Tomb}~"), "\xC7Tomb\xBF\xA1");
    EXPECT_EQ(OldToAnsi("plain text 123"), "plain text 123");
    EXPECT_EQ(OldToAnsi(""), "");

    // Two pairs give ANSI 225 (134 and 160): the reverse mapping takes the first.
    EXPECT_EQ(AnsiToOld("\xE1"), Byte(134));
    EXPECT_EQ(AnsiToOld(OldToAnsi(Byte(130) + Byte(164) + "x")), Byte(130) + Byte(164) + "x");
}

TEST(OldCodingTest, EscapedControlCodesChangeWithTheCoding) {
    // \x14 and \X17, with x in either case, become \x8F and \x90; other escapes are left as they
    // are.
    EXPECT_EQ(OldToAnsi("a\\x14b\\X17c"), "a\\x8Fb\\x90c");
    EXPECT_EQ(AnsiToOld("a\\x8Fb\\x90c"), "a\\x14b\\x17c");
    EXPECT_EQ(OldToAnsi("\\x41"), "\\x41") << "other escapes stay";
}

class ConvertCommandTest : public ::testing::Test {
  protected:
    ConvertCommandTest() {
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        // The conversion runs with the built-in constants loaded.
        EXPECT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
        dir.Write("program/log.txt", "old log\r\n");
        // Both files hold an old-coded byte and an escape in [Strings] and another byte in
        // [ExtraQV], so the tests can tell which sections were converted.
        const std::string text = "[Strings]\r\n" + Byte(130) +
                                 "t\\x14\r\n[PSXStrings]\r\n[PCStrings]\r\n"
                                 "[ExtraQV]\r\n1: " +
                                 Byte(135) + "a\r\n";
        english = dir.Write("script/english.txt", text);
        german = dir.Write("script/german.txt", text);
    }
    ~ConvertCommandTest() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    StateScope scope;
    BuildContextScope build;
    platform::FakeUi ui;
    std::string english, german;
    int reloads = 0;
    // Counts calls so the tests can see whether the languages were reloaded.
    std::function<void()> reload = [this] { ++reloads; };
};

TEST_F(ConvertCommandTest, StandardStringsOnlyAndCancelStopsAtOnce) {
    // Answers in order: extra strings no, english yes, german Cancel.
    ui.messageAnswers = {MsgResult::No, MsgResult::Yes, MsgResult::Cancel};
    EXPECT_FALSE(ConvertLanguageFilesToAnsi({english, german}, reload));

    EXPECT_EQ(dir.Read("script/english.txt"),
              "[Strings]\r\n\xE9t\\x8F\r\n[PSXStrings]\r\n[PCStrings]\r\n[ExtraQV]\r\n1: " + Byte(135) +
                  "a\r\n");
    EXPECT_NE(dir.Read("script/german.txt").find(Byte(130)), std::string::npos) << "after Cancel: untouched";
    EXPECT_EQ(reloads, 0);
    // The program folder's log.txt is gone after the call.
    EXPECT_FALSE(dir.Exists("program/log.txt"));
    ASSERT_EQ(ui.shown.size(), 3u);
    // The question for each file is text 134 followed by the language name.
    EXPECT_EQ(ui.shown[1].text, GetUiText(134) + "english ?\r\n");
    EXPECT_EQ(ui.shown[1].buttons, platform::MsgButtons::YesNoCancel);
}

TEST_F(ConvertCommandTest, ExtraStringsTooAndAWarningForConvertedFiles) {
    // Extras yes, english no, german yes, so german is fully converted, including [ExtraQV].
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No, MsgResult::Yes};
    ASSERT_TRUE(ConvertLanguageFilesToAnsi({english, german}, reload));
    EXPECT_NE(dir.Read("script/english.txt").find(Byte(130)), std::string::npos) << "No: the file stays";
    EXPECT_EQ(dir.Read("script/german.txt"),
              "[Strings]\r\n\xE9t\\x8F\r\n[PSXStrings]\r\n[PCStrings]\r\n[ExtraQV]\r\n1: \xC7"
              "a\r\n");
    EXPECT_EQ(reloads, 1);

    // Converting again: the question warns that the file looks converted already.
    ui.shown.clear();
    // In the second round english was never converted, so only german's question carries warning
    // text 133 after a blank line.
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No, MsgResult::No};
    ASSERT_TRUE(ConvertLanguageFilesToAnsi({english, german}, reload));
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[1].text.find(GetUiText(133)), std::string::npos);
    EXPECT_EQ(ui.shown[2].text, GetUiText(134) + "german ?\r\n\r\n" + GetUiText(133));
}

} // namespace
