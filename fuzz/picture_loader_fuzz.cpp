// Feeds arbitrary bytes to the picture loader of the sprite tools (BMP and ICO, copied or
// stretched into a picture box's size). A taken picture always has exactly the box's size, and
// takes its pixels from the file alone: the shortest start of the file that is taken gives the
// same picture, and one byte less is refused.
#include "tavrel/tools/wad/texture_pages.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The icon reader is a plug-in, found through the application.
    static int argc = 1;
    static char name[] = "fuzz_picture_loader";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = (qputenv("QT_QPA_PLATFORM", "offscreen"), new QGuiApplication(argc, argv));
    (void)app;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QImage taken;
    for (int side : {32, 64}) {
        QImage out;
        std::string error;
        if (tavrel::DecodePictureInto(bytes, side, side, out, error)) {
            Check(out.size() == QSize(side, side));
            taken = out;
        } else {
            Check(!error.empty());
        }
    }
    if (taken.isNull()) return 0;
    // Every longer start of a file that is taken is taken too, so the shortest one is searched for.
    const auto decodes = [&](size_t length, QImage& out) {
        std::string error;
        return tavrel::DecodePictureInto(bytes.substr(0, length), 64, 64, out, error);
    };
    size_t shortest = 0;
    for (size_t high = size; shortest < high;) {
        const size_t middle = shortest + (high - shortest) / 2;
        QImage out;
        if (decodes(middle, out))
            high = middle;
        else
            shortest = middle + 1;
    }
    QImage cut;
    Check(decodes(shortest, cut) && cut == taken);
    Check(shortest == 0 || !decodes(shortest - 1, cut));
    return 0;
}
