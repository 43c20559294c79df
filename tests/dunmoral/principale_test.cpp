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
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // Starts the log in `folder`; the channel lies elsewhere, so that the folder may be read-only.
    void StartIn(const std::string& folder) {
        dunmoral::ChannelNames names;
        names.sharedMemory = "/DBLOGMAPMEMlog" + std::to_string(::getpid());
        names.socketPath = channel / "sock";
        std::string error;
        ASSERT_TRUE(window.StartLogging(folder, names, error)) << error;
        ::shm_unlink(names.sharedMemory.c_str()); // the window keeps its view; nothing stays behind
    }
    // What the window's status line says; "" while it is not shown.
    std::string LogStatus() const {
        const auto* label = window.findChild<QLabel*>("Label_LogStatus");
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    }

    testing_support::TempDir channel;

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

namespace fs = std::filesystem;

fs::perms ModeOf(const std::string& path) {
    return fs::status(path).permissions();
}

// The new log goes into the file the user has: through a symbolic link, into every name of a
// hard-linked file, with the file's mode; the log of the last run is emptied.
TEST_F(Window, ANewLogIsWrittenIntoTheFileTheUserHas) {
    testing_support::TempDir dir;
    const std::string kept = dir.Write("elsewhere/kept.txt", "old run\r\n");
    ::chmod(kept.c_str(), 0640);
    fs::create_hard_link(kept, dir / "elsewhere/second name.txt");
    fs::create_symlink(kept, dir.MakeFolder("tools") + "/dunmoral.txt");
    ::chmod(dir.Write("plain/dunmoral.txt", "old run\r\n").c_str(), 0600);

    const std::string lines = "      0: first\r\n      1: second\r\n";
    StartIn(dir / "tools");
    window.TakeEngineRecord(0, "first");
    window.TakeEngineRecord(0, "second");
    EXPECT_TRUE(fs::is_symlink(dir / "tools/dunmoral.txt"));
    EXPECT_EQ(dir.Read("elsewhere/kept.txt"), lines);
    EXPECT_EQ(dir.Read("elsewhere/second name.txt"), lines);
    EXPECT_EQ(ModeOf(kept), fs::perms(0640));

    Principale other;
    other.SetTickSource([] { return 0u; });
    std::string error;
    dunmoral::ChannelNames names;
    names.sharedMemory = "/DBLOGMAPMEMplain" + std::to_string(::getpid());
    names.socketPath = channel / "plain";
    ASSERT_TRUE(other.StartLogging(dir / "plain", names, error)) << error;
    ::shm_unlink(names.sharedMemory.c_str());
    other.TakeEngineRecord(0, "first");
    EXPECT_EQ(dir.Read("plain/dunmoral.txt"), "      0: first\r\n");
    EXPECT_EQ(ModeOf(dir / "plain/dunmoral.txt"), fs::perms(0600));
    EXPECT_EQ(LogStatus(), "");
}

// A full disk: the lines are shown, the status line says once that they are not stored and
// why, and says so again when they are stored once more.
TEST_F(Window, TheStatusLineSaysWhenTheLinesAreNotStoredAndWhenTheyAreAgain) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to stand for a full disk";
    testing_support::TempDir dir;
    fs::create_symlink("/dev/full", dir / "dunmoral.txt");
    StartIn(dir.Path());
    EXPECT_EQ(LogStatus(), "");
    const int logHeight = window.LogEdit->height();

    window.TakeEngineRecord(0, "first");
    window.TakeEngineRecord(0, "second");
    EXPECT_EQ(Shown(), "      0: first\n      1: second");
    EXPECT_EQ(LogStatus(), "The lines are not stored in dunmoral.txt: " + std::string(std::strerror(ENOSPC)));
    QApplication::processEvents();
    EXPECT_EQ(window.LogEdit->height(), logHeight); // the window grew by the status line
    SaveGrab(window, "dunmoral_not_stored.png");

    fs::remove(dir / "dunmoral.txt");
    fs::create_symlink(dir / "real.txt", dir / "dunmoral.txt");
    window.TakeEngineRecord(0, "third");
    EXPECT_EQ(LogStatus(), "The lines are stored in dunmoral.txt again");
    EXPECT_EQ(dir.Read("real.txt"), "      2: third\r\n");
}

// A log that cannot be started leaves the old one as it is and never gets the lines appended;
// a read-only folder does not keep the old log from being emptied.
TEST_F(Window, ALogThatCannotBeStartedIsSaidAndTheOldOneKeepsItsLines) {
    struct Case {
        const char* what;
        bool oldLog;
        mode_t logMode;
        mode_t folderMode;
        bool evenForRoot; // root writes into read-only folders and files
        std::string status;
        std::string logAfter;
    };
    const std::string line = "      0: new\r\n";
    const std::vector<Case> cases = {
        {"read-only log", true, 0444, 0755, true,
         "The lines are not stored in dunmoral.txt: the file is read-only", "old run\r\n"},
        {"read-only folder", true, 0644, 0555, false, "", line},
        {"read-only folder without a log", false, 0, 0555, false,
         "The lines are not stored in dunmoral.txt: " + std::string(std::strerror(EACCES)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.evenForRoot && ::geteuid() == 0) continue;
        testing_support::TempDir dir;
        const std::string folder = dir.MakeFolder("tools");
        if (c.oldLog) ::chmod(dir.Write("tools/dunmoral.txt", "old run\r\n").c_str(), c.logMode);
        ::chmod(folder.c_str(), c.folderMode);
        Principale fresh;
        fresh.SetTickSource([] { return 0u; });
        fresh.show();
        dunmoral::ChannelNames names;
        names.sharedMemory = "/DBLOGMAPMEMro" + std::to_string(::getpid());
        names.socketPath = channel / "ro";
        std::string error;
        ASSERT_TRUE(fresh.StartLogging(folder, names, error)) << error;
        ::shm_unlink(names.sharedMemory.c_str());
        fs::remove(names.socketPath);
        fresh.TakeEngineRecord(0, "new");
        const auto* label = fresh.findChild<QLabel*>("Label_LogStatus");
        EXPECT_EQ(label && label->isVisible() ? label->text().toStdString() : "", c.status);
        EXPECT_EQ(fresh.LogEdit->toPlainText().toStdString(), "      0: new");
        EXPECT_EQ(dir.Exists("tools/dunmoral.txt") ? dir.Read("tools/dunmoral.txt") : "", c.logAfter);
        ::chmod(folder.c_str(), 0755);
    }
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
    EXPECT_EQ(dir.Read("dunmoral.txt"), "");  // every run starts a new log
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
