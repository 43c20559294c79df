#include "platform/qt/picture_file.h"

#include "platform/atomic_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <limits>
#include <string>

namespace platform {

QImage ReadPictureFile(std::string_view path, int maxSide, bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    std::string bytes;
    if (!ReadFileBytes(path, bytes) ||
        bytes.size() > static_cast<size_t>(std::numeric_limits<qsizetype>::max()))
        return {};
    // The bytes stay in `bytes` while the reader works on them.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A picture the content does not tell (a Targa) is read by its file's extension.
    const size_t dot = path.find_last_of("./\\");
    if (!reader.canRead() && dot != std::string_view::npos && path[dot] == '.') {
        buffer.seek(0);
        reader.setDevice(&buffer);
        reader.setFormat(
            QByteArray(path.data() + dot + 1, static_cast<qsizetype>(path.size() - dot - 1)).toLower());
    }
    if (maxSide > 0) {
        const QSize size = reader.size();
        if (size.width() > maxSide || size.height() > maxSide) {
            if (tooLarge) *tooLarge = true;
            return {};
        }
    }
    return reader.read();
}

} // namespace platform
