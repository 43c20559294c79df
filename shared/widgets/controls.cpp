#include "shared/widgets/controls.h"

#include "platform/qt/qt_text.h"
#include "shared/numbers.h"
#include "shared/widgets/click_handlers.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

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

// The frame's extent beyond the client area as Qt measures it. While the window manager is still
// framing the window this may be an unfinished frame: a part then comes out negative.
QMargins MeasuredFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool IsWhole(const QMargins& frame) {
    return frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

// On X the window manager states a window's frame once it has framed it (_NET_FRAME_EXTENTS): a
// measure of the frame taken before that, even after the window is exposed, can be off.
class XFrameExtents {
  public:
    // Null when not on X or when the window manager does not state frames.
    static std::unique_ptr<XFrameExtents> ForThisDisplay() {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr) return nullptr;
        const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
        const xcb_atom_t supported = Atom(connection, "_NET_SUPPORTED");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (extents == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || screen == nullptr) return nullptr;
        const std::vector<uint32_t> list =
            Cardinals(connection, screen->root, supported, XCB_ATOM_ATOM, 4096);
        if (std::find(list.begin(), list.end(), extents) == list.end()) return nullptr;
        return std::unique_ptr<XFrameExtents>(new XFrameExtents(connection, extents));
    }

    // The frame that the window manager states for the window; none while it has not framed it.
    std::optional<QMargins> Of(WId window) const {
        const std::vector<uint32_t> v =
            Cardinals(connection_, static_cast<xcb_window_t>(window), extents_, XCB_ATOM_CARDINAL, 4);
        if (v.size() != 4) return std::nullopt;
        const auto part = [](uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, 10000)); };
        return QMargins(part(v[0]), part(v[2]), part(v[1]), part(v[3])); // left, right, top, bottom
    }

    // True for an event that changes the window's stated frame.
    bool Changes(const void* message, WId window) const {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        return change->window == window && change->atom == extents_;
    }

  private:
    XFrameExtents(xcb_connection_t* connection, xcb_atom_t extents)
        : connection_(connection), extents_(extents) {}

    static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    static std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type, uint32_t most) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, most), nullptr);
        std::vector<uint32_t> values;
        if (reply != nullptr && reply->type == type && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            values.assign(data, data + std::max(count, 0));
        }
        std::free(reply);
        return values;
    }

    xcb_connection_t* connection_;
    xcb_atom_t extents_;
};

// Moves the window's frame onto the available area of its screen, shrinking it first when it is
// larger, as far as its minimum size lets. The client area is placed, so that only our own measure
// of the frame counts.
void PlaceOnScreen(QWidget* window, const QMargins& frame) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize fitting =
        window->size().boundedTo(area.size() - decoration).expandedTo(window->minimumSize());
    const QPoint corner(frame.left(), frame.top());
    const QPoint at = window->geometry().topLeft() - corner;
    const QSize outer = fitting + decoration;
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at || fitting != window->size())
        window->setGeometry(QRect(QPoint(x, y) + corner, fitting));
}

constexpr const char* kPlacementName = "placeWhenFramed";
constexpr int kFrameWaitStepMs = 50;
constexpr int kFrameWaitSteps = 100;

// Places a window once its frame is known. The window manager frames a window after it is shown:
// placed before, the frame counts as nothing, and a move puts the client area where the title bar
// should go. The frame is known once the window is exposed and, on X with a window manager that
// states frames, once it has stated the window's; elsewhere the exposure comes with the frame (or
// with none, which is then right). A frame still unknown after some seconds is not waited for.
class PlaceWhenFramed : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit PlaceWhenFramed(QWidget* window)
        : QObject(window), window_(window), stated_(XFrameExtents::ForThisDisplay()) {
        setObjectName(kPlacementName);
        wait_.setInterval(kFrameWaitStepMs);
        connect(&wait_, &QTimer::timeout, this, [this] {
            if (++waited_ < kFrameWaitSteps)
                TryPlace();
            else
                Place(MeasuredFrame(window_));
        });
        window->installEventFilter(this);
        if (stated_) QCoreApplication::instance()->installNativeEventFilter(this);
        WatchHandle();
        TryPlace();
    }

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        if (!placed_ && handle_ && stated_->Changes(message, handle_->winId()))
            QMetaObject::invokeMethod(
                this, [this] { TryPlace(); }, Qt::QueuedConnection);
        return false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == window_ && type == QEvent::Show) WatchHandle(); // the native window exists now
        if ((watched == handle_ && type == QEvent::Expose) ||
            (watched == window_ && (type == QEvent::Move || type == QEvent::Resize)))
            TryPlace();
        return false;
    }

  private:
    void WatchHandle() {
        QWindow* handle = window_->windowHandle();
        if (handle == nullptr || handle == handle_) return;
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        handle_->installEventFilter(this);
    }

    void Unwatch() {
        wait_.stop();
        window_->removeEventFilter(this);
        if (handle_) handle_->removeEventFilter(this);
        if (stated_) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    void TryPlace() {
        if (placed_ || !handle_ || !handle_->isExposed()) return;
        const std::optional<QMargins> frame =
            stated_ ? stated_->Of(handle_->winId()) : MeasuredFrame(window_);
        if (frame && IsWhole(*frame))
            Place(*frame);
        else if (!wait_.isActive())
            wait_.start();
    }

    void Place(QMargins frame) {
        placed_ = true;
        Unwatch();
        setObjectName(QString());
        deleteLater();
        // A part still unfinished counts as none.
        PlaceOnScreen(window_, QMargins(std::max(frame.left(), 0), std::max(frame.top(), 0),
                                        std::max(frame.right(), 0), std::max(frame.bottom(), 0)));
    }

    QWidget* window_;
    QPointer<QWindow> handle_;
    std::unique_ptr<XFrameExtents> stated_;
    QTimer wait_;
    int waited_ = 0;
    bool placed_ = false;
};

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

void SetCaption(QWidget* control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

void KeepOnScreen(QWidget* window) {
    if (window->findChild<QObject*>(kPlacementName, Qt::FindDirectChildrenOnly) == nullptr)
        new PlaceWhenFramed(window);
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
