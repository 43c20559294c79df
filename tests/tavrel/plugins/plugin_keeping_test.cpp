#include "shared/path_text.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/dialog_installplugin.h"
#include "tavrel/plugins/plugin_door.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// What the plug-in steps keep of the user's files, where, and what their questions and boxes say
// about it.
class PluginKeeping : public PluginFixture {
  protected:
    // The files of plugin_<name>: dll, constants, triggers, a button file with two COPY actions
    // and a slot rename, and the two files they copy.
    std::vector<std::pair<std::string, std::string>> SampleFiles(const std::string& name) {
        const std::string plugin = "plugin_" + name;
        return {{plugin + ".dll", "dll"},
                {plugin + ".script", "constants"},
                {plugin + ".trg", "triggers"},
                {plugin + ".btn", "NAME#" + name + "\r\nCOPY#" + name + ".dat#$TRLE$\r\nCOPY#" + name +
                                      ".cfg#$trle$\\sub\r\nOBJ_RENAME#3#SLOT_" + name + "\r\n"},
                {name + ".dat", "plug-in data"},
                {name + ".cfg", "plug-in config"}};
    }

    // The package folder package_<name> of those files and `extra`; returns it.
    std::string SamplePackage(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::pair<std::string, std::string>> files = SampleFiles(name);
        files.insert(files.end(), extra.begin(), extra.end());
        dir.MakeFolder("trle/sub");
        return Package("package_" + name, files);
    }

    // Installs plugin_<name> over the user's <name>.dat, and loads its record.
    void Install(const std::string& name) {
        const std::string package = SamplePackage(name);
        dir.Write("trle/" + name + ".dat", "the user's data");
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        ASSERT_TRUE(LoadPluginRecord("plugin_" + name));
    }

    // plugin_a and then plugin_b copy their own shared.trg over one place; the user then puts
    // plugin_a's file back there by hand, so that plugin_b's backup and the place both hold it.
    void TwoPluginsOnOneFileWithTheFirstsPutBackByHand() {
        const auto package = [this](const std::string& plugin, const std::string& triggers) {
            return Package("package_" + plugin, {{"plugin_" + plugin + ".dll", "dll"},
                                                 {"plugin_" + plugin + ".btn",
                                                  "NAME#" + plugin + "\r\nCOPY#shared.trg#$TRLE$\r\n"},
                                                 {"shared.trg", triggers}});
        };
        ASSERT_TRUE(InstallPluginFiles(package("a", "a's triggers")).Installed) << ShownMessages();
        ASSERT_TRUE(InstallPluginFiles(package("b", "b's triggers")).Installed) << ShownMessages();
        ASSERT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"), "a's triggers");
        dir.Write("trle/shared.trg", "a's triggers");
    }

    // Empty program and level-editor folders, the slot names as they were, no plug-in listed.
    void StartAgain() {
        for (const char* folder : {"program", "trle"}) {
            std::filesystem::remove_all(dir / folder);
            dir.MakeFolder(folder);
        }
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        ReadObjectsH(trle + "/objects.h");
        State().Plugins.Table.Records.clear();
    }
};

// The question about a file the user kept at an earlier installation says so, older as it may be
// than the package's, and what Yes does with what it holds; the files then hold what it said.
TEST_F(PluginKeeping, TheQuestionAboutAKeptFileSaysSoAndWhatYesKeeps) {
    using Clock = std::filesystem::file_time_type::clock;
    const std::string package = SamplePackage("x");
    dir.Write("trle/plugin_x.trg", "the user's triggers");
    std::filesystem::last_write_time(dir / "trle/plugin_x.trg", Clock::now() + std::chrono::hours(1));
    const std::string yesKeeps =
        "Yes keeps what it holds as the backup " + program +
        "/plugin_x/OLD_plugin_x.trg, which the uninstall of the plugin puts back in its "
        "place.";
    ui.messageAnswers = {MsgResult::No};
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(617, "plugin_x.trg") + "\r\n" + yesKeeps));

    // Now older than the package's: it is asked about as the file the user kept.
    std::filesystem::last_write_time(dir / "trle/plugin_x.trg", Clock::now() - std::chrono::hours(2));
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    EXPECT_THAT(ui.Messages(),
                ElementsAre("The file plugin_x.trg already in its place is the one you kept at "
                            "an earlier installation or update of the plugin.\r\nReplace it with the "
                            "plugin's file all the same?\r\n" +
                            yesKeeps));
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_plugin_x.trg"), "the user's triggers");
    std::vector<FileNotDeleted> left;
    ASSERT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_EQ(dir.Read("trle/plugin_x.trg"), "the user's triggers");
}

// A file the user kept while it held the plug-in's bytes, edited since, is the user's like any
// other: Yes at the next update makes the edit the backup the uninstall puts back, and the
// original from before the first installation is kept apart, not lost.
TEST_F(PluginKeeping, AKeptFileEditedSinceBecomesTheBackupTheUninstallPutsBack) {
    using Clock = std::filesystem::file_time_type::clock;
    const std::string package = SamplePackage("x", {{"extra.trg", "the plug-in's triggers"}});
    dir.Write("trle/extra.trg", "the user's original");
    std::filesystem::last_write_time(dir / "trle/extra.trg", Clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_EQ(dir.Read("program/plugin_x/OLD_extra.trg"), "the user's original");
    // The plug-in's bytes, with a newer date: kept at 617.
    std::filesystem::last_write_time(dir / "trle/extra.trg", Clock::now() + std::chrono::hours(1));
    ui.messageAnswers = {MsgResult::No};
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_EQ(ui.Messages().size(), 1u);
    dir.Write("trle/extra.trg", "the user's edit");
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_THAT(ui.Messages()[0],
                HasSubstr("Yes keeps what it holds as the backup " + program +
                          "/plugin_x/OLD_extra.trg, which the uninstall of the plugin puts "
                          "back in its place; the original from before the first installation, "
                          "which that backup holds now, is kept in " +
                          program + "/plugin_x/NOT_PUT_BACK."));
    EXPECT_EQ(dir.Read("trle/extra.trg"), "the plug-in's triggers");
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.trg"), "the user's edit");

    std::vector<FileNotDeleted> left;
    ASSERT_TRUE(RemovePluginFiles("plugin_x", left));
    EXPECT_EQ(dir.Read("trle/extra.trg"), "the user's edit");
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/extra.trg"), "the user's original");
}

// An update that cannot copy the package or place a file has failed: it asks no 617 about a file of
// the user's after that, and a plug-in folder that refuses the package gives one box for all its files.
TEST_F(PluginKeeping, AFailedUpdateAsksNothingMoreAndNamesEveryFileInOneBox) {
    struct Case {
        const char* what;
        std::string readOnly;
        bool copyFails;
    };
    for (const Case& c : {Case{"the plug-in folder refuses the package", program + "/plugin_x", true},
                          Case{"the level-editor folder refuses the dll", trle, false}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "program");
        dir.MakeFolder("program");
        const std::string package = SamplePackage("x");
        ASSERT_TRUE(InstallPluginFiles(package).Installed);
        // The constants file is newer than the package's now: 617 would ask about it.
        std::filesystem::last_write_time(dir / "program/plugin_x.script",
                                         std::filesystem::file_time_type::clock::now() +
                                             std::chrono::hours(1));
        const std::string shown = AsAnotherUser([&] {
            chmod(c.readOnly.c_str(), 0555);
            ui.shown.clear();
            ui.everyQuestion = MsgResult::Yes;
            const bool installed = InstallPluginFiles(package).Installed;
            return std::string(installed ? "installed\n" : "") + ShownMessages();
        });
        chmod(c.readOnly.c_str(), 0755);
        EXPECT_THAT(shown, testing::Not(HasSubstr("T617[")));
        EXPECT_THAT(shown, testing::Not(HasSubstr("installed\n")));
        if (!c.copyFails) continue;
        // One box, naming every file of the package that its folder refused.
        const size_t box = shown.find("[WARNING: there has been an error trying to copy file");
        ASSERT_NE(box, std::string::npos) << shown;
        const std::string text = shown.substr(box, shown.find("]\n", box) - box);
        EXPECT_EQ(shown.find("[WARNING: there has been an error trying to copy file", box + 1),
                  std::string::npos)
            << shown;
        for (const auto& [file, bytes] : SampleFiles("x"))
            EXPECT_THAT(text, HasSubstr(dir / ("package_x/" + file))) << file;
    }
}

// The closing box tells copies kept on purpose (at an update's Yes) and what the user put in the
// plug-in folder apart from what could not be deleted: neither is called a failure, and it never
// tells the user to remove a folder that holds the only copies.
TEST_F(PluginKeeping, TheClosingBoxTellsKeptCopiesAndTheUsersOwnThingsApartFromFailures) {
    struct Case {
        const char* what;
        bool keptAtAnUpdate;
        bool usersThings;
    };
    for (const Case& c : {Case{"a copy kept at an update", true, false},
                          Case{"a copy kept at an update, and a link and a folder of the user's", true, true},
                          Case{"a link and a folder of the user's", false, true}}) {
        SCOPED_TRACE(c.what);
        StartAgain();
        std::filesystem::remove_all(dir / "outside");
        Install("x");
        if (c.keptAtAnUpdate) {
            dir.Write("trle/sub/x.cfg", "the user's edit");
            ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
            ASSERT_TRUE(InstallPluginFiles(dir / "package_x").Installed) << ShownMessages();
            ASSERT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.cfg"), "the user's edit");
        }
        if (c.usersThings) {
            dir.Write("program/plugin_x/docs/manual.txt", "the user's manual");
            dir.Write("outside/notes.txt", "the user's notes");
            std::filesystem::create_symlink("../../outside/notes.txt", dir / "program/plugin_x/notes.txt");
        }
        State().Settings.CurrentPluginName.Set("plugin_x");
        PluginsTab tab;
        tab.Fill();
        ui.shown.clear();
        // Without copies kept, the folder the user's things keep is asked about once more.
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        if (!c.keptAtAnUpdate) ui.messageAnswers.push_back(MsgResult::No);
        tab.Pul_PluginRimuovi_Click();
        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        const std::string end = ui.Messages().back();
        for (const char* never : {"could not put back", "ERROR", "Remove them yourself"})
            EXPECT_THAT(end, testing::Not(testing::HasSubstr(never))) << end;
        EXPECT_NE(ui.shown.back().icon, platform::MsgIcon::Error);
        if (c.keptAtAnUpdate) {
            EXPECT_THAT(end, testing::HasSubstr("\tx.cfg, the content of " + trle + "/sub/x.cfg\r\n"));
            EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.cfg"), "the user's edit");
        }
        if (c.usersThings) {
            EXPECT_THAT(end, testing::HasSubstr("docs (a folder)"));
            EXPECT_THAT(end, testing::HasSubstr("notes.txt (a link to " + dir / "outside/notes.txt" + ")"));
            EXPECT_EQ(dir.Read("program/plugin_x/docs/manual.txt"), "the user's manual");
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "program/plugin_x/notes.txt"));
        }
    }
}

// A step that cannot keep what a file of the user's holds changes nothing, and says which folders
// it tried and why each refused: here a file stands where each folder of kept copies must be made.
TEST_F(PluginKeeping, AKeepThatFailsNamesTheFoldersTriedAndTheSystemsReason) {
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "the update" : "the uninstall");
        StartAgain();
        Install("x");
        dir.Write("trle/sub/x.cfg", "the user's edit");
        dir.Write("program/plugin_x/NOT_PUT_BACK", "a file of the user's");
        dir.Write("program/NOT_PUT_BACK", "another file of the user's");
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();
        // The update asks first whether to update the plug-in installed already; both whether to
        // lose the change.
        ui.messageAnswers = {MsgResult::Yes};
        if (update) ui.messageAnswers.push_back(MsgResult::Yes);
        std::vector<FileNotDeleted> left;
        EXPECT_FALSE(update ? InstallPluginFiles(dir / "package_x").Installed
                            : RemovePluginFiles("plugin_x", left));
        EXPECT_EQ(Snapshot(), before);
        ASSERT_FALSE(ui.Messages().empty());
        EXPECT_THAT(ui.Messages().back(), testing::HasSubstr("cann't be kept in " + program +
                                                             "/plugin_x/NOT_PUT_BACK (File exists) nor in " +
                                                             program + "/NOT_PUT_BACK (File exists)"))
            << ShownMessages();
    }
}

// Two plug-ins place the same file over the user's older one (or where nothing stood). Whatever
// the order of the uninstalls, a plug-in still installed keeps its file, and after the last one the
// user's original is back in place (or nothing is there). A's log may be made one of an earlier
// version (no folder, no sums), and A updated over it: B's backup, which holds A's file, shows that
// A's file stood there before B's.
TEST_F(PluginKeeping, TwoPluginsThatPlaceTheSameFileLeaveTheUsersOriginalAfterTheLast) {
    enum class LogOfA { Recorded, Earlier, EarlierThenUpdated };
    struct Case {
        const char* what;
        bool firstInstalledFirst;
        bool sameBytes; // both carry the same file
        bool noBackup;  // B was installed by an earlier version, which kept no backup of A's same bytes
        const char* usersCopyOf = nullptr; // the user's original holds this plug-in's file byte for byte
        LogOfA logOfA = LogOfA::Recorded;
        bool nothingBefore = false; // no file of the user's stood there
    };
    for (const Case& c :
         {Case{"A, then B uninstalled", true, false, false},
          Case{"B, then A uninstalled", false, false, false},
          Case{"the same bytes, A, then B uninstalled", true, true, false},
          Case{"the same bytes, B, then A uninstalled", false, true, false},
          Case{"the same bytes without B's backup, A, then B uninstalled", true, true, true},
          Case{"the same bytes without B's backup, B, then A uninstalled", false, true, true},
          Case{"the user's copy of A's file, A, then B uninstalled", true, false, false, "a"},
          Case{"the user's copy of A's file, B, then A uninstalled", false, false, false, "a"},
          Case{"the user's copy of B's file, A, then B uninstalled", true, false, false, "b"},
          Case{"the user's copy of B's file, B, then A uninstalled", false, false, false, "b"},
          Case{"the user's copy of both, A, then B uninstalled", true, true, false, "a"},
          Case{"the user's copy of both, B, then A uninstalled", false, true, false, "a"},
          Case{"A's log of an earlier version, A, then B uninstalled", true, false, false, nullptr,
               LogOfA::Earlier},
          Case{"A's log of an earlier version, B, then A uninstalled", false, false, false, nullptr,
               LogOfA::Earlier},
          Case{"nothing before, A's log of an earlier version, A, then B uninstalled", true, false, false,
               nullptr, LogOfA::Earlier, true},
          Case{"A updated over a log of an earlier version, A, then B uninstalled", true, false, false, nullptr,
               LogOfA::EarlierThenUpdated},
          Case{"A updated over a log of an earlier version, B, then A uninstalled", false, false, false,
               nullptr, LogOfA::EarlierThenUpdated},
          Case{"nothing before, A updated over a log of an earlier version, A, then B uninstalled", true, false,
               false, nullptr, LogOfA::EarlierThenUpdated, true},
          Case{"nothing before, A updated over a log of an earlier version, B, then A uninstalled", false,
               false, false, nullptr, LogOfA::EarlierThenUpdated, true}}) {
        SCOPED_TRACE(c.what);
        const bool firstInstalledFirst = c.firstInstalledFirst;
        const auto triggers = [&c](const std::string& plugin) {
            return c.sameBytes ? std::string("the plug-ins' triggers") : plugin + "'s triggers";
        };
        const auto package = [this](const std::string& plugin, const std::string& file) {
            return Package("package_" + plugin, {{"plugin_" + plugin + ".dll", "dll"},
                                                 {"plugin_" + plugin + ".btn", "NAME#" + plugin},
                                                 {"shared.trg", file}});
        };
        StartAgain();
        const std::string original = c.usersCopyOf ? triggers(c.usersCopyOf) : "the user's original";
        if (!c.nothingBefore) {
            dir.Write("trle/shared.trg", original);
            std::filesystem::last_write_time(dir / "trle/shared.trg",
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        for (const std::string plugin : {"a", "b"})
            ASSERT_TRUE(InstallPluginFiles(package(plugin, triggers(plugin))).Installed) << ShownMessages();
        ASSERT_EQ(dir.Read("trle/shared.trg"), triggers("b"));
        if (c.noBackup) std::filesystem::remove(dir / "program/plugin_b/OLD_shared.trg");
        ui.everyQuestion = MsgResult::Yes;
        // What A's file is once the steps before the uninstalls are done.
        std::string filesOfA = triggers("a");
        if (c.logOfA != LogOfA::Recorded)
            dir.Write("program/plugin_a/installation.log", "COPY#shared.trg#$TRLE$\r\n");
        if (c.logOfA == LogOfA::EarlierThenUpdated) {
            filesOfA = "a's triggers, version 2";
            ASSERT_TRUE(InstallPluginFiles(package("a", filesOfA)).Installed) << ShownMessages();
            // B's file stays; A's new one waits in B's backup, in the place of A's old one.
            EXPECT_EQ(dir.Read("trle/shared.trg"), triggers("b"));
            EXPECT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"), filesOfA);
        }
        const std::string first = firstInstalledFirst ? "a" : "b";
        const std::string second = firstInstalledFirst ? "b" : "a";
        std::vector<FileNotDeleted> left;
        ASSERT_TRUE(RemovePluginFiles("plugin_" + first, left)) << ShownMessages();
        EXPECT_EQ(dir.Read("trle/shared.trg"), second == "a" ? filesOfA : triggers("b"));
        ASSERT_TRUE(RemovePluginFiles("plugin_" + second, left)) << ShownMessages();
        if (c.nothingBefore) {
            EXPECT_FALSE(dir.Exists("trle/shared.trg")) << "it holds " << dir.Read("trle/shared.trg");
        } else {
            EXPECT_EQ(dir.Read("trle/shared.trg"), original);
        }
        // Nothing of the user's is left to put back by hand. (Under a log of an earlier version nothing
        // shows the plug-in folder's files to be A's: they are kept, and so is A's folder.)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "program")) {
            if (!entry.is_regular_file()) continue;
            EXPECT_NE(dir.Read(std::filesystem::relative(entry.path(), dir.Path()).string()), original)
                << entry.path();
        }
        if (c.logOfA == LogOfA::Recorded) {
            EXPECT_FALSE(dir.Exists("program/plugin_a")) << ShownMessages();
        }
        EXPECT_FALSE(dir.Exists("program/plugin_b")) << ShownMessages();
        ui.everyQuestion.reset();
    }
}

// The user copied files of the package by hand, byte for byte, to where the installation puts them:
// each is kept as its backup all the same (or, where it would bring the plug-in back, kept apart), and
// the uninstall gives it back. Newer than the package's, it is asked about, and the question says so.
TEST_F(PluginKeeping, AFileWhereTheInstallationPutsOneIsKeptWhateverItHolds) {
    struct Case {
        const char* file; // where the user's copy stands
        bool backInPlace; // the uninstall puts it back in its place, else keeps it apart
    };
    const std::vector<Case> cases = {{"trle/shared.trg", true},
                                     {"trle/action.dat", true},
                                     {"trle/plugin_y.trg", true},
                                     {"trle/plugin_y.dll", true},
                                     {"program/plugin_y.script", false}};
    for (const bool newer : {false, true}) {
        SCOPED_TRACE(newer ? "newer than the package's" : "older than the package's");
        StartAgain();
        const std::vector<std::pair<std::string, std::string>> files = {
            {"plugin_y.dll", "dll"},           {"plugin_y.btn", "NAME#y\r\nCOPY#action.dat#$TRLE$\r\n"},
            {"plugin_y.trg", "triggers"},      {"plugin_y.script", "constants"},
            {"shared.trg", "shared triggers"}, {"action.dat", "data"}};
        const std::string package = Package("package_y", files);
        std::map<std::string, std::string> users;
        for (const Case& c : cases) {
            const std::string name = GetFileName(c.file);
            users[c.file] = std::find_if(files.begin(), files.end(), [&name](const auto& file) {
                                return file.first == name;
                            })->second;
            dir.Write(c.file, users[c.file]);
            std::filesystem::last_write_time(dir / c.file, std::filesystem::file_time_type::clock::now() +
                                                               std::chrono::hours(newer ? 1 : -1));
        }
        ui.shown.clear();
        ui.everyQuestion = MsgResult::Yes;
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        ui.everyQuestion.reset();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            EXPECT_EQ(dir.Read("program/plugin_y/OLD_" + GetFileName(c.file)), users[c.file]);
            if (newer && std::string(c.file) != "trle/action.dat") {
                EXPECT_THAT(ShownMessages(),
                            HasSubstr(GetUiText(617, GetFileName(c.file)) +
                                      "\r\nYes keeps what it holds as the backup " +
                                      dir / ("program/plugin_y/OLD_" + GetFileName(c.file))));
            }
        }
        EXPECT_THAT(ShownMessages(), testing::Not(HasSubstr("loses nothing of yours")));
        ui.everyQuestion = MsgResult::Yes;
        std::vector<FileNotDeleted> left;
        std::vector<KeptOriginal> kept;
        ASSERT_TRUE(RemovePluginFiles("plugin_y", left, &kept)) << ShownMessages();
        ui.everyQuestion.reset();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            if (c.backInPlace) {
                EXPECT_EQ(dir.Read(c.file), users[c.file]);
            } else {
                EXPECT_FALSE(dir.Exists(c.file));
                EXPECT_EQ(dir.Read("program/plugin_y/NOT_PUT_BACK/" + GetFileName(c.file)), users[c.file]);
            }
        }
    }
}

// Only the plug-in's log shows a place to be its own, not the plug-in folder's copy of the file: the
// user's own copy of a package's file where no line of the log names it as placed, whatever it holds,
// is kept as its backup with its line, named in the box (and in the question about it), and put
// back by the uninstall. On an update that copies a file the earlier version only carried, or into a
// second folder; after the package was unpacked into the plug-in folder by hand; after the record of
// an undone installation was deleted as the installation asked.
TEST_F(PluginKeeping, AFileTheLogDoesNotNameAsPlacedIsKeptAndPutBackWhateverItHolds) {
    enum class Before { Installed, Unpacked, Undone };
    struct Case {
        const char* what;
        Before before;      // how the plug-in folder came to hold the first package's files
        const char* first;  // the first package's actions
        const char* second; // the actions of the package installed over it
        const char* file;   // the user's copy, made after the first package came
        const char* holds;  // what it holds
        const char* line;   // the log line that copies over it
        const char* placed; // what the plug-in's file holds
    };
    const char* kCarried = "NAME#k\r\n";
    const char* kCopied = "NAME#k\r\nCOPY#extra.dat#$TRLE$\r\n";
    const char* kTwice = "NAME#k\r\nCOPY#extra.dat#$TRLE$\r\nCOPY#extra.dat#$TRLE$\\sub\r\n";
    const char* kTrleCopy = "COPY#extra.dat#$TRLE$#";
    for (const Case& c : {
             Case{"copied by the update, the earlier version's bytes", Before::Installed, kCarried, kCopied,
                  "trle/extra.dat", "data 1", kTrleCopy, "data 2"},
             Case{"copied by the update, the update's bytes", Before::Installed, kCarried, kCopied,
                  "trle/extra.dat", "data 2", kTrleCopy, "data 2"},
             Case{"copied by the update, other bytes", Before::Installed, kCarried, kCopied, "trle/extra.dat",
                  "the user's data", kTrleCopy, "data 2"},
             Case{"copied by the update into a second folder", Before::Installed, kCopied, kTwice,
                  "trle/sub/extra.dat", "data 1", "COPY#extra.dat#$TRLE$\\sub#", "data 2"},
             Case{"unpacked by hand, a copied file", Before::Unpacked, kCopied, kCopied, "trle/extra.dat",
                  "data 1", kTrleCopy, "data 1"},
             Case{"unpacked by hand, the dll", Before::Unpacked, kCopied, kCopied, "trle/plugin_k.dll",
                  "dll 1", "COPY#plugin_k.dll#$TRLE$#", "dll 1"},
             Case{"over a deleted record of an undone installation", Before::Undone, kCopied, kCopied,
                  "trle/extra.dat", "data 1", kTrleCopy, "data 1"},
         }) {
        SCOPED_TRACE(c.what);
        StartAgain();
        dir.MakeFolder("trle/sub");
        const auto package = [this](const std::string& version, const std::string& buttons) {
            std::filesystem::remove_all(dir / "package_k");
            return Package("package_k", {{"plugin_k.dll", "dll " + version},
                                         {"plugin_k.btn", buttons},
                                         {"extra.dat", "data " + version}});
        };
        const std::string second = c.before == Before::Installed ? "2" : "1";
        if (c.before == Before::Installed) {
            ASSERT_TRUE(InstallPluginFiles(package("1", c.first)).Installed) << ShownMessages();
        } else {
            std::filesystem::copy(package("1", c.first), dir / "program/plugin_k");
            if (c.before == Before::Undone) {
                dir.Write("program/plugin_k/installation.log", "TRLE#" + trle + "\r\n");
                ASSERT_EQ(MarkLogUndone(program + "/plugin_k/installation.log", trle), "");
                EXPECT_FALSE(InstallPluginFiles(package(second, c.second)).Installed);
                EXPECT_THAT(ShownMessages(), HasSubstr("undone already"));
                std::filesystem::remove(dir / "program/plugin_k/installation.log");
            }
        }
        dir.Write(c.file, c.holds);
        // Newer than the package's: a file placed by its kind is asked about.
        std::filesystem::last_write_time(dir / c.file, std::filesystem::file_time_type::clock::now() +
                                                           std::chrono::hours(1));
        ui.shown.clear();
        ui.everyQuestion = MsgResult::Yes;
        const InstallResult installed = InstallPluginFiles(package(second, c.second));
        ASSERT_TRUE(installed.Installed) << ShownMessages();
        const std::string name = GetFileName(c.file);
        const std::string backup = "program/plugin_k/OLD_" + name;
        EXPECT_EQ(dir.Read(c.file), c.placed);
        EXPECT_EQ(dir.Read(backup), c.holds);
        EXPECT_THAT(dir.Read("program/plugin_k/installation.log"), HasSubstr("\r\n" + std::string(c.line)));
        const std::string box = DescribeKeptAtInstallation(installed.PluginName, installed.KeptApart);
        EXPECT_THAT(box, HasSubstr(dir / c.file + ": what it held is kept in " + dir / backup +
                                   ", which the uninstall of the plugin puts back in its place"));
        if (name == "plugin_k.dll") {
            EXPECT_THAT(ShownMessages(),
                        HasSubstr(GetUiText(617, name) + "\r\nYes keeps what it holds as the backup " +
                                  dir / backup));
        }
        std::vector<FileNotDeleted> left;
        ASSERT_TRUE(RemovePluginFiles("plugin_k", left)) << ShownMessages();
        ui.everyQuestion.reset();
        EXPECT_EQ(dir.Read(c.file), c.holds);
        // The file the plug-in placed in the first folder goes.
        if (std::string(c.file) != "trle/extra.dat") {
            EXPECT_FALSE(dir.Exists("trle/extra.dat"));
        }
        EXPECT_FALSE(dir.Exists("program/plugin_k")) << ShownMessages();
    }
}

// Where the log names the place as the plug-in's, by a line or as a file named as the plug-in, an
// update copies over what the plug-in placed there without a backup, and the uninstall deletes it.
TEST_F(PluginKeeping, AnUpdateReplacesWhatTheLogNamesAsPlacedWithoutABackup) {
    const auto package = [this](const std::string& version) {
        std::filesystem::remove_all(dir / "package_k");
        return Package("package_k", {{"plugin_k.dll", "dll " + version},
                                     {"plugin_k.btn", "NAME#k\r\nCOPY#extra.dat#$TRLE$\r\n"},
                                     {"extra.dat", "data " + version}});
    };
    ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
    ui.everyQuestion = MsgResult::Yes;
    const InstallResult installed = InstallPluginFiles(package("2"));
    ASSERT_TRUE(installed.Installed) << ShownMessages();
    EXPECT_TRUE(installed.KeptApart.empty()) << DescribeKeptAtInstallation("plugin_k", installed.KeptApart);
    for (const char* file : {"extra.dat", "plugin_k.dll"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(dir.Read("trle/" + std::string(file)),
                  std::string(file) == "extra.dat" ? "data 2" : "dll 2");
        EXPECT_FALSE(dir.Exists("program/plugin_k/OLD_" + std::string(file)));
    }
    std::vector<FileNotDeleted> left;
    ASSERT_TRUE(RemovePluginFiles("plugin_k", left)) << ShownMessages();
    ui.everyQuestion.reset();
    EXPECT_FALSE(dir.Exists("trle/extra.dat"));
    EXPECT_FALSE(dir.Exists("trle/plugin_k.dll"));
    EXPECT_FALSE(dir.Exists("program/plugin_k"));
}

// The question about a newer file that holds what an earlier installation of the plug-in placed says
// what Yes does with it, and what the uninstall does then: the files hold what it said.
TEST_F(PluginKeeping, TheQuestionAboutThePluginsOwnFileSaysWhatYesAndTheUninstallDo) {
    for (const bool original : {false, true}) {
        SCOPED_TRACE(original ? "over the user's original" : "where there was none");
        StartAgain();
        if (original) dir.Write("trle/shared.trg", "the user's original");
        const std::string package = Package(
            "package_y", {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y"}, {"shared.trg", "triggers"}});
        std::filesystem::last_write_time(dir / "trle", std::filesystem::file_time_type::clock::now());
        if (original)
            std::filesystem::last_write_time(dir / "trle/shared.trg",
                                             std::filesystem::file_time_type::clock::now() -
                                                 std::chrono::hours(1));
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        std::filesystem::last_write_time(
            dir / "trle/shared.trg", std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
        ui.shown.clear();
        ui.everyQuestion = MsgResult::Yes;
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        EXPECT_THAT(
            ShownMessages(),
            HasSubstr(GetUiText(617, "shared.trg") +
                      "\r\nWhat it holds is the plugin's own file, which an earlier installation placed "
                      "there: Yes copies the plugin's file over it, and the uninstall of the plugin " +
                      (original ? "puts back the file that was there before its first installation."
                                : "deletes it.")));
        EXPECT_EQ(dir.Read("trle/shared.trg"), "triggers");
        std::vector<FileNotDeleted> left;
        ASSERT_TRUE(RemovePluginFiles("plugin_y", left)) << ShownMessages();
        ui.everyQuestion.reset();
        if (original)
            EXPECT_EQ(dir.Read("trle/shared.trg"), "the user's original");
        else
            EXPECT_FALSE(dir.Exists("trle/shared.trg"));
    }
}

// The user edits A's file before B places its own over it: B's backup holds the user's edit, not
// A's file. A's uninstall must not write its original over that backup: it keeps its original
// apart and names it, and B's uninstall gives the edit back.
TEST_F(PluginKeeping, AnUninstallNeverWritesOverAnotherPluginsBackupOfTheUsersEdit) {
    const auto older = [this](const std::string& file) {
        std::filesystem::last_write_time(dir / file, std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(1));
    };
    dir.Write("trle/shared.trg", "the user's original");
    older("trle/shared.trg");
    const auto install = [this](const std::string& plugin) {
        ASSERT_TRUE(
            InstallPluginFiles(Package("package_" + plugin, {{"plugin_" + plugin + ".dll", "dll"},
                                                             {"plugin_" + plugin + ".btn", "NAME#" + plugin},
                                                             {"shared.trg", plugin + "'s triggers"}}))
                .Installed)
            << ShownMessages();
    };
    install("a");
    dir.Write("trle/shared.trg", "a's triggers, edited by the user");
    older("trle/shared.trg");
    install("b");
    ui.everyQuestion = MsgResult::Yes;
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    ASSERT_TRUE(RemovePluginFiles("plugin_a", left, &kept)) << ShownMessages();
    EXPECT_EQ(dir.Read("trle/shared.trg"), "b's triggers");
    EXPECT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"), "a's triggers, edited by the user");
    EXPECT_EQ(dir.Read("program/plugin_a/NOT_PUT_BACK/shared.trg"), "the user's original");
    EXPECT_THAT(DescribeUninstallEnd("plugin_a", left, "", kept),
                HasSubstr(dir / "program/plugin_a/NOT_PUT_BACK/shared.trg"));
    ASSERT_TRUE(RemovePluginFiles("plugin_b", left)) << ShownMessages();
    EXPECT_EQ(dir.Read("trle/shared.trg"), "a's triggers, edited by the user");
    ui.everyQuestion.reset();
}

// Plug-ins that each place the same file over the user's older one, in every order of their
// uninstalls, with an edit of the user's over the file standing between two uninstalls or while all are
// installed: the file that stands is the topmost installed plug-in's (or the user's edit over it, until
// that plug-in goes); only the uninstall that replaces the edit asks about it, and names that plug-in;
// after the last one the user's original stands, and the edit let go lies in a NOT_PUT_BACK and is
// named in a box. No copy kept for the user holds a plug-in's file.
TEST_F(PluginKeeping, AnyNumberOfPluginsOnOneFileLeaveTheUsersContentAfterTheLast) {
    struct Case {
        std::vector<std::string> installed; // in the order of installation
        std::vector<std::string> removed;   // in the order of the uninstalls
        int editAfter;                      // the user edits the file after this many uninstalls; -1: never
    };
    std::vector<Case> cases;
    std::vector<std::string> order = {"a", "b", "c"};
    do {
        for (const int edit : {-1, 0, 1}) cases.push_back({{"a", "b", "c"}, order, edit});
    } while (std::next_permutation(order.begin(), order.end()));
    for (const int edit : {-1, 0}) {
        cases.push_back({{"a", "b"}, {"a", "b"}, edit});
        cases.push_back({{"a", "b"}, {"b", "a"}, edit});
    }
    const auto content = [](const std::string& plugin) { return plugin + "'s triggers"; };
    for (const Case& c : cases) {
        std::string what = "installed";
        for (const std::string& p : c.installed) what += " " + p;
        what += ", removed";
        for (const std::string& p : c.removed) what += " " + p;
        SCOPED_TRACE(what + ", the user's edit after " + std::to_string(c.editAfter) + " uninstalls");
        StartAgain();
        dir.Write("trle/shared.trg", "the user's original");
        std::filesystem::last_write_time(
            dir / "trle/shared.trg", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        for (const std::string& plugin : c.installed)
            ASSERT_TRUE(InstallPluginFiles(
                            Package("package_" + plugin, {{"plugin_" + plugin + ".dll", "dll"},
                                                          {"plugin_" + plugin + ".btn", "NAME#" + plugin},
                                                          {"shared.trg", content(plugin)}}))
                            .Installed)
                << ShownMessages();
        // The plug-ins installed, last on top, and the plug-in whose file the user's edit replaced.
        std::vector<std::string> stack = c.installed;
        std::string editedOver;
        std::string boxes;
        ui.everyQuestion = MsgResult::Yes;
        for (size_t k = 0; k < c.removed.size(); ++k) {
            if (static_cast<int>(k) == c.editAfter) {
                dir.Write("trle/shared.trg", "the user's edit");
                editedOver = stack.back();
            }
            const std::string plugin = c.removed[k];
            ui.shown.clear();
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            ASSERT_TRUE(RemovePluginFiles("plugin_" + plugin, left, &kept)) << ShownMessages();
            boxes += DescribeUninstallEnd("plugin_" + plugin, left, "", kept) + "\n";
            // Only the uninstall of the plug-in whose file the user edited asks about it.
            const bool asks = !editedOver.empty() && plugin == editedOver;
            EXPECT_EQ(ShownMessages().find("shared.trg") != std::string::npos, asks) << plugin << "\n"
                                                                                     << ShownMessages();
            if (asks) {
                EXPECT_THAT(ShownMessages(), HasSubstr("changed after the plugin plugin_" + plugin));
                editedOver.clear();
            }
            std::erase(stack, plugin);
            const std::string stands = !editedOver.empty() ? "the user's edit"
                                       : stack.empty()     ? "the user's original"
                                                           : content(stack.back());
            EXPECT_EQ(dir.Read("trle/shared.trg"), stands) << "after the uninstall of " << plugin;
        }
        ui.everyQuestion.reset();
        // What the folders of kept copies hold is the user's, each copy named in a box.
        std::vector<std::string> keptContents;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "program")) {
            if (entry.is_directory() || entry.path().parent_path().filename() != "NOT_PUT_BACK" ||
                entry.path().filename() == "NOT_PUT_BACK.txt")
                continue;
            keptContents.push_back(dir.Read(std::filesystem::relative(entry.path(), dir.Path()).string()));
            EXPECT_THAT(boxes, HasSubstr(entry.path().string())) << boxes;
        }
        EXPECT_EQ(keptContents,
                  c.editAfter < 0 ? std::vector<std::string>() : std::vector<std::string>{"the user's edit"});
        // A plug-in folder stays only for the copies it keeps.
        for (const std::string& plugin : c.installed) {
            if (dir.Exists("program/plugin_" + plugin)) {
                EXPECT_TRUE(dir.Exists("program/plugin_" + plugin + "/NOT_PUT_BACK")) << plugin;
            }
        }
    }
}

// An update of a plug-in whose file another installed plug-in placed over since leaves that file,
// asks nothing about it and says so; its new file takes the old one's place below the other's, so
// that the other's uninstall puts it back. No box calls either plug-in's file the user's.
TEST_F(PluginKeeping, AnUpdateLeavesAFileAnotherPluginPlacedSinceAndSaysSo) {
    dir.Write("trle/shared.trg", "the user's original");
    std::filesystem::last_write_time(dir / "trle/shared.trg",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const auto package = [this](const std::string& plugin, const std::string& triggers) {
        return Package("package_" + plugin, {{"plugin_" + plugin + ".dll", "dll"},
                                             {"plugin_" + plugin + ".btn", "NAME#" + plugin},
                                             {"shared.trg", triggers}});
    };
    ASSERT_TRUE(InstallPluginFiles(package("a", "a's triggers")).Installed);
    ASSERT_TRUE(InstallPluginFiles(package("b", "b's triggers")).Installed);
    State().Plugins.Table.Records.clear();
    ASSERT_TRUE(LoadPluginRecord("plugin_a"));
    ui.everyQuestion = MsgResult::Yes;
    ui.shown.clear();
    const InstallResult update = InstallPluginFiles(package("a", "a's triggers, version 2"));
    ASSERT_TRUE(update.Installed) << ShownMessages();
    EXPECT_THAT(ShownMessages(), testing::Not(HasSubstr("shared.trg")));
    EXPECT_EQ(dir.Read("trle/shared.trg"), "b's triggers");
    EXPECT_TRUE(update.KeptApart.empty());
    ASSERT_EQ(update.LeftToOthers.size(), 1u);
    EXPECT_THAT(update.LeftToOthers[0], HasSubstr(trle + "/shared.trg: the plugin plugin_b placed"));
    EXPECT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"), "a's triggers, version 2");

    std::string boxes;
    for (const std::string plugin : {"plugin_b", "plugin_a"}) {
        ui.shown.clear();
        std::vector<FileNotDeleted> left;
        std::vector<KeptOriginal> kept;
        ASSERT_TRUE(RemovePluginFiles(plugin, left, &kept)) << ShownMessages();
        boxes += ShownMessages() + DescribeUninstallEnd(plugin, left, "", kept);
        EXPECT_EQ(dir.Read("trle/shared.trg"),
                  std::string(plugin) == "plugin_b" ? "a's triggers, version 2" : "the user's original");
    }
    ui.everyQuestion.reset();
    EXPECT_THAT(boxes, testing::Not(HasSubstr("shared.trg"))) << boxes;
    EXPECT_FALSE(dir.Exists("program/plugin_a"));
    EXPECT_FALSE(dir.Exists("program/plugin_b"));
}

// A plug-in's file that stands on top while the backup of another plug-in below holds it too (the user
// put it back by hand), where nothing stood before this plug-in: its uninstall deletes its file, and
// the other's backup goes with it, so that the other's uninstall brings nothing of it back.
TEST_F(PluginKeeping, AnUninstallOnTopLeavesNoFileOfItsOwnInTheBackupOfAnother) {
    ASSERT_NO_FATAL_FAILURE(TwoPluginsOnOneFileWithTheFirstsPutBackByHand());
    ASSERT_FALSE(dir.Exists("program/plugin_a/OLD_shared.trg"));
    ui.everyQuestion = MsgResult::Yes;
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    ASSERT_TRUE(RemovePluginFiles("plugin_a", left, &kept)) << ShownMessages();
    EXPECT_FALSE(dir.Exists("trle/shared.trg")) << "it holds " << dir.Read("trle/shared.trg");
    EXPECT_FALSE(dir.Exists("program/plugin_b/OLD_shared.trg"))
        << "it holds " << dir.Read("program/plugin_b/OLD_shared.trg");
    ASSERT_TRUE(RemovePluginFiles("plugin_b", left, &kept)) << ShownMessages();
    ui.everyQuestion.reset();
    EXPECT_FALSE(dir.Exists("trle/shared.trg")) << "it holds " << dir.Read("trle/shared.trg");
    EXPECT_FALSE(dir.Exists("program/plugin_a"));
    EXPECT_FALSE(dir.Exists("program/plugin_b"));
}

// A plug-in's file that stands on top while the backup of another plug-in below holds it too (the
// user put it back there by hand): the uninstall puts its original back, and hands that original on
// to the other's backup, so that the other's uninstall brings back the original, not this file.
TEST_F(PluginKeeping, AnUninstallOnTopHandsItsOriginalOnToABackupThatHoldsItsFile) {
    dir.Write("trle/shared.trg", "the user's original");
    ASSERT_NO_FATAL_FAILURE(TwoPluginsOnOneFileWithTheFirstsPutBackByHand());
    ui.everyQuestion = MsgResult::Yes;
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    ASSERT_TRUE(RemovePluginFiles("plugin_a", left, &kept)) << ShownMessages();
    EXPECT_EQ(dir.Read("trle/shared.trg"), "the user's original");
    EXPECT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"), "the user's original");
    ASSERT_TRUE(RemovePluginFiles("plugin_b", left, &kept)) << ShownMessages();
    ui.everyQuestion.reset();
    EXPECT_EQ(dir.Read("trle/shared.trg"), "the user's original");
}

// The installer's box after an update that leaves a file to another plug-in says what stands there
// and where the update's new file went, and the files then hold what it said: below the other
// plug-in's file, the new one waits in that plug-in's backup and comes back at its uninstall; over
// the user's edit under the other's, it is placed nowhere and the user's edit stays kept there.
TEST_F(PluginKeeping, TheBoxOfAnUpdateThatLeavesAFileToAnotherPluginSaysWhatStandsWhere) {
    struct Case {
        const char* what;
        bool userEdits; // the user writes over A's file before B is installed
        std::string said;
    };
    const std::string backup = dir / "program/plugin_b/OLD_shared.trg";
    const Case cases[] = {
        {"B placed its file over A's", false,
         trle +
             "/shared.trg: the plugin plugin_b placed its own file there after this plugin, and it stays; "
             "this plugin's new file is kept in " +
             backup + ", which the uninstall of plugin_b puts back in its place."},
        {"B placed its file over the user's edit of A's", true,
         trle + "/shared.trg: it no longer holds this plugin's file: you wrote over it, and other plugins "
                "(plugin_b) placed their files at the same place. It stays as it is, and this plugin's new "
                "file is not placed there."},
    };
    const auto package = [this](const std::string& plugin, const std::string& triggers) {
        return Package("package_" + plugin + "_" + triggers.substr(0, 4),
                       {{"plugin_" + plugin + ".dll", "dll"},
                        {"plugin_" + plugin + ".btn", "NAME#" + plugin},
                        {"shared.trg", triggers}});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain();
        dir.Write("trle/shared.trg", "the user's original");
        std::filesystem::last_write_time(
            dir / "trle/shared.trg", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        ui.everyQuestion = MsgResult::Yes;
        ASSERT_TRUE(InstallPluginFiles(package("a", "a v1")).Installed) << ShownMessages();
        if (c.userEdits) dir.Write("trle/shared.trg", "the user's edit over a v1");
        ASSERT_TRUE(InstallPluginFiles(package("b", "b's")).Installed) << ShownMessages();
        State().Plugins.Table.Records.clear();
        ASSERT_TRUE(LoadPluginRecord("plugin_a"));
        ui.shown.clear();
        Dialog_InstallPlugin dialog;
        dialog.ImpostaValori();
        ui.folderAnswers = {package("a", "a v2")};
        dialog.Pul_InstallFromFolder_Click();
        ui.everyQuestion.reset();
        ASSERT_TRUE(dialog.ExitValue) << ShownMessages();
        const auto box =
            std::find_if(ui.shown.begin(), ui.shown.end(), [](const platform::FakeUi::Shown& shown) {
                return shown.text.rfind("The update of the plugin plugin_a ", 0) == 0;
            });
        ASSERT_NE(box, ui.shown.end()) << ShownMessages();
        EXPECT_EQ(box->text,
                  "The update of the plugin plugin_a left these files as other plugins placed them:\r\n\t" +
                      c.said);
        EXPECT_EQ(box->buttons, platform::MsgButtons::Ok);
        EXPECT_EQ(box->icon, platform::MsgIcon::Information);
        // What it said is so.
        EXPECT_EQ(dir.Read("trle/shared.trg"), "b's");
        EXPECT_EQ(dir.Read("program/plugin_b/OLD_shared.trg"),
                  c.userEdits ? "the user's edit over a v1" : "a v2");
        ui.everyQuestion = MsgResult::Yes;
        std::vector<FileNotDeleted> left;
        ASSERT_TRUE(RemovePluginFiles("plugin_b", left)) << ShownMessages();
        ui.everyQuestion.reset();
        EXPECT_EQ(dir.Read("trle/shared.trg"), c.userEdits ? "the user's edit over a v1" : "a v2");
    }
}

// The originals a removal from Tavrel only keeps are the files of the folder the plug-in was
// installed into: the current folder's files of the same names are not named as theirs.
TEST_F(PluginKeeping, TheRemovalFromTavrelOnlyNamesTheFilesOfTheFolderTheOriginalsCameFrom) {
    dir.Write("trle/sub/x.cfg", "A's config");
    Install("x");
    State().Settings.CurrentPluginName.Set("plugin_x");
    // Folder A, which the log records, is moved away.
    std::filesystem::rename(trle, dir / "trle_a");
    const std::string c = dir.MakeFolder("trle_c");
    dir.Write("trle_c/x.dat", "C's data");
    dir.Write("trle_c/sub/x.cfg", "C's config");
    dir.Write("trle_c/objects.h", dir.Read("merger/objects.h"));
    State().Settings.CurrentTrleFolder.Set(c);
    ReadObjectsH(c + "/objects.h");

    PluginsTab tab;
    tab.Fill();
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi_Click();
    ASSERT_EQ(ui.Messages().size(), 3u) << ShownMessages();
    const std::string end = ui.Messages()[2];
    EXPECT_EQ(dir.Read("trle_c/x.dat"), "C's data");
    EXPECT_EQ(dir.Read("trle_c/sub/x.cfg"), "C's config");
    EXPECT_THAT(end, testing::Not(testing::HasSubstr(c)));

    // Each copy holds the original of the file its index line and the box name.
    const std::map<std::string, std::string> originals = {{trle + "/x.dat", "the user's data"},
                                                          {trle + "/sub/x.cfg", "A's config"}};
    std::map<std::string, std::string> named;
    for (const std::string& line :
         SplitIntoLines(dir.Read("program/plugin_x/NOT_PUT_BACK/NOT_PUT_BACK.txt"))) {
        const std::vector<std::string_view> fields = SplitText(line, '\t');
        ASSERT_GE(fields.size(), 2u) << line;
        named[std::string(fields[1])] = dir.Read("program/plugin_x/NOT_PUT_BACK/" + std::string(fields[0]));
        EXPECT_THAT(end, testing::HasSubstr(std::string(fields[1]) + ": its original is kept in " + program +
                                            "/plugin_x/NOT_PUT_BACK/" + std::string(fields[0])));
    }
    EXPECT_EQ(named, originals);
}

// Where the user's own constants file cannot be kept (files stand where both folders for kept
// copies go), the removal from Tavrel only removes nothing: left under the plug-in's name, that
// file would load the plug-in again at the next start, its folder and log gone.
TEST_F(PluginKeeping, TheRemovalFromTavrelOnlyRemovesNothingWhereTheUsersFileCannotBeKept) {
    Install("x");
    dir.Write("program/plugin_x.script", "the user's constants");
    std::filesystem::rename(trle, dir / "trle_a");
    const std::string c = dir.MakeFolder("trle_c");
    dir.Write("trle_c/objects.h", dir.Read("merger/objects.h"));
    State().Settings.CurrentTrleFolder.Set(c);
    ReadObjectsH(c + "/objects.h");
    dir.Write("program/NOT_PUT_BACK", "in the way");
    dir.Write("program/plugin_x/NOT_PUT_BACK", "in the way");
    const std::string log = dir.Read("program/plugin_x/installation.log");

    ui.everyQuestion = MsgResult::Yes;
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    EXPECT_FALSE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
    EXPECT_EQ(dir.Read("program/plugin_x.script"), "the user's constants");
    EXPECT_EQ(dir.Read("program/plugin_x/installation.log"), log);
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_x.dat"), "the user's data");
    EXPECT_TRUE(kept.empty());
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_THAT(ui.Messages().back(), HasSubstr("Nothing has been removed"));
    EXPECT_THAT(ui.Messages().back(), HasSubstr(program + "/plugin_x.script"));

    // With the way clear, the removal keeps the file apart and goes.
    std::filesystem::remove(dir / "program/NOT_PUT_BACK");
    std::filesystem::remove(dir / "program/plugin_x/NOT_PUT_BACK");
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
    EXPECT_FALSE(dir.Exists("program/plugin_x.script"));
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/plugin_x.script"), "the user's constants");
    ui.everyQuestion.reset();
}

// A keep that fails at an update is no fault of the button file: the box says that a keep failed
// and names the file as the disk spells it, whatever spelling the COPY line gave its folder.
TEST_F(PluginKeeping, AKeepThatFailsAtAnUpdateSaysSoAndNamesTheFileAsTheDiskSpellsIt) {
    Install("x");
    dir.Write("trle/sub/x.cfg", "the user's edit");
    dir.Write("program/plugin_x/NOT_PUT_BACK", "a file of the user's");
    dir.Write("program/NOT_PUT_BACK", "another file of the user's");
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    EXPECT_FALSE(InstallPluginFiles(dir / "package_x").Installed);
    ASSERT_FALSE(ui.Messages().empty());
    const std::string box = ui.Messages().back();
    EXPECT_THAT(box, testing::Not(testing::StartsWith("Error parsing"))) << box;
    EXPECT_THAT(box, HasSubstr("cann't keep what " + trle + "/sub/x.cfg holds")) << box;
    // The line is quoted as written; no path is spelt with its backslash.
    EXPECT_THAT(box, HasSubstr("COPY#x.cfg#$trle$\\sub\r\n"));
    EXPECT_EQ(std::count(box.begin(), box.end(), '\\'), 1) << box;
    EXPECT_EQ(dir.Read("trle/sub/x.cfg"), "the user's edit");
}

// An installation.log that is a link of the user's is never written through: the update says so before
// it changes anything, not as a fault of a line of the button file.
TEST_F(PluginKeeping, AnUpdateOverALogThatIsALinkSaysSoBeforeAnyChange) {
    Install("x");
    dir.Write("outside/installation.log", dir.Read("program/plugin_x/installation.log"));
    std::filesystem::remove(dir / "program/plugin_x/installation.log");
    std::filesystem::create_symlink(dir / "outside/installation.log",
                                    dir / "program/plugin_x/installation.log");
    const std::map<std::string, std::string> before = Snapshot();
    ui.shown.clear();
    ui.everyQuestion = MsgResult::Yes;
    EXPECT_FALSE(InstallPluginFiles(dir / "package_x").Installed);
    ui.everyQuestion.reset();
    EXPECT_EQ(Snapshot(), before);
    ASSERT_FALSE(ui.Messages().empty());
    const std::string box = ui.Messages().back();
    EXPECT_THAT(box, testing::Not(HasSubstr("Error parsing"))) << box;
    EXPECT_THAT(box, HasSubstr("cann't write the record of its installation " + program +
                               "/plugin_x/installation.log: it is a link of yours to " +
                               dir / "outside/installation.log"))
        << box;
}

// A file the installation places by its kind (not by a line of the button file) that cannot be kept
// stops the update with a box that says so, not as a copy that failed: nothing was copied.
TEST_F(PluginKeeping, AKeepThatFailsAtAPlacedFileIsNotCalledAFailedCopy) {
    Install("x");
    dir.Write("trle/plugin_x.trg", "the user's edit");
    dir.Write("program/plugin_x/NOT_PUT_BACK", "a file of the user's");
    dir.Write("program/NOT_PUT_BACK", "another file of the user's");
    ui.shown.clear();
    ui.everyQuestion = MsgResult::Yes;
    EXPECT_FALSE(InstallPluginFiles(dir / "package_x").Installed);
    ui.everyQuestion.reset();
    ASSERT_FALSE(ui.Messages().empty());
    const std::string box = ui.Messages().back();
    EXPECT_THAT(box, testing::Not(HasSubstr(GetUiText(618, "plugin_x.trg", program + "/plugin_x", trle))))
        << box;
    EXPECT_THAT(box, testing::StartsWith("ERROR: the installation of the plugin plugin_x stopped at its file "
                                         "plugin_x.trg, because a file of yours cann't be kept:\r\n"))
        << box;
    EXPECT_THAT(box, HasSubstr("cann't keep what " + trle + "/plugin_x.trg holds")) << box;
    EXPECT_EQ(dir.Read("trle/plugin_x.trg"), "the user's edit");
}

// The user's notes in a plug-in folder the uninstall cannot empty (read-only): the closing box
// names them kept, and never among the plug-in's files left for the user to remove; the removal from
// Tavrel only alike.
TEST_F(PluginKeeping, TheUsersFileInAReadOnlyPluginFolderIsNeverListedAsThePlugins) {
    for (const bool tavrelOnly : {false, true}) {
        SCOPED_TRACE(tavrelOnly ? "the removal from Tavrel only" : "the uninstall");
        StartAgain();
        Install("x");
        if (tavrelOnly) {
            // The level-editor folder the log records is gone.
            std::filesystem::rename(trle, dir / "trle_a");
            const std::string c = dir.MakeFolder("trle_c");
            dir.Write("trle_c/objects.h", dir.Read("merger/objects.h"));
            State().Settings.CurrentTrleFolder.Set(c);
            ReadObjectsH(c + "/objects.h");
        }
        dir.Write("program/plugin_x/notes.txt", "the user's notes");
        const std::string folder = dir / "program/plugin_x";
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        const std::string box = AsAnotherUser([&] {
            ui.everyQuestion = MsgResult::Yes;
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            if (!RemovePluginFiles("plugin_x", left, &kept)) return "refused: " + ShownMessages();
            return DescribeUninstallEnd("plugin_x", left, {}, kept);
        });
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(dir.Read("program/plugin_x/notes.txt"), "the user's notes");
        EXPECT_THAT(box,
                    HasSubstr(folder + "/notes.txt: what it held is kept in " + program + "/NOT_PUT_BACK/"))
            << box;
        EXPECT_THAT(box, HasSubstr("The folder " + folder + " stays for what is yours in it (notes.txt"));
        // The plug-in's own files are left, and named for the user to remove; the notes are not
        // among them.
        const size_t plugins = box.find("ERROR: cann't delete these files of the plugin");
        ASSERT_NE(plugins, std::string::npos) << box;
        EXPECT_THAT(box.substr(plugins), HasSubstr("plugin_x.dll"));
        EXPECT_THAT(box.substr(plugins), testing::Not(HasSubstr("notes.txt"))) << box;
        // The log that stays is marked as undone, never to be used again, and named so.
        EXPECT_THAT(dir.Read("program/plugin_x/installation.log"),
                    testing::StartsWith(std::string(kUndoneTag)));
        EXPECT_THAT(box,
                    HasSubstr(folder + "/installation.log (Permission denied; it is marked as undone and is "
                                       "never used again)"))
            << box;
    }
}

// The user's own file named as the index of the kept copies, in the program folder's folder of
// kept copies, is kept like any other file there: never written into, nor deleted.
TEST_F(PluginKeeping, AUsersFileNamedAsTheIndexOfTheKeptCopiesIsNeverWrittenInto) {
    Install("x");
    dir.Write("program/plugin_x/notes.txt", "the user's notes");
    const std::string list = "my own list\r\nits last line";
    dir.Write("program/NOT_PUT_BACK/NOT_PUT_BACK.txt", list);
    const std::string folder = dir / "program/plugin_x";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string box = AsAnotherUser([&] {
        ui.everyQuestion = MsgResult::No;
        std::vector<FileNotDeleted> left;
        std::vector<KeptOriginal> kept;
        if (!RemovePluginFiles("plugin_x", left, &kept)) return "refused: " + ShownMessages();
        return DescribeUninstallEnd("plugin_x", left, {}, kept);
    });
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(dir.Read("program/NOT_PUT_BACK/NOT_PUT_BACK.txt"), list);
    // The notes are still kept, in a copy the box names.
    const size_t at = box.find(folder + "/notes.txt: what it held is kept in ");
    ASSERT_NE(at, std::string::npos) << box;
    const size_t from = at + (folder + "/notes.txt: what it held is kept in ").size();
    const std::string copy = box.substr(from, box.find_first_of("\r\n", from) - from);
    EXPECT_EQ(dir.Read(copy.substr(dir.Path().size() + 1)), "the user's notes") << box;
    // Listed as any other file of the user's there.
    bool listed = false;
    for (const KeptCopy& kept : ListKeptCopies(dir / "program/NOT_PUT_BACK"))
        listed |= kept.Name == "NOT_PUT_BACK.txt";
    EXPECT_TRUE(listed);
}

// Beside a file of the user's named as the index of the kept copies, the index lies under a name of
// its own: each copy kept there is still told with the file it belongs to, press after press, and
// the user's file stays as it was. Where the user has files at both names, the copies are kept and
// named in the box all the same.
TEST_F(PluginKeeping, BesideAUsersFileNamedAsTheIndexTheKeptCopiesAreStillIndexed) {
    const std::string kept = "program/NOT_PUT_BACK/";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // in the folder of kept copies
        std::vector<std::string> links;                         // to a file of that name outside
        bool indexed;
        std::string notes = "notes.txt"; // the user's file in the plug-in folder, kept there
    };
    const std::vector<Case> cases = {
        {"a list of the user's", {{"NOT_PUT_BACK.txt", "my own list\r\nits last line"}}, {}, true},
        {"an empty file of the user's", {{"NOT_PUT_BACK.txt", ""}}, {}, true},
        {"a link of the user's", {}, {"NOT_PUT_BACK.txt"}, true},
        {"files of the user's at both names",
         {{"NOT_PUT_BACK.txt", "my own list\r\n"}, {"NOT_PUT_BACK_TAVREL.txt", "a\tb\tc"}},
         {},
         false},
        {"a link of the user's at the index's own name",
         {{"NOT_PUT_BACK.txt", "my own list"}},
         {"NOT_PUT_BACK_TAVREL.txt"},
         false},
        // Its copy takes another name: the index's stays free.
        {"the user's file kept named as the index's own name",
         {{"NOT_PUT_BACK.txt", "my own list"}},
         {},
         true,
         "NOT_PUT_BACK_TAVREL.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartAgain();
        std::filesystem::remove_all(dir / "outside");
        for (const auto& [name, bytes] : c.files) dir.Write(kept + name, bytes);
        for (const std::string& name : c.links) {
            dir.Write("outside/" + name, "the user's " + name);
            dir.MakeFolder(kept);
            std::filesystem::create_symlink(dir / ("outside/" + name), dir / (kept + name));
        }
        const auto expectTheUsersAsTheyWere = [&] {
            for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.Read(kept + name), bytes) << name;
            for (const std::string& name : c.links) {
                EXPECT_EQ(std::filesystem::read_symlink(dir / (kept + name)).string(),
                          dir / ("outside/" + name));
                EXPECT_EQ(dir.Read("outside/" + name), "the user's " + name);
            }
        };
        std::vector<std::string> copies;
        for (const std::string press : {"1", "2"}) {
            SCOPED_TRACE("press " + press);
            Install("x");
            dir.Write("program/plugin_x/" + c.notes, "the user's notes " + press);
            // The plug-in folder takes no kept copy: they go to the program folder's.
            dir.Write("program/plugin_x/NOT_PUT_BACK", "a file of the user's in the way");
            ui.everyQuestion = MsgResult::Yes;
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> keptApart;
            ASSERT_TRUE(RemovePluginFiles("plugin_x", left, &keptApart)) << ShownMessages();
            ui.everyQuestion.reset();
            const std::string box = DescribeUninstallEnd("plugin_x", left, {}, keptApart);
            expectTheUsersAsTheyWere();
            const std::string said =
                program + "/plugin_x/" + c.notes + ": what it held is kept in " + program + "/";
            const size_t at = box.find(said);
            ASSERT_NE(at, std::string::npos) << box;
            const std::string copy =
                box.substr(at + said.size(), box.find_first_of("\r\n", at) - at - said.size());
            EXPECT_EQ(dir.Read("program/" + copy), "the user's notes " + press) << box;
            copies.push_back(GetFileName(copy));
            // Every copy so far is told with its file, among the plug-in's; the user's files are
            // listed as files, never read as an index.
            std::map<std::string, std::string> told;
            for (const KeptCopy& listed : ListKeptCopies(dir / "program/NOT_PUT_BACK", "plugin_x"))
                told[listed.Name] = listed.BelongsTo;
            for (const std::string& name : copies)
                EXPECT_EQ(told.contains(name) ? told[name] : "(not told)",
                          c.indexed ? program + "/plugin_x/" + c.notes : "(not told)")
                    << name;
            std::vector<std::string> all;
            for (const KeptCopy& listed : ListKeptCopies(dir / "program/NOT_PUT_BACK"))
                all.push_back(listed.Name);
            for (const auto& [name, bytes] : c.files) EXPECT_THAT(all, testing::Contains(name));
            for (const std::string& name : c.links) EXPECT_THAT(all, testing::Contains(name));
            if (c.indexed) {
                EXPECT_THAT(all, testing::Not(testing::Contains("NOT_PUT_BACK_TAVREL.txt")));
            }
        }
    }
}

// The question about a file the user kept says it was kept at an installation or an update; after
// Yes the box names the backup that now holds what the file held, besides where its original went.
TEST_F(PluginKeeping, AfterYesAboutAFileKeptAtAnUpdateTheBoxNamesTheBackupThatHoldsTheEdit) {
    using Clock = std::filesystem::file_time_type::clock;
    const std::string package = SamplePackage("x", {{"extra.trg", "the plug-in's triggers"}});
    dir.Write("trle/extra.trg", "the user's original");
    std::filesystem::last_write_time(dir / "trle/extra.trg", Clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    // Kept at the update's question.
    std::filesystem::last_write_time(dir / "trle/extra.trg", Clock::now() + std::chrono::hours(1));
    ui.messageAnswers = {MsgResult::No};
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    dir.Write("trle/extra.trg", "the user's edit");
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    const InstallResult result = InstallPluginFiles(package);
    ASSERT_TRUE(result.Installed) << ShownMessages();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_THAT(ui.Messages()[0],
                testing::StartsWith("The file extra.trg already in its place is the one you "
                                    "kept at an earlier installation or update of the plugin."));
    std::string box;
    for (const KeptOriginal& kept : result.KeptApart) box += DescribeKeptFile(kept) + "\n";
    EXPECT_THAT(box, HasSubstr(trle + "/extra.trg: its original is kept in " + program +
                               "/plugin_x/NOT_PUT_BACK/extra.trg"));
    EXPECT_THAT(
        box, HasSubstr(trle + "/extra.trg: what it held is kept in " + program +
                       "/plugin_x/OLD_extra.trg, which the uninstall of the plugin puts back in its place"))
        << box;
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.trg"), "the user's edit");
}

} // namespace
