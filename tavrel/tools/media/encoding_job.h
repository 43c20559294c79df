#pragma once
// The WMV encoding job as plain code: the job record, its arguments for the encoder utility, the
// forecast of size and quality, the stored frame-size list and the preferences the job goes
// back into.
#include "shared/formats/program_settings.h"
#include "tavrel/tools/media/encoder_utility.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct EncodingJob {
    std::string TargetPath;
    std::string SourcePath;
    int32_t OutputWidth = 0;
    int32_t OutputHeight = 0;
    int32_t VideoBitRate = 0;
    std::string AudioCode = "0";
    int32_t OutputFrameRate = 0;
    int32_t ImageQuality = 0;
    int32_t StepMode = 0;
    std::array<int32_t, 4> ClipRect{};
    int32_t KeyFrameDistance = 0;
    int32_t FrameSizeIndex = -1;
    int32_t AudioIndex = -1;
    int32_t BitRateIndex = 0;
    int32_t FilterIndex = 0;
    int32_t StartMs = 0;
    int32_t EndMs = 0; // 0: the whole movie; -1: up to the end
    std::string SpareText;
    std::string MovieTitle; // at most 64 characters
    std::string Codec;      // "WMV7" or "WMV8"
    std::string ExtraOptions;
    int32_t BufferMs = 0;
    int32_t AspectRatio = 0;
    int32_t PredictedSize = 0;
};

// Limits of the fixed texts of the job.
constexpr size_t kMovieTitleLength = 64;
constexpr size_t kExtraOptionsLength = 64;
// Frame sizes a user may store, in pixels.
constexpr int32_t kMinFrameSide = 1;
constexpr int32_t kMaxFrameSide = 4096;

// The advanced part of the job from the preferences, as every set-up of the window takes it.
void LoadAdvancedJobPart(EncodingJob& job, const ProgramSettings& settings);

// The utility's arguments for the job, in the utility's order; paths as UtilityPathArgument
// gives them for `utility`.
std::vector<std::string> EncoderArguments(const EncodingJob& job, std::string_view utility);

struct Forecast {
    int32_t PredictedSize = 0; // bytes
    int32_t Quality = 0;
};
// `audioPosition` is the position of the chosen entry in the audio list (nine settings, then
// "<NO AUDIO>").
Forecast PredictEncoding(const EncodingJob& job, const MovieInfo& source, int32_t audioPosition,
                         const EncoderSettings& settings);

// The target's play time when its scan gives none: the encoded interval of the source.
int32_t EncodedDurationMs(const EncodingJob& job, const MovieInfo& source);

// Inserts a frame size before the first stored pair of greater area; its position, or -1 when
// the list is full.
int32_t InsertFrameSize(EncoderSettings& settings, int32_t width, int32_t height);
// Removes the pair at `position` (false for -1 or a position past the list); keeps the chosen
// default within the list.
bool DeleteFrameSize(EncoderSettings& settings, int32_t position);

// A typed frame side: empty, not a number, out of range, or taken (rounded to a whole number).
enum class FrameSideAnswer { Empty, NotNumeric, OutOfRange, Ok };
FrameSideAnswer ReadFrameSide(std::string_view text, int32_t& value);

// The preferences after an encoding, from the job it ran.
void StorePreferencesFromJob(const EncodingJob& job, ProgramSettings& settings);

// The first encoder message of an output: "ERROR: " with the text after the first "ERROR:" ("ERROR:"
// alone when nothing follows it: still an error), else "WARNING: " with the text after
// "WARNING:", else "".
std::string EncoderMessage(std::string_view output);

} // namespace tavrel
