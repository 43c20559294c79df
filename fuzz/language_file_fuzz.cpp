// Feeds arbitrary bytes to the language file reader. What it reads must save and read back with
// the same strings, and a second save must give the same text (a save adds the headers of
// missing sections, so only the first read may differ in its section count).
#include "tavrel/builder/language_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavrel::LanguageReport report; // messages are not needed here
    tavrel::LanguageFile file;
    if (!tavrel::ParseLanguageText(bytes, "fuzz.txt", file, report)) return 0;
    if (file.TotalCount != static_cast<int32_t>(file.Strings.size()) ||
        file.StringOffsets.size() != file.Strings.size() ||
        file.ExtraCount != static_cast<int32_t>(file.ExtraStrings.size()))
        __builtin_trap();
    const std::string saved = tavrel::BuildLanguageText(file);
    tavrel::LanguageFile again;
    if (!tavrel::ParseLanguageText(saved, "fuzz.txt", again, report)) __builtin_trap();
    if (again.Strings != file.Strings || again.StringOffsets != file.StringOffsets ||
        again.ExtraStrings != file.ExtraStrings || tavrel::BuildLanguageText(again) != saved)
        __builtin_trap();
    return 0;
}
