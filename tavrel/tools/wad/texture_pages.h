#pragma once
// Moving pixels between the texture pages of the loaded swd file, 24-bit BMP files and the
// picture boxes of the sprite windows. The area concerned is the program state's TextureView on
// the state's SwdRecord. RGB bytes are 3 a pixel (red, green, blue), top row first, no padding.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavrel {

// A picture box that keeps its image in memory, so that what is drawn into it can be read back.
// One unit is one pixel; a cleared box is black.
class PictureBox : public QWidget {
  public:
    explicit PictureBox(QWidget* parent = nullptr, int width = 256, int height = 256);
    // Makes the box width x height pixels and clears it.
    void SetPixelSize(int width, int height);
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    // Called with the pixel under the pointer when a mouse button goes down.
    std::function<void(int x, int y)> OnMouseDown;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QImage image_;
};

// Largest picture taken, in each direction.
inline constexpr int kMaxPictureSide = 4096;
// The refusal of a file that is no picture the tools read.
inline constexpr const char* kNotValidPicture = "ERROR: image has a not valid format";
// Largest picture file taken: the largest picture at 32 bits a pixel, with the largest BMP headers
// and a full palette. A longer file is refused before it is read.
inline constexpr uint64_t kMaxPictureFileBytes =
    14 + 124 + 256 * 4 + uint64_t(kMaxPictureSide) * kMaxPictureSide * 4;

// Where the view's area begins in the page bytes, when the whole area lies inside its page and
// the page bytes; else false with the refusal to show.
bool TextureAreaStart(size_t& start, std::string& refusal);

// Shows the view's area in the box, through temp_img.bmp of the program folder. False (after a
// message) when the area lies outside its page.
bool ShowSwdTexture(PictureBox& box);

// While one lives, ShowSwdTexture shows its pictures at once but leaves their work files
// (temp_raw.bin, temp_img.bmp) to its end, written once for the last picture shown: a run that
// shows several pictures in a row leaves the same files as one that writes each in turn, and a
// failed write is reported then.
class ShownPictureFiles {
  public:
    ShownPictureFiles();
    ~ShownPictureFiles();
    ShownPictureFiles(const ShownPictureFiles&) = delete;
    ShownPictureFiles& operator=(const ShownPictureFiles&) = delete;

  private:
    friend bool ShowSwdTexture(PictureBox& box);
    ShownPictureFiles* outer_;
    bool pending_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::string area_;
};

// Writes `bytes` (RGB rows, `count` of them usable) as a bottom-up 24-bit BMP file at `path`.
// The raw bytes are also left in temp_raw.bin of the program folder. False with the reason.
// A `workFile` (a picture only written to be shown) is not flushed to the disk.
bool WriteBmp24File(std::string_view path, int32_t width, int32_t height, int32_t bits,
                    std::string_view bytes, int32_t count, std::string* error = nullptr,
                    bool workFile = false);

// Decodes a BMP or ICO image (an icon: its image of width x height, else its largest) and draws
// it into an image of width x height pixels, copied when the sizes agree, else stretched by
// nearest neighbour. Images above kMaxPictureSide are refused before decoding. False with the
// reason.
bool DecodePictureInto(std::string_view bytes, int width, int height, QImage& out, std::string& error);

// Lets the user choose a BMP (or, in icon mode, an ICO) file and draws it into the box. The
// file's header and length are looked at before the file is read whole.
bool LoadImageIntoPicture(PictureBox& box, bool iconMode);

// The box's pixels as RGB rows; the byte count, 0 (after a message) on failure.
int32_t ReadPictureRgb(const PictureBox& box, std::string& bytes);

// The view's area of the loaded swd file's pages as RGB rows, top row first; `count` gets the
// byte count. Nothing (0) when the area lies outside its page.
std::string ReadTextureRgb(int32_t& count);

// Writes RGB rows into the view's area of the page bytes; false (after a message) when the area
// lies outside its page or `count` does not cover it.
bool PutTextureRgb(std::string_view bytes, int32_t count);

// ReadPictureRgb then PutTextureRgb. The mode (whole texture or a character cell) picks nothing
// different: both store the view's area.
bool StorePictureInTexture(const PictureBox& box, bool textureMode);

} // namespace tavrel
