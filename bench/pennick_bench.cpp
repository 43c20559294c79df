// Speed of the editor's heavy paths: a keystroke in a large document (each one takes a snapshot
// of the whole text), the slowest search mode on a large text, the compare of two long
// documents and the search through the files of a large folder tree.
#include "pennick/compare.h"
#include "pennick/find_files.h"
#include "pennick/principale.h"
#include "pennick/search_engine.h"
#include "pennick/text_file_edit.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A folder that goes away with the process.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pennick_bench_XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    std::string path;
};

void EnsureApplication() {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_pennick";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Lines of about 50 characters with a number in each.
std::string Lines(long count, long changeEvery = 0) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 52);
    for (long i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + " of the document, with some words";
        if (changeEvery > 0 && i % changeEvery == changeEvery / 2) text += " changed";
        text += "\r\n";
    }
    return text;
}

void BM_TypingIntoFiveMegabytes(benchmark::State& state) {
    EnsureApplication();
    ScratchFolder folder;
    platform::SetProgramFolderOverride(folder.path);
    platform::FakeUi ui;
    pennick::Principale window;
    window.text_file->SetText(Lines(100'000)); // about 5 MB
    window.text_file->SetCaret(2'500'000);
    for (auto _ : state) window.text_file->insertPlainText("x");
    state.SetItemsProcessed(state.iterations());
    platform::SetProgramFolderOverride("");
}
BENCHMARK(BM_TypingIntoFiveMegabytes)->Unit(benchmark::kMillisecond);

void BM_SearchAnyOrderInTenMegabytes(benchmark::State& state) {
    // "line" opens a zone at every line; "changed" comes only at the very end.
    std::string text = Lines(200'000);
    text += "changed line at the end";
    for (auto _ : state) {
        pennick::SearchZone zone;
        const pennick::SearchHit hit =
            pennick::SearchText(text, "line changed", pennick::kNearAnyOrder, 1, true, false, zone);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SearchAnyOrderInTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_CompareTwoHundredThousandLineDocuments(benchmark::State& state) {
    platform::FakeUi ui;
    const std::string other = Lines(100'000);
    const std::string mine = Lines(100'000, 1000); // one changed line in each thousand
    for (auto _ : state) {
        pennick::MemoryText editor(mine);
        pennick::MarkbookList marks;
        const pennick::CompareResult result = pennick::CompareWithText(editor, marks, other, nullptr);
        benchmark::DoNotOptimize(result);
        ui.shown.clear();
    }
}
BENCHMARK(BM_CompareTwoHundredThousandLineDocuments)->Unit(benchmark::kMillisecond);

void BM_FindInFiftyThousandFiles(benchmark::State& state) {
    platform::FakeUi ui;
    static ScratchFolder tree;
    static const bool made = [] {
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path sub = fs::path(tree.path) / ("folder" + std::to_string(folder));
            fs::create_directories(sub);
            for (int file = 0; file < 500; ++file) {
                std::ofstream out(sub / ("file" + std::to_string(file) + (file % 2 ? ".txt" : ".TXT")));
                out << "a small text file number " << file << (file == 250 ? " with the needle" : "")
                    << "\r\n";
            }
        }
        return true;
    }();
    (void)made;
    for (auto _ : state) {
        const std::vector<std::string> files = pennick::CollectCandidateFiles(tree.path, ".txt", true);
        int found = 0;
        for (const std::string& path : files) found += pennick::SearchFile(path, "needle", {}).found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindInFiftyThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same number of files spread as in a project's tree, 48 in each of 1,050 folders, searched
// with one searcher as the dialog does; the folders have stood unchanged for an hour. (A program's
// first search lists each folder for kept copies; bench/compare-with-tools.sh times that one.)
// With `mode` 0664, files that the others of a group may write (made under umask 002, as many
// desktops make them): a save may write into such a file, so each read looks at the file's change
// time after it.
void FindInFiftyThousandFilesOfTenFiftyFolders(benchmark::State& state, mode_t mode) {
    platform::FakeUi ui;
    ScratchFolder tree;
    const time_t settled = time(nullptr) - 3600;
    const struct timespec times[2] = {{settled, 0}, {settled, 0}};
    for (int folder = 0; folder < 1050; ++folder) {
        const fs::path sub = fs::path(tree.path) / ("area" + std::to_string(folder / 50)) /
                             ("room" + std::to_string(folder % 50));
        fs::create_directories(sub);
        for (int file = 0; file < 48; ++file) {
            const fs::path name = sub / ("page" + std::to_string(file) + (file % 3 ? ".txt" : ".TXT"));
            std::ofstream(name) << "a small page of notes, number " << file
                                << (file == 24 ? " with the needle" : "") << "\r\n";
            chmod(name.c_str(), mode);
        }
        utimensat(AT_FDCWD, sub.c_str(), times, 0);
    }
    for (const auto& area : fs::directory_iterator(tree.path))
        utimensat(AT_FDCWD, area.path().c_str(), times, 0);
    utimensat(AT_FDCWD, tree.path.c_str(), times, 0);
    for (auto _ : state) {
        const std::vector<std::string> files = pennick::CollectCandidateFiles(tree.path, ".txt", true);
        pennick::FileSearcher searcher("needle", {});
        int found = 0;
        for (const std::string& path : files) found += searcher.Search(path).found;
        if (found != 1050) state.SkipWithError("a needle was missed");
    }
}
void BM_FindInFiftyThousandFilesOfTenFiftyFolders(benchmark::State& state) {
    FindInFiftyThousandFilesOfTenFiftyFolders(state, 0644);
}
void BM_FindInFiftyThousandGroupWritableFiles(benchmark::State& state) {
    FindInFiftyThousandFilesOfTenFiftyFolders(state, 0664);
}
BENCHMARK(BM_FindInFiftyThousandGroupWritableFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindInFiftyThousandFilesOfTenFiftyFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
