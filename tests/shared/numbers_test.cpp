/*
 * Tests the shared number helpers. The parser reads typed text as decimal, or as hexadecimal after
 * a "$", into an int32, rounding halves to even. A second reader applies the same rounding but
 * shows no message. The index sorts return a permutation followed by one extra trailing slot. The
 * file also covers per-mille scaling both ways and the folder chooser. Each parse case builds its
 * own FakeUi so any message the code shows can be read from ui.shown, and value starts at a marker
 * so a refusal can be seen to leave it untouched.
 */
#include "shared/numbers.h"

#include "platform/fake_ui.h"

#include <gtest/gtest.h>

using platform::FakeUi;

namespace {

// One input that must parse and the int32 it must give. Up to four hex digits read as a signed
// 16-bit pattern, so "$FFFF" gives -1 and "$8000" gives -32768. More digits read as 32 bits, so
// "$10000" gives 65536.
struct Accepted {
    const char* text;
    int32_t value;
};

TEST(ReadNumberFromText, ReadsDecimalAndHexadecimal) {
    const Accepted cases[] = {
        {"  42  ", 42},
        {"$1f", 31},
        {"$FFFF", -1},
        {"$8000", -32768},
        {"$10000", 65536},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$0000FFFF", 65535}, // eight digits: a 32-bit pattern
        {"$$1$F", 31},        // every "$" goes
        {"$-1F", -31},
        {"$-80000000", -2147483647 - 1},
        {"12.5", 12}, // halves to even
        {"13.5", 14},
        {"-2.5", -2},
        {"12,6", 13}, // a comma is a decimal point too
        {"1,000", 1},
        {"+7", 7},
        {".5", 0},
        {"1e3", 1000},
        {"2.5E+1", 25},
        {"1e-400", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Accepted& c : cases) {
        FakeUi ui;
        // 99 is a marker that an accepted text must overwrite.
        int32_t value = 99;
        EXPECT_TRUE(ReadNumberFromText(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        // A successful read shows no message at all.
        EXPECT_TRUE(ui.shown.empty()) << c.text;
    }
}

// One input that must be refused, with the exact text of its message. Empty input and bad decimals
// start with "ERROR:" while bad hexadecimal starts with "Error:", so the comparison keeps the
// case.
struct Refused {
    const char* text;
    const char* message;
};

TEST(ReadNumberFromText, RefusesWithItsMessageAndKeepsTheValue) {
    const Refused cases[] = {
        {"   ", "ERROR: missing numeric value. The field is empty"},
        {"", "ERROR: missing numeric value. The field is empty"},
        {"$", "Error: text '$' is not a valid hexadecimal value"},
        {" $G1 ", "Error: text ' $G1 ' is not a valid hexadecimal value"}, // the text as typed
        {"$123456789", "Error: text '$123456789' is not a valid hexadecimal value"},
        {"$-", "Error: text '$-' is not a valid hexadecimal value"},
        {"$1-F", "Error: text '$1-F' is not a valid hexadecimal value"},
        {"$-80000001", "Error: text '$-80000001' is not a valid hexadecimal value"},
        {"12abc", "ERROR: text '12abc' is not a valid decimal value"},
        {"1.2.3", "ERROR: text '1.2.3' is not a valid decimal value"},
        {"-", "ERROR: text '-' is not a valid decimal value"},
        {"1e", "ERROR: text '1e' is not a valid decimal value"},
        {"2147483648", "ERROR: text '2147483648' is not a valid decimal value"},
        {"-2147483649", "ERROR: text '-2147483649' is not a valid decimal value"},
        {"1e400", "ERROR: text '1e400' is not a valid decimal value"},
    };
    for (const Refused& c : cases) {
        FakeUi ui;
        int32_t value = 99;
        EXPECT_FALSE(ReadNumberFromText(c.text, value)) << c.text;
        // A refusal leaves the caller's value as it was.
        EXPECT_EQ(value, 99) << c.text;
        // Exactly one message per refusal, with only an OK button and no icon; ASSERT stops before
        // shown[0] is read from an empty list.
        ASSERT_EQ(ui.shown.size(), 1u) << c.text;
        EXPECT_EQ(ui.shown[0].text, c.message);
        EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::Ok);
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::None);
    }
}

// Drops the trailing slot that both sorts append, so results compare as plain permutations; index
// must not be empty.
std::vector<int32_t> Order(const std::vector<int32_t>& index) {
    // The last entry is not part of the order.
    return {index.begin(), index.end() - 1};
}

// Uses the same halves-to-even rounding as ReadNumberFromText, so 112.5 gives 112 and 111.5 also
// gives 112.
TEST(ReadRoundedNumber, NumericTestWithTheValueHalvesToEven) {
    const Accepted accepted[] = {{" 112 ", 112}, {"111.6", 112}, {"111,5", 112}, {"112.5", 112},
                                 {"-2.5", -2}, {"1.2e2", 120}, {"+7", 7}, {"2147483647", 2147483647}};
    for (const Accepted& c : accepted) {
        int32_t value = 0;
        EXPECT_TRUE(ReadRoundedNumber(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // One FakeUi spans every refused text and must stay empty, since this reader never shows a
    // message. "$10" is refused because hexadecimal is not read here, and "1e10" because it
    // overflows int32.
    FakeUi ui;
    for (const char* text : {"", "abc", "12abc", "$10", "2147483648", "1e10", "-2147483649", "1 2"}) {
        int32_t value = 5;
        EXPECT_FALSE(ReadRoundedNumber(text, value)) << text;
        EXPECT_EQ(value, 5) << text;
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST(SortIndex, ExchangeSortOrders) {
    const std::vector<std::string> texts{"b", "A", "c"};
    // The result lists input positions in sorted order: ascending puts "A" (1), then "b" (0), then
    // "c" (2).
    EXPECT_EQ(Order(SortIndexString(texts, 3, true)), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(Order(SortIndexString(texts, 3, false)), (std::vector<int32_t>{2, 0, 1}));
    // n entries plus the trailing slot make 4.
    EXPECT_EQ(SortIndexString(texts, 3, true).size(), 4u);

    // Equal elements are not kept in their input order.
    EXPECT_EQ(Order(SortIndexLong({5, 5, 1}, 3, true)), (std::vector<int32_t>{2, 1, 0}));
    // Descending over {3,-7,12,0} takes 12 (index 2), 3 (0), 0 (3), then -7 (1).
    EXPECT_EQ(Order(SortIndexLong({3, -7, 12, 0}, 4, false)), (std::vector<int32_t>{2, 0, 3, 1}));
    // Only the first n take part; the input is not changed.
    const std::vector<int32_t> numbers{9, 4, 1};
    EXPECT_EQ(Order(SortIndexLong(numbers, 2, true)), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{9, 4, 1}));
}

// A count above the array size is cut to the size, so {2,1} with n 10 sorts two entries and adds
// the trailing 0. A count of zero or below gives only the trailing slot.
TEST(SortIndex, CountsBeyondTheArrayAreLimited) {
    EXPECT_EQ(SortIndexLong({2, 1}, 10, true), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(SortIndexLong({}, 0, true), (std::vector<int32_t>{0}));
    EXPECT_EQ(SortIndexString({"x"}, -3, true), (std::vector<int32_t>{0}));
}

TEST(PerMille, ScalesBothWaysAndGuardsAZeroTotal) {
    // 50 of 200 is 50*1000/200 = 250 per mille, and ScaleFromPerMille turns 250 of 200 back into
    // 50.
    EXPECT_DOUBLE_EQ(ScaleToPerMille(200, 50), 250);
    EXPECT_DOUBLE_EQ(ScaleFromPerMille(200, 250), 50);
    // A zero total gives 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(ScaleToPerMille(0, 50), 0);
}

TEST(ChooseFolder, GivesTheChosenFolderOrEmptyOnCancel) {
    FakeUi ui;
    // Answers are consumed one per call in order; the empty answer stands for Cancel.
    ui.folderAnswers = {"/home/me/trle", ""};
    EXPECT_EQ(ChooseFolder("Choose the level editor folder"), "/home/me/trle");
    EXPECT_EQ(ChooseFolder("Again"), "");
    // Each call records a "folder" entry that holds its prompt.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].kind, "folder");
    EXPECT_EQ(ui.shown[0].text, "Choose the level editor folder");
}

} // namespace
