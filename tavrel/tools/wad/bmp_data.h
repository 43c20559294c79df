#pragma once
// Checks that a BMP file or an icon's image holds every pixel its header declares, before the
// platform's picture reader, which leaves the rows of a file that ends early unfilled, sees it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// A BMP file as the picture reader is to be given it. False, with the reason, when its pixel
// offset points inside its headers or colour table, or its pixel data ends before the picture is
// full. Run-length data (4 and 8 bits a pixel) is expanded into `expanded`, an uncompressed BMP
// file of the same picture whose pixels the data leaves unset (skipped rows and columns, or a
// picture ended early by its end mark) take colour 0; `expanded` stays empty for other files,
// which are given on as they are. Headers the checks cannot read are left to the picture reader,
// which refuses them.
bool CheckBmpFile(std::string_view file, std::string& expanded, std::string& error);

// The image of an icon file at `offset` (an image header, its colour table, its pixels and its
// transparency mask, or a PNG file). False, with the reason, when the file ends before it does.
bool CheckIconImage(std::string_view file, size_t offset, std::string& error);

} // namespace tavrel
