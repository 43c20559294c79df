// Feeds arbitrary text to the reader of the track-name table of the audio renamer. An accepted
// table holds only plain names "xa<1-17>_<title>.wav", none twice, in remap order.
#include "platform/text_compare.h"
#include "tavrel/tools/media/track_renamer.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    std::string error;
    if (!tavrel::ParseChroniclesTrackNames(text, names, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::set<std::string> seen;
    int lastGroup = 0;
    for (const std::string& name : names) {
        if (!name.starts_with("xa") || name.find_first_of("/\\: .\r\n") < name.size() - 4) __builtin_trap();
        if (!platform::EqualsNoCase(name.substr(name.size() - 4), ".wav")) __builtin_trap();
        const int group = std::stoi(name.substr(2));
        if (group < 1 || group > 17 || group < lastGroup) __builtin_trap();
        lastGroup = group;
        if (!seen.insert(platform::FoldCaseText(name)).second) __builtin_trap();
    }
    return 0;
}
