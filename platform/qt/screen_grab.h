#pragma once
// The screen as a picture: its size and a copy of everything it shows, in device pixels. The
// programs read the real display; tests install a ScreenSource of their own that hands out a
// synthesized picture.
//
// Only an X11 display lets a program read what other programs show. On any other display
// (Wayland, the offscreen platform) the grab fails with a reason.
#include <QImage>
#include <string>

namespace platform {

class ScreenSource {
  public:
    virtual ~ScreenSource() = default;
    // The primary display's size in device pixels; false (both 0) when there is no display.
    virtual bool Size(int& width, int& height) = 0;
    // Device pixels per logical pixel of the primary display (2 on a display scaled to 200%):
    // windows are placed in logical pixels, the grab and Size count device pixels.
    virtual double DevicePixelRatio() = 0;
    // The whole primary display, from its top-left corner, in device pixels. False with the
    // reason in `error` when the screen cannot be read.
    virtual bool Grab(QImage& image, std::string& error) = 0;
};

// The screen source of this process: the real display until another is installed.
ScreenSource& CurrentScreen();
// Installs `source` (not owned; nullptr goes back to the real display). Returns the previous.
ScreenSource* SetScreenSource(ScreenSource* source);

} // namespace platform
