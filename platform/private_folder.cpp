/*
 * Creates a uniquely named folder with mkdtemp under the system temporary folder, or under /tmp
 * when that cannot be found; mkdtemp gives it owner-only permissions. The destructor removes the
 * whole tree unless creation failed or Release was called.
 */
#include "platform/private_folder.h"

#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>

namespace platform {

PrivateTempFolder::PrivateTempFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = ((ec ? std::filesystem::path("/tmp") : base) / "tavrel-XXXXXX").string();
    if (mkdtemp(pattern.data())) native_ = pattern;
}

PrivateTempFolder::~PrivateTempFolder() {
    if (native_.empty() || released_) return;
    std::error_code ec;
    std::filesystem::remove_all(native_, ec);
}

std::string PrivateTempFolder::Path() const {
    return ProgramPath(native_);
}

} // namespace platform
