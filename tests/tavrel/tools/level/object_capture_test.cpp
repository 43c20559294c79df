#include "tavrel/tools/level/object_capture.h"
#include "tests/support/temp_dir.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

constexpr QRgb kBackground = 0xff203040;
constexpr QRgb kObject = 0xffe0c010;

// A screen of the background colour with the pixels x0..x1, y0..y1 (inclusive) of the object.
QImage Screen(int width, int height, int x0, int y0, int x1, int y1) {
    QImage screen(width, height, QImage::Format_RGB32);
    screen.fill(kBackground);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) screen.setPixel(x, y, kObject);
    return screen;
}

} // namespace

TEST(ObjectCapture, TheSquareIsCentredOnTheBoxAndKeptInsideTheAreaAtLeftAndTop) {
    // A 1000 x 600 screen: the area is 310..850 x 100..500.
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        ThumbnailSquare expected;
    } cases[] = {
        {"100 x 40 box: 30 above T", 400, 200, 500, 240, {400, 170, 100}},
        {"one wider than high at T = 201: 200.5 goes to 200", 400, 201, 411, 211, {400, 200, 11}},
        {"higher than wide: centred sideways", 400, 300, 410, 340, {385, 300, 40}},
        {"at the area's left edge", 310, 300, 320, 340, {310, 300, 40}},
        {"at the area's top edge", 400, 100, 480, 110, {400, 100, 80}},
        {"only in the area's last column", 850, 300, 850, 320, {840, 300, 20}},
        {"one pixel", 600, 300, 600, 300, {600, 300, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThumbnailSquare square;
        ASSERT_TRUE(FindThumbnailSquare(Screen(1000, 600, c.x0, c.y0, c.x1, c.y1), GetCaptureArea(1000, 600), square));
        EXPECT_EQ(square.Left, c.expected.Left);
        EXPECT_EQ(square.Top, c.expected.Top);
        EXPECT_EQ(square.Side, c.expected.Side);
    }
}

TEST(ObjectCapture, NothingIsFoundOnOneColourOutsideTheAreaOrOnASmallScreen) {
    QImage thumbnail;
    const CaptureArea area = GetCaptureArea(1000, 600);
    QImage plain(1000, 600, QImage::Format_RGB32);
    plain.fill(kBackground);
    EXPECT_FALSE(CropToThumbnail(plain, area, thumbnail));
    EXPECT_FALSE(CropToThumbnail(Screen(1000, 600, 100, 50, 300, 90), area, thumbnail)); // left of and above it
    EXPECT_FALSE(CropToThumbnail(Screen(1000, 600, 860, 300, 900, 320), area, thumbnail)); // right of it
    EXPECT_TRUE(thumbnail.isNull());
    // Screens narrower than 460 or lower than 200 pixels have no area at all.
    EXPECT_TRUE(GetCaptureArea(459, 600).Empty());
    EXPECT_TRUE(GetCaptureArea(1000, 199).Empty());
    EXPECT_FALSE(GetCaptureArea(460, 200).Empty());
    EXPECT_FALSE(CropToThumbnail(Screen(459, 600, 0, 0, 458, 599), GetCaptureArea(459, 600), thumbnail));
    // A grab smaller than the size read at set-up is searched as far as it goes.
    EXPECT_FALSE(CropToThumbnail(Screen(300, 90, 0, 0, 10, 10), area, thumbnail));
}

TEST(ObjectCapture, TheThumbnailIsScaledPixelByPixelAndPaddedPastTheScreen) {
    // 400 wide and 20 high near the bottom: the square (290..689) runs past the 600-pixel screen.
    const QImage screen = Screen(1000, 600, 400, 480, 800, 500);
    QImage thumbnail;
    ASSERT_TRUE(CropToThumbnail(screen, GetCaptureArea(1000, 600), thumbnail));
    ASSERT_EQ(thumbnail.size(), QSize(160, 160));
    // Row d shows screen row 290 + d * 400 / 160.
    EXPECT_EQ(thumbnail.pixel(80, 75), kBackground); // screen row 477
    EXPECT_EQ(thumbnail.pixel(80, 76), kObject);     // 480
    EXPECT_EQ(thumbnail.pixel(80, 84), kObject);     // 500
    EXPECT_EQ(thumbnail.pixel(80, 85), kBackground); // 502
    EXPECT_EQ(thumbnail.pixel(0, 159), kBackground); // 687: past the screen, padded
    EXPECT_EQ(thumbnail.pixel(0, 76), kObject);      // column 400
    // A one-pixel object fills the whole thumbnail.
    ASSERT_TRUE(CropToThumbnail(Screen(1000, 600, 700, 300, 700, 300), GetCaptureArea(1000, 600), thumbnail));
    EXPECT_EQ(thumbnail.pixel(0, 0), kObject);
    EXPECT_EQ(thumbnail.pixel(159, 159), kObject);
}

TEST(ObjectCapture, ThumbnailsTakeTheFirstFreeNumberAndReadBackAsJpeg) {
    testing_support::TempDir dir;
    const std::string folder = dir.MakeFolder("ObjImages");
    EXPECT_EQ(NextObjectImageName(folder), folder + "/ObjImage1.jpg");
    dir.Write("ObjImages/ObjImage1.jpg", "x");
    dir.Write("ObjImages/ObjImage2.jpg", "x");
    EXPECT_EQ(NextObjectImageName(folder), folder + "/ObjImage3.jpg");
    std::remove((folder + "/ObjImage1.jpg").c_str());
    EXPECT_EQ(NextObjectImageName(folder), folder + "/ObjImage1.jpg");

    QImage thumbnail;
    ASSERT_TRUE(CropToThumbnail(Screen(1000, 600, 400, 200, 500, 300), GetCaptureArea(1000, 600), thumbnail));
    std::string error;
    const std::string target = NextObjectImageName(folder);
    ASSERT_TRUE(SaveJpeg(thumbnail, target, kThumbnailQuality, error)) << error;
    QImage back(QString::fromStdString(target), "JPG");
    ASSERT_EQ(back.size(), QSize(160, 160));
    const QColor centre(back.pixel(80, 80));
    EXPECT_NEAR(centre.red(), qRed(kObject), 6);
    EXPECT_NEAR(centre.green(), qGreen(kObject), 6);
    EXPECT_NEAR(centre.blue(), qBlue(kObject), 6);

    // A folder that is not there: reported, nothing written.
    EXPECT_FALSE(SaveJpeg(thumbnail, dir / "gone/ObjImage1.jpg", kThumbnailQuality, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(dir.Exists("gone"));
}
