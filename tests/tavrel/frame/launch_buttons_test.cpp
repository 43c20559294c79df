/*
 * Covers the main window's launch buttons, using a recording launcher in place of real program
 * starts. Folder-program buttons start a program from the current level-editor folder and minimise
 * the window. The log-window and show-folder buttons open without minimising. Settings-path
 * buttons use a stored path, ask for one with a file dialog when it does not exist, and store the
 * choice. StartedWindow supplies a started main window with its fake UI and temporary folders.
 */
#include "tavrel/frame/launch_buttons.h"

#include "platform/recording_launcher.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tests/platform/system_fixtures.h"
#include "tests/tavrel/frame/settings_window_fixture.h"

#include <QPushButton>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using frame_testing::StartedWindow;
using Call = platform::RecordingLauncher::Call;

namespace {

bool Minimised(const Principale& window) {
    return window.windowState().testFlag(Qt::WindowMinimized);
}

// Deletes every entry in the folder whose name equals the given name ignoring case, so the
// folder's copy goes whatever case it was written in.
void RemoveInAnyCase(const std::string& folder, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (QString::fromStdString(entry.path().filename().string())
                .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            std::filesystem::remove(entry.path());
}

// Clicks the button as the user would.
void Click(Principale& window, const char* name) {
    auto* button = qobject_cast<QPushButton*>(window.Control(name));
    // A failed ASSERT returns only from this helper, so the calling test goes on and its later
    // checks also fail.
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

TEST(LaunchButtons, ProgramsOfTheFolderStartWhenPresentAndMinimiseTheWindow) {
    StartedWindow s;
    platform::RecordingLauncher launcher;
    const std::string trle = s.Path("trle");
    for (const FolderProgram& program : FolderPrograms()) {
        SCOPED_TRACE(program.button);
        // Window state, messages and recorded calls are reset for each program, so each check sees
        // only that program's click.
        s.window.setWindowState(Qt::WindowNoState);
        s.world.ui.shown.clear();
        launcher.calls.clear();

        // Missing: the program's message with the folder, and the window stays.
        RemoveInAnyCase(trle, program.file); // the folder's engine files came with its load
        Click(s.window, program.button);
        // The message for a missing program is that program's own text followed by the folder
        // path.
        EXPECT_EQ(s.world.ui.Messages(), std::vector<std::string>{program.missing + trle});
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_FALSE(Minimised(s.window));

        s.world.dir.Write(std::string("trle/") + program.file, "MZ");
        Click(s.window, program.button);
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].kind, Call::Kind::Open);
        EXPECT_EQ(launcher.calls[0].program, trle + "/" + program.file);
        EXPECT_TRUE(launcher.calls[0].arguments.empty());
        EXPECT_EQ(launcher.calls[0].workingFolder, trle); // its own folder
        EXPECT_TRUE(Minimised(s.window));
    }
    // Even a start that fails minimises the window; without wine it says what to install.
    s.window.setWindowState(Qt::WindowNoState);
    s.world.ui.shown.clear();
    launcher.defaultResult.started = false;
    // PATH points at an empty folder, so no wine is found. After the failed start, the one shown
    // message says how to install it.
    testing_support::ScopedEnv path("PATH", s.world.dir.MakeFolder("empty").c_str());
    Click(s.window, "Pul_Tomb4");
    EXPECT_TRUE(Minimised(s.window));
    ASSERT_EQ(s.world.ui.shown.size(), 1u);
    EXPECT_NE(s.world.ui.shown[0].text.find("sudo apt-get install wine"), std::string::npos);
}

TEST(LaunchButtons, TheLogWindowAndTheFolderOpenWithoutMinimising) {
    StartedWindow s;
    platform::RecordingLauncher launcher;
    const std::string trle = s.Path("trle");

    Click(s.window, "Pul_StartDunmoral");
    // Without a dunmoral script in either folder, the error names the path expected in the tools
    // folder.
    EXPECT_EQ(s.world.ui.Messages(),
              std::vector<std::string>{"ERROR: the program Dunmoral.exe is missing in trle\\tools folder: " +
                                       trle + "/tools/dunmoral"});
    EXPECT_TRUE(launcher.calls.empty());

    // Our own log window: the program folder's, unless the tools folder has one.
    s.world.dir.Write("program/dunmoral", "#!/bin/sh\n");
    Click(s.window, "Pul_StartDunmoral");
    s.world.dir.Write("trle/tools/dunmoral", "#!/bin/sh\n");
    Click(s.window, "Pul_StartDunmoral");
    Click(s.window, "Pul_ShowTrle");
    ASSERT_EQ(launcher.calls.size(), 3u);
    // The first click found only the program folder's script. Once the tools folder had one, the
    // second click used that copy instead.
    EXPECT_EQ(launcher.calls[0].program, s.Path("program/dunmoral"));
    EXPECT_EQ(launcher.calls[1].program, trle + "/tools/dunmoral");
    EXPECT_EQ(launcher.calls[2].program, trle); // the file manager opens the folder
    for (const Call& call : launcher.calls) {
        EXPECT_EQ(call.kind, Call::Kind::Open);
        EXPECT_TRUE(call.arguments.empty());
    }
    EXPECT_FALSE(Minimised(s.window));
}

TEST(LaunchButtons, ProgramsOfTheSettingsAskForAMissingPathAndKeepIt) {
    StartedWindow s;
    platform::RecordingLauncher launcher;
    for (const PathProgram& program : PathPrograms()) {
        SCOPED_TRACE(program.button);
        // A pointer to member picks the settings path this button uses.
        PathText& setting = State().Settings.*program.setting;
        s.window.setWindowState(Qt::WindowNoState);
        s.world.ui.shown.clear();
        launcher.calls.clear();

        // No path and the dialog cancelled: the button's message (none for TrViewer).
        setting.Set("/nowhere/program.exe");
        Click(s.window, program.button);
        ASSERT_FALSE(s.world.ui.shown.empty());
        EXPECT_EQ(s.world.ui.shown[0].kind, "open");
        std::vector<std::string> said = s.world.ui.Messages();
        // Messages holds only message texts, so the file dialog listed in shown is left out of it.
        // TrViewer has no missing text, which makes the list empty.
        EXPECT_EQ(said,
                  program.missing ? std::vector<std::string>{program.missing} : std::vector<std::string>{});
        EXPECT_TRUE(launcher.calls.empty());
        EXPECT_FALSE(Minimised(s.window));

        // Chosen in the dialog: started, and stored for the next time.
        const std::string chosen =
            s.world.dir.Write(std::string("programs/") + program.button + ".exe", "MZ");
        // The queued file answer is what the next dialog returns.
        s.world.ui.fileAnswers.push_back(chosen);
        Click(s.window, program.button);
        EXPECT_EQ(setting.Value(), chosen);
        ASSERT_EQ(launcher.calls.size(), 1u);
        EXPECT_EQ(launcher.calls[0].program, chosen);
        EXPECT_TRUE(Minimised(s.window));

        // Known: started without asking.
        s.world.ui.shown.clear();
        Click(s.window, program.button);
        // The stored path now exists, so no dialog and no message appear, and exactly one more
        // start is recorded.
        EXPECT_TRUE(s.world.ui.shown.empty());
        EXPECT_EQ(launcher.calls.size(), 2u);
    }
}
