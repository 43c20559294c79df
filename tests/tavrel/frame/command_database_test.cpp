/*
 * Checks how one definition line becomes a NewCommand and how a list of lines becomes a
 * NewCommandTable. A line's fields are split on '#': a code (decimal, or hex after '$'), a maximum
 * count, a name followed by ':'-separated argument kinds, and for Bool the enabled and disabled
 * values. ParseNewCommandLine fills the command or an error text, and BuildNewCommandTable applies
 * it to each line. The builder keeps reserved lines as empty entries, reports unknown kinds
 * through the UI and stops at the first syntax error. The table is then searched by code, or by
 * name ignoring case and keeping the '='.
 */
#include "platform/fake_ui.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/tavrel_state.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

TEST(NewCommandLine, Fields) {
    struct Case {
        const char* line;
        const char* name;
        bool optionsOnly;
        int32_t code, maxCount, enabled, disabled;
        std::vector<int32_t> kinds;
    };
    // A leading '*' on the name sets OptionsOnly and is not kept, kind names ignore case, and
    // blanks around the maximum are accepted. A Bool without a disabled field gets 0, and "$0001"
    // gives an enabled value of 1.
    const Case cases[] = {
        {"21#-1#TriggerGroup=:Long:ArrayLong",
         "TriggerGroup=",
         false,
         21,
         -1,
         0,
         0,
         {KindLong, KindArrayLong}},
        {"$10#1#*Settings=:Long", "Settings=", true, 16, 1, 0, 0, {KindLong}},
        {"63#1#Darkness=:bool#$0001", "Darkness=", false, 63, 1, 1, 0, {KindBool}},
        {"63#1#Darkness=:BOOL#4#-2", "Darkness=", false, 63, 1, 4, -2, {KindBool}},
        {"63#1#Darkness=:Bool#4#x#y", "Darkness=", false, 63, 1, 4, 0, {KindBool}}, // six fields: 5th on
                                                                                    // ignored
        {"7# 2 #Fog3=", "Fog3=", false, 7, 2, 0, 0, {}},
        {"300#-1#Big=:word", "Big=", false, 300, -1, 0, 0, {KindWord}}, // checked when the header is written
        {"1#-1#All=:String:ArrayByte:Word:Integer:Long:SLOT:Bool:Array:ArrayNybble:Import:ArrayLong",
         "All=",
         false,
         1,
         -1,
         0,
         0,
         {KindString, KindArrayByte, KindWord, KindInteger, KindLong, KindSlot, KindBool, KindArray,
          KindArrayNybble, KindImport, KindArrayLong}},
    };
    for (const Case& c : cases) {
        NewCommand command;
        std::string error;
        std::vector<std::string> unknown;
        ASSERT_TRUE(ParseNewCommandLine(c.line, command, error, unknown)) << c.line << ": " << error;
        EXPECT_TRUE(unknown.empty()) << c.line;
        EXPECT_EQ(command.Name, c.name) << c.line;
        EXPECT_EQ(command.OptionsOnly, c.optionsOnly) << c.line;
        EXPECT_EQ(command.Code, c.code) << c.line;
        EXPECT_EQ(command.MaxCount, c.maxCount) << c.line;
        EXPECT_EQ(command.EnabledValue, c.enabled) << c.line;
        EXPECT_EQ(command.DisabledValue, c.disabled) << c.line;
        EXPECT_EQ(command.ArgKinds, c.kinds) << c.line;
        // ArgCount equals the number of kinds in each case, and a freshly parsed command has
        // UseCount 0.
        EXPECT_EQ(command.ArgCount, static_cast<int32_t>(c.kinds.size())) << c.line;
        EXPECT_EQ(command.UseCount, 0);
    }
}

TEST(NewCommandLine, SyntaxErrors) {
    // After the split, errors read as the head, "in line: ", CR LF, the line, CR LF and the
    // reason. A line with too few '#' ends right after the line, with no reason.
    const std::string head = "SYNTAX ERROR in 'velquin_constants.txt' file: ";
    struct Case {
        const char* line;
        std::string error;
    };
    const Case cases[] = {
        {"12#Name=:Word", head + "missing '#' character in line: \r\n12#Name=:Word"},
        {"x#1#Name=:Word", head + "in line: \r\nx#1#Name=:Word\r\n"
                                  "The code field (at left of '#' character) is not a valid numeric value"},
        {"1#1#Name=:Bool#on",
         head + "in line: \r\n1#1#Name=:Bool#on\r\nThe enabled value for bool is not a valid "
                "numeric value"},
        {"1#1#Name=:Bool#1#off",
         head + "in line: \r\n1#1#Name=:Bool#1#off\r\nThe disabled value for bool is not a "
                "valid numeric value"},
        {"1##Name=:Word",
         head + "in line: \r\n1##Name=:Word\r\nNot found max amount for this script command"},
        // The enabled value is checked before the maximum.
        {"1#many#Name=:Bool#on",
         head + "in line: \r\n1#many#Name=:Bool#on\r\nThe enabled value for bool is not a "
                "valid numeric value"},
    };
    for (const Case& c : cases) {
        NewCommand command;
        std::string error;
        std::vector<std::string> unknown;
        EXPECT_FALSE(ParseNewCommandLine(c.line, command, error, unknown)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(NewCommandTable, ReservedLinesKeepTheirPlaceAndUnknownKindsAreReported) {
    platform::FakeUi ui;
    StateScope scope;
    NewCommandTable table;
    std::string fatal;
    // A reserved line becomes an entry with an empty name, code 0 and no arguments, so later
    // entries keep their line positions and IndexOfCode(0) still finds nothing.
    ASSERT_TRUE(BuildNewCommandTable(
        {"10#-1#Alpha=:Word", "11#-1#reserved:Word", "12#2#*Beta=:Lo ng:Word", "13#-1#Gamma=:long"}, table,
        fatal));
    ASSERT_EQ(table.Commands.size(), 4u);
    EXPECT_TRUE(table.Commands[1].Name.empty());
    EXPECT_EQ(table.Commands[1].Code, 0);
    EXPECT_EQ(table.Commands[1].ArgCount, 0);
    EXPECT_EQ(table.IndexOf("gamma="), 3);
    EXPECT_EQ(table.IndexOf(""), -1) << "a reserved line matches nothing";
    EXPECT_EQ(table.IndexOf("Beta"), -1) << "the name keeps its '='";
    EXPECT_EQ(table.IndexOfCode(12), 2);
    EXPECT_EQ(table.IndexOfCode(0), -1);
    ASSERT_NE(table.Find("BETA="), nullptr);
    // The unknown kind "Lo ng" is kept as 0 in its slot, and the message quotes the name with its
    // '*'; the build itself still succeeds.
    EXPECT_EQ(table.Find("BETA=")->ArgKinds, (std::vector<int32_t>{0, KindWord}));
    EXPECT_TRUE(table.Find("BETA=")->OptionsOnly);

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "Internal error: unknown argument type (Lo ng) in definition of new tag: \"*Beta=\"");
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
}

TEST(NewCommandTable, TheFirstSyntaxErrorStopsTheBuild) {
    platform::FakeUi ui;
    StateScope scope;
    NewCommandTable table;
    std::string fatal;
    std::vector<double> progress;
    // The third line would fail on its code, but the build stops at the second. So fatal carries
    // only the missing-'#' error, and the last progress fraction stays below 1.
    EXPECT_FALSE(BuildNewCommandTable({"10#-1#Alpha=:Word", "broken", "x#1#Never=:Word"}, table, fatal,
                                      [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(fatal,
              "SYNTAX ERROR in 'velquin_constants.txt' file: missing '#' character in line: \r\nbroken");
    EXPECT_TRUE(ui.shown.empty()) << "the caller reports the fatal error";
    ASSERT_FALSE(progress.empty());
    EXPECT_LT(progress.back(), 1.0);
}

} // namespace
