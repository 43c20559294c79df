// The WMV encoder's utility runs against the outside tool they stand on, started alone in the
// same run: the scan of a 60-second 640 x 480 AVI (ScanMovieFile through wm8eutil, against
// ffprobe with the same arguments), and single- and double-step encodings of a 10-second AVI
// (RunEncoderBatch through wm8eutil, against ffmpeg with the runs of wm8eutil's own mapping).
#include "platform/fake_ui.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "tavrel/tools/media/encoder_utility.h"
#include "tavrel/tools/media/wm8eutil/utility_core.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kUtility = SUITE_PROGRAM_DIR "/wm8eutil";

// Starts `program` with its output captured and reads that output in 64 KiB pieces until
// ReadOutput returns zero or less, so a child that writes a lot is not left waiting on a full pipe
// before Wait. The result is true only when the child started and Wait returned zero. A failure to
// start returns false, and the error text is dropped.
bool RunTool(const std::string& program, const std::vector<std::string>& arguments) {
    platform::StartRequest request;
    request.program = program;
    request.arguments = arguments;
    request.captureOutput = true;
    std::string error;
    auto child = platform::StartProcess(request, error);
    if (!child) return false;
    char buffer[65536];
    while (child->ReadOutput(buffer, sizeof buffer) > 0) {
    }
    return child->Wait() == 0;
}

// The benchmark inputs, kept in one fixed temporary folder. The movies are made once per process
// through TheInputs. The folder is not removed afterwards, so a later run reuses the movies.
struct Inputs {
    std::string folder;
    std::string longMovie;
    std::string shortMovie;
    Inputs() {
        folder = (std::filesystem::temp_directory_path() / "tavrel_video_bench").string();
        std::filesystem::create_directories(folder);
        // Set once, when the first benchmark calls TheInputs, and kept for the rest of the run.
        platform::SetProgramFolderOverride(folder);
        longMovie = folder + "/sixty_seconds.avi";
        shortMovie = folder + "/ten_seconds.avi";
        // Makes a movie with ffmpeg from a lavfi test pattern at 25 frames per second and a 440 Hz
        // sine tone, cut to `seconds`, with MPEG-4 video and 16-bit PCM audio. A file that already
        // exists is kept as it is. The result of RunTool is ignored, so a failed make shows up
        // later as a failing scan or encoding.
        const auto make = [](const std::string& path, const char* size, const char* seconds) {
            if (!std::filesystem::exists(path))
                RunTool("ffmpeg", {"-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   std::string("testsrc=size=") + size + ":rate=25",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100",
                                   "-t",
                                   seconds,
                                   "-c:v",
                                   "mpeg4",
                                   "-q:v",
                                   "3",
                                   "-c:a",
                                   "pcm_s16le",
                                   path});
        };
        // 60 seconds at 25 frames per second gives 1500 frames of 640 x 480, the width
        // BM_Scan_Wm8eutil checks FrameWidth against.
        make(longMovie, "640x480", "60");
        make(shortMovie, "320x240", "10");
    }
};

// The movies are made on the first call, before the timed loop of whichever benchmark asks first.
Inputs& TheInputs() {
    static Inputs inputs;
    return inputs;
}

// Times ScanMovieFile through the utility on the long movie, with a FakeUi in scope for the whole
// loop. A scan that leaves FrameWidth other than 640 marks the benchmark as failed.
void BM_Scan_Wm8eutil(benchmark::State& state) {
    Inputs& in = TheInputs();
    platform::FakeUi ui;
    tavrel::EncoderRun run;
    for (auto _ : state) {
        // A fresh MovieInfo for each run, so a width left over from an earlier scan cannot hide a
        // failing one.
        tavrel::MovieInfo info;
        tavrel::ScanMovieFile(in.longMovie, info, run, nullptr, kUtility);
        if (info.FrameWidth != 640) state.SkipWithError("the scan failed");
    }
}

// The baseline: ffprobe alone, started with the arguments that wm8eutil::ProbeArguments builds for
// the same movie.
void BM_Scan_FfprobeAlone(benchmark::State& state) {
    Inputs& in = TheInputs();
    for (auto _ : state)
        if (!RunTool("ffprobe", wm8eutil::ProbeArguments(in.longMovie)))
            state.SkipWithError("ffprobe failed");
}

// The arguments of one encoding of the short movie to out.wmv in the input folder: 320 x 240 at 20
// frames per second and 384000 bit/s, with `mode` passed as -v_mode. The registrations below run
// it with 0 and with 1.
std::vector<std::string> EncodeArguments(const Inputs& in, int mode) {
    return {"-input",       in.shortMovie,
            "-output",      in.folder + "/out.wmv",
            "-a_setting",   "32_44_2",
            "-v_bitrate",   "384000",
            "-v_framerate", "20",
            "-v_height",    "240",
            "-v_width",     "320",
            "-v_keydist",   "10",
            "-v_mode",      std::to_string(mode),
            "-v_quality",   "80",
            "-v_buffer",    "1000",
            "-v_codec",     "WMV8",
            "-allstats"};
}

// The run is set up once. Each iteration starts it again through RunEncoderBatch and fails the
// benchmark when that returns false or the captured output contains "ERROR:".
void BM_Encode_Wm8eutil(benchmark::State& state) {
    Inputs& in = TheInputs();
    platform::FakeUi ui;
    tavrel::EncoderRun run;
    run.ProgramPath = kUtility;
    run.Arguments = EncodeArguments(in, static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!tavrel::RunEncoderBatch(run) || run.CapturedOutput.find("ERROR:") != std::string::npos)
            state.SkipWithError("the encoding failed");
}

// wm8eutil's own parsing and its plan, with the prefix in.folder + "/pass", are built once outside
// the timed loop. Each iteration then starts ffmpeg once for every entry of plan.Runs, so only the
// child processes are timed.
void BM_Encode_FfmpegAlone(benchmark::State& state) {
    Inputs& in = TheInputs();
    const wm8eutil::ParsedArguments parsed =
        wm8eutil::ParseArguments(EncodeArguments(in, static_cast<int>(state.range(0))));
    const wm8eutil::EncodePlan plan = wm8eutil::BuildEncodePlan(parsed.Options, in.folder + "/pass");
    for (auto _ : state)
        for (const auto& arguments : plan.Runs)
            if (!RunTool("ffmpeg", arguments)) state.SkipWithError("ffmpeg failed");
}

} // namespace

// Fixed iteration counts and real time, because the work happens in child processes that this
// process's CPU clock does not count.
BENCHMARK(BM_Scan_Wm8eutil)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Scan_FfprobeAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
// Arg(0) and Arg(1) become state.range(0), the -v_mode value; each runs three iterations.
BENCHMARK(BM_Encode_Wm8eutil)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Encode_FfmpegAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
