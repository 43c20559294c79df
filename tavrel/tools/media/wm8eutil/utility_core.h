#pragma once
// wm8eutil, our command-line WMV encoder utility, as plain code: its argument reader, its reader
// of ffprobe's output with the scan report it writes, and the ffmpeg argument lists of an
// encoding. The program (main.cpp) only starts ffprobe and ffmpeg with what these give.
//
// Scan:   wm8eutil -input <file>
// Encode: wm8eutil -input <avi> -output <wmv> -a_setting <code> -v_bitrate <bps>
//         -v_framerate <fps> -v_height <px> -v_width <px> -v_keydist <s> -v_mode <0|1>
//         -v_quality <1..100> -v_buffer <ms> -v_codec <WMV7|WMV8> [-allstats]
//         [-v_preproc <1..5>] [-title <text>] [-time <start ms> <end ms|end>]
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wm8eutil {

struct EncodeOptions {
    std::string Input;
    std::string Output; // "" for a scan
    // Audio: 0 bit rate means no audio.
    int32_t AudioBitRate = 0; // bits per second
    int32_t AudioSampleRate = 0;
    int32_t AudioChannels = 0;
    int32_t VideoBitRate = 384000;
    int32_t FrameRate = 0; // 0: the source's
    int32_t Width = 0;     // 0: the source's
    int32_t Height = 0;
    int32_t KeyDistance = 10; // seconds
    int32_t Passes = 1;
    int32_t Quality = 80;
    int32_t BufferMs = 1000;
    bool Wmv7 = false;
    int32_t Filter = 0;
    std::string Title;
    int32_t StartMs = 0;
    int32_t EndMs = 0; // 0: the whole movie from StartMs; -1: up to the end
    bool HasInterval = false;
};

struct ParsedArguments {
    bool Ok = false;
    bool Scan = false;
    EncodeOptions Options;
    std::vector<std::string> Warnings; // each written as "WARNING: " + text
    std::string Error;                 // set when !Ok
};

// Reads the utility's arguments (without the program's name).
ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// One stream or the container of ffprobe's default output ("[STREAM]" ... "[/STREAM]",
// "[FORMAT]" ... "[/FORMAT]", "key=value" lines).
struct ProbeStream {
    std::string CodecType; // "video", "audio", ...
    std::string CodecName;
    int64_t Width = 0;
    int64_t Height = 0;
    std::string FrameRate; // "num/den"
    std::string PixelFormat;
    int64_t FrameCount = -1; // -1: not given
    int64_t SampleRate = 0;
    int64_t Channels = 0;
    int64_t BitsPerSample = 0;
    std::string SampleFormat;
};

struct ProbeReport {
    std::vector<ProbeStream> Streams;
    double DurationSeconds = 0;
    std::string Problem; // the last line outside every section: ffprobe's complaint
};

// The ffprobe arguments (without the program) that ReadProbeOutput reads.
std::vector<std::string> ProbeArguments(const std::string& file);
// Bounded: texts of any size and content are taken; unknown keys and bad numbers are skipped.
ProbeReport ReadProbeOutput(std::string_view text);
// The scan report: one "Key: value" line a key, video keys first, "Audio:" and its keys only
// when there is an audio stream, "WARNING:" when there is no video stream.
std::string WriteScanReport(const ProbeReport& report);

// Frames per second of "num/den" as the report writes it: up to three decimals, no trailing
// zeros ("29.97", "12.5", "25"); "0" when it is no rate.
std::string FrameRateText(std::string_view fraction);

// The ffmpeg runs of an encoding, in order (one for a single pass, two for two passes), each an
// argument list without the program. `passLog` is the pass log's base path for two passes.
struct EncodePlan {
    std::vector<std::vector<std::string>> Runs;
    // Choices the utility made for values the encoder does not take; plain report lines, not
    // warnings, since the encoding goes on as asked.
    std::vector<std::string> Notes;
};
EncodePlan BuildEncodePlan(const EncodeOptions& options, const std::string& passLog);

// The lowest audio bit rate the WMA encoder takes.
constexpr int32_t kMinimumAudioBitRate = 24000;

} // namespace wm8eutil
