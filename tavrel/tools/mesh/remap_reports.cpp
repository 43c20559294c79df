/*
 * Builds the text reports and views of a wad's moveable meshes: a moveable's mesh numbers, the
 * placement table, vertex lists with their extremes, and the vertices counted as edge vertices.
 * IsShownMesh, through OwnMeshOrdinal, decides for both the numbers report and OwnMeshLines which
 * of a moveable's meshes count as real. Lines end in CR LF. Placed coordinates are summed in 64
 * bits and then wrapped to 32 bits with Wrap.
 */
#include "tavrel/tools/mesh/remap_reports.h"

#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/tools/mesh/skin_remap.h"
#include "tavrel/tools/wad/anim_views.h"

#include <algorithm>

namespace tavrel {

namespace {

std::string Pad4(int32_t v) {
    return PadNumber(v, 4, false);
}

// Placed values are 32-bit and wrap, as the placements themselves do, instead of overflowing.
int32_t Wrap(int64_t v) {
    // Keeps the low 32 bits: negating -2147483648 gives 2147483648, which wraps back to
    // -2147483648.
    return int32_t(uint32_t(uint64_t(v)));
}

// What the helper windows count as a real mesh: an ordinal other than 0, or mesh 1 of object
// slot 1, whose pointer rightly names the wad's first mesh. (The remapping run itself goes by
// the moveable's place in the list instead.)
bool IsShownMesh(const WadRecord& wad, int32_t moveable, int32_t n) {
    const int32_t own = OwnMeshOrdinal(wad, moveable, n);
    return own > 0 || (own == 0 && n == 1 && wad.Moveables[size_t(moveable)].ObjectId == 1);
}

} // namespace

std::string MeshNumbersReport(const WadRecord& wad, int32_t moveable) {
    // moveable is indexed here without a check, so it must be a valid index; OwnMeshLines checks
    // it itself.
    const WadMoveable& m = wad.Moveables[size_t(moveable)];
    const std::string rule(45, '-');
    std::string out = "WAD : " + GetFileName(wad.WadPath) + "\r\n";
    out += "SLOT: " + GetObjectSlotName(m.ObjectId) + "\r\n" + rule + "\r\n";
    for (int32_t i = 0; i < m.NumMeshes; ++i) {
        const int32_t ordinal = OwnMeshOrdinal(wad, moveable, i);
        out += "S" + std::to_string(i) + " mesh = ";
        // A mesh that is not shown prints as DUMMY MESH instead of its ordinal.
        out += IsShownMesh(wad, moveable, i) ? std::to_string(ordinal) + " (StrPix index)" : "DUMMY MESH";
        out += "\r\n";
    }
    return out + rule + "\r\n";
}

std::string MeshNumbersReportName(const WadRecord& wad, int32_t moveable) {
    return SafeFileName("StrPix_Indices_" + GetObjectSlotName(wad.Moveables[size_t(moveable)].ObjectId) +
                        "_" + GetBareFileName(wad.WadPath) + ".txt");
}

std::string PlacementReport(const MeshPlacementTable& table) {
    std::string out = "Remark: the Y coordinates have been inverted to be compatible with values you read in "
                      "MetaSequoia program (following the settings suggested from Zarnak tools)\r\n\r\n";
    // Exactly 15 placements are read, so the table must hold at least that many. The two extra
    // spaces line up the rows with one-digit numbers.
    for (int32_t i = 0; i < 15; ++i) {
        const MeshPlacement& p = table.Placements[size_t(i)];
        // Y is shown negated, through Wrap, so that the lowest 32-bit value does not overflow.
        out += "S" + std::to_string(i) + " and J" + std::to_string(i) + " meshes: " + (i < 10 ? "  " : "") +
               "x=" + Pad4(p.X) + "    y=" + Pad4(Wrap(-int64_t(p.Y))) + "    z=" + Pad4(p.Z) + "\r\n";
    }
    return out;
}

std::string PlacementReportName(const WadRecord& wad) {
    return SafeFileName("Offset_Table_" + GetBareFileName(wad.WadPath) + ".txt");
}

std::vector<MeshLine> OwnMeshLines(const WadRecord& wad, int32_t moveable) {
    std::vector<MeshLine> lines;
    // An out-of-range moveable gives no lines rather than an error.
    if (moveable < 0 || size_t(moveable) >= wad.Moveables.size()) return lines;
    for (int32_t j = 0; j < wad.Moveables[size_t(moveable)].NumMeshes; ++j) {
        const int32_t ordinal = OwnMeshOrdinal(wad, moveable, j);
        // Only shown meshes whose ordinal indexes wad.Meshes are listed, each labelled by its slot
        // in the moveable.
        if (IsShownMesh(wad, moveable, j) && ordinal >= 0 && size_t(ordinal) < wad.Meshes.size())
            lines.push_back({"S" + std::to_string(j), ordinal});
    }
    return lines;
}

VertexView BuildVertexView(const std::vector<WadVertex>& vertices, bool sortByY,
                           const std::optional<MeshPlacement>& placement, bool invertX, bool invertY,
                           bool invertZ) {
    VertexView view;
    const auto n = int32_t(vertices.size());
    if (sortByY) {
        std::vector<int32_t> keys;
        // The keys are negated along with Y, so the sort order follows the values as shown.
        for (const WadVertex& v : vertices) keys.push_back(invertY ? -int32_t(v.Y) : int32_t(v.Y));
        std::vector<int32_t> order = SortIndexLong(keys, n, true);
        // Only the first n entries of the sort result are taken.
        view.Order.assign(order.begin(), order.begin() + n);
    } else {
        for (int32_t i = 0; i < n; ++i) view.Order.push_back(i);
    }
    // Placed values are 32-bit; the extremes start from the first vertex shown.
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t k = 0; k < view.Order.size(); ++k) {
        const int32_t i = view.Order[k];
        const WadVertex& v = vertices[size_t(i)];
        int64_t c64[3] = {v.X, v.Y, v.Z};
        // The placement is added before any inversion: a Y of 10 placed by 5 and then inverted
        // shows -15.
        if (placement) {
            c64[0] += placement->X;
            c64[1] += placement->Y;
            c64[2] += placement->Z;
        }
        if (invertX) c64[0] = -c64[0];
        if (invertY) c64[1] = -c64[1];
        if (invertZ) c64[2] = -c64[2];
        const int32_t c[3] = {Wrap(c64[0]), Wrap(c64[1]), Wrap(c64[2])};
        for (int a = 0; a < 3; ++a) {
            // The first vertex shown seeds both extremes; an empty list leaves them at 0.
            lo[a] = k == 0 ? c[a] : std::min(lo[a], c[a]);
            hi[a] = k == 0 ? c[a] : std::max(hi[a], c[a]);
        }
        // The bracketed number is the vertex's own index, which differs from its line position
        // when the list is sorted.
        view.Lines.push_back("[" + PadNumber(i, 3, false) + "] X=" + Pad4(c[0]) + "     Y=" + Pad4(c[1]) +
                             "     Z=" + Pad4(c[2]));
    }
    // Labels the minimum line x1, y1, z1 and the maximum line x2, y2, z2.
    auto extremes = [](const int32_t* v, const char* digit) {
        return std::string("x") + digit + "= " + Pad4(v[0]) + "    y" + digit + "= " + Pad4(v[1]) + "    z" +
               digit + "= " + Pad4(v[2]);
    };
    view.MinLine = extremes(lo, "1");
    view.MaxLine = extremes(hi, "2");
    return view;
}

std::string VertexListFile(const VertexView& view, const std::string& meshText, const std::string& slotName) {
    const std::string rule(64, '-');
    std::string out = "Vertices of " + meshText + " mesh of " + slotName + "\r\n" + rule + "\r\n";
    for (const std::string& line : view.Lines) out += line + "\r\n";
    out += rule + "\r\n";
    out += "MIN: " + view.MinLine + "\r\n";
    out += "MAX: " + view.MaxLine + "\r\n";
    return out;
}

int32_t CountVertexUses(const WadMesh& mesh, int32_t vertex) {
    int32_t sum = 0;
    for (const WadPolygon& p : mesh.Polygons) {
        // A polygon of shape 9 counts each use twice and is the only kind whose fourth corner is
        // checked. For example, a vertex in two shape-9 polygons and one other polygon scores 2 +
        // 2 + 1 = 5.
        const int32_t weight = p.Shape == 9 ? 2 : 1;
        if (p.Shape == 9 && p.Corners[3] == vertex) sum += 2;
        for (int k = 0; k < 3; ++k)
            if (p.Corners[size_t(k)] == vertex) sum += weight;
    }
    return sum;
}

std::vector<int32_t> FindEdgeVertices(const WadMesh& mesh) {
    std::vector<int32_t> edge;
    // Five or fewer weighted uses make an edge vertex, so a vertex that no polygon uses (a score
    // of 0) is included too.
    for (int32_t v = 0; v < int32_t(mesh.Vertices.size()); ++v)
        if (CountVertexUses(mesh, v) <= 5) edge.push_back(v);
    return edge;
}

} // namespace tavrel
