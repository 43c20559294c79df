#pragma once
// The window tests draw with a font set of their own, so a window's size does not depend on the
// fonts the machine happens to have. SUITE_FONT_SET picks the set: "installed" (the default) offers
// only the DejaVu faces of fonts-dejavu-core; "metric_compatible" adds the taller faces many
// desktops show for "Arial" and "Courier New". Programs the tests start inherit the set.
#include <string>

namespace testing_support {

// Before the QApplication is made: points fontconfig at the set's file. False, with the reason, when
// SUITE_FONT_SET names no set.
bool UseTestFontSet(std::string& error);

// Once the QApplication exists: true when Qt sees exactly the set's families; else false with what
// it sees. A set whose file did not load (fontconfig then falls back to the machine's fonts) or
// whose package is missing would otherwise let the window tests pass on fonts they were not meant
// for.
bool CheckTestFontSet(std::string& error);

} // namespace testing_support
