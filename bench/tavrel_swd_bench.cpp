// Reading a 64-page swd sprite file and writing it back as the sprite tools do (dialog answered,
// parsed into the program state, serialized, atomic write), beside reading and atomically writing
// the same bytes with no parsing at all.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tests/tavrel/tools/wad/swd_builder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

struct BenchFile {
    std::filesystem::path folder;
    std::string path, copy;
    BenchFile() {
        folder = std::filesystem::temp_directory_path() / ("bench_swd_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "sprites.swd").string();
        copy = (folder / "copy.swd").string();
        wad_testing::SwdBuilder b;
        for (int slot = 0; slot < 40; ++slot) b.AddSlot(slot, 20, 32, 32, slot % 64);
        b.SetPages(64);
        platform::WriteFileAtomic(path, b.Build());
    }
    ~BenchFile() { std::filesystem::remove_all(folder); }
};

const BenchFile& File() {
    static const BenchFile file;
    return file;
}

void BM_SwdReadAndWriteBack(benchmark::State& state) {
    tavrel::StateScope scope;
    platform::FakeUi ui;
    for (auto _ : state) {
        ui.fileAnswers.push_back(File().path);
        ui.fileRequests.clear();
        if (tavrel::ReadSwdFile(false).empty() || !tavrel::WriteSwdFile(File().copy)) state.SkipWithError("failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(File().path)));
}

void BM_PlainReadAndAtomicWrite(benchmark::State& state) {
    std::string bytes;
    for (auto _ : state) {
        if (!platform::ReadFileBytes(File().path, bytes) || !platform::WriteFileAtomic(File().copy, bytes))
            state.SkipWithError("failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(BM_SwdReadAndWriteBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndAtomicWrite)->Unit(benchmark::kMillisecond);

} // namespace
