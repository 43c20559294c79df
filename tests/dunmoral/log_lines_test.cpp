#include "dunmoral/log_lines.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace dunmoral;

namespace {

struct LineCase {
    const char* what;
    int32_t elapsed;
    int8_t indent;
    std::string text;
    bool showRepeats;
    std::string line;
    std::string key;
};

std::string Blanks(std::size_t n) {
    return std::string(n, ' ');
}

} // namespace

TEST(LogLines, BuildsPrefixIndentTextAndKey) {
    const std::vector<LineCase> cases = {
        {"first line of a run", 0, 0, "abc", false, "      0: abc\r\n", "abc"},
        {"seven digits", 1234567, 0, "x", false, "1234567: x\r\n", "x"},
        {"more than seven digits", 12345678, 0, "x", false, "12345678: x\r\n", "x"},
        {"elapsed past 2^31 shows negative", INT32_MIN, 0, "x", false, "-2147483648: x\r\n", "x"},
        {"indent 2 and one TAB is level 7", 5, 2, "\tabc", false, "      5: " + Blanks(14) + "abc\r\n",
         "abc"},
        {"negative indent does not indent", 5, -3, "abc", false, "      5: abc\r\n", "abc"},
        {"negative indent lifted by a TAB", 5, -3, "\tabc", false, "      5: " + Blanks(4) + "abc\r\n",
         "abc"},
        {"indent 127", 5, 127, "a", false, "      5: " + Blanks(254) + "a\r\n", "a"},
        {"TAB wraps 125 to -126", 5, 125, "\ta", false, "      5: a\r\n", "a"},
        {"25 TABs give level 125", 5, 0, std::string(25, '\t') + "a", false,
         "      5: " + Blanks(250) + "a\r\n", "a"},
        {"26 TABs wrap to -126", 5, 0, std::string(26, '\t') + "a", false, "      5: a\r\n", "a"},
        {"only leading TABs go", 5, 0, "\ta\tb", false, "      5: " + Blanks(10) + "a\tb\r\n", "a\tb"},
        {"key with repeats shown", 42, 3, "\tabc", true, "     42: " + Blanks(16) + "abc\r\n",
         "     42:  abc"},
        {"empty text", 0, 0, "", false, "      0: \r\n", ""},
    };
    for (const LineCase& c : cases) {
        const LogLine built = BuildLogLine(c.elapsed, c.indent, c.text, c.showRepeats);
        EXPECT_EQ(built.line, c.line) << c.what;
        EXPECT_EQ(built.key, c.key) << c.what;
    }
}

TEST(LogLines, LongTextIsCutToItsSlotAndKeepsItsLineBreak) {
    const std::string text(2000, 'x');
    for (const int8_t indent : {int8_t{0}, int8_t{127}}) {
        const LogLine built = BuildLogLine(INT32_MIN, indent, text, false);
        ASSERT_EQ(built.line.size(), kLineSlotBytes - 1);
        EXPECT_TRUE(built.line.starts_with("-2147483648: "));
        EXPECT_TRUE(built.line.ends_with("xx\r\n"));
        // The key is the whole text, so long texts that differ late are not taken as repeats.
        EXPECT_EQ(built.key, text);
    }
}

TEST(LogLines, VisibleLinesFollowTheEditHeight) {
    const std::vector<std::pair<int, int>> cases = {
        {91, 5}, {92, 6}, {89, 5}, {0, 1},    {-4, 1},   {15, 1},
        {16, 1}, {27, 1}, {28, 2}, {640, 40}, {651, 40}, {5000, 40},
    };
    for (const auto& [height, lines] : cases) EXPECT_EQ(VisibleLinesForHeight(height), lines) << height;
}

namespace {

struct Step {
    uint32_t tick;
    int8_t indent;
    std::string text;
    bool shown; // logged and shown
};

// Feeds the steps and checks which of them came through.
void FeedSteps(LogState& state, const std::vector<Step>& steps) {
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const auto line = state.TakeRecord(steps[k].tick, steps[k].indent, steps[k].text);
        EXPECT_EQ(line.has_value(), steps[k].shown) << "step " << k << " '" << steps[k].text << "'";
    }
}

} // namespace

TEST(LogState, DropsRepeatsByTextWhileRepeatsAreHidden) {
    LogState state;
    FeedSteps(state, {
                         {100, 0, "", false}, // an empty first text equals the empty previous key
                         {107, 0, "a", true},
                         {108, 0, "a", false},
                         {109, 3, "\t\ta", false}, // another indentation is still a repeat
                         {110, 0, "b", true},
                         {111, 0, "a", true},
                     });
    // The run's clock started with the dropped first record.
    EXPECT_EQ(state.ShownText(), "      7: a\r\n     10: b\r\n     11: a");
}

TEST(LogState, ShowsRepeatsAtOtherMillisecondsWhenAsked) {
    LogState state;
    state.SetShowRepeats(true);
    FeedSteps(state, {
                         {0, 0, "a", true},
                         {5, 0, "a", true},
                         {5, 0, "a", false}, // same millisecond: same key
                         {5, 1, "a", false},
                         {6, 0, "a", true},
                     });
    // The key's form changes with the next record; the last key is kept.
    state.SetShowRepeats(false);
    FeedSteps(state, {{9, 0, "a", true}, {10, 0, "a", false}});
}

TEST(LogState, ElapsedTimeWrapsWithTheTickCount) {
    LogState state;
    state.TakeRecord(0xFFFFFFF0u, 0, "a");
    const auto line = state.TakeRecord(0x10u, 0, "b");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "     32: b\r\n");
}

TEST(LogState, RingKeepsTheNewestLinesAndShownTextHasNoFinalBreak) {
    LogState state;
    for (uint32_t k = 1; k <= 7; ++k) state.TakeRecord(k, 0, "line" + std::to_string(k));
    EXPECT_EQ(state.Ring().size(), 5u);
    EXPECT_EQ(state.ShownText(),
              "      2: line3\r\n      3: line4\r\n      4: line5\r\n      5: line6\r\n      6: line7");

    // A smaller window trims the ring at the next record, the new line last.
    state.SetVisibleLineCount(2);
    EXPECT_EQ(state.Ring().size(), 5u);
    state.TakeRecord(8, 0, "line8");
    EXPECT_EQ(state.ShownText(), "      6: line7\r\n      7: line8");

    // Line breaks that end the text itself are cut from the shown text too.
    state.SetVisibleLineCount(1);
    state.TakeRecord(9, 0, "tail\r\n\n");
    EXPECT_EQ(state.ShownText(), "      8: tail");
}

TEST(LogState, LongLinesKeepOnlyTheNewestThatFitTheShownText) {
    LogState state;
    state.SetVisibleLineCount(40);
    for (uint32_t k = 0; k < 40; ++k)
        state.TakeRecord(k, 0, std::string(2000, static_cast<char>('A' + k % 26)));
    // 511-byte lines: twenty fit in 10,239 bytes, twenty-one do not.
    EXPECT_EQ(state.Ring().size(), 20u);
    EXPECT_LE(state.ShownText().size(), kShownTextBytes - 1);
    EXPECT_EQ(state.Ring().back().substr(9, 3), std::string(3, 'A' + 39 % 26));
    EXPECT_EQ(state.Ring().front().substr(9, 3), std::string(3, 'A' + 20 % 26));

    // Short lines again: the ring fills up to its count.
    for (uint32_t k = 0; k < 40; ++k) state.TakeRecord(100 + k, 0, "short" + std::to_string(k));
    EXPECT_EQ(state.Ring().size(), 40u);
}

TEST(LogFile, AppendsAndCreatesAndReportsAFolderThatIsMissing) {
    testing_support::TempDir dir;
    const std::string path = dir / "dunmoral.txt";
    EXPECT_TRUE(AppendLogFile(path, "      0: a\r\n"));
    EXPECT_TRUE(AppendLogFile(path, "      1: b\r\n"));
    EXPECT_EQ(dir.Read("dunmoral.txt"), "      0: a\r\n      1: b\r\n");
    std::string error;
    EXPECT_FALSE(AppendLogFile(dir / "missing/dunmoral.txt", "x", &error));
    EXPECT_EQ(error, std::strerror(ENOENT)); // the system's reason, for the window to show
}
