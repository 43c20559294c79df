#pragma once
// Window and control procedures of the utility module: progress bars in percent, windows kept
// on top, the sideways scroll width of a list, combo entries chosen by item data, picture
// sizes, inverted areas, chords of keys held down, numbers read from a text box.
#include <cstdint>

// The windows were laid out in twips, 15 to a pixel at the usual 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QString;
class QWidget;

// Sets the bar to the whole part of min(part, total) / total * 100 (a total of 0 counts as 1)
// and redraws it, only when its value changes. A value the bar refuses is ignored.
void SetProgressBar(QProgressBar* bar, double total, double part);

// Keeps the window of `widget` above the windows that are not kept on top, or ends that,
// without moving, resizing or hiding it.
void SetTopMost(QWidget* widget);
void ClearTopMost(QWidget* widget);

// Lets the list scroll sideways over at least `pixels` (0 ends that), as wide lines need.
void SetListHorizontalExtent(QListWidget* list, int pixels);

// Item data of combo entries: a 32-bit number in Qt::UserRole.
// Selects the first entry whose item data equals `value` and runs the box's Click handler
// (click_handlers.h); nothing when no entry has it.
void SelectComboByItemData(QComboBox* box, int32_t value);

// The size in pixels of the label's picture; False, with both 0, when it has none.
bool GetPictureSizePixels(const QLabel* picture, int& width, int& height);

// Inverts the colours of the area from (left, top) up to, not including, (right, bottom),
// clipped to the image; inverting it again restores it.
void InvertArea(QImage& image, int left, int top, int right, int bottom);

// True when every key from key1 up to the first code 0 is held down now (Windows virtual-key
// codes: letters, digits, F1-F24, Shift, Ctrl, Alt, arrows, editing keys, the numeric pad).
// Keys pressed in the application's windows count; the state is lost while it is inactive.
bool AreKeysDown(int key1, int key2 = 0, int key3 = 0, int key4 = 0);

// The widget, after giving it its design name as object name.
template <typename Widget> Widget* WithObjectName(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Sets the caption of a button, label or group box; other controls have none.
void SetCaption(QWidget* control, const QString& text);

// Moves the window to the middle of the primary screen (tool windows open there).
void CentreOnScreen(QWidget* window);

// Keeps the window's frame, title bar included, on the available area of its screen: a window
// larger than the area shrinks to it as far as its minimum size lets, then moves inside it; one
// that fits stays where it is. The window manager frames a window only after it is shown, so a
// window not yet exposed with its whole frame is placed when it is, from the event loop.
void KeepOnScreen(QWidget* window);

// Shows a modeless window, brings it forward and keeps it on the screen.
void ShowToolWindow(QWidget* window);

// ReadNumberFromText (shared/numbers.h) on the box's text.
bool ReadNumberFromTextBox(const QLineEdit* box, int32_t& value);
