// The font editor's import of every character of the default block into 42-pixel cells in
// DejaVu Sans (drawing, anti-alias cleaning, fitting, measuring, storing in the texture), beside
// the same draws made by QPainter alone on a 42 x 42 picture.
#include "platform/atomic_file.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/font_block.h"
#include "tests/tavrel/tools/wad/swd_builder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <filesystem>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct FontFolder {
    std::filesystem::path folder;
    std::string swd;
    FontFolder() {
        folder = std::filesystem::temp_directory_path() / ("bench_font_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // setfont.bin is copied from the suite's program folder, and the temporary folder then
        // becomes the program folder for the dialog.
        std::filesystem::copy_file(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin", folder / "setfont.bin");
        platform::SetProgramFolderOverride(folder.string());
        std::string block;
        platform::ReadFileBytes((folder / "setfont.bin").string(), block);
        // The block in the top-left cell of the first font texture (page 1 at 0, 0).
        wad_testing::SwdBuilder b = wad_testing::SwdBuilder::Font();
        // The block is cut or zero-padded to 42 rows of 126 bytes, 5,292 bytes in all.
        block.resize(42 * 42 * 3);
        for (int r = 0; r < 42; ++r)
            b.Pages.replace(size_t(tavrel::kSwdPageBytes + r * 768), 126, block.substr(size_t(r) * 126, 126));
        swd = (folder / "font.swd").string();
        platform::WriteFileAtomic(swd, b.Build());
    }
    ~FontFolder() {
        platform::SetProgramFolderOverride("");
        std::filesystem::remove_all(folder);
    }
};

// The folder is built once on first call and reused by later runs.
const FontFolder& Folder() {
    static const FontFolder folder;
    return folder;
}

// The draws of one import, recorded once.
std::vector<std::tuple<int32_t, int32_t, int32_t>>& Draws() {
    // BM_FontEditorImport fills this list and BM_QPainterSameDraws reads it, so the second needs
    // the import to have run first in the same process. Run alone, it draws nothing.
    static std::vector<std::tuple<int32_t, int32_t, int32_t>> draws;
    return draws;
}

void BM_FontEditorImport(benchmark::State& state) {
    // This creates the folder and sets its program-folder override before the dialog is built.
    Folder();
    tavrel::StateScope scope;
    platform::FakeUi ui;
    tavrel::Dialog_FontEditor window;
    if (!window.ImpostaValori()) state.SkipWithError("no default block");
    // This queued answer is the file chosen when Pul_ScegliWad_Click prompts for one.
    ui.fileAnswers.push_back(Folder().swd);
    window.Pul_ScegliWad_Click();
    // The old painter is copied out first, because capturing window.GlyphPainter itself would make
    // the new painter call itself.
    const auto paint = window.GlyphPainter;
    window.GlyphPainter = [paint](QImage& picture, int32_t code, int32_t x, int32_t y) {
        Draws().emplace_back(code, x, y);
        paint(picture, code, x, y);
    };
    for (auto _ : state) {
        // The list is cleared on each iteration, so the count reported after the loop is that of
        // one import.
        Draws().clear();
        window.Pul_Trasferisci_Click();
    }
    state.counters["draws"] = double(Draws().size());
}

// The same characters (their Windows-1252 texts) in the same font, hints and positions.
void BM_QPainterSameDraws(benchmark::State& state) {
    const tavrel::GlyphFont glyphs;
    std::vector<std::tuple<QString, QPointF>> draws;
    for (const auto& [code, x, y] : Draws())
        draws.emplace_back(tavrel::GlyphFont::Text(code), QPointF(x, y + glyphs.Ascent()));
    QImage picture(42, 42, QImage::Format_RGB32);
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    for (auto _ : state) {
        for (const auto& [text, at] : draws) {
            // Each draw starts from a black picture and a new painter with the same hints, font
            // and white pen.
            picture.fill(Qt::black);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setFont(glyphs.Font());
            painter.setPen(Qt::white);
            painter.drawText(at, text);
        }
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["draws"] = double(Draws().size());
}

BENCHMARK(BM_FontEditorImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterSameDraws)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Offscreen is chosen only when no platform is set, so an explicit choice wins. The
    // QApplication must exist before any benchmark paints or builds widgets.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
