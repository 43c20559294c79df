#pragma once
// A tr4 level file of the game in memory, read with its geometry compressed (zlib format) and
// written with its geometry plain, the form a cabinet holds. Texture maps and sound samples are
// carried as the bytes they are. An encrypted level ("TR4c") is refused.
//
// The level is read once into memory and the geometry inflated there: no work files. Every
// count and size from the file is checked against the bytes left before anything is taken, and
// the inflated geometry has a ceiling, so a damaged or hostile file is refused, never a crash.
// Plain C++; the steps are reported through the frame's progress callbacks.
#include "platform/binary_io.h"
#include "tavrel/frame/frame_progress.h"
#include "tavrel/tools/level/tr4_geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A texture map or a sound sample: its two size words and, when the stored size is positive,
// that many bytes exactly as read.
struct Tr4DataBlock {
    uint32_t UncompressedSize = 0;
    int32_t StoredSize = 0;
    std::string Bytes;
};

struct Tr4Level {
    std::string Version; // 4 characters
    uint16_t RoomTextureCount = 0;
    uint16_t ObjectTextureCount = 0;
    uint16_t BumpTextureCount = 0;
    std::array<Tr4DataBlock, 3> TextureMaps;
    // The geometry's size words as read; a written level carries the plain block's size in both.
    uint32_t GeometryUncompressedSize = 0;
    int32_t GeometryStoredSize = 0;
    Tr4Geometry Geometry;
    int32_t SampleCount = 0;
    std::vector<Tr4DataBlock> Samples;
};

// The largest geometry that is inflated: well above any level the engine can load.
inline constexpr size_t kGeometryInflateCeiling = size_t{256} << 20;

// Where the level routines report their steps, and their limits.
struct Tr4Io {
    StepFn Step;         // the text of the step that begins
    ProgressFn Progress; // the position in the file read or written, as a part of ProgressTotal
    int64_t ProgressTotal = 0;
    size_t InflateCeiling = kGeometryInflateCeiling;
};

// Shows a step: its text, and the position of the next byte of the file (counted from 1)
// against the total.
void ShowLevelProgress(std::string_view text, size_t position, const Tr4Io& io);

// Reads the level from the reader's position, geometry compressed. An encrypted level, a
// geometry that cannot be inflated and a geometry record that does not read show their
// messages and give false with `error` empty; any other fault (a count or size the file cannot
// hold, a file cut short) gives false with `error` naming the field, for the caller to report.
bool LoadTr4File(platform::BinaryReader& file, Tr4Level& level, Tr4Io& io, std::string& error);

// Appends the level, geometry plain, both geometry size words the plain block's size. Geometry
// faults show their messages (`error` empty); a record whose blocks do not match their counts
// gives false with `error` naming the field.
bool SaveTr4File(const Tr4Level& level, platform::BinaryWriter& file, Tr4Io& io, std::string& error);

// Takes `storedSize` compressed bytes from the reader's position, inflates them and reads the
// record from them. `sizeHint` (the stored uncompressed size) only sizes the first buffer.
bool LoadTr4Geometry(platform::BinaryReader& file, int32_t storedSize, uint32_t sizeHint,
                     Tr4Geometry& geometry, Tr4Io& io, std::string& error);

// Appends the two size words and the plain geometry block.
bool SaveTr4Geometry(const Tr4Geometry& geometry, platform::BinaryWriter& file, Tr4Io& io,
                     std::string& error);

// Inflates a whole zlib stream into `target`, stopping at the stream's end. A stream cut short,
// corrupt, or larger than the ceiling shows "Error decompressing zl: " with the reason.
bool DecompressZlFile(std::string_view source, std::string& target, Tr4Io& io, size_t sizeHint = 0);

} // namespace tavrel
