#pragma once
// One loaded wad file: the tables of the game's moveable objects. Filled by the readers of
// wad_reader.h in two forms: the offsets form (every table but the meshes, with the file offsets
// of what the tools rewrite in place) and the full form (the meshes parsed too, each list with
// its file offset). Plain data, so that the program state can hold the records.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

struct WadAnimation {
    int32_t FrameOffset = 0;
    uint8_t FrameRate = 0;
    uint8_t FrameSize = 0; // 0: the animation is absent from the wad
    int16_t StateId = 0;
    int32_t Speed = 0; // 16.16 fixed point, as are the next three
    int32_t Accel = 0;
    int32_t SpeedSide = 0;
    int32_t AccelSide = 0;
    int16_t FrameStart = 0;
    int16_t FrameEnd = 0;
    int16_t NextAnim = 0;
    int16_t FrameNext = 0;
    int16_t NumStateChanges = 0;
    int16_t StateChangeIndex = 0;
    int16_t NumAnimCommands = 0;
    int16_t AnimCommandsIndex = 0;
    bool operator==(const WadAnimation&) const = default;
};
inline constexpr size_t kWadAnimationBytes = 40;

struct WadStateChange {
    int16_t StateId = 0;
    int16_t NumAnimDispatches = 0;
    int16_t AnimDispatchOff = 0;
    bool operator==(const WadStateChange&) const = default;
};

struct WadDispatch {
    std::array<int16_t, 4> Words{};
    bool operator==(const WadDispatch&) const = default;
};

struct WadMoveable {
    int32_t ObjectId = 0;
    int16_t NumMeshes = 0;
    int16_t MeshPointerIndex = 0;
    int32_t MeshTreeIndex = 0;
    int32_t KeyframeOffset = 0;
    int16_t AnimIndex = -1;
    bool operator==(const WadMoveable&) const = default;
};

struct WadVertex {
    int16_t X = 0, Y = 0, Z = 0;
    bool operator==(const WadVertex&) const = default;
};

struct WadPolygon {
    int16_t Shape = 8; // 9 quad, anything else a triangle
    std::array<int16_t, 4> Corners{};
    int16_t Texture = 0;
    int16_t Attributes = 0;
    bool operator==(const WadPolygon&) const = default;
};

struct WadMesh {
    std::array<int16_t, 5> SphereWords{};
    int16_t VertexCount = 0;
    int32_t VerticesOffset = 0;
    std::vector<WadVertex> Vertices;
    int16_t NormalCount = 0; // above 0 normals, below 0 -count lights
    int32_t NormalsOffset = 0;
    std::vector<WadVertex> Normals;
    std::vector<int16_t> Lights;
    int16_t PolygonCount = 0;
    int32_t PolygonsOffset = 0;
    std::vector<WadPolygon> Polygons;
    bool operator==(const WadMesh&) const = default;
};

struct AnimCommandRow {
    int32_t CommandType = 0;
    int32_t FileOffset = 0;
    int32_t ArgCount = 0;
    std::array<int16_t, 6> Args{};
};

// The commands of the last animation decoded into the record: rows 0 to 200.
inline constexpr int kAnimCommandRows = 201;
struct AnimCommandTable {
    int32_t Count = 0;
    std::array<AnimCommandRow, kAnimCommandRows> Rows{};
};

struct WadRecord {
    std::string WadPath;
    int32_t AnimationsOffset = 0;
    int32_t AnimationCount = 0;
    std::vector<WadAnimation> Animations;
    int32_t StateChangeCount = 0;
    std::vector<WadStateChange> StateChanges;
    int32_t DispatchCount = 0;
    std::vector<WadDispatch> Dispatches;
    int32_t CommandWordCount = 0;
    int32_t CommandsOffset = 0;
    std::vector<int16_t> CommandWords;
    int32_t MeshTreeWordCount = 0;
    std::vector<int32_t> MeshTreeWords;
    int32_t MeshTreeOffset = 0;
    int32_t KeyframeWordCount = 0;
    std::vector<int16_t> KeyframeWords;
    int32_t MoveableCount = 0;
    std::vector<WadMoveable> Moveables;
    AnimCommandTable Commands;
    int32_t MeshPointersOffset = 0;
    int32_t MeshPointerCount = 0;
    std::vector<int32_t> MeshPointers;
    int16_t MeshCount = 0;
    std::vector<WadMesh> Meshes;

    // Not part of the tables: the file's length and version word when it was read, which the
    // in-place writers check before they write, and the animation fixer's change flags (its
    // edits live in the record until saved or dropped).
    uint64_t FileLength = 0;
    int32_t Version = 0;
    bool MeshPointersChanged = false;
    bool AnimationsChanged = false;
    bool HasUnsavedChanges() const { return MeshPointersChanged || AnimationsChanged; }
    // The number of the load that filled the record (NextReadCount of record_load.h; 0: none).
    uint64_t ReadCount = 0;
};

} // namespace tavrel
