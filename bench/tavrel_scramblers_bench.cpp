// The picture scrambler on a 10 MB picture: in memory, and as the build runs it (read the
// picture, scramble, write the copy atomically, delete the picture).
#include "tavrel/builder/scramblers.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// 10 × 1024 × 1024 = 10,485,760 bytes.
constexpr size_t kPictureSize = 10 * 1024 * 1024;

std::string MakePicture() {
    std::string bytes(kPictureSize, '\0');
    // Byte i is (i × 131 + 7) mod 256; for example i = 0 gives 7 and i = 1 gives 138, and the
    // pattern repeats every 256 bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

void BM_ScrambleImageBytes(benchmark::State& state) {
    const std::string picture = MakePicture();
    std::string bytes;
    int percentSteps = 0;
    for (auto _ : state) {
        // Restoring the copy makes each pass start from the same bytes rather than from the
        // previous output.
        bytes = picture;
        // The progress callback only counts its calls.
        tavrel::ScrambleImageBytes(bytes, [&](double) { ++percentSteps; });
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPictureSize));
}
BENCHMARK(BM_ScrambleImageBytes)->Unit(benchmark::kMillisecond);

void BM_ScrambleImageFile(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("scramble_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string source = (folder / "image1.bmp").string();
    const std::string target = (folder / "@image1.bmp").string();
    const std::string picture = MakePicture();
    for (auto _ : state) {
        // The file run deletes the picture, so it is written again in each iteration with the
        // timer paused.
        state.PauseTiming();
        std::ofstream(source, std::ios::binary)
            .write(picture.data(), static_cast<std::streamsize>(picture.size()));
        state.ResumeTiming();
        std::string error;
        bool kept = false;
        // Any result other than Scrambled reports the error and stops the loop.
        if (tavrel::ScrambleImageFile(source, target, {}, error, kept) !=
            tavrel::ImageScrambleResult::Scrambled) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPictureSize));
    fs::remove_all(folder);
}
BENCHMARK(BM_ScrambleImageFile)->Unit(benchmark::kMillisecond);

} // namespace
