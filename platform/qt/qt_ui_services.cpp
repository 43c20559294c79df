/*
 * Implements the Qt side of the UI services and the handling of end requests. Each QtUi dialog
 * first checks EndRequested; once the program is ending, it returns its cancel or close answer
 * without showing anything. SIGTERM and SIGINT reach the event loop through a socket pair:
 * OnSignal only records the request and writes one byte. A QSocketNotifier made by
 * InstallDesktopServices reads that byte on the GUI thread, marks the end and rejects open message
 * boxes. It then runs the handler given to SetEndRequestHandler, or closes windows until none is
 * left. CatchEndRequests runs first, so a signal during start-up waits in g_pendingEnd and is
 * replayed.
 */
#include "platform/qt/qt_ui_services.h"

#include "platform/end_request.h"
#include "platform/paths.h"
#include "platform/qt/exit_watcher.h"
#include "platform/qt/message_box.h"
#include "platform/qt/qt_text.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// Dialogs are parented to the window that has focus; with no active window this is null and the
// dialog is top-level.
QWidget* Owner() {
    return QApplication::activeWindow();
}

// An empty title falls back to the application's display name, or to its plain name when no
// display name was set.
QString Title(std::string_view title) {
    if (!title.empty()) return ToQString(title);
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}

QString StartPath(std::string_view folder, std::string_view name) {
    return QString::fromStdString(DialogStartPath(folder, name));
}

// Turns a chosen Qt name filter into the programs' 1-based filter index, and a filter not in the
// list counts as the first. Example: with filters {"Text (*.txt)", "All (*.*)"}, choosing "All
// (*.*)" finds index 1 and returns 2.
int FilterIndexOf(const QStringList& filters, const QString& chosen) {
    const qsizetype k = filters.indexOf(chosen);
    return k < 0 ? 1 : static_cast<int>(k) + 1;
}

// Socket pair that carries signals into the event loop: OnSignal writes to [1] and the notifier
// watches [0]. Both stay -1 until InstallDesktopServices creates them.
int g_signalFds[2] = {-1, -1};

// The routine given to SetEndRequestHandler; while it is empty, an end request runs
// CloseEveryWindow instead.
std::function<void()>& EndHandler() {
    static std::function<void()> handler;
    return handler;
}

// An end request that came before the event loop could take it (set by CatchEndRequests).
volatile sig_atomic_t g_pendingEnd = 0;

// Runs in signal context, so it only sets a sig_atomic_t flag and writes one byte with ::write.
// Before the socket pair exists, the flag alone keeps the request for InstallDesktopServices.
void OnSignal(int) {
    g_pendingEnd = 1;
    if (g_signalFds[1] < 0) return;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[1], &c, 1);
}

// Ends every message box still open: each returns its close answer (QtUi::Message). A box
// without Cancel or No would refuse a plain close.
void EndOpenMessageBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Each visible box's exec returns Rejected. Since the end is already marked, QtUi::Message
        // then answers CloseAnswer(buttons).
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(QDialog::Rejected);
    }
}

// Closes every window as its user would. A window that refuses for now (work under way that
// has to stop first) is asked again, until none is left and the program quits.
void CloseEveryWindow() {
    QApplication::closeAllWindows();
    // A window still visible after closeAllWindows refused its close. The whole close is tried
    // again every 100 ms from the event loop, and the application quits once none is visible.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        QTimer::singleShot(100, qApp, CloseEveryWindow);
        return;
    }
    QApplication::quit();
}

void CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals restart instead of failing with
    // EINTR. Calling this again only reinstalls the same handler.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

// Pipe-separated pairs of description and patterns become Qt name filters joined by ";;", and a
// trailing description without patterns is dropped. Example: "Text|*.txt;*.log|All (*.*)|*.*"
// gives "Text (*.txt *.log);;All (*.*)", and `each` receives the two filters one by one.
QString ToQtFilter(std::string_view filter, QStringList* each) {
    const QStringList parts = ToQString(filter).split('|');
    QStringList out;
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        QString patterns = parts[k + 1];
        patterns.replace(';', ' ');
        // A description that already shows its patterns in parentheses is kept as it is.
        out << (parts[k].trimmed().endsWith(')') ? parts[k] : parts[k] + " (" + patterns + ")");
    }
    if (each) *each = out;
    return out.join(";;");
}

MsgResult QtUi::Message(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title,
                        int defaultButton) {
    // Nobody is left to answer: the box is closed, as its user would close it.
    if (EndRequested()) {
        // The text goes to WriteUnshownMessage instead of a box.
        WriteUnshownMessage(text, title);
        return CloseAnswer(buttons);
    }
    FittingMessageBox box(Owner());
    box.setWindowTitle(Title(title));
    box.setTextFormat(Qt::PlainText); // texts may come from a server: never markup
    box.setText(ToQString(text));
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    // Each Qt button is paired with the result it maps to. The order of the list also sets the
    // 1-based numbering of defaultButton.
    std::vector<std::pair<QMessageBox::StandardButton, MsgResult>> list;
    switch (buttons) {
    case MsgButtons::Ok:
        list = {{QMessageBox::Ok, MsgResult::Ok}};
        break;
    case MsgButtons::OkCancel:
        list = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::AbortRetryIgnore:
        list = {{QMessageBox::Abort, MsgResult::Abort},
                {QMessageBox::Retry, MsgResult::Retry},
                {QMessageBox::Ignore, MsgResult::Ignore}};
        break;
    case MsgButtons::YesNoCancel:
        list = {{QMessageBox::Yes, MsgResult::Yes},
                {QMessageBox::No, MsgResult::No},
                {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo:
        list = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        break;
    case MsgButtons::RetryCancel:
        list = {{QMessageBox::Retry, MsgResult::Retry}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& [b, r] : list) set |= b;
    box.setStandardButtons(set);
    // defaultButton counts from 1 in list order, and 0 or an out-of-range value selects the first.
    // Example: for YesNoCancel, 3 gives index 2 (Cancel), while 4 gives index 0 (Yes).
    const size_t k =
        defaultButton >= 1 && static_cast<size_t>(defaultButton) <= list.size() ? defaultButton - 1 : 0;
    box.setDefaultButton(list[k].first);
    // exec returns the value of the clicked StandardButton, which the loop below matches to its
    // MsgResult.
    const int answer = box.exec();
    if (EndRequested()) return CloseAnswer(buttons); // closed by the end request
    for (const auto& [b, r] : list) {
        if (answer == b) return r;
    }
    return CloseAnswer(buttons); // closed with Escape or the title bar
}

// `value` is both the text shown at first and the result, and it is left unchanged when the dialog
// is cancelled.
bool QtUi::InputBox(std::string_view prompt, std::string_view title, std::string& value) {
    if (EndRequested()) return false;
    bool ok = false;
    const QString text = QInputDialog::getText(Owner(), Title(title), ToQString(prompt), QLineEdit::Normal,
                                               ToQString(value), &ok);
    if (!ok) return false;
    value = FromQString(text);
    return true;
}

bool QtUi::OpenFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    if (EndRequested()) return false;
    QStringList filters;
    const QString filter = ToQtFilter(request.filter, &filters);
    // filterIndex is 1-based. value() gives an empty string for 0 or an out-of-range index, which
    // preselects none of the listed filters.
    QString selected = filters.value(request.filterIndex - 1);
    const QString chosen =
        QFileDialog::getOpenFileName(Owner(), ToQString(request.title),
                                     StartPath(request.initialFolder, request.fileName), filter, &selected);
    if (chosen.isEmpty()) return false;
    // Qt gives the path as a QString; it goes back to bytes as UTF-8 and through ProgramPath into
    // the programs' form.
    path = ProgramPath(chosen.toUtf8().toStdString());
    if (filterIndex) *filterIndex = FilterIndexOf(filters, selected);
    return true;
}

bool QtUi::ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    if (EndRequested()) return false;
    QStringList filters;
    const QString filter = ToQtFilter(request.filter, &filters);
    QFileDialog dialog(Owner(), ToQString(request.title), StartPath(request.initialFolder, request.fileName),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Same 1-based preselection as in OpenFileDialog; an empty value leaves the dialog's own first
    // filter.
    if (const QString selected = filters.value(request.filterIndex - 1); !selected.isEmpty())
        dialog.selectNameFilter(selected);
    // The dialog adds the filter's extension itself, so that it asks before replacing the file
    // of the completed name.
    const auto suffixOf = [&](const QString& nameFilter) {
        // FilterExtension gives the extension of the filter with that 1-based index. mid(1) drops
        // its first character, so a value like ".txt" becomes "txt" for setDefaultSuffix.
        return ToQString(FilterExtension(request.filter, FilterIndexOf(filters, nameFilter))).mid(1);
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    // The suffix follows any filter the user switches to while the dialog is open. The completed
    // name therefore matches the filter finally accepted.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& nameFilter) { dialog.setDefaultSuffix(suffixOf(nameFilter)); });
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    // An empty list or an empty first entry both count as a cancelled dialog.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    path = ProgramPath(chosen.first().toUtf8().toStdString());
    if (filterIndex) *filterIndex = FilterIndexOf(filters, dialog.selectedNameFilter());
    return true;
}

bool QtUi::FolderDialog(std::string_view title, std::string_view startFolder, std::string& folder) {
    if (EndRequested()) return false;
    const QString chosen =
        QFileDialog::getExistingDirectory(Owner(), ToQString(title), StartPath(startFolder, {}));
    if (chosen.isEmpty()) return false;
    folder = ProgramPath(chosen.toUtf8().toStdString());
    return true;
}

bool QtUi::FontDialog(FontChoice& font) {
    if (EndRequested()) return false;
    QFont initial(ToQString(font.name));
    // A size of 0 or below is replaced by 8.25 points before the dialog opens.
    initial.setPointSizeF(font.size > 0 ? font.size : 8.25);
    initial.setBold(font.bold);
    initial.setItalic(font.italic);
    initial.setUnderline(font.underline);
    initial.setStrikeOut(font.strikeout);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, Owner());
    if (!ok) return false;
    font.name = FromQString(chosen.family());
    font.size = chosen.pointSizeF();
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeout = chosen.strikeOut();
    return true;
}

bool QtUi::ColorDialog(uint32_t& rgb, std::string_view title) {
    if (EndRequested()) return false;
    // rgb holds red in the low byte, green in the next and blue in the third, so 0x0000FF is pure
    // red. The chosen colour is written back in the same layout.
    const QColor initial(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>((rgb >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, Owner(), ToQString(title));
    // An invalid colour means the dialog was cancelled, and rgb then stays unchanged.
    if (!chosen.isValid()) return false;
    rgb = static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
          (static_cast<uint32_t>(chosen.blue()) << 16);
    return true;
}

void QtUi::SetClipboardText(std::string_view text) {
    QApplication::clipboard()->setText(ToQString(text));
}

std::string QtUi::ClipboardText() {
    return FromQString(QApplication::clipboard()->text());
}

void QtUi::ClearClipboard() {
    QApplication::clipboard()->clear();
}

void QtUi::Beep() {
    QApplication::beep();
}

void QtUi::DoEvents() {
    // Handles the events already pending and returns without waiting.
    QApplication::processEvents(QEventLoop::AllEvents);
}

void QtUi::WaitForEvents() {
    // Blocks until at least one event arrives, then handles what is pending.
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

namespace {

// `text` with places where a line may wrap after every folder separator, and within a run of
// characters too long for a line: a long path stays inside its box.
QString Wrappable(const QString& text) {
    // The run counter resets on whitespace and after each inserted break. Example: a 90-character
    // segment with no separators gets breaks after its 40th and 80th characters.
    constexpr qsizetype kLongestRun = 40;
    QString out;
    qsizetype run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (c == '/' || c == '\\' || run >= kLongestRun) {
            out += QChar(0x200B); // a zero-width space: a place to wrap, shown as nothing
            run = 0;
        }
    }
    return out;
}

} // namespace

WaitEnd QtUi::WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) {
    // A condition already met shows no box, and an end already requested stops without one.
    if (done()) return WaitEnd::Done;
    if (EndRequested()) return WaitEnd::Stopped;
    QDialog box(Owner());
    box.setObjectName("StoppableWait");
    box.setWindowTitle(Title(wait.title));
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(Wrappable(ToQString(wait.text)), &box);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    const QRect screen =
        (box.screen() != nullptr ? box.screen() : QApplication::primaryScreen())->availableGeometry();
    // The label is 440 pixels wide, or 80 less than the screen's available width when that is
    // smaller. With SetFixedSize, the box then fits the wrapped text.
    label->setFixedWidth(std::min(440, screen.width() - 80));
    layout->addWidget(label);
    auto* busy = new QProgressBar(&box);
    // A range of 0 to 0 turns the bar into a busy indicator with no progress value.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* stop = buttons->addButton("Stop", QDialogButtonBox::RejectRole);
    stop->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // `came` stops later timer ticks from calling `done` again between the accept and the end of
    // exec.
    bool came = false;
    QTimer poll;
    // Polls `done` every 20 ms from the dialog's own event loop. An end request rejects the box,
    // and the result is then Stopped.
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (came) return;
        if (done()) {
            came = true;
            poll.stop();
            box.accept();
        } else if (EndRequested()) {
            box.reject(); // nobody is left to wait for the save
        }
    });
    poll.start(20);
    box.exec();
    poll.stop();
    // Only a `done` that returned true inside the poll gives Done. Stop, Escape, the close box or
    // an end request all give Stopped.
    return came ? WaitEnd::Done : WaitEnd::Stopped;
}

// `ui` is static, so the pointer given to SetUi stays valid for the life of the process. The
// socket pair and notifier are made only once, and later calls only reinstall the services.
void InstallDesktopServices() {
    static QtUi ui;
    SetUi(&ui);
    SetExitWatcher(&DesktopExitWatcher());
    if (g_signalFds[0] >= 0) return;
    // Without the socket pair, no notifier is made and CatchSignals is not called here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFds[0], &c, 1);
        // Every box open or still to come gives its close answer, every dialog is cancelled and
        // nothing is started any more.
        MarkEndRequested();
        EndOpenMessageBoxes();
        if (EndHandler()) {
            // Once the windows are closed the program's own end routine runs (from the event
            // loop, after the open boxes returned).
            QApplication::closeAllWindows();
            // Deferred with a zero timer, so the handler runs after this slot returns and after
            // the boxes rejected above have left their exec loops.
            QTimer::singleShot(0, qApp, [] { EndHandler()(); });
            return;
        }
        CloseEveryWindow();
    });
    CatchSignals();
    // A request that came during the start is handled as soon as the event loop runs.
    if (g_pendingEnd) OnSignal(SIGTERM);
}

void CatchEndRequests() {
    CatchSignals();
}

void SetEndRequestHandler(std::function<void()> end) {
    EndHandler() = std::move(end);
}

} // namespace platform
