/*
 * Shows a running restore in a small Qt window and drives it through VersionRestore. The
 * constructor routes the restore's step text, progress and path questions to the label, the bar
 * and the folder picker. Form_Load calls Start and chooses from its answer: a hidden two-second
 * wait before the restart, the shown window with a short timer before the restore, or the end at
 * once. The timer runs the chosen work once, and EndOfRun then unloads, closes the window and
 * emits RunEnded. The flags busy_, runEnded_, closingOurselves_ and sessionEnding_ let a close
 * from the system during the work end the run only once the work returns.
 */
#include "kelbrin/principale.h"

#include "platform/qt/qt_text.h"
#include "shared/widgets/controls.h"
#include "shared/widgets/dialog_getdir.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kelbrin {

Principale::Principale(QWidget* parent)
    : QMainWindow(parent),
      restore_(RestoreWindow{
          [this](const std::string& text) {
              Label_Info->setText(platform::ToQString(text));
              // The restore runs inside a timer slot without going back to the event loop, so the
              // label is painted at once rather than when the work ends.
              Label_Info->repaint();
          },
          [this](long total, long done) {
              SetProgressBar(ProgressBar1, static_cast<double>(total), static_cast<double>(done));
          },
          [this](std::string_view caption, std::string_view start, bool fileMode, std::string_view mask,
                 std::string& chosen) { return AskPath(caption, start, fileMode, mask, chosen); }}) {
    setObjectName("Principale");
    setWindowTitle(" Restore Zarnak Version");
    // A tool window (not in the taskbar) without control box, minimise or maximise button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    Label_Info = new QLabel(central);
    Label_Info->setObjectName("Label_Info");
    Label_Info->setFrameShape(QFrame::Box);
    Label_Info->setMinimumHeight(28);
    Label_Info->setIndent(6);
    Label_Info->setStyleSheet(
        "QLabel#Label_Info { color: rgb(128, 255, 128); background-color: rgb(0, 80, 0);"
        " border: 1px solid rgb(0, 40, 0); font-weight: bold; }");
    layout->addWidget(Label_Info);

    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    setCentralWidget(central);
    setFixedSize(420, 86);

    // Timer1_Timer stops the timer before its work, so each start gives a single tick; Form_Load
    // sets the interval for each mode.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Principale::Timer1_Timer);
}

void Principale::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Principale::Form_Load(std::string_view commandLine) {
    loaded_ = true;
    busy_ = true;
    const VersionRestore::Next next = restore_.Start(commandLine);
    busy_ = false;
    // A system close that arrived while Start ran ends the run here, before any timer is started.
    if (sessionEnding_) return EndOfRun();
    switch (next) {
    case VersionRestore::Next::Restart:
        hide();
        // Restart mode waits two seconds before it starts Tavrel, with the window hidden.
        Timer1->setInterval(2000);
        Timer1->start();
        break;
    case VersionRestore::Next::Restore:
        Timer1->setInterval(100);
        Timer1->start();
        show();
        break;
    case VersionRestore::Next::End:
        EndOfRun();
        break;
    }
}

void Principale::Timer1_Timer() {
    Timer1->stop();
    // A tick after the run has ended, or while the load or another tick is working, does nothing.
    if (runEnded_ || busy_) return;
    busy_ = true;
    if (restore_.RestartMode)
        restore_.RunRestart();
    else
        restore_.RunRestore();
    busy_ = false;
    EndOfRun();
}

void Principale::EndOfRun() {
    // EndOfRun can be reached from the load, the timer and closeEvent; this guard makes the unload
    // and RunRestarted signal happen once.
    if (runEnded_) return;
    runEnded_ = true;
    Timer1->stop();
    Form_Unload();
    // Set before close() so that closeEvent does not take this close for the end of the session.
    closingOurselves_ = true;
    close();
    emit RunEnded();
}

void Principale::Form_Unload() {
    restore_.EndRun(sessionEnding_);
}

void Principale::closeEvent(QCloseEvent* event) {
    // The window has no close box: a close that the run did not ask for comes from the system
    // (the session ends). The work under way sees it when its message box returns.
    if (loaded_ && !closingOurselves_ && !runEnded_) {
        sessionEnding_ = true;
        // While busy_ is set, the load or the timer that is running calls EndOfRun itself once its
        // work returns, and sees sessionEnding_.
        if (!busy_) EndOfRun();
    }
    event->accept();
}

bool Principale::AskPath(std::string_view caption, std::string_view startFolder, bool fileMode,
                         std::string_view mask, std::string& chosen) {
    Dialog_GetDir picker(Dialog_GetDir::Variant::Kelbrin, this);
    picker.ImpostaValori(startFolder, fileMode, mask);
    picker.setWindowTitle(platform::ToQString(caption));
    picker.exec();
    // ExitValue false means the picker was cancelled; chosen is then left untouched and the caller
    // takes it for a cancel.
    if (!picker.ExitValue) return false;
    chosen = picker.PathDir;
    return true;
}

} // namespace kelbrin
