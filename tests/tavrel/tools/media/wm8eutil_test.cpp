/*
 * Tests how wm8eutil turns its command-line options into ffmpeg argument lists. ParseArguments
 * collects options, warnings and errors, and BuildEncodePlan makes one or two ffmpeg runs plus
 * notes from the options. ReadProbeOutput and WriteScanReport turn ffprobe text into the scan
 * report. All tests but the last inspect vectors only. The last one runs the built program with
 * real ffmpeg and ffprobe and skips when either is absent.
 */
#include "tavrel/tools/media/wm8eutil/utility_core.h"

#include "platform/process.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace wm8eutil {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A complete single-pass encoding. Tests append options to it, and an appended repeat such as a
// second -v_codec replaces the earlier value.
std::vector<std::string> Base() {
    return {"-input",    "/m/in.avi",  "-output",  "/m/out.wmv",   "-a_setting",
            "32_44_2",   "-v_bitrate", "384000",   "-v_framerate", "20",
            "-v_height", "120",        "-v_width", "160",          "-v_keydist",
            "5",         "-v_mode",    "0",        "-v_quality",   "100",
            "-v_buffer", "1000",       "-v_codec", "WMV8",         "-allstats"};
}

// The value after `option` in a run, "" when the option is missing.
std::string After(const std::vector<std::string>& run, std::string_view option) {
    const auto it = std::find(run.begin(), run.end(), option);
    return it == run.end() || it + 1 == run.end() ? std::string("<none>") : *(it + 1);
}

TEST(Wm8eutil, ArgumentsOfAnEncodingMapToOneFfmpegRun) {
    const ParsedArguments parsed = ParseArguments(Base());
    ASSERT_TRUE(parsed.Ok) << parsed.Error;
    EXPECT_FALSE(parsed.Scan);
    EXPECT_TRUE(parsed.Warnings.empty());
    const EncodePlan plan = BuildEncodePlan(parsed.Options, "/tmp/log");
    ASSERT_EQ(plan.Runs.size(), 1u);
    const auto& run = plan.Runs[0];
    // Derived values: -maxrate is twice the 384000 bitrate; -bufsize is 384000 × 1000 ms / 1000;
    // -g is keydist 5 × framerate 20; quality 100 gives qmin and qmax 2; 32_44_2 gives 32000 bps,
    // 44100 Hz and two channels; WMV8 maps to wmv2; both paths get a "file:" prefix.
    EXPECT_THAT(run,
                ElementsAre("-hide_banner", "-nostdin", "-v", "error", "-y", "-i", "file:/m/in.avi", "-vf",
                            "fps=20,scale=160:120", "-c:v", "wmv2", "-b:v", "384000", "-maxrate", "768000",
                            "-bufsize", "384000", "-g", "100", "-qmin", "2", "-qmax", "2", "-c:a", "wmav2",
                            "-b:a", "32000", "-ar", "44100", "-ac", "2", "-f", "asf", "file:/m/out.wmv"));
}

TEST(Wm8eutil, EachOptionChangesItsFfmpegArguments) {
    struct Case {
        std::vector<std::string> extra;
        std::string option;   // looked up in the last run
        std::string expected; // its value
    };
    // More traced values: quality 50 gives 17 and quality 1 gives 31; a 3000 ms buffer gives
    // 384000 × 3; keydist 10 at 25 fps gives 250; -time values are milliseconds written as
    // seconds, and "end" gives no -to.
    const std::vector<Case> cases = {
        {{"-v_codec", "wmv7"}, "-c:v", "wmv1"},
        {{"-v_quality", "1"}, "-qmax", "31"},
        {{"-v_quality", "50"}, "-qmax", "17"},
        {{"-v_keydist", "10", "-v_framerate", "25"}, "-g", "250"},
        {{"-v_buffer", "3000"}, "-bufsize", "1152000"},
        {{"-v_preproc", "1"}, "-vf", "yadif=mode=send_frame,fps=20,scale=160:120"},
        {{"-v_preproc", "2"}, "-vf", "yadif=mode=send_frame,scale=iw/2:ih/2,fps=20,scale=80:60"},
        {{"-v_preproc", "3"}, "-vf", "yadif=mode=send_field,scale=iw/2:ih/2,fps=40,scale=80:60"},
        {{"-v_preproc", "3"}, "-g", "200"},
        {{"-v_preproc", "4"}, "-vf", "separatefields,fps=40,scale=160:60"},
        {{"-v_preproc", "5"}, "-vf", "pullup,fps=24000/1001,fps=20,scale=160:120"},
        {{"-title", "My \"movie\" by me"}, "-metadata", "title=My \"movie\" by me"},
        {{"-time", "1000", "end"}, "-ss", "1"},
        {{"-time", "1000", "end"}, "-to", "<none>"},
        {{"-time", "1500", "5000"}, "-to", "5"},
        {{"-time", "1500", "5000"}, "-ss", "1.5"},
        {{"-a_setting", "0"}, "-c:a", "<none>"},
        {{"-a_setting", "16_16_1"}, "-ar", "16000"},
        {{"-a_setting", "16_16_1"}, "-ac", "1"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = Base();
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ParsedArguments parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Ok) << parsed.Error;
        const EncodePlan plan = BuildEncodePlan(parsed.Options, "/tmp/log");
        // The last run is read so that two-pass plans would be checked on the run that writes the
        // target.
        EXPECT_EQ(After(plan.Runs.back(), c.option), c.expected) << c.extra[0] << " " << c.extra[1];
    }
}

TEST(Wm8eutil, TwoPassesWriteTheTargetOnlyInTheSecond) {
    std::vector<std::string> args = Base();
    // -v_mode 1 asks for two passes, and -a_setting 0 drops audio, which shows as -an.
    args.insert(args.end(), {"-v_mode", "1", "-a_setting", "0"});
    const EncodePlan plan = BuildEncodePlan(ParseArguments(args).Options, "/private/pass");
    ASSERT_EQ(plan.Runs.size(), 2u);
    const auto& first = plan.Runs[0];
    EXPECT_EQ(After(first, "-pass"), "1");
    EXPECT_EQ(After(first, "-passlogfile"), "/private/pass");
    // The first pass writes to ffmpeg's null muxer, so only its pass log is kept and the target is
    // not named.
    EXPECT_THAT(std::vector<std::string>(first.end() - 3, first.end()), ElementsAre("-f", "null", "-"));
    EXPECT_EQ(std::find(first.begin(), first.end(), "file:/m/out.wmv"), first.end());
    EXPECT_EQ(After(plan.Runs[1], "-pass"), "2");
    EXPECT_EQ(plan.Runs[1].back(), "file:/m/out.wmv");
    EXPECT_NE(std::find(plan.Runs[1].begin(), plan.Runs[1].end(), "-an"), plan.Runs[1].end());
}

TEST(Wm8eutil, RefusedValuesBecomeWarningsOrErrors) {
    // The encoder's lowest audio rate is taken for one it refuses.
    std::vector<std::string> args = Base();
    // -v_profile takes two values here; both it and WMV9 give warnings in argument order, and WMV9
    // falls back to wmv2.
    args.insert(args.end(), {"-a_setting", "5_8_1", "-v_profile", "main", "high", "-v_codec", "WMV9"});
    ParsedArguments parsed = ParseArguments(args);
    ASSERT_TRUE(parsed.Ok);
    ASSERT_EQ(parsed.Warnings.size(), 2u);
    EXPECT_THAT(parsed.Warnings[0], HasSubstr("-v_profile"));
    EXPECT_THAT(parsed.Warnings[1], HasSubstr("WMV9"));
    const EncodePlan plan = BuildEncodePlan(parsed.Options, "");
    ASSERT_EQ(plan.Notes.size(), 1u);
    // 5_8_1 passes the parser, but the plan replaces its bitrate with 24000 and says so in a note.
    EXPECT_THAT(plan.Notes[0], HasSubstr("24000"));
    EXPECT_EQ(After(plan.Runs.back(), "-b:a"), "24000");
    EXPECT_EQ(After(plan.Runs.back(), "-c:v"), "wmv2");

    // Each of these is an error: no arguments, no input, a non-numeric bitrate, an end before the
    // start, and an option with no value.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{},
                                               {"-output", "x.wmv"},
                                               {"-input", "a.avi", "-v_bitrate", "fast"},
                                               {"-input", "a.avi", "-time", "5000", "1000"},
                                               {"-input", "a.avi", "-title"}}) {
        parsed = ParseArguments(bad);
        EXPECT_FALSE(parsed.Ok);
        EXPECT_FALSE(parsed.Error.empty());
    }
    // Option names ignore case, and an input with no output asks for a scan.
    parsed = ParseArguments({"-INPUT", "a.avi"});
    EXPECT_TRUE(parsed.Ok);
    EXPECT_TRUE(parsed.Scan);
}

TEST(Wm8eutil, ScanReportFromFfprobe) {
    // The first stream uses LF line ends and the second CRLF, so both must be read.
    const std::string probe = "[STREAM]\ncodec_name=mpeg4\ncodec_type=video\nwidth=320\nheight=240\n"
                              "pix_fmt=yuv420p\nr_frame_rate=30000/1001\nnb_frames=N/A\n[/STREAM]\n"
                              "[STREAM]\r\ncodec_name=pcm_s16le\r\ncodec_type=audio\r\nsample_fmt=s16\r\n"
                              "sample_rate=22050\r\nchannels=1\r\nbits_per_sample=16\r\n[/STREAM]\r\n"
                              "[FORMAT]\nduration=2.000000\n[/FORMAT]\n";
    // 30000/1001 shows as 29.97; yuv420p gives 12 bits per pixel; with nb_frames N/A the count
    // comes from 2 s × 29.97 ≈ 60; 2.000000 s shows as 2000.
    EXPECT_EQ(WriteScanReport(ReadProbeOutput(probe)),
              "Format: mpeg4\nWidth: 320\nHeight: 240\nFrame rate: 29.97\n"
              "Bits per pixel: 12\nNumber of frames: 60\n"
              "Total file length: 2000\nAudio: pcm_s16le\n"
              "Sampling rate (Hz): 22050\nNumber of channels: 1\n"
              "Bits per sample: 16\n");
    // Compressed audio gives its decoded sample size; no video is a warning; no audio no section.
    EXPECT_EQ(WriteScanReport(ReadProbeOutput("[STREAM]\ncodec_type=audio\ncodec_name=mp3\nsample_fmt=fltp\n"
                                              "bits_per_sample=0\n[/STREAM]\n")),
              "WARNING: the file holds no video stream\nTotal file length: 0\nAudio: mp3\n"
              "Sampling rate (Hz): 0\nNumber of channels: 0\nBits per sample: 32\n");
    // A ':' in the codec name becomes '_' and a negative width shows as 0.
    const std::string videoOnly =
        WriteScanReport(ReadProbeOutput("[STREAM]\ncodec_type=video\ncodec_name=a:b\nwidth=-3\n[/STREAM]\n"));
    EXPECT_THAT(videoOnly, testing::Not(HasSubstr("Audio:")));
    EXPECT_THAT(videoOnly, HasSubstr("Format: a_b\nWidth: 0\n"));
    // Text with no sections is kept as the problem, without its trailing newline.
    EXPECT_EQ(ReadProbeOutput("/x.avi: No such file or directory\n").Problem,
              "/x.avi: No such file or directory");

    // Rates show with at most two decimals, trimmed; an unreadable fraction or a denominator of
    // zero or below gives "0".
    for (const auto& [fraction, text] :
         std::vector<std::pair<std::string, std::string>>{{"25/1", "25"},
                                                          {"25/2", "12.5"},
                                                          {"30000/1001", "29.97"},
                                                          {"0/0", "0"},
                                                          {"x", "0"},
                                                          {"1/-1", "0"}})
        EXPECT_EQ(FrameRateText(fraction), text) << fraction;
}

TEST(Wm8eutil, RealEncodingKeepsTheFilterSizeAndRateAndTakesEveryAudioRow) {
    if (platform::FindOnPath("ffmpeg").empty() || platform::FindOnPath("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    testing_support::TempDir dir;
    const std::string avi = dir / "tiny.avi";
    int code = 0;
    // Makes a one-second 320x240 25 fps mpeg4 clip with a 22050 Hz sine track as the source.
    const std::string made = testing_support::RunToEnd(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=22050", "-t", "1", "-c:v", "mpeg4", "-c:a", "pcm_s16le", avi},
        code);
    ASSERT_EQ(code, 0) << made;

    struct Case {
        std::string filter;
        std::string audio;
        std::string stream; // what ffprobe reports of the video
    };
    // The source's own size and rate are asked for, as the window's defaults do; the audio rows
    // include the window's default (16_16_1) and the lowest, both below the encoder's minimum.
    const std::vector<Case> cases = {
        {"0", "16_16_1", "width=320|height=240|r_frame_rate=25/1"},
        {"2", "5_8_1", "width=160|height=120|r_frame_rate=25/1"},
        {"3", "20_22_2", "width=160|height=120|r_frame_rate=50/1"},
        {"4", "32_44_1", "width=320|height=120|r_frame_rate=50/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter " + c.filter + ", audio " + c.audio);
        const std::string wmv = dir / ("out" + c.filter + ".wmv");
        const std::string report = testing_support::RunToEnd(
            SUITE_PROGRAM_DIR "/wm8eutil",
            {"-input",       avi,          "-output",    wmv,   "-a_setting", c.audio, "-v_bitrate", "256000",
             "-v_framerate", "25",         "-v_height",  "240", "-v_width",   "320",   "-v_keydist", "5",
             "-v_mode",      "0",          "-v_quality", "80",  "-v_buffer",  "1000",  "-v_codec",   "WMV8",
             "-allstats",    "-v_preproc", c.filter},
            code);
        EXPECT_EQ(code, 0) << report;
        // A rate the encoder does not take is a note of the report, never a warning to the user.
        EXPECT_THAT(report, testing::Not(HasSubstr("WARNING:")));
        EXPECT_THAT(report, testing::Not(HasSubstr("ERROR:")));
        // Every audio row but 32_44_1 is below the encoder's minimum, so its report must name the
        // replacement rate.
        if (c.audio != "32_44_1") {
            EXPECT_THAT(report, HasSubstr("24000 bps is used"));
        }
        const std::string probe =
            testing_support::RunToEnd("ffprobe",
                                      {"-v", "error", "-select_streams", "v", "-show_entries",
                                       "stream=width,height,r_frame_rate", "-of", "compact", wmv},
                                      code);
        // ffprobe's compact output joins the fields with '|', as the expected strings are written.
        EXPECT_THAT(probe, HasSubstr(c.stream));
    }
}

} // namespace
} // namespace wm8eutil
