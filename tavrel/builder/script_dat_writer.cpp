/*
 * Turns a ScriptRecord into the game's part of script.dat and writes it. BuildScriptDatBytes
 * checks every count and size against its field before writing anything. It then lays out, in file
 * order, the options, the counts, two 20-byte extension areas, the path offsets and NUL-ended
 * paths, the level-block offsets and blocks, and the language file names. WriteScriptDat writes
 * these bytes atomically, then calls SaveHeaderQVData to append the QV header, and removes the
 * file when that step fails.
 */
#include "tavrel/builder/script_dat_writer.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/qv_header_builder.h"

#include <exception>
#include <span>

namespace tavrel {

namespace {

constexpr int64_t kMaxSignedWord = 32767;
constexpr size_t kExtensionArea = 20;

// Each extension followed by its NUL, padded with NULs to the 20 bytes of its area.
bool AppendExtensions(platform::BinaryWriter& out, std::span<const std::string> slots, int32_t count,
                      std::string_view kind, std::string& error) {
    std::string area;
    // A negative count gives no entries and a count above the number of slots is cut to it, so the
    // area is then 20 NULs. Example: "PHD" and "TR4" take 4 + 4 = 8 bytes, followed by 12 NULs of
    // padding.
    const size_t used = count < 0 ? 0 : std::min(static_cast<size_t>(count), slots.size());
    for (size_t i = 0; i < used; ++i) {
        area += slots[i];
        area += '\0';
    }
    // Exactly 20 bytes still fits, which leaves no padding.
    if (area.size() > kExtensionArea) {
        error = "the " + std::string(kind) + " extensions take " + std::to_string(area.size()) +
                " bytes, more than the " + std::to_string(kExtensionArea) + " bytes of their area";
        return false;
    }
    area.resize(kExtensionArea, '\0');
    out.Bytes(area);
    return true;
}

bool FitsSignedWord(int64_t value, std::string_view what, std::string& error) {
    // Zero is accepted; negative values are refused like values above 32767.
    if (value >= 0 && value <= kMaxSignedWord) return true;
    error = std::string(what) + " " + std::to_string(value) + " does not fit its 16-bit field (0 to 32767)";
    return false;
}

void Log(const std::function<void(std::string_view)>& log, std::string_view text) {
    if (log) log(text);
}

} // namespace

bool BuildScriptDatBytes(const ScriptRecord& script, std::string& bytes, std::string& error,
                         const std::function<void(std::string_view)>& log) {
    // Cleared first, so a refused script leaves `bytes` empty.
    bytes.clear();
    if (script.Security < 0 || script.Security > 255) {
        error = "the security value " + std::to_string(script.Security) + " does not fit its byte (0 to 255)";
        return false;
    }
    const auto levelCount = static_cast<int64_t>(script.Levels.size());
    if (levelCount > 255) {
        error = "the script has " + std::to_string(levelCount) + " levels, more than the 255 a byte counts";
        return false;
    }
    // The offsets of the level paths are counted from the first one: there must be one.
    if (script.LevelPaths.empty()) {
        error = "the script has no level path";
        return false;
    }
    const auto pathCount = static_cast<int64_t>(script.LevelPaths.size());
    if (!FitsSignedWord(pathCount, "the level path count", error)) return false;
    int64_t pathBytes = 0;
    // Each path counts its terminating NUL: paths of 10 and 12 characters take 24 bytes.
    for (const std::string& path : script.LevelPaths) pathBytes += static_cast<int64_t>(path.size()) + 1;
    if (!FitsSignedWord(pathBytes, "the size of the level paths", error)) return false;
    int64_t blockBytes = 0;
    for (const LevelRecord& level : script.Levels) blockBytes += static_cast<int64_t>(level.ByteBlock.size());
    if (!FitsSignedWord(blockBytes, "the size of the level blocks", error)) return false;

    platform::BinaryWriter out;
    // The order of these writes is the file layout; the counts and sizes come before the tables
    // they describe.
    out.I32(script.OptionFlags);
    out.I32(script.InputTimeOut);
    out.U8(static_cast<uint8_t>(script.Security));
    out.U8(static_cast<uint8_t>(levelCount));
    out.I16(static_cast<int16_t>(pathCount));
    Log(log, "\tNumber of Levels:" + std::to_string(pathCount));
    out.I16(static_cast<int16_t>(pathBytes));
    out.I16(static_cast<int16_t>(blockBytes));
    if (!AppendExtensions(out, script.PsxExtensions, script.PsxExtensionCount, "PSX", error)) return false;
    if (!AppendExtensions(out, script.PcExtensions, script.PcExtensionCount, "PC", error)) return false;

    // Offsets are below the sums checked above, so each fits its field.
    int64_t offset = 0;
    // Each offset is counted from the first path. Example: paths "a" and "bc" get offsets 0 and 2.
    for (const std::string& path : script.LevelPaths) {
        out.I16(static_cast<int16_t>(offset));
        offset += static_cast<int64_t>(path.size()) + 1;
    }
    for (const std::string& path : script.LevelPaths) {
        Log(log, "\tLevel: \"" + path + "\"");
        out.Bytes(path);
        out.U8(0);
    }
    // Block offsets start again at 0, counted from the first level block rather than from the
    // start of the file.
    offset = 0;
    for (const LevelRecord& level : script.Levels) {
        out.I16(static_cast<int16_t>(offset));
        offset += static_cast<int64_t>(level.ByteBlock.size());
    }
    for (const LevelRecord& level : script.Levels)
        out.Bytes(
            std::string_view(reinterpret_cast<const char*>(level.ByteBlock.data()), level.ByteBlock.size()));
    // Each language file name is written with its extension replaced by ".DAT" and ended by a NUL.
    for (const std::string& name : script.LanguageFiles) {
        out.Bytes(ReplaceExtension(name, ".DAT"));
        out.U8(0);
    }
    bytes = out.Take();
    return true;
}

bool WriteScriptDat(const std::string& path) {
    BuildContext& context = BuildState();
    std::string error;
    // Set once the file exists at `path`, so an exception thrown after the write still removes it.
    bool written = false;
    try {
        AddCompileLogLine("Writing header script.dat...");
        std::string bytes;
        if (BuildScriptDatBytes(context.Script, bytes, error,
                                [](std::string_view line) { AddCompileLogLine(line); }) &&
            platform::WriteFileAtomic(path, bytes, &error)) {
            written = true;
            // The header builder appends to the file just written, so it can only run after the
            // atomic write succeeds.
            if (SaveHeaderQVData(path)) {
                AddCompileLogLine("Created: " + path);
                return true;
            }
            // The header builder has reported why. A script.dat without its header must not be
            // taken for a built one.
            RemoveFile(path);
            return false;
        }
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // Reached when building the bytes failed, when the write failed or when an exception was
    // thrown. Only a file this call wrote is removed.
    if (written) RemoveFile(path);
    AddBuildMessage(-1, true, "ERROR writting script.dat: " + error, "");
    // A second message ties the failure to the script line being processed.
    AddBuildMessage(context.CurrentLineNumber, true, "ERROR writing script.dat (exception)",
                    context.CurrentLineText);
    return false;
}

} // namespace tavrel
