// The hair stages: the hole of the head mesh put at the game's vertex indices (and, on request,
// positions), then the ring vertices of the six ponytail meshes put at indices 0-7.
#include "tavrel/tools/mesh/skin_remap.h"

#include <cstdlib>

namespace tavrel {

namespace {

// Positions in 64 bits: a head offset read from the file may lie anywhere in 32 bits.
struct HairHoleTarget {
    // The game's hair-hole vertex index that the head vertex found for this target must be moved
    // to.
    int32_t Vertex = 0;
    // X, Y and Z start as the wanted placed position from the table, or from the manual choice.
    // DX, DY and DZ are the target minus the best head vertex's placed position, which is the
    // shift alignment adds.
    int64_t X = 0, Y = 0, Z = 0, DX = 0, DY = 0, DZ = 0;
    // The summed absolute difference of the best match so far; 1000 means nothing matched yet.
    int64_t Difference = 1000;
    // Index of the head vertex chosen for this target; -1 while none.
    int32_t Matched = -1;
};

// Formats a triple for the log, e.g. Triple(1, -2, 3) gives "{1, -2, 3}".
std::string Triple(int64_t x, int64_t y, int64_t z) {
    return "{" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "}";
}

} // namespace

// For each target, finds the nearest head vertex within tolerance and optionally shifts it onto
// the target. It then swaps that vertex into the target's game index, doing this for the skin head
// and, on request, the scream head, and finally runs the ponytail stage.
void SkinRemapper::RemapHairHole() {
    // Any hair type after the first is young and uses the young rows of the table.
    const bool young = Options.HairTypeIndex > 0;
    AddLogLine("************************ ANALYSE FOR " + Options.HairTypeText + " **********************");
    // Each head vertex gets the mesh-14 placement added, so it is compared in the same placed
    // space as the table positions.
    const MeshPlacement head = GetMeshPlacement(14);
    AddLogLine("Head Skin offset: " + Triple(head.X, head.Y, head.Z));
    std::vector<HairHoleTarget> targets;
    // Adult takes table rows 0-3 (4 targets); young takes rows 4-11 (8 targets).
    for (size_t i = young ? 4 : 0; i < (young ? 12u : 4u); ++i) {
        const HairHoleVertex& row = kStandardHairHoles[i];
        HairHoleTarget t;
        t.Vertex = row.Vertex;
        t.X = row.X;
        t.Y = row.Y;
        t.Z = row.Z;
        targets.push_back(t);
    }
    // Undone by the OutdentLog at the end, after RemapHairMeshes has logged inside this indent.
    IndentLog();

    std::vector<int32_t> heads; // moveables whose mesh 14 is treated
    if (Options.SkinMoveable >= 0)
        heads.push_back(Options.SkinMoveable);
    else
        AddLogLine("ERROR: no slot has been selected for Lara's skin: its head hole is not remapped", kError);
    if (Options.RemapScream) {
        if (Options.ScreamMoveable >= 0)
            heads.push_back(Options.ScreamMoveable);
        else
            AddLogLine("ERROR: no slot has been selected for LARA_SCREAM: its head hole is not remapped", kError);
    }
    // The same targets serve every head, so statistics grow per head; young with skin and scream
    // adds 16 to HairElaborated.
    for (size_t s = 0; s < heads.size(); ++s) {
        const int32_t slot = Wad.Moveables[size_t(heads[s])].ObjectId;
        const std::string slotName = SlotName(slot);
        Stats.HairElaborated += int32_t(targets.size());
        AddLogLine("====================== REMAP HOLE HAIR FOR SLOT " + slotName + " ====================");
        // MeshAt logs an error and gives nullptr when the ordinal names no mesh; that head is then
        // passed over.
        const int32_t h = OwnOrdinal(heads[s], 14);
        WadMesh* mesh = MeshAt(h);
        if (!mesh) continue;
        const auto vertexCount = int32_t(mesh->Vertices.size());
        // The manual choice names vertices of the skin slot's head; the targets so moved stay
        // moved for the scream head.
        if (s == 0 && Options.SkinMoveable >= 0 && heads[0] == Options.SkinMoveable && Hair.ManualHairSet) {
            for (HairHoleTarget& t : targets) {
                const HairPair* pair = nullptr;
                // The search is bounded by both PairCount and the vector's size; the first pair
                // naming this game vertex is used.
                for (int32_t k = 0; k < Hair.PairCount && k < int32_t(Hair.HairPairs.size()); ++k)
                    if (Hair.HairPairs[size_t(k)].GameVertex == t.Vertex) {
                        pair = &Hair.HairPairs[size_t(k)];
                        break;
                    }
                if (!pair) {
                    AddLogLine("ERROR: cann't locate in manual hair setting the vertex to couple with Vertex[" +
                                   std::to_string(t.Vertex) + "]",
                               kError);
                    continue;
                }
                // The chosen head vertex is checked against this head's vertex count before it is
                // indexed.
                if (pair->HeadVertex < 0 || pair->HeadVertex >= vertexCount) {
                    AddLogLine("ERROR: the head vertex " + std::to_string(pair->HeadVertex) +
                                   " chosen for Vertex[" + std::to_string(t.Vertex) + "] is not in the head mesh of " +
                                   std::to_string(vertexCount) + " vertices",
                               kError);
                    continue;
                }
                const WadVertex& v = mesh->Vertices[size_t(pair->HeadVertex)];
                t.X = int64_t(v.X) + head.X;
                t.Y = int64_t(v.Y) + head.Y;
                t.Z = int64_t(v.Z) + head.Z;
            }
        }
        for (size_t j = 0; j < targets.size(); ++j) {
            HairHoleTarget& t = targets[j];
            // The reset is needed because targets are reused across heads and would otherwise keep
            // the last head's match.
            t.Difference = 1000;
            t.Matched = -1;
            const std::string label = young ? "H" + std::string(1, char(39 + j)) : "H0";
            AddLogLine("Looking for " + label + "->Vertex[" + std::to_string(t.Vertex) + "] = " + Triple(t.X, t.Y, t.Z));
            IndentLog();
            int64_t px = 0, py = 0, pz = 0;
            // Manhattan distance, taken only when strictly below tolerance and below the best so
            // far; ties keep the lower index. With tolerance 8, target {10, 0, 0} and a vertex at
            // {13, -2, 1}, the sum is 6 and DX, DY, DZ are -3, 2, -1.
            for (int32_t k = 0; k < vertexCount; ++k) {
                const WadVertex& v = mesh->Vertices[size_t(k)];
                const int64_t x = int64_t(v.X) + head.X, y = int64_t(v.Y) + head.Y, z = int64_t(v.Z) + head.Z;
                const int64_t sum = std::abs(t.X - x) + std::abs(t.Y - y) + std::abs(t.Z - z);
                if (sum < Options.Tolerance && sum < t.Difference) {
                    t.DX = t.X - x;
                    t.DY = t.Y - y;
                    t.DZ = t.Z - z;
                    t.Difference = sum;
                    t.Matched = k;
                    px = x;
                    py = y;
                    pz = z;
                }
            }
            // This and the indent above are both undone by the two OutdentLog calls that end the
            // target.
            IndentLog();
            if (t.Difference == 1000) {
                AddLogLine("ERROR cann't find matching for head/hair vertex " + label + " for vertex[" +
                               std::to_string(t.Vertex) + "]",
                           kError);
                AddLogLine("DON'T MATCH");
            } else {
                AddLogLine("MATCHES WITH Vertex[" + std::to_string(t.Matched) + "] = " + Triple(px, py, pz) +
                           " Cumulative Difference=" + std::to_string(t.Difference));
                if (t.Difference == 0) ++Stats.HairAlreadyCorrect;
            }
            // In debug mode the match is only logged; the mesh is left as it was.
            if (t.Matched >= 0 && !Options.DebugMode) {
                // Moving the vertex by the differences puts it exactly on the target. AddOffsets
                // refuses a result outside 16 bits, and the normal at the same index gets the same
                // offsets only when normals exist.
                if (t.Difference > 0 && Options.AlignHair) {
                    const std::string offsets = Triple(t.DX, t.DY, t.DZ);
                    WadVertex& v = mesh->Vertices[size_t(t.Matched)];
                    if (!AddOffsets(v, t.DX, t.DY, t.DZ)) {
                        AddLogLine("ERROR: aligning Vertex[" + std::to_string(t.Matched) + "] adding Offsets = " +
                                       offsets + " leaves 16 bits: the vertex is left",
                                   kError);
                    } else {
                        SetMeshChangeLevel(h, 1, slot, 14);
                        ++Stats.HairAligned;
                        AddLogLine("Align Vertex[" + std::to_string(t.Matched) + "] adding Offsets = " + offsets);
                        if (mesh->NormalCount > 0 && size_t(t.Matched) < mesh->Normals.size() &&
                            AddOffsets(mesh->Normals[size_t(t.Matched)], t.DX, t.DY, t.DZ))
                            AddLogLine("\tAlign Normal[" + std::to_string(t.Matched) + "] adding Offsets = " + offsets);
                    }
                }
                // Swapping puts the match at the game index, and the vertex that stood there takes
                // the match's old index. Later targets search the mesh as swapped.
                if (t.Matched == t.Vertex) {
                    AddLogLine("Already in correct position");
                    ++Stats.HairAlreadyCorrect;
                } else {
                    AddLogLine("Swap position of vertices: [" + std::to_string(t.Vertex) + "] <-> [" +
                               std::to_string(t.Matched) + "]");
                    SwapMeshVertices(*mesh, t.Matched, t.Vertex);
                    SetMeshChangeLevel(h, 2, slot, 14);
                    ++Stats.HairRemapped;
                }
            }
            OutdentLog();
            OutdentLog();
        }
    }
    RemapHairMeshes();
    OutdentLog();
}

// For each ring position p (0-7, or 0-3 in S5) of the six hair meshes, every vertex that fits
// pattern p is swapped into index p.
void SkinRemapper::RemapHairMeshes() {
    if (Options.HairMoveable < 0) {
        AddLogLine("ERROR: no slot has been selected for the hair: the hair meshes are not remapped", kError);
        return;
    }
    const WadMoveable& hair = Wad.Moveables[size_t(Options.HairMoveable)];
    const std::string slotName = SlotName(hair.ObjectId);
    AddLogLine("-------------------- REMAP VERTICES OF HAIR IN " + slotName + " SLOT --------------------------------");
    // More than six meshes is only logged, and the first six are still treated; fewer stops the
    // stage.
    if (hair.NumMeshes != 6) {
        AddLogLine("ERROR: the slot " + slotName + " with ponytail has NOT six meshes", kError);
        if (hair.NumMeshes < 6) {
            AddLogLine("ERROR: aborted remapping of hair meshes because the number of meshes is irregular", kError);
            return;
        }
    }
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t ordinal = OwnOrdinal(Options.HairMoveable, i);
        // Ordinal 0 counts as missing because a pointer to the wad's first mesh names no own mesh;
        // -1 falls to MeshAt's error.
        if (ordinal == 0) {
            AddLogLine("ERROR: missing mesh S" + std::to_string(i) + " in slot " + slotName + " used for hair", kError);
            return;
        }
        WadMesh* mesh = MeshAt(ordinal);
        if (!mesh) return;
        AddLogLine("---------------- MESH S" + std::to_string(i) + " ---------------");
        IndentLog();
        const auto count = int32_t(mesh->Vertices.size());
        for (int32_t p = 0; p < (i == 5 ? 4 : 8); ++p) {
            ++Stats.HairElaborated;
            AddLogLine("Looking for Vertex[" + std::to_string(p) + "] for mesh S" + std::to_string(i));
            // Every vertex is scanned, not just the first fit, so several fitting vertices are
            // each swapped into p in turn.
            for (int32_t v = 0; v < count; ++v) {
                // A copy, so the log shows the values the vertex had before the swap.
                const WadVertex vertex = mesh->Vertices[size_t(v)];
                if (!FitsHairPattern(vertex, p)) continue;
                if (v == p) {
                    AddLogLine("\tALREADY IN CORRECT POSITION");
                    ++Stats.HairAlreadyInOrder;
                    continue;
                }
                IndentLog();
                AddLogLine("FOUND IN BAD POSITION: Vertex[" + std::to_string(v) + "] = " +
                           Triple(vertex.X, vertex.Y, vertex.Z));
                AddLogLine("\tSwap position of vertices: HairVertex[" + std::to_string(v) + "] <-> Vertex[" +
                           std::to_string(p) + "]");
                SwapMeshVertices(*mesh, v, p);
                SetMeshChangeLevel(ordinal, 2, hair.ObjectId, i);
                ++Stats.HairRemapped;
                OutdentLog();
            }
        }
        OutdentLog();
    }
}

} // namespace tavrel
