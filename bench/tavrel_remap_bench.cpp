// The joint matching of the skin remapping: one joint mesh of 200 vertices against two linked skin
// meshes of 500 vertices each, with the used skin vertices looked up in a set beside the plain
// scan of their list (both give the same matches and log).
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/mesh/skin_remap.h"

#include <benchmark/benchmark.h>

namespace {

tavrel::WadRecord JointWad() {
    tavrel::WadRecord wad;
    wad.Moveables = {{8, 15, 0, 0, 0, -1}, {9, 15, 15, 0, 0, -1}};
    wad.MeshPointers.assign(30, 0);
    wad.MeshPointers[0] = 1;
    wad.MeshPointers[1] = 2;
    wad.MeshPointers[16] = 3;
    wad.Meshes.resize(4);
    // Skin vertices on a grid 20 units apart; every fifth of them has a joint vertex beside it.
    for (int m = 1; m <= 2; ++m)
        for (int i = 0; i < 500; ++i)
            wad.Meshes[size_t(m)].Vertices.push_back(
                {int16_t((i % 25) * 20), int16_t((i / 25) * 20), int16_t(m * 1000)});
    for (int k = 0; k < 200; ++k) {
        const tavrel::WadVertex& skin = wad.Meshes[size_t(1 + k % 2)].Vertices[size_t((k / 2) * 5)];
        wad.Meshes[3].Vertices.push_back({int16_t(skin.X + 1), int16_t(skin.Y + 2), skin.Z});
    }
    wad.MeshCount = 4;
    return wad;
}

void Match(benchmark::State& state, bool linear) {
    tavrel::StateScope scope;
    tavrel::ObjectsEnum slots;
    slots.Name = "object_types";
    for (int i = 0; i < 10; ++i) slots.Members.push_back("SLOT_" + std::to_string(i));
    scope.state().ObjectsEnums = {slots};
    const tavrel::WadRecord original = JointWad();
    int64_t matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tavrel::WadRecord wad = original;
        tavrel::SkinRemapper remap(wad, scope.state().ManualHair, scope.state().Placements);
        remap.LinearUsedScan = linear;
        remap.Options.Tolerance = 8;
        remap.Changes.assign(wad.Meshes.size(), {});
        remap.Context.CurrentSlotId = 8;
        remap.Context.LinkedMeshes = {0, 1};
        state.ResumeTiming();
        matches = remap.AnalyseJointMesh(9, 1);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}

void BM_JointMatchingUsedSet(benchmark::State& state) {
    Match(state, false);
}
void BM_JointMatchingLinearScan(benchmark::State& state) {
    Match(state, true);
}
BENCHMARK(BM_JointMatchingUsedSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JointMatchingLinearScan)->Unit(benchmark::kMillisecond);

} // namespace
