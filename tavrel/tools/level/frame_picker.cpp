/*
 * Keeps a picture's size, the zoom and the scroll origin, and turns view pixels into picture
 * pixels by dividing by the zoom and adding the origin. Every change to the origin or the zoom
 * goes through ClampOrigin, so the origin stays within FrameScroll's range for the current zoom.
 * The selection is two corners in picture pixels. Only when both are set does it convert to micro
 * units, through PixelsToMicro per coordinate, or feed the labels, the copy text and the manual
 * commands. Micro input comes back through SetMicroSelection, so a typed micro value lands on the
 * nearest pixel after rounding.
 */
#include "tavrel/tools/level/frame_picker.h"

#include "shared/numbers.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tavrel {

namespace {

// Formats a pair as "(a, b)", the piece both labels are built from.
std::string PairText(int32_t a, int32_t b) {
    return "(" + std::to_string(a) + ", " + std::to_string(b) + ")";
}

// "(S)-(size)": the start as set and the size, both corners counted.
std::string RectLabel(const FrameRect& r) {
    // The corners need not be ordered: corners (10, 20) and (5, 20) give "(10, 20)-(6, 1)".
    return PairText(r.Left, r.Top) + "-" +
           PairText(std::abs(r.Right - r.Left) + 1, std::abs(r.Bottom - r.Top) + 1);
}

} // namespace

// The view covers viewSide / zoom picture pixels, with integer division. Width 1000 at zoom 2
// gives 1000 - 210 = 790, enabled. Width 300 at zoom 1 gives -120, which becomes {0, false}. A
// picture exactly one view wide gives Max 0 but stays enabled.
FrameScrollRange FrameScroll(int32_t pictureSide, int32_t viewSide, int32_t zoom) {
    const int32_t max = pictureSide - viewSide / zoom;
    if (max < 0) return {0, false};
    return {max, true};
}

// The scaling result is rounded by RoundHalfEven and then narrowed to 32 bits.
int32_t PixelsToMicro(int32_t total, int32_t pixels) {
    return static_cast<int32_t>(RoundHalfEven(ScaleToPerMille(total, pixels)));
}

int32_t MicroToPixels(int32_t total, int32_t micro) {
    return static_cast<int32_t>(RoundHalfEven(ScaleFromPerMille(total, micro)));
}

// Neither the zoom nor the selection is touched, and no clamp is needed because the origin is set
// to 0.
void FramePicker::SetPicture(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    originX_ = 0;
    originY_ = 0;
}

// A disabled range has Max 0, so the origin drops to 0 there; Max is never negative, so std::clamp
// always gets lo <= hi.
void FramePicker::ClampOrigin() {
    originX_ = std::clamp(originX_, 0, HorizontalRange().Max);
    originY_ = std::clamp(originY_, 0, VerticalRange().Max);
}

void FramePicker::SetOrigin(int32_t x, int32_t y) {
    originX_ = x;
    originY_ = y;
    ClampOrigin();
}

// A higher zoom only enlarges the ranges; the clamp keeps the one path through ClampOrigin.
bool FramePicker::ZoomIn() {
    if (zoom_ >= kFrameMaxZoom) return false;
    ++zoom_;
    ClampOrigin();
    return true;
}

bool FramePicker::ZoomOut() {
    if (zoom_ <= 1) return false;
    --zoom_;
    // Zooming out shrinks the ranges. For width 1000, Max is 895 at zoom 4 and 790 at zoom 3, so
    // an origin of 850 drops to 790.
    ClampOrigin();
    return true;
}

void FramePicker::ClearSelection() {
    start_ = {};
    end_ = {};
}

void FramePicker::SetMicroSelection(const FrameRect& micro) {
    start_ = {MicroToPixels(width_, micro.Left), MicroToPixels(height_, micro.Top)};
    end_ = {MicroToPixels(width_, micro.Right), MicroToPixels(height_, micro.Bottom)};
}

// The division truncates, so each view pixel of a zoom x zoom square maps to one picture pixel. At
// zoom 3 and origin 100, view x 7 gives 2 + 100 = 102.
FramePoint FramePicker::PictureAt(int32_t viewX, int32_t viewY) const {
    return {viewX / zoom_ + originX_, viewY / zoom_ + originY_};
}

// Returns the top-left view pixel of the picture pixel's square. Picture x 102 at zoom 3 and
// origin 100 gives 6.
FramePoint FramePicker::ViewAt(int32_t pictureX, int32_t pictureY) const {
    return {zoom_ * (pictureX - originX_), zoom_ * (pictureY - originY_)};
}

// Unlike LeftDrag, this takes the point unchecked against the picture.
void FramePicker::LeftDown(int32_t viewX, int32_t viewY) {
    start_ = PictureAt(viewX, viewY);
    end_ = {};
}

bool FramePicker::LeftDrag(int32_t viewX, int32_t viewY) {
    // Offsets from the origin, still in picture pixels, so they can be tested against the space
    // left to the right and below.
    const int32_t px = viewX / zoom_;
    const int32_t py = viewY / zoom_;
    // A corner may reach the picture's right and bottom edges, not beyond.
    if (px < 0 || px > width_ - originX_ || py < 0 || py > height_ - originY_) return false;
    const FramePoint q{px + originX_, py + originY_};
    // Distance is the sum of the horizontal and vertical differences.
    const auto distance = [&q](const FramePoint& p) { return std::abs(q.X - p.X) + std::abs(q.Y - p.Y); };
    // Corners that are unset are filled first: the start, then the end. Only then does a drag move
    // the nearer corner.
    if (!start_.IsSet())
        start_ = q;
    else if (!end_.IsSet())
        end_ = q;
    else if (distance(start_) < distance(end_)) // a tie moves the end
        start_ = q;
    else
        end_ = q;
    return true;
}

void FramePicker::RightDown(int32_t viewX, int32_t viewY) {
    const FramePoint p = PictureAt(viewX, viewY);
    if (!start_.IsSet()) {
        start_ = p;
    } else if (end_.IsSet()) {
        // A third click drops both corners before it begins the new start.
        ClearSelection();
        start_ = p;
    } else {
        end_ = p;
    }
}

void FramePicker::DoubleClick(int32_t viewX, int32_t viewY) {
    const FramePoint p = PictureAt(viewX, viewY);
    // SetOrigin clamps, so near the right or bottom the point ends up inside the view rather than
    // at its corner.
    SetOrigin(p.X, p.Y);
}

std::optional<FrameRect> FramePicker::MicroSelection() const {
    // Each corner is converted on its own and keeps the order in which it was set.
    if (!HasSelection()) return std::nullopt;
    return FrameRect{PixelsToMicro(width_, start_.X), PixelsToMicro(height_, start_.Y),
                     PixelsToMicro(width_, end_.X), PixelsToMicro(height_, end_.Y)};
}

std::string FramePicker::PixelLabel() const {
    if (!start_.IsSet()) return {};
    if (!end_.IsSet()) return PairText(start_.X, start_.Y);
    return RectLabel({start_.X, start_.Y, end_.X, end_.Y});
}

std::string FramePicker::MicroLabel() const {
    if (!start_.IsSet()) return {};
    if (!end_.IsSet()) return PairText(PixelsToMicro(width_, start_.X), PixelsToMicro(height_, start_.Y));
    // Both corners are set here, so MicroSelection holds a value.
    return RectLabel(*MicroSelection());
}

std::optional<std::string> FramePicker::CopyText() const {
    const std::optional<FrameRect> m = MicroSelection();
    if (!m) return std::nullopt;
    // Corners set in either order give the same text: Left 600 and Right 200 give x 200 and w 401.
    const int32_t x = std::min(m->Left, m->Right);
    const int32_t y = std::min(m->Top, m->Bottom);
    const int32_t w = std::max(m->Left, m->Right) - x + 1;
    const int32_t h = std::max(m->Top, m->Bottom) - y + 1;
    return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h);
}

bool FramePicker::InPicture(int64_t x, int64_t y, FrameUnits units) const {
    // Both bounds are inclusive: 0 to the width or height in pixels, 0 to 1000 in micro units.
    const int64_t right = units == FrameUnits::Pixels ? width_ : 1000;
    const int64_t bottom = units == FrameUnits::Pixels ? height_ : 1000;
    return x >= 0 && x <= right && y >= 0 && y <= bottom;
}

FrameRect FramePicker::OrderedSelection(FrameUnits units) const {
    // The micro branch dereferences MicroSelection, so the caller must have checked HasSelection
    // first.
    const FrameRect r =
        units == FrameUnits::Pixels ? FrameRect{start_.X, start_.Y, end_.X, end_.Y} : *MicroSelection();
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

FrameCommandResult FramePicker::ChangeOrigin(int32_t x, int32_t y, FrameUnits units) {
    if (units == FrameUnits::Pixels && !HasSelection()) {
        // Without a full selection the new origin is a selection of one pixel.
        if (!InPicture(x, y, units)) return FrameCommandResult::OutOfRange;
        // Only the pixel path accepts a point without a full selection; micro units with no
        // selection give NoSelection.
        start_ = end_ = {x, y};
        return FrameCommandResult::Done;
    }
    if (!HasSelection()) return FrameCommandResult::NoSelection;
    // Typed numbers may be anything a 32-bit value holds: the new corners are worked out wider.
    const FrameRect r = OrderedSelection(units);
    // The ordered rectangle is moved so its top-left lands on x, y at the same size. (10, 20)-(50,
    // 40) moved to 100, 5 gives (100, 5)-(140, 25).
    const int64_t right = int64_t{r.Right} + x - r.Left;
    const int64_t bottom = int64_t{r.Bottom} + y - r.Top;
    if (!InPicture(x, y, units) || !InPicture(right, bottom, units)) return FrameCommandResult::OutOfRange;
    const FrameRect moved{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    if (units == FrameUnits::Pixels) {
        // The start becomes the top-left corner, whatever order the corners were set in.
        start_ = {moved.Left, moved.Top};
        end_ = {moved.Right, moved.Bottom};
    } else {
        // The micro corners are rounded back to pixels, so the pixel size can differ by a pixel
        // from before.
        SetMicroSelection(moved);
    }
    return FrameCommandResult::Done;
}

FrameCommandResult FramePicker::ChangeSize(int32_t x, int32_t y, FrameUnits units) {
    if (!HasSelection()) return FrameCommandResult::NoSelection;
    const FrameRect r = OrderedSelection(units);
    // The end lies x and y past the start, so the size reads one more.
    const int64_t right = int64_t{r.Left} + x;
    const int64_t bottom = int64_t{r.Top} + y;
    if (!InPicture(right, bottom, units)) return FrameCommandResult::OutOfRange;
    const FrameRect sized{r.Left, r.Top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    if (units == FrameUnits::Pixels) {
        start_ = {sized.Left, sized.Top};
        end_ = {sized.Right, sized.Bottom};
    } else {
        SetMicroSelection(sized);
    }
    return FrameCommandResult::Done;
}

} // namespace tavrel
