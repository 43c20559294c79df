// The in-place patch helper: checks before any write, writes only inside the file.
#include "platform/in_place_patch.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using platform::InPlacePatch;

TEST(InPlacePatch, WritesOnlyWhenLengthAndExpectedValuesStillHold) {
    testing_support::TempDir dir;
    const std::string original = std::string("\x81\0\0\0", 4) + std::string(12, 'a');
    const std::string path = dir.Write("game.wad", original);

    InPlacePatch patch;
    patch.expectedLength = 16;
    patch.Expect32(0, 129);
    patch.Write32(8, 0x01020304);
    std::string error;
    ASSERT_TRUE(platform::PatchFileInPlace(path, patch, &error)) << error;
    std::string expected = original;
    expected.replace(8, 4, "\x04\x03\x02\x01");
    EXPECT_EQ(dir.Read("game.wad"), expected);

    struct Case {
        const char* what;
        InPlacePatch patch;
    };
    std::vector<Case> refused;
    {
        InPlacePatch p = patch;
        p.expectedLength = 17;
        refused.push_back({"length changed", p});
    }
    {
        InPlacePatch p = patch;
        p.Expect32(0, 130);
        refused.push_back({"version word changed", p});
    }
    {
        InPlacePatch p = patch;
        p.Expect32(14, 0);
        refused.push_back({"expected value past the end", p});
    }
    {
        InPlacePatch p = patch;
        p.Write32(13, 7);
        refused.push_back({"write past the end", p});
    }
    for (Case& c : refused) {
        c.patch.writes.insert(c.patch.writes.begin(), {4, std::string("ZZZZ")});
        EXPECT_FALSE(platform::PatchFileInPlace(path, c.patch, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(dir.Read("game.wad"), expected) << c.what; // nothing written
    }
    EXPECT_FALSE(platform::PatchFileInPlace(dir / "missing.wad", patch, &error));
    EXPECT_NE(error.find("missing.wad"), std::string::npos);
}
