/*
 * Picks the program folder: an override set through SetProgramFolderOverride wins, then a
 * non-empty TAVREL_PROGRAM_FOLDER, then the executable's folder from /proc/self/exe, else ".".
 * Override and variable lose trailing separators.
 */
#include "platform/program_folder.h"

#include "platform/paths.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {
std::string& Override() {
    static std::string folder;
    return folder;
}

std::string StripTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}
} // namespace

std::string RunningProgramPath() {
    std::vector<char> buf(4096);
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return ProgramPath(std::string(buf.data(), static_cast<size_t>(n)));
}

std::string ProgramFolder() {
    if (!Override().empty()) return Override();
    if (const char* env = std::getenv("TAVREL_PROGRAM_FOLDER"); env && *env) {
        return StripTrailingSeparator(ProgramPath(env));
    }
    const std::string exe = RunningProgramPath();
    if (exe.empty()) return ".";
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/usr/bin/tool" gives "/usr/bin"; "/tool" gives "/" rather than "".
    return ProgramPath(slash == 0 ? "/" : exe.substr(0, slash));
}

void SetProgramFolderOverride(const std::string& folder) {
    Override() = StripTrailingSeparator(folder);
}

} // namespace platform
