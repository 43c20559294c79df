/*
 * Moves pixels between the page bytes of the loaded swd record, picture boxes and 24-bit BMP
 * files. A page is 256 rows of 768 bytes, so TextureAreaStart turns the state's TextureView into a
 * byte offset after checking that the whole area lies in its page and in the page bytes; reading,
 * showing and storing all step through the area from there at that 768-byte stride. Showing an
 * area also leaves work files built by WriteBmp24File, unless a ShownPictureFiles batch is open,
 * which defers them to its end. Loading decodes BMP or ICO bytes with Qt's image reader into a
 * picture of the box's size.
 */
#include "tavrel/tools/wad/texture_pages.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/bmp_data.h"
#include "tavrel/tools/wad/pixel_pass.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tavrel {

PictureBox::PictureBox(QWidget* parent, int width, int height) : QWidget(parent) {
    SetPixelSize(width, height);
}

void PictureBox::SetPixelSize(int width, int height) {
    image_ = QImage(width, height, QImage::Format_RGB32);
    // A newly made RGB32 QImage holds uninitialized pixels, so it is filled before it can be
    // shown.
    image_.fill(Qt::black);
    // The widget is fixed to the image's size, so clicks and drawing map one to one onto image
    // pixels.
    setFixedSize(width, height);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Clicks outside the image, or with no handler set, are ignored.
    if (OnMouseDown && image_.rect().contains(p)) OnMouseDown(p.x(), p.y());
}

namespace {

// One page row: 256 pixels of 3 bytes each.
constexpr int64_t kPageRowBytes = 768;

// The view's area as RGB rows, top row first, from `start` in the page bytes.
std::string TextureAreaRows(size_t start) {
    const TextureView& view = State().View;
    const std::string& pages = State().Swd.Pages;
    std::string area;
    area.reserve(size_t(view.Width) * size_t(view.Height) * 3);
    for (int32_t r = 0; r < view.Height; ++r)
        area.append(pages, start + size_t(r) * kPageRowBytes, size_t(view.Width) * 3);
    return area;
}

} // namespace

bool TextureAreaStart(size_t& start, std::string& refusal) {
    const SwdRecord& swd = State().Swd;
    const TextureView& view = State().View;
    // Set first so that every false return below carries it; success clears it.
    refusal = "ERROR: the texture area lies outside its texture page";
    if (view.TextureIndex < 0 || size_t(view.TextureIndex) >= swd.Textures.size()) return false;
    const SwdTexture& t = swd.Textures[size_t(view.TextureIndex)];
    const int64_t x = int64_t(t.X) + view.XOffset;
    const int64_t y = int64_t(t.Y) + view.YOffset;
    // The area must lie within the 256 x 256 page, counted from the texture's corner plus the
    // view's offsets.
    if (view.Width < 1 || view.Height < 1 || t.Page < 0 || x < 0 || y < 0 || x + view.Width > 256 ||
        y + view.Height > 256)
        return false;
    const int64_t first = (int64_t(t.Page) * 256 + y) * kPageRowBytes + x * 3;
    // One past the last byte of the last row: page 1, X 32, Y 64 and a 32 x 32 area give first =
    // (256 + 64) × 768 + 96 = 245,856 and end = (256 + 64 + 31) × 768 + 64 × 3 = 269,760, which
    // must not pass the page bytes.
    const int64_t end = (int64_t(t.Page) * 256 + y + view.Height - 1) * kPageRowBytes + (x + view.Width) * 3;
    if (end > int64_t(swd.Pages.size())) return false;
    start = size_t(first);
    refusal.clear();
    return true;
}

bool WriteBmp24File(std::string_view path, int32_t width, int32_t height, int32_t bits,
                    std::string_view bytes, int32_t count, std::string* error, bool workFile) {
    const int64_t rowBytes = int64_t(width) * 3;
    if (bits != 24 || width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
        count < 0 || size_t(count) > bytes.size() || rowBytes * height > count) {
        if (error) *error = "the picture's size does not match its bytes";
        return false;
    }
    // BMP rows are padded to a multiple of 4 bytes: width 10 gives 30 row bytes and 2 bytes of
    // padding.
    const int64_t pad = (4 - rowBytes % 4) % 4;
    const int64_t imageSize = int64_t(height) * (rowBytes + pad);
    // The whole file is padded to a multiple of 4 too: with 32-byte rows the image size is a
    // multiple of 4, 54 leaves 2, so 2 trailing zeros follow.
    const int64_t trailing = (4 - (54 + imageSize) % 4) % 4;

    // The raw bytes stay in the program folder as the last picture's work file.
    platform::WriteWorkFile(JoinPath(platform::ProgramFolder(), "temp_raw.bin"),
                            bytes.substr(0, size_t(count)));

    platform::BinaryWriter out;
    out.Reserve(size_t(54 + imageSize + trailing));
    out.U16(19778);
    // The file size: 54 header bytes, the padded rows and the trailing padding.
    out.U32(uint32_t(54 + imageSize + trailing));
    out.U16(0);
    out.U16(0);
    // Pixel data starts after the 14-byte file header and the 40-byte info header, whose size is
    // the next field.
    out.U32(54);
    out.U32(40);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(24);
    out.U32(0);
    out.U32(0);
    out.U32(2834);
    out.U32(2834);
    out.U32(0);
    out.U32(0);
    std::string row(size_t(rowBytes + pad), '\0');
    // BMP rows run bottom-up, so the last input row is written first, and each pixel's red and
    // blue change places for BMP's blue, green, red order.
    for (int32_t r = height - 1; r >= 0; --r) {
        const char* in = bytes.data() + int64_t(r) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            row[size_t(x) * 3] = in[x * 3 + 2];
            row[size_t(x) * 3 + 1] = in[x * 3 + 1];
            row[size_t(x) * 3 + 2] = in[x * 3];
        }
        // Only the first rowBytes bytes are overwritten each time, so the padding stays zero.
        out.Bytes(row);
    }
    out.Bytes(std::string(size_t(trailing), '\0'));
    return workFile ? platform::WriteWorkFile(path, out.Data(), error)
                    : platform::WriteFileAtomic(path, out.Data(), error);
}

namespace {

// The innermost live batch; each batch remembers the one it was made inside.
ShownPictureFiles* activeBatch = nullptr;

// Writes the work files of a shown area; false after the message.
bool WriteShownPictureFiles(int32_t width, int32_t height, const std::string& area) {
    const std::string bmp = JoinPath(platform::ProgramFolder(), "temp_img.bmp");
    std::string error;
    if (WriteBmp24File(bmp, width, height, 24, area, int32_t(area.size()), &error, true)) return true;
    platform::Ui().Message("ERROR: cann't write the file: " + bmp + ": " + error, platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
    return false;
}

} // namespace

// Batches nest like a stack: the constructor makes this one the active batch.
ShownPictureFiles::ShownPictureFiles() : outer_(activeBatch) {
    activeBatch = this;
}

ShownPictureFiles::~ShownPictureFiles() {
    activeBatch = outer_;
    if (!pending_) return;
    // A nested batch hands its last picture to the enclosing one, so only the outermost batch
    // writes files, once, for the last picture shown anywhere inside it.
    if (outer_) {
        outer_->pending_ = true;
        outer_->width_ = width_;
        outer_->height_ = height_;
        outer_->area_ = std::move(area_);
    } else {
        WriteShownPictureFiles(width_, height_, area_);
    }
}

bool ShowSwdTexture(PictureBox& box) {
    const TextureView& view = State().View;
    size_t start = 0;
    std::string refusal;
    if (!TextureAreaStart(start, refusal)) {
        platform::Ui().Message(refusal, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // The box is resized and cleared before any file is written, so a failed write leaves it black
    // at the new size.
    box.SetPixelSize(view.Width, view.Height);
    std::string area = TextureAreaRows(start);
    // Without a batch the work files are written now, and a failed write stops before drawing.
    if (!activeBatch && !WriteShownPictureFiles(view.Width, view.Height, area)) return false;
    // The box shows the pixels of the file, taken from memory rather than read back.
    QImage& shown = box.Image();
    for (int32_t y = 0; y < view.Height; ++y) {
        const char* in = area.data() + size_t(y) * size_t(view.Width) * 3;
        // The area's red, green and blue bytes are packed into a QRgb for each pixel of the
        // scanline.
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int32_t x = 0; x < view.Width; ++x, in += 3)
            line[x] = qRgb(uint8_t(in[0]), uint8_t(in[1]), uint8_t(in[2]));
    }
    box.update();
    if (activeBatch) {
        activeBatch->pending_ = true;
        activeBatch->width_ = view.Width;
        activeBatch->height_ = view.Height;
        // The area is moved away only after the drawing loop has read it.
        activeBatch->area_ = std::move(area);
    }
    return true;
}

bool DecodePictureInto(std::string_view bytes, int width, int height, QImage& out, std::string& error) {
    // The image reader fills no row that a BMP file cut short lacks, and none that run-length
    // data skips: such files are checked, and run-length ones expanded, before it sees them.
    std::string expanded;
    // CheckBmpFile refuses a bad BMP or may fill expanded with a rewritten copy; when expanded
    // stays empty the original bytes are decoded.
    if (bytes.starts_with("BM") && !CheckBmpFile(bytes, expanded, error)) return false;
    const std::string_view given = expanded.empty() ? bytes : std::string_view(expanded);
    QByteArray data(given.data(), qsizetype(given.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // Set before the format checks, so those returns report a file that is not a valid picture.
    error = kNotValidPicture;
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "ico") return false;
    // An icon holds several images: take the one of the box's size, else the largest.
    int chosen = 0;
    if (format == "ico") {
        // Its directory (6 bytes, then 16 for each image) must fit the file: the images it
        // claims are visited one by one, up to 65,535 of them.
        uint16_t count = 0;
        platform::ReadU16At(bytes, 4, count);
        // Three images, for example, need 6 + 3 × 16 = 54 bytes of directory.
        if (count == 0 || 6 + 16 * size_t(count) > bytes.size()) {
            error = "ERROR: the icon claims " + std::to_string(count) + " images, but its " +
                    std::to_string(bytes.size()) + " bytes cannot hold their list";
            return false;
        }
        // A file cut short, or an image the reader refuses, refuses the file whole, also when it is
        // not the image taken; before the reader visits them, so that the reason is known.
        for (size_t i = 0; i < count; ++i) {
            uint32_t offset = 0;
            // Each 16-byte directory entry keeps its image's offset at its byte 12.
            platform::ReadU32At(bytes, 6 + 16 * i + 12, offset);
            if (!CheckIconImage(bytes, offset, error)) return false;
        }
        int largest = -1;
        // An image of exactly the box's size wins at once; otherwise the first image with the
        // strictly largest area is kept.
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (!reader.jumpToImage(i)) break;
            const QSize size = reader.size();
            if (size == QSize(width, height)) {
                chosen = i;
                break;
            }
            if (size.width() * size.height() > largest) {
                largest = size.width() * size.height();
                chosen = i;
            }
        }
        // The search left the reader on another image, so it jumps back to the chosen one.
        if (!reader.jumpToImage(chosen)) return false;
    }
    const QSize size = reader.size();
    // The size comes from the header, so oversized images are refused before read() decodes them.
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxPictureSide ||
        size.height() > kMaxPictureSide)
        return false;
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.width() > kMaxPictureSide ||
        picture.height() > kMaxPictureSide)
        return false;
    // RGB32 makes every scanline a run of QRgb words for the copies below.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (picture.size() == QSize(width, height)) {
        out = picture;
    } else {
        // Rows and columns are dropped or repeated, never blended.
        out = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(
                picture.constScanLine(int(int64_t(y) * picture.height() / height)));
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x) line[x] = in[int64_t(x) * picture.width() / width];
        }
    }
    error.clear();
    return true;
}

bool LoadImageIntoPicture(PictureBox& box, bool iconMode) {
    platform::FileDialogRequest request;
    request.title = iconMode ? "Load image or icon" : "Load image to import";
    request.filter = iconMode ? "Bitmap images|*.bmp|Icons|*.ico" : "Images bitmap 24 bites|*.bmp";
    request.initialFolder = GetFileFolder(State().View.SwdPath);
    std::string path;
    if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return false;
    const auto importError = [&](const std::string& error) {
        platform::Ui().Message("Error trying to import image: " + path + "\r\nError Mexage: " + error,
                               platform::MsgButtons::Ok);
        return false;
    };
    std::string bytes, error;
    uint64_t length = 0;
    // Only the first 4 bytes are read at first, together with the file's full length.
    if (!platform::ReadFileStart(path, 4, bytes, length, &error)) return importError(error);
    // Only a BMP ("BM") or an icon or cursor directory (0, then type 1 or 2) is read on.
    const bool bmp = bytes.starts_with("BM");
    // The icon test needs all four bytes; a shorter file can only pass the two-byte BMP test.
    const bool icon = bytes.size() == 4 && bytes[0] == 0 && bytes[1] == 0 &&
                      (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0;
    if (!bmp && !icon) {
        platform::Ui().Message(kNotValidPicture, platform::MsgButtons::Ok);
        return false;
    }
    // The length is checked before the file is read whole, so an oversized file is never loaded.
    if (length > kMaxPictureFileBytes)
        return importError("the file is " + std::to_string(length) +
                           " bytes long, more than the largest picture (" +
                           std::to_string(kMaxPictureFileBytes) + " bytes)");
    if (!platform::ReadFileBytes(path, bytes, &error)) return importError(error);
    QImage picture;
    // The picture is decoded at the box's current size, so the box keeps its dimensions.
    if (!DecodePictureInto(bytes, box.Image().width(), box.Image().height(), picture, error)) {
        // Errors other than the plain not-valid refusal are shown together with the path.
        if (error != kNotValidPicture) return importError(error);
        platform::Ui().Message(error, platform::MsgButtons::Ok);
        return false;
    }
    box.Image() = picture;
    box.update();
    return true;
}

int32_t ReadPictureRgb(const PictureBox& box, std::string& bytes) {
    BeginPixelPass();
    const QImage& image = box.Image();
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        platform::Ui().Message("Error cann't read pixels of current image", platform::MsgButtons::Ok);
        return 0;
    }
    // The boxes hold 32-bit pictures: their rows are read as they are, with no converted copy.
    const QImage rgb =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    // Rows that follow one another in memory are read as one run.
    const size_t width = size_t(rgb.width());
    // When rows follow one another with no padding, the whole image is read as one run of width ×
    // height pixels from scanline 0.
    const bool oneRun = rgb.bytesPerLine() == qsizetype(width * sizeof(QRgb));
    const size_t runLength = oneRun ? width * size_t(rgb.height()) : width;
    // Each pixel is written as one four-byte word (red, green, blue, and a byte that the next
    // pixel overwrites), so the bytes have one byte of room past their end while they are filled.
    const size_t size = width * size_t(rgb.height()) * 3;
    // The extra byte takes the fourth byte of the last pixel's word and is cut off after the loop.
    bytes.resize(size + 1);
    char* out = bytes.data();
    for (int y = 0; y < (oneRun ? 1 : rgb.height()); ++y) {
        const auto* run = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (size_t x = 0; x < runLength; ++x, out += 3) {
            const uint32_t word =
                uint32_t(qRed(run[x])) | uint32_t(qGreen(run[x])) << 8 | uint32_t(qBlue(run[x])) << 16;
            const uint32_t inOrder = std::endian::native == std::endian::little ? word : std::byteswap(word);
            std::memcpy(out, &inOrder, sizeof inOrder);
        }
    }
    bytes.resize(size);
    // The count is width × height × 3; at 4096 x 4096 that is 50,331,648, within int32.
    return int32_t(bytes.size());
}

std::string ReadTextureRgb(int32_t& count) {
    count = 0;
    size_t start = 0;
    std::string refusal;
    // Unlike ShowSwdTexture, a refused area shows no message here, only an empty string and a zero
    // count.
    if (!TextureAreaStart(start, refusal)) return {};
    std::string bytes = TextureAreaRows(start);
    count = int32_t(bytes.size());
    return bytes;
}

bool PutTextureRgb(std::string_view bytes, int32_t count) {
    const TextureView& view = State().View;
    size_t start = 0;
    std::string refusal;
    // A failed TextureAreaStart keeps its own refusal; a valid area with a short count gets a new
    // one, so the refusal is empty only when both checks pass.
    if (TextureAreaStart(start, refusal) &&
        (count < 0 || size_t(count) > bytes.size() || int64_t(view.Width) * view.Height * 3 > count))
        refusal = "ERROR: the picture does not cover the texture area";
    if (!refusal.empty()) {
        platform::Ui().Message(refusal, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    std::string& pages = State().Swd.Pages;
    const size_t row = size_t(view.Width) * 3;
    for (int32_t r = 0; r < view.Height; ++r)
        std::copy_n(bytes.data() + size_t(r) * row, row, pages.data() + start + size_t(r) * kPageRowBytes);
    return true;
}

bool StorePictureInTexture(const PictureBox& box, bool /*textureMode*/) {
    std::string bytes;
    const int32_t count = ReadPictureRgb(box, bytes);
    // ReadPictureRgb has already shown its own message when it returns 0.
    if (count == 0) {
        platform::Ui().Message("Error trying to read image from picture box", platform::MsgButtons::Ok);
        return false;
    }
    return PutTextureRgb(bytes, count);
}

} // namespace tavrel
