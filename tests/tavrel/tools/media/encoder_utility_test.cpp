/*
 * Tests the encoder utility layer. Scan reports are parsed into MovieInfo and described as text,
 * and size and quality are forecast from an EncodingJob. The tests also cover the utility's
 * argument list, the frame-size list, typed frame sides, preferences stored from the last job, and
 * error lines. The fixture sends the program folder to a temporary directory and pins LC_ALL to C.
 * Encoder runs go through real shell scripts, or through a recording launcher that refuses to
 * start, and a fake UI collects every message and file dialog for checking.
 */
#include "tavrel/tools/media/encoder_utility.h"
#include "tavrel/tools/media/encoding_job.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "tavrel/frame/settings_fields.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace tavrel {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing_support::TempDir;

// Sets an environment variable for one test and puts the old value back.
class EnvOverride {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // string literals.
    EnvOverride(const char* name, const std::string& value) : name_(name) {
        // Remembers whether the variable existed, so the destructor can tell an empty old value
        // from an unset one.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    // Restores the old value, or removes the variable if it was not set before.
    ~EnvOverride() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    // Copying is deleted so that only one object restores the variable, exactly once.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class EncoderUtilityTest : public ::testing::Test {
  protected:
    // Points the program folder at a temporary directory, so lookups of the utility and its
    // temp_out.txt and temp_err.txt files stay inside the test.
    void SetUp() override { platform::SetProgramFolderOverride(programFolder.Path()); }
    // An empty path clears the override, so the next test starts without it.
    void TearDown() override { platform::SetProgramFolderOverride(""); }

    // Writes a /bin/sh script into the temporary directory and makes it executable, so runs can
    // launch it as the encoder.
    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = dir.Write(name, "#!/bin/sh\n" + body);
        // Mode 0755 adds the execute bits; without them the run could not start the script.
        chmod(path.c_str(), 0755);
        return path;
    }

    TempDir programFolder;
    TempDir dir;
    platform::FakeUi ui;
    // Declared last, so it is destroyed first and LC_ALL is restored before the directories are
    // removed.
    EnvOverride locale{"LC_ALL", "C"};
};

// A label that keeps what it was told.
class TestLabel : public StatusLabel {
  public:
    // Keeps every caption in order, so a test can check what was shown and then cleared.
    void ShowCaption(std::string_view text) override { captions.emplace_back(text); }
    LabelColours Colours() const override { return colours; }
    void SetColours(LabelColours c) override { colours = c; }
    std::vector<std::string> captions;
    // Starts at {1, 2}, so a test can tell from the colours whether they were changed.
    LabelColours colours{1, 2};
};

// Yields to a hook of the test, as the window's event loop would run the Stop button.
class HookUi : public platform::FakeUi {
  public:
    // Counts each yield, and runs the hook if one is set, so a test can act in the middle of a
    // run.
    void DoEvents() override {
        ++doEventsCalls;
        if (hook) hook();
    }
    std::function<void()> hook;
};

// A complete scan report: video fields, then an "Audio:" line followed by the audio fields.
const std::string kReport = "Format: mpeg4\nWidth: 320\nHeight: 240\nFrame rate: 29.97\nBits per pixel: 12\n"
                            "Number of frames: 60\nTotal file length: 2000\nAudio: pcm_s16le\n"
                            "Sampling rate (Hz): 22050\nNumber of channels: 1\nBits per sample: 16\n";

TEST_F(EncoderUtilityTest, ParseAndDescribeScanReports) {
    // The file really exists with 250000 bytes, since the parser takes MovieFileSize from the
    // file, not from the report.
    const std::string movie = dir.Write("a movie.avi", std::string(250000, 'x'));
    MovieInfo info;
    ParseMovieInfo(kReport, movie, info);
    EXPECT_EQ(info.MoviePath, movie);
    EXPECT_EQ(info.MovieFileSize, 250000);
    EXPECT_EQ(info.FrameWidth, 320);
    EXPECT_EQ(info.FrameHeight, 240);
    // 29.97 rounds to 30 frames per second.
    EXPECT_EQ(info.FrameRate, 30);
    EXPECT_EQ(info.VideoFormat, "mpeg4");
    EXPECT_EQ(info.BitsPerPixel, 12);
    EXPECT_EQ(info.FrameCount, 60);
    EXPECT_EQ(info.DurationMs, 2000);
    EXPECT_TRUE(info.HasAudio);
    EXPECT_EQ(info.SamplingRate, 22050);
    EXPECT_EQ(info.ChannelCount, 1);
    EXPECT_EQ(info.BitsPerSample, 16);
    // Duration 2000 ms is shown as 2.000 seconds, and one channel is shown as Mono.
    EXPECT_EQ(DescribeMovieInfo(info), "Frame_Size=(320x240)   Time_durate=2.000_seconds    Frame_Rate=30_fps"
                                       "   Video_Format=mpeg4 Color_Bits=12   Audio=22050Hz_16_bits_Mono");
    EXPECT_TRUE(ui.shown.empty());

    // 12.5 goes to the even 12; missing keys stay 0; no "Audio:" leaves the audio fields alone,
    // and its warning with it.
    ParseMovieInfo("WIDTH: 160 px\nframe rate: 12.5\nWARNING: odd\nTotal file length: 4000\n", movie, info);
    EXPECT_EQ(info.FrameWidth, 160);
    EXPECT_EQ(info.FrameHeight, 0);
    EXPECT_EQ(info.FrameRate, 12);
    EXPECT_EQ(info.VideoFormat, "");
    EXPECT_FALSE(info.HasAudio);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_THAT(DescribeMovieInfo(info),
                EndsWith("Frame_Rate=12_fps   Video_Format= Color_Bits=0   Audio=NONE"));

    // No frame rate: the bit rate instead; without a duration it is 0.
    info.FrameRate = 0;
    // 500,000 bps is 250000 bytes times 8 bits over the 4000 ms duration (4 s).
    EXPECT_THAT(DescribeMovieInfo(info),
                HasSubstr(" Frame_Rate=stream   Bit_Rate=500,000_bps     Video_Format="));
    info.DurationMs = 0;
    EXPECT_THAT(DescribeMovieInfo(info), HasSubstr("Bit_Rate=0_bps  "));
    info.HasAudio = true;
    info.ChannelCount = 6;
    // Six channels are shown as a count instead of Mono or Stereo, and the zero BitsPerSample is
    // printed as it is.
    EXPECT_THAT(DescribeMovieInfo(info), EndsWith("Hz_0_bits_6_channels"));

    // A warning with audio is shown and the parse goes on.
    ParseMovieInfo("audio: wma\nWARNING: strange stream\nNumber of channels: 2\n", movie, info);
    // Only the text after "WARNING: " is shown.
    EXPECT_THAT(ui.Messages(), ElementsAre("strange stream"));
    EXPECT_EQ(info.ChannelCount, 2);

    // A missing file resets everything and describes as nothing.
    ParseMovieInfo(kReport, dir / "gone.avi", info);
    EXPECT_TRUE(ui.ShowedMessageContaining("Avi file '" + (dir / "gone.avi") + "' not exist"));
    EXPECT_EQ(info.FrameWidth, 0);
    EXPECT_EQ(DescribeMovieInfo(info), "");
}

TEST_F(EncoderUtilityTest, ForecastOfSizeAndQuality) {
    ProgramSettings settings;
    // Fills the encoder lists with their stored defaults, which the quality table and frame sizes
    // below depend on.
    FillEncoderListDefaults(settings);
    MovieInfo source;
    source.DurationMs = 60000;
    source.HasAudio = true;
    EncodingJob job;
    job.VideoBitRate = 384000;
    job.BitRateIndex = 2;
    job.AudioCode = "16_16_1";
    job.OutputWidth = 320;
    job.OutputHeight = 240;
    job.StepMode = 1;
    job.BufferMs = 1000;
    Forecast f = PredictEncoding(job, source, 6, settings.Encoder);
    // 3050000 is 61 s (60 s plus the 1000 ms buffer) at 50000 bytes a second: 48000 from 384000
    // bps of video and 2000 from 16000 bps of audio.
    EXPECT_EQ(f.PredictedSize, 3050000);
    EXPECT_EQ(f.Quality, 848);
    job.StepMode = 0;
    // Only StepMode changes here, and quality drops from 848 to 763.
    EXPECT_EQ(PredictEncoding(job, source, 6, settings.Encoder).Quality, 763);
    // A bit rate past the quality table takes its last factor; no audio costs nothing; an
    // interval to the end counts from its start.
    job.StepMode = 1;
    job.BitRateIndex = 14;
    job.AudioCode = "0";
    job.StartMs = 30000;
    job.EndMs = -1;
    f = PredictEncoding(job, source, 9, settings.Encoder);
    EXPECT_EQ(f.Quality, 1000);
    // 31 s (30 s left after StartMs, plus the 1 s buffer) at 48000 bytes a second of video, with
    // nothing added for audio.
    EXPECT_EQ(f.PredictedSize, 31 * 48000);
    // EndMs of -1 means the end of the source, so 60000 - 30000.
    EXPECT_EQ(EncodedDurationMs(job, source), 30000);
    job.EndMs = 45000;
    EXPECT_EQ(EncodedDurationMs(job, source), 15000);
}

TEST_F(EncoderUtilityTest, ArgumentsOfAJob) {
    EncodingJob job;
    job.SourcePath = "/m/my movie.avi";
    job.TargetPath = "/m/out.wmv";
    job.AudioCode = "0";
    job.VideoBitRate = 384000;
    job.OutputFrameRate = 24;
    job.OutputHeight = 240;
    job.OutputWidth = 320;
    job.KeyFrameDistance = 10;
    job.StepMode = 1;
    job.ImageQuality = 80;
    job.BufferMs = 1000;
    job.Codec = " WMV8 ";
    // Paths with spaces stay single arguments, and the codec is trimmed of its spaces.
    const std::vector<std::string> plain = EncoderArguments(job, "/p/wm8eutil");
    EXPECT_THAT(plain, ElementsAre("-input", "/m/my movie.avi", "-output", "/m/out.wmv", "-a_setting", "0",
                                   "-v_bitrate", "384000", "-v_framerate", "24", "-v_height", "240",
                                   "-v_width", "320", "-v_keydist", "10", "-v_mode", "1", "-v_quality", "80",
                                   "-v_buffer", "1000", "-v_codec", "WMV8", "-allstats"));
    job.FilterIndex = 2;
    job.MovieTitle = " Flood by Me ";
    job.ExtraOptions = "-v_profile \"a b\"";
    job.StartMs = 1000;
    job.EndMs = -1;
    std::vector<std::string> args = EncoderArguments(job, "/p/wm8eutil");
    EXPECT_THAT(
        std::vector<std::string>(args.begin() + static_cast<long>(plain.size()), args.end()),
        ElementsAre("-v_preproc", "2", "-title", "Flood by Me", "-v_profile", "a b", "-time", "1000", "end"));
    job.StartMs = 0;
    job.EndMs = 5000;
    args = EncoderArguments(job, "/p/wm8eutil");
    EXPECT_THAT(std::vector<std::string>(args.end() - 3, args.end()), ElementsAre("-time", "0", "5000"));
    // A Windows utility runs through wine and gets its paths on the Z: drive.
    args = EncoderArguments(job, "C:\\Tools\\WM8EUTIL.exe");
    // The POSIX path /m/... becomes Z:\m\... with backslashes.
    EXPECT_EQ(args[1], "Z:\\m\\my movie.avi");
}

TEST_F(EncoderUtilityTest, FrameSizeListAndTypedSides) {
    ProgramSettings settings;
    FillEncoderListDefaults(settings);
    EncoderSettings& e = settings.Encoder;
    // The list is kept sorted by area, and an equal area goes after the entry already stored.
    EXPECT_EQ(InsertFrameSize(e, 640, 480), 8); // after the stored 640 x 480
    EXPECT_EQ(e.FrameSizeCount, 11);
    EXPECT_EQ(InsertFrameSize(e, 100, 100), 0);
    EXPECT_EQ(InsertFrameSize(e, 4096, 4096), 12); // areas beyond 32 bits compare right
    // The list now holds 13 entries (10 defaults plus 3), so slot 13 is still empty.
    EXPECT_EQ(e.FrameWidths[13], 0);
    while (e.FrameSizeCount < kEncoderListSize) InsertFrameSize(e, 100, 100);
    // With all 16 slots used, an insert returns -1 and the count stays the same.
    EXPECT_EQ(InsertFrameSize(e, 50, 50), -1);
    EXPECT_EQ(e.FrameSizeCount, 16);

    e.FrameSizeChoice = 15;
    // A negative index is refused.
    EXPECT_FALSE(DeleteFrameSize(e, -1));
    EXPECT_TRUE(DeleteFrameSize(e, 0));
    EXPECT_EQ(e.FrameSizeCount, 15);
    // Deleting below the chosen entry moves the choice down by one, so it still points at 4096 x
    // 4096, now in slot 14.
    EXPECT_EQ(e.FrameSizeChoice, 14);
    EXPECT_EQ(e.FrameWidths[14], 4096);

    struct Case {
        std::string text;
        FrameSideAnswer answer;
        int32_t value;
    };
    // Each failing case leaves value at the -7 sentinel; accepted sides run from 1 to 4096,
    // fractions are cut off, and surrounding spaces are ignored.
    for (const Case& c : std::vector<Case>{{"", FrameSideAnswer::Empty, -7},
                                           {"  ", FrameSideAnswer::Empty, -7},
                                           {"wide", FrameSideAnswer::NotNumeric, -7},
                                           {"0", FrameSideAnswer::OutOfRange, -7},
                                           {"4097", FrameSideAnswer::OutOfRange, -7},
                                           {"99999999999", FrameSideAnswer::NotNumeric, -7},
                                           {"1", FrameSideAnswer::Ok, 1},
                                           {" 320.5 ", FrameSideAnswer::Ok, 320},
                                           {"4096", FrameSideAnswer::Ok, 4096}}) {
        int32_t value = -7;
        EXPECT_EQ(ReadFrameSide(c.text, value), c.answer) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(EncoderUtilityTest, PreferencesFromTheLastJobAndEncoderMessages) {
    ProgramSettings settings;
    settings.Encoder.AudioProfileIndex = 4;
    EncodingJob job;
    // An AudioIndex of -1 means no audio.
    job.AudioIndex = -1;
    job.BitRateIndex = 3;
    job.OutputFrameRate = 25;
    job.FrameSizeIndex = -1;
    job.KeyFrameDistance = 7;
    job.StepMode = 0;
    job.ImageQuality = 55;
    job.Codec = "WMV7";
    job.ExtraOptions = "-x";
    job.FilterIndex = 3;
    job.MovieTitle = std::string(40, 'T');
    job.BufferMs = 2500;
    StorePreferencesFromJob(job, settings);
    EXPECT_EQ(settings.Encoder.AudioProfileIndex, 4); // no audio keeps the stored choice
    EXPECT_EQ(settings.Encoder.BitRateIndex, 3);
    EXPECT_EQ(settings.Encoder.FrameRate, 25);
    EXPECT_EQ(settings.Encoder.FrameSizeChoice, -1);
    EXPECT_EQ(settings.Encoder.DefaultKeyFrameDistance, 7);
    EXPECT_EQ(settings.Encoder.StepEncodingIndex, 0);
    EXPECT_EQ(settings.Encoder.DefaultImageQuality, 55);
    EXPECT_EQ(settings.EncoderCodec.Value(), "WMV7");
    EXPECT_EQ(settings.EncoderExtraOptions.Value(), "-x");
    EXPECT_EQ(settings.EncoderFilter, 3);
    // The stored title is cut to 32 characters.
    EXPECT_EQ(settings.EncoderTitle.Value(), std::string(32, 'T'));
    EXPECT_EQ(settings.EncoderBufferMs, 2500);

    // An error line wins over an earlier warning, and the whole line is returned with its prefix.
    EXPECT_EQ(EncoderMessage("WARNING: low rate\nstuff\nERROR: disk full\n"), "ERROR: disk full");
    // A trailing carriage return is stripped.
    EXPECT_EQ(EncoderMessage("x\r\nWARNING: low rate\r\n"), "WARNING: low rate");
    EXPECT_EQ(EncoderMessage("all fine\r\n"), "");
    // An error line with nothing after it is an error all the same, also before a warning.
    EXPECT_EQ(EncoderMessage("done\nERROR:\n"), "ERROR:");
    EXPECT_EQ(EncoderMessage("ERROR:   \r\nWARNING: low rate\r\n"), "ERROR:");
}

TEST_F(EncoderUtilityTest, FindingTheEncoder) {
    // A temporary WINEPREFIX, so the search looks only at files this test creates under drive_c.
    TempDir wine;
    EnvOverride prefix("WINEPREFIX", wine.Path());
    ProgramSettings settings;
    std::vector<std::string> shown;
    // Records each path the search reports finding, in order.
    const auto show = [&shown](const std::string& path) { shown.push_back(path); };

    // Nothing anywhere: the question; No gives the set-up guidance.
    ui.messageAnswers = {platform::MsgResult::No};
    EXPECT_EQ(TrovaPathEncoder(settings, show), "");
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, "Has been, the Windows Media Encoder, installed on this computer?");
    EXPECT_THAT(ui.shown[1].text, HasSubstr("missing 'Tools' folder"));
    // Yes and a cancelled dialog: "" without a message.
    ui.shown.clear();
    ui.messageAnswers = {platform::MsgResult::Yes};
    EXPECT_EQ(TrovaPathEncoder(settings, show), "");
    // After Yes, the only message is the question itself; the cancelled file request adds none.
    EXPECT_EQ(ui.Messages().size(), 1u);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_THAT(ui.fileRequests[0].filter, HasSubstr("wm8eutil"));

    // The Program Files folder of the wine prefix, then its " (x86)" twin.
    const std::string x86 =
        wine.Write("drive_c/Program Files (x86)/Windows Media Components/Tools/WM8EUTIL.exe", "");
    std::string found = TrovaPathEncoder(settings, show);
    // The path found is also stored in the settings.
    EXPECT_EQ(found, x86);
    EXPECT_EQ(settings.WmvEncoderPath.Value(), x86);
    const std::string direct =
        wine.Write("drive_c/Program Files/Windows Media Components/Tools/WM8EUTIL.exe", "");
    settings.WmvEncoderPath.Set(dir / "stale.exe");
    // A stored path that no longer exists is passed over, and plain Program Files is found before
    // the " (x86)" folder.
    EXPECT_EQ(TrovaPathEncoder(settings, show), direct);
    // A stored path that exists is taken as it is; ours in the program folder comes after
    // Program Files.
    const std::string own = programFolder.Write("wm8eutil", "");
    // The stored path is now direct, which exists, so it wins over the copy in the program folder.
    EXPECT_EQ(TrovaPathEncoder(settings, show), direct);
    settings.WmvEncoderPath.Set(dir / "stale.exe");
    std::remove(direct.c_str());
    std::remove(x86.c_str());
    // With both Program Files copies gone and the stored path stale, the copy in the program
    // folder is used and stored.
    EXPECT_EQ(TrovaPathEncoder(settings, show), own);
    EXPECT_EQ(settings.WmvEncoderPath.Value(), own);
    // x86 and direct from the Program Files search, direct again from the stored path, then own.
    EXPECT_THAT(shown, ElementsAre(x86, direct, direct, own));
}

TEST_F(EncoderUtilityTest, RunsCollectBothOutputsAndEndOnStopOrTimeLimit) {
    TestLabel label;
    EncoderRun run;
    run.Label = &label;
    run.ProgramPath = Script("utility", "printf 'out %s\\n' \"$@\"\necho err >&2\n");
    run.Arguments = {"-input", "a b.avi"};
    run.StatusText = "working";
    ASSERT_TRUE(RunEncoderBatch(run));
    // Standard output comes first, then "\r\n", then standard error.
    EXPECT_EQ(run.CapturedOutput, "out -input\nout a b.avi\n\r\nerr\n");
    // The status text is shown while running and cleared afterwards.
    EXPECT_THAT(label.captions, ElementsAre("working", ""));

    // A scan that never ends is stopped at its time limit with its whole group; so is a run
    // that the user stops.
    const std::string marker = dir / "late";
    // The background subshell would touch the marker after 2 s unless the whole process group is
    // killed.
    run.ProgramPath = Script("stuck", "(sleep 2; touch '" + marker + "') &\nwait\n");
    run.TimeLimitMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunEncoderBatch(run));
    // Returning well before the sleeper's 2 s shows the time limit ended the run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(ui.shown.empty());

    // From here the expected messages arrive at hookUi, not at the fixture's ui.
    HookUi hookUi;
    run.TimeLimitMs = 0;
    run.YieldToEvents = true;
    run.BlinkLabel = true;
    // The first yield asks for a stop, so the run ends at its first check for events.
    hookUi.hook = [&run] { run.StopRequested = true; };
    EXPECT_FALSE(RunEncoderBatch(run));
    EXPECT_THAT(hookUi.Messages(), ElementsAre("Encoding stopped by user"));
    EXPECT_EQ(label.colours.Back, 2u); // swapped once before the stop
    // Earlier output is kept.
    EXPECT_EQ(run.CapturedOutput, "out -input\nout a b.avi\n\r\nerr\n");
    // Had a sleeper survived, it would have left its marker by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    EXPECT_FALSE(dir.Exists("late"));
}

TEST_F(EncoderUtilityTest, AScanThatCannotStartSaysSoTwice) {
    platform::RecordingLauncher launcher;
    // Every launch reports that it did not start.
    launcher.defaultResult.started = false;
    const std::string movie = dir.Write("m.avi", "x");
    TestLabel label;
    EncoderRun run;
    MovieInfo info;
    info.FrameWidth = 99;
    // The spaces around the program path are trimmed in the shell line shown to the user.
    ScanMovieFile(movie, info, run, &label, " /nowhere/wm8eutil ");
    EXPECT_THAT(ui.Messages(),
                ElementsAre("Error starting encoder\r\nShell line: /nowhere/wm8eutil -input " + movie,
                            "Error scanning:" + movie));
    // A failed scan leaves the earlier MovieInfo unchanged.
    EXPECT_EQ(info.FrameWidth, 99);
    ASSERT_EQ(launcher.calls.size(), 1u);
    // Output and errors are sent to fixed files in the program folder.
    EXPECT_EQ(launcher.calls[0].outputFile, programFolder / "temp_out.txt");
    EXPECT_EQ(launcher.calls[0].errorFile, programFolder / "temp_err.txt");
    EXPECT_EQ(label.colours.Back, 1u);
}

} // namespace
} // namespace tavrel
