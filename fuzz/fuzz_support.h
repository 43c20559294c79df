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

// A fresh folder for this process, removed when the process ends. It lies in memory when the
// system has such a folder: the readers save atomically, and a flush to disk for every input
// would make a target run a hundred times slower.
inline std::string MakeProcessFolder(std::string_view prefix) {
    std::error_code error;
    const std::string base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm/" : "/tmp/";
    std::string pattern = base + std::string(prefix) + "_XXXXXX";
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
