// The record of an installation (its installation.log and OLD_ backups) leads back only where the
// installation was made, is used once, and never costs the user a change made since.
#include "shared/file_ops.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <map>
#include <optional>
#include <sys/stat.h>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::HasSubstr;

namespace {

class PluginUndoRecord : public PluginFixture {
  protected:
    // The package of plugin_x: it replaces the user's x.dat, makes new.cfg, places x_tool.trg (not
    // named as the plug-in) by its kind and renames slot 3.
    std::string XPackage(const std::string& version = "1") {
        return Package("package_x" + version,
                       {{"plugin_x.dll", "dll " + version},
                        {"plugin_x.btn",
                         "NAME#x\r\nCOPY#x.dat#$TRLE$\r\nCOPY#new.cfg#$TRLE$\r\nOBJ_RENAME#3#SLOT_X\r\n"},
                        {"x.dat", "plug-in data " + version},
                        {"new.cfg", "plug-in config " + version},
                        {"x_tool.trg", "plug-in triggers " + version}});
    }

    // The log as versions before the folder record wrote it: no TRLE line, no content sums.
    void WriteEarlierLog() {
        dir.Write(
            "program/plugin_x/installation.log",
            "COPY#x_tool.trg#$TRLE$\r\nCOPY#x.dat#$TRLE$\r\nCOPY#new.cfg#$TRLE$\r\nOBJ_RENAME#3#BADDY_1#"
            "SLOT_X\r\n");
    }

    // Folder B: files of the same names as the plug-in's targets, and its own objects.h.
    void MakeFolderB() {
        dir.Write("trle_b/x.dat", "B's data");
        dir.Write("trle_b/new.cfg", "B's config");
        dir.Write("trle_b/objects.h", ObjectsH(kSlots));
    }
    void Choose(const std::string& folder) {
        State().Settings.CurrentTrleFolder.Set(folder);
        ReadObjectsH(folder + "/objects.h");
    }

    // Files() without the times: what an uninstall must give back, which rewrites what it puts back.
    std::map<std::string, std::string> Contents() {
        std::map<std::string, std::string> files = Files();
        for (auto& [name, text] : files)
            if (const size_t at = text.rfind(" @"); at != std::string::npos) text.erase(at);
        return files;
    }

    // Every file of the test but the packages and the child's temporary folder.
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> files = Snapshot();
        files.erase("tmp_of_the_child");
        return files;
    }

    bool Uninstall() {
        std::vector<FileNotDeleted> left;
        return RemovePluginFiles("plugin_x", left);
    }

    // A level-editor folder with the user's x.dat, and the files of the slot names, as at first.
    void Fresh() {
        for (const char* top : {"program", "trle", "trle_b", "merger"})
            std::filesystem::remove_all(dir / top);
        dir.MakeFolder("program");
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        dir.Write("trle/x.dat", "the user's data");
        MakeFolderB();
        Choose(trle);
    }

    // The answers to a question about later changes: No, the default one (none scripted), Yes.
    static std::vector<std::optional<MsgResult>> Answers() {
        return {MsgResult::No, std::nullopt, MsgResult::Yes};
    }
    static std::string Said(const std::optional<MsgResult>& answer) {
        return !answer ? "the default answer" : *answer == MsgResult::Yes ? "Yes" : "No";
    }

    // A first installation in a fresh folder, then the user's change, with `answer` scripted for
    // the next question. Gives the files as the change left them.
    std::map<std::string, std::string> InstallThenChange(const std::function<void()>& change,
                                                         const std::optional<MsgResult>& answer) {
        Fresh();
        fresh = Contents();
        EXPECT_TRUE(InstallPluginFiles(XPackage()).Installed);
        change();
        ui.shown.clear();
        ui.messageAnswers.clear();
        if (answer) ui.messageAnswers = {*answer};
        return Files();
    }

    std::map<std::string, std::string> fresh; // the files before the first installation
};

TEST_F(PluginUndoRecord, APluginIsUndoneOnlyInTheFolderItWasInstalledInto) {
    dir.Write("trle/x.dat", "A's data");
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
    EXPECT_THAT(dir.Read("program/plugin_x/installation.log"), testing::StartsWith("TRLE#" + trle + "\r\n"));

    // Folder B holds files of the same names, and its own slot names.
    const std::string other = dir.MakeFolder("trle_b");
    dir.Write("trle_b/x.dat", "B's data");
    dir.Write("trle_b/new.cfg", "B's config");
    dir.Write("trle_b/objects.h", ObjectsH(kSlots));
    State().Settings.CurrentTrleFolder.Set(other);
    ReadObjectsH(other + "/objects.h");
    const std::map<std::string, std::string> before = Files();
    const std::vector<std::string> slots = Slots();

    ui.shown.clear();
    EXPECT_FALSE(Uninstall());
    EXPECT_FALSE(InstallPluginFiles(XPackage("2")).Installed);
    ASSERT_EQ(ui.Messages().size(), 2u); // the uninstall's and the update's
    for (const std::string& message : ui.Messages()) {
        EXPECT_THAT(message, HasSubstr("was installed into the TRLE folder \"" + trle + "\""));
        EXPECT_THAT(message, HasSubstr("Choose that folder in the Settings tab first"));
    }
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Slots(), slots);

    // A recorded folder that is gone is named so.
    std::filesystem::rename(trle, dir / "trle_moved");
    ui.shown.clear();
    EXPECT_FALSE(Uninstall());
    EXPECT_THAT(ui.Messages().at(0), HasSubstr("\"" + trle + "\", which no longer exists"));
    std::filesystem::rename(dir / "trle_moved", trle);

    // Back in A, the uninstall gives A back exactly.
    State().Settings.CurrentTrleFolder.Set(trle);
    ReadObjectsH(trle + "/objects.h");
    ui.shown.clear();
    ASSERT_TRUE(Uninstall()) << ShownMessages();
    EXPECT_EQ(dir.Read("trle/x.dat"), "A's data");
    EXPECT_FALSE(dir.Exists("trle/new.cfg"));
    EXPECT_EQ(dir.Read("trle/objects.h"), ObjectsH(kSlots));
    EXPECT_EQ(dir.Read("trle_b/x.dat"), "B's data");
    EXPECT_EQ(dir.Read("trle_b/new.cfg"), "B's config");
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(kSlots, "TAIL"));
}

TEST_F(PluginUndoRecord, AnUndoneRecordIsNeverUsedAgain) {
    dir.Write("trle/x.dat", "the user's data");
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
    // The plug-in folder is taken from its user: nothing in it can be deleted, its log can be
    // written still.
    const std::string out = AsAnotherUser([&] {
        const std::string folder = program + "/plugin_x";
        chmod(folder.c_str(), 0555);
        std::string report;
        std::vector<FileNotDeleted> left;
        report += RemovePluginFiles("plugin_x", left) ? "removed;" : "refused;";
        for (const FileNotDeleted& file : left)
            report += "left " + std::filesystem::path(file.Path).filename().string() + ";";
        report += "end=" + DescribeUninstallEnd("plugin_x", left) + ";";
        report += "data=" + ReadWholeFile(trle + "/x.dat") + ";";
        WriteTextFile(trle + "/x.dat", "the user's edit");
        report += InstallPluginFiles(XPackage("2")).Installed ? "installed;" : "not installed;";
        report += RemovePluginFiles("plugin_x", left) ? "removed;" : "refused;";
        report += "data=" + ReadWholeFile(trle + "/x.dat") + ";";
        report += "slot=" + Slots()[3] + ";";
        chmod(folder.c_str(), 0755);
        return report + "shown=" + ShownMessages();
    });
    EXPECT_THAT(out, HasSubstr("removed;left installation.log;"));
    EXPECT_THAT(out, HasSubstr("left OLD_x.dat;"));
    EXPECT_THAT(out, HasSubstr("marked as undone and is never used again"));
    EXPECT_THAT(out, testing::Not(HasSubstr(GetUiText(620))));
    EXPECT_THAT(out, HasSubstr("data=the user's data;"));
    EXPECT_THAT(out, HasSubstr("not installed;"));
    EXPECT_THAT(out, HasSubstr("still holds the record of an installation that was undone already"));
    EXPECT_THAT(out, HasSubstr("data=the user's edit;slot=BADDY_1;"));
    EXPECT_THAT(dir.Read("program/plugin_x/installation.log"), testing::StartsWith("UNDONE#"));
}

TEST_F(PluginUndoRecord, ABackupNoLineNamesStopsTheInstallation) {
    dir.Write("trle/x.dat", "the user's data");
    dir.Write("program/plugin_x/OLD_x.dat", "an older file of the user's");
    const std::map<std::string, std::string> before = Files();
    EXPECT_FALSE(InstallPluginFiles(XPackage()).Installed);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_THAT(ui.Messages()[0], HasSubstr(program + "/plugin_x/OLD_x.dat"));
    EXPECT_EQ(Files(), before);
}

// Yes loses no bytes of the user's: what a changed file holds is kept in the plug-in's folder
// NOT_PUT_BACK; a slot's name is lost.
TEST_F(PluginUndoRecord, AFileChangedSinceTheInstallationIsReplacedOnlyWhenTheUserSaysSoAndIsKept) {
    struct Case {
        std::string what;
        std::function<void()> change; // made after the installation
        std::string named;            // in the question
        std::function<void()> checkYes;
        std::string kept; // the copy in the plug-in's folder NOT_PUT_BACK after Yes, and its content
        std::string keptContent;
    };
    const std::vector<Case> cases = {
        {"a file the plug-in made, edited", [&] { dir.Write("trle/new.cfg", "the user's edit"); },
         trle + "/new.cfg\r\n", [&] { EXPECT_FALSE(dir.Exists("trle/new.cfg")); }, "new.cfg",
         "the user's edit"},
        {"a file the plug-in replaced, edited", [&] { dir.Write("trle/x.dat", "the user's edit"); },
         trle + "/x.dat\r\n", [&] { EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data"); }, "x.dat",
         "the user's edit"},
        {"a line mended to the wrong folder",
         [&] {
             dir.Write("trle/sub/new.cfg", "an unrelated file of the user's");
             dir.Write(
                 "program/plugin_x/installation.log",
                 "TRLE#" + trle +
                     "\r\nCOPY#x.dat#$TRLE$\r\nCOPY#new.cfg#$TRLE$\\sub\r\nOBJ_RENAME#3#BADDY_1#SLOT_X\r\n");
         },
         trle + "/sub/new.cfg (it differs from the plugin's copy)\r\n",
         [&] { EXPECT_FALSE(dir.Exists("trle/sub/new.cfg")); }, "new.cfg", "an unrelated file of the user's"},
        {"a line mended to the wrong folder that keeps its content sum",
         [&] {
             dir.Write("trle/sub/new.cfg", "an unrelated file of the user's");
             std::string log = dir.Read("program/plugin_x/installation.log");
             const size_t at = log.find("COPY#new.cfg#$TRLE$#");
             ASSERT_NE(at, std::string::npos) << log;
             log.insert(at + std::string("COPY#new.cfg#$TRLE$").size(), "\\sub");
             dir.Write("program/plugin_x/installation.log", log);
         },
         trle + "/sub/new.cfg\r\n", [&] { EXPECT_FALSE(dir.Exists("trle/sub/new.cfg")); }, "new.cfg",
         "an unrelated file of the user's"},
        {"a slot the user named again",
         [&] {
             const std::vector<std::string> names = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "MY_OWN", "BADDY_2"};
             dir.Write("trle/objects.h", ObjectsH(names));
             dir.Write("merger/objects.h", ObjectsH(names));
             dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(names, "TAIL"));
             ReadObjectsH(trle + "/objects.h");
         },
         "slot 3, named MY_OWN now (the plugin named it SLOT_X)", [&] { EXPECT_EQ(Slots()[3], "BADDY_1"); },
         "objects.h", ObjectsH({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "MY_OWN", "BADDY_2"})},
    };
    for (const Case& c : cases) {
        // The scripted UI's default answer is the box's default button.
        for (const std::optional<MsgResult> answer : Answers()) {
            SCOPED_TRACE(c.what + ", " + Said(answer));
            const std::map<std::string, std::string> before = InstallThenChange(c.change, answer);
            EXPECT_EQ(Uninstall(), answer == MsgResult::Yes);
            EXPECT_FALSE(ui.shown.empty());
            if (ui.shown.empty()) continue;
            EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
            EXPECT_THAT(ui.shown[0].text, HasSubstr(c.named));
            // It says where what Yes replaces is kept.
            EXPECT_THAT(ui.shown[0].text, HasSubstr(program + "/plugin_x/NOT_PUT_BACK"));
            // Only the changed file or slot is named.
            EXPECT_EQ(std::count(ui.shown[0].text.begin(), ui.shown[0].text.end(), '\t'), 1);
            if (answer != MsgResult::Yes) {
                EXPECT_EQ(ui.shown.size(), 1u);
                EXPECT_EQ(Files(), before);
            } else {
                c.checkYes();
                if (c.kept.empty()) {
                    EXPECT_FALSE(dir.Exists("program/plugin_x"));
                } else {
                    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/" + c.kept), c.keptContent);
                }
            }
        }
    }
}

TEST_F(PluginUndoRecord, AReadOnlyFileIsNamedSoAndKeepsItsMode) {
    const auto mode = [&](const std::string& file) {
        struct stat st {};
        return stat((dir / file).c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    // The user's x.dat has a mode of its own; the plug-in's file put in its place keeps it.
    Fresh();
    ASSERT_EQ(chmod((dir / "trle/x.dat").c_str(), 0640), 0);
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
    EXPECT_EQ(mode("trle/x.dat"), 0640u);
    // The user edits it and makes it read-only: the update says so and what to do, and offers no Yes
    // that the file would refuse, as a save refuses it; it stays as the user left it.
    dir.Write("trle/x.dat", "the user's edit");
    ASSERT_EQ(chmod((dir / "trle/x.dat").c_str(), 0444), 0);
    ui.shown.clear();
    ui.everyQuestion = MsgResult::Yes;
    EXPECT_FALSE(InstallPluginFiles(XPackage("2")).Installed);
    ui.everyQuestion.reset();
    ASSERT_EQ(ui.shown.size(), 1u) << ShownMessages();
    EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::Ok);
    EXPECT_THAT(ui.shown[0].text, HasSubstr("which are read-only:\r\n\t" + trle +
                                            "/x.dat\r\nNothing has been "
                                            "changed. Make them writable, then install the plugin again"));
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's edit");
    EXPECT_EQ(mode("trle/x.dat"), 0444u);
    // The uninstall gives back the user's file with the mode it had.
    ASSERT_EQ(chmod((dir / "trle/x.dat").c_str(), 0640), 0);
    dir.Write("trle/x.dat", "plug-in data 1");
    ui.shown.clear();
    ASSERT_TRUE(Uninstall());
    EXPECT_TRUE(ui.shown.empty()) << ShownMessages();
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_EQ(mode("trle/x.dat"), 0640u);
}

TEST_F(PluginUndoRecord, AnUpdateAsksBeforeItDiscardsALaterChange) {
    const std::vector<std::string> userNamed = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "MY_OWN", "BADDY_2"};
    struct Case {
        std::string what;
        std::function<void()> change; // made after the first installation
        std::vector<std::string> named;
        std::function<void()> checkYes;         // after the update
        bool recorded = true;                   // the log tells what the installation left there
        std::string opening;                    // how the question opens, where not as `recorded` says
        std::function<void()> checkUninstalled; // where the uninstall does not give back `fresh`
        std::string edit = "the user's edit";   // what the user wrote, kept when Yes lets it go
    };
    const std::vector<Case> cases = {
        {"a replaced file edited",
         [&] { dir.Write("trle/x.dat", "the user's edit"); },
         {trle + "/x.dat"},
         [&] { EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data 2"); }},
        {"a made file edited",
         [&] { dir.Write("trle/new.cfg", "the user's edit"); },
         {trle + "/new.cfg"},
         [&] { EXPECT_EQ(dir.Read("trle/new.cfg"), "plug-in config 2"); }},
        {"the plug-in's own file edited, later than the package's",
         [&] {
             dir.Write("program/plugin_x.btn", "NAME#the user's caption\r\n");
             std::filesystem::last_write_time(dir / "program/plugin_x.btn",
                                              std::filesystem::file_time_type::clock::now() +
                                                  std::chrono::hours(1));
         },
         {program + "/plugin_x.btn (it differs from the plugin's copy)"},
         [&] { EXPECT_EQ(dir.Read("program/plugin_x.btn"), dir.Read("program/plugin_x/plugin_x.btn")); },
         false,
         {},
         {},
         "NAME#the user's caption\r\n"},
        {"a slot renamed by the user",
         [&] {
             dir.Write("trle/objects.h", ObjectsH(userNamed));
             dir.Write("merger/objects.h", ObjectsH(userNamed));
             dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(userNamed, "TAIL"));
             ReadObjectsH(trle + "/objects.h");
         },
         {"slot 3, named MY_OWN now (the plugin named it SLOT_X)"},
         [&] { EXPECT_EQ(Slots()[3], "SLOT_X"); }},
        {"a placed file not named as the plug-in edited",
         [&] { dir.Write("trle/x_tool.trg", "the user's edit"); },
         {trle + "/x_tool.trg"},
         [&] { EXPECT_EQ(dir.Read("trle/x_tool.trg"), "plug-in triggers 2"); }},
        {"a log without the folder record, updated in the folder it was installed into",
         [&] {
             WriteEarlierLog();
             dir.Write("trle/x.dat", "the user's edit");
         },
         {trle + "/x.dat (it does not hold the plugin's file)"},
         [&] {
             EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data 2");
             // From now on the log records its folder.
             EXPECT_THAT(dir.Read("program/plugin_x/installation.log"),
                         testing::StartsWith("TRLE#" + trle + "\r\n"));
         },
         false,
         "The installation.log of the plugin plugin_x does not record the TRLE folder it was installed into",
         [&] {
             // Nothing shows that the plug-in left the edited file: the update kept it for the
             // uninstall, and the original from the earlier installation is kept apart.
             EXPECT_EQ(dir.Read("trle/x.dat"), "the user's edit");
             EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.dat"), "the user's data");
         }},
    };
    for (const Case& c : cases) {
        for (const std::optional<MsgResult> answer : Answers()) {
            SCOPED_TRACE(c.what + ", " + Said(answer));
            const std::map<std::string, std::string> before = InstallThenChange(c.change, answer);
            const std::vector<std::string> slots = Slots();
            EXPECT_EQ(InstallPluginFiles(XPackage("2")).Installed, answer == MsgResult::Yes);
            // One question, before anything changed, names everything and only that.
            EXPECT_FALSE(ui.shown.empty());
            if (ui.shown.empty()) continue;
            EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
            // A file is said to be changed since only where the log tells what the installation left.
            const bool slot = c.named[0].starts_with("slot ");
            EXPECT_THAT(ui.shown[0].text,
                        testing::StartsWith(
                            !c.opening.empty() ? c.opening
                            : slot       ? "These slots were changed after the plugin plugin_x was installed"
                            : c.recorded ? "These files were changed after the plugin plugin_x was installed"
                                         : "Nothing tells whether these files of the plugin plugin_x still "
                                           "hold what it left there"));
            // It says what Yes does to each file's content, and where it is kept.
            if (slot) {
                EXPECT_THAT(ui.shown[0].text,
                            HasSubstr("are kept in \"" + program + "/plugin_x/NOT_PUT_BACK\" first"));
            }
            if (!slot && c.opening.empty()) {
                EXPECT_THAT(ui.shown[0].text,
                            HasSubstr("The update keeps what each file holds now in \"" + program +
                                      "/plugin_x/NOT_PUT_BACK\"; then it copies the plugin's "
                                      "file over it.\r\n"));
            }
            EXPECT_THAT(ui.shown[0].text, testing::EndsWith("Update the plugin all the same?"));
            for (const std::string& item : c.named) EXPECT_THAT(ui.shown[0].text, HasSubstr("\t" + item));
            EXPECT_EQ(std::count(ui.shown[0].text.begin(), ui.shown[0].text.end(), '\t'),
                      static_cast<std::ptrdiff_t>(c.named.size()));
            if (answer != MsgResult::Yes) {
                EXPECT_EQ(ui.shown.size(), 1u);
                EXPECT_EQ(Files(), before);
                EXPECT_EQ(Slots(), slots);
                continue;
            }
            // The file the user let go is not asked about once more.
            EXPECT_EQ(ui.shown.size(), 1u) << ShownMessages();
            c.checkYes();
            // What the update took is what the installations left: the uninstall asks nothing more,
            // and every folder ends as it was before the first installation.
            ui.shown.clear();
            EXPECT_TRUE(Uninstall());
            if (c.checkUninstalled) {
                c.checkUninstalled();
            } else {
                EXPECT_TRUE(ui.shown.empty()) << ShownMessages();
                // What the user let go is kept in the plug-in's folder NOT_PUT_BACK, which stays.
                std::map<std::string, std::string> contents = Contents();
                // A slot's name is kept with the file that held it.
                const std::string kept =
                    "program/plugin_x/NOT_PUT_BACK/" +
                    (slot ? std::string("objects.h")
                          : std::filesystem::path(c.named[0].substr(0, c.named[0].find(' ')))
                                .filename()
                                .string());
                EXPECT_EQ(contents[kept], slot ? ObjectsH(userNamed) : c.edit) << kept;
                std::erase_if(contents,
                              [](const auto& item) { return item.first.starts_with("program/plugin_x"); });
                EXPECT_EQ(contents, fresh);
            }
            EXPECT_EQ(Slots()[3], "BADDY_1");
        }
    }
}

TEST_F(PluginUndoRecord, ALogWithoutItsFolderIsUsedOnlyWhereThePluginsOwnFilesAre) {
    Fresh();
    const std::map<std::string, std::string> first = Contents();
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
    WriteEarlierLog();
    const std::string other = dir / "trle_b";
    struct Case {
        std::string what;
        std::function<void()> make; // in folder B
        std::string named;
    };
    const std::vector<Case> cases = {
        {"B has no file of the plug-in", [] {}, other + "/plugin_x.dll (it is not there)"},
        {"B has its own plugin_x.dll", [&] { dir.Write("trle_b/plugin_x.dll", "another build"); },
         other + "/plugin_x.dll (it differs from the plugin's copy " + program + "/plugin_x/plugin_x.dll)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Choose(other);
        const std::map<std::string, std::string> before = Files();
        const std::vector<std::string> slots = Slots();
        // Nothing is asked: both are refused before any change, each in one OK box.
        ui.shown.clear();
        EXPECT_FALSE(InstallPluginFiles(XPackage("2")).Installed);
        EXPECT_FALSE(Uninstall());
        std::vector<std::string> said = ui.Messages();
        EXPECT_EQ(said.size(), 2u) << ShownMessages();
        said.resize(2);
        for (const std::string& step : {std::string("update"), std::string("uninstall")}) {
            const std::string& text = step == "update" ? said[0] : said[1];
            EXPECT_EQ(text,
                      "ERROR: the installation.log of the plugin plugin_x does not record the TRLE folder "
                      "it was installed into, and its files in the current TRLE folder (\"" +
                          other + "\") are not as its folder \"" + program + "/plugin_x\" keeps them:\r\n\t" +
                          c.named +
                          "\r\nNothing has been changed. The plugin may have been installed into another "
                          "TRLE folder: choose that folder in the Settings tab, then " +
                          step + " the plugin again.");
        }
        for (const platform::FakeUi::Shown& box : ui.shown) EXPECT_EQ(box.icon, platform::MsgIcon::Error);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Slots(), slots);
    }
    std::filesystem::remove(dir / "trle_b/plugin_x.dll");

    // In the folder it was installed into, the uninstall gives every folder back as it was.
    Choose(trle);
    ui.shown.clear();
    EXPECT_TRUE(Uninstall()) << ShownMessages();
    EXPECT_TRUE(ui.shown.empty()) << ShownMessages();
    // That log shows none of the plug-in folder's files to be the plug-in's: only their copies stay.
    std::map<std::string, std::string> now = Contents();
    std::erase_if(now, [](const auto& entry) {
        return entry.first == "program/plugin_x" || entry.first.starts_with("program/plugin_x/NOT_PUT_BACK");
    });
    EXPECT_EQ(now, first);
}

// Folder B holds the plug-in's own files as its folder keeps them, and the user changed B's x.dat
// and new.cfg; B is current. The log of the installation into A records no folder.
class UnrecordedLog : public PluginUndoRecord {
  protected:
    struct Row {
        std::string what;
        bool copyOfA = false; // B is a copy of A made after the installation; else the user copied
                              // the plug-in's files into a folder of its own
    };
    static std::vector<Row> Rows() {
        return {{"B is a copy of A made after the installation", true},
                {"the user copied the plug-in's files into B", false}};
    }
    void InstallIntoAThenMakeB(const Row& row) {
        Fresh();
        ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
        ASSERT_TRUE(LoadPluginRecord("plugin_x"));
        WriteEarlierLog();
        b = dir / "trle_b";
        if (row.copyOfA) {
            std::filesystem::remove_all(b);
            std::filesystem::copy(trle, b, std::filesystem::copy_options::recursive);
        } else {
            for (const char* own : {"plugin_x.dll", "x_tool.trg"})
                std::filesystem::copy_file(dir / ("trle/" + std::string(own)), b + "/" + own);
        }
        dir.Write("trle_b/x.dat", "the user's change of x");
        dir.Write("trle_b/new.cfg", "the user's change of new");
        Choose(b);
        ui.shown.clear();
        ui.messageAnswers.clear();
    }
    // The question of a step on that log: it says so, names B as the folder taken, and names the
    // files that stay as they are.
    void ExpectUnrecordedQuestion(const std::string& text, const Row& row) {
        EXPECT_THAT(text,
                    testing::StartsWith("The installation.log of the plugin plugin_x does not record the "
                                        "TRLE folder it was installed into: the plugin is taken to be "
                                        "installed into the current one (\"" +
                                        b + "\")."));
        EXPECT_THAT(text, HasSubstr("were kept at an installation whose TRLE folder cann't be told"));
        EXPECT_THAT(text, HasSubstr(program + "/plugin_x/NOT_PUT_BACK"));
        EXPECT_THAT(text, HasSubstr("\t" + b + "/x.dat (it does not hold the plugin's file)\r\n"));
        EXPECT_THAT(text, HasSubstr("\t" + b + "/new.cfg (it does not hold the plugin's file)\r\n"));
        if (!row.copyOfA) {
            EXPECT_THAT(text, HasSubstr("\tslot 3, named BADDY_1 here (the plugin named it SLOT_X)\r\n"));
        }
        EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), row.copyOfA ? 2 : 3);
    }
    std::string b;
};

TEST_F(UnrecordedLog, TheUninstallPutsBackOnlyWhereThePluginsFileIsAndKeepsTheOtherOriginals) {
    for (const Row& row : Rows()) {
        for (const std::optional<MsgResult> answer : Answers()) {
            SCOPED_TRACE(row.what + ", " + Said(answer));
            InstallIntoAThenMakeB(row);
            const std::map<std::string, std::string> before = Files();
            if (answer) ui.messageAnswers = {*answer};
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            EXPECT_EQ(RemovePluginFiles("plugin_x", left, &kept), answer == MsgResult::Yes);
            ASSERT_FALSE(ui.shown.empty());
            EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
            ExpectUnrecordedQuestion(ui.shown[0].text, row);
            if (answer != MsgResult::Yes) {
                EXPECT_EQ(ui.shown.size(), 1u) << ShownMessages();
                EXPECT_EQ(Files(), before);
                continue;
            }
            // B keeps the user's changes; A's original of x.dat is not written into B.
            EXPECT_EQ(dir.Read("trle_b/x.dat"), "the user's change of x");
            EXPECT_EQ(dir.Read("trle_b/new.cfg"), "the user's change of new");
            EXPECT_FALSE(dir.Exists("trle_b/plugin_x.dll") || dir.Exists("trle_b/x_tool.trg"));
            // The slot is named back only where the plug-in's name shows that it named it here.
            EXPECT_EQ(Slots()[3], "BADDY_1");
            // A's original is kept apart, and the closing box names it.
            EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.dat"), "the user's data");
            // Then the plug-in folder's files, which nothing shows to be the plug-in's under that log.
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept[0].Copy, program + "/plugin_x/NOT_PUT_BACK/x.dat");
            const std::string end = DescribeUninstallEnd("plugin_x", left, {}, kept);
            EXPECT_THAT(end, HasSubstr("\t" + b + "/x.dat: its original is kept in " + program +
                                       "/plugin_x/NOT_PUT_BACK/x.dat\r\n"));
            // The folder that holds it stays, named once as the place of those copies.
            EXPECT_THAT(end, HasSubstr("/plugin_x/NOT_PUT_BACK stays: it holds the only copies of the files "
                                       "named above.\r\n"));
            EXPECT_THAT(end, Not(HasSubstr("Remove them yourself")));
            // Folder A keeps the plug-in's files: nothing undid them there.
            EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data 1");
        }
    }
}

TEST_F(UnrecordedLog, AnUpdateKeepsWhatItCopiesOverForTheUninstall) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        InstallIntoAThenMakeB(row);
        const std::map<std::string, std::string> before = Files();
        // Yes to installing again, then to the question about changes (none where the update stops).
        ui.messageAnswers = {MsgResult::Yes};
        if (row.copyOfA) ui.messageAnswers.push_back(MsgResult::Yes);
        const bool updated = InstallPluginFiles(XPackage("2")).Installed;
        if (!row.copyOfA) {
            // B's own slot 3 is named otherwise in Wad Merger's files: the rename says so before
            // any question, and nothing changes.
            EXPECT_FALSE(updated);
            ASSERT_EQ(ui.shown.size(), 2u) << ShownMessages();
            EXPECT_EQ(ui.shown[1].buttons, platform::MsgButtons::Ok);
            EXPECT_THAT(ui.shown[1].text, HasSubstr("cann't rename the slot 3"));
            EXPECT_EQ(Files(), before);
            continue;
        }
        ASSERT_TRUE(updated) << ShownMessages();
        ASSERT_EQ(ui.shown.size(), 2u) << ShownMessages();
        ExpectUnrecordedQuestion(ui.shown[1].text, row);
        EXPECT_EQ(dir.Read("trle_b/x.dat"), "plug-in data 2");
        EXPECT_EQ(dir.Read("trle_b/new.cfg"), "plug-in config 2");
        EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.dat"), "the user's data");

        ui.shown.clear();
        ui.messageAnswers.clear();
        std::vector<FileNotDeleted> left;
        EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
        EXPECT_FALSE(ShownMessages().find("all the same?") != std::string::npos) << ShownMessages();
        EXPECT_EQ(dir.Read("trle_b/x.dat"), "the user's change of x");
        EXPECT_EQ(dir.Read("trle_b/new.cfg"), "the user's change of new");
        EXPECT_EQ(Slots()[3], "BADDY_1");
        // A's original is still kept, and named where the folder stays.
        EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/x.dat"), "the user's data");
        ASSERT_FALSE(left.empty());
        EXPECT_THAT(left.back().Path, HasSubstr("NOT_PUT_BACK"));
        const std::vector<KeptCopy>& copies = left.back().KeptCopies;
        EXPECT_TRUE(std::any_of(copies.begin(), copies.end(),
                                [](const KeptCopy& copy) { return copy.Name == "x.dat"; }));
    }
}

TEST_F(PluginUndoRecord, AnUpdateAsksOnlyAboutWhatItWrites) {
    Fresh();
    const std::map<std::string, std::string> first = Contents();
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
    dir.Write("trle/x.dat", "the user's edit of x");
    dir.Write("trle/new.cfg", "the user's edit of new");
    // Version 2 no longer copies new.cfg: it is the uninstall's to ask about, not the update's.
    const std::string package =
        Package("package_x2", {{"plugin_x.dll", "dll 2"},
                               {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\nOBJ_RENAME#3#SLOT_X\r\n"},
                               {"x.dat", "plug-in data 2"}});
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_EQ(ui.Messages().size(), 1u) << ShownMessages();
    EXPECT_THAT(ui.Messages()[0], HasSubstr("\t" + trle + "/x.dat\r\n"));
    EXPECT_THAT(ui.Messages()[0], testing::Not(HasSubstr("new.cfg")));
    EXPECT_EQ(dir.Read("trle/x.dat"), "plug-in data 2");
    EXPECT_EQ(dir.Read("trle/new.cfg"), "the user's edit of new");

    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(Uninstall());
    ASSERT_EQ(ui.Messages().size(), 1u) << ShownMessages();
    EXPECT_THAT(ui.Messages()[0], HasSubstr("\t" + trle + "/new.cfg\r\n"));
    EXPECT_THAT(ui.Messages()[0], testing::Not(HasSubstr("x.dat")));
    // Each edit the user let go is kept, the update's and the uninstall's.
    std::map<std::string, std::string> contents = Contents();
    EXPECT_EQ(contents["program/plugin_x/NOT_PUT_BACK/x.dat"], "the user's edit of x");
    EXPECT_EQ(contents["program/plugin_x/NOT_PUT_BACK/new.cfg"], "the user's edit of new");
    std::erase_if(contents, [](const auto& item) { return item.first.starts_with("program/plugin_x"); });
    EXPECT_EQ(contents, first);
}

TEST_F(PluginUndoRecord, TheUpdatesQuestionSpeaksOfSlotsOnlyWhereItRenamesSome) {
    for (const bool renames : {false, true}) {
        SCOPED_TRACE(renames ? "a plug-in that renames a slot" : "a plug-in that renames no slot");
        const auto package = [&](const std::string& version) {
            return Package("package_" + std::to_string(renames) + version,
                           {{"plugin_x.dll", "dll " + version},
                            {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n" +
                                                 std::string(renames ? "OBJ_RENAME#3#SLOT_X\r\n" : "")},
                            {"x.dat", "plug-in data " + version}});
        };
        Fresh();
        ASSERT_TRUE(InstallPluginFiles(package("1")).Installed);
        dir.Write("trle/x.dat", "the user's edit");
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::No};
        EXPECT_FALSE(InstallPluginFiles(package("2")).Installed);
        EXPECT_THAT(ui.Messages(),
                    testing::ElementsAre(
                        "These files were changed after the plugin plugin_x was installed:\r\n\t" + trle +
                        "/x.dat\r\nThe update keeps what each file holds now in \"" + program +
                        "/plugin_x/NOT_PUT_BACK\"; then it copies the plugin's file over "
                        "it.\r\nUpdate the plugin all the same?"));
        // A log without its folder record: its note speaks of renames only where the update renames
        // some.
        WriteEarlierLog();
        dir.Write("trle/x.dat", "the user's edit");
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::No};
        EXPECT_FALSE(InstallPluginFiles(package("2")).Installed);
        ASSERT_EQ(ui.Messages().size(), 1u);
        if (!renames) {
            EXPECT_THAT(ui.Messages()[0], HasSubstr("These slots keep their names:\r\n\tslot 3"));
            EXPECT_THAT(ui.Messages()[0], Not(HasSubstr("renames")));
            EXPECT_THAT(ui.Messages()[0], Not(HasSubstr("plugin's name")));
        }
    }
}

TEST_F(PluginUndoRecord, ASlotRenamedByHandWhileTavrelRunsIsNamedInOneBoxBeforeAnyQuestion) {
    // The user renames two slots in all three files; Tavrel still holds the names it read.
    const std::vector<std::string> userNamed = {"LARA", "PISTOLS_ANIM", "MINE", "MY_OWN", "BADDY_2"};
    struct Step {
        std::string what;
        std::function<bool()> run;
        std::string again;
    };
    const std::vector<Step> steps = {
        {"the uninstall", [&] { return Uninstall(); }, "uninstall the plugin again."},
        {"the update", [&] { return InstallPluginFiles(XPackage("2")).Installed; },
         "install the plugin again."},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Fresh();
        ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
        dir.Write("trle/new.cfg", "the user's edit"); // a change the question would name
        dir.Write("trle/objects.h", ObjectsH(userNamed));
        dir.Write("merger/objects.h", ObjectsH(userNamed));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(userNamed, "TAIL"));
        const std::map<std::string, std::string> before = Files();
        ui.shown.clear();
        EXPECT_FALSE(step.run());
        ASSERT_EQ(ui.shown.size(), 1u) << ShownMessages();
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
        EXPECT_EQ(ui.shown[0].text,
                  "ERROR: " + trle +
                      "/objects.h changed after Tavrel read it: its member 2 reads \"MINE\" "
                      "there and \"UZI_ANIM\" in the slot table Tavrel read from it.\r\n"
                      "Nothing has been changed. A restart of Tavrel reads the file again: "
                      "restart Tavrel, then " +
                      step.again);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(Slots()[3], "SLOT_X");
    }
}

// Shows nothing itself: each message records what the disk holds at the moment it appears.
class SnapshotUi : public platform::FakeUi {
  public:
    std::function<std::string()> look;
    std::vector<std::string> seen;
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        seen.push_back(look());
        return FakeUi::Message(text, buttons, icon, title, defaultButton);
    }
};

TEST_F(PluginUndoRecord, AFailedInstallationIsTakenBackBeforeItsErrorIsShown) {
    SnapshotUi shown;
    shown.look = [&] { return dir.Exists("trle/x.dat") ? dir.Read("trle/x.dat") : "(none)"; };
    dir.Write("trle/x.dat", "the user's data");
    const std::string package =
        Package("package_bad", {{"plugin_x.dll", "dll"},
                                {"plugin_x.btn", "COPY#x.dat#$TRLE$\r\nCOPY#absent.dat#$TRLE$\r\n"},
                                {"x.dat", "plug-in data"}});
    EXPECT_FALSE(InstallPluginFiles(package).Installed);
    ASSERT_EQ(shown.Messages().size(), 1u);
    EXPECT_THAT(shown.Messages()[0], HasSubstr("Not found: absent.dat"));
    EXPECT_EQ(shown.seen[0], "the user's data");
    EXPECT_FALSE(dir.Exists("program/plugin_x"));
}

TEST_F(PluginUndoRecord, ALinkIntoAFolderTheInstallationMayNotWriteToIsLeft) {
    // The user's link leads into a folder the installation may not write to: it is left as it is.
    dir.MakeFolder("trle/locked");
    std::filesystem::create_symlink("locked/x.dat", dir / "trle/x.dat");
    dir.Write("trle/locked/x.dat", "the user's data");
    const std::string package = XPackage();
    const std::string out = AsAnotherUser([&] {
        chmod((trle + "/locked").c_str(), 0555);
        const bool installed = InstallPluginFiles(package).Installed;
        chmod((trle + "/locked").c_str(), 0755);
        return std::string(installed ? "installed" : "refused") + "\n" + ShownMessages();
    });
    EXPECT_EQ(out, "installed\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "trle/x.dat"));
    EXPECT_EQ(dir.Read("trle/locked/x.dat"), "the user's data");
}

} // namespace

namespace {

// A log of an earlier version whose line names the user's own file of the plug-in's name in the
// program folder: the folder does not vouch for it once the user edited it. The update's question
// names it once, with what the update does with it, and the edit is what the uninstall gives back.
TEST_F(PluginUndoRecord, AnUpdateNamesAnUnvouchedFileOfThePluginsNameOnce) {
    Fresh();
    dir.Write("program/plugin_x.ocb", "the user's constants");
    const auto package = [&](const std::string& version) {
        return Package("package_o" + version, {{"plugin_x.dll", "dll " + version},
                                               {"plugin_x.btn", "NAME#x\r\n"},
                                               {"plugin_x.ocb", "constants " + version}});
    };
    ui.everyQuestion = MsgResult::Yes;
    ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
    ASSERT_EQ(dir.Read("program/plugin_x/OLD_plugin_x.ocb"), "the user's constants");
    // The log as an earlier version wrote it: no TRLE line, no sums.
    std::string log = dir.Read("program/plugin_x/installation.log");
    std::string earlier;
    for (const std::string& line : SplitIntoLines(log))
        if (line.starts_with("COPY#plugin_x.ocb#")) earlier = line.substr(0, line.rfind('#')) + "\r\n";
    ASSERT_FALSE(earlier.empty()) << log;
    dir.Write("program/plugin_x/installation.log", earlier);
    dir.Write("program/plugin_x.ocb", "the user's edit");

    ui.shown.clear();
    ASSERT_TRUE(InstallPluginFiles(package("2")).Installed) << ShownMessages();
    const std::string named = program + "/plugin_x.ocb";
    std::string question;
    for (const auto& shown : ui.shown)
        if (shown.text.find("Update the plugin all the same?") != std::string::npos) question = shown.text;
    size_t count = 0;
    for (size_t at = question.find("\t" + named); at != std::string::npos;
         at = question.find("\t" + named, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << question;
    EXPECT_EQ(dir.Read("program/plugin_x.ocb"), "constants 2");
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/plugin_x.ocb"), "the user's constants");

    ui.shown.clear();
    EXPECT_TRUE(Uninstall()) << ShownMessages();
    // The edit is kept: given back in place, or kept apart so that it lists the plug-in no more.
    const std::map<std::string, std::string> files = Contents();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const auto& file) {
        return file.second == "the user's edit";
    })) << ShownMessages();
}

// The user kept their own plugin_x.dll at the installation; the log is then one of an earlier
// version. That file is the user's wherever it stands: it neither shows nor denies the folder.
TEST_F(PluginUndoRecord, AFileTheUserKeptDoesNotStopTheUninstallUnderALogWithoutItsFolder) {
    Fresh();
    dir.Write("trle/plugin_x.dll", "the user's own dll");
    std::filesystem::last_write_time(dir / "trle/plugin_x.dll",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ui.everyQuestion = MsgResult::No;
    ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed) << ShownMessages();
    std::string earlier;
    for (const std::string& line : SplitIntoLines(dir.Read("program/plugin_x/installation.log"))) {
        if (line.starts_with("TRLE#") || line.starts_with("FILE#")) continue;
        earlier += (line.starts_with("COPY#") ? line.substr(0, line.rfind('#')) : line) + "\r\n";
    }
    ASSERT_THAT(earlier, HasSubstr("KEPT#plugin_x.dll#"));
    dir.Write("program/plugin_x/installation.log", earlier);

    // Another folder without the plug-in's files is still refused.
    Choose(dir / "trle_b");
    ui.shown.clear();
    EXPECT_FALSE(Uninstall());
    EXPECT_THAT(ShownMessages(), HasSubstr("plugin_x.dll (it is not there)"));

    Choose(trle);
    ui.shown.clear();
    ui.everyQuestion = MsgResult::Yes;
    EXPECT_TRUE(Uninstall()) << ShownMessages();
    EXPECT_THAT(ShownMessages(), Not(HasSubstr("ERROR")));
    EXPECT_EQ(dir.Read("trle/plugin_x.dll"), "the user's own dll");
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data");
    EXPECT_FALSE(dir.Exists("trle/x_tool.trg") || dir.Exists("trle/new.cfg"));
}

} // namespace
