#pragma once
// Where a window stands once the window manager of the test's X server has framed it.
#include "tests/support/x_session.h"

#include <QRect>

class QWidget;

namespace testing_support {

// The frame around the client area, in screen coordinates.
QRect FrameOf(const ServerPlace& place);

// Where the server has the window once the manager has framed it and carried out every move:
// the window is exposed and the server has it where Qt put it, in a few reads in a row with the
// event loop run between them. Bounded; a window that does not come to rest is a test failure.
ServerPlace SettledPlace(QWidget& window);

} // namespace testing_support
