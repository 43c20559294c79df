#include "tavrel/builder/dialog_compila.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"

#include "shared/widgets/controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace tavrel {

namespace {
Dialog_Compila* g_window = nullptr;
constexpr int Px(int twips) {
    return TwipsToPixels(twips);
}
} // namespace

Dialog_Compila::Dialog_Compila(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Compila");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Px(13845), Px(6330));
    List_Log = new QListWidget(this);
    List_Log->setObjectName("List_Log");
    List_Log->setGeometry(Px(135), Px(180), Px(13560), Px(5910));
    List_Log->installEventFilter(this);
    ApplyUiFont(this);
    QFont font("Courier");
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.75);
    font.setBold(true);
    List_Log->setFont(font);
    List_Log->setStyleSheet("QListWidget { background: black; color: white; }");
    // Every line has the same height, so adding one does not lay out the lines before it.
    List_Log->setUniformItemSizes(true);
    BuildState().LogView = this;
    g_window = this;
}

Dialog_Compila::~Dialog_Compila() {
    if (BuildState().LogView == this) BuildState().LogView = nullptr;
    if (g_window == this) g_window = nullptr;
}

void Dialog_Compila::AddLogLine(std::string_view text, bool replaceLast) {
    if (replaceLast && lastPending_) {
        // Replaced again within one event-loop turn: nothing has touched the list since the
        // text before, so only the text changes.
        pendingWider_ = Widen(text) || pendingWider_;
        pendingLast_.assign(text);
        return;
    }
    const bool replacing = replaceLast && List_Log->count() > 0;
    if (!replacing) {
        ApplyPendingLast();
        if (List_Log->count() == 0) widestLength_ = widestPixels_ = 0;
    }
    const bool wider = Widen(text);
    if (replacing) {
        pendingLast_.assign(text);
        lastPending_ = true;
        pendingWider_ = pendingWider_ || wider;
    } else {
        auto* item = new QListWidgetItem(platform::ToQString(text));
        item->setSizeHint(LineSize());
        List_Log->addItem(item);
    }
    // The last line is selected at once, but quietly: told of each change, the list would
    // scroll and lay itself out again for every line of a long build. It scrolls and repaints
    // once, when the event loop next runs.
    if (List_Log->currentRow() != List_Log->count() - 1) {
        const QSignalBlocker quiet(List_Log->selectionModel());
        List_Log->setCurrentRow(List_Log->count() - 1);
    }
    if (!showLastPending_) {
        showLastPending_ = true;
        QMetaObject::invokeMethod(this, &Dialog_Compila::ShowLastLine, Qt::QueuedConnection);
    }
}

bool Dialog_Compila::Widen(std::string_view text) {
    // All lines share one size, the last line's: it carries the width of the widest line so
    // far, so that the list still scrolls sideways over every line. The font has a fixed pitch
    // and a byte is one character: only a line with more characters than any before can be
    // wider, and only such a line is measured.
    if (static_cast<qsizetype>(text.size()) <= widestLength_) return false;
    widestLength_ = static_cast<qsizetype>(text.size());
    widestPixels_ =
        std::max(widestPixels_, List_Log->fontMetrics().horizontalAdvance(platform::ToQString(text)) + Px(120));
    return true;
}

QSize Dialog_Compila::LineSize() const {
    return {widestPixels_, List_Log->fontMetrics().height() + 2};
}

void Dialog_Compila::ApplyPendingLast() {
    if (!lastPending_) return;
    lastPending_ = false;
    const bool wider = std::exchange(pendingWider_, false);
    // The list was cleared since: the text has no line left to replace.
    if (List_Log->count() == 0) return;
    QListWidgetItem* last = List_Log->item(List_Log->count() - 1);
    {
        // Repainted with the next turn of the event loop, like the selection.
        const QSignalBlocker quiet(List_Log->model());
        last->setText(platform::ToQString(pendingLast_));
    }
    if (wider) last->setSizeHint(LineSize());
}

void Dialog_Compila::ShowLastLine() {
    showLastPending_ = false;
    ApplyPendingLast();
    List_Log->scrollToBottom();
    List_Log->viewport()->update();
}

void Dialog_Compila::Form_KeyDown(int key) {
    if (key == 27) BuildState().EscPressed = true;
}

void Dialog_Compila::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) Form_KeyDown(27);
}

bool Dialog_Compila::eventFilter(QObject* watched, QEvent* event) {
    // The window sees every key before its list does.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Form_KeyDown(27);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Dialog_Compila::closeEvent(QCloseEvent* event) {
    // Closing the window also ends the wait for Esc.
    BuildState().EscPressed = true;
    QDialog::closeEvent(event);
}

void Dialog_Compila::reject() {
    // Esc only sets the flag: the callers of the build unload the window.
}

Dialog_Compila* BuildWindow() {
    return g_window;
}

void OpenBuildWindow() {
    const std::string version = State().InstalledProgramVersion;
    if (QApplication::instance() != nullptr &&
        qobject_cast<QApplication*>(QApplication::instance()) != nullptr) {
        if (g_window == nullptr) {
            auto* window = new Dialog_Compila;
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            if (QScreen* screen = QGuiApplication::primaryScreen())
                window->move(screen->geometry().center() - window->rect().center());
        }
        g_window->show();
        g_window->List_Log->clear();
        BuildState().LogView = g_window;
    }
    AddCompileLogLine("* Velquin v. " + version);
    if (g_window != nullptr) {
        g_window->setWindowTitle(platform::ToQString("Velquin v. " + version));
        g_window->repaint();
    }
    platform::Ui().DoEvents();
}

void CloseBuildWindow() {
    delete g_window;
}

} // namespace tavrel
