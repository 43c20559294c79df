#pragma once
// What the skin remapping's helper windows show of the loaded wad: the mesh numbers of a slot,
// the skeleton placement table, the vertex list of one mesh with its extremes, and the count of
// faces that use each vertex. Plain texts; the windows write and open them.
#include "tavrel/frame/remap_records.h"
#include "tavrel/frame/wad_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// The report of the mesh numbers of the moveable at `moveable` and its file name (a plain name
// of the program's Temp_Files folder).
std::string MeshNumbersReport(const WadRecord& wad, int32_t moveable);
std::string MeshNumbersReportName(const WadRecord& wad, int32_t moveable);
// The placement table, Y negated as the outside mesh editor shows it, and its file name.
std::string PlacementReport(const MeshPlacementTable& table);
std::string PlacementReportName(const WadRecord& wad);

// The meshes of a moveable that are its own, as "S<n>" with their ordinals.
struct MeshLine {
    std::string Text;
    int32_t Ordinal = 0;
};
std::vector<MeshLine> OwnMeshLines(const WadRecord& wad, int32_t moveable);

// The vertex list as shown: lines in the chosen order (with the vertex index of each) and the
// minimum and maximum lines. Without a placement the coordinates are shown as stored.
struct VertexView {
    std::vector<std::string> Lines;
    std::vector<int32_t> Order;
    std::string MinLine, MaxLine;
};
VertexView BuildVertexView(const std::vector<WadVertex>& vertices, bool sortByY,
                           const std::optional<MeshPlacement>& placement, bool invertX, bool invertY, bool invertZ);
// The exported list of `view` for mesh `meshText` of slot `slotName`.
std::string VertexListFile(const VertexView& view, const std::string& meshText, const std::string& slotName);

// Corners of the mesh's faces that are the vertex: 1 in a triangle, 2 in a quad.
int32_t CountVertexUses(const WadMesh& mesh, int32_t vertex);
// The vertices used 5 times or less, in index order: those on the open edges of the mesh.
std::vector<int32_t> FindEdgeVertices(const WadMesh& mesh);

} // namespace tavrel
