// Save and load of a plug-in swap file with a 4 MB script and a 1 MB language text, beside a
// plain write and read of the same bytes through the same atomic save and whole-file read.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "tavrel/plugins/swap_file.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "tavrel_swap_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

tavrel::SwapData BigSwap() {
    tavrel::SwapData swap;
    std::string line = "Level=\tDATA\\HALL,101 ; a line of the script\r\n";
    while (swap.ScriptText.size() < 4u << 20) swap.ScriptText += line;
    line = "The archive has been under water for a thousand years.\r\n";
    while (swap.LanguageText.size() < 1u << 20) swap.LanguageText += line;
    swap.Record.LanguageName = "english";
    return swap;
}

void BM_SwapFileSaveLoad(benchmark::State& state) {
    const BenchFolder folder;
    const std::string path = folder.File("Swap.bin");
    platform::FakeUi ui;
    tavrel::SwapData swap = BigSwap();
    tavrel::SwapData loaded;
    for (auto _ : state) {
        if (!tavrel::SaveSwapFile(path, swap) || !tavrel::LoadSwapFile(path, loaded)) state.SkipWithError("failed");
        benchmark::DoNotOptimize(loaded.ScriptText.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(tavrel::EncodeSwapFile(swap).size()));
}
BENCHMARK(BM_SwapFileSaveLoad)->Unit(benchmark::kMillisecond);

// The same bytes written and read back as they are.
void BM_PlainWriteRead(benchmark::State& state) {
    const BenchFolder folder;
    const std::string path = folder.File("plain.bin");
    const std::string bytes = tavrel::EncodeSwapFile(BigSwap());
    std::string back;
    for (auto _ : state) {
        if (!platform::WriteFileAtomic(path, bytes) || !platform::ReadFileBytes(path, back))
            state.SkipWithError("failed");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainWriteRead)->Unit(benchmark::kMillisecond);

} // namespace
