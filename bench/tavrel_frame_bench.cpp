// Start-up cost of the constants: the built-in file plus 20 plug-in constants files of 1,000
// constants each, through to the sorted table of named constants.
#include "platform/program_folder.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/tavrel_state.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A program folder with the plug-ins' constants files, removed at the end.
class PluginFolder {
  public:
    PluginFolder(int plugins, int constantsEach) {
        std::string pattern = (fs::temp_directory_path() / "tavrel_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        unsigned seed = 12345;
        for (int p = 0; p < plugins; ++p) {
            std::ofstream out(path_ / ("Plugin_Bench" + std::to_string(p) + ".script"), std::ios::binary);
            out << "<START_CONSTANTS>\r\n";
            for (int i = 0; i < constantsEach; ++i) {
                seed = seed * 1103515245u + 12345u; // names in no particular order, as plug-ins write them
                out << "P" << p << "_CONST_" << (seed >> 8) % 100000 << "_" << i << ":$" << std::hex << i
                    << std::dec << " ;Constant " << i << " of plug-in " << p << ">second line\r\n";
            }
            out << "<END>\r\n";
        }
        platform::SetProgramFolderOverride(path_.string());
    }
    ~PluginFolder() {
        platform::SetProgramFolderOverride("");
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

  private:
    fs::path path_;
};

void BM_LoadConstantsWithPlugins(benchmark::State& state) {
    const PluginFolder folder(20, 1000);
    size_t constants = 0;
    for (auto _ : state) {
        tavrel::StateScope scope;
        tavrel::CaricaCostanti(tavrel::State().Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn);
        tavrel::LoadPluginConstantsFiles([](const std::string&, int32_t fallback) { return fallback; });
        std::string fatal;
        tavrel::BuildConstantTables(fatal);
        constants = tavrel::State().Constants.MnemonicConstantTable.size();
        benchmark::DoNotOptimize(constants);
    }
    state.counters["constants"] = static_cast<double>(constants);
}
BENCHMARK(BM_LoadConstantsWithPlugins)->Unit(benchmark::kMillisecond);

} // namespace
