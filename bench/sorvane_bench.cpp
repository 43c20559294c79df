// A full texture map of 256 x 16,384 pixels: read, regridded with its project, written back.
#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "sorvane/conversion.h"
#include "sorvane/formats/tga_reader.h"
#include "sorvane/formats/tga_writer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The map is 256 pixels wide and 16,384 tall, 4,194,304 pixels in all, and NoiseMap sets each of
// them once.
constexpr int kWidth = 256;
constexpr int kHeight = 16384;

sorvane::CBitmap NoiseMap() {
    sorvane::CBitmap map(kWidth, kHeight);
    uint32_t v = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Each pixel advances a 32-bit linear congruential state that wraps on overflow. Bits
            // 8 to 31 are kept as a 24-bit colour, so the fixed seed gives the same map on every
            // run.
            v = v * 1664525u + 1013904223u;
            map.SetPixel(x, y, (v >> 8) & 0xFFFFFF);
        }
    return map;
}

// A project whose 1,023 tail infos use 32 x 32 textures of a 128-aligned map.
std::string Project(const std::string& mapName) {
    platform::BinaryWriter w;
    w.Fixed("PROJFILE", 8);
    w.U32(50);
    w.Bytes("room data ");
    w.Bytes(mapName);
    w.U8(' ');
    w.U32(1023);
    for (int i = 0; i < 1023; ++i) {
        // Entry i sits at x 32 for even i and x 160 for odd i, and at y 64 plus 128 times (i/2
        // modulo 256). Entry 5, for example, gives x 160 and y 2*128+64 = 320.
        w.U8(static_cast<uint8_t>((i % 2) * 128 + 32));
        w.I16(static_cast<int16_t>((i / 2 % 256) * 128 + 64));
        w.U16(0);
        w.U8(31);
        w.U8(0);
        w.U8(31);
    }
    w.Bytes("C:\\wads\\level.was ");
    return w.Take();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Fixture {
    fs::path dir;
    std::string tga;
    std::string project;
    Fixture() {
        std::string tmpl = (fs::temp_directory_path() / "sorvane_bench_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place to make a new unique folder; if that fails the
        // benchmark cannot run and aborts.
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        std::string error;
        // The TGA bytes and the project are built once here, and Reset only copies them to disk.
        if (!sorvane::SaveTGA::EncodeTGA(NoiseMap(), false, tga, error)) std::abort();
        project = Project("C:\\TRLE\\maps\\level.tga");
    }
    ~Fixture() { fs::remove_all(dir); }
    void Reset() const {
        // Everything in the folder is deleted before the two inputs are rewritten, so files a
        // previous iteration saved beside them do not carry over.
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        WriteFile(dir / "level.tga", tga);
        WriteFile(dir / "level.prj", project);
    }
};

void BM_LoadMap(benchmark::State& state) {
    Fixture f;
    // One Reset is enough because loading only reads the file.
    f.Reset();
    const std::string path = (f.dir / "level.tga").string();
    for (auto _ : state) {
        sorvane::LoadTGA reader;
        std::string error;
        if (!reader.Load(path, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(reader.Bitmap());
    }
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

// Loading the project and its map, converting 128 to 64 and saving map and project.
void BM_LoadConvertSave(benchmark::State& state) {
    Fixture f;
    platform::FakeUi ui;
    for (auto _ : state) {
        // The reset and the dialog answers stay outside the measured time.
        state.PauseTiming();
        f.Reset();
        // The project names a map on a drive that does not exist here: the user picks it.
        ui.fileAnswers = {(f.dir / "level.prj").string(), (f.dir / "level.tga").string()};
        ui.shown.clear();
        state.ResumeTiming();
        // A fresh state each iteration keeps a loaded project from carrying over. ConvertProject
        // runs only if LoadProject succeeds.
        sorvane::SorvaneState s;
        sorvane::SilentRunView view;
        sorvane::ConversionRequest request;
        request.sourceAlignment = 128;
        request.targetAlignment = 64;
        if (!sorvane::LoadProject(s) || !sorvane::ConvertProject(s, request, view)) {
            state.SkipWithError("the conversion failed");
        }
    }
}
BENCHMARK(BM_LoadConvertSave)->Unit(benchmark::kMillisecond);

void BM_SaveMap(benchmark::State& state) {
    // The map is built once outside the loop, so only encoding is timed; the encoder's result and
    // error are not checked.
    const sorvane::CBitmap map = NoiseMap();
    for (auto _ : state) {
        std::string bytes, error;
        sorvane::SaveTGA::EncodeTGA(map, false, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond);

} // namespace
