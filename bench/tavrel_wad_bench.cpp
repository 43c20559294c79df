// The animation watcher's search of one animation in every wad of a folder, against a plain
// read of the same files: 200 synthesized wads of 2 MB each (texture map and mesh data make up
// most of a real wad), with a player slot of 200 animations and its commands.
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shared/file_ops.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/anim_views.h"
#include "tests/tavrel/tools/wad/wad_builder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The number of wads written into the folder, wad0.wad to wad199.wad.
constexpr int kWads = 200;

// A temporary folder of kWads synthesized wads, made once through Folder() and removed when that
// static is destroyed at exit. mkdtemp gives the folder a unique name; if it fails, the process
// aborts.
class WadFolder {
  public:
    WadFolder() {
        std::string pattern = (fs::temp_directory_path() / "tavrel_wad_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        wad_testing::WadBuilder b;
        b.TextureSampleCount = 3000;
        b.TextureMap = std::string(1536 * 1024, '\x40');
        b.MeshData = std::string(400 * 1024, '\x01');
        b.MeshPointers = std::vector<int32_t>(300, 0);
        // Slot 0 gets 200 identical animations made by Anim(0, 30, 2, 0), each with the same
        // commands; slot 1 gets 40 default ones.
        std::vector<tavrel::WadAnimation> animations(200, wad_testing::WadBuilder::Anim(0, 30, 2, 0));
        b.AddSlot(0, animations, 15, 0);
        for (int32_t a = 0; a < 200; ++a) b.SetCommands(a, 2, {5, 10, 300, 6, 12, 40});
        b.AddSlot(1, std::vector<tavrel::WadAnimation>(40, wad_testing::WadBuilder::Anim()));
        b.KeyframeWords = std::vector<int16_t>(40000, 3);
        for (int k = 0; k < kWads; ++k) {
            // The wad's index k becomes the Speed of entry 17 of the builder's Animations before
            // each Build, so wad0.wad has Speed 0 there.
            b.Animations[17].Speed = k; // each wad differs a little from the main one
            // The stream closes at the end of each pass, so every file is complete before the next
            // one is built. Write errors are not checked.
            std::ofstream out(path_ / ("wad" + std::to_string(k) + ".wad"), std::ios::binary);
            const std::string bytes = b.Build();
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // Errors go into `ec`, so removal cannot throw out of a destructor during static destruction.
    ~WadFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }

  private:
    fs::path path_;
};

const WadFolder& Folder() {
    static const WadFolder folder;
    return folder;
}

// Reads wad0.wad once into the main wad of a fresh state, then times SearchFolderView for
// animation 17 over the folder, with decimal numbers. wads_listed records the line count of the
// last view.
void BM_View5WalkOverFolder(benchmark::State& state) {
    tavrel::StateScope scope;
    tavrel::WadRecord& main = tavrel::State().MainWad;
    std::string path = Folder().Path() + "/wad0.wad";
    if (!tavrel::ReadWadAnimations(path, main)) std::abort();
    size_t listed = 0;
    for (auto _ : state) {
        const tavrel::ViewList view =
            tavrel::SearchFolderView(main, 17, 0, 0, tavrel::State().SecWad, tavrel::NumberBase::Decimal, {});
        listed = view.Lines.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["wads_listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_View5WalkOverFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: reads every .wad file of the listing whole into one reused string. MB reports the
// bytes of the last pass.
void BM_PlainReadOfTheSameFiles(benchmark::State& state) {
    long count = 0;
    const PathList files = ListFiles(Folder().Path(), "*.wad", count);
    size_t bytesRead = 0;
    for (auto _ : state) {
        bytesRead = 0;
        std::string bytes;
        for (const std::string& file : files) {
            if (!platform::ReadFileBytes(file, bytes)) std::abort();
            bytesRead += bytes.size();
        }
        benchmark::DoNotOptimize(bytesRead);
    }
    state.counters["MB"] = static_cast<double>(bytesRead) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PlainReadOfTheSameFiles)->Unit(benchmark::kMillisecond);

// The least any walk pays: opening each file, reading its first block and closing it.
void BM_OpenFirstBlockAndClose(benchmark::State& state) {
    long count = 0;
    const PathList files = ListFiles(Folder().Path(), "*.wad", count);
    char block[4096];
    for (auto _ : state) {
        for (const std::string& file : files) {
            // Only the first 4096 bytes at offset 0 are read. The pread result goes to
            // DoNotOptimize so the call is kept.
            const int fd = open(platform::NativePath(file).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) std::abort();
            benchmark::DoNotOptimize(pread(fd, block, sizeof block, 0));
            close(fd);
        }
    }
}
BENCHMARK(BM_OpenFirstBlockAndClose)->Unit(benchmark::kMillisecond);

} // namespace
