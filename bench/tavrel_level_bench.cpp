// The cabinet's level work on a synthesized level of 30 MB of texture maps and samples and
// 10 MB of geometry in 200 rooms: the load (geometry inflated and walked) and the save into
// memory (the bytes the atomic write gets), beside zlib alone inflating the same geometry and
// deflating it again at its default level.
#include "platform/fake_ui.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/tools/level/tr4_file.h"
#include "tests/tavrel/tools/level/tr4_builder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

struct BenchLevel {
    level_testing::BuiltLevel built;
    std::string compressed;

    BenchLevel() {
        level_testing::GeometryShape geometry;
        geometry.noisy = true;
        geometry.rooms = 200;
        geometry.roomData = 16000;
        geometry.sectorRows = 40;
        geometry.sectorColumns = 40;
        geometry.portals = 8;
        geometry.lights = 40;
        geometry.statics = 40;
        geometry.arrayCount = 1000;
        level_testing::LevelShape level;
        level.mapSizes = {8 << 20, 8 << 20, 4 << 20};
        level.samples = 400;
        level.sampleSize = 25000; // 10 MB of samples
        built = level_testing::BuildLevel(level, geometry);
        // The compressed block runs from its start to the sample count.
        for (const auto& section : built.sections)
            if (section.name == "sample count")
                compressed = built.file.substr(built.geometryStart, section.offset - built.geometryStart);
    }
};

const BenchLevel& Level() {
    static const BenchLevel level;
    return level;
}

void SetSizes(benchmark::State& state) {
    state.counters["file_MB"] = static_cast<double>(Level().built.file.size()) / (1 << 20);
    state.counters["geometry_MB"] = static_cast<double>(Level().built.plainGeometry.size()) / (1 << 20);
}

void BM_LoadAndSaveLevel(benchmark::State& state) {
    platform::FakeUi ui;
    const std::string& file = Level().built.file;
    for (auto _ : state) {
        tavrel::Tr4Io io;
        io.ProgressTotal = static_cast<int64_t>(file.size());
        tavrel::Tr4Level level;
        std::string error;
        platform::BinaryReader reader(file);
        if (!tavrel::LoadTr4File(reader, level, io, error)) state.SkipWithError("load failed");
        tavrel::QVHeaderImage qv;
        tavrel::ReadQVHeaderFromBytes(file, qv);
        platform::BinaryWriter cabinet;
        cabinet.Bytes(std::string(276, ' '));
        if (!tavrel::SaveTr4File(level, cabinet, io, error)) state.SkipWithError("save failed");
        std::string block;
        tavrel::MakeQVHeaderBlock(qv.Words, qv.WordCount - 2, block, error);
        cabinet.Bytes(block);
        benchmark::DoNotOptimize(cabinet.Data().data());
    }
    SetSizes(state);
}

void BM_ZlibInflateAndDeflateGeometry(benchmark::State& state) {
    const std::string& compressed = Level().compressed;
    const size_t plainSize = Level().built.plainGeometry.size();
    for (auto _ : state) {
        std::string plain(plainSize, '\0');
        uLongf size = static_cast<uLongf>(plain.size());
        uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                   reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size()));
        std::string again(compressBound(size), '\0');
        uLongf againSize = static_cast<uLongf>(again.size());
        compress2(reinterpret_cast<Bytef*>(again.data()), &againSize,
                  reinterpret_cast<const Bytef*>(plain.data()), size, Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(again.data());
    }
    SetSizes(state);
}

BENCHMARK(BM_LoadAndSaveLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateAndDeflateGeometry)->Unit(benchmark::kMillisecond);

} // namespace
