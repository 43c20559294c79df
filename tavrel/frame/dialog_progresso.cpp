/*
 * Keeps at most one progress window, held in a QPointer that empties itself when the window is
 * destroyed. ShowProgress creates the window on first use, sets the step text, shows it and runs
 * pending events so that it paints; CloseProgress deletes it.
 */
#include "tavrel/frame/dialog_progresso.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tavrel/frame/tavrel_state.h"

#include "shared/widgets/controls.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace tavrel {

namespace {

// Sizes and positions are written in twips and converted to pixels here.
constexpr int Px(int twips) {
    return TwipsToPixels(twips);
}

QPointer<Dialog_Progresso>& LoadedWindow() {
    static QPointer<Dialog_Progresso> window;
    return window;
}

} // namespace

Dialog_Progresso::Dialog_Progresso(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("Dialog_Progresso");
    setWindowTitle(" Initializing of Tavrel in progress");
    setModal(false);
    setFixedSize(Px(7590), Px(1290));
    move(Px(6090), Px(8850));

    Label_Info = new QLabel(this);
    Label_Info->setObjectName("Label_Info");
    Label_Info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label_Info->setGeometry(Px(135), Px(225), Px(7305), Px(330));
    Label_Info->setIndent(4);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(Px(135), Px(765), Px(7305), Px(285));
}

Dialog_Progresso* ProgressWindow() {
    return LoadedWindow().data();
}

void ShowProgress(std::string_view stepText) {
    if (State().Options.BuildMode) return;
    QPointer<Dialog_Progresso>& window = LoadedWindow();
    if (!window) {
        window = new Dialog_Progresso();
        // When the user closes the window it is deleted, the QPointer then reads null, and the
        // next call builds a new window.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->Label_Info->setText(platform::ToQString(stepText));
    window->Label_Info->repaint();
    window->show();
    platform::Ui().DoEvents();
}

void CloseProgress() {
    // Unloading drops the window with its controls: the next showing starts afresh.
    delete LoadedWindow().data();
    LoadedWindow() = nullptr;
}

} // namespace tavrel
