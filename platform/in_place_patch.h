#pragma once
// Changes values of unchanged size inside a file that is never rewritten whole (game data files
// that other programs also write). The file is opened without truncating it; before anything is
// written, its length and every value that the caller read earlier must still be as they were,
// so that offsets found in one version of the file are never used on another. The writes then go
// out, the file is synced, and any failure is reported: a write that fails halfway puts back the
// bytes already changed and says so, never a silent partial write.
#include <cstdint>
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
    // Adds a little-endian 32-bit value to check or to write.
    void Expect32(uint64_t offset, int32_t value);
    void Write32(uint64_t offset, int32_t value);
};

// Applies the patch to the file at the program path `path`. False, with the reason in `error`,
// when the file cannot be opened, its length or an expected value differs (nothing written), a
// write falls outside the file (nothing written) or a write or the sync fails.
bool PatchFileInPlace(std::string_view path, const InPlacePatch& patch, std::string* error = nullptr);

} // namespace platform
