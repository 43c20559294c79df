/*
 * Shows how far the compare has come in a small tool window of fixed width. The constructor stacks
 * a centred label over a bar that shows no text. Open resets the bar, centres the window on its
 * screen and draws it. SetProgress feeds the bar through SetProgressBar, and Close only hides the
 * window, so the same window can be opened again.
 */
#include "pennick/dialog_progress.h"

#include "platform/qt/qt_text.h"
#include "shared/widgets/controls.h"

#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace pennick {

Dialog_Progress::Dialog_Progress(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Progress");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(" Pennick - Work in progress");
    Label_Info = new QLabel(this);
    Label_Info->setObjectName("Label_Info");
    Label_Info->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_Info);
    layout->addWidget(ProgressBar1);
    // The width is fixed at 320 and the height is whatever the label and bar ask for, so the
    // window cannot be resized.
    setFixedSize(320, sizeHint().height());
}

void Dialog_Progress::Open(std::string_view text) {
    Label_Info->setText(platform::ToQString(text));
    ProgressBar1->setValue(0);
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    SetTopMost(this);
    show();
    // The compare runs without serving events: the window is drawn now or not at all.
    repaint();
}

void Dialog_Progress::SetProgress(long total, long part) {
    SetProgressBar(ProgressBar1, static_cast<double>(total), static_cast<double>(part));
}

void Dialog_Progress::Close() {
    hide();
}

} // namespace pennick
