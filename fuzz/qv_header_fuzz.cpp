// Feeds arbitrary file tails to the QV header reader, then walks the block as the readers of
// other tools do: every field by tag, whole and by mini-tag, in both layouts.
#include "platform/fake_ui.h"
#include "tavrel/builder/qv_header.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeUi ui; // damaged fields show a message box
    ui.shown.clear();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::QVHeaderImage image;
    if (!tavrel::ReadQVHeaderFromBytes(bytes, image)) return 0;
    if (image.Status != 1 || image.Words.size() != static_cast<size_t>(image.WordCount)) __builtin_trap();

    tavrel::QVField field;
    for (int32_t i = 0; i < image.WordCount && tavrel::ParseNFField(image.Words, i, field);) {
        if (field.Next <= i || field.Next > image.WordCount) __builtin_trap();
        i = field.Next;
    }
    for (bool old : {false, true}) {
        for (int32_t tag : {tavrel::kTagExtraStrings, tavrel::kTagOptionsBlock, tavrel::kTagLevelBlock, 16}) {
            for (int32_t mini : {-1, 0, 7, 0xC8, 0xC9}) {
                if (!tavrel::FindQVTagInImage(image, old, tag, field, mini)) continue;
                if (field.DataCount > 0 && field.Data.size() < static_cast<size_t>(field.DataCount))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
