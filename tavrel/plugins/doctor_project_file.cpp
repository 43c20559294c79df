/*
 * Reads the doctor's picture of a project file. FindPathInProjectFile loads the bytes and finds
 * the first ".tga". ReadProjectFacts then reads from the position it returns, and all reads go
 * through BytesAt, so a short file gives zeros instead of failing.
 */
#include "tavrel/plugins/doctor_project_file.h"

#include "platform/atomic_file.h"
#include "platform/text_compare.h"

namespace tavrel {

namespace {

// `length` bytes from `offset`, those past the end read as 0.
std::string BytesAt(std::string_view bytes, uint64_t offset, size_t length) {
    std::string out(length, '\0');
    // substr clamps to the bytes that remain, so the rest keeps its zeros. For example, a 10-byte
    // file read at offset 8 for 4 bytes gives 2 real bytes and 2 zeros.
    if (offset < bytes.size()) bytes.substr(static_cast<size_t>(offset), length).copy(out.data(), length);
    return out;
}

uint32_t U32At(std::string_view bytes, uint64_t offset) {
    const std::string field = BytesAt(bytes, offset, 4);
    uint32_t value = 0;
    // Little-endian: the bytes 01 02 03 04 give 0x04030201.
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | static_cast<unsigned char>(field[static_cast<size_t>(k)]);
    return value;
}

} // namespace

int64_t FindTgaPathInProject(std::string_view project, std::string& tgaPath) {
    tgaPath.clear();
    const size_t dot = platform::FindNoCase(project, ".tga");
    if (dot == std::string_view::npos) return 0;
    // The converter's map-name search, stopped at the first candidate.
    tgaPath = sorvane::FindMapNameInText(project.substr(0, dot + 4), [](const std::string&) { return true; });
    // For a ".tga" at index 10, this returns 15. That is both the 1-based position just past it
    // and the 0-based count offset after one separator byte.
    return static_cast<int64_t>(dot) + 1 + 4;
}

int64_t FindPathInProjectFile(std::string_view projectPath, std::string& tgaPath, std::string& project) {
    tgaPath.clear();
    if (!platform::ReadFileBytes(projectPath, project)) {
        project.clear();
        return -1;
    }
    return FindTgaPathInProject(project, tgaPath);
}

ProjectFacts ReadProjectFacts(std::string_view project, int64_t position) {
    ProjectFacts facts;
    facts.Version = static_cast<int32_t>(U32At(project, sorvane::kProjectVersionOffset));
    // A negative position reads the count from offset 0.
    const uint64_t countOffset = position < 0 ? 0 : static_cast<uint64_t>(position);
    facts.TailCount = U32At(project, countOffset) & 0xFFFF;
    const uint64_t first = countOffset + 4;
    // Beyond 1024, no tails are decoded. The wad text is still looked for after all of them.
    if (facts.TailCount <= kDoctorMaxTailInfos) {
        facts.Tails.reserve(static_cast<size_t>(facts.TailCount));
        for (int64_t i = 0; i < facts.TailCount; ++i)
            facts.Tails.push_back(sorvane::DecodeTailInfo(BytesAt(
                project, first + static_cast<uint64_t>(i) * sorvane::kTailInfoSize, sorvane::kTailInfoSize)));
    }
    const std::string wadText =
        BytesAt(project, first + static_cast<uint64_t>(facts.TailCount) * sorvane::kTailInfoSize,
                kProjectWadTextLength);
    const size_t blank = wadText.find(' ');
    facts.WadPathEnded = blank != std::string::npos;
    if (facts.WadPathEnded) facts.WadPath = wadText.substr(0, blank);
    return facts;
}

} // namespace tavrel
