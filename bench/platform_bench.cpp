// Text conversion and comparison run on every name a listing or a look-up touches; reads of files
// name what a save cut short kept beside them.
#include "platform/atomic_file.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

static void BM_CompareText(benchmark::State& state) {
    const std::string a = "LEVEL_SECTION_\xC9TAGE_00042_OBJECTS";
    const std::string b = "level_section_\xE9tage_00042_objects";
    for (auto _ : state) benchmark::DoNotOptimize(platform::CompareText(a, b));
}
BENCHMARK(BM_CompareText);

static void BM_Cp1252ToUtf8(benchmark::State& state) {
    std::string text;
    for (int k = 0; k < 4096; ++k) text += static_cast<char>(32 + k % 224);
    for (auto _ : state) benchmark::DoNotOptimize(platform::Cp1252ToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Cp1252ToUtf8);

// A folder of the run's own under the temporary folder, removed at the end.
struct Scratch {
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "platform_bench_XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// A thousand small files read one after the other right after a save into their folder, as a
// program reads the files of a project it has just saved one of. Every read looks for the old
// content a save cut short kept beside its file; the folder changed a moment ago, so no earlier
// look at it can be trusted. The save itself is not timed.
static void BM_ThousandReadsRightAfterASave(benchmark::State& state) {
    static Scratch folder;
    std::vector<std::string> files;
    for (int k = 0; k < 1000; ++k) {
        files.push_back(folder.path + "/file" + std::to_string(k) + ".txt");
        std::ofstream(files.back(), std::ios::binary) << "a small file, number " << k << "\r\n";
    }
    std::string bytes;
    size_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!platform::WriteFileAtomic(folder.path + "/saved.txt", "saved just now\r\n"))
            state.SkipWithError("no save");
        state.ResumeTiming();
        for (const std::string& file : files) {
            if (!platform::ReadFileBytes(file, bytes)) state.SkipWithError("no read");
            total += bytes.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_ThousandReadsRightAfterASave)->Unit(benchmark::kMicrosecond);

// A thousand reads of small files that the others of a group may write (made under umask 002, as
// many desktops make them): a save may write into such a file, so each read marks it as read.
static void BM_ThousandReadsOfGroupWritableFiles(benchmark::State& state) {
    static Scratch folder;
    std::vector<std::string> files;
    for (int k = 0; k < 1000; ++k) {
        files.push_back(folder.path + "/shared" + std::to_string(k) + ".txt");
        std::ofstream(files.back(), std::ios::binary) << "a small file, number " << k << "\r\n";
        chmod(files.back().c_str(), 0664);
    }
    std::string bytes;
    size_t total = 0;
    for (auto _ : state)
        for (const std::string& file : files) {
            if (!platform::ReadFileBytes(file, bytes)) state.SkipWithError("no read");
            total += bytes.size();
        }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_ThousandReadsOfGroupWritableFiles)->Unit(benchmark::kMicrosecond);

// A hundred saves of one small file, one after the other, as a program saves a document again and
// again: each takes the file's lock, looks at what stands under the name once it holds it, keeps
// the old content until the new one is whole, and puts the new file in place.
static void BM_HundredSavesOfOneFile(benchmark::State& state) {
    static Scratch folder;
    const std::string file = folder.path + "/document.txt";
    const std::string content(4096, 'x');
    for (auto _ : state)
        for (int k = 0; k < 100; ++k)
            if (!platform::WriteFileAtomic(file, content)) state.SkipWithError("no save");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_HundredSavesOfOneFile)->Unit(benchmark::kMicrosecond);
