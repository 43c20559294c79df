// Start-up of Tavrel to its shown main window, with the real built-in constants and the sample
// level-editor folder.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/formats/program_settings.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A program folder whose settings name a copy of the sample folder, with engine stand-ins.
struct SampleWorld {
    fs::path root = fs::temp_directory_path() / "tavrel_startup_bench";
    SampleWorld() {
        // Clears anything left at this fixed path, since the recursive copy below fails on files
        // that already exist.
        fs::remove_all(root);
        fs::create_directories(root / "program" / "zarnak");
        fs::copy(fs::path(SUITE_SOURCE_DIR) / "data" / "sample_trle", root / "trle",
                 fs::copy_options::recursive);
        // Each engine file is created empty; opening the stream creates it and nothing is written.
        for (const char* name : {"tomb4.exe", "Brindlow.exe", "qvlt.exe", "Morvesk.dll"})
            std::ofstream(root / "program" / "zarnak" / name).flush();
        // Objects.h in the program folder is a copy of the one in the sample trle folder.
        fs::copy_file(root / "trle" / "objects.h", root / "program" / "zarnak" / "Objects.h");
        platform::SetProgramFolderOverride((root / "program").string());
    }
    ~SampleWorld() {
        platform::SetProgramFolderOverride("");
        fs::remove_all(root);
    }
    // Writes settings with one trle folder, which is also the current one, encoded into the
    // program folder's settings file.
    void WriteSettings() const {
        tavrel::ProgramSettings settings;
        tavrel::SetNewRecordDefaults(settings, tavrel::NowAsOleDate());
        const std::string trle = (root / "trle").string();
        settings.TrleFolderCount = 1;
        settings.TrleFolders[0].Set(trle);
        settings.CurrentTrleFolder.Set(trle);
        std::ofstream(root / "program" / "tavrel_settings.bin", std::ios::binary)
            << tavrel::EncodeProgramSettings(settings);
    }
};

void BM_StartupToShownWindow(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    // Must be set before QApplication is constructed, so the window is shown without a real
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One application object for the whole benchmark; every iteration's window lives inside it.
    QApplication app(argc, argv);
    SampleWorld world;
    platform::FakeUi ui;
    for (auto _ : state) {
        // Fresh settings and a fresh StateScope in each iteration, with the timer paused, so each
        // start-up begins from the same state.
        state.PauseTiming();
        world.WriteSettings();
        tavrel::StateScope scope;
        state.ResumeTiming();
        // The timed part is construction, Form_Load and one pass of the event loop.
        tavrel::Principale window;
        window.Form_Load();
        QApplication::processEvents();
        if (!window.isVisible()) state.SkipWithError("the window was not shown");
        // Closing is left out of the timing.
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToShownWindow)->Unit(benchmark::kMillisecond);

} // namespace
