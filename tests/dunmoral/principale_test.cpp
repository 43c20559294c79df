#include "dunmoral/dialog_about.h"
#include "dunmoral/principale.h"
#include "platform/paths.h"
#include "platform/recording_launcher.h"
#include "tests/dunmoral/grab.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_checks.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>

using dunmoral::Principale;

namespace {

// A window on its own clock (one millisecond more at each record), shown, with the cursor
// away from it.
class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        window.SetTickSource([this] { return tick++; });
        window.move(100, 100);
        window.show();
        QApplication::processEvents();
        CursorAway();
    }
    void CursorAway() { QCursor::setPos(window.frameGeometry().bottomRight() + QPoint(50, 50)); }
    void CursorOver() { QCursor::setPos(window.frameGeometry().center()); }
    std::string Shown() const { return window.LogEdit->toPlainText().toStdString(); }
    // Shown text of the edit box, with Qt's paragraph breaks written as the window's CR LF.
    std::string ShownAsLog() const {
        return window.LogEdit->toPlainText().replace(QChar('\n'), QStringLiteral("\r\n")).toStdString();
    }

    uint32_t tick = 5000;
    Principale window;
};

} // namespace

TEST_F(Window, ShowsTheNewestLinesInItsEditBox) {
    EXPECT_EQ(window.windowTitle(), "DBLog Server");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.State().VisibleLineCount(), 5);

    for (int k = 1; k <= 8; ++k) {
        window.TakeEngineRecord(static_cast<int8_t>(k % 3), "\tmessage number " + std::to_string(k));
    }
    EXPECT_EQ(ShownAsLog(), window.State().ShownText());
    EXPECT_EQ(Shown().substr(0, 9), "      3: ");
    EXPECT_TRUE(Shown().ends_with("message number 8"));
    SaveGrab(window, "dunmoral_window.png");
}

TEST_F(Window, SmallerWindowKeepsTheNewestLineInView) {
    for (int k = 1; k <= 5; ++k) window.TakeEngineRecord(0, "line " + std::to_string(k));
    window.resize(window.width(), window.height() - 30);
    QApplication::processEvents();
    const int visible = window.State().VisibleLineCount();
    EXPECT_LT(visible, 5);
    EXPECT_EQ(window.LogEdit->geometry(),
              QRect(7, 5, window.centralWidget()->width() - 16, window.centralWidget()->height() - 9));
    EXPECT_EQ(visible,
              dunmoral::VisibleLinesForHeight(window.LogEdit->height() - 2 * window.LogEdit->frameWidth()));

    window.TakeEngineRecord(0, "line 6");
    EXPECT_EQ(window.State().Ring().size(), static_cast<std::size_t>(visible));
    EXPECT_TRUE(Shown().ends_with("line 6"));

    // A minimised window keeps its count.
    window.setWindowState(Qt::WindowMinimized);
    window.resize(window.width(), window.height() + 300);
    window.Form_Resize();
    EXPECT_EQ(window.State().VisibleLineCount(), visible);
}

TEST_F(Window, HoldsItsTextWhileTheCursorRestsOverIt) {
    testing_support::TempDir dir;
    std::string error;
    dunmoral::ChannelNames names;
    names.sharedMemory = "/DBLOGMAPMEMwindow" + std::to_string(::getpid());
    names.socketPath = dir / "sock";
    ASSERT_TRUE(window.StartLogging(dir.Path(), names, error)) << error;
    ::shm_unlink(names.sharedMemory.c_str()); // the window keeps its view; nothing stays behind

    window.TakeEngineRecord(0, "before");
    CursorOver();
    ASSERT_TRUE(window.IsCursorInWindow());
    window.TakeEngineRecord(0, "while over");
    EXPECT_EQ(Shown(), "      0: before");
    CursorAway();
    window.TakeEngineRecord(0, "after");
    EXPECT_EQ(Shown(), "      0: before\n      1: while over\n      2: after");
    EXPECT_EQ(dir.Read("dunmoral.txt"), "      0: before\r\n      1: while over\r\n      2: after\r\n");
}

TEST_F(Window, MenuCommands) {
    EXPECT_FALSE(window.Menu_ShowRepeats->isChecked());
    window.Menu_ShowRepeats->trigger(); // as a click does
    EXPECT_TRUE(window.Menu_ShowRepeats->isChecked());
    EXPECT_TRUE(window.State().ShowRepeats());
    window.Menu_ShowRepeats_Click();
    EXPECT_FALSE(window.Menu_ShowRepeats->isChecked());
    EXPECT_FALSE(window.State().ShowRepeats());

    testing_support::TempDir dir;
    dir.Write("dunmoral.txt", "old run\r\n");
    dunmoral::ChannelNames names;
    names.sharedMemory = "/DBLOGMAPMEMmenu" + std::to_string(::getpid());
    names.socketPath = dir / "sock";
    std::string error;
    ASSERT_TRUE(window.StartLogging(dir.Path(), names, error)) << error;
    ::shm_unlink(names.sharedMemory.c_str()); // the window keeps its view; nothing stays behind
    EXPECT_FALSE(dir.Exists("dunmoral.txt")); // every run starts a new log
    platform::RecordingLauncher launcher;
    window.Menu_LastLog->trigger();
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_EQ(platform::NativePath(launcher.calls[0].program), dir / "dunmoral.txt");
    EXPECT_TRUE(launcher.calls[0].arguments.empty());

    window.Menu_Exit->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Window, AltQuestionMarkShowsTheAboutBox) {
    for (const Qt::Key key : {Qt::Key_Question, Qt::Key_Slash}) {
        QString title;
        QString version;
        bool sawIcon = false;
        // Closes the box once it is up; a key that opened nothing leaves the test untouched.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* about = qobject_cast<dunmoral::Dialog_About*>(QApplication::activeModalWidget());
            if (!about) return;
            title = about->windowTitle();
            version = about->Label_Version->text();
            sawIcon = !about->Picture_Icon->pixmap().isNull();
            SaveGrab(*about, "dunmoral_about.png");
            about->Pul_OK->click();
        });
        window.activateWindow();
        QApplication::processEvents();
        closer.start();
        QTest::keyClick(&window, key, Qt::AltModifier);
        closer.stop();
        EXPECT_EQ(title, "About") << key;
        EXPECT_EQ(version, QStringLiteral("Dunmoral Version " SUITE_VERSION_TEXT)) << key;
        EXPECT_TRUE(sawIcon);
    }
}

TEST_F(Window, EveryButtonOfTheWindowAndItsAboutBoxCanBeClicked) {
    EXPECT_EQ(testing_support::CoveredButtons(window), std::vector<std::string>{});
    dunmoral::Dialog_About about;
    EXPECT_EQ(testing_support::CoveredButtons(about), std::vector<std::string>{});
}
