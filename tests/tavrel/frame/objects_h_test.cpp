#include "tavrel/frame/objects_h.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;

namespace {

TEST(ObjectsH, EnumerationsAndTheirMembers) {
    const ObjectsEnumTable table = ParseObjectsH("/* the enum list of slots */\r\n"
                                                 "enum object_types {\r\n\tLARA = 0,\r\n\t  BAT ,\r\n"
                                                 "\t/* old */ SPIDER,\r\n};\r\n"
                                                 "enum static_types { PLANT0, PLANT1 };\r\n");
    ASSERT_EQ(table.size(), 2u);
    // "enum" inside a comment starts a record named by the text up to the next brace.
    EXPECT_EQ(table[0].Name, "list of slots */\r\nenum object_types");
    EXPECT_THAT(table[0].Members, ElementsAre("LARA=0", "BAT", "/*old*/SPIDER"));
    // The scan goes on from the closing brace, so the enumeration inside the first body is not
    // read twice; a line written over several lines gives what one line gives.
    EXPECT_EQ(table[1].Name, "static_types");
    EXPECT_THAT(table[1].Members, ElementsAre("PLANT0", "PLANT1"));
}

TEST(ObjectsH, UnfinishedEnumerationsEndTheScan) {
    EXPECT_TRUE(ParseObjectsH("int enumerate;\r\nint x;").empty()) << "an enum without a brace ends the scan";
    const ObjectsEnumTable open = ParseObjectsH("enum a { ONE, TWO");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_THAT(open[0].Members, ElementsAre("ONE", "TWO"));
    const ObjectsEnumTable later = ParseObjectsH("enum a { X }; enum b");
    ASSERT_EQ(later.size(), 1u);
}

TEST(ObjectsH, SlotNamesFromTheFile) {
    frame_testing::FrameWorld world;
    const std::string path = world.dir.Write("trle/objects.h", "enum Object_Types { LARA, PISTOLS_ANIM };");
    ASSERT_TRUE(ReadObjectsH(path));
    EXPECT_EQ(GetObjectSlotName(1), "PISTOLS_ANIM");
    EXPECT_EQ(GetObjectSlotName(2), "<UNKNOWN>");
    EXPECT_EQ(GetObjectSlotName(-1), "<UNKNOWN>");
    EXPECT_TRUE(world.ui.shown.empty());

    EXPECT_FALSE(ReadObjectsH(world.trle + "/missing.h"));
    EXPECT_TRUE(world.ui.ShowedMessageContaining("ERROR: cann't find objects.h file in:  "));
    EXPECT_TRUE(State().ObjectsEnums.empty());
    EXPECT_EQ(GetObjectSlotName(0), "<UNKNOWN>");
    EXPECT_TRUE(
        world.ui.ShowedMessageContaining("INTERNAL ERROR: cann't find 'object_types' in objects.h file"));
}

// A file that is there but cannot be read is not called missing: the message gives the system's
// reason (a link that leads to itself, which root cannot read either), and the table is emptied.
TEST(ObjectsH, AFileThatCannotBeReadSaysWhy) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(ReadObjectsH(world.dir.Write("trle/objects.h", "enum object_types { LARA };")));
    const std::string path = world.trle + "/looped.h";
    std::filesystem::create_symlink("looped.h", path);
    EXPECT_FALSE(ReadObjectsH(path));
    EXPECT_THAT(world.ui.Messages(),
                ElementsAre("ERROR: cann't read file: " + path + ": Too many levels of symbolic links"));
    EXPECT_TRUE(State().ObjectsEnums.empty());
}

// The sample folder's objects.h is what a new user's tools read first: every slot name comes from
// it, and nothing in its comments may pass for a table.
TEST(ObjectsH, TheSampleFolderGivesItsSlotNames) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(ReadObjectsH(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle/objects.h"));
    std::vector<std::string> names;
    for (const ObjectsEnum& record : State().ObjectsEnums) names.push_back(record.Name);
    EXPECT_THAT(names, ElementsAre("object_types", "static_types"));
    EXPECT_EQ(GetObjectSlotName(0), "LARA");
    EXPECT_EQ(GetObjectSlotName(9), "LARA_SKIN_JOINTS");
    EXPECT_TRUE(world.ui.shown.empty());
}

} // namespace
