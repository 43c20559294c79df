// Matching the vertices of a joint mesh with the skin vertices they must meet, the alignment of
// those skin vertices and the collection of the coupled (critical) vertices.
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/skin_remap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tavrel {

namespace {

// The ordinal goes in the high 32 bits and the vertex in the low 32 bits; (3, 7) gives
// 0x0000000300000007. The uint32_t casts keep negative values from spilling into the other half.
uint64_t UsedKey(int32_t ordinal, int32_t vertex) {
    return uint64_t(uint32_t(ordinal)) << 32 | uint32_t(vertex);
}

// True for -32768 to 32767, the range a vertex coordinate can hold.
bool Fits16(int64_t v) {
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

std::string Triple(int32_t x, int32_t y, int32_t z) {
    return "{" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "}";
}

} // namespace

// The list scan and the set lookup give the same answer only because MarkUsed always fills both.
bool SkinRemapper::IsUsed(int32_t ordinal, int32_t vertex) const {
    if (LinearUsedScan) {
        for (const auto& used : Context.UsedVertices)
            if (used.first == ordinal && used.second == vertex) return true;
        return false;
    }
    return Context.UsedSet.contains(UsedKey(ordinal, vertex));
}

void SkinRemapper::MarkUsed(int32_t ordinal, int32_t vertex) {
    Context.UsedVertices.emplace_back(ordinal, vertex);
    Context.UsedSet.insert(UsedKey(ordinal, vertex));
}

// An own mesh resolves through its pointer; any other uses SkinBaseMesh + n, e.g. base 40 and mesh
// 3 give 43. An ordinal MeshAt rejects is logged and stored as -1.
void SkinRemapper::ResolveLinkedMeshes() {
    Context.LinkedOrdinals.clear();
    for (int32_t n : Context.LinkedMeshes) {
        const int32_t ordinal =
            OwnsMesh(Context.CurrentMoveable, n) ? OwnOrdinal(Context.CurrentMoveable, n) : Context.SkinBaseMesh + n;
        Context.LinkedOrdinals.push_back(MeshAt(ordinal) ? ordinal : -1);
    }
}

// Returns the smallest sum among unused skin vertices whose every axis difference is below
// tolerance, with the match in `result`; 1000 means none, with `result` untouched. For query {100,
// 50, 0} and a vertex at {97, 50, 2}, the differences are 3, 0, -2 and the sum is 5.
int32_t SkinRemapper::FindNearestSkinVertex(const VertexMatch& query, VertexMatch& result) {
    const int32_t tolerance = Options.Tolerance;
    int32_t best = 1000;
    // Bounded by both lists, since LinkedOrdinals is filled separately by ResolveLinkedMeshes.
    for (size_t i = 0; i < Context.LinkedMeshes.size() && i < Context.LinkedOrdinals.size(); ++i) {
        const int32_t ordinal = Context.LinkedOrdinals[i];
        if (ordinal < 0) continue;
        const WadMesh& mesh = Wad.Meshes[size_t(ordinal)];
        const MeshPlacement& offset = Context.LinkedOffsets[i];
        for (size_t j = 0; j < mesh.Vertices.size(); ++j) {
            // The plain form looks at the used pairs before the distance, for every vertex.
            if (LinearUsedScan && IsUsed(ordinal, int32_t(j))) continue;
            const WadVertex& v = mesh.Vertices[j];
            // Placed values were checked to fit 16 bits when the search was set up.
            const auto x = int16_t(v.X + offset.X), y = int16_t(v.Y + offset.Y), z = int16_t(v.Z + offset.Z);
            const int32_t dx = query.X - x, dy = query.Y - y, dz = query.Z - z;
            if (std::abs(dx) >= tolerance || std::abs(dy) >= tolerance || std::abs(dz) >= tolerance) continue;
            const int32_t sum = std::abs(dx) + std::abs(dy) + std::abs(dz);
            // The set form tests used pairs only for candidates that would beat the best, which
            // picks the same vertex as the plain form.
            if (sum >= best || (!LinearUsedScan && IsUsed(ordinal, int32_t(j)))) continue;
            result = {Context.LinkedMeshes[i], ordinal, int32_t(j), x, y, z, dx, dy, dz};
            best = sum;
        }
    }
    return best;
}

// Keeps one entry per (mesh number, ordinal) and records a vertex once. Its target is the vertex
// itself when the vertex is already below ValidRange, else -1, left for the remapping stage.
void SkinRemapper::AddCriticalVertex(CriticalVertexList& list, int32_t ordinal, int32_t vertex, int32_t meshNumber) {
    IndentLog();
    auto entry = std::find_if(list.Entries.begin(), list.Entries.end(), [&](const CriticalMesh& m) {
        return m.MeshNumber == meshNumber && m.MeshOrdinal == ordinal;
    });
    if (entry == list.Entries.end()) {
        CriticalMesh mesh;
        mesh.MeshNumber = meshNumber;
        mesh.MeshOrdinal = ordinal;
        mesh.VertexCount = int32_t(Wad.Meshes[size_t(ordinal)].Vertices.size());
        // 300 vertices give 300 & 255 = 44; 200 give min(200, 128) = 128.
        mesh.ValidRange = std::min(mesh.VertexCount & 255, 128);
        list.Entries.push_back(mesh);
        entry = list.Entries.end() - 1;
    }
    const bool known = std::any_of(entry->CriticalVertices.begin(), entry->CriticalVertices.end(),
                                   [&](const CriticalVertex& c) { return c.Vertex == vertex; });
    if (!known) {
        const std::string name = "CriticalVertex[" + std::to_string(vertex) + "]";
        if (vertex < entry->ValidRange) {
            entry->CriticalVertices.push_back({vertex, vertex});
            AddLogLine(name + " ALREADY IN CORRECT RANGE");
        } else {
            entry->CriticalVertices.push_back({vertex, -1});
            AddLogLine(name + " IT SHOULD BE REMAPPED IN RANGE 0 / " + std::to_string(entry->ValidRange - 1));
        }
        ++entry->CriticalCount;
    }
    OutdentLog();
}

// Gives false, after one error line, at the first vertex whose placed coordinate leaves 16 bits;
// FindNearestSkinVertex's int16 casts rely on this check.
bool SkinRemapper::PlacedFits(const WadMesh& mesh, const MeshPlacement& offset, int32_t meshNumber, int32_t slot) {
    for (const WadVertex& v : mesh.Vertices)
        if (!Fits16(int64_t(v.X) + offset.X) || !Fits16(int64_t(v.Y) + offset.Y) || !Fits16(int64_t(v.Z) + offset.Z)) {
            AddLogLine("ERROR: the placed coordinates of mesh S" + std::to_string(meshNumber) + " of slot " +
                           SlotName(slot) + " do not fit 16 bits: the mesh is passed over",
                       kError);
            return false;
        }
    return true;
}

// Sets up the context for joint mesh q and matches joint vertices to skin vertices greedily. It
// then aligns the matched skin vertices, records critical vertices of meshes over 128 vertices,
// and returns the match count, or 0 when the mesh is passed over before matching.
int32_t SkinRemapper::AnalyseJointMesh(int32_t jointSlot, int32_t q) {
    const std::string slotName = SlotName(Context.CurrentSlotId);
    const std::string qs = std::to_string(q);
    AddLogLine("");
    AddLogLine("-------------------------- " + GetUiText(236, qs) + " --------------------------------");
    AddLogLine(GetUiText(237, qs, slotName));
    for (int32_t n : Context.LinkedMeshes) {
        AddLogLine("Mesh S" + std::to_string(n) + " of slot: " + slotName);
        if (!OwnsMesh(Context.CurrentMoveable, n)) AddLogLine("\t" + GetUiText(238, std::to_string(n), slotName));
    }
    // The ordinal of mesh 0 of the first moveable of slot 8, with -1 raised to 0; this is the base
    // for linked meshes the current slot does not own.
    Context.SkinBaseMesh = std::max(0, OwnOrdinal(SlotMoveable(8), 0));
    const int32_t jointMoveable = SlotMoveable(jointSlot);
    const int32_t jointOrdinal = OwnOrdinal(jointMoveable, q);
    Context.CurrentMoveable = int16_t(SlotMoveable(Context.CurrentSlotId));
    // Matches and used pairs are per joint mesh, so each call starts empty.
    Context.JointMatches.clear();
    Context.UsedVertices.clear();
    Context.UsedSet.clear();

    AddLogLine("");
    Context.JointOffset = GetMeshPlacement(q);
    AddLogLine("Offset for J" + qs + " mesh: " +
               Triple(Context.JointOffset.X, Context.JointOffset.Y, Context.JointOffset.Z));
    Context.LinkedOffsets.clear();
    for (int32_t n : Context.LinkedMeshes) {
        Context.LinkedOffsets.push_back(GetMeshPlacement(n));
        const MeshPlacement& o = Context.LinkedOffsets.back();
        AddLogLine("Offset for S" + std::to_string(n) + " mesh: " + Triple(o.X, o.Y, o.Z));
    }
    AddLogLine("");

    // A pointer that gives the wad's first mesh is no joint mesh of this slot.
    if (jointOrdinal == 0) {
        AddLogLine("ERROR: the joint mesh J" + qs + " of slot " + SlotName(jointSlot) +
                       " points to no mesh of its own: it is passed over",
                   kError);
        return 0;
    }
    WadMesh* joint = MeshAt(jointOrdinal);
    if (!joint) return 0;
    // Resolved only after the joint mesh is found, and before the fit checks, which need the
    // ordinals.
    ResolveLinkedMeshes();
    if (!PlacedFits(*joint, Context.JointOffset, q, jointSlot)) return 0;
    for (size_t i = 0; i < Context.LinkedOrdinals.size(); ++i)
        if (Context.LinkedOrdinals[i] >= 0 &&
            !PlacedFits(Wad.Meshes[size_t(Context.LinkedOrdinals[i])], Context.LinkedOffsets[i],
                        Context.LinkedMeshes[i], Context.CurrentSlotId))
            return 0;

    IndentLog();
    const size_t jointCount = joint->Vertices.size();
    std::vector<bool> jointDone(jointCount, false);
    // Each round tries every unmatched joint vertex and keeps the single pair with the smallest
    // sum, the first in index order on ties. Marking both sides done means each joint vertex and
    // skin vertex is matched at most once.
    for (size_t r = 0; r < jointCount; ++r) {
        int32_t best = 1000;
        VertexMatch bestQuery, bestResult;
        for (size_t g = 0; g < jointCount; ++g) {
            if (jointDone[g]) continue;
            const WadVertex& v = joint->Vertices[g];
            VertexMatch query{q, jointOrdinal, int32_t(g), int16_t(v.X + Context.JointOffset.X),
                              int16_t(v.Y + Context.JointOffset.Y), int16_t(v.Z + Context.JointOffset.Z)};
            VertexMatch result;
            const int32_t w = FindNearestSkinVertex(query, result);
            if (w < best) {
                best = w;
                bestQuery = query;
                bestResult = result;
            }
        }
        // No unmatched joint vertex has an unused skin vertex within tolerance, so later rounds
        // could find nothing either.
        if (best == 1000) break;
        JointMatch match{int16_t(bestResult.MeshNumber), int16_t(bestResult.Vertex), int16_t(bestResult.MeshOrdinal),
                         int16_t(bestQuery.Vertex),      best,
                         bestResult.DX,                  bestResult.DY,
                         bestResult.DZ};
        Context.JointMatches.push_back(match);
        jointDone[size_t(bestQuery.Vertex)] = true;
        MarkUsed(bestResult.MeshOrdinal, bestResult.Vertex);
        AddLogLine("JointVertex[" + std::to_string(bestQuery.Vertex) + "] = " +
                   Triple(bestQuery.X, bestQuery.Y, bestQuery.Z));
        IndentLog();
        AddLogLine("MATCHES with S" + std::to_string(bestResult.MeshNumber) + ".Vertex[" +
                   std::to_string(bestResult.Vertex) + "] = " + Triple(bestResult.X, bestResult.Y, bestResult.Z));
        AddLogLine("Differences: " + Triple(bestResult.DX, bestResult.DY, bestResult.DZ));
        AddLogLine("Cumulative Difference = " + std::to_string(best));
        OutdentLog();
    }
    const auto matches = int32_t(Context.JointMatches.size());

    OutdentLog();
    AddLogLine("");
    if (matches > 0) AddLogLine("ALIGNMENT PHASE:");
    IndentLog();
    AddLogLine("");
    for (const JointMatch& m : Context.JointMatches) {
        // Exact matches and zero differences need no move.
        if (m.Difference <= 0 || m.Difference >= 1000 || (m.DX == 0 && m.DY == 0 && m.DZ == 0)) continue;
        WadMesh& skin = Wad.Meshes[size_t(m.SkinMeshOrdinal)];
        const std::string offsets = Triple(m.DX, m.DY, m.DZ);
        const std::string which =
            "[" + std::to_string(m.SkinVertex) + "] of S" + std::to_string(m.SkinMeshNumber) + " adding offsets: ";
        // Works on a copy so the vertex is written only when all three shifted axes fit 16 bits.
        WadVertex moved = skin.Vertices[size_t(m.SkinVertex)];
        if (!AddOffsets(moved, m.DX, m.DY, m.DZ)) {
            AddLogLine("ERROR: aligning Vertex" + which + offsets + " leaves 16 bits: the vertex is left", kError);
            continue;
        }
        AddLogLine("Align Vertex" + which + offsets);
        SetMeshChangeLevel(m.SkinMeshOrdinal, 1, Context.CurrentSlotId, m.SkinMeshNumber);
        ++Stats.JointsAligned;
        skin.Vertices[size_t(m.SkinVertex)] = moved;
        if (skin.NormalCount > 0 && size_t(m.SkinVertex) < skin.Normals.size()) {
            if (AddOffsets(skin.Normals[size_t(m.SkinVertex)], m.DX, m.DY, m.DZ))
                AddLogLine("\tAlign Normal" + which + offsets);
            else
                AddLogLine("ERROR: aligning Normal" + which + offsets + " leaves 16 bits: the normal is left", kError);
        }
    }
    AddLogLine("");
    OutdentLog();
    AddLogLine(GetUiText(240));
    AddLogLine("Mesh J" + qs + ": NVertices = " + std::to_string(jointCount));
    // Critical vertices are recorded only for a joint mesh of more than 128 vertices; every
    // matched joint vertex goes into JointCriticals.
    if (jointCount > 128) {
        for (const JointMatch& m : Context.JointMatches) AddCriticalVertex(JointCriticals, jointOrdinal, m.JointVertex, q);
    } else {
        AddLogLine("\t" + GetUiText(241));
    }
    AddLogLine("");
    // Only resolved meshes the current slot owns are checked; their matched skin vertices go into
    // SkinCriticals when the mesh has over 128 vertices.
    for (size_t i = 0; i < Context.LinkedMeshes.size(); ++i) {
        const int32_t n = Context.LinkedMeshes[i];
        if (!OwnsMesh(Context.CurrentMoveable, n) || Context.LinkedOrdinals[i] < 0) continue;
        const int32_t t = Context.LinkedOrdinals[i];
        const size_t count = Wad.Meshes[size_t(t)].Vertices.size();
        AddLogLine("Mesh S" + std::to_string(n) + ": NVertices = " + std::to_string(count));
        if (count > 128) {
            for (const JointMatch& m : Context.JointMatches)
                if (m.SkinMeshOrdinal == t) AddCriticalVertex(SkinCriticals, t, m.SkinVertex, m.SkinMeshNumber);
        } else {
            AddLogLine("\t" + GetUiText(241));
        }
    }
    // Fewer than 8 matches is logged as an error, but the count is still returned and counted.
    if (matches < 8) AddLogLine(GetUiText(242, std::to_string(matches), qs, slotName), kError);
    Stats.JointsElaborated += matches;
    // A sum of 0 counts as already correct; any other match counts as matched.
    for (const JointMatch& m : Context.JointMatches) (m.Difference == 0 ? Stats.JointsAlreadyCorrect : Stats.JointsMatched)++;
    return matches;
}

} // namespace tavrel
