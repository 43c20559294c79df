/*
 * Finds an object on a screen grab and turns it into a thumbnail. Inside the capture area, the
 * pixels that differ from the area's top-left colour give a bounding box. The box is widened to a
 * centred square and scaled by nearest pixel to kThumbnailSide square. NextObjectImageName picks
 * the first free numbered file name. EncodeJpeg and SaveJpeg compress through libjpeg, returning
 * from its errors by setjmp and longjmp, and write the file atomically.
 */
#include "tavrel/tools/level/object_capture.h"

#include "platform/atomic_file.h"
#include "platform/qt/screen_grab.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace tavrel {

void GetScreenSize(int32_t& width, int32_t& height) {
    int w = 0;
    int h = 0;
    // The platform call fills plain ints, which are then copied into the 32-bit outputs.
    platform::CurrentScreen().Size(w, h);
    width = w;
    height = h;
}

CaptureArea GetCaptureArea(int32_t width, int32_t height) {
    // Fixed margins around the screen, with Right and Bottom read as inclusive: 1920 x 1080 gives
    // 310, 100 to 1770, 980.
    return CaptureArea{310, 100, width - 150, height - 100};
}

namespace {

// The screen as 32-bit pixels whose whole values are compared.
QImage AsRgb32(const QImage& screen) {
    // ARGB32 is kept as it is, so the alpha bits also take part in the comparisons.
    return screen.format() == QImage::Format_RGB32 || screen.format() == QImage::Format_ARGB32
               ? screen
               : screen.convertToFormat(QImage::Format_RGB32);
}

const QRgb* Row(const QImage& image, int32_t y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

// The first x in [from, to] whose pixel differs from bg, or -1.
int32_t FirstDiffering(const QRgb* row, int32_t from, int32_t to, QRgb bg) {
    for (int32_t x = from; x <= to; ++x)
        if (row[x] != bg) return x;
    return -1;
}
int32_t LastDiffering(const QRgb* row, int32_t from, int32_t to, QRgb bg) {
    for (int32_t x = to; x >= from; --x)
        if (row[x] != bg) return x;
    return -1;
}

bool FindSquare(const QImage& image, const CaptureArea& wanted, ThumbnailSquare& square, QRgb& bg) {
    // The area as far as the screen holds it.
    CaptureArea area = wanted;
    area.Right = std::min(area.Right, static_cast<int32_t>(image.width()) - 1);
    area.Bottom = std::min(area.Bottom, static_cast<int32_t>(image.height()) - 1);
    if (area.Empty() || area.Left < 0 || area.Top < 0) return false;
    // The background is taken as whatever colour the area's top-left pixel has.
    bg = Row(image, area.Top)[area.Left];

    // Top: the first row holding a differing pixel.
    int32_t top = -1;
    // The loop stops at the first row that holds a differing pixel.
    for (int32_t y = area.Top; y <= area.Bottom && top < 0; ++y)
        if (FirstDiffering(Row(image, y), area.Left, area.Right, bg) >= 0) top = y;
    if (top < 0) return false;
    // Left and right: the first and last columns holding a differing pixel from the top down,
    // found row by row (the same columns, read in the order the memory holds them).
    int32_t left = area.Right + 1;
    int32_t right = area.Left - 1;
    int32_t bottom = top;
    for (int32_t y = top; y <= area.Bottom; ++y) {
        const QRgb* row = Row(image, y);
        const int32_t first = FirstDiffering(row, area.Left, area.Right, bg);
        // Rows with no differing pixel are skipped, so bottom ends on the last row that has one.
        if (first < 0) continue;
        left = std::min(left, first);
        // The search starts at first, which is already known to differ, so it always finds a
        // column.
        right = std::max(right, LastDiffering(row, first, area.Right, bg));
        bottom = y;
    }

    // The side is the difference of the extremes. Columns 400 to 460 and rows 300 to 340 give w 60
    // and h 40. The shorter side is centred, so the top moves up by 10 to 290.
    const int32_t w = right - left;
    const int32_t h = bottom - top;
    if (w > h) {
        square.Left = left;
        square.Side = w;
        square.Top = static_cast<int32_t>(RoundHalfEven(top - (w - h) / 2.0));
    } else {
        square.Top = top;
        square.Side = h;
        square.Left = static_cast<int32_t>(RoundHalfEven(left - (h - w) / 2.0));
    }
    // Pulled back inside the area's left and top, which can push the square past the right or
    // bottom; cropping fills those parts with the background.
    square.Left = std::max(square.Left, area.Left);
    square.Top = std::max(square.Top, area.Top);
    square.Side = std::max(square.Side, 1); // a one-pixel object still shows
    return true;
}

} // namespace

bool FindThumbnailSquare(const QImage& screen, const CaptureArea& area, ThumbnailSquare& square) {
    QRgb bg = 0;
    // Only the square is wanted here, so the background colour is dropped.
    return FindSquare(AsRgb32(screen), area, square, bg);
}

bool CropToThumbnail(const QImage& screen, const CaptureArea& area, QImage& thumbnail) {
    const QImage image = AsRgb32(screen);
    ThumbnailSquare square;
    QRgb bg = 0;
    if (!FindSquare(image, area, square, bg)) return false;
    // Nearest-pixel scaling: thumbnail pixel d shows square pixel d * side / 160.
    QImage result(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    int32_t sourceX[kThumbnailSide];
    for (int d = 0; d < kThumbnailSide; ++d)
        sourceX[d] = square.Left + static_cast<int32_t>(static_cast<int64_t>(d) * square.Side / kThumbnailSide);
    for (int dy = 0; dy < kThumbnailSide; ++dy) {
        const int32_t sy = square.Top + static_cast<int32_t>(static_cast<int64_t>(dy) * square.Side / kThumbnailSide);
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(dy));
        // A source row below the screen becomes a background row.
        if (sy >= image.height()) {
            std::fill(out, out + kThumbnailSide, bg);
            continue;
        }
        const QRgb* row = Row(image, sy);
        for (int dx = 0; dx < kThumbnailSide; ++dx) out[dx] = sourceX[dx] < image.width() ? row[sourceX[dx]] : bg;
    }
    thumbnail = std::move(result);
    return true;
}

// Counts up from 1 and returns the first free name, so a gap is reused. With ObjImage1 and
// ObjImage3 present, it returns ObjImage2.jpg.
std::string NextObjectImageName(std::string_view imageFolder) {
    for (int64_t n = 1;; ++n) {
        std::string path = JoinPath(imageFolder, "ObjImage" + std::to_string(n) + ".jpg");
        if (!FileExists(path)) return path;
    }
}

namespace {

// manager must stay the first member: LeaveOnError turns libjpeg's error pointer back into this
// struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's message into the struct, then jumps back to the setjmp in Compress instead of
// letting libjpeg exit.
void LeaveOnError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// The libjpeg calls, with nothing but plain data between the jump point and the calls, so that
// leaving by longjmp skips no destructor.
bool Compress(const unsigned char* pixels, int width, int height, int quality, unsigned char** buffer,
              unsigned long* size, JpegError* error) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&error->manager);
    error->manager.error_exit = LeaveOnError;
    error->message[0] = '\0';
    // A nonzero return means LeaveOnError jumped here; destroying the struct frees what libjpeg
    // had allocated.
    if (setjmp(error->jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates the output buffer and sets its size; the caller frees it.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines takes non-const rows, hence the cast; each row starts 3 * width
        // bytes after the last.
        auto* row = const_cast<unsigned char*>(pixels + static_cast<size_t>(info.next_scanline) * 3 * width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

bool EncodeJpeg(const QImage& image, int quality, std::string& bytes, std::string& error) {
    if (image.isNull()) {
        error = "there is no picture to encode";
        return false;
    }
    // RGB888 scanlines are padded to four bytes, so they are packed below: a width of 5 has 15
    // bytes of pixels in a 16-byte line.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // Rows packed without padding, as the encoder reads them.
    std::string packed;
    packed.reserve(static_cast<size_t>(rgb.width()) * 3 * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<size_t>(rgb.width()) * 3);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    JpegError jpegError;
    const bool ok = Compress(reinterpret_cast<const unsigned char*>(packed.data()), rgb.width(), rgb.height(),
                             std::clamp(quality, 1, 100), &buffer, &size, &jpegError);
    if (ok) bytes.assign(reinterpret_cast<const char*>(buffer), size);
    else error = std::string("the JPEG encoder failed: ") + jpegError.message;
    // Freed on both paths; std::free of the nullptr left by an early failure does nothing.
    std::free(buffer);
    return ok;
}

bool SaveJpeg(const QImage& image, std::string_view path, int quality, std::string& error) {
    std::string bytes;
    if (!EncodeJpeg(image, quality, bytes, error)) return false;
    // Encoding errors and write errors both come back through the same error string.
    return platform::WriteFileAtomic(path, bytes, &error);
}

} // namespace tavrel
