// Text conversion and comparison run on every name a listing or a look-up touches.
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <benchmark/benchmark.h>

static void BM_CompareText(benchmark::State& state) {
    const std::string a = "LEVEL_SECTION_\xC9TAGE_00042_OBJECTS";
    const std::string b = "level_section_\xE9tage_00042_objects";
    for (auto _ : state) benchmark::DoNotOptimize(platform::CompareText(a, b));
}
BENCHMARK(BM_CompareText);

static void BM_Cp1252ToUtf8(benchmark::State& state) {
    std::string text;
    for (int k = 0; k < 4096; ++k) text += static_cast<char>(32 + k % 224);
    for (auto _ : state) benchmark::DoNotOptimize(platform::Cp1252ToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Cp1252ToUtf8);
