// A plug-in installed from a 50 MB zip of 200 files (unpacked flat, copied into the plug-in
// folder, its dll placed), next to libarchive unpacking the same archive alone.
#include "platform/archive.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// 200 files × 256,000 bytes = 51,200,000 bytes, about the 50 MB the package is meant to have.
constexpr int kFiles = 200;
constexpr size_t kFileBytes = 250 * 1024;

// Bytes that deflate hardly shrinks, as a package's pictures and libraries.
std::string Noise(size_t size, uint32_t seed) {
    // Each byte comes from a linear congruential step on a 32-bit state that wraps modulo 2^32;
    // the top 8 bits are taken because the low bits of such a generator repeat quickly.
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Builds the zip and the empty program and trle folders, then points the program-folder override
// and the current trle setting at them; the destructor clears the override before deleting.
struct Setup {
    std::string root;
    std::string zip;
    std::string program;
    std::string trle;

    Setup() {
        // Files go under /dev/shm when that folder exists, otherwise under the temp directory.
        const std::string base =
            fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string pattern = base + "/plugins_bench_XXXXXX";
        // mkdtemp replaces the XXXXXX in the buffer itself, which is why pattern.data() is passed;
        // the run aborts if it fails.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        zip = root + "/package.zip";
        program = root + "/program";
        trle = root + "/trle";
        fs::create_directories(program);
        fs::create_directories(trle);
        archive* a = archive_write_new();
        archive_write_set_format_zip(a);
        if (archive_write_open_filename(a, zip.c_str()) != ARCHIVE_OK) std::abort();
        for (int k = 0; k < kFiles; ++k) {
            // Entry 0 is plugin_bench.dll and the rest are data_1.bin … data_199.bin, all under
            // "plugin/" inside the archive.
            const std::string name = k == 0 ? "plugin_bench.dll" : "data_" + std::to_string(k) + ".bin";
            const std::string data = Noise(kFileBytes, static_cast<uint32_t>(k));
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, ("plugin/" + name).c_str());
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size is set before the header is written, because the data that follows has to
            // match it.
            archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
            archive_write_header(a, entry);
            archive_write_data(a, data.data(), data.size());
            archive_entry_free(entry);
        }
        archive_write_close(a);
        archive_write_free(a);
        // From here on, the program folder resolves to root/program.
        platform::SetProgramFolderOverride(program);
        tavrel::State().Settings.CurrentTrleFolder.Set(trle);
    }
    ~Setup() {
        platform::SetProgramFolderOverride("");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_ExtractArchive(benchmark::State& state) {
    Setup& s = Shared();
    const std::string target = s.root + "/extracted";
    // Created once; each iteration extracts into the same folder again.
    fs::create_directories(target);
    for (auto _ : state) {
        platform::ExtractReport report;
        if (!platform::ExtractArchive(s.zip, target, {false, true}, report))
            state.SkipWithError("extract failed");
    }
    // Counts uncompressed bytes (iterations × 51,200,000), so the reported rate is in unpacked
    // size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles *
                            static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond);

void BM_InstallPluginFromZip(benchmark::State& state) {
    Setup& s = Shared();
    platform::FakeUi ui;
    // The unzip writes to program/zip_decompress, and the install reads from there.
    const std::string source = JoinPath(s.program, "zip_decompress");
    for (auto _ : state) {
        // Because of the ||, the install runs only after a successful unzip; a failure in either
        // step marks the benchmark as errored.
        if (!UnzipArchive(s.zip, source, true, true) || !tavrel::InstallPluginFiles(source).Installed)
            state.SkipWithError("install failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles *
                            static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_InstallPluginFromZip)->Unit(benchmark::kMillisecond);

} // namespace
