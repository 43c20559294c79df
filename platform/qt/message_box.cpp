#include "platform/qt/message_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {
namespace {

// A wider box is no easier to read.
constexpr int kWidestBox = 1000;

// The window manager frames the box only once it is shown, so its frame is not known when the box
// is fitted: the owner's frame stands for it, and at least as much as most window managers add.
QMargins ExpectedFrame(const QWidget& box) {
    QMargins frame(8, 40, 8, 8);
    const QWidget* owner = box.parentWidget() != nullptr ? box.parentWidget()->window() : nullptr;
    if (owner != nullptr && owner->isVisible()) {
        const QRect outer = owner->frameGeometry();
        const QRect client = owner->geometry();
        frame = QMargins(std::max(frame.left(), client.left() - outer.left()),
                         std::max(frame.top(), client.top() - outer.top()),
                         std::max(frame.right(), outer.right() - client.right()),
                         std::max(frame.bottom(), outer.bottom() - client.bottom()));
    }
    return frame;
}

} // namespace

bool FittingMessageBox::event(QEvent* event) {
    // QMessageBox sizes itself to its label on every layout request: with the text area shown, the
    // box keeps the size it was fitted to.
    if (area_ != nullptr && event->type() == QEvent::LayoutRequest) return QDialog::event(event);
    return QMessageBox::event(event);
}

void FittingMessageBox::changeEvent(QEvent* event) {
    QMessageBox::changeEvent(event);
    // A new style lays the box out anew, a new font changes the text's size.
    const QEvent::Type type = event->type();
    if (area_ != nullptr && isVisible() &&
        (type == QEvent::StyleChange || type == QEvent::FontChange ||
         type == QEvent::ApplicationFontChange) &&
        ShowTextArea())
        FitTextArea();
}

void FittingMessageBox::showEvent(QShowEvent* event) {
    // QMessageBox sizes the box to its text, up to a width of its own, and centres it. A word wider
    // than that is cut at the box's edge.
    QMessageBox::showEvent(event);
    if (event->spontaneous()) return;
    const QRect room = Room();
    const QLabel* label = Label();
    const bool cut = label != nullptr && label->minimumSizeHint().width() > label->width();
    if (area_ == nullptr && !cut && width() <= room.width() && height() <= room.height()) return;
    if (!ShowTextArea()) return;
    FitTextArea();
    adjustPosition(parentWidget());
}

QRect FittingMessageBox::Room() const {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) return QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return shownOn->availableGeometry() - ExpectedFrame(*this);
}

QLabel* FittingMessageBox::Label() const {
    return findChild<QLabel*>("qt_msgbox_label", Qt::FindDirectChildrenOnly);
}

bool FittingMessageBox::ShowTextArea() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    QLabel* label = Label();
    if (grid == nullptr || label == nullptr || grid->indexOf(label) < 0) return false;
    if (area_ == nullptr) {
        area_ = new QTextEdit(this);
        area_->setObjectName("messageText");
        area_->setReadOnly(true);
        area_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        area_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // It reads as the box's text, on the box's own background.
        area_->setFrameShape(QFrame::NoFrame);
        area_->viewport()->setAutoFillBackground(false);
        area_->setPlainText(text().replace("\r\n", "\n"));
    }
    label->hide();
    if (grid->indexOf(area_) < 0) {
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        grid->addWidget(area_, row, column, rows, columns);
    }
    area_->show();
    return true;
}

void FittingMessageBox::FitTextArea() {
    const QRect room = Room();
    // What the box adds around its text: margins, icon and buttons.
    constexpr int kProbe = 400;
    area_->setFixedSize(kProbe, kProbe);
    layout()->activate();
    const QSize around = layout()->totalMinimumSize() - QSize(kProbe, kProbe);
    const int widest = std::max(std::min(room.width(), kWidestBox) - around.width(), kProbe / 4);
    const int highest = std::max(room.height() - around.height(), 3 * area_->fontMetrics().height());

    // The text's own width, then its height at the width it gets.
    const std::unique_ptr<QTextDocument> text(area_->document()->clone());
    text->setDefaultFont(area_->font());
    text->setTextWidth(-1);
    const int frame = 2 * area_->frameWidth();
    int width = std::min(static_cast<int>(std::ceil(text->size().width())) + frame, widest);
    text->setTextWidth(width - frame);
    int height = static_cast<int>(std::ceil(text->size().height())) + frame;
    if (height > highest) {
        const int bar =
            area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_->verticalScrollBar());
        width = std::min(width + bar, widest);
        height = highest;
    }
    area_->setFixedSize(width, height);
    layout()->activate();
    setFixedSize(layout()->totalMinimumSize());
}

} // namespace platform
