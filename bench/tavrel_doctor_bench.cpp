// The doctor's whole analysis of a generated installation (20,000 files in 2,000 folders of the
// level-editor folder, 20 plug-in libraries of 2 MB), next to a plain walk of the same tree
// plus a plain read of the same libraries.
#include "platform/program_folder.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/doctor_report.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Installation {
    Installation() {
        root = fs::temp_directory_path() / ("doctor_bench_" + std::to_string(getpid()));
        fs::create_directories(root / "program");
        // Folder f goes under area f/100, giving 20 areas of 100 folders with 10 small files each,
        // 20,000 files in all.
        for (int f = 0; f < 2000; ++f) {
            const fs::path folder =
                root / "trle" / ("area" + std::to_string(f / 100)) / ("folder" + std::to_string(f));
            fs::create_directories(folder);
            for (int k = 0; k < 10; ++k)
                std::ofstream(folder / ("file" + std::to_string(k) + ".dat")) << "data";
        }
        // 2 << 20 is 2,097,152 bytes, and every one of the 20 libraries gets the same content.
        const std::string library(2 << 20, 'L');
        for (int p = 0; p < 20; ++p) {
            const std::string name = "plugin_bench" + std::to_string(p);
            std::ofstream(root / "trle" / (name + ".dll"), std::ios::binary) << library;
            // Each library in the level-editor folder gets a file of the same name in the program
            // folder.
            std::ofstream(root / "program" / (name + ".btn")) << "buttons";
        }
        // Program-folder lookups go to this temporary folder until the destructor clears the
        // override.
        platform::SetProgramFolderOverride((root / "program").string());
    }
    ~Installation() {
        platform::SetProgramFolderOverride("");
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

Installation& Generated() {
    // The installation is built on first use, before either timed loop, and both benchmarks share
    // it until the program exits.
    static Installation installation;
    return installation;
}

void BM_DoctorAnalysis(benchmark::State& state) {
    Installation& installation = Generated();
    tavrel::DoctorInputs in;
    in.TrleFolder = (installation.root / "trle").string();
    in.ProgramFolder = (installation.root / "program").string();
    in.ChosenProject = "[none]";
    // Volume queries are forwarded to the platform's own query.
    in.QueryVolume = [](std::string_view path, platform::PathVolume& volume) {
        return platform::QueryPathVolume(path, volume);
    };
    for (auto _ : state) benchmark::DoNotOptimize(tavrel::RunDoctorAnalysis(in));
}
BENCHMARK(BM_DoctorAnalysis)->Unit(benchmark::kMillisecond);

void BM_PlainWalkAndRead(benchmark::State& state) {
    Installation& installation = Generated();
    for (auto _ : state) {
        size_t files = 0, bytes = 0;
        // The walk finds 20,020 regular files under trle and 20 under program. Each library is
        // then read whole into memory, 40 MB over the 20.
        for (const auto& entry : fs::recursive_directory_iterator(installation.root / "trle"))
            if (entry.is_regular_file()) ++files;
        for (const auto& entry : fs::recursive_directory_iterator(installation.root / "program"))
            if (entry.is_regular_file()) ++files;
        for (int p = 0; p < 20; ++p) {
            const fs::path library =
                installation.root / "trle" / ("plugin_bench" + std::to_string(p) + ".dll");
            std::string content(fs::file_size(library), '\0');
            std::ifstream(library, std::ios::binary)
                .read(content.data(), static_cast<std::streamsize>(content.size()));
            bytes += content.size();
        }
        // Files and bytes are summed only to hand one value to DoNotOptimize.
        benchmark::DoNotOptimize(files + bytes);
    }
}
BENCHMARK(BM_PlainWalkAndRead)->Unit(benchmark::kMillisecond);

} // namespace
