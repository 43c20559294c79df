// Any project bytes give the doctor's fields without reading outside them: the map path lies in
// the bytes before the count, at most 1024 tail infos are held, the wad path has no blank.
#include "tavrel/plugins/doctor_project_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string tgaPath;
    const int64_t position = tavrel::FindTgaPathInProject(bytes, tgaPath);
    if (position < 0 || static_cast<uint64_t>(position) > size + 1) std::abort();
    if (position == 0) return 0;
    if (tgaPath.size() > static_cast<size_t>(position)) std::abort();
    const tavrel::ProjectFacts facts = tavrel::ReadProjectFacts(bytes, position);
    if (facts.TailCount < 0 || facts.TailCount > 0xFFFF) std::abort();
    if (facts.Tails.size() > static_cast<size_t>(tavrel::kDoctorMaxTailInfos)) std::abort();
    if (facts.WadPath.find(' ') != std::string::npos || facts.WadPath.size() > tavrel::kProjectWadTextLength)
        std::abort();
    return 0;
}
