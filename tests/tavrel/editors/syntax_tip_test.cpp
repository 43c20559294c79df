// The syntax hint of the command under the caret.
#include "platform/fake_ui.h"
#include "tavrel/editors/syntax_tip.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class SyntaxTipTest : public ::testing::Test {
  protected:
    // Loads the built-in constants text into the scoped state and fills both syntax tables; the
    // parse error string is not checked here.
    SyntaxTipTest() {
        std::string error;
        ParseConstantsText(BuiltInConstantsText(), state.state().Constants.BuiltInConstants, error);
        // Each entry holds a command name, its syntax line and a constant name. The first entry
        // has no command and is reached through CUST_SHATTER_RANGE. MultEnvCondition has a single
        // argument, which the failure test below relies on.
        tables.NewCommandSyntaxList = {
            {"", "Customize= CUST_SHATTER_RANGE, First, Last", "CUST_SHATTER_RANGE"},
            {"TriggerGroup=", "TriggerGroup= IdGroup, Flags, Object, Action", ""},
            {"Organizer=", "Syntax: Organizer= Id, Flags, Group, Time, Action", ""},
            {"MultEnvCondition=", "MultEnvCondition= Id", ""},
        };
        // Level= is only in the old list, so its case shows that this table is consulted as well.
        tables.OldCommandSyntaxList = {{"Level=", "Level= Path, Track", ""}};
    }

    // The tip with the caret right after the first occurrence of `marker` (which is removed
    // from the text); `marker` "|" marks the caret.
    SyntaxTip TipAt(std::string text, bool includeOpen = false) {
        // The caret is the index the '|' had, which after erasing it is the index of the character
        // that followed it; for "T|" it is 1, the end of the text.
        const size_t caret = text.find('|');
        EXPECT_NE(caret, std::string::npos);
        text.erase(caret, 1);
        SyntaxTip tip;
        std::string error;
        // A failed computation is recorded with its error, but the default tip is still returned,
        // so the case's own checks also run.
        EXPECT_TRUE(ComputeSyntaxTip(text, static_cast<int32_t>(caret), includeOpen, tables, tip, error))
            << error;
        return tip;
    }

    StateScope state;
    platform::FakeUi ui;
    CommandSyntaxTables tables;
};

TEST_F(SyntaxTipTest, ArgumentUnderTheCaret) {
    struct Case {
        std::string text;
        std::string toolTip;
        std::string label;
    };
    // Each value maps to an argument by its comma count. Past the end of a syntax the count wraps,
    // so the sixth TriggerGroup value lands on Object again, while Organizer's sixth and seventh
    // land on Time and Action.
    const Case cases[] = {
        // The first line of the text is read from its first character.
        {"TriggerGroup= 1|", "IdGroup", "= IdGroup  , Flags  , Object  , Action "},
        {"[Level]\r\nTriggerGroup= 1, $2000, |3", "Object", "Object  , Action "},
        // Continuation lines count their commas; the comment's comma does not.
        {"TriggerGroup= 1, > ; first, line\r\n$2000, >\r\n3, |4", "Action", "Object  , Action "},
        {"TriggerGroup= 1, >\r\n2|, 3\r\nLevel= a", "Flags", "Flags  , Object  , Action "},
        // Repeating groups.
        {"TriggerGroup= 1, 2, 3, 4, 5, |6", "Object", "Action[2]"},
        {"Organizer= 1, 2, 3, 4, 5, |6", "Time", "Time  , Action "},
        {"Organizer= 1, 2, 3, 4, 5, 6, |7", "Action", "Action "},
        {"Level= a, b, c, |d", "Track", "Track "},
        // A constant's syntax is found by its name.
        {"Customize= CUST_SHATTER_RANGE, |1, 2", "First", "First  , Last "},
        {"Customize= CUST_SHATTER_RANGES, |1, 2", "", GetUiText(465)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SyntaxTip tip = TipAt(c.text);
        EXPECT_EQ(tip.ToolTip, c.toolTip);
        EXPECT_EQ(tip.Label, c.label);
    }
}

TEST_F(SyntaxTipTest, HintsOutsideTheArguments) {
    struct Case {
        std::string text;
        bool includeOpen;
        std::string label;
    };
    // With includeOpen false, a caret in a comment or on the command name gives an empty label.
    // With it true, the comment case gives UI text 557, as does a blank line.
    const Case cases[] = {
        {"TriggerGroup= 1, 2 ; a, |note", false, ""},
        {"TriggerGroup= 1, 2 ; a, |note", true, GetUiText(557)},
        {"Trigger|Group= 1, 2", false, ""},
        {"#INCLUDE \"level|2.txt\"", false, GetUiText(556)},
        {"T|", false, GetUiText(598)},
        {"Fog= 1, |2", false, GetUiText(465)}, // no syntax for it
        {"[Level]\r\n|\r\nFog=1", true, GetUiText(557)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SyntaxTip tip = TipAt(c.text, c.includeOpen);
        EXPECT_EQ(tip.Label, c.label);
        EXPECT_EQ(tip.ToolTip, "");
    }
}

TEST_F(SyntaxTipTest, ASyntaxTooShortForItsGroupFailsWithoutAMessage) {
    SyntaxTip tip;
    std::string error;
    // MultEnvCondition's syntax has one argument, while the caret at 24 is past the second comma,
    // in the third value. The failure puts the command name into error and shows nothing through
    // the UI.
    EXPECT_FALSE(ComputeSyntaxTip("MultEnvCondition= 1, 2, 3", 24, false, tables, tip, error));
    EXPECT_NE(error.find("MultEnvCondition"), std::string::npos);
    EXPECT_TRUE(ui.shown.empty());
}

TEST(SyntaxTipPieces, LinesCommandsAndComments) {
    int32_t start = 0;
    int32_t end = 0;
    // These positions count from 1: 6 is 'd', and start 5 and end 7 are 'c' and the CR after 'd'.
    EXPECT_EQ(GetLineAround("ab\r\ncd\r\nef", 6, start, end), "cd");
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(GetLineAround("ab\r\ncd", 1, start, end), "ab");

    int32_t position = 9;
    // A line ending in '>' continues onto the next, and position 9 becomes 6, the same character
    // counted from the start of the returned command.
    EXPECT_EQ(GetCommandAtCaret("x\r\nA= 1 >\r\n2\r\ny", position), "A= 1 >\r\n2");
    EXPECT_EQ(position, 6);
    // Everything from ';' to the line break is replaced by the fill character, which keeps the
    // length and the CR LF.
    EXPECT_EQ(BlankComments("a;b,c\r\nd;e", '~'), "a~~~~\r\nd~~");
}

} // namespace
} // namespace tavrel
