// FileExists is called from everywhere, often on big folders and with names whose case differs
// from the stored one; ScanFolderTree walks whole level-editor trees.
#include "shared/file_ops.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    close(fd);
}

// A folder time in the past, as the folders of a real level-editor install have: a folder that
// has just been written is listed anew on each look-up.
void AgeFolder(const std::string& path) {
    const std::time_t old = std::time(nullptr) - 3600;
    const struct timespec times[2] = {{old, 0}, {old, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The test trees, built once, removed at the end of the run.
class Trees {
  public:
    Trees() {
        std::string tmpl = (fs::temp_directory_path() / "suite_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;

        flat_ = root_ + "/flat";
        fs::create_directories(flat_);
        char name[32];
        for (int k = 0; k < 10000; ++k) {
            std::snprintf(name, sizeof name, "/level_%05d.tr4", k);
            Touch(flat_ + name);
        }
        AgeFolder(flat_);

        // 50 folders of 10 subfolders of 100 files: 50,000 files.
        tree_ = root_ + "/tree";
        for (int a = 0; a < 50; ++a) {
            for (int b = 0; b < 10; ++b) {
                std::snprintf(name, sizeof name, "/d%02d/s%02d", a, b);
                const std::string folder = tree_ + name;
                fs::create_directories(folder);
                for (int c = 0; c < 100; ++c) {
                    std::snprintf(name, sizeof name, "/f%03d.wav", c);
                    Touch(folder + name);
                }
            }
        }
    }
    ~Trees() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Trees(const Trees&) = delete;
    Trees& operator=(const Trees&) = delete;

    const std::string& Flat() const { return flat_; }
    const std::string& Tree() const { return tree_; }

  private:
    std::string root_, flat_, tree_;
};

const Trees& TheTrees() {
    static Trees trees;
    return trees;
}

} // namespace

static void BM_FileExistsExactName(benchmark::State& state) {
    const std::string path = TheTrees().Flat() + "/level_05000.tr4";
    for (auto _ : state) benchmark::DoNotOptimize(FileExists(path));
}
BENCHMARK(BM_FileExistsExactName);

static void BM_FileExistsCaseDifferingName(benchmark::State& state) {
    const std::string path = TheTrees().Flat() + "\\LEVEL_05000.TR4";
    if (!FileExists(path)) state.SkipWithError("the case-differing name was not found");
    for (auto _ : state) benchmark::DoNotOptimize(FileExists(path));
}
BENCHMARK(BM_FileExistsCaseDifferingName);

static void BM_FileExistsMissingName(benchmark::State& state) {
    const std::string path = TheTrees().Flat() + "\\MISSING_NAME.TR4";
    for (auto _ : state) benchmark::DoNotOptimize(FileExists(path));
}
BENCHMARK(BM_FileExistsMissingName);

static void BM_ScanFolderTree50000Files(benchmark::State& state) {
    const std::string root = TheTrees().Tree();
    FolderScan scan;
    for (auto _ : state) {
        scan.ScannedFileCount = 0;
        scan.ScannedFolderCount = 0;
        ScanFolderTree(root, scan);
        benchmark::DoNotOptimize(scan.ScannedFiles.data());
    }
    if (scan.ScannedFileCount != 50000) state.SkipWithError("the scan did not find every file");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50000);
}
BENCHMARK(BM_ScanFolderTree50000Files)->Unit(benchmark::kMillisecond);
