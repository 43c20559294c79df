// A file nothing shows to be a plug-in's is the user's: an installation, update or uninstall
// keeps it and names it, and what an uninstall keeps never brings the plug-in back.
#include "platform/atomic_file.h"
#include "shared/path_text.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugin_uninstall.h"
#include "tests/tavrel/plugins/plugin_fixture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavrel;
using namespace plugin_testing;
using platform::MsgResult;
using testing::HasSubstr;

namespace {

class PluginUsersFiles : public PluginFixture {
  protected:
    static std::string ReadAll(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
        return bytes;
    }

    // Makes the file an hour newer than the package's, so that the installation asks about it.
    void MakeNewer(const std::string& file) {
        std::filesystem::last_write_time(dir / file, std::filesystem::file_time_type::clock::now() +
                                                         std::chrono::hours(1));
    }

    // The kinds of file of the program folder named as the plug-in that a start lists or loads.
    const std::vector<std::string> kinds = {".btn", ".script", ".ocb"};

    // A package of the plug-in `name` (plugin_<letter>) with its dll and a file of each kind; where
    // `usersOwn`, the user has a newer file of each kind in the program folder already.
    std::string PackageOfEveryKind(const std::string& name, bool usersOwn) {
        std::vector<std::pair<std::string, std::string>> files = {{name + ".dll", "dll"}};
        for (const std::string& kind : kinds) {
            files.push_back(
                {name + kind, kind == ".btn" ? "NAME#" + name.substr(7) + "\r\n" : "the plug-in's " + kind});
            if (!usersOwn) continue;
            dir.Write("program/" + name + kind, "the user's " + kind);
            MakeNewer("program/" + name + kind);
        }
        return Package("package", files);
    }

    // Installs the package for a removal; for the removal from Tavrel only into a level-editor
    // folder that is gone by then.
    void InstallForRemoval(const std::string& package, bool tavrelOnly) {
        if (tavrelOnly) {
            dir.Write("trle_gone/objects.h", dir.Read("trle/objects.h"));
            State().Settings.CurrentTrleFolder.Set(dir / "trle_gone");
        }
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        if (tavrelOnly) {
            std::filesystem::remove_all(dir / "trle_gone");
            State().Settings.CurrentTrleFolder.Set(trle);
        }
    }

    // Installs plugin_y, whose button file copies extra.trg into the level-editor folder over the
    // user's newer one, which the user keeps with No at the question.
    void InstallKeepingTheUsersTriggers() {
        const std::string package =
            Package("package", {{"plugin_y.dll", "dll"},
                                {"plugin_y.btn", "NAME#y\r\nCOPY#extra.trg#$TRLE$\r\n"},
                                {"extra.trg", "the plug-in's triggers"}});
        dir.Write("trle/extra.trg", "the user's triggers");
        MakeNewer("trle/extra.trg");
        ui.messageAnswers = {MsgResult::No};
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    }

    // Uninstalls the plug-in, which must say it is done; the box that ends it.
    std::string Uninstall(const std::string& name) {
        std::vector<FileNotDeleted> left;
        std::vector<KeptOriginal> kept;
        EXPECT_TRUE(RemovePluginFiles(name, left, &kept)) << ShownMessages();
        for (const FileNotDeleted& file : left)
            EXPECT_FALSE(file.KeptCopies.empty()) << file.Path << ": " << file.Reason;
        return DescribeUninstallEnd(name, left, {}, kept);
    }

    // The file is in the plug-in folder's NOT_PUT_BACK with `content`, and the box names it with
    // the file it came from.
    void ExpectKept(const std::string& box, const std::string& name, const std::string& copy,
                    const std::string& from, const std::string& content) {
        SCOPED_TRACE(from);
        const std::string kept = "program/" + name + "/NOT_PUT_BACK/" + copy;
        EXPECT_EQ(dir.Read(kept), content);
        EXPECT_THAT(box, HasSubstr(dir / from));
        EXPECT_THAT(box, HasSubstr(dir / kept));
        bool indexed = false;
        for (const KeptCopy& listed : ListKeptCopies(dir / ("program/" + name + "/NOT_PUT_BACK"), name))
            indexed |= listed.Name == copy && listed.BelongsTo == dir / from;
        EXPECT_TRUE(indexed) << dir.Read("program/" + name + "/NOT_PUT_BACK/NOT_PUT_BACK.txt");
    }

    // A start after the uninstall lists no such plug-in and loads nothing of it.
    void ExpectNothingBringsItBack(const std::string& name) {
        LoadPluginTable();
        EXPECT_EQ(State().Plugins.Table.PluginCount(), 0);
        for (const std::string& file : ListPluginScriptFiles())
            EXPECT_THAT(file, testing::Not(HasSubstr(name))) << file;
        for (const char* kind : {".btn", ".script", ".ocb"})
            EXPECT_FALSE(dir.Exists("program/" + name + kind)) << kind;
    }
};

// The package carries only its dll and button file: the user's own files named as the plug-in are
// not its to delete.
TEST_F(PluginUsersFiles, AFileNamedAsThePluginThatThePackageLacksIsKeptAndNamed) {
    const std::string package = Package("package", {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y\r\n"}});
    const std::vector<std::string> users = {"program/plugin_y.script", "program/plugin_y.ocb",
                                            "trle/plugin_y.trg"};
    for (const std::string& file : users) dir.Write(file, "the user's " + file);
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    for (const std::string& file : users) EXPECT_EQ(dir.Read(file), "the user's " + file);
    const std::string box = Uninstall("plugin_y");
    for (const std::string& file : users)
        ExpectKept(box, "plugin_y", GetFileName(file), file, "the user's " + file);
    EXPECT_FALSE(dir.Exists("trle/plugin_y.dll"));
    ExpectNothingBringsItBack("plugin_y");
}

// The button file the installer offers for a package without one keeps the user's own as its
// backup; the uninstall gives it back where it lists no plug-in.
TEST_F(PluginUsersFiles, TheOfferedButtonFileKeepsTheUsersOwn) {
    const std::string package = Package("package", {{"plugin_y.dll", "dll"}});
    dir.Write("program/plugin_y.btn", "NAME#the user's buttons\r\n");
    ui.messageAnswers = {MsgResult::Yes};
    ui.inputAnswers = {"Mine"};
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    EXPECT_EQ(dir.Read("program/plugin_y.btn"), "NAME#Mine\r\n");
    EXPECT_EQ(dir.Read("program/plugin_y/OLD_plugin_y.btn"), "NAME#the user's buttons\r\n");
    EXPECT_THAT(dir.Read("program/plugin_y/installation.log"),
                HasSubstr("COPY#plugin_y.btn#" + program + "#"));
    const std::string box = Uninstall("plugin_y");
    ExpectKept(box, "plugin_y", "plugin_y.btn", "program/plugin_y.btn", "NAME#the user's buttons\r\n");
    ExpectNothingBringsItBack("plugin_y");
}

// Files the user put into the plug-in folder are kept apart, not deleted with it; one named as
// the index of the kept copies gets a name of its own beside it.
TEST_F(PluginUsersFiles, AFileTheUserPutIntoThePluginFolderIsKept) {
    const std::string package = Package(
        "package", {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y\r\n"}, {"readme.txt", "read me"}});
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    dir.Write("program/plugin_y/notes.txt", "the user's notes");
    dir.Write("program/plugin_y/NOT_PUT_BACK.txt", "the user's list");
    const std::string box = Uninstall("plugin_y");
    ExpectKept(box, "plugin_y", "notes.txt", "program/plugin_y/notes.txt", "the user's notes");
    ExpectKept(box, "plugin_y", "NOT_PUT_BACK (2).txt", "program/plugin_y/NOT_PUT_BACK.txt",
               "the user's list");
    // The package's own files go.
    for (const char* gone : {"readme.txt", "plugin_y.dll", "plugin_y.btn", "installation.log"})
        EXPECT_FALSE(dir.Exists(std::string("program/plugin_y/") + gone)) << gone;
}

// A file the user keeps at the question about a newer file is not written over by the button
// file's own COPY action in the same installation.
TEST_F(PluginUsersFiles, AFileKeptAtTheQuestionIsNotCopiedOverByAnAction) {
    ASSERT_NO_FATAL_FAILURE(InstallKeepingTheUsersTriggers());
    EXPECT_THAT(ui.Messages(),
                testing::ElementsAre(testing::StartsWith(GetUiText(617, "extra.trg") + "\r\n")));
    EXPECT_EQ(dir.Read("trle/extra.trg"), "the user's triggers");
    EXPECT_FALSE(dir.Exists("program/plugin_y/OLD_extra.trg"));
    EXPECT_THAT(dir.Read("program/plugin_y/installation.log"), HasSubstr("KEPT#extra.trg#$TRLE$"));
    Uninstall("plugin_y");
    EXPECT_EQ(dir.Read("trle/extra.trg"), "the user's triggers");
}

// The plug-in's files the user kept at the installation stay the user's, where they bring the
// plug-in back no more.
TEST_F(PluginUsersFiles, WhatTheUserKeptNeverBringsThePluginBack) {
    const std::string package = PackageOfEveryKind("plugin_y", true);
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    EXPECT_EQ(ui.Messages().size(), kinds.size()) << ShownMessages();
    const std::string box = Uninstall("plugin_y");
    for (const std::string& kind : kinds)
        ExpectKept(box, "plugin_y", "plugin_y" + kind, "program/plugin_y" + kind, "the user's " + kind);
    ExpectNothingBringsItBack("plugin_y");
}

// Yes at the question about a newer file of the program folder named as the plug-in says what the
// uninstall does with what that file held: it keeps it apart, where it brings the plug-in back no
// more, not in its place.
TEST_F(PluginUsersFiles, YesAboutAFileThatWouldBringThePluginBackSaysWhereTheUninstallKeepsIt) {
    const std::string package = PackageOfEveryKind("plugin_y", true);
    ui.everyQuestion = MsgResult::Yes;
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_EQ(ui.Messages().size(), kinds.size()) << ShownMessages();
    for (const std::string& question : ui.Messages()) {
        EXPECT_THAT(question, testing::Not(HasSubstr("puts back in its place"))) << question;
        EXPECT_THAT(question, HasSubstr("the uninstall of the plugin keeps it in " + program +
                                        "/plugin_y/NOT_PUT_BACK"))
            << question;
    }
    ui.everyQuestion.reset();
    const std::string box = Uninstall("plugin_y");
    for (const std::string& kind : kinds)
        ExpectKept(box, "plugin_y", "plugin_y" + kind, "program/plugin_y" + kind, "the user's " + kind);
    ExpectNothingBringsItBack("plugin_y");
}

// The uninstall's question about the user's edit of the constants file, placed over the user's own
// older one, says what becomes of both: kept apart, not put back where they would load the plug-in.
TEST_F(PluginUsersFiles, TheUninstallsQuestionAboutAFileThatWouldBringThePluginBackSaysWhereItKeepsIt) {
    dir.Write("program/plugin_y.script", "the user's original");
    std::filesystem::last_write_time(dir / "program/plugin_y.script",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string package =
        Package("package",
                {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y\r\n"}, {"plugin_y.script", "constants"}});
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_TRUE(ui.Messages().empty()) << ShownMessages();
    dir.Write("program/plugin_y.script", "the user's edit");
    ui.everyQuestion = MsgResult::Yes;
    const std::string box = Uninstall("plugin_y");
    ui.everyQuestion.reset();
    ASSERT_EQ(ui.Messages().size(), 1u) << ShownMessages();
    EXPECT_THAT(ui.Messages()[0],
                HasSubstr("a file of the program folder named as the plugin is deleted and "
                          "what was there before the plugin is kept there too, not put back"));
    ExpectKept(box, "plugin_y", "plugin_y.script", "program/plugin_y.script", "the user's edit");
    ExpectKept(box, "plugin_y", "plugin_y (2).script", "program/plugin_y.script", "the user's original");
    ExpectNothingBringsItBack("plugin_y");
}

// The user's edit of a file of the plug-in folder that the next version carries too is the user's:
// the update copies the package's file in and keeps the edit apart, named; the uninstall keeps it.
TEST_F(PluginUsersFiles, AnUpdateKeepsTheUsersEditOfAFileOfThePluginFolder) {
    const auto version = [this](const std::string& v) {
        return Package("package_" + v, {{"plugin_y.dll", "dll " + v},
                                        {"plugin_y.btn", "NAME#y\r\n"},
                                        {"settings.ini", "the settings of " + v}});
    };
    ASSERT_TRUE(InstallPluginFiles(version("v1")).Installed) << ShownMessages();
    dir.Write("program/plugin_y/settings.ini", "the user's settings");
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Yes};
    const InstallResult update = InstallPluginFiles(version("v2"));
    ASSERT_TRUE(update.Installed) << ShownMessages();
    EXPECT_EQ(dir.Read("program/plugin_y/settings.ini"), "the settings of v2");
    const std::string settings = dir / "program/plugin_y/settings.ini";
    std::string copy;
    for (const KeptOriginal& kept : update.KeptApart)
        if (kept.Target == settings) copy = kept.Copy;
    ASSERT_FALSE(copy.empty()) << "the update names no copy of the user's settings";
    EXPECT_THAT(copy, HasSubstr("/NOT_PUT_BACK/"));
    EXPECT_EQ(ReadAll(copy), "the user's settings");
    // The uninstall leaves the copy, and names it with its file.
    const std::string box = Uninstall("plugin_y");
    EXPECT_EQ(ReadAll(copy), "the user's settings");
    EXPECT_THAT(box, HasSubstr("settings.ini, the content of " + settings));
    EXPECT_FALSE(dir.Exists("program/plugin_y/settings.ini"));
}

// The plug-in's triggers, placed over the user's older ones and saved again by the user, kept at
// the update's question: the uninstall leaves them as they are, and does not undo their copy line
// (which would put the original back over them); the original is kept apart.
TEST_F(PluginUsersFiles, TheUninstallLeavesAFileKeptAtAnUpdateAndKeepsItsOriginal) {
    const std::string package = Package("package", {{"plugin_y.dll", "dll"},
                                                    {"plugin_y.btn", "NAME#y\r\n"},
                                                    {"plugin_y.trg", "the plug-in's triggers"}});
    dir.Write("trle/plugin_y.trg", "the user's original");
    std::filesystem::last_write_time(dir / "trle/plugin_y.trg",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_EQ(dir.Read("program/plugin_y/OLD_plugin_y.trg"), "the user's original");
    MakeNewer("trle/plugin_y.trg");
    ui.messageAnswers = {MsgResult::No};
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    ASSERT_THAT(ShownMessages(), HasSubstr(GetUiText(617, "plugin_y.trg")));
    ASSERT_THAT(dir.Read("program/plugin_y/installation.log"), HasSubstr("KEPT#plugin_y.trg#"))
        << ShownMessages();
    ui.shown.clear();
    ui.messageAnswers.clear();
    const std::string box = Uninstall("plugin_y");
    EXPECT_EQ(dir.Read("trle/plugin_y.trg"), "the plug-in's triggers") << ShownMessages();
    EXPECT_THAT(box, HasSubstr(dir / "trle/plugin_y.trg" + ": stays as it is, yours"));
    ExpectKept(box, "plugin_y", "plugin_y.trg", "trle/plugin_y.trg", "the user's original");
}

// The closing box of an uninstall names as the user's the file the user kept at the question, and
// the plug-in folder that stays for a folder the user made in it.
TEST_F(PluginUsersFiles, TheClosingBoxNamesWhatStaysTheUsers) {
    ASSERT_NO_FATAL_FAILURE(InstallKeepingTheUsersTriggers());
    // The user's own note, and a folder of the user's, in the plug-in folder.
    dir.Write("program/plugin_y/notes.txt", "the user's notes");
    dir.Write("program/plugin_y/mine/more.txt", "more of the user's");
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    ASSERT_TRUE(RemovePluginFiles("plugin_y", left, &kept)) << ShownMessages();
    const std::string box = DescribeUninstallEnd("plugin_y", left, {}, kept);
    EXPECT_EQ(dir.Read("trle/extra.trg"), "the user's triggers");
    EXPECT_THAT(box, HasSubstr(dir / "trle/extra.trg" + ": stays as it is, yours"));
    ExpectKept(box, "plugin_y", "notes.txt", "program/plugin_y/notes.txt", "the user's notes");
    EXPECT_EQ(dir.Read("program/plugin_y/mine/more.txt"), "more of the user's");
    EXPECT_THAT(box, HasSubstr("The folder " + dir / "program/plugin_y" + " stays for what is yours in it"));
    EXPECT_THAT(box, HasSubstr("mine"));
}

// The logs that list none of the plug-in folder's files: every log of earlier installations, with
// or without the sums of its COPY lines, and a folder an installation left without a log.
struct EarlierLog {
    const char* what;
    std::function<std::string(const std::string&)> make; // from the log of today; "" for none
    bool sums;                                           // its COPY lines keep their sums
};
const std::vector<EarlierLog> kEarlierLogs = {
    {"a log without its FILE lines", [](const std::string& log) { return WithoutFolderFiles(log); }, true},
    {"a log of COPY lines alone, without sums",
     [](const std::string&) { return std::string("COPY#x.dat#$TRLE$\r\n"); }, false},
    {"no log", [](const std::string&) { return std::string(); }, false},
};

// Under such a log, a file of the plug-in folder is the plug-in's only where something shows it: the
// uninstall keeps the user's own file and the user's remarks added to the package's readme. A COPY
// line's sum shows only the file that line copied: the user's own copy of the plug-in's data, under a
// name of the user's, is kept too.
TEST_F(PluginUsersFiles, UnderALogThatListsNoneOfTheFolderFilesTheUninstallKeepsTheUsersOnes) {
    for (const EarlierLog& earlier : kEarlierLogs) {
        SCOPED_TRACE(earlier.what);
        std::filesystem::remove_all(dir / "program");
        dir.MakeFolder("program");
        const std::string package = Package("package", {{"plugin_x.dll", "dll"},
                                                        {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"},
                                                        {"x.dat", "the plug-in's data"},
                                                        {"readme.txt", "read me\r\n"}});
        ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
        const std::string log = earlier.make(dir.Read("program/plugin_x/installation.log"));
        if (log.empty())
            std::filesystem::remove(dir / "program/plugin_x/installation.log");
        else
            dir.Write("program/plugin_x/installation.log", log);
        dir.Write("program/plugin_x/my_notes.txt", "the user's notes");
        dir.Write("program/plugin_x/readme.txt", "read me\r\nthe user's remarks\r\n");
        dir.Write("program/plugin_x/x_as_it_came.dat", "the plug-in's data");
        ui.everyQuestion = MsgResult::Yes;
        const std::string box = Uninstall("plugin_x");
        ui.everyQuestion.reset();
        ExpectKept(box, "plugin_x", "x_as_it_came.dat", "program/plugin_x/x_as_it_came.dat",
                   "the plug-in's data");
        ExpectKept(box, "plugin_x", "my_notes.txt", "program/plugin_x/my_notes.txt", "the user's notes");
        ExpectKept(box, "plugin_x", "readme.txt", "program/plugin_x/readme.txt",
                   "read me\r\nthe user's remarks\r\n");
        ExpectNothingBringsItBack("plugin_x");
    }
}

// The update keeps the user's edit of a file of the plug-in folder that the next version also
// carries, and names it; a file that holds the package's bytes, or what a line of the log records,
// is the plug-in's and is not kept.
TEST_F(PluginUsersFiles, UnderALogThatListsNoneOfTheFolderFilesTheUpdateKeepsTheUsersEdit) {
    for (const EarlierLog& earlier : kEarlierLogs) {
        SCOPED_TRACE(earlier.what);
        std::filesystem::remove_all(dir / "program");
        std::filesystem::remove(dir / "trle/x.dat");
        std::filesystem::remove(dir / "trle/plugin_x.dll");
        dir.MakeFolder("program");
        const std::vector<std::pair<std::string, std::string>> files = {
            {"plugin_x.dll", "dll"},
            {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"},
            {"readme.txt", "read me\r\n"}};
        std::vector<std::pair<std::string, std::string>> first = files;
        first.insert(first.end(), {{"settings.ini", "speed=1\r\n"}, {"x.dat", "data 1"}});
        ASSERT_TRUE(InstallPluginFiles(Package("package_1", first)).Installed) << ShownMessages();
        const std::string log = earlier.make(dir.Read("program/plugin_x/installation.log"));
        if (log.empty())
            std::filesystem::remove(dir / "program/plugin_x/installation.log");
        else
            dir.Write("program/plugin_x/installation.log", log);
        dir.Write("program/plugin_x/settings.ini", "speed=9\r\n");
        std::vector<std::pair<std::string, std::string>> next = files;
        next.insert(next.end(), {{"settings.ini", "speed=2\r\n"}, {"x.dat", "data 2"}});
        ui.shown.clear();
        ui.everyQuestion = MsgResult::Yes;
        const InstallResult result = InstallPluginFiles(Package("package_2", next));
        ui.everyQuestion.reset();
        ASSERT_TRUE(result.Installed) << ShownMessages();
        EXPECT_EQ(dir.Read("program/plugin_x/settings.ini"), "speed=2\r\n");
        const std::string kept = "program/plugin_x/NOT_PUT_BACK/";
        EXPECT_EQ(dir.Read(kept + "settings.ini"), "speed=9\r\n");
        std::string named;
        for (const KeptOriginal& file : result.KeptApart) named += DescribeKeptFile(file) + "\n";
        EXPECT_THAT(named, HasSubstr(dir / "program/plugin_x/settings.ini" + ": what it held is kept in " +
                                     dir / (kept + "settings.ini")));
        // The package's bytes show the readme; the sum of its COPY line, where the log has one, x.dat.
        EXPECT_FALSE(dir.Exists(kept + "readme.txt"));
        EXPECT_NE(dir.Exists(kept + "x.dat"), earlier.sums);
    }
}

// A link of the user's in a place of the plug-in's stays a link: no step writes through it or
// removes it, and the step names it. Here the user made the readme of the plug-in folder, a file the
// button file copies, and the plug-in's constants file links to files of their own outside.
TEST_F(PluginUsersFiles, NoStepWritesThroughALinkOfTheUsers) {
    const auto package = [this](const std::string& version) {
        return Package("package_" + version, {{"plugin_x.dll", "dll " + version},
                                              {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"},
                                              {"plugin_x.script", "constants " + version},
                                              {"x.dat", "data " + version},
                                              {"readme.txt", "read me " + version}});
    };
    ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
    const std::vector<std::string> links = {"program/plugin_x/readme.txt", "trle/x.dat",
                                            "program/plugin_x.script"};
    for (const std::string& link : links) {
        const std::string behind = "outside/" + GetFileName(link);
        dir.Write(behind, "the user's " + GetFileName(link));
        std::filesystem::remove(dir / link);
        std::filesystem::create_symlink(dir / behind, dir / link);
    }
    const auto expectLinksAsTheUserMadeThem = [&] {
        for (const std::string& link : links) {
            SCOPED_TRACE(link);
            std::error_code ec;
            EXPECT_EQ(std::filesystem::read_symlink(dir / link, ec).string(),
                      dir / ("outside/" + GetFileName(link)));
            EXPECT_EQ(dir.Read("outside/" + GetFileName(link)), "the user's " + GetFileName(link));
        }
    };
    ui.everyQuestion = MsgResult::Yes;
    const InstallResult update = InstallPluginFiles(package("2"));
    ASSERT_TRUE(update.Installed) << ShownMessages();
    expectLinksAsTheUserMadeThem();
    std::string named;
    for (const KeptOriginal& kept : update.KeptApart) named += DescribeKeptFile(kept) + "\n";
    for (const std::string& link : links)
        EXPECT_THAT(named, HasSubstr(dir / link + ": a link of yours to " +
                                     dir / ("outside/" + GetFileName(link)) + ", left as it is"));
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
    ui.everyQuestion.reset();
    // The link named as the plug-in is moved apart as it is, where no start follows it.
    std::filesystem::rename(dir / "program/plugin_x/NOT_PUT_BACK/plugin_x.script",
                            dir / "program/plugin_x.script");
    expectLinksAsTheUserMadeThem();
    // The link in the plug-in folder keeps it, named; the links elsewhere are named too.
    const std::string end = DescribeUninstallEnd("plugin_x", left, {}, kept);
    EXPECT_THAT(end, HasSubstr("readme.txt (a link to " + dir / "outside/readme.txt" + ")"));
    for (const char* link : {"trle/x.dat", "program/plugin_x.script"})
        EXPECT_THAT(end, HasSubstr(dir / link + ": a link of yours")) << link;
    EXPECT_THAT(end, testing::Not(HasSubstr("Remove them yourself")));
}

// A link of the user's under the plug-in's name in the program folder would list or load the plug-in
// again at the next start: the uninstall, and the removal from Tavrel only alike, move the link itself
// apart, as it is, and name it; what it leads to stays as it was. Where it cannot be moved, the removal
// changes nothing.
TEST_F(PluginUsersFiles, ALinkOfTheUsersThatWouldBringThePluginBackIsMovedApartAsItIs) {
    const std::string package = PackageOfEveryKind("plugin_x", false);
    for (const bool tavrelOnly : {false, true})
        for (const bool keepable : {false, true}) {
            SCOPED_TRACE(tavrelOnly ? "the removal from Tavrel only" : "the uninstall");
            SCOPED_TRACE(keepable ? "the link can be moved" : "no folder takes the link");
            ASSERT_NO_FATAL_FAILURE(InstallForRemoval(package, tavrelOnly));
            // An absolute link and relative ones: each is moved with the text the user gave it.
            std::map<std::string, std::string> texts;
            for (const std::string& kind : kinds) {
                const std::string link = "program/plugin_x" + kind;
                texts[kind] = kind == ".btn" ? dir / ("outside/x" + kind) : "../outside/x" + kind;
                dir.Write("outside/x" + kind, kind == ".btn" ? "NAME#the user's\r\n" : "the user's " + kind);
                std::filesystem::remove(dir / link);
                std::filesystem::create_symlink(texts[kind], dir / link);
            }
            if (!keepable)
                for (const char* blocked : {"program/plugin_x/NOT_PUT_BACK", "program/NOT_PUT_BACK"})
                    dir.Write(blocked, "a file where the kept copies would go");
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            ui.shown.clear();
            ui.everyQuestion = MsgResult::Yes;
            EXPECT_EQ(RemovePluginFiles("plugin_x", left, &kept), keepable) << ShownMessages();
            ui.everyQuestion.reset();
            for (const std::string& kind : kinds) {
                SCOPED_TRACE(kind);
                EXPECT_EQ(dir.Read("outside/x" + kind),
                          kind == ".btn" ? "NAME#the user's\r\n" : "the user's " + kind);
                const std::string link = "program/plugin_x" + kind;
                const std::string moved = "program/plugin_x/NOT_PUT_BACK/plugin_x" + kind;
                std::error_code ec;
                EXPECT_EQ(std::filesystem::read_symlink(dir / (keepable ? moved : link), ec).string(),
                          texts[kind]);
                EXPECT_EQ(std::filesystem::is_symlink(dir / (keepable ? link : moved), ec), false);
                if (!keepable) continue;
                EXPECT_THAT(DescribeUninstallEnd("plugin_x", left, {}, kept),
                            HasSubstr(dir / link + ": a link of yours to " + dir / ("outside/x" + kind) +
                                      ", moved as it is to " + dir / moved));
                // Nothing else is made of it: no copy of what it leads to.
                EXPECT_FALSE(dir.Exists("program/NOT_PUT_BACK/plugin_x" + kind));
            }
            if (!keepable) {
                ASSERT_FALSE(ui.Messages().empty());
                EXPECT_THAT(ui.Messages().back(), HasSubstr("Nothing has been removed"));
                EXPECT_THAT(
                    ui.Messages().back(),
                    HasSubstr("(it would bring the plugin back at the next start, and it is a link of yours, "
                              "which cann't be kept in "));
                EXPECT_TRUE(dir.Exists("program/plugin_x/installation.log"));
                EXPECT_TRUE(dir.Exists("program/plugin_x/plugin_x.dll"));
                for (const char* blocked : {"program/plugin_x/NOT_PUT_BACK", "program/NOT_PUT_BACK"})
                    std::filesystem::remove(dir / blocked);
                for (const std::string& kind : kinds)
                    std::filesystem::remove(dir / ("program/plugin_x" + kind));
                ui.everyQuestion = MsgResult::Yes;
                ASSERT_TRUE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
                ui.everyQuestion.reset();
                continue;
            }
            ExpectNothingBringsItBack("plugin_x");
            std::filesystem::remove_all(dir / "program/plugin_x");
        }
}

// Out of a program folder the user may not write to, a link of the user's cannot be moved: both
// removals refuse, and every file is as it was.
TEST_F(PluginUsersFiles, ALinkThatCannotLeaveAReadOnlyProgramFolderStopsTheRemovalBeforeAnyChange) {
    const std::string package = PackageOfEveryKind("plugin_x", false);
    for (const bool tavrelOnly : {false, true}) {
        SCOPED_TRACE(tavrelOnly ? "the removal from Tavrel only" : "the uninstall");
        ASSERT_NO_FATAL_FAILURE(InstallForRemoval(package, tavrelOnly));
        dir.Write("outside/x.btn", "NAME#the user's\r\n");
        std::filesystem::remove(dir / "program/plugin_x.btn");
        std::filesystem::create_symlink(dir / "outside/x.btn", dir / "program/plugin_x.btn");
        const auto files = [this] {
            std::map<std::string, std::string> found = Snapshot();
            std::erase_if(found,
                          [](const auto& entry) { return entry.first.starts_with("tmp_of_the_child"); });
            return found;
        };
        const std::map<std::string, std::string> before = files();
        ASSERT_EQ(chmod(program.c_str(), 0555), 0);
        const std::string shown = AsAnotherUser([&] {
            ui.everyQuestion = MsgResult::Yes;
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            const bool removed = RemovePluginFiles("plugin_x", left, &kept);
            return std::string(removed ? "removed\n" : "refused\n") + ShownMessages();
        });
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        EXPECT_THAT(shown, testing::StartsWith("refused")) << shown;
        EXPECT_THAT(shown,
                    HasSubstr(dir / "program/plugin_x.btn" +
                              " (it would bring the plugin back at the next start, and it is a link of "
                              "yours, which cann't be kept in "));
        EXPECT_EQ(files(), before);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "program/plugin_x.btn"));
        std::filesystem::remove(dir / "program/plugin_x.btn");
        ui.everyQuestion = MsgResult::Yes;
        std::vector<FileNotDeleted> left;
        ASSERT_TRUE(RemovePluginFiles("plugin_x", left)) << ShownMessages();
        ui.everyQuestion.reset();
        std::filesystem::remove_all(dir / "program/plugin_x");
    }
}

// A link of the user's at the name of a backup the installation makes is the user's: it is moved apart
// as it is, never written through, and the installation goes on.
TEST_F(PluginUsersFiles, ALinkOfTheUsersAtTheNameOfABackupIsMovedApart) {
    dir.Write("trle/x.dat", "the user's original");
    dir.Write("outside/old.dat", "the user's own");
    dir.MakeFolder("program/plugin_x");
    std::filesystem::create_symlink(dir / "outside/old.dat", dir / "program/plugin_x/OLD_x.dat");
    const std::string package = Package(
        "package",
        {{"plugin_x.dll", "dll"}, {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"}, {"x.dat", "data"}});
    ui.everyQuestion = MsgResult::Yes;
    const InstallResult installed = InstallPluginFiles(package);
    ui.everyQuestion.reset();
    ASSERT_TRUE(installed.Installed) << ShownMessages();
    EXPECT_EQ(dir.Read("outside/old.dat"), "the user's own");
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(dir / "program/plugin_x/NOT_PUT_BACK/OLD_x.dat", ec).string(),
              dir / "outside/old.dat");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "program/plugin_x/OLD_x.dat"));
    std::string named;
    for (const KeptOriginal& kept : installed.KeptApart) named += DescribeKeptFile(kept) + "\n";
    EXPECT_THAT(named,
                HasSubstr(dir / "program/plugin_x/OLD_x.dat: a link of yours to " + dir / "outside/old.dat"));
    EXPECT_EQ(dir.Read("trle/x.dat"), "data");
    Uninstall("plugin_x");
    EXPECT_EQ(dir.Read("trle/x.dat"), "the user's original");
    EXPECT_EQ(dir.Read("outside/old.dat"), "the user's own");
}

// A folder of kept copies that is a link of the user's takes no copy: it goes to the program
// folder's own instead, and nothing is written outside.
TEST_F(PluginUsersFiles, AFolderOfKeptCopiesThatIsALinkTakesNoCopy) {
    const std::string package = Package(
        "package",
        {{"plugin_x.dll", "dll"}, {"plugin_x.btn", "NAME#x\r\n"}, {"notes.txt", "the plug-in's notes"}});
    ASSERT_TRUE(InstallPluginFiles(package).Installed) << ShownMessages();
    dir.Write("program/plugin_x/notes.txt", "the user's notes");
    dir.MakeFolder("outside/kept");
    std::filesystem::create_symlink(dir / "outside/kept", dir / "program/plugin_x/NOT_PUT_BACK");
    std::vector<FileNotDeleted> left;
    std::vector<KeptOriginal> kept;
    ui.everyQuestion = MsgResult::No;
    EXPECT_TRUE(RemovePluginFiles("plugin_x", left, &kept)) << ShownMessages();
    ui.everyQuestion.reset();
    const std::string box = DescribeUninstallEnd("plugin_x", left, {}, kept);
    EXPECT_THAT(box, HasSubstr("NOT_PUT_BACK (a link to " + dir / "outside/kept" + ")"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside/kept"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "program/plugin_x/NOT_PUT_BACK"));
    EXPECT_EQ(dir.Read("program/NOT_PUT_BACK/notes.txt"), "the user's notes");
    EXPECT_THAT(box, HasSubstr(dir / "program/NOT_PUT_BACK/notes.txt"));
}

} // namespace

// A file of the user's with a second name (a hard link, in a folder of the user's outside the three or
// beside it) is written by no step through that name: the installation, the update and the uninstall
// replace the name in the plug-in's place alone, and the other name keeps what it holds. The user
// names the original before the installation, or the plug-in's file once it is placed.
TEST_F(PluginUsersFiles, NoStepWritesThroughASecondNameOfAFile) {
    const auto package = [this](const std::string& version) {
        return Package("package_" + version, {{"plugin_x.dll", "dll " + version},
                                              {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"},
                                              {"plugin_x.script", "constants " + version},
                                              {"x.dat", "data " + version}});
    };
    for (const char* place : {"trle/x.dat", "program/plugin_x.script"})
        for (const char* twin : {"outside/twin", "trle/sub/twin"})
            for (const bool afterInstallation : {false, true}) {
                // Only the level-editor folder's file is the user's before the installation.
                if (!afterInstallation && std::string(place) != "trle/x.dat") continue;
                SCOPED_TRACE(std::string(place) + " named " + twin +
                             (afterInstallation ? " after the installation" : " before it"));
                dir.MakeFolder("outside");
                dir.MakeFolder("trle/sub");
                dir.Write("trle/x.dat", "the user's original");
                const auto name = [&] { ASSERT_EQ(link((dir / place).c_str(), (dir / twin).c_str()), 0); };
                if (!afterInstallation) name();
                ui.everyQuestion = MsgResult::Yes;
                ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
                const std::string held = afterInstallation ? dir.Read(place) : "the user's original";
                if (afterInstallation) name();
                EXPECT_EQ(dir.Read(twin), held);
                ASSERT_TRUE(InstallPluginFiles(package("2")).Installed) << ShownMessages();
                EXPECT_EQ(dir.Read(twin), held);
                EXPECT_EQ(dir.Read(place), std::string(place) == "trle/x.dat" ? "data 2" : "constants 2");
                Uninstall("plugin_x");
                ui.everyQuestion.reset();
                EXPECT_EQ(dir.Read(twin), held);
                EXPECT_EQ(dir.Read("trle/x.dat"), "the user's original");
                std::filesystem::remove_all(dir / "outside");
                std::filesystem::remove_all(dir / "trle/sub");
                std::filesystem::remove(dir / "trle/x.dat");
            }
}

// A link of the user's where the plug-in copies a file, to a file of the user's or to nothing, is
// kept at the installation and named by every step that leaves it: the update and the uninstall too.
TEST_F(PluginUsersFiles, ALinkOfTheUsersKeptAtTheInstallationIsNamedByEveryStep) {
    const auto package = [this](const std::string& version) {
        return Package("package_" + version, {{"plugin_x.dll", "dll " + version},
                                              {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\n"},
                                              {"x.dat", "data " + version}});
    };
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file of the user's");
        dir.MakeFolder("outside");
        if (!dangling) dir.Write("outside/x.dat", "the user's own");
        std::filesystem::create_symlink(dir / "outside/x.dat", dir / "trle/x.dat");
        const std::string named = dir / "trle/x.dat" + ": a link of yours to " + dir / "outside/x.dat";
        const auto box = [](const InstallResult& result) {
            std::string text;
            for (const KeptOriginal& kept : result.KeptApart) text += DescribeKeptFile(kept) + "\n";
            return text;
        };
        ui.everyQuestion = MsgResult::Yes;
        const InstallResult installed = InstallPluginFiles(package("1"));
        ASSERT_TRUE(installed.Installed) << ShownMessages();
        EXPECT_THAT(box(installed), HasSubstr(named));
        const InstallResult updated = InstallPluginFiles(package("2"));
        ASSERT_TRUE(updated.Installed) << ShownMessages();
        EXPECT_THAT(box(updated), HasSubstr(named));
        EXPECT_THAT(Uninstall("plugin_x"), HasSubstr(named));
        ui.everyQuestion.reset();
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink(dir / "trle/x.dat", ec), dir / "outside/x.dat");
        if (!dangling) {
            EXPECT_EQ(dir.Read("outside/x.dat"), "the user's own");
        }
        std::filesystem::remove(dir / "trle/x.dat");
        std::filesystem::remove_all(dir / "outside");
    }
}

// What the user leaves in the plug-in folder (a link, a folder) keeps the folder after the uninstall
// and after the removal from Tavrel only: the box says the folder stays for what is the user's, never
// asks to try again what only the user can undo, and names nothing of it as the plug-in's.
TEST_F(PluginUsersFiles, WhatOnlyTheUsersThingsKeepInThePluginFolderIsNamedAsTheirs) {
    struct Case {
        const char* what;
        std::function<void()> leave; // what the user leaves in the plug-in folder
        const char* named;           // how the box names it
    };
    const std::vector<Case> cases = {
        {"a link of the user's",
         [this] {
             dir.Write("outside/mine.txt", "the user's");
             std::filesystem::create_symlink(dir / "outside/mine.txt", dir / "program/plugin_y/mine.txt");
         },
         "mine.txt (a link to "},
        {"a dangling link of the user's",
         [this] {
             std::filesystem::create_symlink(dir / "outside/none.txt", dir / "program/plugin_y/mine.txt");
         },
         "mine.txt (a link to "},
        {"a link of the user's to a folder",
         [this] {
             dir.Write("outside/sub/more.txt", "more");
             std::filesystem::create_symlink(dir / "outside/sub", dir / "program/plugin_y/mine");
         },
         "mine (a link to "},
        {"a folder of the user's", [this] { dir.Write("program/plugin_y/mine/more.txt", "more"); },
         "mine (a folder)"},
    };
    const std::string again = GetUiText(645, "plugin_y", program, "\x01");
    const std::string askedAgain = again.substr(0, again.find('\x01'));
    for (const bool tavrelOnly : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tavrelOnly ? ", removed from Tavrel only" : ", uninstalled"));
            std::filesystem::remove_all(dir / "program");
            std::filesystem::remove_all(dir / "outside");
            dir.MakeFolder("program");
            const std::string package = Package(
                "package", {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y\r\n"}, {"readme.txt", "r"}});
            ASSERT_NO_FATAL_FAILURE(InstallForRemoval(package, tavrelOnly));
            c.leave();
            ui.shown.clear();
            ui.everyQuestion = MsgResult::Yes;
            std::vector<FileNotDeleted> left;
            std::vector<KeptOriginal> kept;
            ASSERT_TRUE(RemovePluginFiles("plugin_y", left, &kept)) << ShownMessages();
            ui.everyQuestion.reset();
            EXPECT_THAT(ShownMessages(), testing::Not(HasSubstr(askedAgain))) << ShownMessages();
            const std::string box = DescribeUninstallEnd("plugin_y", left, {}, kept);
            EXPECT_THAT(
                box, HasSubstr("The folder " + dir / "program/plugin_y" + " stays for what is yours in it"));
            EXPECT_THAT(box, HasSubstr(c.named));
            EXPECT_THAT(box, testing::Not(HasSubstr("files of the plugin"))) << box;
            EXPECT_TRUE(dir.Exists("program/plugin_y"));
            EXPECT_FALSE(dir.Exists("program/plugin_y/readme.txt"));
        }
}

// A link of the user's where the plug-in placed a file is not called a file changed since the
// installation, nor said to be copied over or deleted: it loses nothing at Yes, so alone it is asked
// about by no step; beside a file really changed the question names it apart, as left as it is.
TEST_F(PluginUsersFiles, TheQuestionsNameALinkOfTheUsersAsLeftAsItIs) {
    const auto package = [this](const std::string& version) {
        return Package("package_" + version,
                       {{"plugin_x.dll", "dll"},
                        {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\nCOPY#y.dat#$TRLE$\r\n"},
                        {"x.dat", "data x " + version},
                        {"y.dat", "data y " + version}});
    };
    for (const bool update : {true, false})
        for (const bool alsoAFile : {false, true}) {
            SCOPED_TRACE(std::string(update ? "the update" : "the uninstall") +
                         (alsoAFile ? ", beside a changed file" : ", alone"));
            std::filesystem::remove_all(dir / "program");
            std::filesystem::remove_all(dir / "outside");
            for (const char* file : {"trle/x.dat", "trle/y.dat", "trle/plugin_x.dll"})
                std::filesystem::remove(dir / file);
            dir.MakeFolder("program");
            ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
            dir.Write("outside/x.dat", "the user's x");
            std::filesystem::remove(dir / "trle/x.dat");
            std::filesystem::create_symlink(dir / "outside/x.dat", dir / "trle/x.dat");
            if (alsoAFile) dir.Write("trle/y.dat", "the user's edit of y");
            ui.shown.clear();
            ui.everyQuestion = MsgResult::Yes;
            if (update) {
                ASSERT_TRUE(InstallPluginFiles(package("2")).Installed) << ShownMessages();
            } else {
                std::vector<FileNotDeleted> left;
                ASSERT_TRUE(RemovePluginFiles("plugin_x", left)) << ShownMessages();
            }
            ui.everyQuestion.reset();
            EXPECT_EQ(dir.Read("outside/x.dat"), "the user's x");
            EXPECT_TRUE(std::filesystem::is_symlink(dir / "trle/x.dat"));
            if (!alsoAFile) {
                EXPECT_THAT(ShownMessages(), testing::Not(HasSubstr("x.dat"))) << ShownMessages();
                continue;
            }
            ASSERT_FALSE(ui.shown.empty());
            const std::string question = ui.shown[0].text;
            EXPECT_THAT(question,
                        HasSubstr("These files were changed after the plugin plugin_x was installed:\r\n\t" +
                                  dir / "trle/y.dat" + "\r\n"));
            EXPECT_THAT(question,
                        HasSubstr(std::string("These are links of yours, which the ") +
                                  (update ? "update" : "uninstall") + " leaves as they are:\r\n\t" +
                                  dir / "trle/x.dat" + ", a link of yours to " + dir / "outside/x.dat"));
            // Named once, as a link.
            EXPECT_EQ(question.find("trle/x.dat"), question.rfind("trle/x.dat")) << question;
        }
}

// The box after an installation says what it did with each file of the user's: a link is left as it
// is, with nothing copied over it, and the plug-in's own file is therefore not in place there; only
// a file it really copied over is said to be copied over.
TEST_F(PluginUsersFiles, TheInstallationsBoxSaysALinkWasLeftAndThePluginsFileIsNotInPlace) {
    dir.Write("outside/x.dat", "the user's x");
    std::filesystem::create_symlink(dir / "outside/x.dat", dir / "trle/x.dat");
    dir.Write("program/plugin_x/y.dat", "the user's y");
    const InstallResult result = InstallPluginFiles(
        Package("package", {{"plugin_x.dll", "dll"},
                            {"plugin_x.btn", "NAME#x\r\nCOPY#x.dat#$TRLE$\r\nCOPY#y.dat#$TRLE$\r\n"},
                            {"x.dat", "data x"},
                            {"y.dat", "data y"}}));
    ASSERT_TRUE(result.Installed) << ShownMessages();
    EXPECT_EQ(dir.Read("outside/x.dat"), "the user's x");
    EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/y.dat"), "the user's y");
    const std::string box = DescribeKeptAtInstallation("plugin_x", result.KeptApart);
    EXPECT_THAT(box, HasSubstr("These are links of yours, left as they are: nothing was copied over them nor "
                               "through them, so the plugin's own file is not in place there:\r\n\t" +
                               dir / "trle/x.dat" + ": a link of yours"));
    // The user's y.dat of the plug-in folder is named under what was copied over; x.dat only as a link.
    const size_t copiedOver = box.find("copied over these files");
    const size_t links = box.find("These are links of yours");
    ASSERT_NE(copiedOver, std::string::npos) << box;
    EXPECT_LT(copiedOver, box.find(dir / "program/plugin_x/y.dat")) << box;
    EXPECT_LT(box.find(dir / "program/plugin_x/y.dat"), links) << box;
    EXPECT_EQ(box.find(dir / "trle/x.dat"), box.rfind(dir / "trle/x.dat")) << box;
}

// Under a log that lists none of the plug-in folder's files, the boxes of the update and of the
// uninstall say that nothing shows whether the files they kept were the plug-in's; a file the log's
// sum shows the user changed is named apart, as not the plug-in's. So is the plug-in's own file
// placed by its name (its dll), which only the folder's files show to be its own: the uninstall after
// the update puts back what it held, and names it, as a file of the plug-in's name that stays, and
// the folder that keeps what it could not put back. Its button file, which would list the plug-in
// again, it keeps there instead, named as a file of the plug-in's name that nothing shows whose it is.
TEST_F(PluginUsersFiles, UnderALogThatListsNoneOfTheFolderFilesTheBoxesSayNothingShowsWhoseTheyAre) {
    const auto button = [](const std::string& version) {
        return "NAME#x " + version + "\r\nCOPY#x.dat#$TRLE$\r\n";
    };
    const auto package = [this, &button](const std::string& version) {
        return Package("package_" + version, {{"plugin_x.dll", "dll " + version},
                                              {"plugin_x.btn", button(version)},
                                              {"x.dat", "data"},
                                              {"readme.txt", "read me " + version}});
    };
    for (const bool update : {true, false})
        for (size_t k = 0; k < 2; ++k) {
            const EarlierLog& earlier = kEarlierLogs[k];
            SCOPED_TRACE(std::string(update ? "the update, " : "the uninstall, ") + earlier.what);
            std::filesystem::remove_all(dir / "program");
            for (const char* file : {"trle/x.dat", "trle/plugin_x.dll"}) std::filesystem::remove(dir / file);
            dir.MakeFolder("program");
            ASSERT_TRUE(InstallPluginFiles(package("1")).Installed) << ShownMessages();
            dir.Write("program/plugin_x/installation.log",
                      earlier.make(dir.Read("program/plugin_x/installation.log")));
            dir.Write("program/plugin_x/x.dat", "the user's edit");
            ui.everyQuestion = MsgResult::Yes;
            std::string box;
            if (update) {
                const InstallResult result = InstallPluginFiles(package("2"));
                ASSERT_TRUE(result.Installed) << ShownMessages();
                box = DescribeKeptAtInstallation("plugin_x", result.KeptApart);
            } else {
                box = Uninstall("plugin_x");
            }
            ui.everyQuestion.reset();
            const size_t nothingShows =
                box.find("Nothing shows whether these files still held the plugin plugin_x's own files: the "
                         "record of its earlier installation lists none of the files of its folder.");
            ASSERT_NE(nothingShows, std::string::npos) << box;
            EXPECT_GT(box.find(dir / "program/plugin_x/readme.txt"), nothingShows) << box;
            // The sum of the COPY line shows the user's edit; without it nothing does.
            const size_t edit = box.find(dir / "program/plugin_x/x.dat");
            ASSERT_NE(edit, std::string::npos) << box;
            EXPECT_EQ(edit < nothingShows, earlier.sums) << box;
            if (!update) continue;
            EXPECT_GT(
                box.find(dir / "trle/plugin_x.dll: what it held is kept in " +
                         dir /
                             "program/plugin_x/OLD_plugin_x.dll, which the uninstall of the plugin puts back "
                             "in its place"),
                nothingShows)
                << box;
            const std::string end = Uninstall("plugin_x");
            EXPECT_EQ(dir.Read("trle/plugin_x.dll"), "dll 1");
            EXPECT_THAT(end,
                        HasSubstr("These files are named as the plugin plugin_x, and stay: what they held "
                                  "before its files were copied over them is put back in them. Nothing "
                                  "shows whether that is a file of an earlier version of the plugin or "
                                  "yours; one of the plugin is still used where it stands, so delete it "
                                  "if it is the plugin's:\r\n\t" +
                                  dir / "trle/plugin_x.dll" +
                                  ": put back as it was before the plugin's file was copied over it"))
                << end;
            EXPECT_THAT(end, HasSubstr("These files are named as the plugin plugin_x: what they held before "
                                       "its files were copied over them is kept for you. Nothing shows "
                                       "whether that is a file of an earlier version of the plugin or yours:"
                                       "\r\n\t" +
                                       dir / "program/plugin_x.btn" + ": what it held is kept in " +
                                       dir / "program/plugin_x/NOT_PUT_BACK/plugin_x (2).btn"))
                << end;
            EXPECT_EQ(dir.Read("program/plugin_x/NOT_PUT_BACK/plugin_x (2).btn"), button("1"));
            // Nothing calls a file of the plug-in the user's.
            EXPECT_THAT(end, testing::Not(HasSubstr("not the plugin"))) << end;
            EXPECT_THAT(end, testing::Not(HasSubstr("of yours"))) << end;
            EXPECT_TRUE(dir.Exists("program/plugin_x/NOT_PUT_BACK"));
            EXPECT_THAT(end, HasSubstr("The folder " + dir / "program/plugin_x/NOT_PUT_BACK" + " stays"))
                << end;
        }
}

// The user's own file named as the index of the kept copies is never said to be a copy kept for the
// user; the index then kept beside it is named, as the list of what each copy belongs to.
TEST_F(PluginUsersFiles, TheClosingBoxTellsTheUsersOwnListFromTheIndexBesideIt) {
    ASSERT_TRUE(
        InstallPluginFiles(Package("package", {{"plugin_y.dll", "dll"}, {"plugin_y.btn", "NAME#y\r\n"}}))
            .Installed)
        << ShownMessages();
    dir.Write("program/plugin_y/NOT_PUT_BACK/NOT_PUT_BACK.txt", "my own list");
    dir.Write("program/plugin_y/notes.txt", "the user's notes");
    const std::string box = Uninstall("plugin_y");
    EXPECT_EQ(dir.Read("program/plugin_y/NOT_PUT_BACK/NOT_PUT_BACK.txt"), "my own list");
    EXPECT_THAT(box, testing::Not(HasSubstr("\tNOT_PUT_BACK.txt"))) << box;
    EXPECT_THAT(box, HasSubstr("Your own file NOT_PUT_BACK.txt in it stays as it is; which file each copy "
                               "belongs to is listed in " +
                               dir / "program/plugin_y/NOT_PUT_BACK/NOT_PUT_BACK_TAVREL.txt"))
        << box;
}

// The offer of a button file for a package without one, where the user's own button file of the
// plug-in's name stands in the program folder: it says a restart lists the plug-in through that file
// whatever the answer, and what Yes does with it; No, the default, leaves it as it is, and a start
// lists the plug-in. A link of the user's there, which no start follows, is said to be left as it is.
TEST_F(PluginUsersFiles, TheOfferOfAButtonFileOverTheUsersOwnSaysThePluginStaysListed) {
    const std::string offer =
        "The plugin has no button file ~1.\r\nCreate one?\r\nNo: not listed after a restart.";
    UiTexts()[642] = offer;
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link of the user's" : "a file of the user's");
        std::filesystem::remove_all(dir / "program");
        std::filesystem::remove_all(dir / "outside");
        std::filesystem::remove(dir / "trle/plugin_y.dll");
        dir.MakeFolder("program");
        State().Plugins.Table.Records.clear();
        if (link) {
            dir.Write("outside/buttons.btn", "NAME#mine\r\n");
            std::filesystem::create_symlink(dir / "outside/buttons.btn", dir / "program/plugin_y.btn");
        } else {
            dir.Write("program/plugin_y.btn", "NAME#mine\r\n");
        }
        ui.shown.clear();
        // Enter: the default answer.
        ASSERT_TRUE(InstallPluginFiles(Package("package", {{"plugin_y.dll", "dll"}})).Installed)
            << ShownMessages();
        ASSERT_GE(ui.shown.size(), 1u) << ShownMessages();
        const std::string question = ui.shown[0].text;
        if (link) {
            EXPECT_THAT(question,
                        HasSubstr(GetUiText(642, "plugin_y.btn") + "\r\nYour own link " +
                                  dir / "program/plugin_y.btn" +
                                  " stands where its button file goes in the program folder: a start "
                                  "does not follow it, and the installation leaves it as it is"));
        } else {
            EXPECT_THAT(question, testing::Not(HasSubstr("not listed after a restart")));
            EXPECT_THAT(question,
                        testing::StartsWith("The plugin has no button file plugin_y.btn.\r\nYour own file " +
                                            dir / "program/plugin_y.btn" +
                                            " stands where its button file goes: a restart lists the "
                                            "plugin through it"));
            EXPECT_THAT(question, HasSubstr("\r\nCreate one? Yes keeps what it holds as the backup " +
                                            dir / "program/plugin_y/OLD_plugin_y.btn"));
        }
        // Yes would replace the user's file: No is the default then; Yes leaves a link as it is.
        EXPECT_EQ(dir.Exists("program/plugin_y/plugin_y.btn"), link);
        EXPECT_FALSE(dir.Exists("program/plugin_y/OLD_plugin_y.btn"));
        EXPECT_EQ(dir.Read("program/plugin_y.btn"), "NAME#mine\r\n");
        LoadPluginTable();
        EXPECT_EQ(State().Plugins.Table.PluginCount(), link ? 0 : 1);
    }
}
