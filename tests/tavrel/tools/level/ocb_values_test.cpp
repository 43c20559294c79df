/*
 * Checks the OCB value helpers against fixed numbers: the default value of each object kind, which
 * option fills which bits, how a value is shown as text, how typed text is read into a value to
 * decode, how a secret code becomes a value, and how mist colours step. Each table-driven test
 * runs its cases under SCOPED_TRACE, so a failure names its case.
 */
#include "tavrel/tools/level/ocb_values.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Sets only the listed bit indices and leaves every other flag false; each index must lie within
// OcbFlags.
OcbFlags FlagsOf(std::initializer_list<int> bits) {
    OcbFlags flags{};
    for (const int bit : bits) flags[static_cast<size_t>(bit)] = true;
    return flags;
}

} // namespace

TEST(OcbValues, TheDefaultsOfEveryKind) {
    struct Case {
        const char* kind;
        int32_t value;
        const char* text;
    };
    // Each text gives the decimal reading, then the same 16 bits in hex after a dollar sign; none
    // of these defaults has bit 15 set, so none shows a signed reading.
    const Case cases[] = {
        {"mist", MistOcb({}), "1459 ($05B3)"},
        {"generic", GenericOcb({}), "0 ($0000)"},
        {"fish", FishOcb({}), "1032 ($0408)"},
        {"pushable", PushableOcb({}), "68 ($0044)"},
        {"keypad single key", SingleKeyOcb(3), "26387 ($6713)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(OcbValueText(c.value), c.text);
    }
}

TEST(OcbValues, EachOptionLandsOnItsOwnBits) {
    MistOptions mist;
    // Every field is at its highest value except Balls at 0, and the result leaves only the two
    // lowest bits clear.
    mist.Balls = 0, mist.Mode = 3, mist.Size = 15, mist.Duration = 15, mist.Colour = 7, mist.Centre = true;
    EXPECT_EQ(MistOcb(mist), 0xFFFC);
    mist.Colour = 9; // masked to 1
    // Only the bits under 0x7000 are checked, so a colour of 9 & 7 = 1 lands as 0x1000 and nothing
    // spills past that field.
    EXPECT_EQ(MistOcb(mist) & 0x7000, 0x1000);

    FishOptions fish;
    fish.Count = 127, fish.Piranha = false, fish.Shoal = false;
    EXPECT_EQ(FishOcb(fish), 127 + 512); // out of the shoal sets bit 9
    // Resetting to the defaults keeps the first case's Count and flags out of the second sum.
    fish = {};
    fish.Count = 1, fish.Piranha = false, fish.Clown = fish.Butterfly = fish.Angel = true;
    fish.Friend = fish.Jumping = fish.Slow = fish.Timid = true;
    EXPECT_EQ(FishOcb(fish), 1 + 128 + 256 + 2048 + 4096 + 8192 + 16384 + 32768);

    PushableOptions push;
    push.Height = 31, push.ThrowInTheEmpty = push.DisablePush = push.DisablePull = true;
    push.DisableEastWest = push.DisableSouthNorth = push.ClimbEast = push.ClimbWest = true;
    push.ClimbSouth = push.ClimbNorth = true;
    EXPECT_EQ(PushableOcb(push), 32767) << "bit 15 is never set";
    // Each climb flag is tried alone on top of the default 68, so the test shows east adding 8192
    // (bit 13) and west adding 2048 (bit 11).
    push = {};
    push.ClimbEast = true;
    EXPECT_EQ(PushableOcb(push), 68 + 8192);
    push = {};
    push.ClimbWest = true;
    EXPECT_EQ(PushableOcb(push), 68 + 2048);

    // Single-key values rise by one per key: key 1 gives 26385, key 3 gives 26387 and key 10 gives
    // 26394, so key k gives 26384 + k.
    EXPECT_EQ(SingleKeyOcb(1), 26385);
    EXPECT_EQ(SingleKeyOcb(10), 26394);
}

TEST(OcbValues, ValueTextShowsTheSignedReadingWhenBit15IsSet) {
    // Bit 15 alone reads 32768 unsigned and 32768 - 65536 = -32768 signed; values from 32768 up
    // show both readings, while 32767 shows only one.
    EXPECT_EQ(OcbValueText(GenericOcb(FlagsOf({15}))), "32768 / -32768 ($8000)");
    EXPECT_EQ(OcbValueText(GenericOcb(FlagsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}))),
              "65535 / -1 ($FFFF)");
    // The text is not limited to values built from flags: 40000 shows 40000 - 65536 = -25536 as
    // its signed reading.
    EXPECT_EQ(OcbValueText(40000), "40000 / -25536 ($9C40)");
    EXPECT_EQ(OcbValueText(32767), "32767 ($7FFF)");
}

TEST(OcbValues, DecodeTakesTheLow16BitsOfAWholeNumber) {
    struct Case {
        const char* typed;
        std::optional<int32_t> value;
        int32_t generic; // the value the boxes give back
    };
    // value is what the reader returns, and generic is what GenericOcb gives after OcbBits splits
    // it into flags; only the low 16 bits survive, so -1 becomes 65535 and 65536 becomes 0.
    const Case cases[] = {
        {"-1", -1, 65535},
        {"65536", 65536, 0},
        {"1459", 1459, 1459},
        {" 2.5 ", 2, 2}, // halves to even
        {"3.5", 4, 4},
        {"-32768", -32768, 32768},
        {"1099511627776", std::nullopt, 0}, // 2^40 lies outside 32 bits
        {"abc", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"12abc", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<int32_t> value = ReadOcbToDecode(c.typed);
        EXPECT_EQ(value, c.value);
        // Only a successful read has bits to compare; a nullopt case is checked by its empty
        // result alone.
        if (value) {
            EXPECT_EQ(GenericOcb(OcbBits(*value)), c.generic);
        }
    }
}

TEST(OcbValues, SecretCodesFrom0To9999) {
    struct Case {
        const char* typed;
        int32_t value;
        SecretCodeError error;
    };
    // An accepted code c gives 16384 + c, so 0 gives 16384 and 9999 gives 26383; the text is
    // rounded before the range check, while trailing letters or empty text give NotANumber rather
    // than OutOfRange.
    const Case cases[] = {
        {"0", 16384, SecretCodeError::None},
        {"9999", 26383, SecretCodeError::None},
        {" 42 ", 16426, SecretCodeError::None},
        {"9999.5", 0, SecretCodeError::OutOfRange}, // rounds to 10000
        {"10000", 0, SecretCodeError::OutOfRange},
        {"-1", 0, SecretCodeError::OutOfRange},
        {"1e30", 0, SecretCodeError::OutOfRange},
        {"12ab", 0, SecretCodeError::NotANumber},
        {"", 0, SecretCodeError::NotANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const SecretCodeResult result = SecretCodeOcb(c.typed);
        EXPECT_EQ(result.Error, c.error);
        // Value is left unchecked for refused codes.
        if (c.error == SecretCodeError::None) {
            EXPECT_EQ(result.Value, c.value);
        }
    }
    EXPECT_EQ(SecretCodeMessage(SecretCodeError::NotANumber),
              "ERROR: the secret code you typed is not a valid decimal number");
    EXPECT_EQ(SecretCodeMessage(SecretCodeError::OutOfRange),
              "ERROR: the secret code you typed is not in valid range: 0 / 9999");
}

TEST(OcbValues, MistColoursWrapAround) {
    // Colour indices run from 0 to 7 and step round in both directions: one past 7 is 0 and one
    // before 0 is 7.
    EXPECT_EQ(NextMistColour(7), 0);
    EXPECT_EQ(MistColourText(NextMistColour(7)), "128, 128, 128");
    EXPECT_EQ(PreviousMistColour(0), 7);
    EXPECT_EQ(MistColourText(PreviousMistColour(0)), "0, 255, 0");
    EXPECT_EQ(MistColourText(2), "236, 252, 19");
    EXPECT_EQ(MistColourText(4), "15, 93, 76");
}
