#include "tavrel/plugins/plugin_uninstall.h"

#include "shared/file_ops.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <gmock/gmock.h>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::ElementsAre;

namespace {

class PluginUninstall : public PluginFixture {
  protected:
    // Installs plugin_<name> with two COPY actions (one replacing a file of the user) and a
    // slot rename, and loads its record.
    void Install(const std::string& name, const std::string& extra = {}) {
        const std::string plugin = "plugin_" + name;
        const std::string package =
            Package("package_" + name,
                    {{plugin + ".dll", "dll"},
                     {plugin + ".script", "constants"},
                     {plugin + ".trg", "triggers"},
                     {plugin + ".btn", "NAME#" + name + "\r\nCOPY#" + name + ".dat#$TRLE$\r\nCOPY#" + name +
                                           ".cfg#$trle$\\sub\r\nOBJ_RENAME#3#SLOT_" + name + "\r\n" + extra},
                     {name + ".dat", "plug-in data"},
                     {name + ".cfg", "plug-in config"}});
        dir.Write("trle/" + name + ".dat", "the user's data");
        dir.MakeFolder("trle/sub");
        ASSERT_TRUE(InstallPluginFiles(package).Installed);
        ASSERT_TRUE(LoadPluginRecord(plugin));
    }

    std::vector<std::string> Entries(const QComboBox* box) {
        std::vector<std::string> entries;
        for (int k = 0; k < box->count(); ++k) entries.push_back(box->itemText(k).toStdString());
        return entries;
    }
};

TEST_F(PluginUninstall, RemovesFilesUndoesTheLogAndCommentsTheScript) {
    std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/def_plugin_logo.jpg",
                               dir / "program/def_plugin_logo.jpg");
    Install("x");
    dir.Write("trle/plugin_x_warm_up_log.txt", "warm");
    dir.Write("trle/TEMP_LOGs/plugin_x_warm_up_log.txt", "warm");
    dir.Write("trle/script/script.txt", "[Options]\r\nPlugin= 1, Plugin_X, IGNORE\r\n; Plugin=2, plugin_x\r\n"
                                        "#define SPEED_OF(plugin_x) 3\r\nLevel=plugin_x\r\n");
    ASSERT_EQ(Slots()[3], "SLOT_x");
    State().Settings.CurrentPluginName.Set("plugin_x");

    PluginsTab tab;
    tab.resize(800, 400);
    tab.show();
    tab.Fill();
    std::vector<bool> saves;
    std::vector<std::string> rewritten;
    int restarts = 0;
    tab.SaveEditorFile = [&saves](bool quiet) { saves.push_back(quiet); };
    tab.ScriptFileRewritten = [&rewritten](const std::string& path, const std::string& text) {
        rewritten = {path, text};
    };
    tab.RestartTavrel = [&restarts] { ++restarts; };
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi->click();

    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(619, "plugin_x"), GetUiText(620)));
    for (const char* gone : {"program/plugin_x.script", "program/plugin_x.btn", "trle/plugin_x.dll",
                             "trle/plugin_x.trg", "trle/plugin_x_warm_up_log.txt",
                             "trle/TEMP_LOGs/plugin_x_warm_up_log.txt", "trle/sub/x.cfg", "program/plugin_x"})
        EXPECT_FALSE(dir.Exists(gone)) << gone;
    // The user's file is back; the slot has its old name everywhere.
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_EQ(Slots()[3], "BADDY_1");
    EXPECT_EQ(dir.Read("trle/objects.h"), dir.Read("merger/objects.h"));
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(kSlots, "TAIL"));
    // Declarations and defines become remarks; remarks and other lines stay.
    const std::string script =
        "[Options]\r\n; UNINSTALLED PLUGIN: Plugin= 1, Plugin_X, IGNORE\r\n"
        "; Plugin=2, plugin_x\r\n; UNINSTALLED PLUGIN: #define SPEED_OF(plugin_x) 3\r\n"
        "Level=plugin_x\r\n";
    EXPECT_EQ(dir.Read("trle/script/script.txt"), script);
    EXPECT_EQ(rewritten, (std::vector<std::string>{trle + "/script/script.txt", script}));
    EXPECT_EQ(saves, std::vector<bool>{true});
    EXPECT_EQ(restarts, 0);

    // The last plug-in gone: an empty list and the default logo.
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
    EXPECT_EQ(tab.Combo_PluginNow->count(), 0);
    EXPECT_EQ(State().Settings.CurrentPluginName.Value(), "");
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(tab, "tavrel_plugins_tab_empty");
    EXPECT_TRUE(tab.Image_Plugin->isVisible());
    EXPECT_EQ(tab.Image_Plugin->pixmap().size(), QSize(320, 180));
    EXPECT_FALSE(tab.Label_Plugin_ShortInfo->isVisible());
}

TEST_F(PluginUninstall, TheFirstRemainingEntryBecomesCurrentAndYesRestarts) {
    Install("b");
    Install("a");
    State().Settings.CurrentPluginName.Set("plugin_b");
    PluginsTab tab;
    tab.Fill();
    int restarts = 0;
    tab.RestartTavrel = [&restarts] { ++restarts; };
    ui.messageAnswers = {MsgResult::No};
    tab.Pul_PluginRimuovi_Click();
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 2);
    EXPECT_TRUE(dir.Exists("program/plugin_b"));

    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    tab.Pul_PluginRimuovi_Click();
    EXPECT_EQ(restarts, 1);
    EXPECT_THAT(Entries(tab.Combo_PluginNow), ElementsAre("plugin_a"));
    EXPECT_EQ(tab.Combo_PluginNow->currentIndex(), 0);
    EXPECT_EQ(tab.Combo_PluginNow->itemData(0).toInt(), 0); // the later record moved down
    EXPECT_EQ(State().Settings.CurrentPluginName.Value(), "plugin_a");
    EXPECT_EQ(dir.Read("trle/b.dat"), "the user's data");
    EXPECT_TRUE(dir.Exists("trle/plugin_a.dll"));
}

TEST_F(PluginUninstall, AFileThatCannotBePutBackKeepsTheBackupsAndThePlugin) {
    Install("x");
    dir.Write("trle/script/script.txt", "Plugin= 1, plugin_x, IGNORE\r\n");
    // A folder made where the user's file has to go back.
    std::filesystem::remove(dir / "trle/x.dat");
    dir.MakeFolder("trle/x.dat");
    State().Settings.CurrentPluginName.Set("plugin_x");
    PluginsTab tab;
    tab.Fill();
    int restarts = 0;
    tab.RestartTavrel = [&restarts] { ++restarts; };
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    tab.Pul_PluginRimuovi_Click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1],
              "ERROR: cann't put back these files replaced by the plugin plugin_x:\r\n\t" + trle +
                  "/x.dat\r\nThe plugin stays installed; its folder \"" + program +
                  "/plugin_x\" keeps the original files (OLD_...) and the installation.log");
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_x.dat"), "the user's data");
    EXPECT_TRUE(dir.Exists("program/plugin_x/installation.log"));
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 1);
    EXPECT_EQ(dir.Read("trle/script/script.txt"), "Plugin= 1, plugin_x, IGNORE\r\n");
    EXPECT_EQ(restarts, 0);

    // Once the way is clear the uninstall puts everything back.
    std::filesystem::remove(dir / "trle/x.dat");
    ui.shown.clear();
    tab.Pul_PluginRimuovi_Click();
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(619, "plugin_x"), GetUiText(620)));
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_EQ(Slots()[3], "BADDY_1");
    EXPECT_FALSE(dir.Exists("program/plugin_x"));
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
    EXPECT_EQ(restarts, 1);
}

TEST_F(PluginUninstall, AnActionDoneBeforeAFailureIsUndone) {
    const std::string package =
        Package("package", {{"plugin_x.dll", "dll"},
                            {"x.dat", "plug-in data"},
                            {"plugin_x.btn", "COPY#x.dat#$TRLE$\r\nOBJ_RENAME#9#TOO_FAR\r\n"}});
    dir.Write("trle/x.dat", "the user's data");
    // The failed installation takes it back itself, and leaves nothing to uninstall.
    EXPECT_FALSE(InstallPluginFiles(package).Installed);
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_FALSE(dir.Exists("program/plugin_x"));
}

TEST_F(PluginUninstall, LogLinesReachOnlyWhatAnInstallationMayChange) {
    dir.Write("outside/victim.txt", "keep");
    dir.Write("trle/mine.dat", "installed");
    dir.Write("trle/other.dat", "keep");
    dir.Write("program/plugin_x/OLD_mine.dat", "original");
    dir.Write("program/plugin_x/installation.log", "COPY#../outside/victim.txt#$TRLE$\r\n"
                                                   "COPY#victim.txt#" +
                                                       dir / "outside" +
                                                       "\r\n"
                                                       "COPY#victim.txt#$TRLE$\\..\\outside\r\n"
                                                       "COPY#other.dat\r\n"
                                                       "OBJ_RENAME#2\r\n"
                                                       "OBJ_RENAME#2#bad name\r\n"
                                                       "  copy#mine.dat#$trle$  \r\n"
                                                       "x\r\n");
    RemovePluginFiles("plugin_x");
    EXPECT_EQ(dir.Read("outside/victim.txt"), "keep");
    EXPECT_EQ(dir.Read("trle/other.dat"), "keep");
    EXPECT_EQ(dir.Read("trle/mine.dat"), "original");
    EXPECT_EQ(Slots()[2], "UZI_ANIM");
    EXPECT_THAT(ui.Messages(), ElementsAre("ERROR: the name bad name cann't be a slot name"));
}

TEST_F(PluginUninstall, AFolderThatCannotBeRemovedIsAskedAboutOnceMore) {
    dir.Write("program/plugin_x/plugin_x.dll", "dll");
    dir.Write("program/plugin_x/docs/manual.txt", "a folder of the user's inside");
    ui.messageAnswers = {MsgResult::Yes};
    RemovePluginFiles("plugin_x");
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(645, "plugin_x", program)));
    EXPECT_FALSE(dir.Exists("program/plugin_x/plugin_x.dll"));
    EXPECT_TRUE(dir.Exists("program/plugin_x/docs/manual.txt"));

    ui.shown.clear();
    RemovePluginFiles("plugin_gone");
    EXPECT_THAT(ui.Messages(),
                ElementsAre("Warning: oddly the \"" + program + "/plugin_gone\" folder was already missing"));
}

TEST(CommentOutPluginLines, NamesThePluginAsAWholeWord) {
    const std::vector<std::pair<std::string, bool>> lines = {
        {"Plugin=1, Plugin_A, IGNORE", true},    {"plugin= 2,PLUGIN_A,IGNORE ; the first", true},
        {"#define Plugin_A_SPEED 5", false}, // another name: Plugin_A_SPEED
        {"#DEFINE SPEED_OF(Plugin_A) 5", true},  {"Plugin=3, Plugin_AB, IGNORE", false},
        {"#define Plugin_AB 7", false},          {"Plugin=4, Plugin_A.2, IGNORE", false},
        {"; Plugin=1, Plugin_A, IGNORE", false}, {"Name=Plugin_A", false},
        {"\tPlugin=\t1,Plugin_A,IGNORE", true},
    };
    std::string text;
    std::string expected;
    for (const auto& [line, commented] : lines) {
        text += line + "\n";
        expected += (commented ? "; UNINSTALLED PLUGIN: " : "") + line + "\r\n";
    }
    EXPECT_EQ(CommentOutPluginLines(text, "Plugin_A"), expected);
    EXPECT_EQ(CommentOutPluginLines("Plugin=1,Plugin_A,x", "Plugin_A"),
              "; UNINSTALLED PLUGIN: Plugin=1,Plugin_A,x\r\n");
    EXPECT_EQ(CommentOutPluginLines("", "Plugin_A"), "");
}

} // namespace
