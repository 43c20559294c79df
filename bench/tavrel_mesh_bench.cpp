// DXF mesh files: the reader of a 100,000-face export beside a plain split of the same file into
// lines, and the texture restorer's pairing of a 20,000-face edited mesh with its export (a tenth
// of the faces moved, both passes) beside the reading of the two files.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "tavrel/tools/mesh/dxf_mesh.h"
#include "tavrel/tools/mesh/dxf_restore.h"
#include "tests/tavrel/tools/mesh/dxf_builder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace dxf_testing;

// Faces on a grid of corners with two decimals, within the hundredths' range; every fifth face a
// triangle. `moved` faces (every tenth when set) have two corners pushed aside.
std::vector<FaceShape> GridFaces(int count, bool metaOrder, bool moveSome) {
    std::vector<FaceShape> faces;
    faces.reserve(static_cast<size_t>(count));
    std::mt19937 random(115);
    std::uniform_int_distribution<int> cell(-29000, 29000);
    for (int i = 0; i < count; ++i) {
        const double x = cell(random) / 100.0, y = cell(random) / 100.0, z = cell(random) / 100.0;
        Point p[4] = {{x, y, z}, {x + 1.25, y, z}, {x + 1.25, y + 0.5, z - 0.75}, {x, y + 0.5, z - 0.75}};
        if (i % 5 == 0) p[3] = p[2];
        if (moveSome && i % 10 == 3) p[0][0] += 0.31, p[1][1] += 0.47;
        const std::string layer = "TEXTUR_" + std::to_string(i % 300) + "_1_0";
        // The mesh editor writes the corners one place on (B, C, D, A; a triangle B, C, A, A).
        if (!metaOrder)
            faces.push_back(Quad(layer, p[0], p[1], p[2], p[3]));
        else if (i % 5 == 0)
            faces.push_back(Quad("obj1", p[1], p[2], p[0], p[0]));
        else
            faces.push_back(Quad("obj1", p[1], p[2], p[3], p[0]));
    }
    return faces;
}

struct Files {
    std::string folder;
    std::string big, strPix, meta;
    Files() {
        folder = (fs::temp_directory_path() / ("mesh_bench_" + std::to_string(getpid()))).string();
        fs::create_directories(folder);
        std::vector<std::string> layers;
        for (int i = 0; i < 300; ++i) layers.push_back("TEXTUR_" + std::to_string(i) + "_1_0");
        big = Write("big.dxf", StrPixDxf(layers, GridFaces(100000, false, false)));
        strPix = Write("strpix.dxf", StrPixDxf(layers, GridFaces(20000, false, false)));
        meta = Write("meta.dxf", MetaDxf(GridFaces(20000, true, true)));
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string Write(const char* name, const std::string& text) const {
        const std::string path = folder + "/" + name;
        if (!platform::WriteFileAtomic(path, text)) std::abort();
        return path;
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_ReadDxfFile100k(benchmark::State& state) {
    const std::string& path = TheFiles().big;
    for (auto _ : state) {
        tavrel::DxfMesh mesh;
        if (!tavrel::ReadDxfFile(path, mesh, false, {})) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh.Faces.data());
    }
}
BENCHMARK(BM_ReadDxfFile100k)->Unit(benchmark::kMillisecond);

// The standard: the file read and walked line by line, nothing more.
void BM_PlainLineSplit100k(benchmark::State& state) {
    const std::string& path = TheFiles().big;
    for (auto _ : state) {
        std::string bytes;
        if (!platform::ReadFileBytes(path, bytes)) state.SkipWithError("read failed");
        size_t lines = 0, length = 0;
        size_t at = 0;
        while (at < bytes.size()) {
            size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            const std::string_view line(bytes.data() + at, end - at);
            length += line.size();
            ++lines;
            at = end + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_PlainLineSplit100k)->Unit(benchmark::kMillisecond);

void BM_ReadTwoFiles20k(benchmark::State& state) {
    for (auto _ : state) {
        tavrel::DxfMesh strPix, meta;
        tavrel::ReadDxfFile(TheFiles().strPix, strPix, false, {});
        tavrel::ReadDxfFile(TheFiles().meta, meta, true, {});
        benchmark::DoNotOptimize(meta.Faces.data());
    }
}
BENCHMARK(BM_ReadTwoFiles20k)->Unit(benchmark::kMillisecond);

// The restorer's work on copies of the two meshes: both passes, the layer list.
void BM_PairFaces20k(benchmark::State& state) {
    tavrel::DxfMesh strPix, meta;
    tavrel::ReadDxfFile(TheFiles().strPix, strPix, false, {});
    tavrel::ReadDxfFile(TheFiles().meta, meta, true, {});
    tavrel::PairingCounts counts;
    for (auto _ : state) {
        tavrel::DxfMesh m = meta, s = strPix;
        counts = tavrel::PairFaces(m, s, nullptr, true);
        tavrel::RebuildLayerList(m);
        benchmark::DoNotOptimize(m.Layers.data());
    }
    state.counters["exact"] = counts.Exact;
    state.counters["unsure"] = counts.Unsure;
}
BENCHMARK(BM_PairFaces20k)->Unit(benchmark::kMillisecond);

} // namespace
