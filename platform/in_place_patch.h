#pragma once
// Changes values of unchanged size inside a file that is never rewritten whole by hand (game data
// files that other programs also write). Before anything is written, the file's length and every
// value that the caller read earlier must still be as they were, so that offsets found in one
// version of the file are never used on another. The changed file is then saved through the save
// helpers (atomic_file.h): cut short at any moment, it holds its old or its new content, or its
// old content is kept whole beside it; every name of it gets the change and it keeps its mode; a
// read-only file is refused. Any failure is reported.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PatchBytes {
    uint64_t offset = 0;
    std::string bytes;
};

struct InPlacePatch {
    uint64_t expectedLength = 0;
    std::vector<PatchBytes> expected; // bytes that must still be at their offsets
    std::vector<PatchBytes> writes;   // bytes to put at their offsets, inside the file
    // Where set, called once the save holds the file's lock and has found it as expected, before
    // anything is written (again where the save decides again on a new file under the name): a
    // backup made there holds what the patch replaces, and none is made for a patch that does not
    // happen. False, with the reason, leaves the file as it is.
    std::function<bool(std::string* error)> beforeWrite;
    // Adds a little-endian 32-bit value to check or to write.
    void Expect32(uint64_t offset, int32_t value);
    void Write32(uint64_t offset, int32_t value);
};

// Applies the patch to the file at the program path `path`. False, with the reason in `error`,
// when the file cannot be read, its length or an expected value differs, a write falls outside
// the file, or the save fails (the file is then left as the save helpers leave it).
bool PatchFileInPlace(std::string_view path, const InPlacePatch& patch, std::string* error = nullptr);

} // namespace platform
