#pragma once
// Checks that a window's user can reach every control: at the window's opening size no visible
// control lies over a button, and no button lies outside the window.
#include <string>
#include <vector>

class QWidget;

namespace testing_support {

// One line per visible button of `window` (push buttons, check boxes, option buttons) whose
// centre shows another widget or lies outside the window: "<button>: covered by <widget>".
// Empty when every button can be clicked. The window is shown and laid out first.
std::vector<std::string> CoveredButtons(QWidget& window);

} // namespace testing_support
