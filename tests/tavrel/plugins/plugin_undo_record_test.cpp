// The record of an installation (its installation.log and OLD_ backups) leads back only where the
// installation was made, is used once, and never costs the user a change made since.
#include "shared/file_ops.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <map>
#include <sys/stat.h>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::HasSubstr;

namespace {

class PluginUndoRecord : public PluginFixture {
  protected:
    // The package of plugin_x: it replaces the user's x.dat, makes new.cfg and renames slot 3.
    std::string XPackage(const std::string& version = "1") {
        return Package("package_x" + version,
                       {{"plugin_x.dll", "dll " + version},
                        {"plugin_x.btn",
                         "NAME#x\r\nCOPY#x.dat#$TRLE$\r\nCOPY#new.cfg#$TRLE$\r\nOBJ_RENAME#3#SLOT_X\r\n"},
                        {"x.dat", "plug-in data " + version},
                        {"new.cfg", "plug-in config " + version}});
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

TEST_F(PluginUndoRecord, AFileChangedSinceTheInstallationIsLostOnlyWhenTheUserSaysSo) {
    struct Case {
        std::string what;
        std::function<void()> change; // made after the installation
        std::string named;            // in the question
        std::function<void()> checkYes;
    };
    const std::vector<Case> cases = {
        {"a file the plug-in made, edited", [&] { dir.Write("trle/new.cfg", "the user's edit"); },
         trle + "/new.cfg\r\n", [&] { EXPECT_FALSE(dir.Exists("trle/new.cfg")); }},
        {"a file the plug-in replaced, edited", [&] { dir.Write("trle/x.dat", "the user's edit"); },
         trle + "/x.dat\r\n", [&] { EXPECT_EQ(dir.Read("trle/x.dat"), "the user's data"); }},
        {"a line mended to the wrong folder",
         [&] {
             dir.Write("trle/sub/new.cfg", "an unrelated file of the user's");
             dir.Write(
                 "program/plugin_x/installation.log",
                 "TRLE#" + trle +
                     "\r\nCOPY#x.dat#$TRLE$\r\nCOPY#new.cfg#$TRLE$\\sub\r\nOBJ_RENAME#3#BADDY_1#SLOT_X\r\n");
         },
         trle + "/sub/new.cfg\r\n", [&] { EXPECT_FALSE(dir.Exists("trle/sub/new.cfg")); }},
        {"a slot the user named again",
         [&] {
             const std::vector<std::string> names = {"LARA", "PISTOLS_ANIM", "UZI_ANIM", "MY_OWN", "BADDY_2"};
             dir.Write("trle/objects.h", ObjectsH(names));
             dir.Write("merger/objects.h", ObjectsH(names));
             dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(names, "TAIL"));
             ReadObjectsH(trle + "/objects.h");
         },
         "slot 3, named MY_OWN now (the plugin named it SLOT_X)", [&] { EXPECT_EQ(Slots()[3], "BADDY_1"); }},
    };
    for (const Case& c : cases) {
        for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            SCOPED_TRACE(c.what + (answer == MsgResult::Yes ? ", Yes" : ", No"));
            for (const char* top : {"program", "trle", "merger"}) std::filesystem::remove_all(dir / top);
            dir.MakeFolder("program");
            dir.Write("trle/objects.h", ObjectsH(kSlots));
            dir.Write("merger/objects.h", ObjectsH(kSlots));
            dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
            dir.Write("trle/x.dat", "the user's data");
            ReadObjectsH(trle + "/objects.h");
            ASSERT_TRUE(InstallPluginFiles(XPackage()).Installed);
            c.change();
            const std::map<std::string, std::string> before = Files();
            ui.shown.clear();
            ui.messageAnswers = {answer};
            EXPECT_EQ(Uninstall(), answer == MsgResult::Yes);
            ASSERT_FALSE(ui.shown.empty());
            EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
            EXPECT_THAT(ui.shown[0].text, HasSubstr(c.named));
            // Only the changed file or slot is named.
            EXPECT_EQ(std::count(ui.shown[0].text.begin(), ui.shown[0].text.end(), '\t'), 1);
            if (answer == MsgResult::No) {
                EXPECT_EQ(ui.shown.size(), 1u);
                EXPECT_EQ(Files(), before);
            } else {
                c.checkYes();
                EXPECT_FALSE(dir.Exists("program/plugin_x"));
            }
        }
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

TEST_F(PluginUndoRecord, AFailedCopyNamesTheFolderThatRefusedAndWhy) {
    // The user's link leads into a folder the installation may not write to.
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
    EXPECT_THAT(out, testing::StartsWith("refused\n"));
    // Both lines name the place behind the link: the folder, then the file in the system's reason.
    EXPECT_THAT(out, HasSubstr("ERROR trying to copy file \"x.dat\" to folder: " + trle +
                               "/locked\r\nERROR: Cannot create a temporary file beside '" + trle +
                               "/locked/x.dat': Permission denied"));
    EXPECT_EQ(dir.Read("trle/locked/x.dat"), "the user's data");
}

} // namespace
