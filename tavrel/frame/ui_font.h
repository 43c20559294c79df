#pragma once
// The UI language's look on a window: every window calls ApplyUiFont when it loads. With a
// translation loaded, controls get the translation's fonts and character set; without one,
// nothing changes.
#include <QString>
#include <string_view>

class QWidget;

namespace tavrel {

// Qt fonts carry no character set: the character set of the active UI language is kept on the
// window and its controls under this property, and decides how their texts are decoded
// (UiQString).
inline constexpr const char* kUiCharsetProperty = "uiCharset";

// Applies the active UI language to the window and to every control in it. A control whose font
// is "Courier" or "Courier New" is a fixed-pitch control and gets the language's fixed font;
// every other control gets its proportional font. The window's own font name and every font size
// stay as they are.
void ApplyUiFont(QWidget* window);

// A program text (a UI text or a text of the translation) for display, decoded in the code page
// of the active UI language.
QString UiQString(std::string_view text);

} // namespace tavrel
