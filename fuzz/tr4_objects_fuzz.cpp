// Feeds arbitrary bytes to the reader of Wad Merger's TR4Objects.dat. Accepted bytes are written
// back unchanged from the names and the kept rest; refused ones give a reason.
#include "tavrel/plugins/slot_rename.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::Tr4ObjectNames names;
    std::string error;
    if (!tavrel::ParseTr4ObjectNames(bytes, names, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (tavrel::MakeTr4ObjectNames(names.Names, names.Tail) != bytes) __builtin_trap();
    return 0;
}
