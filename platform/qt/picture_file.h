#pragma once
// A picture of the user's read as every read of a user's file is (platform/atomic_file.h): kept
// copies that a save cut short left beside it are named first.
#include <QImage>
#include <string_view>

namespace platform {

// The picture in the file `path`; a null image when the file cannot be read or holds no picture
// Qt reads. With `maxSide` above 0, a picture with a larger side is not decoded: null, with
// `tooLarge` set.
QImage ReadPictureFile(std::string_view path, int maxSide = 0, bool* tooLarge = nullptr);

} // namespace platform
