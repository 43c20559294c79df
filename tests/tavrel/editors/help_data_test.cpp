// The help files the program carries: every command the builder knows is described, each entry
// starts with its syntax line, and the files parse into real entries.
#include "platform/text_compare.h"
#include "tavrel/editors/help_files.h"
#include "tavrel/frame/name_tables.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace tavrel;

namespace {

// Reads a data file from the suite's source folder as raw bytes. A missing file gives an empty
// string, which the count checks then fail on.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The command names of the built-in constants' new-command section ("Code#Max#[*]Name=:...").
std::vector<std::string> BuiltInCommandNames() {
    const std::string text = ReadData("builtin_constants.txt");
    std::vector<std::string> names;
    bool inside = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Drops a trailing \r so CRLF lines match the section markers.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "<START_NEW_COMMANDS>")
            inside = true;
        else if (line == "<END>")
            inside = false;
        else if (inside && !line.empty() && line[0] != ';') {
            // The name runs from after the second # to the colon. For 12#3#*Fog=:text the second #
            // is at 4 and the colon at 10, giving *Fog=, and the star is removed below.
            const size_t second = line.find('#', line.find('#') + 1);
            std::string name = line.substr(second + 1, line.find(':') - second - 1);
            if (!name.empty() && name[0] == '*') name.erase(0, 1);
            // RESERVED codes, and the builder's own 16-bit form of TriggerGroup=, are not written by users.
            if (name != "RESERVED" && name != "TriggerGroupWord=") names.push_back(name);
        }
    }
    return names;
}

// Entry 0 holds the text before the first marker, so checks start at 1. Each entry must begin with
// Syntax: and its tag and still hold a line break after trimming. Each name must match some tag,
// regardless of case.
void ExpectDescribes(const std::string& file, const std::vector<std::string>& names) {
    HelpTable table;
    ParseHelpText(ReadData(file), table);
    ASSERT_GT(table.Count(), 1) << file;
    for (int32_t i = 1; i < table.Count(); ++i) {
        const HelpEntry& entry = table.Entries[i];
        EXPECT_TRUE(entry.Text.starts_with("Syntax: " + entry.Tag)) << file << ": " << entry.Tag;
        EXPECT_NE(TrimHelpText(entry.Text).find("\r\n"), std::string::npos)
            << "a description follows the syntax: " << entry.Tag;
    }
    for (const std::string& name : names) {
        bool found = false;
        for (int32_t i = 1; i < table.Count() && !found; ++i)
            found = platform::EqualsNoCase(table.Entries[i].Tag, name);
        EXPECT_TRUE(found) << file << " does not describe " << name;
    }
}

TEST(HelpDataTest, CommandFilesDescribeEveryCommand) {
    const std::vector<std::string> newCommands = BuiltInCommandNames();
    // More than 30 names shows the section was found and parsed, not skipped.
    ASSERT_GT(newCommands.size(), 30u);
    ExpectDescribes("help_new_script_command.txt", newCommands);
    // The old commands are checked against the level command keys instead of the constants file.
    ExpectDescribes("help_old_script_command.txt",
                    std::vector<std::string>(LevelCommandKeys.begin(), LevelCommandKeys.end()));

    HelpTable ocb;
    ParseHelpText(ReadData("help_ocb_list.txt"), ocb);
    ASSERT_GT(ocb.Count(), 10);
    // OCB entries need only a text that is not blank.
    for (int32_t i = 1; i < ocb.Count(); ++i) EXPECT_FALSE(TrimHelpText(ocb.Entries[i].Text).empty()) << i;
}

} // namespace
