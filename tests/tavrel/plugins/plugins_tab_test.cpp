/*
 * Tests the plug-in tab against a temporary program folder. The fixture points the program folder
 * there, fills UI texts 605–608, writes plug-in folders and `.btn` files, and loads them into
 * `State().Plugins.Table`. Each test then sets the current plug-in name, builds a `PluginsTab` and
 * calls `Fill`. It checks the list, texts, logo and buttons. Clicks go to a `RecordingLauncher`,
 * whose recorded calls are compared, and boxes go to a `FakeUi`. The table must be loaded before
 * `Fill`, since `Fill` builds the list from it.
 */
#include "tavrel/plugins/plugins_tab.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_table.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavrel;
using ::testing::ElementsAre;
using testing_support::TempDir;

namespace {

using Call = platform::RecordingLauncher::Call;

class PluginsTabTest : public ::testing::Test {
  protected:
    PluginsTabTest() {
        // Plug-in folders and `.btn` files are resolved under the temporary `program` folder. That
        // is why launcher paths below start with `program`.
        platform::SetProgramFolderOverride(program);
        // The resize to 620 makes indices 605–608 valid. The tab takes its captions from these
        // entries, as the checks of `Label_CurrentPlugin` and `Pul_PuginAggiungiNuovo` show.
        UiTexts().resize(620);
        UiTexts()[605] = "Current Plugin:";
        UiTexts()[606] = "Properties";
        UiTexts()[607] = "Uninstall Plugin";
        UiTexts()[608] = "Install New Plugin";
    }
    // Undoes the override, so later tests do not resolve plug-ins in this removed temporary
    // folder.
    ~PluginsTabTest() override { platform::SetProgramFolderOverride(""); }

    // Writes a 160×90 PNG in one colour with the file name drawn on it. The size is what the logo
    // check compares with the label's pixmap. A failed save ends only this helper, not the calling
    // test.
    void Logo(const std::string& relative, QColor colour) {
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdString(GetFileName(relative)));
        painter.end();
        ASSERT_TRUE(image.save(QString::fromStdString(dir / relative), "PNG"));
    }

    // Two plug-ins: beta with long information, a logo and nine buttons; alpha with two.
    void TwoPlugins() {
        // Beta's long information is the `<folder>.txt` file with CR LF endings. The tab is
        // expected to show it with plain `\n` endings.
        dir.Write("program/plugin_beta/bin/tool.sh", "#!/bin/sh\n");
        dir.Write("program/plugin_beta/readme.txt", "read me");
        dir.Write("program/plugin_beta/plugin_beta.txt", "Beta adds new triggers.\r\nSee the readme.");
        Logo("program/plugin_beta/beta.png", QColor(40, 90, 160));
        // `.btn` lines are `KEY#fields` separated by CR LF. For `BUTTON`, the fields are the
        // caption, the path relative to the plug-in folder and optional arguments. The first
        // button keeps a backslash in its path and quotes two words, which the launch check
        // expects split as `SWAP`, `-x`, `two words`.
        std::string btn = "NAME#Beta: triggers and more\r\nLOGO#beta.png\r\n"
                          "BUTTON#Start tool#bin\\tool.sh#SWAP -x \"two words\"\r\n"
                          "BUTTON#Read me#OPEN#readme.txt\r\n";
        // Buttons 3 to 9 bring beta to nine buttons, one more than the tab's eight places.
        for (int k = 3; k <= 9; ++k) btn += "BUTTON#Tool " + std::to_string(k) + "#bin/tool.sh\r\n";
        dir.Write("program/plugin_beta.btn", btn);

        dir.Write("program/plugin_alpha/setup.sh", "#!/bin/sh\n");
        Logo("program/plugin_alpha/alpha.png", QColor(150, 60, 40));
        dir.Write("program/plugin_alpha.btn", "NAME#Alpha\r\nLOGO#alpha.png\r\nBUTTON#Set up#setup.sh\r\n"
                                              "BUTTON#Again#setup.sh#-v\r\n");
        // Reads the `.btn` files written above into `State().Plugins.Table`. Writing them
        // afterwards would leave the table without them.
        LoadPluginTable();
    }

    // Renders each list row as `text=data`, so one `ElementsAre` checks both the sorted order and
    // the table index that each row carries.
    static std::vector<std::string> Entries(const QComboBox* box) {
        std::vector<std::string> entries;
        for (int k = 0; k < box->count(); ++k)
            entries.push_back(box->itemText(k).toStdString() + "=" +
                              std::to_string(box->itemData(k).toInt()));
        return entries;
    }
    // Counts only shown buttons among the eight places. `isVisible` is true only once the tab
    // itself is shown.
    static int VisibleButtons(const PluginsTab& tab) {
        int count = 0;
        for (const QPushButton* button : tab.Pul_PluginButton1) count += button->isVisible() ? 1 : 0;
        return count;
    }

    // `dir` is declared before `program`, and members are built in declaration order, so the
    // temporary folder exists when `MakeFolder` runs.
    TempDir dir;
    std::string program = dir.MakeFolder("program");
    StateScope scope;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
};

TEST_F(PluginsTabTest, ShowsTheCurrentPluginWithLogoAndButtons) {
    TwoPlugins();
    ASSERT_EQ(State().Plugins.Table.PluginCount(), 2);
    // The upper case and blanks are deliberate: the tab still selects `plugin_beta`. The stored
    // name is thus matched regardless of case and surrounding blanks.
    State().Settings.CurrentPluginName.Set(" PLUGIN_BETA ");

    PluginsTab tab;
    // A fixed size keeps the saved window picture comparable from run to run.
    tab.resize(977, 469);
    tab.show();
    tab.Fill();
    // Lets Qt lay out and paint the shown tab before the picture is taken.
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(tab, "tavrel_plugins_tab");

    // Sorted by name; the item data is the table index (alpha was loaded first: listing order).
    EXPECT_THAT(Entries(tab.Combo_PluginNow), ElementsAre("plugin_alpha=0", "plugin_beta=1"));
    EXPECT_EQ(tab.Combo_PluginNow->currentIndex(), 1);
    EXPECT_EQ(tab.Label_CurrentPlugin->text(), "Current Plugin:");
    EXPECT_EQ(tab.Pul_PuginAggiungiNuovo->text(), "Install New Plugin");
    EXPECT_TRUE(tab.Label_Plugin_ShortInfo->isVisible());
    EXPECT_EQ(tab.Label_Plugin_ShortInfo->text(), "Beta: triggers and more");
    EXPECT_TRUE(tab.Text_Plugin->isVisible());
    EXPECT_EQ(tab.Text_Plugin->toPlainText(), "Beta adds new triggers.\nSee the readme.");
    EXPECT_TRUE(tab.Image_Plugin->isVisible());
    EXPECT_EQ(tab.Image_Plugin->pixmap().size(), QSize(160, 90));
    // Nine buttons in the file, eight places on the tab.
    EXPECT_EQ(State().Plugins.Table.Records[1].ButtonCount(), 9);
    EXPECT_EQ(VisibleButtons(tab), 8);
    EXPECT_EQ(tab.Pul_PluginButton1[0]->text(), "Start tool");
    EXPECT_EQ(tab.Pul_PluginButton1[7]->text(), "Tool 8");

    // The first click starts a program with arguments. The second is an `OPEN#` button, which
    // hands a document over with no arguments.
    tab.Pul_PluginButton1[0]->click();
    tab.Pul_PluginButton1[1]->click();
    const std::string beta = program + "/plugin_beta";
    ASSERT_EQ(launcher.calls.size(), 2u);
    // The program path is the plug-in folder joined with the `.btn` path exactly as written,
    // backslash included. The working folder is that program's own folder.
    EXPECT_EQ(launcher.calls[0].program, beta + "/bin\\tool.sh");
    EXPECT_THAT(launcher.calls[0].arguments, ElementsAre("SWAP", "-x", "two words"));
    EXPECT_EQ(launcher.calls[0].workingFolder, beta + "/bin");
    EXPECT_FALSE(launcher.calls[0].hidden);
    EXPECT_EQ(launcher.calls[1].program, beta + "/readme.txt");
    EXPECT_TRUE(launcher.calls[1].arguments.empty());
    // For an opened document, the working folder is the plug-in folder itself.
    EXPECT_EQ(launcher.calls[1].workingFolder, beta);
    // No box is shown while the launcher reports success.
    EXPECT_TRUE(ui.shown.empty());

    // Another plug-in: its buttons only, no long information, and it becomes the current one.
    tab.SelectPluginEntry(0);
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(tab, "tavrel_plugins_tab_alpha");
    EXPECT_EQ(VisibleButtons(tab), 2);
    EXPECT_FALSE(tab.Text_Plugin->isVisible());
    EXPECT_EQ(tab.Label_Plugin_ShortInfo->text(), "Alpha");
    EXPECT_EQ(State().Settings.CurrentPluginName.Value(), "plugin_alpha");
    tab.Pul_PluginButton1[1]->click();
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[2].program, program + "/plugin_alpha/setup.sh");
    EXPECT_THAT(launcher.calls[2].arguments, ElementsAre("-v"));

    // No selection: everything but the list and its buttons is hidden, and buttons do nothing.
    tab.SelectPluginEntry(-1);
    EXPECT_FALSE(tab.Label_Plugin_ShortInfo->isVisible());
    EXPECT_FALSE(tab.Image_Plugin->isVisible());
    EXPECT_EQ(VisibleButtons(tab), 0);
    tab.Pul_PluginButton1_Click(0);
    EXPECT_EQ(launcher.calls.size(), 3u);
}

// An unknown stored name leaves the list filled but unselected, and the stored setting is not
// overwritten.
TEST_F(PluginsTabTest, UnknownCurrentPluginSelectsNothing) {
    TwoPlugins();
    State().Settings.CurrentPluginName.Set("plugin_gone");
    PluginsTab tab;
    tab.show();
    tab.Fill();
    EXPECT_EQ(tab.Combo_PluginNow->count(), 2);
    EXPECT_EQ(tab.Combo_PluginNow->currentIndex(), -1);
    EXPECT_FALSE(tab.Label_Plugin_ShortInfo->isVisible());
    EXPECT_EQ(VisibleButtons(tab), 0);
    EXPECT_EQ(State().Settings.CurrentPluginName.Value(), "plugin_gone");
}

TEST_F(PluginsTabTest, FailedStartIsReported) {
    TwoPlugins();
    State().Settings.CurrentPluginName.Set("plugin_alpha");
    PluginsTab tab;
    tab.Fill();
    // From here on, every launch reports failure with this error text.
    launcher.defaultResult.started = false;
    launcher.defaultResult.error = "no such program";
    // A program that does not start is reported here; a document (here a script without its
    // execute bit, which is opened, not run) by the shell alone, with its reason, once.
    chmod((program + "/plugin_alpha/setup.sh").c_str(), 0755);
    tab.Pul_PluginButton1_Click(0);
    EXPECT_THAT(ui.Messages(), ElementsAre("Cann't open file: " + program + "/plugin_alpha/setup.sh"));
    // Clears earlier boxes, so the second `ElementsAre` sees only the message of the second click.
    ui.shown.clear();
    chmod((program + "/plugin_alpha/setup.sh").c_str(), 0644);
    tab.Pul_PluginButton1_Click(0);
    EXPECT_THAT(ui.Messages(), ElementsAre("no such program"));
}

// No `.btn` files exist here, so the table is empty. The tab then shows `def_plugin_logo.jpg` from
// the program folder and hides the rest.
TEST_F(PluginsTabTest, EmptyTableShowsTheDefaultLogo) {
    Logo("program/def_plugin_logo.jpg", QColor(20, 20, 20));
    PluginsTab tab;
    tab.show();
    tab.Fill();
    EXPECT_EQ(tab.Combo_PluginNow->count(), 0);
    EXPECT_TRUE(tab.Image_Plugin->isVisible());
    EXPECT_FALSE(tab.Label_Plugin_ShortInfo->isVisible());
    EXPECT_FALSE(tab.Text_Plugin->isVisible());
    EXPECT_EQ(VisibleButtons(tab), 0);
}

// The logo file exists but holds no picture, so loading it fails. The name label still shows while
// the image stays hidden.
TEST_F(PluginsTabTest, UnreadableLogoStaysHidden) {
    dir.Write("program/plugin_bad.btn", "NAME#Bad logo\r\nLOGO#logo.png\r\n");
    dir.Write("program/plugin_bad/logo.png", "not a picture");
    LoadPluginTable();
    State().Settings.CurrentPluginName.Set("plugin_bad");
    PluginsTab tab;
    tab.show();
    tab.Fill();
    EXPECT_TRUE(tab.Label_Plugin_ShortInfo->isVisible());
    EXPECT_FALSE(tab.Image_Plugin->isVisible());
}

} // namespace
