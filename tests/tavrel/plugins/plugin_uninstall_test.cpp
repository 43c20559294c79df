#include "tavrel/plugins/plugin_uninstall.h"

#include "platform/atomic_file.h"
#include "platform/save_steps.h"
#include "shared/file_ops.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/support/other_program_save.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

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
    int saves = 0;
    std::vector<std::string> rewritten;
    int restarts = 0;
    tab.SaveEditorFile = [&saves] { return ++saves > 0; };
    FileStamp stamp;
    tab.ScriptFileRewritten = [&rewritten, &stamp](const std::string& path, const std::string& text,
                                                   const FileStamp& written) {
        rewritten = {path, text};
        stamp = written;
    };
    tab.RestartTavrel = [&restarts](std::string&) { return ++restarts > 0; };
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
    EXPECT_EQ(stamp, StampOfFile(trle + "/script/script.txt"));
    EXPECT_EQ(saves, 1);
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

// Another program saves script.txt while the rewrite of the plug-in's declarations waits for it:
// the remarks are made in the file as that save left it, and a script it left without them stays
// as it is.
TEST_F(PluginUninstall, ScriptRemarksThatWaitForAnotherProgramsSaveAreMadeInIt) {
    const std::string declared = "[Options]\r\nPlugin= 1, Plugin_X, IGNORE\r\n";
    struct Case {
        std::string theirs;
        std::string expected;
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {declared + "; theirs\r\n",
         "[Options]\r\n; UNINSTALLED PLUGIN: Plugin= 1, Plugin_X, IGNORE\r\n; theirs\r\n", true},
        {"[Options]\r\n; theirs\r\n", "[Options]\r\n; theirs\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theirs);
        const std::string path = dir.Write("trle/script/script.txt", declared);
        std::string text;
        FileStamp written;
        {
            testing_support::OtherProgramSave other(path, c.theirs);
            ASSERT_TRUE(other.Holds());
            other.GoOnAfter(std::chrono::milliseconds(200));
            EXPECT_TRUE(CommentOutPluginDeclarations("plugin_x", text, written));
            ASSERT_TRUE(other.Landed());
        }
        EXPECT_EQ(dir.Read("trle/script/script.txt"), c.expected);
        EXPECT_EQ(text, c.rewritten ? c.expected : "");
        if (c.rewritten) {
            EXPECT_EQ(written, StampOfFile(path));
        }
    }
}

// Declarations that stay in script.txt are named in the box that ends the uninstall: the file
// cannot be written, or the editor's text could not be saved first (its declarations would come
// back with its next save, or the file's text would replace it).
TEST_F(PluginUninstall, DeclarationsLeftInTheScriptAreNamedInTheClosingBox) {
    const struct {
        const char* name;
        bool readOnly;
        bool editorSaved;
        bool declares;       // the script declares the plug-in
        bool link = false;   // script.txt is a link of the user's to a file outside
        bool locked = false; // another program holds a lock on script.txt past the wait
    } cases[] = {
        {"script.txt is read-only", true, true, true},
        {"script.txt is a link of the user's", false, true, true, true},
        {"script.txt is held by another program", false, true, true, false, true},
        {"the editor's text could not be saved", false, false, true},
        // Nothing to make remarks of: nothing is said of it.
        {"script.txt is read-only, and declares another plug-in", true, true, false},
        {"the editor's text could not be saved, and script.txt declares another plug-in", false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string("[Options]\r\nPlugin= 1, ") +
                                   (c.declares ? "plugin_x" : "plugin_xy") + ", IGNORE\r\n";
        Install("x");
        std::filesystem::remove(dir / "trle/script/script.txt");
        if (c.link) {
            dir.Write("outside/script.txt", script);
            dir.MakeFolder("trle/script");
            std::filesystem::create_symlink(dir / "outside/script.txt", dir / "trle/script/script.txt");
        } else {
            dir.Write("trle/script/script.txt", script);
        }
        if (c.readOnly) chmod((dir / "trle/script/script.txt").c_str(), 0444);
        std::optional<testing_support::HeldLock> held;
        std::optional<std::chrono::milliseconds> waitLimit;
        if (c.locked) {
            held.emplace(dir / "trle/script/script.txt", LOCK_EX);
            waitLimit = platform::SetSaveWaitLimit(std::chrono::milliseconds(300));
        }
        State().Settings.CurrentPluginName.Set("plugin_x");
        PluginsTab tab;
        tab.Fill();
        tab.SaveEditorFile = [&c] { return c.editorSaved; };
        bool rewritten = false;
        tab.ScriptFileRewritten = [&rewritten](const std::string&, const std::string&, const FileStamp&) {
            rewritten = true;
        };
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        const bool refused = (c.readOnly || c.link || c.locked) && c.declares;
        if (refused) ui.messageAnswers.insert(ui.messageAnswers.begin() + 1, MsgResult::Ok);
        tab.Pul_PluginRimuovi_Click();
        if (waitLimit) platform::SetSaveWaitLimit(*waitLimit);
        held.reset();
        // The file that refused is named with the reason, and advice about its place: the uninstall
        // cannot save it under another name, and after a wait, nothing of it is to do again (the
        // closing box says what is).
        if (refused) {
            const std::string cannot = "Cannot write '" + dir / "trle/script/script.txt";
            ASSERT_GE(ui.shown.size(), 2u);
            EXPECT_EQ(ui.shown[1].text,
                      "ERROR: cann't write the file " + dir / "trle/script/script.txt" + "\r\nERROR: " +
                          (c.link ? "it is a link of yours to " + dir / "outside/script.txt" +
                                        ": no step writes through it nor removes it"
                           : c.locked
                               ? cannot + "': another program holds a lock on it. The file is left as it is."
                               : cannot + "': the file is read-only. Make the file writable (or ask its "
                                          "owner to)."));
        }

        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        EXPECT_EQ(dir.Read("trle/script/script.txt"), script);
        EXPECT_FALSE(rewritten);
        ASSERT_FALSE(ui.shown.empty());
        if (!c.declares) {
            EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(619, "plugin_x"), GetUiText(620)));
            EXPECT_EQ(ui.shown.back().icon, platform::MsgIcon::Question);
            chmod((dir / "trle/script/script.txt").c_str(), 0644);
            continue;
        }
        EXPECT_EQ(
            ui.shown.back().text,
            "ERROR: the declarations of the plugin plugin_x in " + (dir / "trle/script/script.txt") +
                " could not be made remarks. Make them remarks yourself before the next build.\r\n\r\n" +
                GetUiText(620));
        EXPECT_EQ(ui.shown.back().icon, platform::MsgIcon::Error);
        chmod((dir / "trle/script/script.txt").c_str(), 0644);
    }
}

TEST_F(PluginUninstall, TheFirstRemainingEntryBecomesCurrentAndYesRestarts) {
    Install("b");
    Install("a");
    State().Settings.CurrentPluginName.Set("plugin_b");
    PluginsTab tab;
    tab.Fill();
    int restarts = 0;
    tab.RestartTavrel = [&restarts](std::string&) { return ++restarts > 0; };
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

TEST_F(PluginUninstall, WithNothingChosenItSaysWhatToChoose) {
    // After a start no entry of the list is selected.
    Install("x");
    State().Settings.CurrentPluginName.Set("");
    PluginsTab tab;
    tab.Fill();
    ASSERT_EQ(tab.Combo_PluginNow->currentIndex(), -1);
    const std::map<std::string, std::string> before = Snapshot();
    tab.Pul_PluginRimuovi->click();
    EXPECT_THAT(ui.Messages(),
                ElementsAre("Choose the plugin to uninstall in the list of installed plugins first."));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 1);

    RemovePluginRecord(0);
    tab.Fill();
    ui.shown.clear();
    tab.Pul_PluginRimuovi->click();
    EXPECT_THAT(ui.Messages(), ElementsAre("No plugin is installed."));
}

// Where the uninstall met another program's lock past the wait, it says so in its own words: the
// user uninstalls again once that program has let go of the file.
TEST_F(PluginUninstall, AChangeThatCannotBeUndoneKeepsEverythingOfThePluginForALaterUninstall) {
    struct Case {
        std::string what;
        std::string obstacle; // made a non-empty folder, where a file has to go back
        std::string failed;   // the line of the message that names what could not be undone
        bool locked = false;  // instead, another program holds a lock on it past the wait
    };
    const auto lockedOut = [this](const std::string& file) {
        return "Cannot write '" + dir / file +
               "': another program holds a lock on it. The file is left as it is; uninstall the plugin "
               "again once that program has let go of it.";
    };
    const std::vector<Case> cases = {
        {"a replaced file of the user", "trle/x.dat",
         "\t" + trle + "/x.dat ('" + trle + "/x.dat' is a folder)"},
        {"the renamed slot (Wad Merger's objects.h)", "merger/objects.h", "\tslot 3 back to BADDY_1"},
        {"a replaced file of the user, held by another program", "trle/x.dat",
         "\t" + trle + "/x.dat (" + lockedOut("trle/x.dat") + ")", true},
        {"the renamed slot, Wad Merger's objects.h held by another program", "merger/objects.h",
         "\tslot 3 back to BADDY_1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install("x");
        dir.Write("trle/script/script.txt", "Plugin= 1, plugin_x, IGNORE\r\n");
        const std::string blocked = dir.Read(c.obstacle);
        std::optional<testing_support::HeldLock> held;
        std::optional<std::chrono::milliseconds> waitLimit;
        if (c.locked) {
            held.emplace(dir / c.obstacle, LOCK_EX);
            waitLimit = platform::SetSaveWaitLimit(std::chrono::milliseconds(300));
        } else {
            std::filesystem::remove(dir / c.obstacle);
            dir.Write(c.obstacle + "/keep.txt", "in the way");
        }
        State().Settings.CurrentPluginName.Set("plugin_x");
        std::map<std::string, std::string> before = Snapshot();
        before.erase("tmp_of_the_child");
        PluginsTab tab;
        tab.Fill();
        int restarts = 0;
        tab.RestartTavrel = [&restarts](std::string&) { return ++restarts > 0; };
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Yes};
        tab.Pul_PluginRimuovi_Click();

        const std::vector<std::string> messages = ui.Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_THAT(messages.back(), testing::StartsWith("ERROR: cann't undo the changes made by the plugin "
                                                         "plugin_x. Nothing has been removed"));
        EXPECT_THAT(messages.back(), testing::HasSubstr("\r\nWhat stops the uninstall:\r\n" + c.failed));
        // The rename says why in its own box.
        if (c.locked) {
            EXPECT_THAT(messages, testing::Contains(testing::HasSubstr(lockedOut(c.obstacle))));
        }
        // Every file as it was: the plug-in's own files, its folder with the backups and the log,
        // the files its other actions changed and the slot's new name.
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Slots()[3], "SLOT_x");
        EXPECT_EQ(State().Plugins.Table.PluginCount(), 1);
        EXPECT_EQ(restarts, 0);
        // Listed again after a restart.
        LoadPluginTable();
        ASSERT_EQ(State().Plugins.Table.PluginCount(), 1);
        EXPECT_EQ(State().Plugins.Table.Records[0].Name, "plugin_x");

        // Once the way is clear the uninstall puts everything back.
        if (waitLimit) platform::SetSaveWaitLimit(*waitLimit);
        held.reset();
        std::filesystem::remove_all(dir / c.obstacle);
        dir.Write(c.obstacle, blocked);
        ui.shown.clear();
        tab.Fill();
        tab.Pul_PluginRimuovi_Click();
        EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(619, "plugin_x"), GetUiText(620)));
        EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
        EXPECT_EQ(Slots()[3], "BADDY_1");
        EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(kSlots, "TAIL"));
        for (const char* gone :
             {"program/plugin_x", "program/plugin_x.btn", "trle/plugin_x.dll", "trle/sub/x.cfg"})
            EXPECT_FALSE(dir.Exists(gone)) << gone;
        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        EXPECT_EQ(restarts, 1);
    }
}

TEST_F(PluginUninstall, UndoesTheLogLastFirstSoEveryFileEndsAsBeforeTheInstallation) {
    // A slot renamed twice, a file new to the level editor copied twice, a file of the user's
    // copied twice.
    Install("x", "OBJ_RENAME#3#SECOND_x\r\nCOPY#x.cfg#$TRLE$\r\ncopy#x.cfg#$trle$\r\nCOPY#x.dat#$TRLE$\r\n");
    ASSERT_EQ(Slots()[3], "SECOND_x");
    ASSERT_EQ(dir.Read("trle/x.cfg"), "plug-in config");
    ui.shown.clear();
    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(Slots()[3], "BADDY_1");
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(kSlots, "TAIL"));
    EXPECT_EQ(dir.Read("trle/objects.h"), dir.Read("merger/objects.h"));
    EXPECT_THAT(dir.Read("trle/objects.h"), testing::HasSubstr("        BADDY_1,\r\n"));
    EXPECT_THAT(dir.Read("trle/objects.h"), testing::Not(testing::HasSubstr("_x")));
    EXPECT_FALSE(dir.Exists("trle/x.cfg"));
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
}

TEST_F(PluginUninstall, LeavesEveryLinkOfTheUsersALink) {
    // Links of the user's in the level-editor folder that the installation copies onto.
    std::vector<std::pair<std::string, std::string>> files = {{"plugin_x.dll", "dll"}};
    std::string buttons = "NAME#x\r\n";
    const std::vector<UserLink> links = MakeUserLinks("shared.dat", "made.dat");
    for (const UserLink& link : links) {
        files.emplace_back(link.file, "plug-in data");
        buttons += "COPY#" + link.file + "#$TRLE$\r\n";
    }
    files.emplace_back("plugin_x.btn", buttons);
    ASSERT_TRUE(InstallPluginFiles(Package("package", files)).Installed);
    // Nothing is written through them.
    ExpectLinksAsBefore(links);

    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_TRUE(ui.Messages().empty());
    ExpectLinksAsBefore(links);
}

TEST_F(PluginUninstall, AFileTheUserDeletedBehindALinkLeavesTheLink) {
    // The plug-in's file lies behind a link of the user's; the user deletes that file, so the link
    // dangles again when the plug-in is uninstalled.
    const std::vector<UserLink> links = MakeUserLinks("shared.dat", "made.dat");
    ASSERT_TRUE(InstallPluginFiles(Package("package", {{"plugin_x.dll", "dll"},
                                                       {"made.dat", "plug-in data"},
                                                       {"plugin_x.btn", "COPY#made.dat#$TRLE$\r\n"}}))
                    .Installed);
    std::filesystem::remove(dir / "outside/made.dat");
    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_TRUE(ui.Messages().empty());
    ExpectLinksAsBefore(links);
}

TEST_F(PluginUninstall, NothingIsMadeThroughADanglingLinkOfTheUsers) {
    // The user's dangling link stands where the button file copies made.dat; the folder it leads to
    // is closed when the plug-in is uninstalled: neither step goes there.
    const std::vector<UserLink> links = MakeUserLinks("shared.dat", "made.dat");
    ASSERT_TRUE(InstallPluginFiles(Package("package", {{"plugin_x.dll", "dll"},
                                                       {"made.dat", "plug-in data"},
                                                       {"plugin_x.btn", "COPY#made.dat#$trle$\r\n"}}))
                    .Installed);
    EXPECT_FALSE(dir.Exists("outside/made.dat"));
    const std::string outside = dir / "outside";
    const std::string messages = AsAnotherUser([&] {
        chmod(outside.c_str(), 0555);
        std::vector<FileNotDeleted> left;
        return std::string(RemovePluginFiles("plugin_x", left) ? "removed\n" : "refused\n") + ShownMessages();
    });
    chmod(outside.c_str(), 0755);
    EXPECT_EQ(messages, "removed\n");
    ExpectLinksAsBefore(links);
}

TEST_F(PluginUninstall, AFailedUninstallReportsOnlyWhatReallyCouldNotBePutBack) {
    Install("x");
    struct Case {
        std::string what;
        std::string readOnly; // a folder the user cannot write to
        std::string failed;   // the line of the message that names what could not be undone
    };
    // The log spells the folder "$trle$\\sub": the file is named as the system spells it, with why.
    const std::vector<Case> cases = {
        {"a sub-folder of the level editor's", "trle/sub", "\t" + trle + "/sub/x.cfg (Permission denied)]"},
        {"Wad Merger's folder", "merger", "\tslot 3 back to BADDY_1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> before = Snapshot();
        before.erase("tmp_of_the_child");
        const std::string messages = AsAnotherUser([&] {
            chmod((dir / c.readOnly).c_str(), 0555);
            std::vector<FileNotDeleted> left;
            RemovePluginFiles("plugin_x", left);
            return ShownMessages();
        });
        chmod((dir / c.readOnly).c_str(), 0755);
        EXPECT_THAT(messages,
                    testing::HasSubstr("[ERROR: cann't undo the changes made by the plugin plugin_x. "
                                       "Nothing has been removed"));
        EXPECT_THAT(messages, testing::HasSubstr("\r\nWhat stops the uninstall:\r\n" + c.failed));
        // What was changed is back, and files never changed are not named.
        EXPECT_THAT(messages, testing::Not(testing::HasSubstr("cann't put these back")));
        std::map<std::string, std::string> after = Snapshot();
        after.erase("tmp_of_the_child");
        EXPECT_EQ(after, before);
    }
}

TEST_F(PluginUninstall, FilesOfThePluginThatCannotBeDeletedAreNamedInsteadOfRemoved) {
    const std::string package = Package("package_y", {{"plugin_y.dll", "dll"},
                                                      {"plugin_y.trg", "triggers"},
                                                      {"plugin_y.script", "constants"},
                                                      {"plugin_y.btn", "NAME#y\r\n"}});
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_TRUE(LoadPluginRecord("plugin_y"));
    State().Settings.CurrentPluginName.Set("plugin_y");
    // The level-editor folder is not the user's to change: the dll and the trigger file stay.
    const std::string messages = AsAnotherUser([&] {
        chmod(trle.c_str(), 0555);
        PluginsTab tab;
        tab.Fill();
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        tab.Pul_PluginRimuovi_Click();
        return ShownMessages();
    });
    chmod(trle.c_str(), 0755);
    EXPECT_EQ(messages, "[" + GetUiText(619, "plugin_y") +
                            "]\n[ERROR: cann't delete these files of the plugin plugin_y:\r\n\t" + trle +
                            "/plugin_y.trg (Permission denied)\r\n\t" + trle +
                            "/plugin_y.dll (Permission denied)\r\nRemove them yourself: a restart does not "
                            "remove them.\r\nRestart Tavrel now?]\n");
    EXPECT_TRUE(dir.Exists("trle/plugin_y.dll"));
    EXPECT_FALSE(dir.Exists("program/plugin_y.btn"));
    EXPECT_FALSE(dir.Exists("program/plugin_y"));
}

TEST_F(PluginUninstall, AHalfRemovedPluginListedAgainAfterARestartIsRemovedWithoutAQuestion) {
    const std::string package =
        Package("package_y",
                {{"plugin_y.dll", "dll"}, {"plugin_y.script", "constants"}, {"plugin_y.btn", "NAME#y\r\n"}});
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_TRUE(LoadPluginRecord("plugin_y"));
    const std::string messages = AsAnotherUser([&] {
        // The program folder is not the user's to change: its files of the plug-in stay, and the
        // button file lists the plug-in again at the next start.
        chmod(program.c_str(), 0555);
        std::vector<FileNotDeleted> left;
        RemovePluginFiles("plugin_y", left);
        chmod(program.c_str(), 0755);
        std::string report;
        for (const FileNotDeleted& file : left) report += "left " + file.Path + ";";
        LoadPluginTable();
        report += "listed " + std::to_string(State().Plugins.Table.PluginCount()) + ";";
        ui.shown.clear();
        report += RemovePluginFiles("plugin_y", left) ? "removed;" : "refused;";
        return report + ShownMessages();
    });
    EXPECT_THAT(messages, testing::HasSubstr("left " + program + "/plugin_y.btn;"));
    EXPECT_THAT(messages, testing::HasSubstr("listed 1;"));
    // Files the installation placed and nobody changed are no change of the user's.
    EXPECT_THAT(messages, testing::EndsWith("removed;"));
    EXPECT_FALSE(dir.Exists("program/plugin_y.btn"));
    EXPECT_FALSE(dir.Exists("program/plugin_y.script"));
    // Once its folder is gone nothing shows the constants file to be the plug-in's: it is kept.
    EXPECT_EQ(dir.Read("program/plugin_y/NOT_PUT_BACK/plugin_y.script"), "constants");
}

TEST_F(PluginUninstall, ALogThatCanNeitherBeDeletedNorMarkedStopsTheUninstall) {
    // The plug-in folder is the user's but closed (0555): the log cannot be deleted. It cannot be
    // marked either: the user made it read-only, or it is a link to a read-only file.
    Install("x");
    const std::string folder = dir / "program/plugin_x";
    const std::string log = folder + "/installation.log";
    const std::string kept = dir.Read("program/plugin_x/installation.log");
    struct Case {
        std::string what;
        bool link;
        std::string refused; // the reason the delete and the mark give
    };
    const std::vector<Case> cases = {
        {"a read-only log", false, "Permission denied"},
        {"a link to a read-only file", true,
         "it is a link of yours to " + dir / "outside/kept.log" +
             ": no step writes through it nor removes it"},
    };
    dir.MakeFolder("outside");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log);
        const std::string file = c.link ? dir.Write("outside/kept.log", kept)
                                        : dir.Write("program/plugin_x/installation.log", kept);
        if (c.link) std::filesystem::create_symlink(file, log);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        std::map<std::string, std::string> before = Snapshot();
        before.erase("tmp_of_the_child");
        const std::string out = AsAnotherUser([&] {
            std::vector<FileNotDeleted> left;
            const bool removed = RemovePluginFiles("plugin_x", left);
            return std::string(removed ? "removed\n" : "refused\n") + ShownMessages();
        });
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_THAT(out, testing::StartsWith("refused\n[ERROR: cann't undo the changes made by the plugin "
                                             "plugin_x. Nothing has been removed"));
        EXPECT_THAT(out, testing::HasSubstr(log + " cann't be deleted (" + c.refused +
                                            ") nor marked as undone (" + c.refused + ")"));
        // A log left as it is would be taken by a later installation for its own: everything the
        // uninstall undid is taken back, so the log and its backups still tell the truth. The
        // read-only file stays read-only.
        std::map<std::string, std::string> after = Snapshot();
        after.erase("tmp_of_the_child");
        EXPECT_EQ(after, before);
        EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data");
        EXPECT_EQ(Slots()[3], "SLOT_x");
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    }
}

TEST_F(PluginUninstall, ALogOfAnotherUserInASharedFolderStopsTheUninstall) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the log to another user in a shared folder";
    Install("x");
    ASSERT_NO_FATAL_FAILURE(GiveToWriter());
    // The plug-in folder is shared (sticky) and the log another user's: the writer can delete every
    // file of the folder but the log, and cannot write the log either.
    const std::string folder = dir / "program/plugin_x";
    testing_support::Own(folder, 0, 01777);
    testing_support::Own(folder + "/installation.log", 65533, 0644);
    const std::string tmp = dir.MakeFolder("tmp_of_the_child");
    testing_support::Own(tmp, testing_support::kWriter, 0755);
    std::map<std::string, std::string> before = Snapshot();
    const testing_support::ChildResult result = testing_support::RunAsWriter([&](std::string& shown) {
        setenv("TMPDIR", tmp.c_str(), 1);
        std::vector<FileNotDeleted> left;
        const bool removed = RemovePluginFiles("plugin_x", left);
        shown = ShownMessages();
        return !removed;
    });
    ASSERT_TRUE(result.ran) << "the child could not take the writer's id";
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_THAT(result.error,
                testing::HasSubstr(folder + "/installation.log cann't be deleted (Operation not "
                                            "permitted) nor marked as undone (Permission denied)"));
    EXPECT_THAT(result.error, testing::HasSubstr("Nothing has been removed"));
    // A log left as it is would be taken by a later installation for its own: everything the
    // uninstall undid is taken back, so the log and its backups still tell the truth.
    std::map<std::string, std::string> after = Snapshot();
    for (auto* files : {&before, &after}) files->erase("tmp_of_the_child");
    EXPECT_EQ(after, before);
    EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data");
    EXPECT_EQ(Slots()[3], "SLOT_x");
    testing_support::Own(folder, 0, 0755);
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

TEST_F(PluginUninstall, ADamagedLogOrABackupNoLinePutsBackStopsTheUninstallBeforeAnyChange) {
    dir.Write("outside/x.dat", "keep");
    Install("x");
    const std::string log = program + "/plugin_x/installation.log";
    ASSERT_THAT(WithoutFolderFiles(dir.Read("program/plugin_x/installation.log")),
                testing::MatchesRegex("TRLE#" + trle +
                                      "\r\nCOPY#x.dat#\\$TRLE\\$#[0-9a-f]{16}\r\nCOPY#x.cfg#\\$trle\\$"
                                      "\\\\sub#[0-9a-f]{16}\r\nOBJ_RENAME#3#BADDY_1#SLOT_x\r\n"));
    const std::string rest = "COPY#x.cfg#$trle$\\sub\r\nOBJ_RENAME#3#BADDY_1#SLOT_x\r\n";
    struct Case {
        std::string line; // in place of the COPY line that replaced the user's x.dat
        std::string why;  // why the line is damaged; "" where it reads, but a backup is put back by none
    };
    const std::vector<Case> cases = {
        {"COPY#x.dat", "a COPY line names a file and a folder"},
        {"COPY#x.dat#", "its folder is no folder an installation may copy to"},
        {"COPY#x.dat#$TRLE$\\..\\outside", "its folder is no folder an installation may copy to"},
        {"COPY#x.dat#" + dir / "outside", "its folder is no folder an installation may copy to"},
        {"COPY#x.dat#$TRLE$#0123", "its last field is no content sum"},
        {"COPY##$TRLE$", "its file cann't be the name of a copied file"},
        {"COPY#../x.dat#$TRLE$", "its file cann't be the name of a copied file"},
        {"CPY#x.dat#$TRLE$", "its tag is no action of an installation"},
        {"OBJ_RENAME#3#BADD", "an OBJ_RENAME line names a slot, its old name and its new name"},
        {"OBJ_RENAME#3#bad name#SLOT_x", "its old name cann't be a slot name"},
        {"OBJ_RENAME#3#BADDY_1#bad name", "its new name cann't be a slot name"},
        {"OBJ_RENAME#three#BADDY_1#SLOT_x", "its slot is no number"},
        // A slot the loaded names lack would fail half-way through the undo.
        {"OBJ_RENAME#-1#BADDY_1#SLOT_x", "its slot is no moveable slot of objects.h"},
        {"OBJ_RENAME#6#BADDY_1#SLOT_x", "its slot is no moveable slot of objects.h"},
        // A cut file name reads as a line, but the backup of x.dat is then put back by none.
        {"COPY#x.d#$TRLE$", ""},
        {"", ""},
    };
    const std::string unusedBackup =
        "\t" + program +
        "/plugin_x/OLD_x.dat keeps a file that no line of the installation.log puts back: put it back";
    // Each row starts from the installation as made, so that a row whose uninstall went ahead
    // does not fail the rows after it.
    const std::vector<std::string> tops = {"program", "trle", "merger"};
    dir.MakeFolder("installed");
    for (const std::string& top : tops)
        std::filesystem::copy(dir / top, dir / ("installed/" + top),
                              std::filesystem::copy_options::recursive);
    const auto restore = [&] {
        for (const std::string& top : tops) {
            std::filesystem::remove_all(dir / top);
            std::filesystem::copy(dir / ("installed/" + top), dir / top,
                                  std::filesystem::copy_options::recursive);
        }
        ReadObjectsH(dir / "trle/objects.h");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        restore();
        dir.Write("program/plugin_x/installation.log", c.line + "\r\n" + rest);
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();
        std::vector<FileNotDeleted> left;
        EXPECT_FALSE(RemovePluginFiles("plugin_x", left));
        // What it comes to first, then the log named once and each damaged line quoted once.
        const std::string named = c.why.empty() ? unusedBackup
                                                : "\r\nThese lines of " + log +
                                                      " cann't be carried out as written:\r\n\tline 1, \"" +
                                                      c.line + "\": " + c.why;
        ASSERT_EQ(ui.Messages().size(), 1u);
        const std::string shown = ui.Messages()[0];
        EXPECT_THAT(shown, testing::StartsWith("ERROR: cann't undo the changes made by the plugin plugin_x. "
                                               "Nothing has been removed: the plugin stays installed"));
        EXPECT_THAT(shown, testing::HasSubstr(named));
        if (!c.why.empty()) {
            const auto count = [&shown](const std::string& part) {
                size_t found = 0;
                for (size_t at = shown.find(part); at != std::string::npos; at = shown.find(part, at + 1))
                    ++found;
                return found;
            };
            EXPECT_EQ(count(c.line), 1u);
            EXPECT_EQ(count(log), 1u);
        }
        // Nothing changed: the user's file stays kept in its backup, the slot keeps its name.
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Slots()[3], "SLOT_x");
    }

    // Mended, the log uninstalls.
    restore();
    // A line of only tabs and blanks is blank.
    dir.Write("program/plugin_x/installation.log", "  copy#x.dat#$trle$  \r\n\t \t\r\n" + rest);
    ui.shown.clear();
    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_EQ(dir.Read("outside/x.dat"), "keep");
    EXPECT_EQ(Slots()[3], "BADDY_1");
    // That log shows none of the plug-in folder's files to be the plug-in's: only their kept copies stay.
    EXPECT_TRUE(dir.Exists("program/plugin_x/NOT_PUT_BACK/NOT_PUT_BACK.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "program/plugin_x"), {}), 1);
}

// An installation.log that cannot be read (here a folder by its name) is no log of nothing: the
// uninstall stops before any change, naming it with the reason. So does another plug-in's log,
// which tells the uninstall which file stands on which.
TEST_F(PluginUninstall, ALogThatCannotBeReadStopsTheUninstallBeforeAnyChange) {
    Install("x");
    const std::string log = program + "/plugin_x/installation.log";
    const std::string other = program + "/plugin_y/installation.log";
    const std::string written = dir.Read("program/plugin_x/installation.log");
    for (const std::string& unreadable : {log, other}) {
        SCOPED_TRACE(unreadable);
        std::filesystem::remove(unreadable);
        dir.MakeFolder(unreadable.substr(dir.Path().size() + 1));
        if (unreadable == other) dir.Write("program/plugin_x/installation.log", written);
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();
        std::vector<FileNotDeleted> left;
        EXPECT_FALSE(RemovePluginFiles("plugin_x", left));
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0], testing::StartsWith("ERROR: cann't undo the changes made by the plugin "
                                                          "plugin_x. Nothing has been removed"));
        EXPECT_THAT(ui.Messages()[0], testing::HasSubstr("\r\n\tERROR: cann't read file: " + unreadable +
                                                         ": " + std::strerror(EISDIR)));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Slots()[3], "SLOT_x");
        std::filesystem::remove(unreadable);
    }
    std::vector<FileNotDeleted> left;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
}

// A folder and a link of the user's inside keep the plug-in folder: neither is the plug-in's to
// delete, and no second try removes the folder while they stay. The folder is named as staying for
// them, with no question. An empty folder that cannot be removed is asked about once more.
TEST_F(PluginUninstall, AFolderThatCannotBeRemovedIsAskedAboutOnceMoreOnlyWhereATryCanHelp) {
    const auto install = [this] {
        dir.Write("program/plugin_x/plugin_x.dll", "dll");
        dir.Write("trle/plugin_x.dll", "dll");
        dir.Write("program/plugin_x/installation.log", "TRLE#" + trle + "\r\nFILE#plugin_x.dll#" +
                                                           FileContentSum(dir / "trle/plugin_x.dll") +
                                                           "\r\n");
    };
    install();
    dir.Write("program/plugin_x/docs/manual.txt", "a folder of the user's inside");
    dir.Write("outside/notes.txt", "the user's notes");
    std::filesystem::create_symlink("../../outside/notes.txt", dir / "program/plugin_x/notes.txt");
    std::vector<FileNotDeleted> left;
    RemovePluginFiles("plugin_x", left);
    EXPECT_THAT(ui.Messages(), testing::IsEmpty());
    EXPECT_FALSE(dir.Exists("program/plugin_x/plugin_x.dll"));
    EXPECT_TRUE(dir.Exists("program/plugin_x/docs/manual.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "program/plugin_x/notes.txt"));
    EXPECT_EQ(dir.Read("outside/notes.txt"), "the user's notes");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Path, program + "/plugin_x");
    EXPECT_TRUE(left[0].Users);
    EXPECT_EQ(left[0].Reason, "docs (a folder), notes.txt (a link to " + dir / "outside/notes.txt" + ")");

    // An empty folder in a program folder the user may not write: the second try may help once the
    // user gives the right.
    std::filesystem::remove_all(dir / "program/plugin_x");
    install();
    const std::string shown = AsAnotherUser([this] {
        chmod(program.c_str(), 0555);
        ui.messageAnswers = {MsgResult::Yes};
        std::vector<FileNotDeleted> stays;
        RemovePluginFiles("plugin_x", stays);
        chmod(program.c_str(), 0755);
        return ShownMessages() + (stays.size() == 1 && !stays[0].Users ? "named" : "not named");
    });
    EXPECT_EQ(shown, "[" + GetUiText(645, "plugin_x", program, "ERROR: Permission denied") + "]\nnamed");

    ui.shown.clear();
    RemovePluginFiles("plugin_gone", left);
    EXPECT_THAT(ui.Messages(),
                ElementsAre("Warning: oddly the \"" + program + "/plugin_gone\" folder was already missing"));
}

// Copies an earlier take-back kept in the plug-in folder are the only copies of the user's files:
// the uninstall leaves them, names them as such, and offers no try to remove their folder.
TEST_F(PluginUninstall, CopiesKeptForTheUserStayAndAreNamedAsTheOnlyCopies) {
    for (const bool trleGone : {false, true}) {
        SCOPED_TRACE(trleGone ? "the removal from Tavrel only" : "the uninstall");
        std::filesystem::remove_all(dir / "program");
        std::filesystem::remove_all(dir / "trle_gone");
        dir.MakeFolder("program");
        dir.MakeFolder("trle");
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        ReadObjectsH(trle + "/objects.h");
        Install("x");
        dir.Write("program/plugin_x/NOT_PUT_BACK/x.dat", "the only copy of the user's data");
        dir.Write("program/plugin_x/NOT_PUT_BACK/objects (2).h", "the only copy of a header");
        if (trleGone) std::filesystem::rename(trle, dir / "trle_gone");
        State().Settings.CurrentPluginName.Set("plugin_x");
        PluginsTab tab;
        tab.Fill();
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        if (trleGone) ui.messageAnswers.insert(ui.messageAnswers.begin(), MsgResult::Yes);
        tab.Pul_PluginRimuovi_Click();

        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.dat"), "the only copy of the user's data");
        EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/objects (2).h"), "the only copy of a header");
        EXPECT_FALSE(dir.Exists("program/plugin_x/plugin_x.dll"));
        std::vector<std::string> shown = ui.Messages();
        ASSERT_EQ(shown.size(), trleGone ? 3u : 2u);
        // The removal from Tavrel only keeps the original the installation kept for x.dat too.
        const std::string original =
            "These files were not the plugin plugin_x's, and are kept for you:\r\n\t" + trle + "/x.dat" +
            ": its original is kept in " + program + "/plugin_x/NOT_PUT_BACK/x (2).dat\r\n\r\n";
        if (trleGone) {
            EXPECT_THAT(shown.back(), testing::StartsWith(original));
            EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x (2).dat"), "the user's data");
            shown.back() = shown.back().substr(std::min(original.size(), shown.back().size()));
            const size_t named = shown.back().find("the files named above and of ");
            if (named != std::string::npos)
                shown.back().erase(named, std::string("the files named above and of ").size());
        }
        EXPECT_EQ(shown.back(),
                  "The folder " + program +
                      "/plugin_x/NOT_PUT_BACK stays: it holds the only copies of these files, which "
                      "an earlier installation, update or uninstall of the plugin plugin_x kept for "
                      "you:\r\n\tobjects (2).h\r\n\tx.dat\r\nPut back "
                      "what you need of them; only then delete the folder.\r\n\r\n" +
                      GetUiText(620));
        EXPECT_EQ(ui.shown.back().icon, platform::MsgIcon::Warning);
    }
}

// The closing box names every copy kept for the plug-in, in its own folder and in the program
// folder's, each with the file it belongs to, and what else of the user's keeps the folder.
TEST_F(PluginUninstall, TheClosingBoxNamesEveryKeptCopyWithItsFileAndWhatElseStays) {
    Install("x");
    dir.Write("outside/y.dat", "the user's y");
    dir.Write("outside/z.dat", "the user's z");
    {
        ChangeJournal journal;
        journal.KeepLeftFilesIn(program + "/plugin_x");
        ASSERT_FALSE(journal.KeepApart(trle + "/y.dat", dir / "outside/y.dat").empty());
    }
    // A copy an earlier step kept in the program folder, where the plug-in folder was not the
    // user's to write to, and one of another plug-in's.
    dir.Write("program/NOT_PUT_BACK/z.dat", "the user's z");
    dir.Write("program/NOT_PUT_BACK/NOT_PUT_BACK.txt", "z.dat\t" + trle +
                                                           "/sub/z.dat\tplugin_x\r\nother.dat\t" + trle +
                                                           "/other.dat\tplugin_other\r\n");
    dir.Write("program/NOT_PUT_BACK/other.dat", "another plug-in's copy");
    std::filesystem::create_symlink(dir / "outside", dir / "program/plugin_x/my_link");
    State().Settings.CurrentPluginName.Set("plugin_x");
    PluginsTab tab;
    tab.Fill();
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi_Click();
    ASSERT_EQ(ui.Messages().size(), 2u) << ShownMessages();
    const std::string end = ui.Messages()[1];
    EXPECT_THAT(end, testing::HasSubstr("\ty.dat, the content of " + trle + "/y.dat\r\n"));
    EXPECT_THAT(end, testing::HasSubstr("The folder " + program + "/NOT_PUT_BACK stays"));
    EXPECT_THAT(end, testing::HasSubstr("\tz.dat, the content of " + trle + "/sub/z.dat\r\n"));
    // Another plug-in's copies are that plug-in's to name.
    EXPECT_THAT(end, testing::Not(testing::HasSubstr("other.dat")));
    EXPECT_THAT(end, testing::HasSubstr("my_link (a link to " + dir / "outside" + ")"));
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/y.dat"), "the user's y");
}

TEST_F(PluginUninstall, APluginWhoseFolderIsGoneCanBeRemovedFromTheProgramFolderOnly) {
    Install("x");
    State().Settings.CurrentPluginName.Set("plugin_x");
    // The folder it was installed into is gone (moved away here, to show that nothing in it
    // changes); folder B is current, with files of the same names and a script naming the plug-in.
    const std::string gone = dir / "trle_gone";
    std::filesystem::rename(trle, gone);
    const std::string b = dir.MakeFolder("trle_b");
    for (const char* file : {"x.dat", "sub/x.cfg", "plugin_x.dll", "plugin_x.trg"})
        dir.Write(std::string("trle_b/") + file, "B's own");
    // Wad Merger's files are shared: they hold the plug-in's slot name, and B's header agrees.
    dir.Write("trle_b/objects.h", dir.Read("merger/objects.h"));
    dir.Write("trle_b/script/script.txt", "[Options]\r\nPlugin= 1, plugin_x, IGNORE\r\n");
    State().Settings.CurrentTrleFolder.Set(b);
    ReadObjectsH(b + "/objects.h");
    const auto levelEditorFolders = [&] {
        std::map<std::string, std::string> files = Snapshot();
        std::erase_if(files, [](const auto& file) {
            return !file.first.starts_with("trle_") && !file.first.starts_with("merger");
        });
        return files;
    };
    const std::map<std::string, std::string> kept = levelEditorFolders();

    PluginsTab tab;
    tab.Fill();
    std::vector<std::string> rewritten;
    tab.ScriptFileRewritten = [&rewritten](const std::string& path, const std::string&, const FileStamp&) {
        rewritten.push_back(path);
    };
    // The update cannot go on; it names the way out.
    ASSERT_FALSE(InstallPluginFiles(dir / "package_x").Installed);
    EXPECT_THAT(ui.Messages().back(), testing::HasSubstr("\"" + trle + "\", which no longer exists"));
    EXPECT_THAT(ui.Messages().back(), testing::HasSubstr("Uninstall the plugin first"));

    // The question names what goes and what stays; its default answer changes nothing.
    const std::map<std::string, std::string> before = Snapshot();
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    tab.Pul_PluginRimuovi_Click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    const std::string question = ui.Messages()[1];
    EXPECT_EQ(ui.shown[1].buttons, platform::MsgButtons::YesNo);
    // It names the plug-in's files that are there, and the slots whose names only the user can give
    // back now, in the files that keep them.
    for (const std::string& part :
         {"The plugin plugin_x was installed into the TRLE folder \"" + trle + "\", which no longer exists",
          "That deletes its files in the program folder: plugin_x.script, plugin_x.btn and its files in its "
          "folder \"" +
              program +
              "/plugin_x\" with the installation.log; the original files (OLD_...) kept there, and what "
              "is not the plugin's in its files, are kept in \"" +
              program + "/plugin_x/NOT_PUT_BACK\", which stays.",
          std::string("The files of the TRLE folders stay as they are.\r\n"),
          "Wad Merger's \"" + dir / "merger/objects.h" + "\" and \"" + dir / "merger/TR4Objects.dat" +
              "\" keep the names the plugin gave these slots, and no record is left to undo them: give them "
              "back their old names by hand:\r\n\tslot 3: SLOT_x, before the plugin BADDY_1\r\n"})
        EXPECT_THAT(question, testing::HasSubstr(part));
    EXPECT_THAT(question, testing::Not(testing::HasSubstr(".ocb")));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 1);

    // Yes removes the plug-in from the program folder and the list, and nothing else.
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi_Click();
    ASSERT_EQ(ui.Messages().size(), 3u);
    EXPECT_EQ(ui.Messages()[1], question);
    EXPECT_THAT(ui.Messages()[2], testing::EndsWith(GetUiText(620)));
    for (const char* removed : {"program/plugin_x.btn", "program/plugin_x.script",
                                "program/plugin_x/installation.log", "program/plugin_x/plugin_x.dll"})
        EXPECT_FALSE(dir.Exists(removed)) << removed;
    // The originals the installation kept are the only copies of the user's files: they stay, named.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "program/plugin_x"))
        if (entry.is_regular_file() && entry.path().filename() != "NOT_PUT_BACK.txt")
            left.push_back(std::filesystem::relative(entry.path(), dir.Path()).string());
    for (const std::string& copy : left) {
        EXPECT_TRUE(copy.starts_with("program/plugin_x/NOT_PUT_BACK/")) << copy;
        EXPECT_THAT(ui.Messages()[2], testing::HasSubstr(dir / copy));
    }
    EXPECT_EQ(levelEditorFolders(), kept);
    EXPECT_TRUE(rewritten.empty());
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);

    // It can be installed again in B now.
    ui.shown.clear();
    EXPECT_TRUE(InstallPluginFiles(dir / "package_x").Installed) << ShownMessages();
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
