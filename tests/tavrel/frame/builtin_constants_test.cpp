// The real built-in constants file, as the program carries it.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/path_text.h"
#include "tavrel/frame/builtin_resource.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace tavrel;

namespace {

// The UI text numbers of the program's windows, messages and build messages, with the highest
// placeholder each one is given ("~1".."~4"); 0: no placeholder.
std::map<int, int> UsedUiTexts() {
    // Ranges and single numbers are first entered with 0, then the placeholder list raises the
    // counts for the texts that take arguments. 551 is dropped from the 544..558 range.
    std::map<int, int> used;
    const auto range = [&](int from, int to) {
        for (int n = from; n <= to; ++n) used[n] = 0;
    };
    range(80, 88);
    range(94, 123);
    range(125, 142);
    range(146, 159);
    range(219, 229);
    range(232, 234);
    range(249, 255);
    range(257, 261);
    range(265, 286);
    range(288, 293);
    range(295, 300);
    for (int n : {305, 350, 380, 381, 383, 384, 465, 481, 482, 483, 513, 523, 601, 602,
                  603, 609, 627, 634, 637, 638, 639, 640, 648, 657, 658, 663, 664})
        used[n] = 0;
    range(436, 442);
    range(450, 459);
    range(476, 480);
    range(536, 541);
    range(544, 558);
    range(560, 585);
    range(587, 593);
    range(596, 600);
    range(604, 608);
    range(625, 626);
    range(700, 702);
    used.erase(551);
    used.erase(559);
    const std::pair<int, int> placeholders[] = {
        {233, 2}, {250, 1}, {251, 3}, {252, 4}, {254, 1}, {257, 2}, {259, 2}, {260, 2}, {261, 2}, {268, 1},
        {269, 1}, {270, 1}, {271, 1}, {273, 1}, {274, 1}, {275, 1}, {276, 1}, {277, 2}, {284, 1}, {288, 1},
        {291, 1}, {292, 2}, {293, 1}, {295, 1}, {305, 1}, {553, 1}, {560, 1}, {561, 1}, {562, 2}, {563, 3},
        {564, 2}, {565, 1}, {566, 1}, {567, 1}, {568, 1}, {569, 2}, {570, 2}, {572, 2}, {573, 2}, {574, 2},
        {575, 2}, {576, 1}, {583, 1}, {584, 1}, {590, 1}, {591, 1}, {592, 2}, {593, 1}, {599, 2}, {600, 2},
        {604, 1}, {634, 1}, {639, 2}, {664, 1}, {700, 3}, {701, 2}, {702, 1},
    };
    for (const auto& [number, highest] : placeholders) used[number] = highest;
    return used;
}

// The numbers that Tavrel's sources pass to GetUiText as literals.
std::set<int> NumbersInSources() {
    namespace fs = std::filesystem;
    // Only a decimal literal written as the first argument is matched, so calls that pass a
    // variable or a named constant are not collected.
    const std::regex call(R"(GetUiText\(\s*([0-9]+))");
    std::set<int> numbers;
    for (const char* folder : {"tavrel", "shared"}) {
        const fs::path root = fs::path(SUITE_SOURCE_DIR) / folder;
        // A missing source folder is skipped, which leaves the set smaller without failing the
        // test.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
                numbers.insert(std::stoi((*it)[1]));
        }
    }
    return numbers;
}

std::string ReadDataFile() {
    // The file is read in binary so line breaks stay as CR LF and the size comparison with the
    // resource is exact. A missing file gives an empty string, which the first test rejects.
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/builtin_constants.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BuiltInConstantsTest : public ::testing::Test {
  protected:
    BuiltInConstantsTest() {
        // Each test gets its own program folder under a fresh temp directory, and the destructor
        // clears the override so later tests don't see it.
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        // The constants are loaded once per test into the scoped state, and every test asserts
        // this flag before reading BuiltIn().
        loaded = CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn);
    }
    ~BuiltInConstantsTest() override { platform::SetProgramFolderOverride(""); }

    const ConstantsFile& BuiltIn() const { return State().Constants.BuiltInConstants; }

    testing_support::TempDir dir;
    StateScope scope;
    platform::FakeUi ui;
    bool loaded = false;
};

TEST_F(BuiltInConstantsTest, IsCarriedScrambledAndLoads) {
    const std::string plain = ReadDataFile();
    ASSERT_FALSE(plain.empty());
    const std::string_view resource = BuiltInConstantsResource();
    // The carried resource has the data file's size but different bytes and no readable section
    // marker. BuiltInConstantsText must turn it back into exactly the file.
    ASSERT_EQ(resource.size(), plain.size());
    EXPECT_NE(resource, plain);
    EXPECT_EQ(resource.find("<START_TEXTS>"), std::string_view::npos) << "the resource is scrambled";
    EXPECT_EQ(BuiltInConstantsText(), plain);

    ASSERT_TRUE(loaded);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(BuiltIn().NewCommandLines.empty());
    EXPECT_FALSE(BuiltIn().ConstantLines.empty());
    EXPECT_FALSE(BuiltIn().DamageEnemyLines.empty());
    EXPECT_FALSE(BuiltIn().ScanCodeLines.empty());
    EXPECT_FALSE(BuiltIn().PlaceFolderLines.empty());
    EXPECT_FALSE(BuiltIn().ConfigurationLines.empty());
    // Applying the configuration section sets the active UI language's fixed font, which is
    // expected here to be Courier New.
    EXPECT_TRUE(ApplyConstantsConfiguration(BuiltIn()));
    EXPECT_EQ(State().UiLanguages.ActiveUiLanguage.FixedFont, "Courier New");
}

TEST_F(BuiltInConstantsTest, EveryUsedUiTextHasARealTextWithItsPlaceholders) {
    ASSERT_TRUE(loaded);
    std::map<int, int> used = UsedUiTexts();
    // try_emplace keeps the counts already listed, so only numbers found solely in the sources get
    // -1.
    for (int n : NumbersInSources()) used.try_emplace(n, -1); // -1: placeholders not checked
    for (const auto& [number, highest] : used) {
        const std::string text = GetUiText(number);
        EXPECT_EQ(text.find("INTERNAL ERROR"), std::string::npos) << "UI text " << number << ": " << text;
        EXPECT_EQ(text.find('@'), std::string::npos) << number;
        if (highest < 0) continue;
        // A text must hold exactly ~1 through ~highest. With highest 2, ~1 and ~2 must appear and
        // ~3 and ~4 must not; with 0, none may.
        for (int k = 1; k <= 4; ++k) {
            const bool holds = text.find("~" + std::to_string(k)) != std::string::npos;
            EXPECT_EQ(holds, k <= highest) << "UI text " << number << " and ~" << k << ": " << text;
        }
    }
}

TEST_F(BuiltInConstantsTest, EveryCommandDefinitionParses) {
    ASSERT_TRUE(loaded);
    NewCommandTable table;
    std::string fatal;
    ASSERT_TRUE(BuildNewCommandTable(BuiltIn().NewCommandLines, table, fatal)) << fatal;
    EXPECT_TRUE(ui.shown.empty()) << "unknown argument kind: " << ui.Messages().front();
    // There is one entry per definition line, and reserved lines are included as entries with an
    // empty name, which the loop below skips.
    ASSERT_EQ(table.Commands.size(), BuiltIn().NewCommandLines.size());

    std::set<int32_t> codes;
    int32_t kindsUsed = 0;
    for (const NewCommand& c : table.Commands) {
        if (c.Name.empty()) continue;
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(codes.insert(c.Code).second) << "a type code names one command";
        EXPECT_TRUE(c.Code >= 0 && c.Code <= 255 && c.Code != 0xC8 && c.Code != 0xC9)
            << "one byte, and not an id of the flags mini-tags";
        EXPECT_EQ(c.Name.back(), '=');
        EXPECT_TRUE(c.MaxCount == -1 || c.MaxCount >= 1);
        for (int32_t kind : c.ArgKinds) kindsUsed |= kind;
        // A switch is a single Bool argument with a nonzero enabled or disabled value; every other
        // named command needs at least one argument.
        const bool isSwitch =
            c.ArgCount == 1 && c.ArgKinds[0] == KindBool && (c.EnabledValue || c.DisabledValue);
        // A mini-tag without data words would cut the header's verification short.
        EXPECT_TRUE(isSwitch || c.ArgCount >= 1);
    }
    // The OR of all kinds used must have the low eleven bits set, matching the eleven kinds listed
    // in the All= definition of the command database test.
    EXPECT_EQ(kindsUsed, 2047) << "every argument kind is used by some command";

    // Each name in IdCommandList must be defined, with a Word or Long first argument.
    for (std::string_view name : IdCommandList) {
        const NewCommand* c = table.Find(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->ArgKinds[0] == KindWord || c->ArgKinds[0] == KindLong)
            << name << ": first argument is an ID";
    }

    // A missing code is recorded as a failure and answered by a static empty command, so later
    // lookups never index Commands with -1.
    const auto byCode = [&](int32_t code) -> const NewCommand& {
        const int32_t i = table.IndexOfCode(code);
        EXPECT_GE(i, 0) << "no command of code " << code;
        static const NewCommand none;
        return i < 0 ? none : table.Commands[static_cast<size_t>(i)];
    };
    // Codes whose meaning the builder fixes.
    for (int32_t code : {0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 15, 24, 28, 31, 38}) byCode(code);
    // The rest pin the argument kinds, names and flags that specific codes must keep.
    EXPECT_EQ(byCode(1).ArgKinds.at(1), KindLong) << "a plug-in id goes into the high word of argument 1";
    EXPECT_EQ(byCode(20).ArgKinds.at(0), KindLong);
    EXPECT_EQ(byCode(27).ArgKinds.at(0), KindLong);
    EXPECT_TRUE(byCode(16).OptionsOnly);
    EXPECT_EQ(byCode(16).ArgKinds.at(0), KindWord) << "the protect bit is in the first data word";
    EXPECT_EQ(byCode(21).Name, "TriggerGroup=");
    EXPECT_EQ(byCode(21).ArgKinds, (std::vector<int32_t>{KindLong, KindArrayLong}));
    EXPECT_EQ(byCode(46).ArgKinds, (std::vector<int32_t>{KindWord, KindArray}))
        << "half the words of code 21";
    EXPECT_EQ(byCode(22).ArgCount, 7);
    EXPECT_EQ(byCode(34).Name, "Image=");
    EXPECT_GE(byCode(34).ArgCount, 3);
    EXPECT_FALSE(byCode(41).OptionsOnly);
    EXPECT_TRUE(byCode(43).OptionsOnly);
    EXPECT_EQ(byCode(43).ArgKinds.at(1), KindString);
    EXPECT_EQ(byCode(202).Name, "ImportFile=");
    EXPECT_EQ(byCode(202).ArgKinds, (std::vector<int32_t>{KindWord, KindString, KindWord, KindWord}));
}

TEST_F(BuiltInConstantsTest, ConstantsAndReferenceLists) {
    ASSERT_TRUE(loaded);
    NewCommandTable commands;
    std::string fatal;
    ASSERT_TRUE(BuildNewCommandTable(BuiltIn().NewCommandLines, commands, fatal));
    // This fills State().Constants.MnemonicConstantTable, which must get one entry per constant
    // line and report nothing through the UI.
    ParseMnemonicConstants(BuiltIn().ConstantLines, 0);
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    const auto& table = State().Constants.MnemonicConstantTable;
    ASSERT_EQ(table.size(), BuiltIn().ConstantLines.size());
    std::set<std::string> names;
    for (const MnemonicConstant& c : table) {
        // Names are folded before insertion, so two constants differing only in case count as a
        // duplicate.
        EXPECT_TRUE(names.insert(platform::FoldCaseText(c.Name)).second) << c.Name;
        EXPECT_FALSE(c.Description.empty()) << c.Name;
        // The syntax tool tip reads the syntax of these from their descriptions.
        if (platform::StartsWithNoCase(c.Name, "CUST_") || platform::StartsWithNoCase(c.Name, "ADD_") ||
            platform::StartsWithNoCase(c.Name, "PARAM_")) {
            const size_t at = platform::FindNoCase(c.Description, "Syntax:");
            ASSERT_NE(at, std::string::npos) << c.Name;
            // The syntax runs from "Syntax:" to the next CR LF or the text's end. For "Syntax:
            // Customize= CUST_SHATTER_RANGE, First, Last" the 7 characters of "Syntax:" are
            // skipped, " Customize" is trimmed and "=" appended, which gives the command name
            // "Customize=".
            const std::string syntax = c.Description.substr(at, c.Description.find("\r\n", at) - at);
            const std::string command = TrimBlanks(syntax.substr(7, syntax.find('=') - 7)) + "=";
            EXPECT_NE(commands.Find(command), nullptr) << syntax;
            EXPECT_NE(platform::FindNoCase(syntax, c.Name), std::string::npos) << syntax;
        }
    }
    // These names must be among the loaded constants, compared case-folded.
    for (const char* name : {"IGNORE", "ENABLED", "DISABLED", "SET_PROTECT_SCRIPT", "IMAGE_PROTECTED"})
        EXPECT_TRUE(names.count(platform::FoldCaseText(name))) << name;

    // Each scan code line holds exactly one colon with a decimal number before it; the place
    // folder lines below need a hex number there instead.
    for (const std::string& line : BuiltIn().ScanCodeLines) {
        const size_t colon = line.find(':');
        int32_t number = 0;
        EXPECT_TRUE(colon != std::string::npos && line.find(':', colon + 1) == std::string::npos) << line;
        EXPECT_TRUE(ParseDecimalText(line.substr(0, colon), number)) << line;
    }
    for (const std::string& line : BuiltIn().PlaceFolderLines) {
        const size_t colon = line.find(':');
        EXPECT_TRUE(colon != std::string::npos && line.find(':', colon + 1) == std::string::npos) << line;
        EXPECT_TRUE(IsHexText(line.substr(0, colon))) << line;
    }
    // The damage list must open with an untabbed heading line and hold at least one tab-indented
    // line.
    EXPECT_NE(BuiltIn().DamageEnemyLines.front().front(), '\t') << "a heading comes first";
    EXPECT_TRUE(std::any_of(BuiltIn().DamageEnemyLines.begin(), BuiltIn().DamageEnemyLines.end(),
                            [](const std::string& l) { return l.front() == '\t'; }));
}

} // namespace
