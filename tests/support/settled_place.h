#pragma once
// Where a window stands once the window manager of the test's X server has framed it.
#include "tests/support/x_session.h"

#include <QRect>

class QWidget;

namespace testing_support {

// The frame around the client area, in screen coordinates.
QRect FrameOf(const ServerPlace& place);

// Where the server has the window once the manager has framed it and carried out every move:
// the window is exposed and the server has it where Qt put it, and neither the server nor Qt
// reports a change for a short while. The wait wakes on the server's reports (the frame, its
// extents, each move and size) and on Qt's events, so it holds however busy the machine is; its
// limit is only for a window that never comes to rest, which is a test failure.
ServerPlace SettledPlace(QWidget& window);

} // namespace testing_support
