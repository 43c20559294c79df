/*
 * Turns an EncodingJob into what the encoder utility and the window need. It fills the job's
 * advanced part from the preferences, builds the utility's argument list, forecasts output size
 * and a quality figure, and writes the job back into the preferences after a run. It also keeps
 * the stored frame-size list ordered by area, which the quality forecast walks by width.
 * EncoderMessage reduces a run's captured output to the one line the window reports.
 */
#include "tavrel/tools/media/encoding_job.h"

#include "platform/text_compare.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "tavrel/frame/name_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavrel {
namespace {

// Rounds half to even, then saturates to the int32 range; a NaN gives 0, and anything at or below
// INT32_MIN gives INT32_MIN.
int32_t Clamp32(double value) {
    const double r = RoundHalfEven(value);
    if (!(r > INT32_MIN)) return r != r ? 0 : INT32_MIN;
    return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

// Brings a stored count into 0..kEncoderListSize, so loops over the fixed lists stay in bounds
// even when the settings file holds a bad count.
int32_t StoredCount(int32_t count) {
    return std::clamp(count, 0, kEncoderListSize);
}

} // namespace

// Every set-up resets the clip rectangle and the interval to the whole movie (StartMs and EndMs
// 0); only the texts and numbers below come from the preferences.
void LoadAdvancedJobPart(EncodingJob& job, const ProgramSettings& settings) {
    job.ClipRect = {};
    job.EndMs = 0;
    job.StartMs = 0;
    job.MovieTitle = TrimBlanks(settings.EncoderTitle.Value());
    job.Codec = TrimBlanks(settings.EncoderCodec.Value());
    job.FilterIndex = settings.EncoderFilter;
    job.BufferMs = settings.EncoderBufferMs;
    job.ExtraOptions = TrimBlanks(settings.EncoderExtraOptions.Value());
    job.ImageQuality = settings.Encoder.DefaultImageQuality;
    job.KeyFrameDistance = settings.Encoder.DefaultKeyFrameDistance;
}

// A zero FilterIndex leaves out "-v_preproc", an empty title leaves out "-title", and EndMs 0
// leaves out "-time" even when StartMs is set. The extra options come after the title, and "-time"
// always comes last.
std::vector<std::string> EncoderArguments(const EncodingJob& job, std::string_view utility) {
    std::vector<std::string> args = {
        "-input",       UtilityPathArgument(utility, job.SourcePath),
        "-output",      UtilityPathArgument(utility, job.TargetPath),
        "-a_setting",   TrimBlanks(job.AudioCode),
        "-v_bitrate",   std::to_string(job.VideoBitRate),
        "-v_framerate", std::to_string(job.OutputFrameRate),
        "-v_height",    std::to_string(job.OutputHeight),
        "-v_width",     std::to_string(job.OutputWidth),
        "-v_keydist",   std::to_string(job.KeyFrameDistance),
        "-v_mode",      std::to_string(job.StepMode),
        "-v_quality",   std::to_string(job.ImageQuality),
        "-v_buffer",    std::to_string(job.BufferMs),
        "-v_codec",     TrimBlanks(job.Codec),
        "-allstats",
    };
    if (job.FilterIndex != 0) args.insert(args.end(), {"-v_preproc", std::to_string(job.FilterIndex)});
    const std::string title = TrimBlanks(job.MovieTitle);
    if (!title.empty()) args.insert(args.end(), {"-title", title});
    // Typed options keep their grouping by double quotes, as a command line would.
    for (std::string& extra : platform::SplitWindowsArguments(TrimBlanks(job.ExtraOptions)))
        args.push_back(std::move(extra));
    if (job.EndMs != 0)
        args.insert(args.end(), {"-time", std::to_string(job.StartMs),
                                 job.EndMs == -1 ? "end" : std::to_string(job.EndMs)});
    return args;
}

// Bits per second are the video rate plus the audio code's leading number times 1000, unless the
// code is "0". For example, 300000 with audio "32" gives 332000 bits/s, or 41500 bytes/s; 10 s
// plus no buffer then forecasts 415000 bytes.
Forecast PredictEncoding(const EncodingJob& job, const MovieInfo& source, int32_t audioPosition,
                         const EncoderSettings& settings) {
    double totalBitRate = job.VideoBitRate;
    if (TrimBlanks(job.AudioCode) != "0") totalBitRate += LeadingNumber(job.AudioCode) * 1000.0;
    const double bytesPerSecond = totalBitRate / 8.0;

    double lengthMs;
    // Both bounds at 0 means the whole movie, and EndMs -1 means from StartMs to the movie's end.
    // The buffer time is added to the length after this.
    if (job.StartMs == 0 && job.EndMs == 0)
        lengthMs = source.DurationMs;
    else if (job.EndMs == -1)
        lengthMs = static_cast<double>(source.DurationMs) - job.StartMs;
    else
        lengthMs = static_cast<double>(job.EndMs) - job.StartMs;
    const double seconds = lengthMs / 1000.0 + job.BufferMs / 1000.0;

    Forecast out;
    // Saturated through Clamp32, so a long movie at a high rate gives INT32_MAX rather than
    // overflowing.
    out.PredictedSize = Clamp32(seconds * bytesPerSecond);

    // A stored bit-rate list longer than the quality table takes its last factor.
    const size_t factor =
        static_cast<size_t>(std::clamp<int32_t>(job.BitRateIndex, 0, BitRateQualityTable.size() - 1));
    double quality = BitRateQualityTable[factor];
    constexpr int32_t audioEntries = static_cast<int32_t>(AudioProfileCodes.size()) + 1;
    // Only a source with audio and a chosen entry past position 0 pays for audio. With ten
    // entries, position 3 costs (10 - 3) * 5 = 35.
    if (source.HasAudio && audioPosition > 0) quality -= (audioEntries - audioPosition) * 5.0;
    int32_t narrower = 0;
    // Counts the stored widths up to the first one wider than the output, and each costs 8. The
    // list is ordered by area, not by width, so a later narrower width is not counted.
    for (int32_t i = 0; i < StoredCount(settings.FrameSizeCount); ++i) {
        if (settings.FrameWidths[static_cast<size_t>(i)] > job.OutputWidth) break;
        ++narrower;
    }
    quality -= narrower * 8.0;
    // Step mode 0 takes off a tenth. The result is capped at 1000 and truncated toward zero, so a
    // negative figure can come out.
    if (job.StepMode == 0) quality -= quality / 10.0;
    quality = std::min(quality, 1000.0);
    out.Quality = static_cast<int32_t>(std::trunc(quality));
    return out;
}

int32_t EncodedDurationMs(const EncodingJob& job, const MovieInfo& source) {
    // Any set start, or a positive end, makes the interval the play time; EndMs -1 uses the
    // source's duration as the end. The difference is saturated to int32.
    if (job.StartMs != 0 || job.EndMs > 0) {
        const int64_t end = job.EndMs == -1 ? source.DurationMs : job.EndMs;
        return static_cast<int32_t>(std::clamp<int64_t>(end - job.StartMs, INT32_MIN, INT32_MAX));
    }
    return source.DurationMs;
}

int32_t InsertFrameSize(EncoderSettings& s, int32_t width, int32_t height) {
    const int32_t count = StoredCount(s.FrameSizeCount);
    // The list is full at kEncoderListSize, and nothing is changed then.
    if (count >= kEncoderListSize) return -1;
    const int64_t area = int64_t{width} * height;
    int32_t at = count;
    // The new pair goes before the first pair of strictly greater area, so a pair of equal area
    // goes after the pairs already stored. For example, with 320x240 and 640x480 stored, 400x300
    // (area 120000) lands at 1.
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        if (int64_t{s.FrameWidths[k]} * s.FrameHeights[k] > area) {
            at = i;
            break;
        }
    }
    // Shifts the tail up by one from the end; slot `count` exists because count < kEncoderListSize
    // here.
    for (int32_t i = count; i > at; --i) {
        const auto k = static_cast<size_t>(i);
        s.FrameWidths[k] = s.FrameWidths[k - 1];
        s.FrameHeights[k] = s.FrameHeights[k - 1];
    }
    s.FrameWidths[static_cast<size_t>(at)] = width;
    s.FrameHeights[static_cast<size_t>(at)] = height;
    s.FrameSizeCount = count + 1;
    return at;
}

bool DeleteFrameSize(EncoderSettings& s, int32_t position) {
    const int32_t count = StoredCount(s.FrameSizeCount);
    if (position < 0 || position >= count) return false;
    // Shifts the tail down over the removed pair, then zeroes the freed last slot.
    for (int32_t i = position; i + 1 < count; ++i) {
        const auto k = static_cast<size_t>(i);
        s.FrameWidths[k] = s.FrameWidths[k + 1];
        s.FrameHeights[k] = s.FrameHeights[k + 1];
    }
    s.FrameWidths[static_cast<size_t>(count - 1)] = 0;
    s.FrameHeights[static_cast<size_t>(count - 1)] = 0;
    s.FrameSizeCount = count - 1;
    // Only a choice now past the end moves back: for example, count 3 with choice 2, deleting any
    // pair, leaves count 2 and choice 1.
    if (s.FrameSizeChoice >= s.FrameSizeCount) --s.FrameSizeChoice;
    return true;
}

// `value` is written only for Ok; every other answer leaves it as it was.
FrameSideAnswer ReadFrameSide(std::string_view text, int32_t& value) {
    if (TrimBlanks(text).empty()) return FrameSideAnswer::Empty;
    int32_t v = 0;
    if (!ReadRoundedNumber(text, v)) return FrameSideAnswer::NotNumeric;
    if (v < kMinFrameSide || v > kMaxFrameSide) return FrameSideAnswer::OutOfRange;
    value = v;
    return FrameSideAnswer::Ok;
}

void StorePreferencesFromJob(const EncodingJob& job, ProgramSettings& settings) {
    EncoderSettings& e = settings.Encoder;
    // AudioIndex -1 means no entry was chosen, and the stored audio profile is kept.
    if (job.AudioIndex != -1) e.AudioProfileIndex = job.AudioIndex;
    e.BitRateIndex = job.BitRateIndex;
    e.FrameRate = job.OutputFrameRate;
    e.FrameSizeChoice = job.FrameSizeIndex;
    e.DefaultKeyFrameDistance = job.KeyFrameDistance;
    e.StepEncodingIndex = job.StepMode;
    e.DefaultImageQuality = job.ImageQuality;
    // The fields are as wide as the texts the window lets through; the title keeps what fits.
    settings.EncoderCodec.Set(job.Codec.substr(0, decltype(settings.EncoderCodec)::kMaxLength));
    settings.EncoderExtraOptions.Set(
        job.ExtraOptions.substr(0, decltype(settings.EncoderExtraOptions)::kMaxLength));
    settings.EncoderFilter = job.FilterIndex;
    settings.EncoderTitle.Set(job.MovieTitle.substr(0, decltype(settings.EncoderTitle)::kMaxLength));
    settings.EncoderBufferMs = job.BufferMs;
    settings.EncoderAspectRatio = job.AspectRatio;
}

// An error outranks a warning even when the warning comes first in the output. The key is searched
// case-insensitively.
std::string EncoderMessage(std::string_view output) {
    // An error line counts even with nothing after its key: the run did not finish.
    if (platform::FindNoCase(output, "ERROR:") != std::string_view::npos) {
        const std::string error = GetValueAfterKey(output, "ERROR:");
        return error.empty() ? "ERROR:" : "ERROR: " + error;
    }
    const std::string warning = GetValueAfterKey(output, "WARNING:");
    if (!warning.empty()) return "WARNING: " + warning;
    return {};
}

} // namespace tavrel
