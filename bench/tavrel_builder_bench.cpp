// The script builder on a generated project: 100 levels whose commands come from 50 include files
// (about 100,000 lines in all) over a table of 20,000 named constants, and five languages of 5,000
// strings each. Parsing alone, then the whole build with every file written, without and with
// the build log window.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/build_driver.h"
#include "tavrel/builder/command_line_build.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/builder/script_parser.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 100;
constexpr int kIncludeFiles = 50;
constexpr int kLinesPerInclude = 1000; // each file serves two levels
constexpr int kConstants = 20000;
constexpr int kLanguages = 5;
constexpr int kStringsPerLanguage = 5000;

std::string ConstantName(int i) {
    std::string digits = std::to_string(i);
    return "BENCH_CONSTANT_" + std::string(5 - digits.size(), '0') + digits;
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A level-editor folder with the generated script, its include files and its languages, and the
// program's tables as start-up leaves them.
struct GeneratedProject {
    fs::path root = fs::temp_directory_path() / ("tavrel_builder_bench_" + std::to_string(getpid()));
    fs::path trle = root / "trle";
    tavrel::StateScope state;
    platform::FakeUi ui;

    GeneratedProject() {
        fs::remove_all(root);
        fs::create_directories(root / "program");
        fs::create_directories(trle / "script");
        fs::create_directories(trle / "data");
        WriteFile(trle / "tomb4.exe", "MZ");
        platform::SetProgramFolderOverride((root / "program").string());

        tavrel::TavrelState& s = tavrel::State();
        tavrel::CaricaCostanti(s.Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn);
        std::string fatal;
        tavrel::BuildNewCommandTable(s.Constants.BuiltInConstants.NewCommandLines, s.NewCommands, fatal);
        s.Settings.CurrentTrleFolder.Set(trle.string());
        s.ObjectsEnums = {{"object_types", {"LARA"}}};
        for (int i = 0; i < kConstants; ++i)
            s.Constants.MnemonicConstantTable.push_back({ConstantName(i), i % 200, "", 0});

        WriteScript();
        WriteLanguages();
    }
    ~GeneratedProject() {
        platform::SetProgramFolderOverride("");
        fs::remove_all(root);
    }

    void WriteScript() const {
        std::string script = "[PSXExtensions]\r\nLevel=.PSX\r\nFmv=.FMV\r\nCut=.CUT\r\n"
                             "[PCExtensions]\r\nLevel=.TR4\r\nFmv=.BIK\r\nCut=.TR4\r\n[Language]\r\n";
        for (int k = 0; k < kLanguages; ++k)
            script += "File=" + std::to_string(k) + ",lang" + std::to_string(k) + ".txt\r\n";
        script += "[Options]\r\nLoadSave=ENABLED\r\n[Title]\r\nLoadCamera=0,0,0,0,0,0,0\r\nLevel=DATA\\TITLE,"
                  "101\r\n";
        for (int level = 0; level < kLevels; ++level) {
            script += "[Level]\r\nName=S" + std::to_string(level) +
                      "\r\nLoadCamera=0,0,0,0,0,0,0\r\nLevel=DATA\\L" + std::to_string(level) +
                      ",101\r\n#INCLUDE \"inc" + std::to_string(level % kIncludeFiles) + ".txt\"\r\n";
        }
        WriteFile(trle / "script" / "script.txt", script);

        // Commands that may repeat freely, with constants for their arguments.
        for (int file = 0; file < kIncludeFiles; ++file) {
            std::string text = "; generated include file\r\n";
            for (int line = 0; line < kLinesPerInclude; ++line) {
                const int c = (file * kLinesPerInclude + line * 7) % kConstants;
                switch (line % 3) {
                case 0:
                    text += "Particle=\t" + ConstantName(c) + ", " + ConstantName((c + 1) % kConstants) +
                            ", 3, $10\r\n";
                    break;
                case 1:
                    text += "Footprint=\t" + ConstantName(c) + ", 2\r\n";
                    break;
                default:
                    text +=
                        "StartSound=\t" + std::to_string(line) + ", " + ConstantName(c) + " ; a sound\r\n";
                }
            }
            WriteFile(trle / "script" / ("inc" + std::to_string(file) + ".txt"), text);
        }
    }

    void WriteLanguages() const {
        std::string text = "[Strings]\r\n";
        for (int i = 0; i < kStringsPerLanguage; ++i) {
            if (i == 4000) text += "[PSXStrings]\r\n";
            if (i == 4500) text += "[PCStrings]\r\n";
            text += "S" + std::to_string(i) + "\r\n";
        }
        text += "[ExtraQV]\r\n0: The door opens\r\n1: A second extra string\r\n";
        for (int k = 0; k < kLanguages; ++k)
            WriteFile(trle / "script" / ("lang" + std::to_string(k) + ".txt"), text);
    }
};

void BM_ParseGeneratedScript(benchmark::State& state) {
    GeneratedProject project;
    const std::string script = (project.trle / "script" / "script.txt").string();
    for (auto _ : state) {
        tavrel::BuildContextScope build;
        if (!tavrel::ParseScriptTxt(script)) {
            state.SkipWithError("the generated script does not parse");
            break;
        }
        benchmark::DoNotOptimize(build.context().Script.Levels.data());
    }
    state.counters["lines"] = kLevels * kLinesPerInclude;
}
BENCHMARK(BM_ParseGeneratedScript)->Unit(benchmark::kMillisecond);

// One whole build of the project, with every file written; a failure ends the benchmark.
void BuildOnce(benchmark::State& state, const GeneratedProject& project) {
    tavrel::BuildContextScope build;
    tavrel::InstallBuildWriters();
    build.context().SelectedMainLanguage = "lang0";
    tavrel::CompilaTutto(false);
    // With a window, its list shows the last line once the event loop runs.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
    for (const tavrel::BuildMessage& message : build.context().BuildMessageList) {
        if (message.IsError) {
            state.SkipWithError(("the build failed: " + message.Text).c_str());
            break;
        }
    }
    if (!fs::exists(project.trle / "script.dat")) state.SkipWithError("no script.dat was written");
    tavrel::CloseBuildWindow();
}

void BM_BuildGeneratedProject(benchmark::State& state) {
    GeneratedProject project;
    for (auto _ : state) BuildOnce(state, project);
}
BENCHMARK(BM_BuildGeneratedProject)->Unit(benchmark::kMillisecond);

// The same build with the build log window open, as the command-line build and the Build
// command run it: every line also goes to the window's list.
void BM_BuildGeneratedProjectWithLogWindow(benchmark::State& state) {
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_tavrel_builder";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    GeneratedProject project;
    for (auto _ : state) BuildOnce(state, project);
}
BENCHMARK(BM_BuildGeneratedProjectWithLogWindow)->Unit(benchmark::kMillisecond);

} // namespace
