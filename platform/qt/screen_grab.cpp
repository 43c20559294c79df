/*
 * Provides the process's ScreenSource. A built-in DisplayScreen reads Qt's primary screen and is
 * used unless SetScreenSource installed another. SetScreenSource returns the previous source, so
 * the caller can put it back.
 */
#include "platform/qt/screen_grab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace platform {
namespace {

class DisplayScreen : public ScreenSource {
  public:
    bool Size(int& width, int& height) override {
        width = height = 0;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return false;
        // Geometry is in logical pixels, and multiplying by the device pixel ratio gives device
        // pixels. For example, 1920x1080 at ratio 2 becomes 3840x2160.
        const QSize size = screen->geometry().size() * screen->devicePixelRatio();
        width = size.width();
        height = size.height();
        return true;
    }

    double DevicePixelRatio() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen == nullptr ? 1.0 : screen->devicePixelRatio();
    }

    bool Grab(QImage& image, std::string& error) override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            error = "there is no display";
            return false;
        }
        const QString platform = QGuiApplication::platformName();
        // Only the "xcb" platform is attempted; for any other, the error names the platform.
        if (platform != "xcb") {
            error = "the screen cannot be read on this display (" + platform.toStdString() +
                    "): it needs an X11 display";
            return false;
        }
        // Window id 0 asks grabWindow for the whole screen.
        image = screen->grabWindow(0).toImage();
        if (image.isNull()) {
            error = "the display gave no picture of the screen";
            return false;
        }
        return true;
    }
};

DisplayScreen& Display() {
    static DisplayScreen display;
    return display;
}

ScreenSource* current = nullptr;

} // namespace

ScreenSource& CurrentScreen() {
    return current != nullptr ? *current : Display();
}

ScreenSource* SetScreenSource(ScreenSource* source) {
    ScreenSource* previous = current;
    current = source;
    return previous;
}

} // namespace platform
