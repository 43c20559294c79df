#pragma once
// The screen-frame picker's arithmetic: a fixed view of 420 x 366 pixels over a picture at zoom
// 1 to 4, a selection of two corners in picture pixels, and its reading in micro units
// (thousandths of the picture's width for x and widths, of its height for y and heights).
// Plain C++: the window forwards its mouse, scroll and button events here and draws the result.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

inline constexpr int32_t kFrameViewWidth = 420;
inline constexpr int32_t kFrameViewHeight = 366;
inline constexpr int32_t kFrameMaxZoom = 4;
// Scroll positions are 16-bit: a picture side beyond this cannot be scrolled over.
inline constexpr int32_t kFrameMaxPictureSide = 32767;

// A corner in picture pixels; -1, -1 is unset.
struct FramePoint {
    int32_t X = -1, Y = -1;
    bool IsSet() const { return X != -1; }
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

// The range of a scroll bar: 0 to Max; a picture smaller than the view disables the bar.
struct FrameScrollRange {
    int32_t Max = 0;
    bool Enabled = false;
    friend bool operator==(const FrameScrollRange&, const FrameScrollRange&) = default;
};
FrameScrollRange FrameScroll(int32_t pictureSide, int32_t viewSide, int32_t zoom);

// Pixels to micro units and back, rounded half to even.
int32_t PixelsToMicro(int32_t total, int32_t pixels);
int32_t MicroToPixels(int32_t total, int32_t micro);

// A selection rectangle's four corner coordinates.
struct FrameRect {
    int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

enum class FrameUnits { Micro, Pixels };
enum class FrameCommandResult { Done, NoSelection, OutOfRange };

inline constexpr const char* kFrameNoSelection =
    "There is NO selection. Select a region of image before clicking on this button";
inline constexpr const char* kFrameOutOfRange =
    "The values of X and Y would put the frame outside the picture: the frame is left as it was";

class FramePicker {
  public:
    // A new picture: the view goes back to its top-left corner; the selection is kept (the
    // caller clears it where the picture changes).
    void SetPicture(int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    int32_t Zoom() const { return zoom_; }
    int32_t OriginX() const { return originX_; }
    int32_t OriginY() const { return originY_; }
    FrameScrollRange HorizontalRange() const { return FrameScroll(width_, kFrameViewWidth, zoom_); }
    FrameScrollRange VerticalRange() const { return FrameScroll(height_, kFrameViewHeight, zoom_); }
    // The scroll bars' positions, kept within their ranges.
    void SetOrigin(int32_t x, int32_t y);

    // "+" and "-": false when the zoom is already at its limit. The view keeps its origin as
    // far as the new ranges allow.
    bool ZoomIn();
    bool ZoomOut();

    FramePoint Start() const { return start_; }
    FramePoint End() const { return end_; }
    bool HasSelection() const { return start_.IsSet() && end_.IsSet(); }
    void ClearSelection();
    // From micro units (x with the width, y with the height).
    void SetMicroSelection(const FrameRect& micro);

    // The picture pixel under a view pixel.
    FramePoint PictureAt(int32_t viewX, int32_t viewY) const;
    // The view position of a picture pixel.
    FramePoint ViewAt(int32_t pictureX, int32_t pictureY) const;

    // Left button down: a new start corner, no end.
    void LeftDown(int32_t viewX, int32_t viewY);
    // A move with the left button held moves the nearer corner; false when the move is ignored
    // (outside the picture).
    bool LeftDrag(int32_t viewX, int32_t viewY);
    // Right button down: the first click sets the start, the second the end, a third begins anew.
    void RightDown(int32_t viewX, int32_t viewY);
    // Double click: the picture point under the view position becomes the view's top-left
    // corner as far as the scroll ranges allow.
    void DoubleClick(int32_t viewX, int32_t viewY);

    // The micro-unit corners; nothing without a full selection.
    std::optional<FrameRect> MicroSelection() const;
    // "(x, y)-(w, h)" in pixels and in micro units; one corner alone reads "(x, y)"; "" with no
    // corner.
    std::string PixelLabel() const;
    std::string MicroLabel() const;
    // "x, y, w, h" in micro units, the smaller corner first; nothing without a full selection.
    std::optional<std::string> CopyText() const;

    // The manual commands with the numbers typed for X and Y. A corner they would move off the
    // picture (0 to its width and height in pixels, 0 to 1000 in micro units) refuses them.
    FrameCommandResult ChangeOrigin(int32_t x, int32_t y, FrameUnits units);
    FrameCommandResult ChangeSize(int32_t x, int32_t y, FrameUnits units);

  private:
    // A point within the picture: 0 to the width and height in pixels, 0 to 1000 in micro units.
    bool InPicture(int64_t x, int64_t y, FrameUnits units) const;
    // The selection's corners in the units, the smaller ones first.
    FrameRect OrderedSelection(FrameUnits units) const;
    void ClampOrigin();

    int32_t width_ = 0, height_ = 0;
    int32_t zoom_ = 1;
    int32_t originX_ = 0, originY_ = 0;
    FramePoint start_, end_;
};

} // namespace tavrel
