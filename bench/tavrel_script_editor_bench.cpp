// The script editor on a 1 MB script: typing (a full undo snapshot per keystroke) and caret
// moves, with the position mapping that the edit box needs for each of them.
#include "tavrel/editors/editor_positions.h"
#include "tavrel/editors/script_editor_model.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string MakeScript(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "TriggerGroup= " + std::to_string(i % 500 + 1) + ", $2000, 64, $0003 ; trigger of level " +
                std::to_string(i) + "\r\n";
    return text;
}

void BM_TypeThousandCharacters(benchmark::State& state) {
    const std::string script = MakeScript(1 << 20);
    for (auto _ : state) {
        tavrel::ScriptEditorModel model;
        model.LoadText(script);
        model.SetSelection(model.TextLength() / 2, 0);
        for (int i = 0; i < 1000; ++i) {
            model.SetSelText(std::string(1, static_cast<char>('a' + i % 26)));
            benchmark::DoNotOptimize(tavrel::QtPositionFromEditor(model, model.SelStart()));
        }
        benchmark::DoNotOptimize(model.Undo().Count);
    }
}
BENCHMARK(BM_TypeThousandCharacters)->Unit(benchmark::kMillisecond);

void BM_MoveCaretThroughScript(benchmark::State& state) {
    const std::string script = MakeScript(1 << 20);
    tavrel::ScriptEditorModel model;
    model.LoadText(script);
    for (auto _ : state) {
        // Line by line from the top to the bottom: End, then one step right onto the next line.
        model.SetSelection(0, 0);
        while (model.SelStart() < model.TextLength()) {
            model.KeyDown(tavrel::EditorKey::End, false, false, false);
            model.SetSelection(model.SelStart() + 2, 0, tavrel::EditOrigin::View);
            benchmark::DoNotOptimize(tavrel::QtPositionFromEditor(model, model.SelStart()));
        }
    }
}
BENCHMARK(BM_MoveCaretThroughScript)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
