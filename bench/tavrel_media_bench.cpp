// The outside mp3 converters through our wrappers against the same tool started alone on the
// same input, in the same run: a 10-minute wav (44100 Hz stereo 16 bit) for lame and its mp3
// for madplay.
#include "platform/paths.h"
#include "platform/process.h"
#include "tavrel/tools/media/audio_converters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

struct Inputs {
    std::string folder;
    std::string wav;
    std::string mp3;
    Inputs() {
        folder = (std::filesystem::temp_directory_path() / "tavrel_media_bench").string();
        std::filesystem::create_directories(folder);
        wav = folder + "/ten_minutes.wav";
        mp3 = folder + "/ten_minutes.mp3";
        std::ofstream out(wav, std::ios::binary);
        const uint32_t bytes = static_cast<uint32_t>(kRate) * 4 * kSeconds;
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        out.write("RIFF", 4);
        put(36 + bytes, 4);
        out.write("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(kRate, 4);
        put(kRate * 4, 4);
        put(4, 2);
        put(16, 2);
        out.write("data", 4);
        put(bytes, 4);
        for (long i = 0; i < static_cast<long>(kRate) * kSeconds; ++i) {
            // A slow sweep, so the encoder has real work.
            const double t = static_cast<double>(i) / kRate;
            const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (220 + 20 * t) * t));
            put(static_cast<uint16_t>(s), 2);
            put(static_cast<uint16_t>(-s), 2);
        }
        out.close();
        tavrel::AudioConverters tools;
        tools.Mp3BitRate = 128;
        tools.Mp3Channels = 2;
        tools.EncodeWavToMp3(wav, mp3, {}, true);
    }
    ~Inputs() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Inputs& TheInputs() {
    static Inputs inputs;
    return inputs;
}

// The tool alone, its output read and dropped as our runner reads it.
void RunAlone(const std::string& tool, const std::vector<std::string>& arguments) {
    platform::StartRequest request;
    request.program = tool;
    request.arguments = arguments;
    request.captureOutput = true;
    std::string error;
    auto child = platform::StartProcess(request, error);
    if (!child) return;
    char block[4096];
    while (child->ReadOutput(block, sizeof block) > 0) {
    }
    child->Wait();
}

void BM_DecodeMp3ToWav(benchmark::State& state) {
    Inputs& in = TheInputs();
    tavrel::AudioConverters tools;
    for (auto _ : state) tools.DecodeMp3ToWav(in.mp3, in.folder + "/ours.wav", {}, true);
}

void BM_MadplayAlone(benchmark::State& state) {
    Inputs& in = TheInputs();
    for (auto _ : state)
        RunAlone("madplay", {in.mp3, "-v", "--bit-depth=16", "-S", "-o" + in.folder + "/alone.wav"});
}

void BM_EncodeWavToMp3(benchmark::State& state) {
    Inputs& in = TheInputs();
    tavrel::AudioConverters tools;
    tools.Mp3BitRate = 128;
    tools.Mp3Channels = 2;
    for (auto _ : state) tools.EncodeWavToMp3(in.wav, in.folder + "/ours.mp3", {}, true);
}

void BM_LameAlone(benchmark::State& state) {
    Inputs& in = TheInputs();
    for (auto _ : state) RunAlone("lame", {"-b", "128", in.wav, in.folder + "/alone.mp3"});
}

} // namespace

BENCHMARK(BM_MadplayAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeMp3ToWav)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LameAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EncodeWavToMp3)->Unit(benchmark::kMillisecond)->Iterations(2);
