// The texture operations on a synthesized swd file: the BMP layout, where an area lies in the page
// bytes, showing and reading back, storing a picture, the picture loader's copy and stretch, icons,
// and areas or pictures that are refused.
#include "tavrel/tools/wad/swd_file.h"
#include "tavrel/tools/wad/texture_pages.h"
#include "tests/tavrel/tools/wad/picture_files.h"
#include "tests/tavrel/tools/wad/swd_builder.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace tavrel;
using wad_testing::Encoded;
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

// A picture whose every pixel tells its position.
QImage Pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, (x * 7 + y) & 0xff));
    return image;
}

// A BMP of 1, 4 or 8 bits a pixel (run-length 4 or 8 by `compression`) holding `data`. Its
// header says it uses `used` colours (0: all 2^bits), and its table holds that many; the data
// follows the table, where the pixel offset says unless `pixelsAt` says otherwise. Colour index
// i is red i, green 255 - i, blue 7.
std::string IndexedBmp(int width, int height, uint16_t bits, uint32_t compression, uint32_t used,
                       const std::string& data, std::optional<uint32_t> pixelsAt = std::nullopt) {
    const uint32_t colours = used == 0 ? 1u << bits : used;
    platform::BinaryWriter w;
    w.U16(19778);
    w.U32(uint32_t(54 + colours * 4 + data.size()));
    w.U32(0);
    w.U32(pixelsAt.value_or(54 + colours * 4));
    w.U32(40);
    w.I32(width);
    w.I32(height);
    w.U16(1);
    w.U16(bits);
    w.U32(compression);
    w.U32(uint32_t(data.size()));
    for (uint32_t field : {0u, 0u, used, 0u}) w.U32(field);
    for (uint32_t i = 0; i < colours; ++i) {
        w.U8(7);
        w.U8(uint8_t(255 - i));
        w.U8(uint8_t(i));
        w.U8(0);
    }
    w.Bytes(data);
    return w.Take();
}

// An icon of one image of 1, 4 or 8 bits a pixel, with the colour table, the pixels `data` and a
// transparency mask that hides no pixel, after IndexedBmp's headers.
std::string IndexedIcon(int width, int height, uint16_t bits, uint32_t used, const std::string& data) {
    const std::string bmp = IndexedBmp(width, height, bits, 0, used, data);
    std::string image = bmp.substr(14);
    platform::PutU32At(image, 8, uint32_t(2 * height)); // the pixels' rows and the mask's
    image += std::string(size_t((width + 31) / 32 * 4 * height), '\0');
    platform::BinaryWriter w;
    for (uint16_t v : {0, 1, 1}) w.U16(v);
    w.U8(uint8_t(width));
    w.U8(uint8_t(height));
    w.U16(0);
    w.U16(1);
    w.U16(bits);
    w.U32(uint32_t(image.size()));
    w.U32(22);
    w.Bytes(image);
    return w.Take();
}

std::string RunLengthBmp(int width, int height, uint16_t bits, const std::string& data) {
    return IndexedBmp(width, height, bits, bits == 8 ? 1 : 2, 0, data);
}

QRgb Index(int i) {
    return qRgb(i, 255 - i, 7);
}

// 4 x 2 pixels of 4 bits, in colours 0 to 2: the bottom row 1 2 1 2, then the top row 2 1 0 0.
const std::string kFourBitRows("\x12\x12\0\0\x21\x00\0\0", 8);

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
    ASSERT_TRUE(DecodePictureInto(Encoded(source, "bmp"), 64, 64, out, error)) << error;
    EXPECT_EQ(out, source.convertToFormat(QImage::Format_RGB32));
    ASSERT_TRUE(DecodePictureInto(Encoded(source, "bmp"), 32, 32, out, error));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(out.pixel(x, y), source.pixel(2 * x, 2 * y)) << x << "," << y;
    // Growing repeats: 2 to 4 columns.
    ASSERT_TRUE(DecodePictureInto(Encoded(Pattern(2, 2), "bmp"), 4, 4, out, error));
    EXPECT_EQ(out.pixel(1, 3), qRgb(0, 1, 1));
    EXPECT_EQ(out.pixel(2, 0), qRgb(1, 0, 7));
}

TEST(TexturePages, IconsGiveTheImageOfTheBoxSizeElseTheLargest) {
    // An ICO written by Qt with a single 32 x 32 image, stretched to 64.
    QImage icon = Pattern(32, 32);
    QImage out;
    std::string error;
    const std::string ico = Encoded(icon, "ico");
    ASSERT_TRUE(DecodePictureInto(ico, 32, 32, out, error)) << error;
    EXPECT_EQ(out.pixel(5, 7), icon.pixel(5, 7));
    ASSERT_TRUE(DecodePictureInto(ico, 64, 64, out, error)) << error;
    EXPECT_EQ(out.pixel(11, 15), icon.pixel(5, 7));
}

TEST(TexturePages, RefusedPictures) {
    std::string error;
    QImage out;
    // A BMP header announcing 5000 x 10 pixels, with no pixels: refused before decoding.
    std::string huge = Encoded(Pattern(2, 2), "bmp");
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
        {"huge BMP", huge, "its picture is 5000 x 2 pixels; each side must be 1 to 4096 pixels"},
        {"no picture", "not a picture", notValid},
        {"PNG", Encoded(Pattern(4, 4), "png"), notValid},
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
    world.ui.fileAnswers.push_back(world.dir.Write("good.bmp", Encoded(Pattern(32, 32), "bmp")));
    EXPECT_TRUE(LoadImageIntoPicture(box, false));
    EXPECT_EQ(box.Image().pixel(3, 4), qRgb(3, 4, 25));
}

// Run-length pixels that the data skips (a move, a row ended early, the end mark) are colour 0,
// never what memory held; the file's last row is the picture's top row.
TEST(TexturePages, RunLengthPicturesFillEveryPixelFromTheFile) {
    const struct {
        const char* what;
        std::string bmp;
        std::vector<std::vector<int>> rows; // top row first
    } cases[] = {
        {"8 bits, rows ended early and an end mark",
         RunLengthBmp(4, 2, 8, std::string("\x02\x05\x00\x00\x00\x03\x09\x0a\x0b\x00\x00\x01", 12)),
         {{9, 10, 11, 0}, {5, 5, 0, 0}}},
        {"8 bits, a move",
         RunLengthBmp(4, 3, 8, std::string("\x01\x05\x00\x02\x02\x01\x01\x06\x00\x01", 10)),
         {{0, 0, 0, 0}, {0, 0, 0, 6}, {5, 0, 0, 0}}},
        {"4 bits",
         RunLengthBmp(4, 2, 4, std::string("\x04\x12\x00\x00\x00\x03\x34\x50\x00\x01", 10)),
         {{3, 4, 5, 0}, {1, 2, 1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = int(c.rows[0].size()), h = int(c.rows.size());
        QImage out;
        std::string error;
        ASSERT_TRUE(DecodePictureInto(c.bmp, w, h, out, error)) << error;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(out.pixel(x, y), Index(c.rows[size_t(y)][size_t(x)])) << x << "," << y;
    }
}

// Every length of a picture file short of its pixels is refused, whatever its kind; none is
// taken with rows that no byte of the file filled.
TEST(TexturePages, PicturesCutShortAreRefused) {
    const QImage pattern = Pattern(32, 32);
    // An icon of the pattern and a second, 16 x 16 image after it.
    const std::string icon = Encoded(pattern, "ico");
    platform::BinaryWriter two;
    for (uint16_t v : {0, 1, 2}) two.U16(v);
    two.Bytes(icon.substr(6, 12));
    two.U32(38);
    two.Bytes(std::string("\x10\x10\0\0\1\0\x20\0", 8));
    two.U32(40 + 16 * 16 * 4 + 16 * 4);
    two.U32(uint32_t(icon.size() + 16));
    two.Bytes(icon.substr(22));
    for (uint32_t v : {40u, 16u, 32u}) two.U32(v);
    two.U16(1);
    two.U16(32);
    two.Bytes(std::string(24, '\0'));
    two.Bytes(std::string(16 * 16 * 4 + 16 * 4, '\x40'));
    const struct {
        const char* what;
        std::string file;
        size_t header; // bytes before the pixels
    } cases[] = {
        {"24 bits", Encoded(pattern, "bmp"), 54},
        {"32 bits with colour masks", Encoded(pattern.convertToFormat(QImage::Format_ARGB32), "bmp"), 54},
        {"8 bits", Encoded(pattern.convertToFormat(QImage::Format_Indexed8), "bmp"), 54},
        {"1 bit", Encoded(pattern.convertToFormat(QImage::Format_Mono), "bmp"), 54},
        {"run-length 8",
         RunLengthBmp(4, 2, 8, std::string("\x02\x05\x00\x00\x00\x03\x09\x0a\x0b\x00\x00\x01", 12)),
         54 + 1024},
        {"run-length 4", RunLengthBmp(4, 2, 4, std::string("\x04\x12\x00\x00\x00\x03\x34\x50\x00\x01", 10)),
         54 + 64},
        // Colour tables shorter and longer than the 16 colours that 4 bits index.
        {"4 bits, 3 colours", IndexedBmp(32, 32, 4, 0, 3, std::string(16 * 32, '\x21')), 54 + 12},
        {"4 bits, 100 colours", IndexedBmp(32, 32, 4, 0, 100, std::string(16 * 32, '\x21')), 54 + 400},
        {"icon", icon, 22},
        {"icon of two images, the second cut", two.Take(), icon.size() + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage out;
        std::string error;
        ASSERT_TRUE(DecodePictureInto(c.file, 32, 32, out, error)) << error;
        for (size_t cut = c.header; cut < c.file.size(); ++cut) {
            out = QImage();
            ASSERT_FALSE(DecodePictureInto(c.file.substr(0, cut), 32, 32, out, error)) << cut;
            ASSERT_TRUE(out.isNull());
        }
        DecodePictureInto(c.file.substr(0, c.file.size() / 2), 32, 32, out, error);
        EXPECT_TRUE(error.starts_with("the file ends before its pixels do: ")) << error;
    }
    QImage out;
    std::string error;
    EXPECT_FALSE(DecodePictureInto(Encoded(pattern, "bmp").substr(0, 1563), 32, 32, out, error));
    EXPECT_EQ(
        error,
        "the file ends before its pixels do: the 32 x 32 picture needs 3126 bytes, the file holds 1563");

    // The import names the file and leaves the box as it was.
    WadWorld world;
    PictureBox box(nullptr, 32, 32);
    box.Image().fill(Qt::white);
    const std::string path = world.dir.Write("half.bmp", wad_testing::HalfBmp(32, qRgb(255, 0, 0)));
    world.ui.fileAnswers.push_back(path);
    EXPECT_FALSE(LoadImageIntoPicture(box, false));
    EXPECT_EQ(world.ui.Messages(),
              std::vector<std::string>{"Error trying to import image: " + path +
                                       "\r\nError Mexage: the file ends before its pixels do: the 32 x 32 "
                                       "picture needs 3126 bytes, the file holds 1563"});
    for (int y = 0; y < 32; ++y) ASSERT_EQ(box.Image().pixel(31, y), qRgb(255, 255, 255)) << y;
}

// A picture refused for what its header holds is named, with the reason; the box keeps its
// picture.
TEST(TexturePages, APictureOfMoreThan256ColoursIsRefusedByNameWithTheReason) {
    const std::string eightBitRows("\x01\x02\x01\x02\x02\x01\x00\x00", 8);
    const std::string why = "its header says it uses 300 colours; a colour table holds at most 256";
    const struct {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"many.bmp", IndexedBmp(4, 2, 8, 0, 300, eightBitRows), why},
        {"many.ico", IndexedIcon(4, 2, 8, 300, eightBitRows), "its image at byte 22: " + why},
        {"wide.bmp", IndexedBmp(5000, 1, 8, 0, 0, std::string(5000, '\1')),
         "its picture is 5000 x 1 pixels; each side must be 1 to 4096 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WadWorld world;
        PictureBox box(nullptr, 4, 2);
        box.Image().fill(Qt::white);
        const std::string path = world.dir.Write(c.name, c.file);
        world.ui.fileAnswers.push_back(path);
        EXPECT_FALSE(LoadImageIntoPicture(box, true));
        EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{"Error trying to import image: " + path +
                                                                "\r\nError Mexage: " + c.reason});
        EXPECT_EQ(box.Image().pixel(0, 0), qRgb(255, 255, 255));
    }
}

// An icon's colour table, too, is as long as its header says, fewer or more colours than the
// depth indexes: the pixels take their colours from it, and the file is refused when cut anywhere
// after its headers.
TEST(TexturePages, IconColourTablesAreAsLongAsTheHeaderSays) {
    for (uint32_t used : {3u, 0u, 100u}) {
        SCOPED_TRACE(used);
        const std::string icon = IndexedIcon(4, 2, 4, used, kFourBitRows);
        QImage out;
        std::string error;
        ASSERT_TRUE(DecodePictureInto(icon, 4, 2, out, error)) << error;
        const int rows[2][4] = {{2, 1, 0, 0}, {1, 2, 1, 2}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(x, y), Index(rows[y][x])) << x << "," << y;
        const size_t headers = 22 + 40 + (used == 0 ? 16 : used) * 4;
        for (size_t cut = headers; cut < icon.size(); ++cut)
            EXPECT_FALSE(DecodePictureInto(icon.substr(0, cut), 4, 2, out, error)) << cut;
    }
}

// The colour table holds as many colours as the header says it uses, fewer or more than the
// depth indexes, and the pixels lie where the offset says. An offset inside the headers or the
// table is refused, also when the file is cut short after it.
TEST(TexturePages, ColourTablesAreAsLongAsTheHeaderSaysAndPixelsLieAtTheirOffset) {
    const struct {
        const char* what;
        uint16_t bits;
        uint32_t compression;
        uint32_t used;
        std::string data;
        std::vector<uint32_t> inside; // pixel offsets that point into the headers or the table
    } cases[] = {
        {"4 bits, 3 colours", 4, 0, 3, kFourBitRows, {0, 20, 65}},
        {"4 bits, all 16 colours", 4, 0, 0, kFourBitRows, {0, 54, 117}},
        {"4 bits, 100 colours", 4, 0, 100, kFourBitRows, {0, 30, 54 + 64, 453}},
        {"run-length 8, 100 colours",
         8,
         1,
         100,
         std::string("\x00\x04\x01\x02\x01\x02\x00\x00\x01\x02\x01\x01\x00\x01", 14),
         {0, 54 + 64, 453}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string good = IndexedBmp(4, 2, c.bits, c.compression, c.used, c.data);
        QImage out;
        std::string error;
        ASSERT_TRUE(DecodePictureInto(good, 4, 2, out, error)) << error;
        const int rows[2][4] = {{2, 1, 0, 0}, {1, 2, 1, 2}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(x, y), Index(rows[y][x])) << x << "," << y;
        const size_t tableEnd = good.size() - c.data.size();
        for (uint32_t offset : c.inside) {
            const std::string file = IndexedBmp(4, 2, c.bits, c.compression, c.used, c.data, offset);
            for (size_t cut : {0, 1, 20}) {
                out = QImage();
                EXPECT_FALSE(DecodePictureInto(file.substr(0, file.size() - cut), 4, 2, out, error))
                    << offset << " cut by " << cut;
                EXPECT_TRUE(out.isNull());
                EXPECT_EQ(error,
                          "the pixel offset " + std::to_string(offset) +
                              " points inside the file's headers and colour table, which take its first " +
                              std::to_string(tableEnd) + " bytes");
            }
        }
    }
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
