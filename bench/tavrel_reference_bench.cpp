// Filling the Reference tab's constants category and searching it with descriptions, with as
// many constants as a script with many plug-ins gives.
#include "tavrel/editors/reference_rows.h"
#include "tavrel/frame/tavrel_state.h"

#include <benchmark/benchmark.h>

using namespace tavrel;

namespace {

void FillConstants(TavrelState& state, int count) {
    auto& table = state.Constants.MnemonicConstantTable;
    table.clear();
    for (int i = 0; i < count; ++i) {
        table.push_back({"CONSTANT_NAME_" + std::to_string(i), i * 7,
                         "Description of constant " + std::to_string(i) +
                             ">used by several commands\r\nSyntax: X=" + std::to_string(i),
                         0});
    }
    table.back().Description += " needle haystack";
}

void BM_FillConstantsCategory(benchmark::State& bench) {
    StateScope scope;
    FillConstants(scope.state(), static_cast<int>(bench.range(0)));
    ReferenceList list;
    for (auto _ : bench) {
        list.Fill(kRefConstants, scope.state());
        benchmark::DoNotOptimize(list.RowCount());
    }
}
BENCHMARK(BM_FillConstantsCategory)->Arg(20'000);

void BM_SearchConstantsWithDescriptions(benchmark::State& bench) {
    StateScope scope;
    FillConstants(scope.state(), static_cast<int>(bench.range(0)));
    ReferenceList list;
    list.Fill(kRefConstants, scope.state());
    for (auto _ : bench) {
        // Two words, the last row only has both: every row is looked at.
        benchmark::DoNotOptimize(list.Search("haystack NEEDLE", -1, SearchDirection::FromTop, true));
    }
}
BENCHMARK(BM_SearchConstantsWithDescriptions)->Arg(20'000);

} // namespace
