#include "kelbrin/principale.h"

#include "platform/fake_ui.h"
#include "platform/recording_launcher.h"
#include "tests/kelbrin/restore_fixtures.h"
#include "tests/support/window_checks.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using kelbrin::Principale;
using kelbrin_testing::RestoreWorld;
using ::testing::HasSubstr;

namespace {

// Lets the event loop run until `done` holds (the test fails if it never does).
template <class Condition> bool RunEventsUntil(Condition done) {
    // At most 1000 rounds, each processing events for up to 20 ms and then sleeping 5 ms. That is
    // about 5 to 25 seconds before giving up.
    for (int k = 0; k < 1000 && !done(); ++k) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class KelbrinWindowTest : public ::testing::Test {
  protected:
    KelbrinWindowTest() {
        world.Install("1.5.0.10");
        v47 = world.AddSnapshot("1.5.0.47");
    }
    bool TavrelStarted() const {
        // Exactly one launch, and it must be the program folder's tavrel. A second launch fails
        // the check.
        return launcher.calls.size() == 1 && launcher.calls[0].program == world.program + "/tavrel";
    }

    RestoreWorld world;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    std::string v47;
};

} // namespace

TEST_F(KelbrinWindowTest, TheRestoreRunsOnItsTimerAndEndsTheProgram) {
    Principale window;
    QSignalSpy ended(&window, &Principale::RunEnded);
    window.Form_Load(v47);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_EQ(window.Timer1->interval(), 100);
    EXPECT_EQ(window.windowTitle(), " Restore Zarnak Version");

    // How the user sees it while a version is applied.
    window.Label_Info->setText("Restoring version: v1_5_0_47");
    // These values are set by hand only for the picture. The timer has not fired yet, so the
    // restore has not begun.
    window.ProgressBar1->setValue(50);
    EXPECT_TRUE(testing_support::SaveWindowPicture(window, "kelbrin_principale"));

    ASSERT_TRUE(RunEventsUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(window.Label_Info->text(), "Completed");
    // When the run ends, the bar is back at 0, the label reads "Completed" and the window is
    // hidden.
    EXPECT_EQ(window.ProgressBar1->value(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.47");
    EXPECT_TRUE(TavrelStarted());
}

TEST_F(KelbrinWindowTest, RestartModeStaysHiddenAndWaits) {
    Principale window;
    QSignalSpy ended(&window, &Principale::RunEnded);
    window.Form_Load("#RESTART#");
    EXPECT_TRUE(window.RestartMode());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Timer1->interval(), 2000);
    EXPECT_TRUE(launcher.calls.empty());

    // The timer slot is called directly, not by waiting the 2000 ms. Restart mode launches Tavrel
    // from that slot and shows no message.
    window.Timer1_Timer();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(TavrelStarted());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(KelbrinWindowTest, AWrongCommandLineEndsAtOnceWithTavrel) {
    Principale window;
    QSignalSpy ended(&window, &Principale::RunEnded);
    window.Form_Load(world.dir / "missing");
    // A missing folder ends the run inside Form_Load itself, before any timer. Tavrel is started
    // all the same.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(ui.ShowedMessageContaining("INTERNAL ERROR: missing correct path folder in command line"));
    EXPECT_TRUE(TavrelStarted());
}

TEST_F(KelbrinWindowTest, ClosedFromOutsideBeforeTheRestoreItChangesNothing) {
    Principale window;
    QSignalSpy ended(&window, &Principale::RunEnded);
    window.Form_Load(v47);
    window.close();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(window.Timer1->isActive());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(world.InstalledVersion(), "1.5.0.10");
    EXPECT_THAT(world.dir.Read("program/Log_ChangeVersion.txt"), HasSubstr("Tavrel is not started"));
}

TEST(KelbrinWindow, ClosingAWindowThatNeverLoadedDoesNothing) {
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    Principale window;
    window.show();
    // Without Form_Load there is no run to end: the close is accepted, and nothing is launched or
    // shown.
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(KelbrinWindowTest, EveryButtonCanBeClickedAtTheOpeningSize) {
    Principale window;
    // CoveredButtons lists the buttons that cannot be clicked at this size; the list must be
    // empty.
    EXPECT_EQ(testing_support::CoveredButtons(window), std::vector<std::string>{});
}
