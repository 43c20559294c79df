/*
 * Checks the TGA reader, the TGA writer and the bitmap block copies. Pictures are built with the
 * sorvane_fixtures helpers and turned into file bytes by TgaBytes, after Packets has wrapped them
 * into run-length packets where a case needs it. After DecodeTGA they are compared with the
 * CBitmap they came from, while DecodeError expects a refusal and returns its message. The reader
 * is run over every depth, colour-map entry size and row order, over cut and malformed input, and
 * through LoadTGA's file loading, scale modes and drawing. The writer's plain and run-length
 * output is read back and its packets are walked.
 */
#include "platform/fake_ui.h"
#include "sorvane/formats/tga_reader.h"
#include "sorvane/formats/tga_writer.h"
#include "tests/sorvane/sorvane_fixtures.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane_test;
using namespace std::string_literals;

namespace {

// Raw pixel bytes of `pic` in file order (bottom row first unless topDown), `bytes` per pixel,
// made by `encode`.
template <typename Encode> std::string Rows(const CBitmap& pic, bool topDown, Encode encode) {
    std::string out;
    for (int r = 0; r < pic.Height(); ++r) {
        // Row r of the file is picture row r when top-down, else row Height-1-r: for a 3-row
        // picture, file rows hold y = 2, 1, 0.
        const int y = topDown ? r : pic.Height() - 1 - r;
        for (int x = 0; x < pic.Width(); ++x) out += encode(pic.Pixel(x, y));
    }
    return out;
}

std::string Bgr(uint32_t c, bool alpha) {
    // TGA stores colour bytes blue first, so 0x123456 becomes the bytes 0x56, 0x34, 0x12.
    std::string s = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                     static_cast<char>((c >> 16) & 0xFF)};
    // The fourth byte fills the 32-bit slot; the expected pictures carry no alpha, so the reader
    // must drop it.
    if (alpha) s += '\x7f';
    return s;
}

// Colours that a 16-bit pixel holds exactly: channels 0..31 widened the way the reader widens.
uint32_t Widen(uint32_t c) {
    // Copies the top three bits into the low ones so 31 becomes 248 | 7 = 255 and 1 becomes 8,
    // matching a full or near-black 5-bit channel.
    return (c << 3) | (c >> 2);
}
uint16_t To555(uint32_t r5, uint32_t g5, uint32_t b5) {
    // Five bits each: red at bit 10, green at bit 5, blue at bit 0, leaving bit 15 free.
    return static_cast<uint16_t>((r5 << 10) | (g5 << 5) | b5);
}

CBitmap Decode(const std::string& bytes) {
    TgaHeader h;
    CBitmap pic;
    std::string error;
    // The error text is printed only when decoding fails, to show why.
    EXPECT_TRUE(DecodeTGA(bytes, h, pic, error)) << error;
    return pic;
}

std::string DecodeError(const std::string& bytes) {
    TgaHeader h;
    CBitmap pic;
    std::string error;
    EXPECT_FALSE(DecodeTGA(bytes, h, pic, error));
    return error;
}

// Wraps raw pixel bytes into run-length packets: the first two pixels as a run when equal, the
// rest in raw packets of at most `rawMax` pixels, so packets cross row ends.
std::string Packets(const std::string& raw, size_t pixelBytes, size_t rawMax) {
    std::string out;
    size_t p = 0;
    // Any trailing bytes short of a whole pixel are left out of the count.
    const size_t pixels = raw.size() / pixelBytes;
    while (p < pixels) {
        size_t run = 1;
        // A run packet's count field holds at most 127, so runs stop at 128 equal pixels; the
        // header byte 0x80 | 127 is then 0xFF.
        while (p + run < pixels && run < 128 &&
               raw.compare(p * pixelBytes, pixelBytes, raw, (p + run) * pixelBytes, pixelBytes) == 0) {
            ++run;
        }
        // A run is tried at the start of every packet, so equal neighbours that a raw packet has
        // not swallowed become runs.
        if (run > 1) {
            out += static_cast<char>(0x80 | (run - 1));
            out += raw.substr(p * pixelBytes, pixelBytes);
            p += run;
        } else {
            // A raw packet takes the next n pixels whatever they hold and never stops at a row
            // end, so packets may span rows.
            const size_t n = std::min(rawMax, pixels - p);
            // The count is stored as n - 1, and the high bit stays clear to mark a raw packet.
            out += static_cast<char>(n - 1);
            out += raw.substr(p * pixelBytes, n * pixelBytes);
            p += n;
        }
    }
    return out;
}

} // namespace

// Every depth, plain and run-length encoded, both row orders, against the same picture.
TEST(TgaReader, DecodesEveryDepthAndEncodingPixelByPixel) {
    // 5 x 3 with a repeated pair (for run packets) and colours each depth holds exactly.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                           0x808080, 0xFFFFFF, 0x123456};
    // Pixels 0 and 1 are equal and so are 7, 8 and 9, which gives Packets runs to make in some row
    // orders and packet widths.
    const std::vector<int> indices = {1, 1, 2, 3, 4, 5, 6, 0, 0, 0, 6, 5, 4, 3, 2};
    std::vector<uint32_t> colours;
    for (int i : indices) colours.push_back(palette[static_cast<size_t>(i)]);
    const CBitmap pic = Picture(5, 3, colours);
    std::vector<uint32_t> c16;
    std::vector<uint16_t> words;
    for (int k = 0; k < 15; ++k) {
        // Channel values stay within 0..31, so k = 0 gives (0, 31, 0) and k = 14 gives (28, 17,
        // 6).
        const uint32_t r = (k * 2) & 31, g = 31 - k, b = (k * 5) & 31;
        words.push_back(To555(r, g, b) | (k % 2 ? 0x8000 : 0)); // the top bit is not a colour
        c16.push_back(Widen(r) << 16 | Widen(g) << 8 | Widen(b));
    }
    // Copies pixel 0 into pixel 1 so that the 16-bit data also begins with an equal pair, both in
    // words and in the expected colours.
    words[1] = words[0];
    c16[1] = c16[0];
    const CBitmap pic16 = Picture(5, 3, c16);

    for (const bool rle : {false, true}) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(rle ? "rle" : "plain") + (topDown ? " top-down" : " bottom-up"));
            TgaShape s;
            s.width = 5;
            s.height = 3;
            s.descriptor = topDown ? 0x20 : 0;

            // 8 bits with 24-bit colour-map entries.
            s.depth = 8;
            // Types 1 and 9 are colour-mapped, 2 and 10 true-colour, plain and run-length in each
            // pair.
            s.imageType = rle ? 9 : 1;
            s.mapLength = static_cast<uint16_t>(palette.size());
            s.mapEntrySize = 24;
            s.colorMap.clear();
            for (uint32_t c : palette) s.colorMap += Bgr(c, false);
            std::string raw;
            for (int r = 0; r < 3; ++r) {
                const int y = topDown ? r : 2 - r;
                for (int x = 0; x < 5; ++x) raw += static_cast<char>(indices[static_cast<size_t>(y * 5 + x)]);
            }
            // Each depth uses a different rawMax (3, 4, 2, 5), so raw packets end at different
            // places and cross rows in different spots.
            EXPECT_EQ(Decode(TgaBytes(s, rle ? Packets(raw, 1, 3) : raw)), pic) << "8 bits";

            // 8 bits with 32-bit colour-map entries (alpha ignored).
            s.mapEntrySize = 32;
            s.colorMap.clear();
            for (uint32_t c : palette) s.colorMap += Bgr(c, true);
            EXPECT_EQ(Decode(TgaBytes(s, rle ? Packets(raw, 1, 3) : raw)), pic) << "8 bits, 32-bit map";

            // The colour map is cleared before the true-colour depths, so their headers carry no
            // map for the reader to skip.
            s.mapLength = 0;
            s.mapEntrySize = 0;
            s.colorMap.clear();

            s.depth = 24;
            s.imageType = rle ? 10 : 2;
            raw = Rows(pic, topDown, [](uint32_t c) { return Bgr(c, false); });
            EXPECT_EQ(Decode(TgaBytes(s, rle ? Packets(raw, 3, 4) : raw)), pic) << "24 bits";

            s.depth = 32;
            raw = Rows(pic, topDown, [](uint32_t c) { return Bgr(c, true); });
            EXPECT_EQ(Decode(TgaBytes(s, rle ? Packets(raw, 4, 2) : raw)), pic) << "32 bits";

            s.depth = 16;
            raw.clear();
            for (int r = 0; r < 3; ++r) {
                const int y = topDown ? r : 2 - r;
                for (int x = 0; x < 5; ++x) {
                    const uint16_t w = words[static_cast<size_t>(y * 5 + x)];
                    raw += static_cast<char>(w & 0xFF);
                    raw += static_cast<char>(w >> 8);
                }
            }
            // Odd words carry bit 15, yet pic16 holds only the widened channels, so the reader
            // must mask that bit off.
            EXPECT_EQ(Decode(TgaBytes(s, rle ? Packets(raw, 2, 5) : raw)), pic16) << "16 bits";
        }
    }
}

TEST(TgaReader, SixteenBitColoursAndColourMapsWidenFullIntensityToFull) {
    TgaShape s;
    s.width = 3;
    s.height = 1;
    s.depth = 16;
    const std::string data = "\xff\x7f\x1f\x00\x21\x04"s; // white, blue, (1,1,1)
    // Full channels come out as 255, not 248, which is what Widen models.
    EXPECT_EQ(Decode(TgaBytes(s, data)), Picture(3, 1, {0xFFFFFF, 0x0000FF, 0x080808}));

    // 16-bit colour-map entries of an 8-bit picture.
    s.depth = 8;
    s.imageType = 1;
    s.mapLength = 2;
    s.mapEntrySize = 16;
    // Map entries use the same 5-5-5 word layout as 16-bit pixels.
    s.colorMap = "\x00\x7c\xe0\x03"s; // red, green
    EXPECT_EQ(Decode(TgaBytes(s, "\x01\x00\x01"s)), Picture(3, 1, {0x00FF00, 0xFF0000, 0x00FF00}));
}

TEST(TgaReader, OddWidthsIdFieldAndOriginsDoNotSkewThePicture) {
    const CBitmap pic = Gradient(250, 3);
    std::string raw;
    TgaShape s;
    s.width = 250;
    s.height = 3;
    s.depth = 8;
    s.imageType = 1;
    s.mapLength = 256;
    s.mapEntrySize = 24;
    CBitmap expected(250, 3);
    // A grey ramp: entry i is i in every channel, so an index decodes to i * 0x010101.
    for (int i = 0; i < 256; ++i) s.colorMap += Bgr(static_cast<uint32_t>(i * 0x010101), false);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 250; ++x) {
            // A row is 250 bytes, not a multiple of four, so any row padding assumed by the reader
            // would shift every row after the first.
            raw += static_cast<char>((x + r) & 0xFF);
            // File row r is bottom-up, so it lands on picture row 2 - r.
            expected.SetPixel(x, 2 - r, static_cast<uint32_t>(((x + r) & 0xFF) * 0x010101));
        }
    EXPECT_EQ(Decode(TgaBytes(s, raw)), expected);

    const std::string plain = Tga24(pic);
    TgaShape withId;
    withId.width = 250;
    withId.height = 3;
    withId.id = "0123456789";
    withId.xOrigin = 40;
    withId.yOrigin = 17;
    // The last 18 bytes of the header are swapped for one with a 10-byte ID field and origins 40
    // and 17; the pixels must still start right after the ID and keep their places.
    const std::string shifted = TgaBytes(withId, plain.substr(18));
    EXPECT_EQ(Decode(shifted), pic);
    EXPECT_EQ(Decode(plain), pic);
}

TEST(TgaReader, RunLengthDataIsBoundedOnInputAndOutput) {
    TgaShape s;
    s.width = 4;
    s.height = 2;
    s.imageType = 10;
    s.descriptor = 0x20;
    // A run announcing 128 pixels fills the picture; the surplus and what follows are ignored.
    const CBitmap full = Decode(TgaBytes(s, "\xff\x01\x02\x03"
                                            "\x00\x09\x09\x09"s));
    // Only the first 8 of the 128 announced pixels are used, and the raw packet after them never
    // takes effect.
    EXPECT_EQ(full, Picture(4, 2, std::vector<uint32_t>(8, 0x030201)));

    // Input that ends before the picture is full is refused: no pixel is made up.
    EXPECT_EQ(DecodeError(TgaBytes(s, "\x82\x01\x02\x03"
                                      "\x02\x10\x20\x30\x40\x50"s)),
              "the file's run-length data ends before the picture is full (4 of 8 pixels)");
    // So is a run header with its pixel cut off.
    EXPECT_EQ(DecodeError(TgaBytes(s, "\x81\x01\x02\x03\x85\x01"s)),
              "the file's run-length data ends before the picture is full (2 of 8 pixels)");
}

// A run-length map cut anywhere in its pixel data, by one pixel, by one byte or by more, of each
// depth and kind and whether its last packet is raw or a run, is refused whole.
TEST(TgaReader, RunLengthMapsCutShortAreRefused) {
    const CBitmap pic = Gradient(64, 16);
    std::string error;
    std::string written;
    // The writer's run-length output of a picture whose pixels all differ, so its data ends in a
    // raw packet.
    ASSERT_TRUE(SaveTGA::EncodeTGA(pic, true, written, error)) << error;
    TgaShape grey;
    grey.width = 64;
    grey.height = 16;
    grey.depth = 8;
    grey.imageType = 11;
    std::string greyRows;
    // Each value repeats three times, so Packets makes runs of 3 between raw packets of at most 5.
    for (int i = 0; i < 64 * 16; ++i) greyRows += static_cast<char>(i / 3);
    TgaShape rgb32;
    rgb32.width = 5;
    rgb32.height = 2;
    rgb32.depth = 32;
    rgb32.imageType = 10;
    // Three distinct pixels then seven equal ones, so the last packet is a run.
    const std::string rgb32Rows = "\1\2\3\4\5\6\7\x08\x09\x0a\x0b\x0c"s + std::string(7 * 4, '\x55');
    const struct {
        const char* what;
        std::string bytes;
        int pixels;
    } cases[] = {
        {"24-bit colour, a raw packet last", written, 64 * 16},
        {"8-bit grey, a raw packet last", TgaBytes(grey, Packets(greyRows, 1, 5)), 64 * 16},
        {"32-bit colour, a run last", TgaBytes(rgb32, Packets(rgb32Rows, 4, 2)), 5 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CBitmap whole = Decode(c.bytes);
        ASSERT_EQ(whole.Width() * whole.Height(), c.pixels);
        // Every length from the bare header up to one byte short must fail on the run-length
        // check, whether the cut falls in a packet header or inside a pixel.
        for (size_t length = kTgaHeaderSize; length < c.bytes.size(); ++length) {
            ASSERT_NE(DecodeError(c.bytes.substr(0, length)).find("run-length data ends before"),
                      std::string::npos)
                << length;
        }
    }
    // One pixel short.
    EXPECT_EQ(DecodeError(written.substr(0, written.size() - 3)),
              "the file's run-length data ends before the picture is full (1023 of 1024 pixels)");
}

TEST(TgaReader, GreyscalePicturesUseAGreyRampAndRunLengthGreyIsDecoded) {
    TgaShape s;
    s.width = 3;
    s.height = 1;
    s.depth = 8;
    s.imageType = 3;
    EXPECT_EQ(Decode(TgaBytes(s, "\x00\x80\xff"s)), Picture(3, 1, {0x000000, 0x808080, 0xFFFFFF}));
    s.imageType = 11;
    // One run header of count 3 and a single grey byte fill the whole row.
    EXPECT_EQ(Decode(TgaBytes(s, "\x82\x40"s)), Picture(3, 1, {0x404040, 0x404040, 0x404040}));
}

TEST(TgaReader, ColourMapsOfMoreThan256EntriesAreSkippedSafely) {
    TgaShape s;
    s.width = 2;
    s.height = 1;
    s.depth = 8;
    s.imageType = 1;
    s.mapLength = 300;
    s.mapEntrySize = 24;
    for (int i = 0; i < 300; ++i) s.colorMap += Bgr(static_cast<uint32_t>(i < 256 ? i : 0xABCDEF), false);
    // The map holds 300 three-byte entries, all of which must be passed to reach the pixels;
    // indices 5 and 255 then fetch entries 5 and 255, which have blue equal to the index.
    EXPECT_EQ(Decode(TgaBytes(s, "\x05\xff"s)), Picture(2, 1, {0x000005, 0x0000FF}));
}

TEST(TgaReader, RefusesFilesItCannotDecodeAndKeepsTheEarlierPicture) {
    TgaShape ok;
    ok.width = 2;
    ok.height = 2;
    // A 2x2 24-bit picture needs 2 * 2 * 3 = 12 pixel bytes, all 0x11.
    const std::string good = TgaBytes(ok, std::string(12, '\x11'));

    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    TgaShape depth15 = ok;
    depth15.depth = 15;
    TgaShape empty = ok;
    empty.width = 0;
    TgaShape huge = ok;
    // Type 10 is run-length, so the four data bytes could cover the area; the refusal has to come
    // from the size alone.
    huge.width = 65535;
    huge.height = 65535;
    huge.imageType = 10;
    TgaShape mapped = ok;
    mapped.depth = 8;
    mapped.mapLength = 200;
    // 200 entries of 3 bytes need 600 bytes of colour map, but only 30 follow the header.
    mapped.mapEntrySize = 24;
    const std::vector<Case> cases = {
        {"short header", good.substr(0, 17), "header"},
        {"pixel depth 15", TgaBytes(depth15, std::string(12, '\0')), "depth"},
        {"no pixels", TgaBytes(empty, ""), "no pixels"},
        {"huge", TgaBytes(huge, "\xff\x01\x02\x03"s), "too large"},
        {"truncated pixels", good.substr(0, good.size() - 1), "pixel data"},
        {"truncated colour map", TgaBytes(mapped, std::string(30, '\0')), "colour map"},
        {"ID field past the end", "\xff"s + good.substr(1, 17), "ID field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(DecodeError(c.bytes).find(c.reason), std::string::npos);
        LoadTGA reader;
        std::string error;
        // Each failing load follows a good one, and the picture and header from the good load must
        // still be there afterwards.
        ASSERT_TRUE(reader.LoadFromBytes(good, error));
        EXPECT_FALSE(reader.LoadFromBytes(c.bytes, error));
        ASSERT_NE(reader.Bitmap(), nullptr);
        EXPECT_EQ(reader.Bitmap()->Pixel(1, 1), 0x111111u);
        EXPECT_EQ(reader.Header().width, 2);
    }
}

TEST(TgaReader, ReadsFilesThroughThePathResolverAndReportsMissingOnes) {
    testing_support::TempDir dir;
    dir.Write("Maps/Level.TGA", Tga24(Gradient(4, 4)));
    LoadTGA reader;
    std::string error;
    // The file on disk is named in another letter case than the path asked for, so the load relies
    // on the reader finding it anyway.
    ASSERT_TRUE(reader.Load(dir / "maps/level.tga", error)) << error;
    EXPECT_EQ(*reader.Bitmap(), Gradient(4, 4));
    EXPECT_FALSE(reader.Load(dir / "maps/none.tga", error));
    EXPECT_FALSE(error.empty());
}

TEST(TgaReader, ScaleModeAndSizesInTwips) {
    LoadTGA reader;
    std::string error;
    ASSERT_TRUE(reader.LoadFromBytes(Tga24(Gradient(256, 2)), error));
    EXPECT_EQ(reader.ScaleMode(), 1);
    reader.SetScaleMode(3);
    // A mode of 3 is refused and the earlier mode 1 stays.
    EXPECT_EQ(reader.ScaleMode(), 1);
    // In mode 1 sizes are 15 per pixel: 256 * 15 = 3840 wide and 2 * 15 = 30 high.
    EXPECT_EQ(reader.TGAWidth(), 3840);
    EXPECT_EQ(reader.TGAHeight(), 30);
    reader.SetScaleMode(0);
    EXPECT_EQ(reader.TGAWidth(), 256);
    reader.SetScaleMode(-2);
    EXPECT_EQ(reader.ScaleMode(), -2);
    // A negative mode is kept, but it gives a size of 0.
    EXPECT_EQ(reader.TGAWidth(), 0);
}

TEST(TgaReader, DrawSizesTheTargetToThePictureOrStretchesIntoIt) {
    LoadTGA reader;
    std::string error;
    const CBitmap pic = Picture(2, 1, {0x0000FF, 0x00FF00});
    ASSERT_TRUE(reader.LoadFromBytes(Tga24(pic), error));
    CBitmap target(7, 7);
    target.SetPixel(6, 6, 0xFFFFFF);
    reader.DrawTGA(target);
    // With autoscale on, the 7x7 target is resized to 2x1, so the white pixel at (6, 6)
    // disappears.
    EXPECT_EQ(target, pic);

    reader.SetAutoscale(false);
    CBitmap wide(4, 2);
    wide.SetPixel(0, 0, 0xFFFFFF);
    reader.DrawTGA(wide);
    // With autoscale off the target keeps its 4x2 size and each source pixel is repeated into two
    // columns on both rows.
    EXPECT_EQ(wide, Picture(4, 2, {0xFF, 0xFF, 0xFF00, 0xFF00, 0xFF, 0xFF, 0xFF00, 0xFF00}));
}

TEST(TgaWriter, WritesTwentyFourBitRowsBottomUpWithoutPadding) {
    std::string bytes, error;
    ASSERT_TRUE(SaveTGA::EncodeTGA(CBitmap(256, 512), false, bytes, error));
    // 256 * 512 * 3 = 393216 pixel bytes follow the 18-byte header, with no padding.
    EXPECT_EQ(bytes.size(), 18u + 393216u);
    EXPECT_EQ(bytes[2], 2);
    // Byte 2 is image type 2, uncompressed true colour; byte 17, the descriptor, is 0, so rows run
    // bottom-up.
    EXPECT_EQ(bytes[17], 0);

    const CBitmap pic = Picture(3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    ASSERT_TRUE(SaveTGA::EncodeTGA(pic, false, bytes, error));
    // Width 3 at offset 12, height 2 at offset 14 and depth 0x18 = 24 at offset 16, all
    // little-endian.
    const std::string header = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\3\0\2\0\x18\0", 18);
    EXPECT_EQ(bytes.substr(0, 18), header);
    // The bottom row (0x0A0B0C onward) comes first, each pixel written blue first.
    EXPECT_EQ(bytes.substr(18), "\x0c\x0b\x0a\x0f\x0e\x0d\x12\x11\x10"
                                "\x03\x02\x01\x06\x05\x04\x09\x08\x07"s);

    ASSERT_TRUE(SaveTGA::EncodeTGA(Gradient(255, 4), false, bytes, error));
    // A 255-pixel row is 765 bytes and is not padded to a multiple of four.
    EXPECT_EQ(bytes.size(), 18u + 4u * 765u);
    EXPECT_EQ(Decode(bytes), Gradient(255, 4));

    // A height of 65536 does not fit the header's 16-bit field, so the writer refuses.
    EXPECT_FALSE(SaveTGA::EncodeTGA(CBitmap(256, 65536), false, bytes, error));
    EXPECT_NE(error.find("too large"), std::string::npos);
}

TEST(TgaWriter, RunLengthOutputKeepsPacketsWithinRowsAndReadsBack) {
    CBitmap pic = Gradient(300, 3);
    // 300 equal pixels take more than one run packet, since a packet holds at most 128.
    for (int x = 0; x < 300; ++x) pic.SetPixel(x, 1, 0x445566); // one long run (more than 128)
    pic.SetPixel(7, 0, pic.Pixel(6, 0));                        // a run of two inside raw pixels
    std::string bytes, error;
    ASSERT_TRUE(SaveTGA::EncodeTGA(pic, true, bytes, error));
    EXPECT_EQ(bytes[2], 10);
    EXPECT_EQ(Decode(bytes), pic);
    // Walk the packets: each stays within its row.
    size_t at = 18, pixels = 0;
    while (at < bytes.size()) {
        const auto head = static_cast<uint8_t>(bytes[at++]);
        // The low seven bits hold the count minus one; the high bit marks a run.
        const size_t n = (head & 0x7F) + 1u;
        // pixels % 300 is the column where the packet starts; adding n must not pass the row's 300
        // pixels.
        EXPECT_LE(pixels % 300 + n, 300u) << "packet crosses a row end at pixel " << pixels;
        // A run packet carries one 3-byte pixel; a raw packet carries n of them.
        at += (head & 0x80) ? 3 : 3 * n;
        pixels += n;
    }
    // The walk must land exactly on the end of the data and account for all 3 * 300 = 900 pixels.
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(pixels, 900u);
    EXPECT_LT(bytes.size(), 18u + 900u * 3u);
}

TEST(TgaWriter, ReplacesAFileWholeButNotAReadOnlyOne) {
    testing_support::TempDir dir;
    const std::string path = dir.Write("map.tga", "old contents");
    std::string error;
    ASSERT_TRUE(SaveTGA::SaveTGAinFile(path, Gradient(8, 8), false, error)) << error;
    EXPECT_EQ(Decode(dir.Read("map.tga")), Gradient(8, 8));

    std::filesystem::permissions(path, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    const std::string before = dir.Read("map.tga");
    // The file is now owner-read only, so the save must fail, name the cause and leave the old
    // bytes as they were.
    EXPECT_FALSE(SaveTGA::SaveTGAinFile(path, Gradient(2, 2), false, error));
    EXPECT_NE(error.find("read-only"), std::string::npos);
    EXPECT_EQ(dir.Read("map.tga"), before);
}

TEST(Bitmap, StretchRepeatsOrDropsPixelsAndClipsAtTheEdges) {
    const CBitmap src = Picture(3, 1, {1, 2, 3});
    CBitmap dst(6, 1);
    StretchBlock(src, 0, 0, 3, 1, dst, 0, 0, 6, 1);
    EXPECT_EQ(dst, Picture(6, 1, {1, 1, 2, 2, 3, 3}));
    // Shrinking takes floor(i * 3 / 2): pixels 0 and 1.
    CBitmap small(2, 1);
    StretchBlock(src, 0, 0, 3, 1, small, 0, 0, 2, 1);
    EXPECT_EQ(small, Picture(2, 1, {1, 2}));

    // Blocks partly outside either picture touch only what lies inside both.
    CBitmap clip(4, 2);
    // The source is 3x1, so its rows from y = 1 and the destination row y = -1 both fall outside,
    // and nothing is copied.
    CopyBlock(src, 1, 0, 3, 2, clip, 2, -1);
    EXPECT_EQ(clip, Picture(4, 2, {0, 0, 0, 0, 0, 0, 0, 0}));
    // Source pixels x = 1 and x = 2 (values 2 and 3) land on the last two pixels of row 1.
    CopyBlock(src, 1, 0, 3, 1, clip, 2, 1);
    EXPECT_EQ(clip, Picture(4, 2, {0, 0, 0, 0, 0, 0, 2, 3}));
    // Only source x = 0 lies inside the source, and it lands on x = 2 of row 0.
    CopyBlock(src, -2, 0, 3, 1, clip, 0, 0);
    EXPECT_EQ(clip, Picture(4, 2, {0, 0, 1, 0, 0, 0, 2, 3}));
    // The destination lies far outside clip and its size is huge, which leaves clip unchanged.
    StretchBlock(src, 0, 0, 3, 1, clip, -100000, 100000, 1 << 30, 1 << 30);
    EXPECT_EQ(clip, Picture(4, 2, {0, 0, 1, 0, 0, 0, 2, 3}));
}
