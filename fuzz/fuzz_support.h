#pragma once
// Helpers of the fuzz targets that need files on disk.
#include "shared/file_ops.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_support {

// Writes a file the target needs; a failure here is the harness's, so it stops the run.
inline void WriteOrTrap(const std::string& path, std::string_view text) {
    if (!WriteTextFile(path, text)) __builtin_trap();
}

// A fresh folder under /tmp for this process, removed when the process ends.
inline std::string MakeProcessFolder(std::string_view prefix) {
    std::string pattern = "/tmp/" + std::string(prefix) + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    static std::string made;
    made = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return pattern;
}

} // namespace fuzz_support
