// The outside mp3 converters through our wrappers against the same tool started alone on the
// same input, in the same run: a 10-minute wav (44100 Hz stereo 16 bit) for lame and its mp3
// for madplay; the wav converter against ffmpeg making the same layout from the same file; the
// conversion run of ten one-minute mp3s to ADPCM against madplay and ffmpeg on each.
#include "platform/paths.h"
#include "platform/process.h"
#include "tavrel/tools/media/audio_converters.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/conversion_run.h"
#include "tavrel/tools/media/wav_converter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Samples per second per channel; with kSeconds this gives 44100 × 600 = 26,460,000 stereo frames.
constexpr int kRate = 44100;
constexpr int kSeconds = 600;

// Builds the ten-minute wav on construction and makes its mp3 through our own encoder. Its
// destructor removes the whole folder, including every output the benchmarks write there.
struct Inputs {
    std::string folder;
    std::string wav;
    std::string mp3;
    Inputs() {
        // One fixed folder shared by every benchmark here, so outputs such as ours.wav and
        // alone.wav are overwritten in each iteration rather than piling up.
        folder = (std::filesystem::temp_directory_path() / "tavrel_media_bench").string();
        std::filesystem::create_directories(folder);
        wav = folder + "/ten_minutes.wav";
        mp3 = folder + "/ten_minutes.mp3";
        std::ofstream out(wav, std::ios::binary);
        // Data size at 4 bytes per frame (two channels × 16 bits): 44100 × 4 × 600 = 105,840,000,
        // which fits in 32 bits.
        const uint32_t bytes = static_cast<uint32_t>(kRate) * 4 * kSeconds;
        // Writes the low n bytes of v least significant first, the RIFF byte order; for example
        // put(16, 2) writes 0x10 0x00.
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        out.write("RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes of "WAVE", 8 of the fmt
        // header, 16 of the fmt body and 8 of the data header make 36, plus the samples.
        put(36 + bytes, 4);
        out.write("WAVEfmt ", 8);
        // The fmt body is 16 bytes: format 1 (PCM), 2 channels, the rate, a byte rate of 44100 × 4
        // = 176,400, a block align of 4 and 16 bits per sample.
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(kRate, 4);
        put(kRate * 4, 4);
        put(4, 2);
        put(16, 2);
        out.write("data", 4);
        put(bytes, 4);
        // Writes each frame as a left sample followed by its negation on the right.
        for (long i = 0; i < static_cast<long>(kRate) * kSeconds; ++i) {
            // A slow sweep, so the encoder has real work.
            const double t = static_cast<double>(i) / kRate;
            // The phase is 2π(220 + 20t)t, so the pitch climbs over the ten minutes; the amplitude
            // of 12000 stays well inside the int16 range.
            const auto s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (220 + 20 * t) * t));
            put(static_cast<uint16_t>(s), 2);
            // s lies within ±12000, so -s cannot overflow int16.
            put(static_cast<uint16_t>(-s), 2);
        }
        // Closed before encoding so that every byte is on disk when the encoder reads the file.
        out.close();
        // The mp3 is made through our wrapper at 128 kbps stereo, the same settings that
        // BM_EncodeWavToMp3 and the lame run use.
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

// Built on the first call, which each benchmark makes before its timed loop, so the generation is
// never timed; it is destroyed at exit.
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
    // If the tool cannot be started, the function returns at once and no error is reported.
    if (!child) return;
    char block[4096];
    // Reads the output in 4096-byte blocks until a read gives zero or less, then Wait collects the
    // child, so the whole run falls inside the timed iteration.
    while (child->ReadOutput(block, sizeof block) > 0) {
    }
    child->Wait();
}

void BM_DecodeMp3ToWav(benchmark::State& state) {
    Inputs& in = TheInputs();
    tavrel::AudioConverters tools;
    // The same target file is overwritten in each iteration.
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
    // These match the settings that made the input mp3 and the "-b 128" given to lame alone.
    tools.Mp3BitRate = 128;
    tools.Mp3Channels = 2;
    for (auto _ : state) tools.EncodeWavToMp3(in.wav, in.folder + "/ours.mp3", {}, true);
}

void BM_LameAlone(benchmark::State& state) {
    Inputs& in = TheInputs();
    for (auto _ : state) RunAlone("lame", {"-b", "128", in.wav, in.folder + "/alone.mp3"});
}

// The wav converter's inputs: the samples layout for ten minutes, and ten one-minute mp3s.
struct ConverterInputs {
    // The ten-minute wav resampled by ffmpeg to 22050 Hz mono; this is the source for mode 3.
    std::string mono22k;
    std::vector<std::string> mp3s;
    std::string adpcmFolder;
    ConverterInputs() {
        // TheInputs comes first so that the 44100 Hz stereo wav already exists.
        Inputs& in = TheInputs();
        mono22k = in.folder + "/ten_minutes_22050_mono.wav";
        RunAlone("ffmpeg", {"-loglevel", "error", "-y", "-i", in.wav, "-ar", "22050", "-ac", "1", mono22k});
        const std::string minuteWav = in.folder + "/minute.wav";
        const std::string minuteMp3 = in.folder + "/minute.mp3";
        // Takes the first 60 seconds as 16-bit PCM; lame then encodes that cut at 128 kbps.
        RunAlone("ffmpeg",
                 {"-loglevel", "error", "-y", "-i", in.wav, "-t", "60", "-c:a", "pcm_s16le", minuteWav});
        RunAlone("lame", {"-b", "128", minuteWav, minuteMp3});
        // Ten copies of the same minute with distinct names (minute0.mp3 … minute9.mp3), so each
        // gives its own result file by stem.
        for (int i = 0; i < 10; ++i) {
            mp3s.push_back(in.folder + "/minute" + std::to_string(i) + ".mp3");
            std::filesystem::copy_file(minuteMp3, mp3s.back(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        adpcmFolder = in.folder + "/adpcm";
        std::filesystem::create_directories(adpcmFolder);
    }
};

ConverterInputs& TheConverterInputs() {
    static ConverterInputs inputs;
    return inputs;
}

// Mode 2: the standard layout to ADPCM; 3: the samples layout up to the standard one; 4: the
// standard layout down to the samples one.
std::string ConverterSource(int mode) {
    // Mode 3 reads the 22050 Hz mono file; every other mode reads the 44100 Hz stereo wav.
    return mode == 3 ? TheConverterInputs().mono22k : TheInputs().wav;
}

std::vector<std::string> FfmpegArguments(int mode, const std::string& source, const std::string& target) {
    std::vector<std::string> args = {"-loglevel", "error", "-y", "-i", source};
    // Only modes 2, 3 and 4 add options; any other mode leaves just the input and the target.
    if (mode == 2) args.insert(args.end(), {"-c:a", "adpcm_ms", "-block_size", "2048"});
    if (mode == 3) args.insert(args.end(), {"-ar", "44100", "-ac", "2", "-c:a", "pcm_s16le"});
    if (mode == 4) args.insert(args.end(), {"-ar", "22050", "-ac", "1", "-c:a", "pcm_s16le"});
    args.push_back(target);
    return args;
}

void BM_WavConverter(benchmark::State& state) {
    // The mode comes from the Arg values registered below: 2, 3 or 4.
    const int mode = static_cast<int>(state.range(0));
    const std::string source = ConverterSource(mode);
    // WavConverter fills this on failure, and the text is passed to SkipWithError.
    std::string error;
    for (auto _ : state)
        if (!tavrel::WavConverter(source, TheInputs().folder + "/converted.wav", mode, error))
            state.SkipWithError(error.c_str());
}

void BM_FfmpegAlone(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::string source = ConverterSource(mode);
    for (auto _ : state)
        RunAlone("ffmpeg", FfmpegArguments(mode, source, TheInputs().folder + "/ffmpeg.wav"));
}

// Ten one-minute mp3s to the ADPCM layout: our run against madplay and ffmpeg one after the
// other on each file.
void BM_RunConversionToAdpcm(benchmark::State& state) {
    ConverterInputs& in = TheConverterInputs();
    tavrel::AudioConverters tools;
    for (auto _ : state) {
        // A new run is made in each iteration, so no state carries over between iterations; it is
        // given the tools and WavConverter as its conversion step.
        tavrel::ConversionRun run(tools, tavrel::WavConverter);
        // Passes the ten paths, their count, the output folder and the ADPCM target.
        run.ImpostaValori(in.mp3s, static_cast<int32_t>(in.mp3s.size()), in.adpcmFolder,
                          tavrel::kTargetAdpcm);
        // On failure the run's MexErrore text is reported.
        if (!run.RunConversion({})) state.SkipWithError(run.MexErrore.c_str());
    }
    // After timing, each result is found by its stem; for example minute3.mp3 is checked as
    // adpcmFolder/minute3.wav.
    for (const std::string& mp3 : in.mp3s) {
        const std::string result = in.adpcmFolder + "/" + std::filesystem::path(mp3).stem().string() + ".wav";
        tavrel::WavHead head;
        // The return value is not used; only the header's BitsPerSample is checked, and any value
        // other than 4 marks the benchmark as errored.
        tavrel::IsStandardWav(result, head);
        if (head.BitsPerSample != 4) state.SkipWithError(("no ADPCM result " + result).c_str());
    }
}

void BM_MadplayThenFfmpeg(benchmark::State& state) {
    ConverterInputs& in = TheConverterInputs();
    const std::string folder = TheInputs().folder;
    for (auto _ : state)
        for (const std::string& mp3 : in.mp3s) {
            RunAlone("madplay", {mp3, "-v", "--bit-depth=16", "-S", "-o" + folder + "/decoded.wav"});
            RunAlone("ffmpeg", FfmpegArguments(2, folder + "/decoded.wav", folder + "/adpcm_alone.wav"));
        }
}

} // namespace

// Fixed iteration counts make the library run each benchmark exactly that many times instead of
// repeating these long runs until it reaches its time target.
BENCHMARK(BM_FfmpegAlone)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WavConverter)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MadplayThenFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RunConversionToAdpcm)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MadplayAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeMp3ToWav)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LameAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_EncodeWavToMp3)->Unit(benchmark::kMillisecond)->Iterations(2);
