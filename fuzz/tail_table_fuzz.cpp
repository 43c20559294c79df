// Any project bytes give a located table or a refusal; an accepted table is rewritten in place
// without changing the file's length, and reads back the same.
#include "shared/formats/tail_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)sorvane::FindMapNameInText(bytes, [](const std::string& name) { return name.size() % 7 == 3; });
    for (const bool byteSearch : {false, true}) {
        const size_t marker = sorvane::FindTailMarker(bytes, byteSearch);
        if (marker == std::string_view::npos) continue;
        sorvane::ProjectTailTable table;
        int count = 0;
        if (sorvane::ReadTailTable(bytes, marker, table, count) != sorvane::TailTableResult::Ok) continue;
        std::string patched(bytes);
        std::string error;
        if (!sorvane::PatchTailTable(patched, table, 50, error) || patched.size() != bytes.size())
            std::abort();
        sorvane::ProjectTailTable again;
        if (sorvane::ReadTailTable(patched, marker, again, count) != sorvane::TailTableResult::Ok)
            std::abort();
        // The table is written after the version word, so it wins where a tiny file overlaps them.
        if (!(again.records == table.records)) std::abort();
    }
    return 0;
}
