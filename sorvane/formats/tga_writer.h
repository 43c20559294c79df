#pragma once
// Writes a picture as a TGA file: 24 bits a pixel, no ID field, no colour map, bottom row
// first; uncompressed (image type 2) or run-length encoded (image type 10).
#include "sorvane/formats/bitmap.h"

#include <string>
#include <string_view>

namespace sorvane {

class SaveTGA {
  public:
    // The file's bytes. False when the picture does not fit a TGA header (a side above 65,535).
    static bool EncodeTGA(const CBitmap& pic, bool compress, std::string& bytes, std::string& error);

    // Writes `pic` into `fileName`, replacing the file as a whole (temporary file, then rename),
    // so a failed save leaves the old file as it was. A read-only file is not replaced.
    static bool SaveTGAinFile(std::string_view fileName, const CBitmap& pic, bool compress,
                              std::string& error);
    // The same for bytes that EncodeTGA gave.
    static bool SaveEncoded(std::string_view fileName, std::string_view bytes, std::string& error);
};

} // namespace sorvane
