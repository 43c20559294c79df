// The texture operations on a synthesized swd file: the BMP layout, where an area lies in the page
// bytes, showing and reading back, storing a picture, the picture loader's copy and stretch, icons,
// and areas or pictures that are refused.
#include "tavrel/tools/wad/swd_file.h"
#include "tavrel/tools/wad/texture_pages.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include <filesystem>

using namespace tavrel;
using wad_testing::SwdBuilder;
using wad_testing::WadWorld;

namespace {

// Loads a file of three pages with a 32 x 32 texture at x 64, y 32 of page 2 and views it.
void LoadSample(WadWorld& world) {
    SwdBuilder b;
    b.Textures = {SwdBuilder::Texture(32, 32, 2, 64, 32), SwdBuilder::Texture(16, 8, 0, 250, 0)};
    b.Slots = {{5, -2, 0}};
    b.SetPages(3);
    world.ui.fileAnswers.push_back(world.dir.Write("trle/graphics/wads/s.swd", b.Build()));
    ASSERT_FALSE(ReadSwdFile(false).empty());
    State().View.TextureIndex = 0;
    State().View.Width = 32;
    State().View.Height = 32;
}

QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
    return bytes;
}

// A picture whose every pixel tells its position.
QImage Pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, (x * 7 + y) & 0xff));
    return image;
}

} // namespace

TEST(TexturePages, BmpOfThreeByTwoPixels) {
    WadWorld world;
    const std::string rgb = "\x01\x02\x03\x04\x05\x06\x07\x08\x09"
                            "\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12";
    const std::string path = world.dir.Path() + "/p.bmp";
    ASSERT_TRUE(WriteBmp24File(path, 3, 2, 24, rgb, 18));
    const std::string bmp = world.dir.Read("p.bmp");
    ASSERT_EQ(bmp.size(), 80u);
    uint32_t size = 0, offset = 0;
    platform::ReadU32At(bmp, 2, size);
    platform::ReadU32At(bmp, 10, offset);
    EXPECT_EQ(size, 80u);
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Bottom row first, each pixel blue-green-red, 3 zero bytes after each row, 2 at the end.
    EXPECT_EQ(bmp.substr(54, 12), std::string("\x0c\x0b\x0a\x0f\x0e\x0d\x12\x11\x10\0\0\0", 12));
    EXPECT_EQ(bmp.substr(66, 14), std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\0\0\0\0\0", 14));
    EXPECT_EQ(world.dir.Read("program/temp_raw.bin"), rgb);
    // Qt reads what we write.
    const QImage back(QString::fromStdString(path));
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(back.pixel(2, 1), qRgb(16, 17, 18));
    EXPECT_FALSE(WriteBmp24File(path, 3, 2, 24, rgb, 17)); // bytes short of the size
}

TEST(TexturePages, AreaAddressesAndRefusals) {
    WadWorld world;
    LoadSample(world);
    size_t start = 0;
    std::string refusal;
    ASSERT_TRUE(TextureAreaStart(start, refusal));
    EXPECT_EQ(start, 417984u);
    struct Case {
        const char* name;
        int texture, width, height, xOffset, yOffset;
    };
    const Case outside[] = {
        {"past the right edge", 1, 16, 8, 0, 0}, // x 250 + 16 > 256
        {"negative offset", 0, 32, 32, -65, 0},  {"below the page", 0, 32, 32, 0, 200},
        {"no texture", -1, 32, 32, 0, 0},        {"texture past the table", 2, 32, 32, 0, 0},
        {"empty area", 0, 0, 32, 0, 0},
    };
    const std::string pages = State().Swd.Pages;
    for (const Case& c : outside) {
        SCOPED_TRACE(c.name);
        TextureView& view = State().View;
        view = {false, "", 0, c.texture, c.width, c.height, c.xOffset, c.yOffset};
        EXPECT_FALSE(TextureAreaStart(start, refusal));
        world.ui.shown.clear();
        PictureBox box;
        EXPECT_FALSE(ShowSwdTexture(box));
        EXPECT_FALSE(PutTextureRgb(std::string(size_t(256 * 256 * 3), 'x'), 256 * 256 * 3));
        EXPECT_EQ(world.ui.Messages().size(), 2u);
    }
    // A page beyond the page bytes.
    State().Swd.Textures[0].Page = 3;
    State().View = {false, "", 0, 0, 32, 32, 0, 0};
    EXPECT_FALSE(TextureAreaStart(start, refusal));
    EXPECT_TRUE(State().Swd.Pages == pages);
}

TEST(TexturePages, ShownTextureReadsBackUnchangedAndStoresBack) {
    WadWorld world;
    LoadSample(world);
    PictureBox box;
    ASSERT_TRUE(ShowSwdTexture(box));
    EXPECT_EQ(box.Image().size(), QSize(32, 32));
    std::string rgb;
    ASSERT_EQ(ReadPictureRgb(box, rgb), 32 * 32 * 3);
    std::string area;
    for (int r = 0; r < 32; ++r) area += State().Swd.Pages.substr(417984 + size_t(r) * 768, 96);
    EXPECT_TRUE(rgb == area);
    EXPECT_TRUE(world.dir.Read("program/temp_img.bmp").starts_with("BM"));

    // A picture drawn into the box lands in the area and nowhere else.
    const std::string before = State().Swd.Pages;
    box.Image().fill(qRgb(9, 8, 7));
    ASSERT_TRUE(StorePictureInTexture(box, true));
    const std::string& after = State().Swd.Pages;
    EXPECT_EQ(after.substr(417984, 6), "\x09\x08\x07\x09\x08\x07");
    EXPECT_EQ(after.substr(417984 + 31 * 768 + 93, 3), "\x09\x08\x07");
    EXPECT_TRUE(after.substr(0, 417984) == before.substr(0, 417984));
    EXPECT_TRUE(after.substr(417984 + 96, 768 - 96) == before.substr(417984 + 96, 768 - 96));
    EXPECT_TRUE(after.substr(417984 + 32 * 768) == before.substr(417984 + 32 * 768));
    // A box smaller than the area is refused; the pages stay.
    box.SetPixelSize(16, 16);
    EXPECT_FALSE(StorePictureInTexture(box, true));
    EXPECT_TRUE(State().Swd.Pages == after);
}

TEST(TexturePages, PicturesAreCopiedOrStretchedByNearestNeighbour) {
    const QImage source = Pattern(64, 64);
    QImage out;
    std::string error;
    ASSERT_TRUE(DecodePictureInto(Encode(source, "bmp").toStdString(), 64, 64, out, error)) << error;
    EXPECT_EQ(out, source.convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(DecodePictureInto(Encode(source, "bmp").toStdString(), 32, 32, out, error));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(out.pixel(x, y), source.pixel(2 * x, 2 * y)) << x << "," << y;
    // Growing repeats: 2 to 4 columns.
    ASSERT_TRUE(DecodePictureInto(Encode(Pattern(2, 2), "bmp").toStdString(), 4, 4, out, error));
    EXPECT_EQ(out.pixel(1, 3), qRgb(0, 1, 1));
    EXPECT_EQ(out.pixel(2, 0), qRgb(1, 0, 7));
}

TEST(TexturePages, IconsGiveTheImageOfTheBoxSizeElseTheLargest) {
    // An ICO written by Qt with a single 32 x 32 image, stretched to 64.
    QImage icon = Pattern(32, 32);
    QImage out;
    std::string error;
    const std::string ico = Encode(icon, "ico").toStdString();
    ASSERT_TRUE(DecodePictureInto(ico, 32, 32, out, error)) << error;
    EXPECT_EQ(out.pixel(5, 7), icon.pixel(5, 7));
    ASSERT_TRUE(DecodePictureInto(ico, 64, 64, out, error)) << error;
    EXPECT_EQ(out.pixel(11, 15), icon.pixel(5, 7));
}

TEST(TexturePages, RefusedPictures) {
    std::string error;
    QImage out;
    // A BMP header announcing 5000 x 10 pixels, with no pixels: refused before decoding.
    std::string huge = Encode(Pattern(2, 2), "bmp").toStdString();
    platform::PutU32At(huge, 18, 5000);
    // An icon of 22 bytes (its header and one directory entry) that claims 65,535 images: refused
    // before any of them is visited.
    std::string manyIcons("\0\0\1\0\xFF\xFF\2\2\0\0\1\0\x20\0\x28\0\0\0\x16\0\0\0", 22);
    const std::string notValid = "ERROR: image has a not valid format";
    const struct {
        const char* what;
        std::string bytes;
        std::string error;
    } refused[] = {
        {"huge BMP", huge, notValid},
        {"no picture", "not a picture", notValid},
        {"PNG", Encode(Pattern(4, 4), "png").toStdString(), notValid},
        {"icon list longer than the file", manyIcons,
         "ERROR: the icon claims 65535 images, but its 22 bytes cannot hold their list"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(DecodePictureInto(c.bytes, 32, 32, out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }

    WadWorld world;
    PictureBox box(nullptr, 32, 32);
    EXPECT_FALSE(LoadImageIntoPicture(box, false)); // cancelled: no message
    EXPECT_TRUE(world.ui.Messages().empty());
    world.ui.fileAnswers.push_back(world.dir.Write("bad.bmp", "BM nothing"));
    EXPECT_FALSE(LoadImageIntoPicture(box, true));
    EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{"ERROR: image has a not valid format"});
    EXPECT_EQ(world.ui.fileRequests.back().filter, "Bitmap images|*.bmp|Icons|*.ico");
    world.ui.fileAnswers.push_back(world.dir.Write("good.bmp", Encode(Pattern(32, 32), "bmp").toStdString()));
    EXPECT_TRUE(LoadImageIntoPicture(box, false));
    EXPECT_EQ(box.Image().pixel(3, 4), qRgb(3, 4, 25));
}

TEST(TexturePages, AFileLongerThanTheLargestPictureIsRefusedUnread) {
    // A 32-bit BMP of the largest size, its pixels left to a sparse file (black).
    platform::BinaryWriter header;
    header.U16(19778);
    header.U32(0);
    header.U32(0);
    header.U32(54);
    header.U32(40);
    header.I32(kMaxPictureSide);
    header.I32(kMaxPictureSide);
    header.U16(1);
    header.U16(32);
    for (int k = 0; k < 6; ++k) header.U32(0);
    WadWorld world;
    PictureBox box(nullptr, 32, 32);
    const std::string path = world.dir.Write("large.bmp", header.Take());
    struct Case {
        uint64_t length;
        bool taken;
    } cases[] = {
        {kMaxPictureFileBytes, true}, {kMaxPictureFileBytes + 1, false}, {uint64_t(1536) << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::filesystem::resize_file(path, c.length);
        world.ui.shown.clear();
        box.Image().fill(Qt::white);
        world.ui.fileAnswers.push_back(path);
        EXPECT_EQ(LoadImageIntoPicture(box, false), c.taken);
        if (c.taken) {
            EXPECT_TRUE(world.ui.Messages().empty());
            EXPECT_EQ(box.Image().pixel(31, 31), qRgb(0, 0, 0));
        } else {
            EXPECT_EQ(world.ui.Messages(),
                      std::vector<std::string>{"Error trying to import image: " + path +
                                               "\r\nError Mexage: the file is " + std::to_string(c.length) +
                                               " bytes long, more than the largest picture (" +
                                               std::to_string(kMaxPictureFileBytes) + " bytes)"});
            EXPECT_EQ(box.Image().pixel(31, 31), qRgb(255, 255, 255));
        }
    }
}
