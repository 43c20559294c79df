/*
 * Tests the fixed name tables: old command names by index and by byte code, the mapping of game
 * characters to ANSI, case-blind key lookups, and encoder lists that must stay index for index in
 * step. Each lookup is checked on entries, neighbours and values outside the table.
 */
#include "tavrel/frame/name_tables.h"

#include <gtest/gtest.h>

using namespace tavrel;

// The table has named slots from 0 to 89, then empty ones up to its size.
TEST(NameTables, OldCommandNamesFollowTheBuildOrder) {
    const auto& names = OldCommandNames();
    struct Case {
        size_t index;
        std::string_view name;
    };
    // Each combo name takes a number and a second number of 1 or 2. KeyCombo1,1 through
    // KeyCombo8,2 fill 16 slots, 50 to 65.
    for (const Case& c : std::initializer_list<Case>{{0, "Fmv"},
                                                     {5, "ResidentCut1"},
                                                     {18, "ResetHUB"},
                                                     {19, "Key1"},
                                                     {30, "Key12"},
                                                     {31, "Puzzle1"},
                                                     {46, "Pickup4"},
                                                     {49, "Examine3"},
                                                     {50, "KeyCombo1,1"},
                                                     {51, "KeyCombo1,2"},
                                                     {65, "KeyCombo8,2"},
                                                     {66, "PuzzleCombo1,1"},
                                                     {81, "PuzzleCombo8,2"},
                                                     {82, "PickupCombo1,1"},
                                                     {89, "PickupCombo4,2"}})
        EXPECT_EQ(names[c.index], c.name) << c.index;
    // Slots past kOldCommandNameCount exist but hold empty strings.
    for (size_t i = kOldCommandNameCount; i < names.size(); ++i) EXPECT_EQ(names[i], "") << i;

    // A byte code is looked up at code minus 0x80. So 0x80 + 89 is the last name, and 0x80 + 90
    // gives empty, as does 0x7F, which is below the range.
    EXPECT_EQ(OldCommandName(0x80), "Fmv");
    EXPECT_EQ(OldCommandName(0x80 + 89), "PickupCombo4,2");
    EXPECT_EQ(OldCommandName(0x80 + 90), "");
    EXPECT_EQ(OldCommandName(0x7F), "");
}

TEST(NameTables, GameCharactersMapThroughTheFirstMatchingPair) {
    struct Case {
        unsigned char game;
        unsigned char ansi;
    };
    // The first pair whose game code matches gives the letter. Codes in no pair, including 0, come
    // back unchanged.
    for (const Case& c : std::initializer_list<Case>{{128, 231},
                                                     {134, 225},
                                                     {160, 225}, // two game codes show the same letter
                                                     {165, 209},
                                                     {123, 199},
                                                     {20, 143},
                                                     {27, 134},
                                                     {'A', 'A'}, // in no pair: kept
                                                     {155, 155},
                                                     {0, 0}})
        EXPECT_EQ(GameCharToAnsi(c.game), c.ansi) << int(c.game);
}

TEST(NameTables, KeyLookUpsIgnoreCase) {
    // The result is the section's index, and 0 means no section was found.
    EXPECT_EQ(FindScriptSection("[level]"), 6);
    EXPECT_EQ(FindScriptSection("[PSXEXTENSIONS]"), 1);
    EXPECT_EQ(FindScriptSection("[?????]"), 0); // the "no section" marker never matches
    EXPECT_EQ(FindScriptSection("[Strings]"), 0);

    EXPECT_TRUE(IsLevelCommandKey("name="));
    EXPECT_TRUE(IsLevelCommandKey("NoLevel="));
    EXPECT_FALSE(IsLevelCommandKey("Weather="));
    EXPECT_FALSE(IsLevelCommandKey("Name"));

    // Each level flag key maps to one bit, and a key that is not a flag, like "Fog=", gives 0.
    EXPECT_EQ(LevelFlagBit("YoungLara="), 0x0001);
    EXPECT_EQ(LevelFlagBit("weather="), 0x0002);
    EXPECT_EQ(LevelFlagBit("Timer="), 0x1000);
    // The NoLevel bit is 0x8000, which read as int16_t is -32768.
    EXPECT_EQ(LevelFlagBit("NOLEVEL="), int16_t{-32768});
    EXPECT_EQ(static_cast<uint16_t>(LevelFlagBit("NoLevel=")), 0x8000);
    EXPECT_EQ(LevelFlagBit("Fog="), 0);

    EXPECT_TRUE(IsIdCommand("triggergroup="));
    EXPECT_TRUE(IsIdCommand("AnimationObj="));
    EXPECT_FALSE(IsIdCommand("Level="));

    // FindNameNoCase returns the index of the match in the list it is given.
    EXPECT_EQ(FindNameNoCase(TabTagList, "updates_tag"), 9);
    EXPECT_EQ(FindNameNoCase(LanguageSectionNames, "[extraqv]"), 3);
    EXPECT_EQ(FindNameNoCase(ExtensionCommandKeys, "cut="), 2);
    EXPECT_EQ(FindNameNoCase(AnimCommandNames, "QVCommand"), 7);
}

// A profile's name and its code sit at the same index, so index 8 in both lists describes the same
// profile.
TEST(NameTables, EncoderListsStayInStep) {
    EXPECT_EQ(AudioProfileNames[8], " 8000HZ 5.000 bps mono");
    EXPECT_EQ(AudioProfileCodes[8], "5_8_1");
    EXPECT_EQ(AudioProfileCodes[6], "16_16_1");
    EXPECT_EQ(AudioProfileNames[6], "16000HZ 16.000 bps mono");
    // Quality values are paired with default bit rates by index, so both tables must have the same
    // length.
    EXPECT_EQ(BitRateQualityTable.size(), DefaultBitRatesKbps.size());
    EXPECT_EQ(BitRateQualityTable[2], 900);
    EXPECT_EQ(DefaultFrameSizes[3].Width, 320);
    EXPECT_EQ(DefaultFrameSizes[3].Height, 240);
}
