/*
 * Exercises the update tab against a loopback HTTP server, so no outside network is used. One test
 * reads the shipped server list. The other serves an update list, two info files and a zipped
 * package, then drives the tab's buttons. Data goes from the served list into List_Updates, from a
 * selected row to its info file and versions, and for a newer update into a ready folder handed to
 * a recording launcher. Answers for message boxes are queued in the order the boxes appear.
 */
#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/update_check.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_archives.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing_support::LoopbackHttpServer;

namespace {

// The update_servers.txt shipped with the sources must parse to no update folder, mirror folder,
// web site or mirror page.
TEST(UpdatesTools, ShippedAddressesAreEmpty) {
    const UpdateServers servers =
        ReadUpdateServers(ReadWholeFile(std::string(SUITE_SOURCE_DIR) + "/data/update_servers.txt"));
    EXPECT_EQ(servers.UpdateFolder, "");
    EXPECT_EQ(servers.MirrorFolder, "");
    EXPECT_EQ(servers.WebSite, "");
    EXPECT_EQ(servers.MirrorPage, "");
}

// Tavrel with all its parts: the tab's buttons list the updates, check one, ask about the changed
// script, open the ready folder and end the program.
TEST(UpdatesTools, ASuccessfulCheckEndsTavrelOnTheUpdateFolder) {
    frame_testing::FrameWorld world;
    world.MakeCurrentProject();
    LoopbackHttpServer server;
    // The project's own update_servers.txt points UpdateServer at the loopback server's /download
    // folder, where each file below is served.
    world.dir.Write("program/update_servers.txt", "UpdateServer=" + server.Url("/download") + "\r\n");
    // Two entries, each naming an id, an info file and a date; they become the two rows of
    // List_Updates, A001 first.
    server.ServeFile("/download/dll_update_list.txt",
                     "UPDATE#A001#info_a.txt#7/3/2012\r\nUPDATE#B002#info_b.txt#13/7/2012\r\n");
    server.ServeFile(
        "/download/info_a.txt",
        "UPDATE|12 (engine)\r\nDLL|1.3.0.7\r\nVELQUIN|1.2.0\r\nNEWS|Nothing new\r\nFILE|update_12.zip\r\n");
    server.ServeFile("/download/info_b.txt",
                     "UPDATE|13\r\nDLL|1.3.0.8\r\nVELQUIN|1.2.0\r\nNEWS|Newer\r\nFILE|update_13.zip\r\n");
    // The package holds a single entry; its name is what the final message must quote.
    server.ServeFile("/download/update_13.zip", testing_support::ZipBytes({{"Zarnak_Installer.exe", "MZ"}}));
    // Each launch the program asks for is recorded in calls, which the end of the test reads.
    platform::RecordingLauncher launcher;
    Principale window;
    TavrelParts parts = InstallTavrelParts(window);
    window.Form_Load();
    QApplication::processEvents();
    State().InstalledEngineVersion = "1.3.0.7";
    State().InstalledProgramVersion = "1.2.0";
    // Messages shown while loading are dropped, so back() and the second-last index below refer
    // only to the clicks that follow.
    world.ui.shown.clear();

    auto* check = qobject_cast<QPushButton*>(window.Control("Pul_CheckUpdates"));
    auto* checkSelected = qobject_cast<QPushButton*>(window.Control("Pul_CheckSelUpdated"));
    auto* list = qobject_cast<QListWidget*>(window.Control("List_Updates"));
    ASSERT_TRUE(check && checkSelected && list);
    ASSERT_TRUE(window.SelectTab("UPDATES_TAG"));
    check->click();
    ASSERT_EQ(list->count(), 2);
    checkSelected->click(); // A001: the versions are current
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(301));
    EXPECT_THAT(list->item(0)->text().toStdString(), HasSubstr("YES"));
    QApplication::processEvents();
    testing_support::SaveWindowPicture(window, "tavrel_updates_after_check");

    // B002 is newer: Yes, and the update is made ready; Tavrel ends as its close box ends it,
    // and Yes saves the changed script. Then the ready box says that Tavrel closes.
    parts.Script->Text_Script->appendPlainText("; changed before the update");
    // Row 1 is B002; the three queued answers meet, in order, the update question, the
    // changed-script question and the ready box.
    list->setCurrentRow(1);
    world.ui.messageAnswers = {platform::MsgResult::Yes, platform::MsgResult::Yes, platform::MsgResult::Ok};
    checkSelected->click();
    const std::vector<std::string> messages = world.ui.Messages();
    ASSERT_GE(messages.size(), 2u);
    // The changed-script question comes just before the ready box, which is the last message.
    EXPECT_THAT(messages[messages.size() - 2], HasSubstr("has been changed"));
    EXPECT_THAT(messages.back(), HasSubstr("Zarnak_Installer.exe"));
    EXPECT_THAT(messages.back(), EndsWith("Tavrel closes now."));
    EXPECT_THAT(world.dir.Read("trle/script/script.txt"), HasSubstr("; changed before the update"));
    // Exactly one launch: the ready folder named after update_13, with BaseFolders.bin inside it.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_THAT(launcher.calls[0].program, HasSubstr("/update_13"));
    EXPECT_TRUE(FileExists(launcher.calls[0].program + "/BaseFolders.bin"));
    // Unloaded must be true before the file check below, since old_updates.txt is only expected
    // after the normal end.
    EXPECT_TRUE(window.Unloaded());
    // The done list reaches old_updates.txt through the program's normal end.
    EXPECT_EQ(world.dir.Read("program/old_updates.txt"), "A001|B002");
}

} // namespace
