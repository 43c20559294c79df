#include "platform/in_place_patch.h"

#include "platform/atomic_file.h"

namespace platform {
namespace {

std::string Le32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

} // namespace

void InPlacePatch::Expect32(uint64_t offset, int32_t value) {
    expected.push_back({offset, Le32(value)});
}

void InPlacePatch::Write32(uint64_t offset, int32_t value) {
    writes.push_back({offset, Le32(value)});
}

bool PatchFileInPlace(std::string_view path, const InPlacePatch& patch, std::string* error) {
    const std::string shown(path);
    // The whole file is read, changed in memory and saved like any other document, so that a
    // patch cut short leaves the old or the new content, or the old one kept beside the file. It is
    // read and checked once the save holds its lock: another program's save of the wad that ends
    // meanwhile is checked against, never written back over.
    const auto decide = [&](const LockedFile& file, std::string& bytes, std::string* why) {
        if (!file.Read(bytes, why)) return false;
        const uint64_t length = bytes.size();
        if (length != patch.expectedLength)
            return Fail(why, "The file '" + shown + "' has changed since it was read (its length is " +
                                 std::to_string(length) + " bytes, not " +
                                 std::to_string(patch.expectedLength) + ")");
        for (const PatchBytes& check : patch.expected) {
            if (check.offset > length || check.bytes.size() > length - check.offset ||
                bytes.compare(static_cast<size_t>(check.offset), check.bytes.size(), check.bytes) != 0)
                return Fail(why, "The file '" + shown + "' has changed since it was read (offset " +
                                     std::to_string(check.offset) + ")");
        }
        for (const PatchBytes& w : patch.writes) {
            if (w.offset > length || w.bytes.size() > length - w.offset)
                return Fail(why, "A value to write lies outside the file '" + shown + "'");
            bytes.replace(static_cast<size_t>(w.offset), w.bytes.size(), w.bytes);
        }
        return !patch.beforeWrite || patch.beforeWrite(why);
    };
    return WriteFileDecided(path, decide, error) == SaveResult::Written;
}

} // namespace platform
