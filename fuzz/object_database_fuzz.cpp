// Any bytes taken as an object database load or are refused; a loaded table writes back to the
// same bytes up to the end of its last record (picture names with a folder aside).
#include "tavrel/tools/level/object_database.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::ObjectTable table;
    std::string error;
    if (!tavrel::DecodeObjectDatabase(bytes, table, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (table.count < 0 || table.records.size() != static_cast<size_t>(table.count) + 1) std::abort();
    bool bareNames = true;
    for (const auto& record : table.records)
        if (record.ImageFile.find_first_of("\\/:") != std::string::npos) bareNames = false;
    const std::string written = tavrel::EncodeObjectDatabase(table);
    if (bareNames && written != bytes.substr(0, written.size())) std::abort();
    return 0;
}
