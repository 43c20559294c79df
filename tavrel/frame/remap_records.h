#pragma once
// The skin remapping's records that outlive its windows: the hand-picked hair-hole vertices and
// the skeleton placement of the character's meshes, both kept for the life of the program.
#include <array>
#include <cstdint>

namespace tavrel {

struct HairPair {
    int32_t GameVertex = 0; // the hair-hole vertex index the game expects
    int32_t HeadVertex = 0; // the vertex of the user's head mesh that stands for it
};

struct ManualHairSettings {
    int32_t HairType = 0; // 0 adult (one hole of 4 vertices), 1 young (two holes, 8 vertices)
    bool ManualHairSet = false;
    int32_t PairCount = 0;
    std::array<HairPair, 9> HairPairs{};
};

struct MeshPlacement {
    int32_t X = 0, Y = 0, Z = 0;
    bool operator==(const MeshPlacement&) const = default;
};

// Index = mesh number 0-14 of the character: the mesh's position in the skeleton.
struct MeshPlacementTable {
    int32_t PlacementCount = 0;
    std::array<MeshPlacement, 15> Placements{};
};

} // namespace tavrel
