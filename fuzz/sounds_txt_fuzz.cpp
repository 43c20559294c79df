// Feeds arbitrary text to the reader of a level-editor folder's sound list (sounds.txt). Every
// sample file a record names lies directly in the samples folder; each record's name and list
// line come from one line of the text.
#include "tavrel/editors/sound_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSamples = "/fuzz/trle/sound/samples";
    const tavrel::SoundTable table = tavrel::ParseSoundsText(text, kSamples);
    size_t lineBytes = 0;
    for (const tavrel::SoundRecord& record : table) {
        if (record.Name.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        lineBytes += record.Name.size();
        for (const std::string& path : record.SamplePaths) {
            if (!path.starts_with(std::string(kSamples) + "/") || !path.ends_with(".wav")) __builtin_trap();
            const std::string_view name = std::string_view(path).substr(kSamples.size() + 1);
            if (name.find_first_of("/\\:") != std::string_view::npos || name == ".wav" || name == "..wav" ||
                name == "...wav")
                __builtin_trap();
        }
    }
    if (lineBytes > size) __builtin_trap();
    return 0;
}
