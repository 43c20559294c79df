// The tables, the skeleton placement, the change table, the log and the vertex swap that every
// stage of the skin remapping shares.
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/skin_remap.h"

#include <cstdlib>
#include <limits>

namespace tavrel {

// Each row pairs a joint mesh number with two linked mesh numbers: the mesh before it in a
// skeleton chain, then the mesh itself. For example, row {10, {9, 10}} follows chain 0-7-8-9-10 in
// kChainMeshes. Run walks all 14 rows in order. For each row it puts the pair in
// Context.LinkedMeshes and then calls AnalyseJointMesh(9, joint mesh).
const std::array<JointLink, 14> kJointLinkTable = {{{14, {7, 14}},
                                                    {11, {7, 11}},
                                                    {12, {11, 12}},
                                                    {13, {12, 13}},
                                                    {1, {0, 1}},
                                                    {2, {1, 2}},
                                                    {3, {2, 3}},
                                                    {6, {5, 6}},
                                                    {5, {4, 5}},
                                                    {4, {0, 4}},
                                                    {10, {9, 10}},
                                                    {9, {8, 9}},
                                                    {8, {7, 8}},
                                                    {7, {0, 7}}}};

// Each row is an extra slot id and the mesh numbers of that slot to align. Run gives mesh 10 the
// parent 9, mesh 13 the parent 12 and mesh 14 the parent 7. These match the rows of
// kJointLinkTable for the same meshes. A row whose slot has no moveable in the wad is skipped
// without a log line.
const std::array<ExtraSlot, 15> kExtraSlotTable = {{{1, {10, 13}},
                                                    {2, {10, 13}},
                                                    {3, {10}},
                                                    {4, {10}},
                                                    {5, {10}},
                                                    {6, {10}},
                                                    {7, {13}},
                                                    {11, {10}},
                                                    {12, {10}},
                                                    {17, {14}},
                                                    {18, {14}},
                                                    {19, {14}},
                                                    {20, {14}},
                                                    {28, {10}},
                                                    {29, {13}}}};

// Each row is a vertex number followed by three coordinates. The first four vertex numbers are the
// list HairGameVertices gives for hair type 0. The other eight are the list it gives for any other
// type.
const std::array<HairHoleVertex, 12> kStandardHairHoles = {{{37, 11, -247, -36},
                                                            {38, -15, -247, -36},
                                                            {39, 12, -265, -55},
                                                            {40, -15, -265, -55},
                                                            {76, -43, -301, -48},
                                                            {77, -39, -289, -44},
                                                            {78, -33, -299, -57},
                                                            {79, -29, -287, -53},
                                                            {68, 37, -289, -44},
                                                            {69, 41, -301, -48},
                                                            {70, 31, -299, -57},
                                                            {71, 27, -287, -53}}};

// Each pattern is a sign of X, a sign of the negated Y, and a flag for Z. The flag is 1 when |Z|
// is at least 2. Patterns 0 to 3 cover the four X/Y sign quadrants with the flag at 0, and
// patterns 4 to 7 repeat them with the flag at 1.
const std::array<HairPattern, 8> kHairMeshPatterns = {
    {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}}};

namespace {

int32_t Sign(int32_t v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// The mesh numbers of the skeleton's chains, root first.
constexpr std::array<std::array<int32_t, 6>, 5> kChainMeshes = {{{0, 1, 2, 3, -1, -1},
                                                                 {0, 4, 5, 6, -1, -1},
                                                                 {0, 7, 8, 9, 10, -1},
                                                                 {0, 7, 11, 12, 13, -1},
                                                                 {0, 7, 14, -1, -1, -1}}};

} // namespace

// The pattern must lie in 0..7, because it indexes kHairMeshPatterns directly. Y is negated before
// its sign is taken. Example: vertex (5, -3, 4) gives signs 1 and 1, and |4| >= 2 gives a Z flag
// of 1, so it fits pattern 6. A vertex with X or Y equal to 0 fits no pattern, since no pattern
// has a zero sign.
bool FitsHairPattern(const WadVertex& v, int32_t pattern) {
    const HairPattern& p = kHairMeshPatterns[size_t(pattern)];
    return Sign(v.X) == p.SX && Sign(-int32_t(v.Y)) == p.SY && (std::abs(int32_t(v.Z)) >= 2 ? 1 : 0) == p.SZ;
}

// Only type 0 gets the four-vertex list; every other value, negative ones included, gets the
// eight-vertex list.
std::vector<int32_t> HairGameVertices(int32_t hairType) {
    if (hairType == 0) return {37, 38, 39, 40};
    return {68, 69, 70, 71, 76, 77, 78, 79};
}

SkinRemapper::SkinRemapper(WadRecord& wad, ManualHairSettings& hair, MeshPlacementTable& placements)
    : Wad(wad), Hair(hair), Placements(placements) {
    // The chains get their mesh numbers here, before ComputeChainOffsets fills in offsets, so
    // GetMeshPlacement can search them at any time.
    ResetChains();
    ResetRemapLog();
}

// Every position starts as mesh -1 with zero offsets. The mesh numbers from kChainMeshes then
// overwrite slot 0 of each position. The -1 tail positions therefore never match a non-negative
// mesh number and add nothing to a sum.
void SkinRemapper::ResetChains() {
    for (auto& chain : SkeletonChains)
        for (auto& position : chain) position = {-1, 0, 0, 0};
    for (size_t c = 0; c < kChainMeshes.size(); ++c)
        for (size_t p = 0; p < 6; ++p) SkeletonChains[c][p][0] = kChainMeshes[c][p];
}

// The call needs 14 mesh-tree records of four words each. Word 0 of a record is ignored, and words
// 1 to 3 become the offset of one chain position. With fewer than 56 words it returns false and
// leaves the chains untouched.
bool SkinRemapper::ComputeChainOffsets() {
    if (Wad.MeshTreeWords.size() < 14 * 4) return false;
    // Record r supplies words 4r+1 to 4r+3.
    auto set = [this](size_t chain, size_t position, size_t record) {
        for (size_t axis = 1; axis <= 3; ++axis)
            SkeletonChains[chain][position][axis] = Wad.MeshTreeWords[4 * record + axis];
    };
    // Chains 3 and 4 pass through mesh 7 at position 1, just as chain 2 does. They take its offset
    // instead of reading a record of their own.
    auto copy = [this](size_t chain, size_t fromChain) {
        for (size_t axis = 1; axis <= 3; ++axis) SkeletonChains[chain][1][axis] = SkeletonChains[fromChain][1][axis];
    };
    // Records 0 to 2 fill chain 0, records 3 to 5 fill chain 1, and records 6 to 9 fill chain 2.
    // Records 10 to 12 fill positions 2 to 4 of chain 3, and record 13 fills position 2 of chain
    // 4.
    for (size_t k = 0; k < 3; ++k) set(0, k + 1, k);
    for (size_t k = 0; k < 3; ++k) set(1, k + 1, 3 + k);
    for (size_t k = 0; k < 4; ++k) set(2, k + 1, 6 + k);
    // The copies must follow in this order: chain 2 is set first, chain 3 copies from chain 2, and
    // chain 4 then copies from chain 3.
    copy(3, 2);
    for (size_t k = 0; k < 3; ++k) set(3, k + 2, 10 + k);
    copy(4, 3);
    set(4, 2, 13);
    // The root position of each chain gets a zero offset, so mesh 0 sits at the origin.
    for (size_t c = 0; c < 6; ++c) SkeletonChains[c][0][1] = SkeletonChains[c][0][2] = SkeletonChains[c][0][3] = 0;
    return true;
}

// The call walks the chains in order and keeps a running sum of offsets down each chain. It
// returns the sum at the first position that holds the mesh. Example: mesh 2 sums positions 0 to 2
// of chain 0, which come from records 0 and 1. Mesh 7 is found first in chain 2.
MeshPlacement SkinRemapper::GetMeshPlacement(int32_t meshNumber) const {
    // The offsets come from the file: sums that leave 32 bits wrap instead of overflowing.
    int64_t x = 0, y = 0, z = 0;
    auto placed = [&] { return MeshPlacement{int32_t(uint32_t(x)), int32_t(uint32_t(y)), int32_t(uint32_t(z))}; };
    for (size_t c = 0; c < 5; ++c) {
        // Every chain starts again from the root, so one chain's offsets never add to another's.
        x = y = z = 0;
        for (size_t p = 0; p < 6; ++p) {
            x += SkeletonChains[c][p][1];
            y += SkeletonChains[c][p][2];
            z += SkeletonChains[c][p][3];
            if (meshNumber >= 0 && SkeletonChains[c][p][0] == meshNumber) return placed();
        }
    }
    // A negative mesh number, or one held by no chain, gets the full sum of the last chain.
    return placed();
}

// The table receives meshes 0 to 14. The placements are real only after ComputeChainOffsets has
// succeeded; otherwise every entry is zero.
void SkinRemapper::FillPlacementTable() {
    Placements.PlacementCount = 15;
    for (int32_t n = 0; n < 15; ++n) Placements.Placements[size_t(n)] = GetMeshPlacement(n);
}

// Changes must already be sized, as Run does, or every call is ignored. A level never goes down: a
// mesh marked 2 stays at 2 after a later call with 1. A call with an equal level keeps the slot
// and mesh number recorded by the first call. WriteBack skips level 0 and writes polygons only at
// level 2.
void SkinRemapper::SetMeshChangeLevel(int32_t ordinal, int32_t level, int32_t slotId, int32_t meshNumber) {
    if (ordinal < 0 || size_t(ordinal) >= Changes.size()) return;
    MeshChange& change = Changes[size_t(ordinal)];
    if (level <= change.Level) return;
    change.Level = uint8_t(level);
    change.SlotId = int16_t(slotId);
    change.MeshNumber = uint8_t(meshNumber);
}

// Detail lines are indented by LogIndent tabs. Error and warning lines are counted and collected
// in their own texts, not in the detail log. A kind other than these three is dropped.
void SkinRemapper::AddLogLine(const std::string& text, int kind) {
    if (kind == kDetail) {
        Log.DetailLog.append(size_t(Log.LogIndent), '\t');
        Log.DetailLog += text + "\r\n";
    } else if (kind == kError) {
        ++Log.ErrorCount;
        Log.ErrorLines += text + "\r\n";
    } else if (kind == kWarning) {
        ++Log.WarningCount;
        Log.WarningLines += text + "\r\n";
    }
}

// The log is reset whole, counts and indent included, and the detail log then starts with UI text
// 235.
void SkinRemapper::ResetRemapLog() {
    Log = RemapLog{};
    Log.DetailLog = GetUiText(235);
}

// Index b is checked before a, so the error names the first index that is out of range. A negative
// NormalCount means the mesh carries lights, a positive one means normals, and zero means neither.
// Example: swapping 3 and 7 turns polygon corners {3, 7, 2} into {7, 3, 2} and counts 2 changes.
// The faces keep their shape while the two vertices trade places.
void SkinRemapper::SwapMeshVertices(WadMesh& mesh, int32_t a, int32_t b) {
    const auto count = int32_t(mesh.Vertices.size());
    for (int32_t index : {b, a})
        if (index < 0 || index >= count) {
            AddLogLine("\t" + GetUiText(244, std::to_string(index)), kError);
            return;
        }
    // Each vertex carries one normal or one light; a list too short for either index is refused
    // whole, so a vertex never parts from its own.
    const bool lights = mesh.NormalCount < 0;
    const size_t attached = lights ? mesh.Lights.size() : mesh.Normals.size();
    if (mesh.NormalCount != 0 && (size_t(a) >= attached || size_t(b) >= attached)) {
        AddLogLine("\t" + GetUiText(244, std::to_string(size_t(a) >= attached ? a : b)), kError);
        return;
    }
    std::swap(mesh.Vertices[size_t(a)], mesh.Vertices[size_t(b)]);
    const std::string pair = "[" + std::to_string(b) + "] <-> [" + std::to_string(a) + "]";
    if (lights) {
        std::swap(mesh.Lights[size_t(a)], mesh.Lights[size_t(b)]);
        AddLogLine("Swap LightVertex: " + pair);
    } else if (mesh.NormalCount > 0) {
        std::swap(mesh.Normals[size_t(a)], mesh.Normals[size_t(b)]);
        AddLogLine("Swap NormalVertex: " + pair);
    }
    int32_t changed = 0;
    for (WadPolygon& polygon : mesh.Polygons) {
        // Shape 9 is a four-corner polygon; every other shape uses three corners.
        const int corners = polygon.Shape == 9 ? 4 : 3;
        for (int k = 0; k < corners; ++k) {
            int16_t& corner = polygon.Corners[size_t(k)];
            if (corner == a) {
                corner = int16_t(b);
                ++changed;
            } else if (corner == b) {
                corner = int16_t(a);
                ++changed;
            }
        }
    }
    AddLogLine("Changed " + std::to_string(changed) + " vertices in Polygons()");
}

// The statistics come first, then the error block and the warning block. The detail log comes
// last. Each block already ends with a line break, so line() leaves a blank line after it.
std::string SkinRemapper::ComposeLogFile() const {
    const auto n = [](int32_t v) { return std::to_string(v); };
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    line("===================== STATISTICS AND MEXAGES =====================");
    line("ERRORS = " + n(Log.ErrorCount));
    line("WARNINGS = " + n(Log.WarningCount));
    line("HAIR:");
    line("\tVertices Elaborated = " + n(Stats.HairElaborated));
    line("\tVertices Aligned = " + n(Stats.HairAligned));
    line("\tVertices Remapped   = " + n(Stats.HairRemapped));
    line("\tVertices Already Correct = " + n(Stats.HairAlreadyCorrect));
    line("\tVertices Already in Correct Order = " + n(Stats.HairAlreadyInOrder));
    line("JOINTS:");
    line("\tVertices Elaborated =  " + n(Stats.JointsElaborated));
    line("\tVertices Already Correct = " + n(Stats.JointsAlreadyCorrect));
    line("\tVertices Matched = " + n(Stats.JointsMatched));
    line("\tVertices Aligned = " + n(Stats.JointsAligned));
    line("\tVertices Remapped = " + n(Stats.JointsRemapped));
    line("");
    if (!Log.ErrorLines.empty()) line(Log.ErrorLines);
    if (!Log.WarningLines.empty()) line(Log.WarningLines);
    line("===================== DETAILED LOG OF REMAPPING ================");
    return out + Log.DetailLog;
}

// The moveable's MeshPointerIndex plus n indexes MeshPointers. The sum is taken in 64 bits so that
// it cannot overflow. A moveable or pointer index out of range gives -1.
int32_t OwnMeshOrdinal(const WadRecord& wad, int32_t moveable, int32_t n) {
    if (moveable < 0 || size_t(moveable) >= wad.Moveables.size()) return -1;
    const int64_t at = int64_t(wad.Moveables[size_t(moveable)].MeshPointerIndex) + n;
    if (at < 0 || at >= int64_t(wad.MeshPointers.size())) return -1;
    return wad.MeshPointers[size_t(at)];
}

bool IsOwnMesh(const WadRecord& wad, int32_t moveable, int32_t n) {
    const int32_t own = OwnMeshOrdinal(wad, moveable, n);
    // A positive ordinal always counts as the moveable's own mesh. Ordinal 0 counts only for mesh
    // 1 of moveable 1.
    return own > 0 || (own == 0 && n == 1 && moveable == 1);
}

int32_t SkinRemapper::OwnOrdinal(int32_t moveable, int32_t n) const {
    return OwnMeshOrdinal(Wad, moveable, n);
}

bool SkinRemapper::OwnsMesh(int32_t moveable, int32_t n) const {
    return IsOwnMesh(Wad, moveable, n);
}

// When the ordinal is out of range this logs an error and returns null, so every caller must check
// the result.
WadMesh* SkinRemapper::MeshAt(int32_t ordinal) {
    if (ordinal >= 0 && size_t(ordinal) < Wad.Meshes.size()) return &Wad.Meshes[size_t(ordinal)];
    AddLogLine("ERROR: the mesh number " + std::to_string(ordinal) + " is outside the mesh list of the wad (" +
                   std::to_string(Wad.Meshes.size()) + " meshes)",
               kError);
    return nullptr;
}

// The search returns the first moveable with this ObjectId, or the last when last is true, and -1
// when there is none.
int32_t SkinRemapper::SlotMoveable(int32_t slot, bool last) const {
    int32_t found = -1;
    for (size_t i = 0; i < Wad.Moveables.size(); ++i)
        if (Wad.Moveables[i].ObjectId == slot) {
            found = int32_t(i);
            if (!last) break;
        }
    return found;
}

// The sums are taken in 64 bits. If any axis leaves the 16-bit range, the vertex stays unchanged
// and the call returns false. Example: X 32000 plus dx 1000 gives 33000, above 32767, so the call
// fails.
bool SkinRemapper::AddOffsets(WadVertex& v, int64_t dx, int64_t dy, int64_t dz) const {
    constexpr int64_t lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
    const int64_t x = v.X + dx, y = v.Y + dy, z = v.Z + dz;
    if (x < lo || x > hi || y < lo || y > hi || z < lo || z > hi) return false;
    v = {int16_t(x), int16_t(y), int16_t(z)};
    return true;
}

// Both callbacks are optional; with none set, status and progress are simply not reported.
void SkinRemapper::Status(const std::string& text) const {
    if (Callbacks.Status) Callbacks.Status(text);
}

void SkinRemapper::Progress(int32_t total, int32_t part) const {
    if (Callbacks.Progress) Callbacks.Progress(total, part);
}

std::string SkinRemapper::SlotName(int32_t slot) const {
    return GetObjectSlotName(slot);
}

} // namespace tavrel
