/*
 * Checks the frame picker's arithmetic and its rendering. That covers scroll ranges, zoom from 1
 * to 4, conversion between pixels and micro units (thousandths of the picture size, halves rounded
 * to even), and selecting a rectangle by dragging or by right clicks. It also covers the Change
 * Origin and Change Size commands with their range checks and the picture drawn into the
 * fixed-size view. PickerOn gives a picker for a picture of a given size. Each test then feeds
 * view coordinates, which the picker turns into picture pixels through the origin and zoom, and
 * reads back corners, labels or the copy text.
 */
#include "tavrel/tools/level/frame_picker.h"
#include "tavrel/tools/level/frame_picker_view.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// A picker for a picture of the given size, at its starting zoom of 1.
FramePicker PickerOn(int32_t width, int32_t height) {
    FramePicker picker;
    picker.SetPicture(width, height);
    return picker;
}

} // namespace

TEST(FramePicker, ScrollRangesFollowThePictureAndTheZoom) {
    FramePicker picker = PickerOn(640, 480);
    // A range is the largest origin: the picture size minus what the view shows at this zoom. 640
    // wide gives 220 at zoom 1, so the view is 420 wide. At zoom 2 it shows 210 picture pixels,
    // leaving 430, and at zoom 4 only 105, leaving 535. Heights work the same way with 366: 480 -
    // 183 = 297.
    EXPECT_EQ(picker.HorizontalRange(), (FrameScrollRange{220, true}));
    EXPECT_EQ(picker.VerticalRange(), (FrameScrollRange{114, true}));
    ASSERT_TRUE(picker.ZoomIn());
    EXPECT_EQ(picker.HorizontalRange(), (FrameScrollRange{430, true}));
    EXPECT_EQ(picker.VerticalRange(), (FrameScrollRange{297, true}));
    EXPECT_EQ(FrameScroll(640, kFrameViewWidth, 4), (FrameScrollRange{535, true}));

    picker = PickerOn(400, 300);
    // A picture that fits inside the view has nothing to scroll: both ranges are disabled with a
    // maximum of 0.
    EXPECT_FALSE(picker.HorizontalRange().Enabled);
    EXPECT_FALSE(picker.VerticalRange().Enabled);
    EXPECT_EQ(picker.HorizontalRange().Max, 0);
}

TEST(FramePicker, ZoomStopsAt1And4AndKeepsTheOriginInRange) {
    FramePicker picker = PickerOn(640, 480);
    // Zoom moves one step at a time and returns false at either limit, changing nothing.
    EXPECT_FALSE(picker.ZoomOut());
    EXPECT_EQ(picker.Zoom(), 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(picker.ZoomIn());
    EXPECT_FALSE(picker.ZoomIn());
    EXPECT_EQ(picker.Zoom(), 4);
    // At zoom 4 the y origin is clamped to its range, while x = 500 stays within 640 - 105.
    picker.SetOrigin(500, 400);
    EXPECT_EQ(picker.OriginX(), 500);
    EXPECT_EQ(picker.OriginY(), 389); // 480 - 366 \ 4
    // Zooming out shrinks the ranges and pulls the origin back into them. At zoom 3 the limits are
    // 640 - 140 = 500 and 480 - 122 = 358; at zoom 1 they are 220 and 114.
    ASSERT_TRUE(picker.ZoomOut());
    EXPECT_EQ(picker.OriginX(), 500);
    EXPECT_EQ(picker.OriginY(), 358);
    ASSERT_TRUE(picker.ZoomOut());
    ASSERT_TRUE(picker.ZoomOut());
    EXPECT_EQ(picker.OriginX(), 220);
    EXPECT_EQ(picker.OriginY(), 114);
}

TEST(FramePicker, MicroUnitsRoundHalvesToEven) {
    // Pixels to micro is value * 1000 / size and micro to pixels is value * size / 1000, each
    // rounded with halves going to the even integer.
    EXPECT_EQ(PixelsToMicro(400, 1), 2); // 2.5
    EXPECT_EQ(PixelsToMicro(400, 3), 8); // 7.5
    EXPECT_EQ(PixelsToMicro(800, 800), 1000);
    EXPECT_EQ(MicroToPixels(400, 5), 2);  // 2.0
    EXPECT_EQ(MicroToPixels(300, 5), 2);  // 1.5
    EXPECT_EQ(MicroToPixels(300, 15), 4); // 4.5
}

TEST(FramePicker, DragInEitherDirectionCopiesTheSameFrame) {
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards);
        FramePicker picker = PickerOn(1000, 1000);
        // Both drags pass through the same middle point. Whichever way the rectangle is drawn, the
        // copy text orders the corners and counts both ends in the size: 299 - 100 + 1 = 200.
        const auto from = backwards ? FramePoint{299, 349} : FramePoint{100, 200};
        const auto to = backwards ? FramePoint{100, 200} : FramePoint{299, 349};
        picker.LeftDown(from.X, from.Y);
        // A press alone sets only one corner, and the label shows just that point.
        EXPECT_FALSE(picker.HasSelection());
        EXPECT_EQ(picker.PixelLabel(), "(" + std::to_string(from.X) + ", " + std::to_string(from.Y) + ")");
        ASSERT_TRUE(picker.LeftDrag(200, 250));
        ASSERT_TRUE(picker.LeftDrag(to.X, to.Y));
        EXPECT_EQ(picker.CopyText(), "100, 200, 200, 150");
        if (backwards) {
            // The pixel label keeps the corners as given: the start where the drag began and the
            // size as a positive count.
            EXPECT_EQ(picker.PixelLabel(), "(299, 349)-(200, 150)");
        }
        EXPECT_EQ(picker.MicroLabel(), picker.PixelLabel()) << "1000 pixels are 1000 micro units";
    }
}

TEST(FramePicker, DragMovesTheNearerCornerAndStopsAtThePictureEdge) {
    FramePicker picker = PickerOn(300, 200);
    ASSERT_TRUE(picker.ZoomIn());
    picker.LeftDown(20, 40); // picture (10, 20)
    // At zoom 2, view (200, 200) is picture (100, 100); with no end set yet, the drag sets the
    // end.
    ASSERT_TRUE(picker.LeftDrag(200, 200));
    EXPECT_EQ(picker.End(), (FramePoint{100, 100}));
    ASSERT_TRUE(picker.LeftDrag(30, 50)); // nearer the start
    // (15, 25) is nearer (10, 20) than (100, 100), so the start moves.
    EXPECT_EQ(picker.Start(), (FramePoint{15, 25}));
    EXPECT_EQ(picker.End(), (FramePoint{100, 100}));
    // A tie moves the end.
    picker.LeftDown(0, 0);
    ASSERT_TRUE(picker.LeftDrag(20, 0)); // E = (10, 0)
    ASSERT_TRUE(picker.LeftDrag(10, 0)); // (5, 0): as near to both
    EXPECT_EQ(picker.Start(), (FramePoint{0, 0}));
    EXPECT_EQ(picker.End(), (FramePoint{5, 0}));
    // The corner may reach the right edge (W) but not go past it.
    ASSERT_TRUE(picker.LeftDrag(600, 100));
    EXPECT_EQ(picker.End(), (FramePoint{300, 50}));
    // Past the edge a drag returns false and leaves the corners alone. 602 is picture 301, 402 is
    // 201 in a 200-high picture, and -2 is -1.
    EXPECT_FALSE(picker.LeftDrag(602, 100));
    EXPECT_FALSE(picker.LeftDrag(100, 402));
    EXPECT_FALSE(picker.LeftDrag(-2, 10));
    EXPECT_EQ(picker.End(), (FramePoint{300, 50}));
    // The right edge at 300 of a 300-wide picture is 1000 micro units.
    EXPECT_EQ(picker.MicroSelection()->Right, 1000);
}

TEST(FramePicker, RightClicksSetStartThenEndThenBeginAnew) {
    FramePicker picker = PickerOn(1000, 1000);
    picker.SetOrigin(50, 60);
    // At zoom 1 a view point adds the origin, so (10, 20) becomes (60, 80).
    picker.RightDown(10, 20);
    EXPECT_EQ(picker.Start(), (FramePoint{60, 80}));
    EXPECT_FALSE(picker.End().IsSet());
    EXPECT_EQ(picker.PixelLabel(), "(60, 80)");
    EXPECT_EQ(picker.MicroLabel(), "(60, 80)");
    // One corner is no selection yet.
    EXPECT_FALSE(picker.CopyText());
    EXPECT_EQ(picker.ChangeSize(5, 5, FrameUnits::Pixels), FrameCommandResult::NoSelection);
    EXPECT_EQ(picker.ChangeOrigin(5, 5, FrameUnits::Micro), FrameCommandResult::NoSelection);

    picker.RightDown(30, 40);
    EXPECT_EQ(picker.End(), (FramePoint{80, 100}));
    // The size of 21 counts both corners: 80 - 60 + 1.
    EXPECT_EQ(picker.CopyText(), "60, 80, 21, 21");
    // A third click starts a new selection and clears the end.
    picker.RightDown(0, 0);
    EXPECT_EQ(picker.Start(), (FramePoint{50, 60}));
    EXPECT_FALSE(picker.End().IsSet());
}

TEST(FramePicker, ManualCommands) {
    FramePicker picker = PickerOn(1000, 500);
    // Change Origin in pixels without a selection makes one of one pixel.
    ASSERT_EQ(picker.ChangeOrigin(10, 20, FrameUnits::Pixels), FrameCommandResult::Done);
    EXPECT_EQ(picker.PixelLabel(), "(10, 20)-(1, 1)");
    // Change Size sets the end that far from the start: the size reads one more.
    ASSERT_EQ(picker.ChangeSize(100, 50, FrameUnits::Pixels), FrameCommandResult::Done);
    EXPECT_EQ(picker.End(), (FramePoint{110, 70}));
    EXPECT_EQ(picker.PixelLabel(), "(10, 20)-(101, 51)");
    // Origin moves both corners; the corners are put in order first.
    picker.RightDown(300, 200);
    picker.RightDown(100, 100);
    ASSERT_EQ(picker.ChangeOrigin(0, 0, FrameUnits::Pixels), FrameCommandResult::Done);
    EXPECT_EQ(picker.Start(), (FramePoint{0, 0}));
    EXPECT_EQ(picker.End(), (FramePoint{200, 100}));
    // Micro units: y counts in thousandths of the height.
    ASSERT_EQ(picker.ChangeOrigin(500, 500, FrameUnits::Micro), FrameCommandResult::Done);
    // 500 micro is half of each axis: x 500 of 1000 and y 250 of 500. The end moves by the same
    // amount as the start.
    EXPECT_EQ(picker.Start(), (FramePoint{500, 250}));
    EXPECT_EQ(picker.End(), (FramePoint{700, 350}));
    ASSERT_EQ(picker.ChangeSize(100, 100, FrameUnits::Micro), FrameCommandResult::Done);
    // 100 micro is 100 pixels wide and 50 pixels high here.
    EXPECT_EQ(picker.End(), (FramePoint{600, 300}));
    // The copy text is in micro units: the start's y of 250 pixels reads 500.
    EXPECT_EQ(picker.CopyText(), "500, 500, 101, 101");
}

TEST(FramePicker, ManualValuesThatLeaveThePictureAreRefused) {
    constexpr int32_t kMax = 2147483647;
    constexpr int32_t kMin = -2147483647 - 1;
    struct Case {
        bool size; // Change Size, else Change Origin
        FrameUnits units;
        int32_t x, y;
    };
    // Each case either overflows a 32-bit sum, goes negative, or puts a corner past 1000. The
    // ordered selection runs from x 110 to 210, so an origin of 901 ends at 1001, and a size of
    // 891 also carries the end past 1000.
    const Case cases[] = {
        {false, FrameUnits::Pixels, kMax, 0}, {false, FrameUnits::Pixels, 0, kMax},
        {false, FrameUnits::Pixels, kMin, 0}, {false, FrameUnits::Pixels, 901, 0}, // the end passes 1000
        {false, FrameUnits::Pixels, 0, -1},   {true, FrameUnits::Pixels, kMax, kMax},
        {true, FrameUnits::Pixels, 0, kMin},  {true, FrameUnits::Pixels, 891, 0},
        {false, FrameUnits::Micro, kMax, 0},  {false, FrameUnits::Micro, 0, kMin},
        {false, FrameUnits::Micro, 901, 0},   {true, FrameUnits::Micro, kMax, 0},
        {true, FrameUnits::Micro, 0, kMin},   {true, FrameUnits::Micro, 891, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + (c.size ? " size" : " origin"));
        FramePicker picker = PickerOn(1000, 1000);
        picker.RightDown(210, 50); // the corners out of order: a refusal leaves them so
        picker.RightDown(110, 20);
        const auto result =
            c.size ? picker.ChangeSize(c.x, c.y, c.units) : picker.ChangeOrigin(c.x, c.y, c.units);
        // A refusal changes nothing, not even the corner order that a successful command would
        // fix.
        EXPECT_EQ(result, FrameCommandResult::OutOfRange);
        EXPECT_EQ(picker.Start(), (FramePoint{210, 50}));
        EXPECT_EQ(picker.End(), (FramePoint{110, 20}));
    }
    // Without a selection a pixel origin is checked alone; the picture's edges are inside.
    FramePicker picker = PickerOn(1000, 500);
    // x at the right edge is allowed but y one past the bottom is not, and no corner gets set.
    EXPECT_EQ(picker.ChangeOrigin(1000, 501, FrameUnits::Pixels), FrameCommandResult::OutOfRange);
    EXPECT_FALSE(picker.Start().IsSet());
    ASSERT_EQ(picker.ChangeOrigin(900, 400, FrameUnits::Pixels), FrameCommandResult::Done);
    ASSERT_EQ(picker.ChangeSize(100, 100, FrameUnits::Pixels), FrameCommandResult::Done);
    // The end may land exactly on the picture's far corner.
    EXPECT_EQ(picker.End(), (FramePoint{1000, 500}));
    ASSERT_EQ(picker.ChangeOrigin(0, 0, FrameUnits::Micro), FrameCommandResult::Done);
    ASSERT_EQ(picker.ChangeSize(1000, 1000, FrameUnits::Micro), FrameCommandResult::Done);
    // Micro 1000 on both axes reaches the far edge, and the size counts both ends, giving 1001.
    EXPECT_EQ(picker.CopyText(), "0, 0, 1001, 1001");
}

TEST(FramePicker, DoubleClickScrollsOnlyAsFarAsTheRangesAllow) {
    FramePicker picker = PickerOn(640, 480);
    ASSERT_TRUE(picker.ZoomIn());
    // At zoom 2 the clicked view point is halved and added to the origin, so (100, 60) moves it to
    // (50, 30).
    picker.DoubleClick(100, 60);
    EXPECT_EQ(picker.OriginX(), 50);
    EXPECT_EQ(picker.OriginY(), 30);
    // 418 / 2 = 209 and 364 / 2 = 182 are added to (50, 30).
    picker.DoubleClick(418, 364);
    EXPECT_EQ(picker.OriginX(), 259); // 209 + 50
    EXPECT_EQ(picker.OriginY(), 212);
    // The same click again would reach 468 and 394, past the zoom-2 ranges, so the origin stops at
    // 430 and 297.
    picker.DoubleClick(418, 364);
    EXPECT_EQ(picker.OriginX(), 430);
    EXPECT_EQ(picker.OriginY(), 297);
}

TEST(FramePickerView, ShowsThePictureZoomedGreyBeyondItAndTheSelectionInverted) {
    QImage picture(200, 100, QImage::Format_RGB32);
    // Each pixel's colour encodes its own coordinates, so any view pixel shows which picture pixel
    // it came from.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y, 7));
    FramePicker picker = PickerOn(200, 100);
    ASSERT_TRUE(picker.ZoomIn());
    picker.SetOrigin(0, 0);
    QImage view = RenderFrameView(picture, picker);
    ASSERT_EQ(view.size(), QSize(kFrameViewWidth, kFrameViewHeight));
    // Each picture pixel is a 2 x 2 square; past the picture the view is grey.
    EXPECT_EQ(view.pixel(2 * 13 + 1, 2 * 9 + 1), qRgb(13, 9, 7));
    EXPECT_EQ(view.pixel(399, 199), qRgb(199, 99, 7));
    // x 401 and y 201 lie past the 400 x 200 that a 200 x 100 picture fills at zoom 2.
    EXPECT_EQ(view.pixel(401, 10), kFrameViewBackground);
    EXPECT_EQ(view.pixel(10, 201), kFrameViewBackground);

    // The selection from (10, 5) to (20, 8), given either way round, inverts the view from the
    // one corner up to the other.
    picker.LeftDown(40, 16);
    ASSERT_TRUE(picker.LeftDrag(20, 10));
    view = RenderFrameView(picture, picker);
    // Inverting turns each channel into 255 minus itself. The far corner's own pixels (view 40,
    // 16) keep their colour, as does anything left of the near corner.
    EXPECT_EQ(view.pixel(20, 10), qRgb(255 - 10, 255 - 5, 255 - 7));
    EXPECT_EQ(view.pixel(39, 15), qRgb(255 - 19, 255 - 7, 255 - 7));
    EXPECT_EQ(view.pixel(40, 16), qRgb(20, 8, 7));
    EXPECT_EQ(view.pixel(19, 10), qRgb(9, 5, 7));

    // One corner alone: a cross, 10 picture pixels up and down, 8 left and right.
    picker.ClearSelection();
    picker.RightDown(100, 100); // picture (50, 50)
    view = RenderFrameView(picture, picker);
    // The cross is drawn in view pixels, one pixel wide along column 100 and row 100. View 2 * 8
    // to the right is still inverted, one picture pixel further is not, and column 101 beside the
    // arm keeps its colour.
    EXPECT_EQ(view.pixel(100, 100 - 2 * 10), qRgb(255 - 50, 255 - 40, 255 - 7));
    EXPECT_EQ(view.pixel(100 + 2 * 8, 100), qRgb(255 - 58, 255 - 50, 255 - 7));
    EXPECT_EQ(view.pixel(100 + 2 * 8 + 2, 100), qRgb(59, 50, 7));
    EXPECT_EQ(view.pixel(101, 90), qRgb(50, 45, 7));
}
