/*
 * Tests the wrapper that runs the mp3 decoder and encoder as outside programs. The tests cover the
 * argument lists it builds, starting each tool through a recording launcher, turning captured tool
 * output into ToolErrorText, the refusals made before any tool starts, the order in which tool
 * locations are searched, and a real round trip of a sine through both tools. The fixture points
 * the program folder at an empty temporary folder, so tool lookup only finds what a test puts
 * there or what PATH holds.
 */
#include "tavrel/tools/media/audio_converters.h"

#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/media/audio_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel {
namespace {

using testing::ElementsAre;

class AudioConvertersTest : public ::testing::Test {
  protected:
    // The override has to be in place before any lookup, because FindAudioTool checks the program
    // folder ahead of PATH. TearDown resets it with an empty string so later tests are not
    // affected.
    void SetUp() override { platform::SetProgramFolderOverride(programFolder.Path()); }
    void TearDown() override { platform::SetProgramFolderOverride(""); }

    testing_support::TempDir programFolder;
    testing_support::TempDir dir;
    // The launcher test expects its doEventsCalls count to rise while a tool runs.
    platform::FakeUi ui;
    AudioConverters tools;
};

TEST_F(AudioConvertersTest, ArgumentListsOfBothTools) {
    const std::string mp3 = dir / "a b.mp3";
    const std::string wav = dir / "-x.wav";
    // The decoder list is source first, then fixed options, then the output joined to "-o" with no
    // space. Names holding a space or starting with a dash stay single, unquoted elements.
    EXPECT_THAT(AudioConverters::DecoderArguments(mp3, dir / "temp1.wav"),
                ElementsAre(mp3, "-v", "--bit-depth=16", "-S", "-o" + (dir / "temp1.wav")));
    // With one channel and Mp3Resample at 0, only the bit rate and "-a" come before the two paths.
    tools.Mp3BitRate = 24;
    tools.Mp3Channels = 1;
    tools.Mp3Resample = 0;
    EXPECT_THAT(tools.EncoderArguments(wav, mp3), ElementsAre("-b", "24", "-a", wav, mp3));
    // Two channels add no channel option. A nonzero Mp3Resample adds "--resample" and the rate.
    tools.Mp3BitRate = 128;
    tools.Mp3Channels = 2;
    tools.Mp3Resample = 22050;
    EXPECT_THAT(tools.EncoderArguments(wav, mp3), ElementsAre("-b", "128", "--resample", "22050", wav, mp3));
}

TEST_F(AudioConvertersTest, ToolsStartThroughTheLauncherAndAFileNobodyWroteIsNoResult) {
    // A 128 kbit/s header plus 16000 zero bytes, enough for the file to pass the existence check.
    const std::string mp3 = dir.Write("song.mp3", media_testing::Mp3Header(3, 1, 9) + std::string(16000, '\0'));
    // Left over from an earlier run: never taken as this run's output.
    ASSERT_FALSE(tools.WorkFolder().empty());
    {
        // A temp1.wav left in the work folder beforehand. The launcher writes nothing, so the
        // decode must fail instead of taking this file as its result.
        FILE* stale = std::fopen(platform::NativePath(tools.WorkFolder() + "/temp1.wav").c_str(), "wb");
        ASSERT_NE(stale, nullptr);
        std::fputs("stale", stale);
        std::fclose(stale);
    }
    platform::RecordingLauncher launcher;
    // Every recorded start returns this output. It comes back in ToolErrorText with "\r\n" line
    // ends.
    launcher.defaultResult.output = "error: frame sync lost\n";
    std::vector<std::string> statuses;
    std::vector<int> progress;
    const AudioToolView view{[&](const std::string& s) { statuses.push_back(s); }, [&](int v) { progress.push_back(v); }};
    EXPECT_FALSE(tools.DecodeMp3ToWav(mp3, dir / "out.wav", view, false));
    EXPECT_EQ(tools.ToolErrorText, "error: frame sync lost\r\n");
    EXPECT_FALSE(dir.Exists("out.wav"));
    ASSERT_EQ(launcher.calls.size(), 1u);
    // The program folder is empty, so the decoder is the one found on PATH.
    EXPECT_EQ(launcher.calls[0].program, platform::ProgramPath(platform::FindOnPath("madplay")));
    EXPECT_EQ(launcher.calls[0].arguments.front(), mp3);
    EXPECT_TRUE(launcher.calls[0].captureOutput);
    // With false as the last argument, the decode clears the status once and reports progress 0
    // once.
    EXPECT_THAT(statuses, ElementsAre(""));
    EXPECT_THAT(progress, ElementsAre(0));
    EXPECT_GT(ui.doEventsCalls, 0);

    // An mp3 already under the target's name does not make a failed encode a success.
    const std::string wav = dir.Write("std.wav", media_testing::SineWav(0.01));
    dir.Write("old.mp3", "old");
    tools.Mp3BitRate = 64;
    tools.Mp3Channels = 2;
    statuses.clear();
    progress.clear();
    // With true as the last argument, the status callback is never called, but progress is still
    // reset to 0.
    EXPECT_FALSE(tools.EncodeWavToMp3(wav, dir / "old.mp3", view, true));
    EXPECT_EQ(tools.ToolErrorText, "error: frame sync lost\r\n");
    EXPECT_EQ(dir.Read("old.mp3"), "old");
    ASSERT_EQ(launcher.calls.size(), 2u);
    EXPECT_EQ(launcher.calls[1].program, platform::ProgramPath(platform::FindOnPath("lame")));
    EXPECT_TRUE(statuses.empty()); // the status text is kept
    EXPECT_THAT(progress, ElementsAre(0));
}

TEST_F(AudioConvertersTest, RefusalsBeforeAnyToolRuns) {
    platform::RecordingLauncher launcher;
    // A missing source is refused by name, before the launcher is used.
    EXPECT_FALSE(tools.DecodeMp3ToWav(dir / "none.mp3", dir / "out.wav", {}, false));
    EXPECT_EQ(tools.ToolErrorText, "Mp3 file not found in: " + (dir / "none.mp3"));

    const std::string mono = dir.Write("mono.wav", media_testing::SineWav(0.1, 22050, 1));
    // A source that is not 44100 Hz stereo 16-bit is refused by file name only, before the encoder
    // starts.
    EXPECT_FALSE(tools.EncodeWavToMp3(mono, dir / "out.mp3", {}, false));
    EXPECT_EQ(tools.ToolErrorText, "Error: file 'mono.wav' is not standard waw 44100 stereo 16 bits");
    EXPECT_TRUE(launcher.calls.empty());

    // Neither the program folder nor the PATH has the tools.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH now holds only the temporary folder, which has no tools, and the program folder is
    // empty too.
    setenv("PATH", dir.Path().c_str(), 1);
    const std::string mp3 = dir.Write("a.mp3", "x");
    const bool decoded = tools.DecodeMp3ToWav(mp3, dir / "out.wav", {}, false);
    // The results are copied so PATH can be restored at once, before any check runs.
    const std::string decodeError = tools.ToolErrorText;
    // The same mono file that was refused for its format now fails on the missing encoder, so the
    // tool lookup comes before the format check.
    const bool encoded = tools.EncodeWavToMp3(mono, dir / "out.mp3", {}, false);
    const std::string encodeError = tools.ToolErrorText;
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decodeError, "Missing mp3 decoder 'madplay.exe'. This utility is necessary to decode mp3 files");
    EXPECT_FALSE(encoded);
    EXPECT_EQ(encodeError, "Error: missing 'lame.exe' encoder in '" + platform::ProgramFolder() +
                               "' folder.\r\nlame.exe is necessary to encode wavs in mp3 format");
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(AudioConvertersTest, ProgramFolderToolComesFirst) {
    // Any file named like the tool in the program folder wins over PATH. The lame lookup finds
    // nothing there and falls back to PATH.
    const std::string own = programFolder.Write("madplay", "#!/bin/sh\n");
    EXPECT_EQ(FindAudioTool("madplay"), platform::ProgramPath(own));
    EXPECT_EQ(FindAudioTool("lame"), platform::ProgramPath(platform::FindOnPath("lame")));
}

// The mean absolute sample of a 16-bit stereo wav's data after the 44-byte head.
double MeanLevel(const std::string& wav) {
    double sum = 0;
    size_t n = 0;
    // Reads little-endian 16-bit samples from byte 44 on. A trailing odd byte is skipped by the i
    // + 1 test.
    for (size_t i = 44; i + 1 < wav.size(); i += 2, ++n)
        sum += std::abs(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8)));
    // Returns 0 when there are no samples, which avoids a division by zero. For the half-scale
    // sine, about 16000 × 2/π ≈ 10186.
    return n ? sum / static_cast<double>(n) : 0;
}

TEST_F(AudioConvertersTest, RealToolsEncodeAndDecodeASine) {
    // One second at 44100 Hz stereo 16-bit is 176400 data bytes.
    const std::string source = media_testing::SineWav(1.0);
    const std::string wav = dir.Write("sine.wav", source);
    tools.Mp3BitRate = 128;
    tools.Mp3Channels = 2;
    ASSERT_TRUE(tools.EncodeWavToMp3(wav, dir / "sine.mp3", {}, false)) << tools.ToolErrorText;
    EXPECT_TRUE(tools.ToolErrorText.empty());
    EXPECT_FALSE(tools.ToolOutputText.empty());
    // About 16 kB at 128 kbit/s: the nominal time rounds to 0 s.
    EXPECT_EQ(GetMp3Duration(dir / "sine.mp3"), 0);

    ASSERT_TRUE(tools.DecodeMp3ToWav(dir / "sine.mp3", dir / "back.wav", {}, false)) << tools.ToolErrorText;
    WavHead head;
    EXPECT_TRUE(IsStandardWav(dir / "back.wav", head));
    const std::string back = dir.Read("back.wav");
    // The decoder adds the encoder's padding: a little over one second.
    EXPECT_GE(back.size(), 44u + 44100u * 4u);
    EXPECT_LE(back.size(), 44u + 47000u * 4u);
    // A level within 10% of the source's shows that the sine came back and not silence.
    EXPECT_NEAR(MeanLevel(back), MeanLevel(source), MeanLevel(source) * 0.1);
    // The work file went once the result was in place.
    EXPECT_FALSE(FileExists(tools.WorkFolder() + "/temp1.wav"));

    // Mono at 22050 Hz, through the resample option.
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    tools.Mp3Resample = 22050;
    ASSERT_TRUE(tools.EncodeWavToMp3(wav, dir / "small.mp3", {}, false)) << tools.ToolErrorText;
    // 32 kbit/s mono with resampling must give a smaller file than 128 kbit/s stereo.
    EXPECT_LT(dir.Read("small.mp3").size(), dir.Read("sine.mp3").size());
}

} // namespace
} // namespace tavrel
