#pragma once
// A synthesized character wad for the skin remapping's tests: the skin (slot 8, mesh 0 of 200
// vertices), its joints (slot 9), the scream head (slot 10), the ponytail (slot 30) and an extra
// head slot (17), with a skeleton of zero offsets so that stored and placed coordinates agree.
// Every joint vertex lies one unit beside a skin vertex, and the hair meshes hold their ring
// vertices in reverse order.
#include "tavrel/tools/mesh/skin_remap.h"
#include "tests/tavrel/tools/wad/wad_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace remap_testing {

// The object slot names the character wad's slots go by.
inline std::vector<std::string> CharacterSlotNames() {
    std::vector<std::string> names;
    for (int i = 0; i <= 31; ++i) names.push_back("SLOT_" + std::to_string(i));
    names[8] = "LARA_SKIN";
    names[9] = "LARA_SKIN_JOINTS";
    names[10] = "LARA_SCREAM";
    names[17] = "LARA_HEAD_X";
    names[30] = "HAIR";
    return names;
}

inline tavrel::WadMesh MakeMesh(const std::vector<tavrel::WadVertex>& vertices, bool lights = false) {
    tavrel::WadMesh mesh;
    mesh.Vertices = vertices;
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (lights)
            mesh.Lights.push_back(int16_t(1000 + i));
        else
            mesh.Normals.push_back({int16_t(i), 0, int16_t(-int(i))});
    }
    for (size_t i = 0; i + 3 < vertices.size(); i += 4) {
        tavrel::WadPolygon quad;
        quad.Shape = 9;
        quad.Corners = {int16_t(i), int16_t(i + 1), int16_t(i + 2), int16_t(i + 3)};
        quad.Texture = 7;
        mesh.Polygons.push_back(quad);
        tavrel::WadPolygon triangle;
        triangle.Shape = 8;
        triangle.Corners = {int16_t(i), int16_t(i + 2), int16_t(i + 3), 0};
        mesh.Polygons.push_back(triangle);
    }
    mesh.VertexCount = int16_t(mesh.Vertices.size());
    mesh.NormalCount = int16_t(lights ? -int(mesh.Lights.size()) : int(mesh.Normals.size()));
    mesh.PolygonCount = int16_t(mesh.Polygons.size());
    return mesh;
}

// Skin vertex i of mesh n: far apart from every other skin vertex.
inline tavrel::WadVertex SkinVertex(int n, int i) {
    return {int16_t(n * 700 + i * 3), int16_t(i * 2 - 10), int16_t(n * 10 - i)};
}

struct CharacterWad {
    wad_testing::WadBuilder b;
    std::vector<std::vector<tavrel::WadVertex>> Skin = std::vector<std::vector<tavrel::WadVertex>>(15);

    // Appends the meshes of one moveable; a mesh without vertices is a dummy (its pointer repeats
    // the previous one).
    void AddSlot(int32_t slot, const std::vector<tavrel::WadMesh>& meshes) {
        tavrel::WadMoveable m;
        m.ObjectId = slot;
        m.NumMeshes = int16_t(meshes.size());
        m.MeshPointerIndex = int16_t(b.MeshPointers.size());
        for (const tavrel::WadMesh& mesh : meshes) {
            if (mesh.Vertices.empty())
                b.MeshPointers.push_back(b.MeshPointers.back());
            else
                b.MeshPointers.push_back(int32_t(b.AddMesh(mesh)));
        }
        b.Moveables.push_back(m);
    }

    // The joint vertices of joint mesh q: five of each linked skin mesh, one unit off in x.
    std::vector<tavrel::WadVertex> JointVertices(int a, int c) const {
        std::vector<tavrel::WadVertex> out;
        for (int mesh : {a, c}) {
            const int first = mesh == 0 ? 150 + (a + c) * 2 : 0;
            for (int i = first; i < first + 5; ++i) {
                tavrel::WadVertex v = Skin[size_t(mesh)][size_t(i)];
                v.X = int16_t(v.X + 1);
                out.push_back(v);
            }
        }
        return out;
    }

    CharacterWad() {
        b.MeshPointers.push_back(0);
        b.AddMesh(MakeMesh({{0, 0, 0}})); // the wad's first mesh
        b.MeshTreeWords.assign(14 * 4, 0);
        for (int n = 0; n < 15; ++n)
            for (int i = 0; i < (n == 0 ? 200 : n == 14 ? 45 : 12); ++i) Skin[size_t(n)].push_back(SkinVertex(n, i));
        // The hair hole of the adult head lies at the standard places, at indices 41-44.
        Skin[14][41] = {11, -247, -36};
        Skin[14][42] = {-15, -247, -36};
        Skin[14][43] = {12, -265, -55};
        Skin[14][44] = {-15, -265, -55};
        std::vector<tavrel::WadMesh> skin;
        for (int n = 0; n < 15; ++n) skin.push_back(MakeMesh(Skin[size_t(n)], n == 3));
        AddSlot(8, skin);
        const int links[15][2] = {{0, 0},  {0, 1},  {1, 2},  {2, 3},   {0, 4},  {4, 5},   {5, 6}, {0, 7},
                                  {7, 8},  {8, 9},  {9, 10}, {7, 11},  {11, 12}, {12, 13}, {7, 14}};
        std::vector<tavrel::WadMesh> joints;
        for (int q = 0; q < 15; ++q) joints.push_back(MakeMesh(JointVertices(links[q][0], links[q][1])));
        AddSlot(9, joints);
        std::vector<tavrel::WadMesh> heads(15);
        heads[14] = MakeMesh(Skin[14]);
        AddSlot(10, heads);
        std::vector<tavrel::WadMesh> hair;
        for (int i = 0; i < 6; ++i) {
            // Ring vertices fitting patterns 7 down to 0 (3 down to 0 in the last mesh).
            std::vector<tavrel::WadVertex> ring;
            for (int p = (i == 5 ? 3 : 7); p >= 0; --p) {
                const tavrel::HairPattern& pattern = tavrel::kHairMeshPatterns[size_t(p)];
                ring.push_back({int16_t(pattern.SX * 5), int16_t(-pattern.SY * 5), int16_t(pattern.SZ * 4)});
            }
            hair.push_back(MakeMesh(ring));
        }
        AddSlot(30, hair);
        AddSlot(17, heads);
    }
};

} // namespace remap_testing
