#pragma once
// The skin remapping: reorders and nudges the vertices of the character's skin, joint, head,
// hair, extra and swap slots of one wad so that joints, hair hole and coupled vertices fit the
// game again, and writes the changed meshes back into the wad in place. Plain code over the wad
// record and the settings the window collects; the window only shows what it reports.
#include "tavrel/frame/remap_records.h"
#include "tavrel/frame/wad_record.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tavrel {

// ---- built-in tables ----

struct JointLink {
    int32_t JointMesh;
    std::array<int32_t, 2> Linked; // the order decides ties
};
extern const std::array<JointLink, 14> kJointLinkTable;

struct ExtraSlot {
    int32_t Slot;
    std::vector<int32_t> MeshNumbers;
};
extern const std::array<ExtraSlot, 15> kExtraSlotTable;

struct HairHoleVertex {
    int32_t Vertex, X, Y, Z;
};
// Adult rows first (4), then young (8), in the order they are searched.
extern const std::array<HairHoleVertex, 12> kStandardHairHoles;

struct HairPattern {
    int32_t SX, SY, SZ;
};
extern const std::array<HairPattern, 8> kHairMeshPatterns;
bool FitsHairPattern(const WadVertex& v, int32_t pattern);

// The game's hair-hole vertex indices of a hair type, in box order.
std::vector<int32_t> HairGameVertices(int32_t hairType);

// The own ordinal of mesh `n` of the moveable at index `moveable`: its mesh pointer, -1 when that
// lies outside the pointer list. An own mesh has an ordinal other than 0, or is mesh 1 of the
// moveable at index 1 (whose pointer rightly names the wad's first mesh).
int32_t OwnMeshOrdinal(const WadRecord& wad, int32_t moveable, int32_t n);
bool IsOwnMesh(const WadRecord& wad, int32_t moveable, int32_t n);

// ---- shared records of one analysis ----

struct MeshChange {
    uint8_t Level = 0; // 0 unchanged, 1 coordinates or normals, 2 vertices swapped
    uint8_t MeshNumber = 0;
    int16_t SlotId = 0;
};

struct CriticalVertex {
    int32_t Vertex = 0;
    int32_t Target = -1;
};
struct CriticalMesh {
    int32_t MeshNumber = 0, MeshOrdinal = 0, VertexCount = 0, ValidRange = 0, CriticalCount = 0;
    std::vector<CriticalVertex> CriticalVertices;
};
struct CriticalVertexList {
    int32_t SlotId = 0;
    std::string Prefix;
    std::vector<CriticalMesh> Entries;
};

struct VertexMatch {
    int32_t MeshNumber = 0, MeshOrdinal = 0, Vertex = 0;
    int16_t X = 0, Y = 0, Z = 0;
    int32_t DX = 0, DY = 0, DZ = 0;
};

struct JointMatch {
    int16_t SkinMeshNumber = 0, SkinVertex = 0, SkinMeshOrdinal = 0, JointVertex = 0;
    int32_t Difference = 1000;
    int32_t DX = 0, DY = 0, DZ = 0;
};

struct RemapContext {
    int16_t CurrentSlotId = 0;
    int16_t CurrentMoveable = 0;
    std::vector<int32_t> LinkedMeshes;
    std::vector<MeshPlacement> LinkedOffsets;
    std::vector<int32_t> LinkedOrdinals; // resolved once a set-up; -1: no mesh to search
    MeshPlacement JointOffset;
    int32_t SkinBaseMesh = 0;
    std::vector<JointMatch> JointMatches;
    // Pairs (ordinal, vertex) already taken: the list in taking order and a set for the lookup.
    std::vector<std::pair<int32_t, int32_t>> UsedVertices;
    std::unordered_set<uint64_t> UsedSet;
};

struct RemapLog {
    int32_t LogIndent = 0;
    std::string DetailLog;
    std::string ErrorLines, WarningLines;
    int32_t ErrorCount = 0, WarningCount = 0;
};

struct RemapStatistics {
    int32_t HairElaborated = 0, HairAligned = 0, HairRemapped = 0, HairAlreadyCorrect = 0,
            HairAlreadyInOrder = 0;
    int32_t JointsElaborated = 0, JointsAlreadyCorrect = 0, JointsMatched = 0, JointsAligned = 0,
            JointsRemapped = 0;
};

enum LogKind { kDetail = 0, kError = 1, kWarning = 2 };

// What the window's boxes and lists say for one run. The moveables are indices of the wad's
// moveables, -1 when the list has no selection.
struct RemapOptions {
    bool HairHoleAlreadyOk = false;
    bool ManualMethod = false;
    int32_t HairTypeIndex = 0;
    std::string HairTypeText;
    int32_t Tolerance = 8;
    int32_t SkinMoveable = -1, HairMoveable = -1, ScreamMoveable = -1, SwapJointMoveable = -1;
    bool RemapScream = false, RemapSwapJoint = false;
    bool AlignHair = false;
    bool DebugMode = false;
    bool Backup = true;
};

struct RemapCallbacks {
    std::function<void(int32_t total, int32_t part)> Progress;
    std::function<void(const std::string&)> Status;
    // The manual hair tools, opened when the manual method lacks data; they may change the
    // options (hair type, method, alignment).
    std::function<void(RemapOptions&)> OpenManualHairTools;
};

struct RemapOutcome {
    bool Ran = false;       // false: ended before anything, for want of manual hair data
    bool Written = false;   // the changed meshes went into the file
    bool Stopped = false;   // the user stopped the write-back's wait for another program's hold of the wad
    std::string BackupPath; // the backup made, "" when none
};

class SkinRemapper {
  public:
    SkinRemapper(WadRecord& wad, ManualHairSettings& hair, MeshPlacementTable& placements);

    // ---- model ----
    void ResetChains(); // mesh numbers with zero offsets
    // False when the wad has fewer than 14 mesh-tree records (the offsets stay as they were).
    bool ComputeChainOffsets();
    MeshPlacement GetMeshPlacement(int32_t meshNumber) const;
    void FillPlacementTable();
    void SetMeshChangeLevel(int32_t ordinal, int32_t level, int32_t slotId, int32_t meshNumber);
    void AddLogLine(const std::string& text, int kind = kDetail);
    void ResetRemapLog();
    void IndentLog() { ++Log.LogIndent; }
    void OutdentLog() { Log.LogIndent = Log.LogIndent > 0 ? Log.LogIndent - 1 : 0; }
    void SwapMeshVertices(WadMesh& mesh, int32_t a, int32_t b);
    // RemappingSkinLog.txt of the last run.
    std::string ComposeLogFile() const;

    // Own and resolved ordinals of mesh `n` of the moveable at `moveable`; -1 when its pointer
    // lies outside the pointer list.
    int32_t OwnOrdinal(int32_t moveable, int32_t n) const;
    bool OwnsMesh(int32_t moveable, int32_t n) const;
    // The mesh at `ordinal`; nullptr, after an error line, when the wad has none there.
    WadMesh* MeshAt(int32_t ordinal);
    // The first (or, with `last`, the last) moveable of the slot; -1 when there is none.
    int32_t SlotMoveable(int32_t slot, bool last = false) const;

    // ---- joints ----
    int32_t FindNearestSkinVertex(const VertexMatch& query, VertexMatch& result);
    void AddCriticalVertex(CriticalVertexList& list, int32_t ordinal, int32_t vertex, int32_t meshNumber);
    int32_t AnalyseJointMesh(int32_t jointSlot, int32_t jointMesh);

    // ---- hair ----
    void RemapHairHole();
    void RemapHairMeshes();

    // ---- pipeline ----
    RemapOutcome Run(RemapOptions& options, const std::string& wadPath);
    void RemapCriticalVertices(CriticalVertexList& list, bool joints);
    void RemapSwapSlot(int32_t standardSlot, int32_t userSlot);

    WadRecord& Wad;
    ManualHairSettings& Hair;
    MeshPlacementTable& Placements;
    RemapOptions Options;
    RemapCallbacks Callbacks;
    RemapLog Log;
    RemapStatistics Stats;
    std::vector<MeshChange> Changes;
    CriticalVertexList SkinCriticals, JointCriticals;
    RemapContext Context;
    // [chain][position][layer]: layer 0 the mesh number (-1 ends a chain), 1-3 its offset.
    std::array<std::array<std::array<int32_t, 4>, 6>, 6> SkeletonChains{};
    // The used pairs looked up by scanning their list instead of the set: the plain form that the
    // set must match, kept for comparison.
    bool LinearUsedScan = false;

  private:
    bool IsUsed(int32_t ordinal, int32_t vertex) const;
    void MarkUsed(int32_t ordinal, int32_t vertex);
    // Resolves the linked meshes of the context into ordinals, with an error line for each that
    // names no mesh.
    void ResolveLinkedMeshes();
    bool PlacedFits(const WadMesh& mesh, const MeshPlacement& offset, int32_t meshNumber, int32_t slot);
    bool AddOffsets(WadVertex& v, int64_t dx, int64_t dy, int64_t dz) const;
    void Status(const std::string& text) const;
    void Progress(int32_t total, int32_t part) const;
    std::string SlotName(int32_t slot) const;
    void WriteBack(const std::string& wadPath, RemapOutcome& outcome);
};

} // namespace tavrel
