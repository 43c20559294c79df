#include "dunmoral/principale.h"

#include "dunmoral/dialog_about.h"
#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/shell.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStatusBar>
#include <algorithm>
#include <chrono>

namespace dunmoral {
namespace {

// Notices taken in one turn of the event loop; the rest wait for the next turn, so a burst
// of notices never freezes the window.
constexpr int kNoticesPerTurn = 256;

uint32_t SystemTicks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

Principale::Principale(QWidget* parent) : QMainWindow(parent), ticks_(SystemTicks) {
    setObjectName("Principale");
    setWindowTitle("DBLog Server");
    setWindowIcon(ProgramIcon());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    QMenu* fileMenu = menuBar()->addMenu("&File");
    Menu_ShowRepeats = fileMenu->addAction("Show also same mexages in different times");
    Menu_ShowRepeats->setObjectName("Menu_ShowRepeats");
    Menu_ShowRepeats->setCheckable(true);
    connect(Menu_ShowRepeats, &QAction::triggered, this, [this] { Menu_ShowRepeats_Click(); });
    Menu_Exit = fileMenu->addAction("E&xit");
    Menu_Exit->setObjectName("Menu_Exit");
    connect(Menu_Exit, &QAction::triggered, this, [this] { Menu_Exit_Click(); });

    QMenu* showMenu = menuBar()->addMenu("&Show");
    Menu_About = showMenu->addAction("&About ...");
    Menu_About->setObjectName("Menu_About");
    connect(Menu_About, &QAction::triggered, this, [this] { Menu_About_Click(); });
    Menu_LastLog = showMenu->addAction("Last dunmoral.log");
    Menu_LastLog->setObjectName("Menu_LastLog");
    connect(Menu_LastLog, &QAction::triggered, this, [this] { Menu_LastLog_Click(); });

    for (const QKeyCombination keys : {Qt::ALT | Qt::Key_Question, Qt::ALT | Qt::Key_Slash}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [this] { Menu_About_Click(); });
    }

    // The client area has the plain background of a window's contents and draws nothing.
    auto* client = new QWidget(this);
    client->setObjectName("Client");
    client->setAutoFillBackground(true);
    QPalette background = client->palette();
    background.setColor(QPalette::Window, background.color(QPalette::Base));
    client->setPalette(background);
    setCentralWidget(client);

    LogEdit = new QPlainTextEdit(client);
    LogEdit->setObjectName("LogEdit");
    LogEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LogEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LogEdit->setGeometry(7, 5, 770, 90);
    client->installEventFilter(this);

    // A client area of 784 x 100 leaves the edit box room for five lines.
    resize(784, 100 + menuBar()->sizeHint().height());
}

Principale::~Principale() {
    delete noticeNotifier_;
    noticeNotifier_ = nullptr;
    receiver_.Close();
}

bool Principale::StartLogging(const std::string& logFolder, std::string& error) {
    ChannelNames names;
    if (!ResolveChannelNames(true, names, error)) return false;
    return StartLogging(logFolder, names, error);
}

bool Principale::StartLogging(const std::string& logFolder, const ChannelNames& names, std::string& error) {
    logFilePath_ = logFolder;
    if (!logFilePath_.empty() && logFilePath_.back() != '/') logFilePath_ += '/';
    logFilePath_ += "dunmoral.txt";
    // Every run starts a new log.
    std::string failure;
    logStarted_ = StartLogFile(logFilePath_, &failure);
    if (!logStarted_) {
        logStored_ = false;
        logFailure_ = failure;
        ShowLogStatus("The lines are not stored in dunmoral.txt: ", failure);
    }

    if (!receiver_.Open(names, error)) return false;
    delete noticeNotifier_;
    noticeNotifier_ = new QSocketNotifier(receiver_.NoticeDescriptor(), QSocketNotifier::Read, this);
    connect(noticeNotifier_, &QSocketNotifier::activated, this, [this] { OnNoticesReady(); });
    return true;
}

void Principale::OnNoticesReady() {
    for (int k = 0; k < kNoticesPerTurn; ++k) {
        uint32_t offset = 0;
        const LogReceiver::Notice notice = receiver_.TakeNotice(offset);
        if (notice == LogReceiver::Notice::None) return;
        if (notice == LogReceiver::Notice::Offset) HandleNotice(offset);
    }
}

void Principale::HandleNotice(uint32_t offset) {
    EngineLogRecord record;
    if (!ReadEngineLogRecord(receiver_.Block(), offset, record)) return;
    TakeEngineRecord(record.indent, record.text);
}

void Principale::TakeEngineRecord(int8_t indent, std::string_view text) {
    const std::optional<std::string> line = state_.TakeRecord(ticks_(), indent, text);
    if (!line) return;
    // A line that cannot reach the log is still shown.
    if (!logFilePath_.empty()) StoreLine(*line);
    // While the user points at the window its text holds still, so that it can be read.
    if (IsCursorInWindow()) return;
    LogEdit->setPlainText(platform::ToQString(state_.ShownText()));
    // Long lines wrap; the newest line stays in view.
    LogEdit->moveCursor(QTextCursor::End);
}

void Principale::StoreLine(const std::string& line) {
    std::string failure;
    // A log that could not be started is started at the next line, so that the old one never
    // gets the lines of this run.
    if (!logStarted_) logStarted_ = StartLogFile(logFilePath_, &failure);
    const bool stored = logStarted_ && AppendLogFile(logFilePath_, line, &failure);
    if (stored) {
        if (!logStored_) ShowLogStatus("The lines are stored in dunmoral.txt again", {});
    } else if (logStored_ || failure != logFailure_) {
        // Said once, not at every line that fails the same way.
        ShowLogStatus("The lines are not stored in dunmoral.txt: ", failure);
    }
    logStored_ = stored;
    logFailure_ = stored ? std::string() : failure;
}

void Principale::ShowLogStatus(const std::string& text, const std::string& reason) {
    if (!Label_LogStatus) {
        Label_LogStatus = new QLabel(this);
        Label_LogStatus->setObjectName("Label_LogStatus");
        Label_LogStatus->setContentsMargins(5, 0, 0, 0); // under the edit box's left edge
        statusBar()->addWidget(Label_LogStatus, 1);
        statusBar()->setSizeGripEnabled(false);
        statusBar()->show();
        // The window grows by the status bar, so that the edit box keeps its lines.
        if (!isMaximized() && !isFullScreen()) resize(width(), height() + statusBar()->sizeHint().height());
    }
    // The system gives its reasons in the locale's own characters.
    Label_LogStatus->setText(platform::ToQString(text) + QString::fromLocal8Bit(reason));
}

void Principale::Menu_ShowRepeats_Click() {
    state_.SetShowRepeats(!state_.ShowRepeats());
    Menu_ShowRepeats->setChecked(state_.ShowRepeats());
}

void Principale::Menu_Exit_Click() {
    close();
}

void Principale::Menu_About_Click() {
    Dialog_About about(this);
    about.exec();
}

void Principale::Menu_LastLog_Click() {
    if (logFilePath_.empty()) return;
    // Opened with the desktop's program for text files; a failure is not reported.
    platform::StartRequest request;
    request.program = platform::ProgramPath(logFilePath_);
    std::string error;
    platform::CurrentLauncher().Open(request, error);
}

void Principale::Form_Resize() {
    if (isMinimized()) return;
    const QWidget* client = centralWidget();
    const int width = std::max(client->width() - 16, 50);
    const int height = std::max(client->height() - 9, 50);
    LogEdit->setGeometry(7, 5, width, height);
    const int clientHeight = LogEdit->height() - 2 * LogEdit->frameWidth();
    state_.SetVisibleLineCount(VisibleLinesForHeight(clientHeight));
}

bool Principale::IsCursorInWindow() const {
    if (!isVisible() || isMinimized()) return false;
    const QRect frame = frameGeometry();
    const QPoint cursor = QCursor::pos();
    return cursor.x() >= frame.x() && cursor.x() <= frame.x() + frame.width() && cursor.y() >= frame.y() &&
           cursor.y() <= frame.y() + frame.height();
}

bool Principale::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dunmoral
