#include "shared/widgets/controls.h"

#include "platform/qt/qt_text.h"
#include "shared/numbers.h"
#include "shared/widgets/click_handlers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kExtentProperty = "horizontalExtent";

void SetStaysOnTop(QWidget* widget, bool on) {
    if (!widget) return;
    QWidget* window = widget->window();
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on) return;
    QWindow* handle = window->windowHandle();
    if (!handle) {
        // Not shown yet: the flag is simply taken when the window appears.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // QWidget::setWindowFlags hides the window (and would end a modal dialog's loop);
    // the live window takes the flag as it is.
    window->overrideWindowFlags(on ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint);
    handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

// Widens the range of the sideways scroll bar whenever the list works it out anew.
void ApplyHorizontalExtent(QListWidget* list) {
    const int extent = list->property(kExtentProperty).toInt();
    QScrollBar* bar = list->horizontalScrollBar();
    const int wanted = extent - list->viewport()->width();
    if (extent > 0 && wanted > bar->maximum()) bar->setRange(0, wanted);
}

} // namespace

void SetProgressBar(QProgressBar* bar, double total, double part) {
    if (!bar) return;
    if (total == 0) total = 1;
    const double percent = std::floor(std::min(part, total) / total * 100);
    if (!std::isfinite(percent) || percent < std::numeric_limits<int>::min() ||
        percent > std::numeric_limits<int>::max()) {
        return;
    }
    const int value = static_cast<int>(percent);
    if (bar->value() == value) return;
    bar->setValue(value);
    // A value outside the bar's range is refused; there is then nothing to redraw.
    if (bar->value() == value) bar->repaint();
}

void SetTopMost(QWidget* widget) {
    SetStaysOnTop(widget, true);
}

void ClearTopMost(QWidget* widget) {
    SetStaysOnTop(widget, false);
}

void SetListHorizontalExtent(QListWidget* list, int pixels) {
    if (!list) return;
    const bool first = !list->property(kExtentProperty).isValid();
    list->setProperty(kExtentProperty, std::max(pixels, 0));
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (first) {
        // The list recomputes its range on every layout; the extent is put back each time.
        QObject::connect(list->horizontalScrollBar(), &QScrollBar::rangeChanged, list,
                         [list](int, int) { ApplyHorizontalExtent(list); });
    }
    ApplyHorizontalExtent(list);
}

void SelectComboByItemData(QComboBox* box, int32_t value) {
    if (!box) return;
    for (int k = 0; k < box->count(); ++k) {
        const QVariant data = box->itemData(k);
        if (data.isValid() && data.toInt() == value) {
            SelectListIndex(box, k);
            return;
        }
    }
}

bool GetPictureSizePixels(const QLabel* picture, int& width, int& height) {
    width = 0;
    height = 0;
    if (!picture) return false;
    const QPixmap pixmap = picture->pixmap();
    if (pixmap.isNull()) return false;
    const QSizeF size = pixmap.deviceIndependentSize();
    width = static_cast<int>(std::lround(size.width()));
    height = static_cast<int>(std::lround(size.height()));
    return true;
}

void InvertArea(QImage& image, int left, int top, int right, int bottom) {
    if (image.isNull()) return;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(right, image.width());
    const int y1 = std::min(bottom, image.height());
    if (x0 >= x1 || y0 >= y1) return;
    // 32-bit colours without premultiplied alpha invert in place: the colour bits flip, alpha stays.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
        constexpr QRgb kColourBits = 0x00FFFFFFu;
        const int n = x1 - x0;
        for (int y = y0; y < y1; ++y) {
            QRgb* p = reinterpret_cast<QRgb*>(image.scanLine(y)) + x0;
            int i = 0;
            // Four at a time, which the compiler turns into one vector operation.
            for (; i + 4 <= n; i += 4) {
                p[i] ^= kColourBits;
                p[i + 1] ^= kColourBits;
                p[i + 2] ^= kColourBits;
                p[i + 3] ^= kColourBits;
            }
            for (; i < n; ++i) p[i] ^= kColourBits;
        }
        return;
    }
    QImage part = image.copy(x0, y0, x1 - x0, y1 - y0);
    part.invertPixels(QImage::InvertRgb);
    if (part.format() != image.format()) part = part.convertToFormat(image.format());
    if (image.depth() >= 8) {
        const size_t pixelBytes = static_cast<size_t>(image.depth() / 8);
        const size_t rowBytes = static_cast<size_t>(x1 - x0) * pixelBytes;
        for (int y = y0; y < y1; ++y) {
            std::memcpy(image.scanLine(y) + static_cast<size_t>(x0) * pixelBytes, part.constScanLine(y - y0),
                        rowBytes);
        }
    } else {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                image.setPixel(x, y, static_cast<uint>(part.pixelIndex(x - x0, y - y0)));
        }
    }
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    KeepOnScreen(window);
}

void KeepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // The frame's extent beyond the window is known once the window is shown.
    const QSize decoration = window->frameGeometry().size() - window->size();
    const QSize fitting =
        window->size().boundedTo(area.size() - decoration).expandedTo(window->minimumSize());
    if (fitting != window->size()) window->resize(fitting);
    const QSize frame = fitting + decoration;
    const QPoint at = window->frameGeometry().topLeft();
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != at) window->move(x, y);
}

void ShowToolWindow(QWidget* window) {
    window->show();
    KeepOnScreen(window);
    window->raise();
    window->activateWindow();
}

bool ReadNumberFromTextBox(const QLineEdit* box, int32_t& value) {
    if (!box) return false;
    return ReadNumberFromText(platform::FromQString(box->text()), value);
}
