/*
 * Turns wm8eutil's command-line arguments into encoding options, reads ffprobe's text into a probe
 * report and renders it as a scan report, and builds the ffmpeg runs that encode a movie into an
 * ASF file with WMV video. ParseArguments fills EncodeOptions, clamping out-of-range numbers with
 * warnings and failing only when a required value is missing or unreadable. ProbeArguments and
 * ReadProbeOutput make up the scan path, and WriteScanReport writes its text. BuildEncodePlan
 * turns the options into one or two ffmpeg argument lists plus notes for the user. These functions
 * start no process and touch no file; they only build and read text.
 */
#include "tavrel/tools/media/wm8eutil/utility_core.h"

#include "platform/text_compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace wm8eutil {
namespace {

// Accepts only a whole string of decimal digits with an optional leading minus. from_chars rejects
// a plus sign or a leading space, and the end check rejects trailing text such as "12a". value
// stays unchanged on failure.
bool ReadInt(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

// Reads 64 bits first, so an out-of-range number such as 3000000000 fails here instead of wrapping
// around.
bool ReadInt32(std::string_view text, int32_t& value) {
    int64_t v = 0;
    if (!ReadInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Rejects infinity and NaN, which from_chars accepts as "inf" and "nan", so later arithmetic only
// ever sees finite numbers.
bool ReadDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Rounds to three decimals, then trims trailing zeros and a bare point: 29.97003 gives "29.97" and
// 25 gives "25". If the conversion fails, the result is "0".
std::string Fixed3(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 3);
    if (ec != std::errc()) return "0";
    // The fixed format always writes a decimal point, so the loop below only strips zeros after
    // the point: "100.000" becomes "100." and then "100", never "1".
    std::string text(buffer.data(), end);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Frames a second of "num/den"; 0 when it is none.
double FrameRateValue(std::string_view fraction) {
    // "30000/1001" gives about 29.97, and "25" without a slash is read as a decimal. A zero or
    // negative part, an unreadable part, or a rate of a million or more gives 0.
    const size_t slash = fraction.find('/');
    int64_t num = 0;
    int64_t den = 1;
    if (slash == std::string_view::npos) {
        double v = 0;
        return ReadDouble(fraction, v) && v > 0 && v < 1e6 ? v : 0;
    }
    if (!ReadInt(fraction.substr(0, slash), num) || !ReadInt(fraction.substr(slash + 1), den)) return 0;
    if (num <= 0 || den <= 0) return 0;
    const double v = static_cast<double>(num) / static_cast<double>(den);
    return v < 1e6 ? v : 0;
}

// Colour bits of a pixel by ffmpeg's pixel-format name; 0 when we do not know it.
int BitsPerPixel(std::string_view format) {
    // Names must match exactly, so any name not in this table, including a differently spelled
    // variant, gives 0.
    static constexpr std::pair<std::string_view, int> table[] = {
        {"pal8", 8},      {"gray", 8},      {"monob", 1},     {"monow", 1},    {"yuv410p", 9},
        {"yuv411p", 12},  {"yuv420p", 12},  {"yuvj420p", 12}, {"nv12", 12},    {"nv21", 12},
        {"yuv422p", 16},  {"yuvj422p", 16}, {"yuyv422", 16},  {"uyvy422", 16}, {"rgb565le", 16},
        {"rgb555le", 16}, {"bgr565le", 16}, {"bgr555le", 16}, {"rgb24", 24},   {"bgr24", 24},
        {"yuv444p", 24},  {"yuvj444p", 24}, {"rgba", 32},     {"bgra", 32},    {"argb", 32},
        {"abgr", 32},     {"rgb0", 32},     {"bgr0", 32},     {"0rgb", 32},    {"0bgr", 32},
    };
    for (const auto& [name, bits] : table)
        if (name == format) return bits;
    return 0;
}

// Bits of a decoded sample by ffmpeg's sample-format name, for codecs that give no sample size.
int BitsOfSampleFormat(std::string_view format) {
    // Matches by prefix, so planar and endian variants count too: "s16p" gives 16 and "fltp" gives
    // 32.
    if (format.starts_with("u8")) return 8;
    if (format.starts_with("s16")) return 16;
    if (format.starts_with("s32") || format.starts_with("flt")) return 32;
    if (format.starts_with("s64") || format.starts_with("dbl")) return 64;
    return 0;
}

// Milliseconds as decimal seconds for ffmpeg's -ss and -to: 1500 gives "1.5" and 5000 gives "5".
std::string Seconds(int64_t ms) {
    return Fixed3(static_cast<double>(ms) / 1000.0);
}

// The sample rate named by the middle part of an audio setting code.
int32_t SampleRateOfCode(int32_t code) {
    // 44 gives 44100 and 11 gives 11025. Any other code gives 0, which ParseArguments treats as an
    // unknown audio setting.
    switch (code) {
    case 8:
        return 8000;
    case 11:
        return 11025;
    case 16:
        return 16000;
    case 22:
        return 22050;
    case 32:
        return 32000;
    case 44:
        return 44100;
    case 48:
        return 48000;
    default:
        return 0;
    }
}

// The preprocessing filters, by number: deinterlacing to the same size, to half size, to half
// size at twice the frame rate (one picture a field), to half height at twice the frame rate
// (the fields apart), and the inverse telecine from 30 to 24 frames a second.
constexpr std::array<std::string_view, 6> kFilters = {
    "",
    "yadif=mode=send_frame",
    "yadif=mode=send_frame,scale=iw/2:ih/2",
    "yadif=mode=send_field,scale=iw/2:ih/2",
    "separatefields",
    "pullup,fps=24000/1001",
};

// What each filter does to the frame size and rate.
struct FilterChange {
    int32_t widthDivisor = 1;
    int32_t heightDivisor = 1;
    int32_t rateTimes = 1;
};
// Indexed like kFilters. Entry 2 halves both sides. Entry 3 halves both sides and doubles the
// rate, because yadif sends one frame per field. Entry 4 halves the height and doubles the rate,
// as separatefields does. Entry 5 records no change.
constexpr std::array<FilterChange, 6> kFilterChanges = {{
    {},
    {},
    {2, 2, 1},
    {2, 2, 2},
    {1, 2, 2},
    {},
}};

} // namespace

// Walks the arguments once. Option names match in any letter case, each option takes the arguments
// after it as its values, and a later option overrides an earlier one. A missing or unreadable
// required value ends parsing with Ok false and that error. Out-of-range numbers and unknown
// codes, codecs, filters or options only add warnings.
ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments out;
    EncodeOptions& o = out.Options;
    bool haveInput = false;
    bool haveOutput = false;
    const size_t n = arguments.size();
    // Sets the error and returns a copy of out, so each failing branch can return it directly.
    const auto fail = [&out](std::string text) {
        out.Ok = false;
        out.Error = std::move(text);
        return out;
    };
    for (size_t i = 0; i < n; ++i) {
        const std::string& option = arguments[i];
        // Takes the next argument as this option's value and moves i past it; returns false when
        // the option is the last argument.
        const auto value = [&](std::string& text) {
            if (i + 1 >= n) return false;
            text = arguments[++i];
            return true;
        };
        // Out-of-range values are clamped with a warning: -v_quality 150 stores 100 and warns
        // "-v_quality 150 is out of range: 100 is used". A value that is not a number makes the
        // caller fail.
        const auto number = [&](int32_t& target, int32_t low, int32_t high) {
            std::string text;
            int32_t v = 0;
            if (!value(text) || !ReadInt32(text, v)) return false;
            if (v < low || v > high) {
                const int32_t kept = std::clamp(v, low, high);
                out.Warnings.push_back(option + " " + text + " is out of range: " + std::to_string(kept) +
                                       " is used");
                v = kept;
            }
            target = v;
            return true;
        };
        std::string text;
        if (platform::EqualsNoCase(option, "-input")) {
            if (!value(o.Input)) return fail("-input needs a file");
            haveInput = true;
        } else if (platform::EqualsNoCase(option, "-output")) {
            if (!value(o.Output)) return fail("-output needs a file");
            haveOutput = true;
        } else if (platform::EqualsNoCase(option, "-a_setting")) {
            if (!value(text)) return fail("-a_setting needs a code");
            // Audio is cleared first, so a bad code or "0" leaves the movie without audio, even
            // after an earlier valid -a_setting.
            o.AudioBitRate = o.AudioSampleRate = o.AudioChannels = 0;
            if (text == "0") continue;
            // The code is kbps_rate_channels: "128_44_2" gives 128000 bps, 44100 Hz and stereo.
            // "64_22" has no second underscore and is refused with a warning.
            const size_t first = text.find('_');
            const size_t second = first == std::string::npos ? first : text.find('_', first + 1);
            int32_t kbps = 0;
            int32_t rate = 0;
            int32_t channels = 0;
            if (second == std::string::npos || !ReadInt32(text.substr(0, first), kbps) ||
                !ReadInt32(text.substr(first + 1, second - first - 1), rate) ||
                !ReadInt32(text.substr(second + 1), channels) || kbps <= 0 || kbps > 1000 ||
                SampleRateOfCode(rate) == 0 || (channels != 1 && channels != 2)) {
                out.Warnings.push_back("unknown audio setting " + text +
                                       ": the movie is encoded without audio");
                continue;
            }
            o.AudioBitRate = kbps * 1000;
            o.AudioSampleRate = SampleRateOfCode(rate);
            o.AudioChannels = channels;
        } else if (platform::EqualsNoCase(option, "-v_bitrate")) {
            if (!number(o.VideoBitRate, 1000, 100000000)) return fail("-v_bitrate needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_framerate")) {
            if (!number(o.FrameRate, 1, 120)) return fail("-v_framerate needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_height")) {
            if (!number(o.Height, 1, 4096)) return fail("-v_height needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_width")) {
            if (!number(o.Width, 1, 4096)) return fail("-v_width needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_keydist")) {
            if (!number(o.KeyDistance, 1, 60)) return fail("-v_keydist needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_mode")) {
            int32_t mode = 0;
            if (!number(mode, 0, 1)) return fail("-v_mode needs 0 or 1");
            // -v_mode 0 means one pass and 1 means two passes.
            o.Passes = mode + 1;
        } else if (platform::EqualsNoCase(option, "-v_quality")) {
            if (!number(o.Quality, 1, 100)) return fail("-v_quality needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_buffer")) {
            if (!number(o.BufferMs, 100, 60000)) return fail("-v_buffer needs a whole number");
        } else if (platform::EqualsNoCase(option, "-v_codec")) {
            if (!value(text)) return fail("-v_codec needs a codec");
            if (platform::EqualsNoCase(text, "WMV7")) {
                o.Wmv7 = true;
            } else {
                o.Wmv7 = false;
                if (!platform::EqualsNoCase(text, "WMV8"))
                    out.Warnings.push_back("unknown codec " + text + ": WMV8 is used");
            }
        } else if (platform::EqualsNoCase(option, "-v_preproc")) {
            // A missing, unreadable or out-of-range filter number falls back to filter 0 with a
            // warning instead of failing.
            if (!value(text) || !ReadInt32(text, o.Filter) || o.Filter < 0 ||
                o.Filter >= static_cast<int32_t>(kFilters.size())) {
                out.Warnings.push_back("unknown preprocessing filter " + text + ": no filter is used");
                o.Filter = 0;
            }
        } else if (platform::EqualsNoCase(option, "-title")) {
            if (!value(o.Title)) return fail("-title needs a text");
        } else if (platform::EqualsNoCase(option, "-time")) {
            // Takes two values: a start in milliseconds, and an end in milliseconds or "end".
            // "1000 end" gives EndMs -1, an interval from one second to the end. An end of 0 sets
            // no interval, whatever the start. A positive end at or before the start fails.
            std::string end;
            if (!value(text) || !value(end) || !ReadInt32(text, o.StartMs) || o.StartMs < 0)
                return fail("-time needs a start and an end in milliseconds");
            if (platform::EqualsNoCase(end, "end")) {
                o.EndMs = -1;
            } else if (!ReadInt32(end, o.EndMs) || o.EndMs < 0) {
                return fail("-time needs a start and an end in milliseconds");
            }
            if (o.EndMs > 0 && o.EndMs <= o.StartMs) return fail("-time: the end comes before the start");
            o.HasInterval = o.EndMs != 0;
        } else if (platform::EqualsNoCase(option, "-allstats")) {
            // Statistics are always written at the end.
        } else {
            // Values that follow the unknown option are skipped up to the next argument that
            // starts with '-'.
            out.Warnings.push_back("unknown option " + option + " is ignored");
            // Its values go with it.
            while (i + 1 < n && !arguments[i + 1].starts_with('-')) ++i;
        }
    }
    // -input is required; a run without -output is a scan.
    if (!haveInput || o.Input.empty()) return fail("missing -input file");
    out.Scan = !haveOutput;
    if (haveOutput && o.Output.empty()) return fail("-output needs a file");
    out.Ok = true;
    return out;
}

// Asks ffprobe for only the fields ReadProbeOutput understands. The "file:" prefix makes ffmpeg
// treat the name as a plain file path, even when it contains a colon.
std::vector<std::string> ProbeArguments(const std::string& file) {
    return {"-v", "error", "-show_entries",
            "format=duration:stream=codec_type,codec_name,width,height,r_frame_rate,pix_fmt,nb_frames,"
            "sample_rate,channels,bits_per_sample,sample_fmt",
            "file:" + file};
}

// Reads ffprobe's default sectioned output line by line. A [STREAM] line starts a new stream that
// the following key=value lines fill in, and [FORMAT] contributes only the duration. A closing tag
// ends the section, and any other section is ignored. A non-empty line outside every section is
// kept as Problem, and the last such line wins.
ProbeReport ReadProbeOutput(std::string_view text) {
    ProbeReport report;
    enum class Section { None, Stream, Format, Other } section = Section::None;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Removes a trailing carriage return, so CRLF output parses the same as LF output.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line == "[STREAM]") {
            section = Section::Stream;
            report.Streams.emplace_back();
            continue;
        }
        if (line == "[FORMAT]") {
            section = Section::Format;
            continue;
        }
        if (line.starts_with("[/")) {
            section = Section::None;
            continue;
        }
        if (line.starts_with('[') && line.back() == ']') {
            section = Section::Other;
            continue;
        }
        if (section == Section::None) {
            report.Problem = std::string(line);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (section == Section::Format) {
            double seconds = 0;
            // A duration such as "N/A", or one that is negative or absurdly large, leaves
            // DurationSeconds at its default.
            if (key == "duration" && ReadDouble(value, seconds) && seconds >= 0 && seconds < 1e9)
                report.DurationSeconds = seconds;
            continue;
        }
        // report.Streams is never empty here, because Section::Stream is only set right after
        // emplace_back.
        if (section != Section::Stream) continue;
        ProbeStream& s = report.Streams.back();
        int64_t v = 0;
        // Numeric fields take only whole numbers from 0 to below 2^40; "N/A" or a negative value
        // leaves the field at its default. Text fields are stored whatever they say.
        const bool isNumber = ReadInt(value, v) && v >= 0 && v < (int64_t{1} << 40);
        if (key == "codec_type")
            s.CodecType = value;
        else if (key == "codec_name")
            s.CodecName = value;
        else if (key == "r_frame_rate")
            s.FrameRate = value;
        else if (key == "pix_fmt")
            s.PixelFormat = value;
        else if (key == "sample_fmt")
            s.SampleFormat = value;
        else if (!isNumber)
            continue;
        else if (key == "width")
            s.Width = v;
        else if (key == "height")
            s.Height = v;
        else if (key == "nb_frames")
            s.FrameCount = v;
        else if (key == "sample_rate")
            s.SampleRate = v;
        else if (key == "channels")
            s.Channels = v;
        else if (key == "bits_per_sample")
            s.BitsPerSample = v;
    }
    return report;
}

// "30000/1001" gives "29.97"; an unusable fraction gives "0".
std::string FrameRateText(std::string_view fraction) {
    const double rate = FrameRateValue(fraction);
    return rate > 0 ? Fixed3(rate) : "0";
}

// Writes "Key: value" lines for the first video stream and the first audio stream only. Without a
// video stream, one warning line takes the place of the video lines, while the length line is
// always written.
std::string WriteScanReport(const ProbeReport& report) {
    const auto first = [&report](std::string_view type) -> const ProbeStream* {
        for (const ProbeStream& s : report.Streams)
            if (s.CodecType == type) return &s;
        return nullptr;
    };
    // Names from the file never carry a line break or a colon into the report, so no value can
    // pose as a key.
    const auto clean = [](std::string_view value) {
        std::string out(value);
        std::replace_if(
            out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == ':'; }, '_');
        return out;
    };
    std::string out;
    // For example, 12.3456 seconds gives 12346 ms.
    const int64_t durationMs = std::llround(report.DurationSeconds * 1000.0);
    if (const ProbeStream* video = first("video")) {
        const double rate = FrameRateValue(video->FrameRate);
        // When FrameCount is negative, the frame count is estimated from the duration: 10 s at
        // 30000/1001 gives llround(299.7) = 300.
        const int64_t frames =
            video->FrameCount >= 0 ? video->FrameCount : std::llround(report.DurationSeconds * rate);
        out += "Format: " + clean(video->CodecName) + "\n";
        out += "Width: " + std::to_string(video->Width) + "\n";
        out += "Height: " + std::to_string(video->Height) + "\n";
        out += "Frame rate: " + FrameRateText(video->FrameRate) + "\n";
        out += "Bits per pixel: " + std::to_string(BitsPerPixel(video->PixelFormat)) + "\n";
        out += "Number of frames: " + std::to_string(frames) + "\n";
    } else {
        out += "WARNING: the file holds no video stream\n";
    }
    out += "Total file length: " + std::to_string(durationMs) + "\n";
    if (const ProbeStream* audio = first("audio")) {
        // Uses the stream's own bit depth when it gives one, and otherwise the sample format, so
        // "fltp" gives 32.
        const int64_t bits =
            audio->BitsPerSample > 0 ? audio->BitsPerSample : BitsOfSampleFormat(audio->SampleFormat);
        out += "Audio: " + clean(audio->CodecName) + "\n";
        out += "Sampling rate (Hz): " + std::to_string(audio->SampleRate) + "\n";
        out += "Number of channels: " + std::to_string(audio->Channels) + "\n";
        out += "Bits per sample: " + std::to_string(bits) + "\n";
    }
    return out;
}

// Builds a shared head (input and seek window) and a video part (filter chain, codec, rates), then
// one ffmpeg run, or two for two passes. The first pass analyses the video only, into passLog, and
// writes nothing. The last pass reads that log and adds audio, title and the ASF output.
EncodePlan BuildEncodePlan(const EncodeOptions& o, const std::string& passLog) {
    EncodePlan plan;
    std::vector<std::string> head = {"-hide_banner", "-nostdin", "-v", "error", "-y"};
    if (o.HasInterval) {
        // Placed before -i, these seek in the input: -time 1000 5000 gives -ss 1 -to 5.
        head.insert(head.end(), {"-ss", Seconds(o.StartMs)});
        if (o.EndMs > 0) head.insert(head.end(), {"-to", Seconds(o.EndMs)});
    }
    head.insert(head.end(), {"-i", "file:" + o.Input});

    // Clamped to the tables' range, so kFilters and kFilterChanges are never indexed outside it.
    const size_t filter = static_cast<size_t>(std::clamp<int32_t>(o.Filter, 0, 5));
    std::string chain(kFilters[filter]);
    const auto add = [&chain](const std::string& text) {
        if (!chain.empty()) chain += ',';
        chain += text;
    };
    // The frame size and rate asked for are those of the movie before the filter: a filter that
    // halves the frames or doubles the rate does so to them too.
    const FilterChange change = kFilterChanges[filter];
    // The requested size and rate go through the filter's change. For example, -v_framerate 30
    // with filter 3 gives fps=60, and -v_width 640 -v_height 480 then gives scale=320:240.
    const int32_t outputRate = o.FrameRate * change.rateTimes;
    if (outputRate > 0) add("fps=" + std::to_string(outputRate));
    // Scaling is added only when both sides are set; the max keeps a side from dividing down to 0.
    if (o.Width > 0 && o.Height > 0)
        add("scale=" + std::to_string(std::max(o.Width / change.widthDivisor, 1)) + ":" +
            std::to_string(std::max(o.Height / change.heightDivisor, 1)));

    // Quality 1 to 100 bounds the quantizer from 31 (coarsest) down to 2 (finest).
    const int32_t quality = std::clamp<int32_t>(o.Quality, 1, 100);
    // Quality 1 gives qmax 31, 100 gives 31 - 29 = 2, and 50 gives 31 - lround(14.35) = 17.
    const int32_t qmax = 31 - static_cast<int32_t>(std::lround((quality - 1) * 29.0 / 99.0));
    // Without a frame rate, 25 frames a second is assumed for the keyframe distance, so -v_keydist
    // 5 then gives -g 125.
    const int64_t rate = outputRate > 0 ? outputRate : 25;
    // The buffer holds BufferMs worth of the video bit rate, and at least 16384 bits: 1000000 bps
    // with 2000 ms gives 2000000.
    const int64_t bufferBits = std::max<int64_t>(int64_t{o.VideoBitRate} * o.BufferMs / 1000, 16384);
    std::vector<std::string> video;
    if (!chain.empty()) video.insert(video.end(), {"-vf", chain});
    // ffmpeg's wmv1 encoder is used for WMV7 and wmv2 for WMV8; maxrate is twice the bit rate.
    video.insert(video.end(),
                 {"-c:v", o.Wmv7 ? "wmv1" : "wmv2", "-b:v", std::to_string(o.VideoBitRate), "-maxrate",
                  std::to_string(int64_t{o.VideoBitRate} * 2), "-bufsize", std::to_string(bufferBits), "-g",
                  std::to_string(rate * o.KeyDistance), "-qmin", "2", "-qmax", std::to_string(qmax)});

    if (o.Passes == 2) {
        std::vector<std::string> first = head;
        first.insert(first.end(), video.begin(), video.end());
        // Pass 1 drops audio and writes to the null muxer, so its only result is the pass log.
        first.insert(first.end(), {"-an", "-pass", "1", "-passlogfile", passLog, "-f", "null", "-"});
        plan.Runs.push_back(std::move(first));
    }
    std::vector<std::string> last = head;
    last.insert(last.end(), video.begin(), video.end());
    // Pass 2 reads the log that pass 1 wrote under the same name.
    if (o.Passes == 2) last.insert(last.end(), {"-pass", "2", "-passlogfile", passLog});
    if (o.AudioBitRate > 0) {
        int32_t audioRate = o.AudioBitRate;
        // A rate below kMinimumAudioBitRate is raised to it, and a note tells the user.
        if (audioRate < kMinimumAudioBitRate) {
            plan.Notes.push_back("Audio bit rate " + std::to_string(audioRate) +
                                 " bps is below the encoder's lowest: " +
                                 std::to_string(kMinimumAudioBitRate) + " bps is used");
            audioRate = kMinimumAudioBitRate;
        }
        last.insert(last.end(), {"-c:a", "wmav2", "-b:a", std::to_string(audioRate), "-ar",
                                 std::to_string(o.AudioSampleRate), "-ac", std::to_string(o.AudioChannels)});
    } else {
        last.push_back("-an");
    }
    // The title is written as both the title tag and the author tag.
    if (!o.Title.empty())
        last.insert(last.end(), {"-metadata", "title=" + o.Title, "-metadata", "author=" + o.Title});
    // The ASF container is forced, whatever the target file's extension.
    last.insert(last.end(), {"-f", "asf", "file:" + o.Output});
    plan.Runs.push_back(std::move(last));
    return plan;
}

} // namespace wm8eutil
