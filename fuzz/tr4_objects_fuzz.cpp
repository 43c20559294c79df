// Feeds arbitrary bytes to the reader of Wad Merger's TR4Objects.dat. Accepted bytes are written
// back unchanged from the names and the kept rest; refused ones give a reason. A slot rename
// changes one name: read again, every other name and the rest are as they were, and the old
// name put back gives the bytes exactly.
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
    if (names.Names.empty()) return 0;

    const size_t slot = size % names.Names.size();
    const std::string oldName = names.Names[slot];
    tavrel::Tr4ObjectNames renamed = names;
    renamed.Names[slot] = "RENAMED_SLOT";
    tavrel::Tr4ObjectNames read;
    if (!tavrel::ParseTr4ObjectNames(tavrel::MakeTr4ObjectNames(renamed.Names, renamed.Tail), read, error))
        __builtin_trap();
    if (read.Names != renamed.Names || read.Tail != names.Tail) __builtin_trap();
    read.Names[slot] = oldName;
    if (tavrel::MakeTr4ObjectNames(read.Names, read.Tail) != bytes) __builtin_trap();
    return 0;
}
