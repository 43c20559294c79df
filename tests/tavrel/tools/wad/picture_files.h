#pragma once
// Picture files for the sprite tools' tests, as the platform's image writer makes them, whole or
// cut short.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <string>

namespace wad_testing {

inline std::string Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
    return bytes.toStdString();
}

// A 24-bit BMP of `side` x `side` pixels of one colour.
inline std::string OneColourBmp(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return Encoded(image, "bmp");
}

// The same, cut to the first half of its bytes.
inline std::string HalfBmp(int side, QRgb colour) {
    const std::string whole = OneColourBmp(side, colour);
    return whole.substr(0, whole.size() / 2);
}

} // namespace wad_testing
