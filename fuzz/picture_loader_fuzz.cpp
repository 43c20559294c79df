// Feeds arbitrary bytes to the picture loader of the sprite tools (BMP and ICO, copied or
// stretched into a picture box's size). A taken picture always has exactly the box's size.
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
    for (int side : {32, 64}) {
        QImage out;
        std::string error;
        if (tavrel::DecodePictureInto(bytes, side, side, out, error)) Check(out.size() == QSize(side, side));
        else Check(!error.empty());
    }
    return 0;
}
