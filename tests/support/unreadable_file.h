#pragma once
// A name that every look finds a regular file at but whose read fails with an error of the device
// (EIO), whoever reads it, root too: a link to this process's memory, which holds nothing at the
// start of the file.
#include <string>
#include <unistd.h>

namespace testing_support {

inline bool MakeUnreadableFile(const std::string& path) {
    return symlink("/proc/self/mem", path.c_str()) == 0;
}

} // namespace testing_support
