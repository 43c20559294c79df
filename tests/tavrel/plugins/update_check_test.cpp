#include "tavrel/plugins/update_check.h"

#include "platform/paths.h"
#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/dialog_showwarnings.h"
#include "tavrel/plugins/folder_paths_record.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_archives.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

using namespace tavrel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::LoopbackHttpServer;
using testing_support::ZipBytes;
using Kind = platform::RecordingLauncher::Call::Kind;

namespace {

// Builds an information file with CR LF line ends and UPDATE label 12. NEWS holds a backslash and
// n as two characters, which the tab shows as CR LF ("New triggers.\r\nFaster builds."), and
// `extra`, such as a STATUS line, follows the FILE line.
std::string Info(std::string_view dll, std::string_view program, std::string_view file,
                 std::string_view extra = {}) {
    return "UPDATE|12\r\nDLL|" + std::string(dll) + "\r\nVELQUIN|" + std::string(program) +
           "\r\nNEWS|New triggers.\\nFaster builds.\r\nFILE|" + std::string(file) + "\r\n" +
           std::string(extra);
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    // Members are built before this body runs, so world, desktopFolder, server and the window
    // already exist. The desktop variable is saved here so the destructor can put it back.
    UpdateCheckTest() {
        const char* desktop = getenv("XDG_DESKTOP_DIR");
        hadDesktop_ = desktop != nullptr;
        if (hadDesktop_) savedDesktop_ = desktop;
        setenv("XDG_DESKTOP_DIR", desktopFolder.c_str(), 1);
        // Resized to 700 so that index 654 exists. In these texts ~1 and ~2 are filled in by the
        // tab, as in "Ready in <folder>: run Zarnak_Installer.exe".
        UiTexts().resize(700);
        UiTexts()[301] = "Current versions.";
        UiTexts()[302] = "Update now?";
        UiTexts()[629] = "Cannot unpack ~1";
        UiTexts()[630] = "Ready in ~1: run ~2";
        UiTexts()[635] = "Cannot copy ~1";
        UiTexts()[641] = "Held back.";
        UiTexts()[646] = "Not an update: ~1";
        UiTexts()[647] = "No installer: ~1";
        UiTexts()[649] = " Notices Database";
        UiTexts()[654] = "Closing.";
        // An information file with exactly these two versions answers "Current versions." rather
        // than asking to update.
        State().InstalledEngineVersion = "1.3.0.7";
        State().InstalledProgramVersion = "1.2.0";
        // The server file names both folders. Tests that rewrite it see the change on the next
        // click.
        world.dir.Write("program/update_servers.txt", "UpdateServer=" + server.Url("/download") +
                                                          "\r\nMirrorServer=" + server.Url("/mirror") +
                                                          "\r\n");
        tab = UpdatesTab::Attach(window);
        // Tavrel ends as its close box ends it: asked first.
        State().Hooks.MayLoseScriptEdits = [this](ProgramEnd, std::string&) { return ++endsAsked > 0; };
    }
    // A variable that was unset before the fixture is unset again, not left set to an empty value.
    ~UpdateCheckTest() override {
        if (hadDesktop_)
            setenv("XDG_DESKTOP_DIR", savedDesktop_.c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
    }

    // Lists one update, A001 with info_a.txt, and selects it.
    void ListOneUpdate() {
        // A001 is not in DoneUpdateList here, so it is listed as not done and becomes the selected
        // row 0.
        server.ServeFile("/download/dll_update_list.txt", "UPDATE#A001#info_a.txt#7/3/2012\r\n");
        tab->Pul_CheckUpdates_Click();
        // A failed fatal assertion returns only from this helper, and the calling test goes on.
        ASSERT_EQ(tab->List_Updates->currentRow(), 0);
        // Cleared so that later counts of shown messages start at the next step.
        world.ui.shown.clear();
    }
    // Lists A001, serves its information file and the update, says Yes and checks it.
    void CheckUpdateFile(const std::string& file, const std::string& bytes) {
        ListOneUpdate();
        server.ServeFile("/download/info_a.txt", Info("1.3.0.8", "1.2.0", file));
        server.ServeFile("/download/" + file, bytes);
        // The one queued Yes answers the "Update now?" question.
        world.ui.messageAnswers = {platform::MsgResult::Yes};
        tab->Pul_CheckSelUpdated_Click();
    }
    // The program's subfolders whose names start with `prefix`.
    std::vector<std::string> Folders(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(QString::fromStdString(world.program)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.startsWith(QString::fromStdString(prefix))) names.push_back(name.toStdString());
        return names;
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int k = 0; k < tab->List_Updates->count(); ++k)
            rows.push_back(tab->List_Updates->item(k)->text().toStdString());
        return rows;
    }
    // Each request head starts "GET /download/info_a.txt HTTP/1.1". The text between the first and
    // second space, "/download/info_a.txt", is kept.
    std::vector<std::string> Requests() const {
        std::vector<std::string> targets;
        for (const std::string& head : server.Requests()) {
            const size_t space = head.find(' ');
            targets.push_back(head.substr(space + 1, head.find(' ', space + 1) - space - 1));
        }
        return targets;
    }

    // Declaration order is construction order: desktopFolder needs world.dir, and the tab is
    // attached to window in the constructor.
    frame_testing::FrameWorld world;
    std::string desktopFolder = world.dir.MakeFolder("desktop");
    LoopbackHttpServer server;
    platform::RecordingLauncher launcher;
    Principale window;
    UpdatesTab* tab = nullptr;
    int endsAsked = 0;

  private:
    // Tells an unset variable apart from one set to an empty string.
    bool hadDesktop_ = false;
    std::string savedDesktop_;
};

// The list mixes good and bad UPDATE and WARNING lines. "a001" in DoneUpdateList matches A001
// without regard to case, so that row shows YES.
TEST_F(UpdateCheckTest, ListsUpdatesReportsBadLinesAndStoresNewNoticesOnYes) {
    State().Notices.Notices = {{"1 January 2012", "OLD NOTICE"}};
    State().DoneUpdateList = {"a001"};
    server.ServeFile("/download/dll_update_list.txt",
                     "UPDATE#A001#info_a.txt#7/3/2012\r\nUPDATE#BadLine#info.txt\r\n"
                     "WARNING#1/1/2012#old notice\r\nWARNING#no date\r\n"
                     "UPDATE#B0022#info_b.txt#7/13/2012\r\nWARNING#07/03/2012#New engine.\\nSee the news.\r\n"
                     "WARNING#13/7/2012#Second\r\n");
    int shownAt = -1;
    // Runs once the Notices dialog's modal loop starts, records which notice it opened on and
    // closes it, so the click returns.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<Dialog_ShowWarnings*>(QApplication::activeModalWidget())) {
            shownAt = dialog->IndiceSel();
            dialog->Pul_Chiudi_Click();
        }
    });
    // The first Ok answers the bad update line and the second the bad notice line. Yes answers the
    // question about reading the new notices.
    world.ui.messageAnswers = {platform::MsgResult::Ok, platform::MsgResult::Ok, platform::MsgResult::Yes};
    tab->Pul_CheckUpdates_Click();

    // Of the four WARNING lines, "no date" is rejected and "old notice" matches the stored "OLD
    // NOTICE", which leaves two new ones.
    ASSERT_EQ(world.ui.shown.size(), 3u);
    EXPECT_EQ(world.ui.shown[0].text,
              "Syntax error in configuration update list, in line: \r\nUPDATE#BadLine#info.txt");
    EXPECT_EQ(world.ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(world.ui.shown[1].text, "Internal Error: Notice syntax is wrong");
    EXPECT_THAT(world.ui.shown[2].text,
                HasSubstr("There are new Notices (2)\r\nDo you wish reading them now?"));
    EXPECT_EQ(world.ui.shown[2].title, "New Notice");
    // The one differing only in case is not new; the window opens on the first stored.
    ASSERT_EQ(State().Notices.Notices.size(), 3u);
    // Dates are read day first: "07/03/2012" is stored as 7 March 2012 and "13/7/2012" as the 13th
    // of month 7. Index 0 remains the old notice, so the dialog opening on 1 is the first new one.
    EXPECT_EQ(State().Notices.Notices[1].Date, "7 March 2012");
    EXPECT_EQ(State().Notices.Notices[1].Text, "New engine.\r\nSee the news.");
    EXPECT_EQ(State().Notices.Notices[2].Date, "13 Jule 2012");
    EXPECT_EQ(shownAt, 1);

    // B0022 is cut to four characters. The date 7/13/2012 has no month 13 and is shown as written.
    EXPECT_THAT(Rows(), ElementsAre("YES   A001    7 March 2012", " NO   B002    7/13/2012"));
    EXPECT_EQ(tab->List_Updates->currentRow(), 1); // the first not done
    // Only the day part of the current OLE date is stored.
    EXPECT_EQ(State().Settings.LastUpdateCheck, std::floor(NowAsOleDate()));
    // The fetched list is kept in url_list.bin.
    EXPECT_EQ(world.dir.Read("program/url_list.bin").substr(0, 8), "UPDATE#A");
    EXPECT_TRUE(tab->Pul_CheckUpdates->isEnabled());
}

// The list has LF ends only; it is stored with CR LF. No to the reading question stores nothing,
// and the fetched notice keeps IsNew.
TEST_F(UpdateCheckTest, LfListIsRewrittenAndANoKeepsTheNoticesNew) {
    server.ServeFile("/download/dll_update_list.txt", "WARNING#1/2/2013#Maintenance\n");
    world.ui.messageAnswers = {platform::MsgResult::No};
    tab->Pul_CheckUpdates_Click();
    EXPECT_EQ(world.dir.Read("program/url_list.bin"), "WARNING#1/2/2013#Maintenance\r\n");
    EXPECT_TRUE(State().Notices.Notices.empty());
    EXPECT_THAT(world.ui.Messages().back(), "No update has been found");
    ASSERT_EQ(tab->FetchedNoticeList().size(), 1u);
    EXPECT_TRUE(tab->FetchedNoticeList()[0].IsNew);
}

// Each click reads the main server first and the mirror after it. A reply that is a web page
// counts as no list.
TEST_F(UpdateCheckTest, WebPageOrFailedServerFallsBackToTheMirror) {
    // A web page instead of the list: the mirror's list is read.
    server.ServeFile("/download/dll_update_list.txt", "<html><body>Moved</body></html>");
    server.ServeFile("/mirror/dll_update_list.txt", "UPDATE#M1#info_m.txt#2012\r\n");
    tab->Pul_CheckUpdates_Click();
    EXPECT_THAT(Rows(), ElementsAre(" NO   M1      2012"));

    // The mirror answers with a page too: nothing to read, and no reason to give.
    server.ServeFile("/mirror/dll_update_list.txt", "<HTML>busy</HTML>");
    tab->Pul_CheckUpdates_Click();
    EXPECT_EQ(world.ui.Messages().back(), "Impossible getting update informations now: ");

    // Both fail: the mirror's reason.
    server.Serve("/download/dll_update_list.txt", {LoopbackHttpServer::Response(404, "Not Found", "gone")});
    server.Serve("/mirror/dll_update_list.txt", {LoopbackHttpServer::Response(404, "Not Found", "gone")});
    tab->Pul_CheckUpdates_Click();
    EXPECT_EQ(world.ui.Messages().back(),
              "Impossible getting update informations now: ERROR: URL not found: " +
                  server.Url("/mirror/dll_update_list.txt"));

    // No address set: the file to set them in is named.
    world.dir.Write("program/update_servers.txt", "UpdateServer=\r\nMirrorServer=\r\n");
    tab->Pul_CheckUpdates_Click();
    EXPECT_EQ(world.ui.Messages().back(),
              "Impossible getting update informations now: the address of the mirror "
              "is not set in update_servers.txt");
}

// Each case serves an information file and calls CheckUpdate directly. All of them return false,
// and error and message are filled as listed.
TEST_F(UpdateCheckTest, InformationFilesThatStopTheCheck) {
    ListOneUpdate();
    struct Case {
        std::string server;
        std::string mirror; // "" when the mirror has none
        bool krom512;
        std::string error;
        std::string message;
    };
    // Shared by the cases that lack a DLL value or a FILE name.
    const std::string missing = "INTERNAL ERROR: missing data for new version of update ";
    const Case cases[] = {
        {Info("", "1.2.1", "u.zip"), "", false, missing, ""},
        {Info("1.3.0.8", "1.2.1", ""), "", false, missing, ""},
        // Without NEWS the server's copy is no information file: the mirror's counts.
        {"DLL|1.3.0.8\r\nVELQUIN|1.2.1", Info("1.3.0.7", "1.2.0", "u.zip"), false, "", "Current versions."},
        {"DLL|1.3.0.8", "VELQUIN|1", false,
         "INTERNAL ERROR: the checking update file on the remote server is not present", ""},
        {Info("1.3.0.8", "1.2.1", "u.zip", "STATUS| Busy \r\n"), "", false, "Held back.", ""},
        {Info("1.3.0.7", "1.2.0", "u.zip", "STATUS|BUSY\r\n"), "", true, "", "Current versions."},
        {Info("1.3", "1.2.1", "u.zip"), "", false, "INTERNAL ERROR: uncorrect format for dll version", ""},
        {Info("1.3.0.7", "1.2", "u.zip"), "", false, "INTERNAL ERROR: uncorrect format for velquin version",
         ""},
        // An older engine library is no update.
        {Info("1.2.0.9", "1.2.0", "u.zip"), "", false, "", "Current versions."},
        {Info("1.3.0.8", "1.2.1", "notes.txt"), "", false, "Not an update: notes.txt", ""},
        {Info("1.3.0.8", "1.2.1", "files/.."), "", false,
         "INTERNAL ERROR: the file of the update is not a plain file name: files/..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // When the case has no mirror copy, the mirror answers 404. Otherwise the mirror serves
        // its copy, which is used when the server's copy lacks the information keys.
        server.ServeFile("/download/info_a.txt", c.server);
        if (c.mirror.empty())
            server.Serve("/mirror/info_a.txt", {LoopbackHttpServer::Response(404, "Not Found", "")});
        else
            server.ServeFile("/mirror/info_a.txt", c.mirror);
        // The krom512 folder exists only for the case that pairs a BUSY status with current
        // versions, and it is removed after that case.
        if (c.krom512) world.dir.MakeFolder("program/krom512");
        std::string folder, error, message;
        world.ui.messageAnswers = {platform::MsgResult::Yes};
        EXPECT_FALSE(tab->CheckUpdate("info_a.txt", folder, error, message));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(message, c.message);
        if (c.krom512) QDir(QString::fromStdString(world.program + "/krom512")).removeRecursively();
    }
    // A refused file is never asked for.
    for (const std::string& target : Requests()) EXPECT_THAT(target, ::testing::Not(HasSubstr("notes.txt")));
    EXPECT_FALSE(FileExists(world.program + "/notes.txt"));
    // None of the cases opens a folder or ends Tavrel.
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_FALSE(window.Unloaded());
}

TEST_F(UpdateCheckTest, CurrentVersionsMarkTheUpdateDoneAndKeepItSelected) {
    ListOneUpdate();
    // The versions match the installed ones, and FILE is a full address on another host.
    server.ServeFile("/download/info_a.txt", Info("1.3.0.7", "1.2.0", "http://elsewhere.example/u.zip"));
    // No answer is queued because current versions ask nothing. The row turns to YES, stays
    // selected and is added to DoneUpdateList.
    tab->Pul_CheckSelUpdated_Click();
    EXPECT_THAT(Rows(), ElementsAre("YES   A001    7 March 2012"));
    EXPECT_EQ(tab->List_Updates->currentRow(), 0);
    ASSERT_EQ(world.ui.shown.size(), 1u);
    EXPECT_EQ(world.ui.shown[0].text, "Current versions.");
    EXPECT_EQ(world.ui.shown[0].title, "A001 Update");
    EXPECT_EQ(tab->Label_VersionDll_OnLine->text(), "1.3.0.7");
    EXPECT_EQ(tab->Label_VersionTavrelOnLine->text(), "1.2.0");
    // The UPDATE label 12 from the information file gives "Update Info 12".
    EXPECT_EQ(tab->Label_DownloadInfo->text(), "Update Info 12");
    // A full address is offered for manual download in the link field.
    EXPECT_FALSE(tab->Testo_LinkDownload->isHidden());
    EXPECT_FALSE(tab->Label_Info_DownloadManuale->isHidden());
    EXPECT_EQ(tab->Testo_LinkDownload->text(), "http://elsewhere.example/u.zip");
    EXPECT_THAT(State().DoneUpdateList, ElementsAre("A001"));

    // No to the question: nothing is marked, nothing is shown.
    State().DoneUpdateList.clear();
    server.ServeFile("/download/info_a.txt", Info("1.3.0.8", "1.2.0", "u.zip"));
    world.ui.shown.clear();
    world.ui.messageAnswers = {platform::MsgResult::No};
    tab->Pul_CheckSelUpdated_Click();
    ASSERT_EQ(world.ui.shown.size(), 1u);
    EXPECT_EQ(world.ui.shown[0].text, "Update now?\r\n\r\nNew triggers.\r\nFaster builds.");
    EXPECT_EQ(world.ui.shown[0].title, "Update Info 12");
    EXPECT_TRUE(State().DoneUpdateList.empty());

    // With no row selected, the click reports that instead of reading a file.
    tab->List_Updates->setCurrentRow(-1);
    tab->Pul_CheckSelUpdated_Click();
    EXPECT_EQ(world.ui.Messages().back(), "No selected update");
}

// The zip has a subfolder with the engine library and, at its root, the installer that the tab
// looks for.
TEST_F(UpdateCheckTest, ZipWithTheInstallerEndsTavrelOnTheReadyFolder) {
    CheckUpdateFile("update_12.zip",
                    ZipBytes({{"update_zarnak/Morvesk.dll", "dll"}, {"Zarnak_Installer.exe", "MZ"}}));

    const std::vector<std::string> folders = Folders("update_12");
    ASSERT_EQ(folders.size(), 1u);
    // The folder is the archive's name without .zip, then the year, then month, day, hour, minute
    // and second, each after an underscore.
    EXPECT_TRUE(std::regex_match(folders[0], std::regex(R"(update_12\d{4}(_\d{1,2}){5})"))) << folders[0];
    const std::string ready = world.program + "/" + folders[0] + "/update_zarnak";
    EXPECT_EQ(ReadWholeFile(ready + "/Morvesk.dll"), "dll");
    // Once unpacked, the archive is removed from the program folder.
    EXPECT_FALSE(FileExists(world.program + "/update_12.zip")); // the archive is not needed any more

    // The base folders record is written into the unpacked update_zarnak folder. It is six fields
    // of 256 bytes, and field 5 at offset 1024 holds the program folder in Windows form padded
    // with blanks.
    const std::string record = ReadWholeFile(ready + "/BaseFolders.bin");
    ASSERT_EQ(record.size(), 1536u);
    EXPECT_EQ(record, EncodeFolderPathsRecord(BaseFoldersRecord()));
    const std::string program = platform::WindowsPath(world.program);
    EXPECT_EQ(record.substr(1024, 256), program + std::string(256 - program.size(), ' '));

    EXPECT_EQ(world.ui.Messages().back(), "Ready in " + ready + ": run Zarnak_Installer.exe\r\nClosing.");
    EXPECT_EQ(world.ui.shown.back().title, "A001 Update");
    EXPECT_THAT(State().DoneUpdateList, ElementsAre("A001"));
    // The end of Tavrel goes through the close hook exactly once, and the window is unloaded.
    EXPECT_EQ(endsAsked, 1);
    // The single launcher call opens the ready folder.
    ASSERT_EQ(launcher.calls.size(), 1u); // the folder is opened; nothing downloaded is run
    EXPECT_EQ(launcher.calls[0].kind, Kind::Open);
    EXPECT_EQ(launcher.calls[0].program, ready);
    EXPECT_TRUE(window.Unloaded());
}

// The archive has no installer, so its address goes to the clipboard, the record goes to the
// redirected desktop folder, and the archive is kept.
TEST_F(UpdateCheckTest, ZipWithoutTheInstallerLeavesTheAddressOnTheClipboard) {
    CheckUpdateFile("update_13.zip", ZipBytes({{"readme.txt", "by hand"}}));
    const std::string address = server.Url("/download/update_13.zip");
    EXPECT_EQ(world.ui.Messages().back(), "No installer: " + address + "\r\nClosing.");
    EXPECT_EQ(world.ui.clipboard, address);
    EXPECT_EQ(ReadWholeFile(desktopFolder + "/BaseFolders.bin").size(), 1536u);
    EXPECT_TRUE(FileExists(world.program + "/update_13.zip"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The opened folder is the dated update_13 folder.
    EXPECT_EQ(GetFileName(launcher.calls[0].program), Folders("update_13").at(0));
    EXPECT_TRUE(window.Unloaded());
}

// An entry named "../escaped.txt" would land outside the unpack folder. The unpacking stops,
// nothing appears in the program folder, and Tavrel still ends.
TEST_F(UpdateCheckTest, ArchiveEntryLeavingTheFolderStopsTheUnpacking) {
    CheckUpdateFile("update_14.zip", ZipBytes({{"Zarnak_Installer.exe", "MZ"}, {"../escaped.txt", "x"}}));
    EXPECT_EQ(world.ui.Messages().back(), "Cannot unpack " + world.program + "/update_14.zip\r\nClosing.");
    EXPECT_FALSE(FileExists(world.program + "/escaped.txt"));
    EXPECT_EQ(ReadWholeFile(desktopFolder + "/BaseFolders.bin").size(), 1536u);
    // The record still lands on the desktop, but no folder is opened.
    EXPECT_TRUE(launcher.calls.empty()); // no update folder to open
    EXPECT_TRUE(window.Unloaded());
}

TEST_F(UpdateCheckTest, RarAndProgramUpdatesGoIntoTheDatedFolder) {
    // libarchive reads an archive by its content: a zip under a rar name takes the rar way.
    CheckUpdateFile("update_15.rar", ZipBytes({{"Zarnak_Installer.exe", "MZ"}}));
    ASSERT_EQ(Folders("update_15").size(), 1u);
    EXPECT_EQ(world.ui.Messages().back(), "Ready in " + world.program + "/" + Folders("update_15")[0] +
                                              ": run Zarnak_Installer.exe\r\nClosing.");
}

// An installer served as the update file is moved into a dated folder named after it, and the
// launcher only opens that folder.
TEST_F(UpdateCheckTest, ProgramUpdateIsCopiedNeverRun) {
    CheckUpdateFile("Zarnak_Installer.exe", "MZ program");
    const std::vector<std::string> folders = Folders("Zarnak_Installer");
    ASSERT_EQ(folders.size(), 1u);
    const std::string folder = world.program + "/" + folders[0];
    EXPECT_EQ(ReadWholeFile(folder + "/Zarnak_Installer.exe"), "MZ program");
    EXPECT_FALSE(FileExists(world.program + "/Zarnak_Installer.exe"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, Kind::Open);
    EXPECT_EQ(launcher.calls[0].program, folder);
}

// A short HTML reply is not taken as the update. It is renamed with an .html extension, reported
// with an error icon under the title as the tab writes it, and Tavrel keeps running.
TEST_F(UpdateCheckTest, SmallWebPageInsteadOfTheUpdateIsKeptAsHtml) {
    CheckUpdateFile("update_16.zip", "<HTML><Body>The file is not here.</Body></HTML>");
    EXPECT_EQ(world.ui.Messages().back(), "File not found");
    EXPECT_EQ(world.ui.shown.back().title, "A001 UPdate");
    EXPECT_EQ(world.ui.shown.back().icon, platform::MsgIcon::Error);
    EXPECT_FALSE(FileExists(world.program + "/update_16.zip"));
    EXPECT_EQ(ReadWholeFile(world.program + "/update_16.html"),
              "<HTML><Body>The file is not here.</Body></HTML>");
    EXPECT_TRUE(Folders("update_16").empty());
    EXPECT_FALSE(window.Unloaded());
}

// With no WebSite set, the first click reports the servers file and opens nothing. After WebSite
// and MirrorPage are set, the three buttons open qv.htm and support_eng.htm under WebSite, and
// MirrorPage as written.
TEST_F(UpdateCheckTest, WebPageButtonsOpenTheFamilyPages) {
    tab->Pul_Url_Qv_Click();
    EXPECT_THAT(world.ui.Messages().back(), HasSubstr("update_servers.txt"));
    world.dir.Write("program/update_servers.txt",
                    "WebSite=https://family.example\r\nMirrorPage=http://mirror.example/zk\r\n");
    tab->Pul_Url_Qv_Click();
    tab->Pul_UrlMirror_Click();
    tab->Pul_Donazioni_Click();
    std::vector<std::string> opened;
    for (const auto& call : launcher.calls) opened.push_back(call.program);
    EXPECT_THAT(opened, ElementsAre("https://family.example/qv.htm", "http://mirror.example/zk",
                                    "https://family.example/support_eng.htm"));
}

} // namespace
