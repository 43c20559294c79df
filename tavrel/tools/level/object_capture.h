#pragma once
// Capturing an object for the catalogue: the screen is read while the level viewer shows the
// object on a plain background, the object's bounding box is found inside a fixed area of the
// screen, widened to a square and scaled to a 160 x 160 thumbnail, which is stored as a JPEG of
// quality 90 under the first free "ObjImage<n>.jpg" name of the image folder.
//
// The crop and the encoding work in memory: nothing is written until the JPEG is complete.
#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr int kThumbnailSide = 160;
inline constexpr int kThumbnailQuality = 90;

// The area searched for the object, in screen pixels, bounds inclusive. Empty when a bound
// passes the opposite one.
struct CaptureArea {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = -1;
    int32_t Bottom = -1;
    bool Empty() const { return Right < Left || Bottom < Top; }
};

// The size of the display in device pixels (0, 0 without a display).
void GetScreenSize(int32_t& width, int32_t& height);
// Left 310, top 100, right width - 150, bottom height - 100.
CaptureArea GetCaptureArea(int32_t width, int32_t height);

// The square of the screen that the thumbnail shows.
struct ThumbnailSquare {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Side = 0;
};

// Finds the box of the pixels inside `area` that differ from the colour of the area's
// top-left pixel, and widens it to a square centred on the box (a half pixel goes to the even
// neighbour), kept from starting left of or above the area. False when the area shows one
// colour only (or lies outside the screen).
bool FindThumbnailSquare(const QImage& screen, const CaptureArea& area, ThumbnailSquare& square);
// The 160 x 160 thumbnail of the object in `area`: the square scaled pixel by pixel (no
// smoothing); the parts of the square past the screen's right or bottom show the background
// colour. False when there is no object.
bool CropToThumbnail(const QImage& screen, const CaptureArea& area, QImage& thumbnail);

// The first "<folder>\ObjImage<n>.jpg", n = 1, 2, ..., that does not exist. The folder is not made.
std::string NextObjectImageName(std::string_view imageFolder);

// Encodes the picture as a baseline JPEG at `quality` (1-100), in memory.
bool EncodeJpeg(const QImage& image, int quality, std::string& bytes, std::string& error);
// Encodes the picture and writes it to `path` through the atomic-write helper; the reason of a
// failure goes to `error`, and the path is left as it was.
bool SaveJpeg(const QImage& image, std::string_view path, int quality, std::string& error);

} // namespace tavrel
