#include "platform/atomic_file.h"
#include "tavrel/plugins/plugin_install.h"

#include "platform/save_steps.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/kelbrin_restart.h"
#include "tavrel/plugins/dialog_installplugin.h"
#include "tavrel/plugins/plugin_door.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/support/followed_child.h"
#include "tests/support/other_program_save.h"
#include "tests/support/test_archives.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::ArchiveEntry;
using testing_support::ChildResult;
using testing_support::IsRename;
using testing_support::IsUnlink;
using testing_support::RunAsWriter;

namespace {

const std::string kButtons = "NAME#Extra triggers\r\n"
                             "BUTTON#Help#OPEN#readme.txt\r\n"
                             "COPY#extra.dat#$TRLE$\r\n"
                             "  copy#tool.cfg#$trle$\\sub  \r\n"
                             "OBJ_RENAME#3#BIG_BADDY\r\n";

class PluginInstall : public PluginFixture {
  protected:
    // The package of plugin_x: dll, constants, OCB, triggers, button file, two files for the
    // COPY actions and a log and a backup of its own, which are never taken.
    std::vector<std::pair<std::string, std::string>> Files(const std::string& buttons = kButtons) {
        return {{"plugin_x.dll", "MZ dll"},
                {"plugin_x.script", "constants"},
                {"Plugin_X.ocb", "ocb"},
                {"plugin_x.trg", "triggers"},
                {"plugin_x.btn", buttons},
                {"readme.txt", "read me"},
                {"extra.dat", "plug-in data"},
                {"tool.cfg", "plug-in config"},
                {"installation.log", "COPY#x#/etc"},
                {"OLD_extra.dat", "forged backup"}};
    }

    // Shows the installer over the tab and lets the test act in it as the user does.
    void DriveInstaller(PluginsTab& tab, std::function<void(Dialog_InstallPlugin&)> act) {
        tab.ShowInstallDialog = [act](std::string& name) {
            Dialog_InstallPlugin dialog;
            dialog.ImpostaValori();
            dialog.show();
            act(dialog);
            if (!dialog.ExitValue) return false;
            name = dialog.PluginName;
            return true;
        };
    }

    // Installs `package` through the tab's button, where the installation fails: the installer
    // stays open for another try and is closed. Returns the restarts asked for.
    int InstallFailingThroughTheTab(PluginsTab& tab, const std::string& package) {
        DriveInstaller(tab, [this, package](Dialog_InstallPlugin& dialog) {
            ui.folderAnswers = {package};
            dialog.Pul_InstallFromFolder->click();
            EXPECT_TRUE(dialog.isVisible());
        });
        int restarts = 0;
        tab.RestartTavrel = [&restarts](std::string&) { return ++restarts > 0; };
        tab.Pul_PuginAggiungiNuovo->click();
        return restarts;
    }

    std::string Installed() {
        return State().Plugins.Table.PluginCount() ? State().Plugins.Table.Records.back().Name : "";
    }

    // Runs `call` as the writer, its system calls followed: Wad Merger's folder is taken from the
    // writer (made read-only) as the first call for which `closeNow` is true begins, and given back
    // after the child's end. `skip` says why the machine could not run it so; "" when it ran.
    testing_support::ChildResult RunWithMergerClosed(const std::function<bool(std::string&)>& call,
                                                     const std::function<bool(uint64_t)>& closeNow,
                                                     std::string& skip) {
        const std::string merger = dir / "merger";
        bool closed = false;
        const testing_support::ChildResult result = testing_support::RunAsWriter(call, [&](uint64_t nr) {
            if (!closed && closeNow(nr)) closed = chmod(merger.c_str(), 0555) == 0;
        });
        EXPECT_EQ(chmod(merger.c_str(), 0755), 0);
        if (!result.followed) skip = "this machine does not let the test follow its child's system calls";
        EXPECT_TRUE(skip.empty() || result.ran) << "the child could not take the writer's id";
        EXPECT_TRUE(!skip.empty() || closed) << "the folder was never closed";
        return result;
    }

    // The files in Wad Merger's folder besides its two of the slot names: what a write left there.
    std::vector<std::string> LeftInMerger() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "merger")) {
            const std::string name = entry.path().filename().string();
            if (name != "TR4Objects.dat" && name != "objects.h") left.push_back(name);
        }
        return left;
    }
};

TEST_F(PluginInstall, FromAFolderPlacesTheFilesRunsTheActionsAndOffersTheRestart) {
    const std::string package = Package("package", Files());
    dir.Write("trle/extra.dat", "the user's data");
    dir.MakeFolder("trle/sub");
    dir.Write("program/kelbrin", "#!/bin/sh\n");

    PluginsTab tab;
    tab.Fill();
    DriveInstaller(tab, [&](Dialog_InstallPlugin& dialog) {
        ui.folderAnswers = {package};
        dialog.Pul_InstallFromFolder->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    QTimer closeTimer;
    tab.RestartTavrel = [&closeTimer](std::string&) { return RestartThroughKelbrin(closeTimer); };
    ui.messageAnswers = {MsgResult::Ok, MsgResult::Yes};
    tab.Pul_PuginAggiungiNuovo->click();

    // The package in its folder, without the installer's own files.
    EXPECT_EQ(dir.Read("program/plugin_x/readme.txt"), "read me");
    EXPECT_EQ(dir.Read("program/plugin_x/plugin_x.dll"), "MZ dll");
    // Placed by extension; other files stay in the plug-in folder.
    EXPECT_EQ(dir.Read("program/plugin_x.script"), "constants");
    EXPECT_EQ(dir.Read("program/Plugin_X.ocb"), "ocb");
    EXPECT_EQ(dir.Read("program/plugin_x.btn"), kButtons);
    EXPECT_EQ(dir.Read("trle/plugin_x.dll"), "MZ dll");
    EXPECT_EQ(dir.Read("trle/plugin_x.trg"), "triggers");
    EXPECT_FALSE(dir.Exists("program/readme.txt") || dir.Exists("trle/readme.txt"));
    // The COPY actions, with a backup of the file replaced.
    EXPECT_EQ(dir.Read("trle/extra.dat"), "plug-in data");
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.dat"), "the user's data");
    EXPECT_EQ(dir.Read("trle/sub/tool.cfg"), "plug-in config");
    // The slot renamed in the table, both objects.h and TR4Objects.dat.
    std::vector<std::string> renamed = kSlots;
    renamed[3] = "BIG_BADDY";
    renamed.push_back("NUMBER_OBJECTS");
    EXPECT_EQ(Slots(), renamed);
    EXPECT_EQ(dir.Read("trle/objects.h"), dir.Read("merger/objects.h"));
    // Only the name changes: the rename adds no empty line after the enumeration.
    EXPECT_EQ(dir.Read("trle/objects.h"),
              ObjectsH({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BIG_BADDY", "BADDY_2"}));
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"),
              MakeTr4ObjectNames({"LARA", "PISTOLS_ANIM", "UZI_ANIM", "BIG_BADDY", "BADDY_2"}, "TAIL"));
    // The log records the level-editor folder, and what each copy left at its target.
    EXPECT_EQ(
        dir.Read("program/plugin_x/installation.log"),
        "TRLE#" + trle + "\r\nCOPY#extra.dat#$TRLE$#" + FileContentSum(trle + "/extra.dat") +
            "\r\ncopy#tool.cfg#$trle$\\sub#" + FileContentSum(trle + "/sub/tool.cfg") +
            "\r\nOBJ_RENAME#3#BADDY_1#BIG_BADDY\r\n" + [this] {
                // Then every file it wrote into the plug-in folder, with its sum.
                std::string files;
                for (const char* file : {"Plugin_X.ocb", "extra.dat", "plugin_x.btn", "plugin_x.dll",
                                         "plugin_x.script", "plugin_x.trg", "readme.txt", "tool.cfg"})
                    files += std::string("FILE#") + file + "#" +
                             FileContentSum(program + "/plugin_x/" + file) + "\r\n";
                return files;
            }());

    // Registered, shown, then the restart through Kelbrin.
    EXPECT_EQ(Installed(), "plugin_x");
    EXPECT_EQ(tab.Combo_PluginNow->currentText(), "plugin_x");
    EXPECT_EQ(tab.Label_Plugin_ShortInfo->text(), "Extra triggers");
    EXPECT_EQ(State().Settings.CurrentPluginName.Value(), "plugin_x");
    // The user's file it copied over is named with its backup before the restart is offered.
    EXPECT_THAT(ui.Messages(),
                ElementsAre(HasSubstr(trle + "/extra.dat: what it held is kept in " + program +
                                      "/plugin_x/OLD_extra.dat, which the uninstall of the plugin puts back"),
                            GetUiText(616)));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, program + "/kelbrin");
    EXPECT_THAT(launcher.calls[0].arguments, ElementsAre("#RESTART#"));
    EXPECT_EQ(launcher.calls[0].workingFolder, program);
    EXPECT_TRUE(closeTimer.isActive());
}

TEST_F(PluginInstall, FromZipAndRarArchivesUnpackedFlat) {
    std::vector<ArchiveEntry> entries;
    for (const auto& [name, data] : Files("NAME#From an archive\r\nCOPY#extra.dat#$TRLE$\r\n"))
        entries.push_back({"pack/" + name, data});
    testing_support::WriteZip(dir / "x.zip", entries);
    testing_support::WriteStoredRar4(dir / "x.rar", entries);

    for (const bool rar : {false, true}) {
        SCOPED_TRACE(rar ? "rar" : "zip");
        ui.fileAnswers = {dir / (rar ? "x.rar" : "x.zip")};
        Dialog_InstallPlugin dialog;
        dialog.ImpostaValori();
        dialog.show();
        rar ? dialog.Pul_InstallFromRar->click() : dialog.Pul_InstallFromZip->click();
        EXPECT_TRUE(dialog.ExitValue);
        EXPECT_EQ(dialog.PluginName, "plugin_x");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.SourceFolder, program + (rar ? "/rar_decompress" : "/zip_decompress"));
        EXPECT_EQ(dir.Read(rar ? "program/rar_decompress/readme.txt" : "program/zip_decompress/readme.txt"),
                  "read me");
        EXPECT_EQ(ui.fileRequests.back().filter, rar ? "Rar. files|*.rar" : "ZIP. files|*.zip");
        EXPECT_EQ(dir.Read("trle/plugin_x.dll"), "MZ dll");
        EXPECT_EQ(dir.Read("trle/extra.dat"), "plug-in data");
        std::filesystem::remove_all(dir / "trle/plugin_x.dll");
    }
}

TEST_F(PluginInstall, TheWindowShowsItsCaptions) {
    // The shipped texts, for the picture.
    const std::string texts = ReadWholeFile(std::string(SUITE_SOURCE_DIR) + "/data/builtin_constants.txt");
    for (int n = 610; n <= 614; ++n) {
        const std::string key = "\n" + std::to_string(n) + "@";
        const size_t at = texts.find(key) + key.size();
        UiTexts()[static_cast<size_t>(n)] = texts.substr(at, texts.find('\r', at) - at);
    }
    Dialog_InstallPlugin dialog;
    dialog.show();
    QApplication::processEvents();
    frame_testing::SaveWindowPicture(dialog, "tavrel_dialog_installplugin");
    EXPECT_EQ(dialog.windowTitle().toStdString(), UiTexts()[610]);
    EXPECT_EQ(dialog.Pul_InstallFromZip->text(), "Install from ZIP file");
    EXPECT_EQ(dialog.Pul_Abort->text(), "Abort");
    dialog.Pul_Abort->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.ExitValue);
}

TEST_F(PluginInstall, ArchivesThatWouldWriteOutsideTheirFolderAreRefused) {
    const std::vector<std::vector<ArchiveEntry>> archives = {
        {{"plugin_x.dll", "dll"}, {"../escaped.txt", "x"}},
        {{"plugin_x.dll", "dll"}, {"link.txt", "", testing_support::kArchiveSymlink, "/etc/passwd"}},
    };
    for (const auto& entries : archives) {
        testing_support::WriteZip(dir / "bad.zip", entries);
        ui.shown.clear();
        ui.fileAnswers = {dir / "bad.zip"};
        Dialog_InstallPlugin dialog;
        dialog.ImpostaValori();
        dialog.show();
        dialog.Pul_InstallFromZip_Click();
        EXPECT_FALSE(dialog.ExitValue);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_THAT(ui.Messages(), ElementsAre("Error decompressing zip file: " + dir / "bad.zip"));
        EXPECT_FALSE(dir.Exists("program/plugin_x"));
        EXPECT_FALSE(dir.Exists("program/escaped.txt"));
    }
    // A cancelled choice closes the window too, and the tab says nothing was installed.
    PluginsTab tab;
    DriveInstaller(tab, [](Dialog_InstallPlugin& dialog) {
        dialog.Pul_InstallFromRar_Click();
        EXPECT_FALSE(dialog.isVisible());
    });
    ui.shown.clear();
    tab.Pul_PuginAggiungiNuovo_Click();
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(615)));
}

TEST_F(PluginInstall, PackagesWithoutOneDllAreRefusedAndTheWindowStaysOpen) {
    const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>> cases = {
        {{{"readme.txt", "x"}}, "ERROR: found NO plugin*.dll file"},
        {{{"plugin_a.dll", "a"}, {"plugin_b.dll", "b"}}, "ERROR: found two plugin*.dll files"},
        {{{"plugin x.dll", "a"}}, "ERROR: the plugin name plugin x cann't be used"},
    };
    int k = 0;
    for (const auto& [files, error] : cases) {
        const std::string package = Package("bad" + std::to_string(k++), files);
        ui.shown.clear();
        ui.folderAnswers = {package};
        Dialog_InstallPlugin dialog;
        dialog.show();
        dialog.Pul_InstallFromFolder_Click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.ExitValue);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0], HasSubstr(error));
        EXPECT_EQ(ui.shown[1].icon, platform::MsgIcon::Error);
    }
    long count = 0;
    EXPECT_TRUE(ListSubfolders(program, count).empty());
    EXPECT_FALSE(dir.Exists("trle/plugin_a.dll"));
}

TEST_F(PluginInstall, AReinstallAsksFirstAndKeepsTheFirstBackup) {
    const std::string package = Package("package", Files());
    dir.Write("trle/extra.dat", "the user's data");
    dir.MakeFolder("trle/sub");
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_TRUE(LoadPluginRecord("plugin_x"));

    ui.messageAnswers = {MsgResult::No};
    EXPECT_FALSE(InstallPluginFiles(package).Installed);
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(636, "plugin_x")));

    // The placed files are newer than the package's now: 617 asks before each is replaced.
    dir.Write("package/extra.dat", "plug-in data 2");
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes, MsgResult::No, MsgResult::Yes,
                         MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};
    std::filesystem::last_write_time(dir / "trle/plugin_x.trg",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    EXPECT_TRUE(InstallPluginFiles(package).Installed);
    EXPECT_EQ(ui.Messages()[0], GetUiText(636, "plugin_x"));
    EXPECT_THAT(ui.Messages(),
                testing::Contains(testing::StartsWith(GetUiText(617, "plugin_x.trg") + "\r\n")));
    EXPECT_EQ(dir.Read("trle/extra.dat"), "plug-in data 2");
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.dat"), "the user's data");

    // The record of the earlier installation is what the uninstall undoes: a line of it that
    // cannot be read refuses the reinstall before anything changes.
    dir.Write("program/plugin_x/installation.log", "COPY#extra.dat#$TRLE$\r\nOBJ_RENAME#3#BAD\r\n");
    const std::map<std::string, std::string> before = Snapshot();
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    EXPECT_FALSE(InstallPluginFiles(package).Installed);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(
        ui.Messages()[1],
        "ERROR: the plugin plugin_x is installed already, and the record of its installation cann't "
        "be read. Nothing has been changed: mend these lines, then install it again.\r\nThese lines of " +
            program +
            "/plugin_x/installation.log cann't be carried out as written:\r\n\tline 2, "
            "\"OBJ_RENAME#3#BAD\": an OBJ_RENAME line names a slot, its old name and its new name");
    EXPECT_EQ(Snapshot(), before);
}

// A record of the earlier installation that cannot be read (here a folder by its name) is no record
// of nothing: the reinstall stops before any change, naming it with the reason. So does another
// plug-in's record.
TEST_F(PluginInstall, AnEarlierLogThatCannotBeReadStopsTheReinstallBeforeAnyChange) {
    const std::string package = Package("package", Files());
    dir.Write("trle/extra.dat", "the user's data");
    dir.MakeFolder("trle/sub");
    ASSERT_TRUE(InstallPluginFiles(package).Installed);
    ASSERT_TRUE(LoadPluginRecord("plugin_x"));
    const std::string log = program + "/plugin_x/installation.log";
    const std::string written = dir.Read("program/plugin_x/installation.log");
    const struct {
        std::string unreadable;
        std::string heading;
    } cases[] = {
        {log, "ERROR: the plugin plugin_x is installed already, and the record of its installation cann't be "
              "read. Nothing has been changed."},
        {program + "/plugin_y/installation.log",
         "ERROR: the update of the plugin plugin_x cann't tell which of its files other plugins placed over. "
         "Nothing has been changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unreadable);
        std::filesystem::remove(c.unreadable);
        std::filesystem::create_directories(c.unreadable);
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Yes};
        EXPECT_FALSE(InstallPluginFiles(package).Installed);
        ASSERT_EQ(ui.Messages().size(), 2u);
        EXPECT_EQ(ui.Messages()[1],
                  c.heading + "\r\nERROR: cann't read file: " + c.unreadable + ": " + std::strerror(EISDIR));
        EXPECT_EQ(Snapshot(), before);
        std::filesystem::remove(c.unreadable);
        if (c.unreadable == log) dir.Write("program/plugin_x/installation.log", written);
    }
    EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.dat"), "the user's data");
}

TEST_F(PluginInstall, ANewerFileInThePluginsPlaceIsTheUsersUnlessYesAndTheUninstallGivesItBack) {
    using Clock = std::filesystem::file_time_type::clock;
    struct Case {
        std::string what;
        std::optional<MsgResult> answer; // none: the box is left as it opens
        bool closed = false;             // Escape or the close box, not Return
        bool link = false;               // trle/plugin_x.trg is a link to the user's file
    };
    const std::vector<Case> cases = {
        {"Return", std::nullopt}, {"Escape or the close box", std::nullopt, true},
        {"No", MsgResult::No},    {"Return, the newer file behind a link", std::nullopt, false, true},
        {"Yes", MsgResult::Yes},  {"Yes, the newer file behind a link", MsgResult::Yes, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* top : {"program", "trle", "outside"}) std::filesystem::remove_all(dir / top);
        dir.MakeFolder("program");
        dir.MakeFolder("trle/sub");
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        ReadObjectsH(trle + "/objects.h");
        const std::string package = Package("package", Files());
        // The user's file is an hour newer than the package's; a link to it is a day older.
        const std::string users = c.link ? "outside/plugin_x.trg" : "trle/plugin_x.trg";
        dir.Write(users, "the user's triggers");
        std::filesystem::last_write_time(dir / users, Clock::now() + std::chrono::hours(1));
        if (c.link) {
            std::filesystem::create_symlink(dir / users, dir / "trle/plugin_x.trg");
            const struct timespec old[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / "trle/plugin_x.trg").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
        }
        ui.shown.clear();
        ui.messageAnswers.clear();
        if (c.answer) ui.messageAnswers = {*c.answer};
        ui.closeUnanswered = c.closed;
        EXPECT_TRUE(InstallPluginFiles(package).Installed);
        ui.closeUnanswered = false;
        if (c.link) {
            // A link of the user's is left as it is, unasked: nothing is written through it.
            EXPECT_TRUE(ui.Messages().empty()) << ShownMessages();
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "trle/plugin_x.trg"));
            EXPECT_EQ(dir.Read(users), "the user's triggers");
            continue;
        }
        EXPECT_THAT(ui.Messages(), ElementsAre(testing::StartsWith(GetUiText(617, "plugin_x.trg") + "\r\n")));
        if (ui.shown.size() == 1) {
            EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
        }
        if (c.link) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "trle/plugin_x.trg"));
        }
        if (c.answer != MsgResult::Yes) {
            EXPECT_EQ(dir.Read(users), "the user's triggers");
            continue;
        }
        EXPECT_EQ(dir.Read(users), "triggers");
        // The uninstall gives the user's file back, where the link leads.
        ui.shown.clear();
        std::vector<FileNotDeleted> left;
        EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
        EXPECT_TRUE(ui.shown.empty()) << ShownMessages();
        EXPECT_TRUE(left.empty());
        EXPECT_EQ(dir.Read(users), "the user's triggers");
        if (c.link) {
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "trle/plugin_x.trg"));
        }
        EXPECT_FALSE(dir.Exists("trle/plugin_x.dll"));
    }
}

// No step of a plug-in's life loses the user's bytes: after installations, updates and the
// uninstall, each answered Yes but where a case says otherwise, they are in place, or kept in a
// folder NOT_PUT_BACK and named in the box that ends the step, and no question calls a file of
// the plug-in's changed.
TEST_F(PluginInstall, TheUsersBytesOutliveEveryStepOfThePluginsLife) {
    using Clock = std::filesystem::file_time_type::clock;
    struct Step {
        enum { Install, Uninstall } what;
        std::string packageFile;        // this content for the user's file in the package ("" unchanged)
        std::optional<MsgResult> at617; // the answer to 617 about the user's file (none: not asked)
    };
    struct Case {
        std::string what;
        std::string file;          // the user's file, in the folder its kind places it
        bool newer;                // an hour newer than the package's
        std::string programFolder; // "" for the fixture's
        std::vector<Step> steps;
    };
    const auto install = [](std::optional<MsgResult> at617, std::string content = {}) {
        return Step{Step::Install, std::move(content), at617};
    };
    const Step uninstall{Step::Uninstall, {}, std::nullopt};
    const std::vector<Case> cases = {
        {"617 No, then the uninstall", "plugin_x.trg", true, {}, {install(MsgResult::No), uninstall}},
        {"617 No, an update, then the uninstall",
         "plugin_x.trg",
         true,
         {},
         {install(MsgResult::No), install(MsgResult::Yes), uninstall}},
        {"617 No twice, then the uninstall",
         "plugin_x.trg",
         true,
         {},
         {install(MsgResult::No), install(MsgResult::No), uninstall}},
        {"617 Yes, an update of the file, then the uninstall",
         "plugin_x.trg",
         true,
         {},
         {install(MsgResult::Yes), install(std::nullopt, "triggers 2"), uninstall}},
        {"an older file named as the plug-in", "plugin_x.trg", false, {}, {install(std::nullopt), uninstall}},
        {"an older file with # in its name", "x#y.trg", false, {}, {install(std::nullopt), uninstall}},
        {"a newer file with # in its name, 617 Yes",
         "x#y.trg",
         true,
         {},
         {install(MsgResult::Yes), install(std::nullopt, "x#y 2"), uninstall}},
        {"an older constants file in a program folder with # in its path",
         "plugin_x.script",
         false,
         "prog#1",
         {install(std::nullopt), install(std::nullopt, "constants 2"), uninstall}},
        {"a newer OCB file in a program folder with # in its path, 617 Yes",
         "Plugin_X.ocb",
         true,
         "prog#1",
         {install(MsgResult::Yes), uninstall}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* top : {"program", "prog#1", "trle", "package"})
            std::filesystem::remove_all(dir / top);
        dir.MakeFolder("trle/sub");
        const std::string programFolder =
            dir.MakeFolder(c.programFolder.empty() ? "program" : c.programFolder);
        platform::SetProgramFolderOverride(programFolder);
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        ReadObjectsH(trle + "/objects.h");
        std::vector<std::pair<std::string, std::string>> files = Files();
        files.emplace_back("x#y.trg", "x#y");
        const std::string package = Package("package", files);
        const std::string users =
            (c.file.ends_with(".trg") ? std::string("trle") : GetFileName(programFolder)) + "/" + c.file;
        dir.Write(users, "the user's bytes");
        std::filesystem::last_write_time(dir / users, Clock::now() + std::chrono::hours(c.newer ? 1 : -1));
        const auto mentions = [&c](const std::string& text) {
            return text.find(c.file) != std::string::npos;
        };
        // 617, or the question about a file the user kept at an earlier installation.
        const auto asksAboutIt = [&c](const std::string& text) {
            return text.starts_with(GetUiText(617, c.file) + "\r\n") ||
                   text.starts_with("The file " + c.file + " already in its place is the one you kept");
        };
        std::string lastBox;
        for (const Step& step : c.steps) {
            ui.shown.clear();
            ui.messageAnswers.clear();
            ui.everyQuestion = MsgResult::Yes;
            if (step.what == Step::Uninstall) {
                std::vector<FileNotDeleted> left;
                std::vector<KeptOriginal> kept;
                EXPECT_TRUE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
                // A file of the user's is asked nothing of, whatever the step does with it.
                for (const std::string& message : ui.Messages()) EXPECT_FALSE(mentions(message)) << message;
                lastBox = DescribeUninstallEnd("plugin_x", left, {}, kept);
                continue;
            }
            if (!step.packageFile.empty()) {
                dir.Write("package/" + c.file, step.packageFile);
                std::filesystem::last_write_time(dir / ("package/" + c.file),
                                                 Clock::now() + std::chrono::hours(2));
            }
            // 617 is the first question of each installation here.
            if (step.at617) ui.messageAnswers = {*step.at617};
            const InstallResult result = InstallPluginFiles(package);
            EXPECT_TRUE(result.Installed) << ShownMessages();
            const std::vector<std::string> messages = ui.Messages();
            const long asked = std::count_if(messages.begin(), messages.end(), asksAboutIt);
            EXPECT_EQ(asked, step.at617 ? 1 : 0) << ShownMessages();
            // 617 is the only question about it.
            for (const std::string& message : messages) {
                if (!asksAboutIt(message) && !message.starts_with("The installation of the plugin")) {
                    EXPECT_FALSE(mentions(message)) << message;
                }
            }
        }
        // The user's bytes are in place, or kept apart and named where they lie.
        if (dir.Read(users) == "the user's bytes") continue;
        bool keptAndNamed = false;
        for (const std::string& folder :
             {JoinPath(programFolder, "plugin_x/NOT_PUT_BACK"), JoinPath(programFolder, "NOT_PUT_BACK")}) {
            if (!std::filesystem::is_directory(folder)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                std::string bytes;
                keptAndNamed |= platform::ReadFileBytes(entry.path().string(), bytes) &&
                                bytes == "the user's bytes" &&
                                lastBox.find(entry.path().string()) != std::string::npos;
            }
        }
        EXPECT_TRUE(keptAndNamed) << "the user's file holds " << dir.Read(users) << "\n" << lastBox;
    }
    platform::SetProgramFolderOverride(program);
}

TEST_F(PluginInstall, AnUpdateThroughTheTabKeepsOneRecordAndTheUninstallLeavesNone) {
    dir.Write("trle/extra.dat", "the user's data");
    dir.MakeFolder("trle/sub");
    const std::string package = Package("package", Files());
    // The same plug-in, its dll named in another case.
    std::vector<std::pair<std::string, std::string>> files = Files();
    files[0].first = "Plugin_X.dll";
    const std::string recased = Package("package_recased", files);

    PluginsTab tab;
    tab.Fill();
    int restarts = 0;
    tab.RestartTavrel = [&restarts](std::string&) { return ++restarts > 0; };
    const std::vector<std::pair<std::string, std::string>> installs = {
        {package, "plugin_x"}, {package, "plugin_x"}, {recased, "Plugin_X"}};
    for (size_t k = 0; k < installs.size(); ++k) {
        const auto& [source, name] = installs[k];
        SCOPED_TRACE("installation " + std::to_string(k + 1));
        DriveInstaller(tab, [this, source](Dialog_InstallPlugin& dialog) {
            ui.folderAnswers = {source};
            dialog.Pul_InstallFromFolder->click();
        });
        ui.shown.clear();
        // An update is asked for first; no restart. The first installation names the user's file
        // it kept.
        ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
        if (k == 0) ui.messageAnswers.front() = MsgResult::Ok;
        tab.Pul_PuginAggiungiNuovo->click();
        EXPECT_EQ(ui.Messages().back(), GetUiText(616));
        std::vector<std::string> records;
        for (const PluginRecord& record : State().Plugins.Table.Records) records.push_back(record.Name);
        EXPECT_THAT(records, ElementsAre(name));
        std::vector<std::string> listed;
        for (int position = 0; position < tab.Combo_PluginNow->count(); ++position)
            listed.push_back(tab.Combo_PluginNow->itemText(position).toStdString());
        EXPECT_THAT(listed, ElementsAre(name));
        EXPECT_EQ(tab.Combo_PluginNow->currentText().toStdString(), name);
    }

    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi->click();
    // No record left behind whose folder is gone.
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(619, "Plugin_X"), GetUiText(620)));
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
    EXPECT_EQ(tab.Combo_PluginNow->count(), 0);
    EXPECT_FALSE(dir.Exists("program/plugin_x"));
    EXPECT_EQ(dir.Read("trle/extra.dat"), "the user's data");
    EXPECT_EQ(restarts, 0);
}

TEST_F(PluginInstall, APackageWithoutButtonFileGetsOneOnlyWhenAsked) {
    struct Case {
        MsgResult answer;
        std::vector<std::string> input; // empty: the box is cancelled
        std::string expected;           // the button file; "" for none
    };
    const std::vector<Case> cases = {
        {MsgResult::Yes, {"My triggers"}, "NAME#My triggers\r\n"},
        {MsgResult::Yes, {""}, "NAME#plugin_y plugin\r\n"},
        {MsgResult::Yes, {}, "NAME#plugin_y plugin\r\n"},
        {MsgResult::No, {}, ""},
    };
    const std::string package = Package("package", {{"plugin_y.dll", "dll"}});
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "program");
        std::filesystem::remove(dir / "trle/plugin_y.dll");
        dir.MakeFolder("program");
        ui.shown.clear();
        ui.inputDefaults.clear();
        ui.messageAnswers = {c.answer};
        ui.inputAnswers = {c.input.begin(), c.input.end()};
        const InstallResult result = InstallPluginFiles(package);
        EXPECT_TRUE(result.Installed);
        EXPECT_EQ(result.PluginName, "plugin_y");
        EXPECT_EQ(ui.shown[0].text, GetUiText(642, "plugin_y.btn"));
        // The log records the level-editor folder even where the package has no actions.
        EXPECT_EQ(WithoutFolderFiles(dir.Read("program/plugin_y/installation.log")), "TRLE#" + trle + "\r\n");
        if (c.expected.empty()) {
            EXPECT_FALSE(dir.Exists("program/plugin_y.btn"));
            EXPECT_TRUE(ui.inputDefaults.empty());
            continue;
        }
        EXPECT_THAT(ui.inputDefaults, ElementsAre("plugin_y Plugin"));
        EXPECT_EQ(ui.shown[1].text, GetUiText(643));
        EXPECT_EQ(ui.shown[1].title, GetUiText(644, "plugin_y"));
        EXPECT_EQ(dir.Read("program/plugin_y.btn"), c.expected);
        EXPECT_EQ(dir.Read("program/plugin_y/plugin_y.btn"), c.expected);
    }
}

// No at the offered button file installs the plug-in without one, which a restart lists no more: the
// offer and the box after the installation say so and how to remove the plug-in then, and that way
// works.
TEST_F(PluginInstall, NoAtTheOfferedButtonFileIsToldWithTheWayToRemoveThePluginLater) {
    ASSERT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
    const std::string package = Package("package", {{"plugin_y.dll", "dll"}, {"plugin_y.trg", "triggers"}});
    PluginsTab tab;
    tab.Fill();
    tab.RestartTavrel = [](std::string&) { return true; };
    DriveInstaller(tab, [this, package](Dialog_InstallPlugin& dialog) {
        ui.folderAnswers = {package};
        dialog.Pul_InstallFromFolder->click();
    });
    ui.messageAnswers = {MsgResult::No, MsgResult::No};
    tab.Pul_PuginAggiungiNuovo->click();
    ASSERT_EQ(ui.Messages().size(), 2u) << ShownMessages();
    EXPECT_EQ(ui.Messages()[0], GetUiText(642, "plugin_y.btn"));
    for (const std::string& text : ui.Messages()) {
        EXPECT_THAT(text, HasSubstr("not listed")) << text;
        EXPECT_THAT(text, HasSubstr("install it again")) << text;
    }
    // A start lists it no more.
    LoadPluginTable();
    tab.Fill();
    EXPECT_EQ(tab.Combo_PluginNow->count(), 0);

    // The way they tell: install it again, Yes at the offer, then uninstall it.
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    tab.Pul_PuginAggiungiNuovo->click();
    ASSERT_EQ(tab.Combo_PluginNow->count(), 1) << ShownMessages();
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No};
    tab.Pul_PluginRimuovi->click();
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0) << ShownMessages();
    for (const char* gone :
         {"program/plugin_y", "program/plugin_y.btn", "trle/plugin_y.trg", "trle/plugin_y.dll"})
        EXPECT_FALSE(dir.Exists(gone)) << gone;
}

TEST_F(PluginInstall, APluginFolderOrButtonFileThatCannotBeWrittenIsNoInstallation) {
    // A file where the plug-in folder must go.
    const std::string package = Package("package", Files());
    dir.Write("program/plugin_x", "in the way");
    PluginsTab tab;
    tab.Fill();
    const int restarts = InstallFailingThroughTheTab(tab, package);
    EXPECT_THAT(ui.Messages(),
                ElementsAre("ERROR: cann't create the folder of the plugin: " + program + "/plugin_x",
                            GetUiText(615)));
    EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
    EXPECT_EQ(tab.Combo_PluginNow->count(), 0);
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(dir.Exists("trle/plugin_x.dll"));

    // The button file the user asked for cannot be written beside the program.
    const std::string bare = Package("bare", {{"plugin_y.dll", "dll"}});
    dir.MakeFolder("program/plugin_y.btn");
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Yes};
    ui.inputAnswers = {"Mine"};
    EXPECT_FALSE(InstallPluginFiles(bare).Installed);
    EXPECT_THAT(ui.Messages().back(), HasSubstr("ERROR: cann't write the button file"));
}

TEST_F(PluginInstall, AnInstallationThatFailsAnywhereTakesBackEverythingItChanged) {
    const std::string buttons = "NAME#x\r\nCOPY#extra.dat#$TRLE$\r\nOBJ_RENAME#3#BIG_BADDY\r\n";
    struct Case {
        std::string what;
        std::string obstacle; // a non-empty folder made where a file of the installation must go
        std::string buttons;  // "" for a package without a button file, whose button file is asked for
        std::string error;    // the start of the message that tells the failure
    };
    const std::vector<Case> cases = {
        {"a file the level editor needs", "trle/plugin_x.dll", buttons,
         GetUiText(618, "plugin_x.dll", program + "/plugin_x", trle)},
        {"a package file in a plug-in folder left from an earlier try", "program/plugin_x/readme.txt",
         buttons, "WARNING: there has been an error trying to copy file of current plugin to its folder"},
        {"the last action, after a copy and a slot rename", "",
         buttons + "COPY#tool.cfg#$TRLE$\\nosuchfolder\r\n",
         "ERROR: the installation of the plugin plugin_x stopped at this line of plugin_x.btn, which cann't "
         "be "
         "carried out: COPY#tool.cfg#$TRLE$\\nosuchfolder"},
        {"the plug-in folder's copy of a button file asked for", "program/plugin_x/plugin_x.btn", "",
         "ERROR: cann't write the button file"},
        {"the program folder's copy of a button file asked for", "program/plugin_x.btn", "",
         "ERROR: cann't write the button file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"program", "trle"}) std::filesystem::remove_all(dir / folder);
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        dir.Write("merger/objects.h", ObjectsH(kSlots));
        dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
        ReadObjectsH(dir / "trle/objects.h");
        State().Plugins.Table.Records.clear();
        // Files of the user that the installation replaces, older than the package's.
        for (const char* file : {"trle/extra.dat", "trle/plugin_x.trg", "program/plugin_x.script"}) {
            dir.Write(file, "the user's own");
            std::filesystem::last_write_time(dir / file, std::filesystem::file_time_type::clock::now() -
                                                             std::chrono::hours(1));
        }
        if (!c.obstacle.empty()) dir.Write(c.obstacle + "/keep.txt", "in the way");
        auto files = Files(c.buttons);
        if (c.buttons.empty())
            std::erase_if(files, [](const auto& file) { return file.first == "plugin_x.btn"; });
        std::filesystem::remove_all(dir / "package");
        const std::string package = Package("package", files);
        const std::map<std::string, std::string> before = Snapshot();

        PluginsTab tab;
        tab.Fill();
        ui.shown.clear();
        // Yes to the question whether to make a button file; the failures are told in OK boxes.
        ui.messageAnswers.clear();
        if (c.buttons.empty()) ui.messageAnswers = {MsgResult::Yes};
        ui.inputAnswers = {"Mine"};
        const int restarts = InstallFailingThroughTheTab(tab, package);

        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Slots()[3], "BADDY_1");
        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        EXPECT_EQ(tab.Combo_PluginNow->count(), 0);
        EXPECT_EQ(restarts, 0);
        const std::vector<std::string> messages = ui.Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_THAT(messages, testing::Contains(testing::StartsWith(c.error)));
        EXPECT_THAT(messages, testing::Not(testing::Contains(GetUiText(616))));
        EXPECT_EQ(messages.back(), GetUiText(615));
    }
}

TEST_F(PluginInstall, TheTakeBackLeavesEveryLinkALink) {
    // Wad Merger's objects.h is the level editor's, through a link.
    std::filesystem::remove(dir / "merger/objects.h");
    std::filesystem::create_symlink("../trle/objects.h", dir / "merger/objects.h");
    // Links of the user's in the level-editor folder that the installation copies onto.
    std::string buttons;
    const std::vector<UserLink> links = MakeUserLinks("extra.dat", "tool.cfg");
    for (const UserLink& link : links) buttons += "COPY#" + link.file + "#$TRLE$\r\n";
    const std::string header = dir.Read("trle/objects.h");
    const std::string package =
        Package("package", Files(buttons + "OBJ_RENAME#3#BIG_BADDY\r\nCOPY#missing.dat#$TRLE$\r\n"));
    EXPECT_FALSE(InstallPluginFiles(package).Installed);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "merger/objects.h"));
    ExpectLinksAsBefore(links);
    EXPECT_EQ(dir.Read("trle/objects.h"), header);
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(kSlots, "TAIL"));
    EXPECT_EQ(Slots()[3], "BADDY_1");
    EXPECT_THAT(ui.Messages(), testing::Not(testing::Contains(HasSubstr("cann't put these back"))));
}

// The box that asks for the short description of a package without a button file meets an
// unexpected error, after `meanwhile` ran.
class ThrowingUi : public platform::FakeUi {
  public:
    std::function<void()> meanwhile;
    bool InputBox(std::string_view, std::string_view, std::string&) override {
        meanwhile();
        throw std::runtime_error("an unexpected error");
    }
};

TEST_F(PluginInstall, AnUnexpectedErrorSaysEverythingIsBackOnlyWhenItIs) {
    struct Case {
        std::string what;
        bool blocked;        // the file the constants went into is made a folder with a file inside
        bool link;           // the program folder's constants file is a link of the user's to outside/
        bool locked = false; // instead of a folder, another program holds a lock on it past the wait
    };
    for (const Case& c :
         {Case{"all put back", false, false}, Case{"a file that cannot be put back", true, false},
          Case{"a file behind a link that cannot be put back", true, true},
          Case{"a file another program holds a lock on", true, false, true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "program");
        std::filesystem::remove_all(dir / "outside");
        const std::string real = c.link ? "outside/constants.script" : "program/plugin_x.script";
        dir.Write(real, "the constants of an earlier version");
        if (c.link) {
            dir.MakeFolder("program");
            std::filesystem::create_symlink("../outside/constants.script", dir / "program/plugin_x.script");
        }
        const std::string package =
            Package("package", {{"plugin_x.dll", "dll"}, {"plugin_x.script", "the plug-in's constants"}});
        ThrowingUi broken;
        broken.messageAnswers = {MsgResult::Yes}; // create the missing button file
        std::optional<testing_support::HeldLock> held;
        broken.meanwhile = [&] {
            if (c.locked) {
                held.emplace(dir / real, LOCK_EX);
            } else if (c.blocked) {
                std::filesystem::remove(dir / real);
                dir.Write(real + "/inside.txt", "in the way");
            }
        };
        const auto waitLimit = platform::SetSaveWaitLimit(std::chrono::milliseconds(300));
        EXPECT_FALSE(InstallPluginFiles(package).Installed);
        platform::SetSaveWaitLimit(waitLimit);
        held.reset();
        const std::vector<std::string> shown = broken.Messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], GetUiText(642, "plugin_x.btn"));
        if (c.link) {
            // The link was left as it is: nothing was written through it, so nothing is to put back.
            EXPECT_EQ(shown[1], GetUiText(628));
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "program/plugin_x.script"));
            continue;
        }
        if (!c.blocked) {
            EXPECT_EQ(shown[1], GetUiText(628));
            EXPECT_EQ(dir.Read("program/plugin_x.script"), "the constants of an earlier version");
            EXPECT_FALSE(dir.Exists("program/plugin_x"));
            continue;
        }
        // One box: no word of everything being back, and what is left with the system's reason,
        // named as the user knows it and, past the link, where it lies. A take-back is nothing the
        // user does again: after a wait nothing is advised.
        const std::string named =
            program + "/plugin_x.script" + (c.link ? ", which leads to " + dir / real : "");
        const std::string why = c.locked
                                    ? "Cannot write '" + dir / real +
                                          "': another program holds a lock on it. The file is left as it is."
                                    : "'" + dir / real + "' is a folder";
        EXPECT_EQ(shown[1], "ERROR: an unexpected error stopped the installation.\r\n"
                            "ERROR: cann't put these back as they were:\r\n\t" +
                                named + " (" + why + "): its old content is kept in " + program +
                                "/plugin_x/NOT_PUT_BACK/plugin_x.script");
        // The only copy of the user's file lies in the program folder under its own name, once the
        // installation is over.
        EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/plugin_x.script"),
                  "the constants of an earlier version");
    }
}

TEST_F(PluginInstall, TheFilesOfTheSlotNamesArePutBackTogetherOrNotAtAll) {
    std::map<std::string, std::string> before;
    for (const std::string& path :
         {dir / "merger/TR4Objects.dat", trle + "/objects.h", dir / "merger/objects.h"})
        platform::ReadFileBytes(path, before[path]);
    // After the rename the level-editor folder is no longer the user's to write to.
    const std::string left = AsAnotherUser([&] {
        std::vector<NotPutBack> items;
        {
            ChangeJournal journal;
            journal.KeepLeftFilesIn(program + "/plugin_x");
            if (!journal.KeepSlotNames() || !RenameObjectSlot(3, "SLOT_x")) return std::string("not renamed");
            chmod(trle.c_str(), 0555);
            items = journal.TakeBack().notPutBack;
        }
        std::string named;
        for (const NotPutBack& item : items) named += item.path + " in " + item.oldContent + "\n";
        return named;
    });
    chmod(trle.c_str(), 0755);
    // The old content is all that is left of each file: it lies in the plug-in's folder under the
    // file's name, numbered where two have one name, and outlasts the process that kept it.
    const std::string kept = program + "/plugin_x/NOT_PUT_BACK/";
    EXPECT_EQ(left, dir / "merger/TR4Objects.dat in " + kept + "TR4Objects.dat\n" + trle + "/objects.h in " +
                        kept + "objects.h\n" + dir / "merger/objects.h in " + kept + "objects (2).h\n");
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/TR4Objects.dat"),
              before[dir / "merger/TR4Objects.dat"]);
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/objects.h"), before[trle + "/objects.h"]);
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/objects (2).h"), before[dir / "merger/objects.h"]);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp_of_the_child"));
    // None of them put back: they still agree about the slot's name.
    std::vector<std::string> renamed = kSlots;
    renamed[3] = "SLOT_x";
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(renamed, "TAIL"));
    EXPECT_EQ(dir.Read("merger/objects.h"), dir.Read("trle/objects.h"));
    EXPECT_THAT(dir.Read("trle/objects.h"), HasSubstr("        SLOT_x,\r\n"));
}

// Another program saves a file that the installation copies a file over, after the step judged
// whose bytes it holds and while the copy waits for its lock: the copy does not land on a file it
// did not judge. That save stays, and the step fails naming the file.
TEST_F(PluginInstall, ACopyOverAFileAnotherProgramSavedSinceItWasJudgedIsRefused) {
    const std::string target = dir.Write("trle/x.dat", "the user's data");
    const std::string source = dir.Write("package/x.dat", "the plug-in's data");
    const FileStamp judged = StampOfFile(target);
    ChangeJournal journal;
    std::string why;
    {
        testing_support::OtherProgramSave other(target, "theirs");
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        why = KeepAndCopy(journal, source, target, &judged);
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_THAT(why, HasSubstr(target + " was changed by another program while the installation ran"));
    EXPECT_EQ(dir.Read("trle/x.dat"), "theirs");
    // The file as judged is copied over.
    const FileStamp now = StampOfFile(target);
    EXPECT_EQ(KeepAndCopy(journal, source, target, &now), "");
    EXPECT_EQ(dir.Read("trle/x.dat"), "the plug-in's data");
}

TEST_F(PluginInstall, ACopyTheReadOnlyPluginFolderCannotTakeIsKeptInTheProgramFolder) {
    dir.Write("trle/x.dat", "the user's data");
    dir.MakeFolder("program/plugin_x");
    // The plug-in folder and, after the change, the level-editor folder are not the user's to write to.
    const std::string left = AsAnotherUser([&] {
        std::vector<NotPutBack> items;
        {
            ChangeJournal journal;
            journal.KeepLeftFilesIn(program + "/plugin_x");
            if (!journal.Keep(trle + "/x.dat") ||
                !platform::WriteFileAtomic(trle + "/x.dat", "the plug-in's"))
                return std::string("not changed");
            chmod((program + "/plugin_x").c_str(), 0555);
            chmod(trle.c_str(), 0555);
            items = journal.TakeBack().notPutBack;
        }
        std::string named;
        for (const NotPutBack& item : items)
            named += item.path + " in " + item.oldContent + (item.temporary ? " (temporary)" : "") + "\n";
        return named;
    });
    chmod((program + "/plugin_x").c_str(), 0755);
    chmod(trle.c_str(), 0755);
    EXPECT_EQ(left, trle + "/x.dat in " + program + "/NOT_PUT_BACK/x.dat\n");
    EXPECT_EQ(dir.Read("program/NOT_PUT_BACK/x.dat"), "the user's data");
    // Beside it, what it belongs to and for which plug-in: the program folder's copies are several's.
    EXPECT_EQ(dir.Read("program/NOT_PUT_BACK/NOT_PUT_BACK.txt"), "x.dat\t" + trle + "/x.dat\tplugin_x\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp_of_the_child"));
}

// The box names each file as this system spells it, whatever spelling the log gave its folder.
TEST_F(PluginInstall, TheTakeBackBoxNamesEachFileAsThisSystemSpellsIt) {
    dir.Write("trle/sub/x.cfg", "the plug-in's config");
    dir.Write("outside/y.cfg", "the plug-in's config");
    std::filesystem::create_symlink("../../outside/y.cfg", dir / "trle/sub/y.cfg");
    const std::string kept = program + "/plugin_x/NOT_PUT_BACK/x.cfg";
    TakeBackResult left;
    left.notPutBack = {{trle + "\\sub\\x.cfg", kept, "Is a directory"},
                       {trle + "\\SUB\\y.cfg", "", "Permission denied"}};
    EXPECT_EQ(DescribeNotTakenBack(left), "ERROR: cann't put these back as they were:\r\n\t" + trle +
                                              "/sub/x.cfg (Is a directory): its old content is kept in " +
                                              kept + "\r\n\t" + trle + "/sub/y.cfg, which leads to " +
                                              dir / "outside/y.cfg" + " (Permission denied)");
}

TEST_F(PluginInstall, FaultyOrUnsafeActionsStopTheInstallationAndWriteNothingOutside) {
    dir.MakeFolder("outside");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "trle/link");
    const std::string outside = dir / "outside";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COPY#..\\extra.dat#$TRLE$", "the file to copy must be a plain file name"},
        {"COPY#" + outside + "/extra.dat#$TRLE$", "the file to copy must be a plain file name"},
        {"COPY#OLD_extra.dat#$TRLE$",
         "the file to copy is missing in plugin files. Not found: OLD_extra.dat"},
        {"COPY#missing.dat#$TRLE$", "the file to copy is missing in plugin files. Not found: missing.dat"},
        {"COPY#extra.dat#$TRLE$\\..\\outside", "the target folder must lie in the TRLE folder"},
        {"COPY#extra.dat#" + outside, "the target folder must lie in the TRLE folder"},
        {"COPY#extra.dat#$TRLE$/link", "the target folder must lie in the TRLE folder"},
        {"COPY#extra.dat#$TRLE$#again", "ERROR in COPY tag: wrong number of fields"},
        {"OBJ_RENAME#-1#NEW_NAME", "the slot number cann't be negative (-1)"},
        {"OBJ_RENAME#x1#NEW_NAME", "the second field is not a valid decimal number (x1)"},
        {"OBJ_RENAME#2#bad name;",
         "the new name must be a C identifier of 64 characters at most (bad name;)"},
        {"OBJ_RENAME#2#" + std::string(65, 'A'), "must be a C identifier"},
        {"OBJ_RENAME#6#NEW_NAME", "the slot number is too big"},
        {"OBJ_RENAME#2#A#B", "ERROR in OBJ_RENAME tag: wrong number of fields"},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        std::filesystem::remove_all(dir / "program");
        dir.MakeFolder("program");
        const std::string package = Package("package", Files("NAME#x\r\n" + line + "\r\n"));
        ui.shown.clear();
        EXPECT_FALSE(InstallPluginFiles(package).Installed);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_THAT(ui.Messages()[0],
                    HasSubstr("Error parsing plugin_x.btn file, scanning line: " + line + "\r\n"));
        EXPECT_THAT(ui.Messages()[0], HasSubstr(error));
        EXPECT_FALSE(dir.Exists("program/plugin_x/installation.log"));
        EXPECT_FALSE(dir.Exists("outside/extra.dat"));
        EXPECT_FALSE(dir.Exists("extra.dat"));
    }
    // A slot one below the member count (the closing member) is taken; the files say so.
    const std::string package = Package("package", Files("OBJ_RENAME#5#LAST_SLOT\r\n"));
    EXPECT_TRUE(InstallPluginFiles(package).Installed);
    EXPECT_EQ(Slots().back(), "LAST_SLOT");
}

// A sound line whose copy or rename the files refuse is no fault of the line: the box says that
// the installation or update stopped at it and why, never that the line cannot be parsed, and ends
// with what the user does: nothing has been installed, and no reason or advice is a save's (where a
// save makes its new content, another name, another folder), which an installation cannot follow.
// Nothing of the step stays.
TEST_F(PluginInstall, ALineTheFilesRefuseIsToldAsRefusedNotAsAFaultOfTheLine) {
    struct Case {
        std::string what;
        std::string line;
        std::function<void()> before; // after the package is made, before the step
        std::vector<std::string> why; // in the closing box, after the line
        bool update = false;          // the step is an update over an installation of the same line
        std::string earlier = {};     // lines of the button file before the line
        bool asAnotherUser = false;   // the step runs as a user who is not root
        // Another program holds a lock on trle/extra.dat through the step: the user lets the wait
        // for it run out, or stops it.
        std::optional<platform::FakeUi::WaitAnswer> heldAtTheWait = {};
    };
    const std::string nothingInstalled =
        "\r\nNothing has been installed: install the plugin again once the cause named here is gone.";
    const std::vector<Case> cases = {
        {"a target folder that is missing",
         "COPY#extra.dat#$TRLE$\\nosuchfolder",
         [] {},
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle + "/nosuchfolder",
          "its folder does not exist" + nothingInstalled}},
        {"a read-only objects.h",
         "OBJ_RENAME#3#BIG_BADDY",
         [this] { ASSERT_EQ(chmod((dir / "trle/objects.h").c_str(), 0444), 0); },
         {"ERROR trying to rename slot 3 as new name: BIG_BADDY" + nothingInstalled}},
        {"the plug-in's own file, made read-only, at an update",
         "COPY#extra.dat#$TRLE$",
         [this] { ASSERT_EQ(chmod((dir / "trle/extra.dat").c_str(), 0444), 0); },
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle + "\r\nERROR: Cannot write '" + trle +
          "/extra.dat': the file is read-only. Make the file writable (or ask its owner to)." +
          nothingInstalled},
         true},
        {"a target folder that takes no new file",
         "COPY#extra.dat#$TRLE$\\closed",
         [this] {
             dir.MakeFolder("trle/closed");
             ASSERT_EQ(chmod((dir / "trle/closed").c_str(), 0555), 0);
         },
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle + "/closed\r\nERROR: Cannot write '" +
          trle +
          "/closed/extra.dat': no file can be made in its folder (Permission denied). Make it a folder "
          "where you may make files (or ask its owner to)." +
          nothingInstalled},
         false,
         {},
         true},
        // After a wait, the advice is the installation's own, never a save's.
        {"the plug-in's own file, which another program holds a lock on past the wait, at an update",
         "COPY#extra.dat#$TRLE$",
         [] {},
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle + "\r\nERROR: Cannot write '" + trle +
          "/extra.dat': another program holds a lock on it. The file is left as it is; install the plugin "
          "again once that program has let go of it." +
          nothingInstalled},
         true,
         {},
         false,
         platform::FakeUi::WaitAnswer::LetRun},
        {"the plug-in's own file, which another program holds a lock on, the wait stopped, at an update",
         "COPY#extra.dat#$TRLE$",
         [] {},
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle + "\r\nERROR: Cannot write '" + trle +
          "/extra.dat': the wait was stopped while another program held a lock on it. The file is left "
          "as it is." +
          nothingInstalled},
         true,
         {},
         false,
         platform::FakeUi::WaitAnswer::Stop},
        // The user's files in both folders would need the one backup of their name.
        {"a file copied into two folders, the user's in both",
         "COPY#extra.dat#$TRLE$\\sub",
         [this] {
             dir.Write("trle/extra.dat", "the user's top");
             dir.Write("trle/sub/extra.dat", "the user's sub");
         },
         {"ERROR trying to copy file \"extra.dat\" to folder: " + trle +
          "/sub\r\nERROR: its original there cann't be kept: the backup OLD_extra.dat, the only one a file "
          "of "
          "that name has, keeps already the original of " +
          trle + "/extra.dat, over which the plugin copies its file too" + nothingInstalled},
         false,
         "COPY#extra.dat#$TRLE$\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"program", "trle"}) std::filesystem::remove_all(dir / folder);
        dir.MakeFolder("program");
        dir.Write("trle/objects.h", ObjectsH(kSlots));
        ReadObjectsH(dir / "trle/objects.h");
        State().Plugins.Table.Records.clear();
        std::filesystem::remove_all(dir / "package");
        auto files = Files("NAME#x\r\n" + c.earlier + c.line + "\r\n");
        const std::string package = Package("package", files);
        if (c.update) {
            ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
            std::erase_if(files, [](const auto& file) { return file.first == "extra.dat"; });
            files.push_back({"extra.dat", "plug-in data 2"});
            std::filesystem::remove_all(dir / "package");
            Package("package", files);
        }
        c.before();
        std::optional<testing_support::HeldLock> held;
        std::optional<std::chrono::milliseconds> waitLimit;
        if (c.heldAtTheWait) {
            held.emplace(dir / "trle/extra.dat", LOCK_EX);
            ui.waitAnswers = {*c.heldAtTheWait};
            waitLimit = platform::SetSaveWaitLimit(std::chrono::milliseconds(300));
        }
        const std::map<std::string, std::string> before = Snapshot();
        ui.shown.clear();
        ui.everyQuestion = MsgResult::Yes;
        // The box that ends the step.
        const auto install = [&] {
            EXPECT_FALSE(InstallPluginFiles(package).Installed);
            return ui.Messages().empty() ? std::string() : ui.Messages().back();
        };
        const std::string box = c.asAnotherUser ? AsAnotherUser(install) : install();
        ui.everyQuestion.reset();
        if (waitLimit) platform::SetSaveWaitLimit(*waitLimit);
        held.reset();
        std::filesystem::remove_all(dir / "tmp_of_the_child");
        EXPECT_EQ(Snapshot(), before);
        const std::string stopped = "ERROR: the installation of the plugin plugin_x stopped at this line of "
                                    "plugin_x.btn, which cann't be "
                                    "carried out: " +
                                    c.line + "\r\n";
        ASSERT_THAT(box, testing::StartsWith(stopped));
        for (const std::string& why : c.why) EXPECT_THAT(box, HasSubstr(why));
        EXPECT_THAT(box, testing::EndsWith(nothingInstalled)) << box;
        // No words of a faulty line, nor of a save; each path spelt as the system spells it.
        for (const char* unfit : {"Error parsing", "ERROR in", "another name", " save", "\\"})
            EXPECT_THAT(box.substr(stopped.size()), testing::Not(HasSubstr(unfit))) << box;
        for (const char* file : {"trle/objects.h", "trle/extra.dat"})
            if (dir.Exists(file))
                std::filesystem::permissions(dir / file, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
        if (dir.Exists("trle/closed")) chmod((dir / "trle/closed").c_str(), 0755);
    }
}

TEST_F(PluginInstall, AFileCopiedIntoTwoFoldersNeverSharesOneBackup) {
    // Which of the two files exist before the installation: the top one, the one in sub. The backup
    // goes back with the last line of its file's name: only the file in sub may have one.
    const std::vector<std::pair<bool, bool>> cases = {
        {true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& [top, sub] : cases) {
        SCOPED_TRACE(std::to_string(top) + std::to_string(sub));
        State().Plugins.Table.Records.clear();
        std::filesystem::remove_all(dir / "program");
        dir.MakeFolder("program");
        RemoveFile(dir / "trle/extra.dat");
        RemoveFile(dir / "trle/sub/extra.dat");
        if (top) dir.Write("trle/extra.dat", "user's top");
        if (sub) dir.Write("trle/sub/extra.dat", "user's sub");
        const std::string package =
            Package("package", Files("NAME#x\r\nCOPY#extra.dat#$TRLE$\r\nCOPY#extra.dat#$TRLE$\\sub\r\n"));
        ui.shown.clear();
        const bool installed = InstallPluginFiles(package).Installed;
        if (top) {
            // Refused whole: each file keeps its own content.
            EXPECT_FALSE(installed);
            EXPECT_THAT(ui.Messages(), testing::Contains(HasSubstr(
                                           "the backup OLD_extra.dat, the only one a file of that name "
                                           "has, keeps already the original of " +
                                           trle + "/extra.dat")));
        } else if (sub) {
            // The file in sub is kept as the backup, which the uninstall puts back there alone.
            ASSERT_TRUE(installed) << testing::PrintToString(ui.Messages());
            EXPECT_EQ(dir.Read("program/plugin_x/OLD_extra.dat"), "user's sub");
            std::vector<FileNotDeleted> left;
            EXPECT_TRUE(RemovePluginFiles("plugin_x", left)) << testing::PrintToString(ui.Messages());
        } else {
            // Nothing to keep: both are the plug-in's, also after a reinstall, and the uninstall
            // removes both.
            ASSERT_TRUE(installed);
            ASSERT_TRUE(LoadPluginRecord("plugin_x"));
            ui.messageAnswers = {MsgResult::Yes};
            EXPECT_TRUE(InstallPluginFiles(package).Installed) << testing::PrintToString(ui.Messages());
            EXPECT_FALSE(dir.Exists("program/plugin_x/OLD_extra.dat"));
            std::vector<FileNotDeleted> left;
            EXPECT_TRUE(RemovePluginFiles("plugin_x", left));
        }
        EXPECT_EQ(dir.Exists("trle/extra.dat") ? dir.Read("trle/extra.dat") : "", top ? "user's top" : "");
        EXPECT_EQ(dir.Exists("trle/sub/extra.dat") ? dir.Read("trle/sub/extra.dat") : "",
                  sub ? "user's sub" : "");
    }
}

TEST_F(PluginInstall, RenamingChecksEverythingBeforeWritingAnything) {
    const std::string header = dir.Read("trle/objects.h");
    // A count that runs past the end of the file.
    std::string damaged = MakeTr4ObjectNames(kSlots, "");
    damaged[0] = 9;
    dir.Write("merger/TR4Objects.dat", damaged);
    EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
    EXPECT_THAT(ui.Messages().back(), HasSubstr("ERROR: cann't read " + dir / "merger/TR4Objects.dat"));
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), damaged);
    EXPECT_EQ(dir.Read("trle/objects.h"), header);
    EXPECT_EQ(Slots()[1], "PISTOLS_ANIM");

    // One of the files cannot be written: none of them changes.
    const std::string names = MakeTr4ObjectNames(kSlots, "TAIL");
    dir.Write("merger/TR4Objects.dat", names);
    for (const bool readOnlyHeader : {true, false}) {
        SCOPED_TRACE(readOnlyHeader ? "read-only objects.h"
                                    : "a folder in the place of Wad Merger's objects.h");
        if (readOnlyHeader) {
            std::filesystem::permissions(dir / "trle/objects.h", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        } else {
            std::filesystem::permissions(dir / "trle/objects.h", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
            std::filesystem::remove(dir / "merger/objects.h");
            dir.MakeFolder("merger/objects.h");
        }
        EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
        EXPECT_THAT(ui.Messages().back(), HasSubstr("ERROR: cann't write the new slot name"));
        EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), names);
        EXPECT_EQ(dir.Read("trle/objects.h"), header);
        EXPECT_EQ(Slots()[1], "PISTOLS_ANIM");
    }

    // The missing pieces, each with its own text.
    dir.Write("merger/TR4Objects.dat", MakeTr4ObjectNames(kSlots, "TAIL"));
    dir.Write("trle/objects.h", "enum other { A };");
    EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
    EXPECT_EQ(ui.Messages().back(), GetUiText(624));
    std::filesystem::remove(dir / "trle/objects.h");
    EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
    EXPECT_EQ(ui.Messages().back(), GetUiText(623, trle + "/objects.h"));
    std::filesystem::remove(dir / "merger/TR4Objects.dat");
    EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
    EXPECT_EQ(ui.Messages().back(), GetUiText(621));
    dir.Write("merger/TR4Objects.dat", "");
    State().ObjectsEnums.clear();
    EXPECT_FALSE(RenameObjectSlot(1, "NEW_NAME"));
    EXPECT_EQ(ui.Messages().back(), GetUiText(622));
}

// Wad Merger's folder is taken from its user in the middle of a write of the three files,
// once all of them are in place and the copies of their old contents are about to go: the
// copies in that folder stay, and the user is told where.
TEST_F(PluginInstall, ARenameThatLeavesItsKeptCopiesStandsAndNamesThem) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take the folder from its user in the middle of the rename";
    ASSERT_NO_FATAL_FAILURE(GiveToWriter());
    int renames = 0;
    std::string skip;
    const ChildResult result = RunWithMergerClosed(
        [&](std::string& shown) {
            const bool renamed = RenameObjectSlot(3, "BIG_BADDY");
            shown = ShownMessages();
            return renamed;
        },
        [&](uint64_t nr) {
            if (IsRename(nr)) ++renames;
            return renames == 3 && IsUnlink(nr);
        },
        skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(result.ran);

    EXPECT_TRUE(result.ok) << result.error;
    std::vector<std::string> renamed = kSlots;
    renamed[3] = "BIG_BADDY";
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), MakeTr4ObjectNames(renamed, "TAIL"));
    for (const char* header : {"trle/objects.h", "merger/objects.h"})
        EXPECT_THAT(dir.Read(header), HasSubstr("        BIG_BADDY,\r\n")) << header;
    const std::vector<std::string> left = LeftInMerger();
    EXPECT_FALSE(left.empty());
    EXPECT_THAT(result.error, HasSubstr("slot 3 is renamed BIG_BADDY"));
    for (const std::string& name : left)
        EXPECT_THAT(result.error, HasSubstr(name)) << name << " is left in Wad Merger's folder";
}

// The same in the take-back of a failed installation, whose write puts the three files back.
TEST_F(PluginInstall, AFileTheTakeBackLeavesBesideTheSlotNamesIsNamed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take the folder from its user in the middle of the take-back";
    // The last action fails after the slot rename.
    const std::string package =
        Package("package", Files("NAME#x\r\nOBJ_RENAME#3#BIG_BADDY\r\nCOPY#missing.dat#$TRLE$\r\n"));
    const std::string tmp = dir.MakeFolder("tmp_of_the_child");
    ASSERT_NO_FATAL_FAILURE(GiveToWriter());
    const std::string names = dir.Read("merger/TR4Objects.dat");
    const std::string header = dir.Read("merger/objects.h");
    // The moment is known by the file of the slot names, the first of the three written: the
    // rename changes it, and the take-back's write has put it back (with the other two, which
    // come before any removal) when a removal begins.
    bool changed = false;
    std::string skip;
    const ChildResult result = RunWithMergerClosed(
        [&](std::string& shown) {
            setenv("TMPDIR", tmp.c_str(), 1);
            const bool installed = InstallPluginFiles(package).Installed;
            shown = ShownMessages();
            return installed;
        },
        [&](uint64_t nr) {
            if (!(IsRename(nr) || IsUnlink(nr))) return false;
            const bool asBefore = dir.Read("merger/TR4Objects.dat") == names;
            changed = changed || !asBefore;
            return changed && asBefore && IsUnlink(nr);
        },
        skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(result.ran);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(dir.Read("merger/TR4Objects.dat"), names);
    EXPECT_EQ(dir.Read("merger/objects.h"), header);
    EXPECT_EQ(dir.Read("trle/objects.h"), header);
    EXPECT_FALSE(dir.Exists("program/plugin_x"));
    const std::vector<std::string> left = LeftInMerger();
    EXPECT_FALSE(left.empty());
    EXPECT_THAT(result.error, HasSubstr("left over"));
    for (const std::string& name : left)
        EXPECT_THAT(result.error, HasSubstr(name)) << name << " is left in Wad Merger's folder";
}

TEST(Tr4ObjectNames, ReadsNamesAndKeepsTheRestAndRefusesWhatRunsPastTheEnd) {
    Tr4ObjectNames names;
    std::string error;
    ASSERT_TRUE(ParseTr4ObjectNames(MakeTr4ObjectNames({"A", "", "LONG_NAME"}, "rest\x01"), names, error));
    EXPECT_THAT(names.Names, ElementsAre("A", "", "LONG_NAME"));
    EXPECT_EQ(names.Tail, "rest\x01");
    const std::string good = MakeTr4ObjectNames({"AB"}, "");
    for (const std::string& bad :
         {std::string("\x01\x00", 2), std::string("\xFF\xFF\xFF\xFF", 4),
          std::string("\x02\x00\x00\x00", 4) + good.substr(4), good.substr(0, good.size() - 1),
          std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF", 8)}) {
        EXPECT_FALSE(ParseTr4ObjectNames(bad, names, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
