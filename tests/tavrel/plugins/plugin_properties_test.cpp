/*
 * Tests the plain-text properties report for one plug-in record. The report covers the plug-in's
 * ID from the declarations, each DLL copy, the record's infos, the mnemonic constants and OCB
 * texts of that ID, triggers from the .trg file, buttons from the .btn file and slot renames from
 * installation.log. The fixture's Plugin() writes every input file and loads the record, and must
 * run before State().Plugins.Table.Records[0] is read. The last test clicks the tab's info button,
 * which writes the same report into Temp_Files and hands that file to the launcher.
 */
#include "tavrel/plugins/plugin_properties.h"

#include "platform/paths.h"
#include "shared/file_ops.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <filesystem>
#include <gmock/gmock.h>

using namespace tavrel;
using namespace plugin_testing;
using testing::ElementsAre;

namespace {

// Each line tests a parse rule against the expected report: #REMARK# cuts the rest of a line, ';'
// starts a comment, lines between #START_DOC# and #END_DOC# are skipped, and tabs around the colon
// are accepted. Lines without a colon are dropped, as is 405 outside any section. The empty third
// section still prints its heading.
const std::string kTriggers = "; the triggers of plugin_y\r\n"
                              "<START_TRIGGERWHAT_9_O_>\r\n"
                              "401: Flip one #REMARK# not shown\r\n"
                              "402:Flip two; a comment\r\n"
                              "#START_DOC# how to use them\r\n"
                              "403: inside the documentation\r\n"
                              "#END_DOC#\r\n"
                              "\t404 :\tFlip four " +
                              std::string(100, 'x') +
                              "\r\n"
                              "<END>\r\n"
                              "<START_TRIGGERWHAT_11_T_>\r\n"
                              "1: Action one\r\n"
                              "a line without a colon\r\n"
                              "<END>\r\n"
                              "405: after the section\r\n"
                              "<START_TRIGGERTYPE_12_T_>\r\n"
                              "<END>\r\n";

class PluginProperties : public PluginFixture {
  protected:
    // plugin_y with two equal dll copies, triggers, buttons, a slot rename and constants.
    void Plugin() {
        // Both copies hold the same six bytes, the SIZE the report expects.
        dir.Write("program/plugin_y/plugin_y.dll", "MZ dll");
        dir.Write("trle/plugin_y.dll", "MZ dll");
        // One shared time stamp for both copies; with equal content, the report expects the trle
        // copy to be called identical to the first.
        const auto when = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(dir / "program/plugin_y/plugin_y.dll", when);
        std::filesystem::last_write_time(dir / "trle/plugin_y.dll", when);
        dir.Write("program/plugin_y/plugin_y.trg", kTriggers);
        dir.Write("program/plugin_y/plugin_y.txt", "Long information.");
        dir.Write("program/plugin_y/tool.exe", "");
        dir.Write("program/plugin_y/readme.txt", "");
        // NAME gives the short infos, and the lower-case "button" still yields a button whose
        // argument keeps "; docs". The COPY line is not listed as a button.
        dir.Write("program/plugin_y.btn", "NAME#Y triggers\r\nBUTTON#Run#tool.exe\r\n"
                                          "button#Read the manual#OPEN#readme.txt ; docs\r\nCOPY#a#b\r\n");
        // Only the OBJ_RENAME line reaches the SLOT RENAMED section; the COPY line is ignored
        // there.
        dir.Write("program/plugin_y/installation.log", "COPY#a#$TRLE$\r\nOBJ_RENAME#3#BADDY_1#BIG_BADDY\r\n");
        ASSERT_TRUE(LoadPluginRecord("plugin_y"));
        // "PLUGIN_Y" matches plugin_y despite the case, so the report's ID is 7; "Plugin_other" is
        // ignored.
        State().Plugins.Declarations.Entries = {{"Plugin_other", 2}, {"PLUGIN_Y", 7}};
        // Only entries of ID 7 are listed, so ENGINE_ONE (ID 0) is left out. The line break in
        // FX_ONE's text becomes '>', -2 prints as $FFFFFFFE, and the 70 'd's are cut to 60.
        State().Constants.MnemonicConstantTable = {
            {"FX_ONE", 10, "first\r\nsecond", 7},
            {"ENGINE_ONE", 1, "the engine's", 0},
            {"FX_MINUS", -2, std::string(70, 'd'), 7},
        };
        // The two-line OCB text comes out as two lines, each indented by two tabs.
        State().Constants.PluginConstantsTable = {{"plugin_y", 7, {}, {{"OCB 1", "Line one\r\nLine two"}}}};
    }
    // Reads the trle copy's time stamp, equal to the program copy's, so one date string fits both.
    std::string DllDate() {
        platform::DirEntry entry;
        platform::StatPath(dir / "trle/plugin_y.dll", entry);
        return FormatFileDate(entry.modified);
    }
};

TEST_F(PluginProperties, ReportOfADeclaredPlugin) {
    Plugin();
    const std::string p = program;
    const std::string expected = "TAVREL ID OF PLUGIN: 7\r\n"
                                 "DLL PROPERTIES:\r\n\tPATH: " +
                                 p +
                                 "/plugin_y/plugin_y.dll\r\n"
                                 "\tFILE VERSION: \r\n\tZarnak VERSION: \r\n\tDATE: " +
                                 DllDate() +
                                 "\r\n\tSIZE: 6\r\n\r\n"
                                 "DLL PROPERTIES:\r\n\tPATH: " +
                                 trle +
                                 "/plugin_y.dll\r\n\tIDENTICAL OF PREVIOUS DLL\r\n\r\n"
                                 "--------- INTERNAL RECORD FOR CURRENT PUGIN --------------\r\n"
                                 "NAME:.......... plugin_y\r\n"
                                 "PATH:.......... " +
                                 p +
                                 "/plugin_y\r\n"
                                 "LOGO IMAGE:.... " +
                                 p +
                                 "/def_plugin_logo.jpg\r\n"
                                 "SHORT INFOS:..  Y triggers\r\n"
                                 "---------------------- LONG INFOS ------------------------\r\n"
                                 "Long information.\r\n"
                                 "---------------------- END LONG INFOS ------------------------\r\n\r\n"
                                 "-------------------------------------------------------\r\n"
                                 "--------------- MNEMONIC CONSTANTS ---------------------\r\n"
                                 "\tFX_ONE.......................... = $A (10) ;first>second\r\n"
                                 "\tFX_MINUS........................ = $FFFFFFFE (-2) ;" +
                                 std::string(60, 'd') +
                                 "\r\n"
                                 "\r\n--------------- OCB DESCRIPTIONS --------------------------\r\n"
                                 "\tOCB 1\r\n\t\tLine one\r\n\t\tLine two\r\n"
                                 "\r\n------------------ TRIGGERS ------------------------------\r\n"
                                 "\tFLIPEFFECTs\r\n"
                                 "\t\t401 :  Flip one \r\n"
                                 "\t\t402 : Flip two\r\n"
                                 "\t\t404 :  Flip four " +
                                 std::string(79, 'x') +
                                 "\r\n"
                                 "\r\n\tACTIONs\r\n"
                                 "\t\t1   :  Action one\r\n"
                                 "\r\n\tCONDITIONs\r\n"
                                 "\r\n\r\n"
                                 "------------------- BUTTONS -------------------------------\r\n"
                                 "\t[Run]                       : tool.exe  \"\"\r\n"
                                 "\t[Read the manual]           : OPEN  \"readme.txt ; docs\"\r\n"
                                 "\r\n"
                                 "----------------- SLOT RENAMED ----------------------------\r\n"
                                 "\tSLOT 3 BADDY_1  AS  BIG_BADDY\r\n"
                                 "\r\n";
    // In the TRIGGERS part, trigger numbers are padded to three places. The 404 line, 111
    // characters after its colon, comes out as " Flip four " plus 79 'x's: 90 characters, with its
    // tab shown as a space.
    EXPECT_EQ(MakePluginProperties(State().Plugins.Table.Records[0]), expected);
}

// No declaration names plugin_z and there is no installation.log, .trg file or trle copy, so every
// section reports its own error or absence.
TEST_F(PluginProperties, ReportOfAnUndeclaredPluginWithoutItsFiles) {
    dir.Write("program/plugin_z/plugin_z.dll", "MZ first");
    dir.Write("program/plugin_z.btn", "NAME#Z\r\n");
    ASSERT_TRUE(LoadPluginRecord("plugin_z"));
    State().Constants.MnemonicConstantTable = {{"ENGINE_ONE", 1, "the engine's", 0}, {"NO_ID", 3, "x", -1}};
    const std::string report = MakePluginProperties(State().Plugins.Table.Records[0]);
    EXPECT_TRUE(report.starts_with("ERROR: Cann't find ID of current plugin. (The installation has not been "
                                   "performed correctly)\r\n"));
    // The identifier counts as -1 then.
    EXPECT_NE(report.find("\tNO_ID"), std::string::npos);
    // ENGINE_ONE has ID 0, which differs from the -1 of an undeclared plug-in.
    EXPECT_EQ(report.find("ENGINE_ONE"), std::string::npos);
    EXPECT_NE(report.find("\tPATH: " + trle + "/plugin_z.dll\r\n\tFILE NOT FOUND\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\tINTERNAL ERROR: cann't find ID of current plugin (Bad installation)\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("\tMISSING .TRG FILE\r\n\r\n"), std::string::npos);
    // With no installation.log the report ends on this line.
    EXPECT_TRUE(report.ends_with("-\r\n\tNO SLOT HAS BEEN RENAMED\r\n"));

    std::filesystem::remove(dir / "program/plugin_z.btn");
    EXPECT_NE(MakePluginProperties(State().Plugins.Table.Records[0]).find("\tMISSING .BTN FILE\r\n"),
              std::string::npos);
    // A file that cannot be read gives two error lines in its place.
    const std::string folder = dir / "program/plugin_z";
    // Given a folder instead of the log file, the read fails, which exercises the error branch.
    const std::string unreadable = ListSlotRenames(folder, "\t");
    EXPECT_TRUE(unreadable.starts_with("\tERROR: trying to read " + folder + "\r\n\tERROR: ")) << unreadable;
    EXPECT_TRUE(unreadable.ends_with("\r\n"));
}

TEST_F(PluginProperties, TheButtonWritesTheReportIntoTempFilesAndOpensIt) {
    Plugin();
    PluginsTab tab;
    tab.Pul_PluginInfo->click(); // nothing selected: nothing done
    EXPECT_TRUE(launcher.calls.empty());
    // Selecting the plug-in and refilling the tab makes the button act on plugin_y.
    State().Settings.CurrentPluginName.Set("plugin_y");
    tab.Fill();
    tab.Pul_PluginInfo->click();
    // The report file is named after the plug-in and kept under the program's Temp_Files folder;
    // the launcher opens that path directly, with no arguments.
    const std::string report = dir / "program/Temp_Files/Properties_plugin_y.txt";
    EXPECT_EQ(dir.Read("program/Temp_Files/Properties_plugin_y.txt"),
              MakePluginProperties(State().Plugins.Table.Records[0]));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, report);
    EXPECT_TRUE(launcher.calls[0].arguments.empty());
}

} // namespace
