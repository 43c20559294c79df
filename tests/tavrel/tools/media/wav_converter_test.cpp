/*
 * Tests WavConverter's conversion modes end to end. A tone written with libsndfile goes through
 * the converter, and the result's header is checked with ReadWavHead while its samples are checked
 * through WavReader against the ideal sine. Further tests cover a data chunk claiming more bytes
 * than the file holds, refusals that must leave an existing target as it was, and the message
 * shown through the fake UI when a kept copy from a save cut short lies beside a file being read.
 */
#include "tavrel/tools/media/wav_converter.h"

#include "platform/fake_ui.h"
#include "platform/save_steps.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/media/audio_builder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace tavrel {
namespace {

// At the lowest rate used, 11025 Hz, one cycle still spans about 25 samples.
constexpr double kTone = 440.0;

// A two-second 440 Hz tone in any layout libsndfile writes; each channel has its own amplitude.
std::string WriteTone(const testing_support::TempDir& dir, const std::string& name, int subtype, int rate,
                      std::vector<double> amplitudes) {
    const std::string path = dir / name;
    // Value-initialising zeroes the fields libsndfile does not need for writing; rate, channel
    // count and format must be set before sf_open in write mode.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(amplitudes.size());
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // The EXPECT has already recorded the failure; returning the path lets the caller go on and
    // fail in the converter.
    if (!file) return path;
    std::vector<double> frame(amplitudes.size());
    // 2 * rate frames make two seconds, e.g. 88200 frames at 44100 Hz; amplitudes below 1 keep
    // every sample inside full scale.
    for (int i = 0; i < 2 * rate; ++i) {
        for (size_t c = 0; c < amplitudes.size(); ++c)
            frame[c] = amplitudes[c] * std::sin(2 * M_PI * kTone * i / rate);
        sf_writef_double(file, frame.data(), 1);
    }
    sf_close(file);
    return path;
}

// The largest distance of each channel from the ideal tone, away from both ends.
std::vector<double> ToneError(const std::string& path, const std::vector<double>& amplitudes) {
    std::string error;
    auto reader = WavReader::OpenFile(path, error);
    EXPECT_NE(reader, nullptr) << error;
    if (!reader) return {};
    // block holds 4096 interleaved frames of all channels.
    std::vector<float> all, block(4096 * static_cast<size_t>(reader->Channels()));
    size_t got = 0;
    // Read reports whole frames in got, so got times the channel count values are appended; the
    // loop ends at an error or at zero frames.
    while (reader->Read(block.data(), 4096, got, error) && got > 0)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<long>(got) * reader->Channels());
    const size_t channels = static_cast<size_t>(reader->Channels());
    const size_t frames = all.size() / channels;
    // ADPCM fills its last block up.
    EXPECT_NEAR(static_cast<double>(frames), 2.0 * reader->Rate(), reader->Rate() * 0.05);
    std::vector<double> worst(channels, 0.0);
    // Only the middle 80% is measured: for 88200 frames that is frames 8820 up to 79379.
    for (size_t i = frames / 10; i < frames * 9 / 10; ++i)
        for (size_t c = 0; c < channels; ++c) {
            const double ideal =
                amplitudes[c] * std::sin(2 * M_PI * kTone * static_cast<double>(i) / reader->Rate());
            worst[c] = std::max(worst[c], std::abs(all[i * channels + c] - ideal));
        }
    return worst;
}

// One conversion per row: the source layout, the mode passed to the converter, and what the result
// must hold.
struct ModeCase {
    const char* what;
    int subtype;
    int rate;
    std::vector<double> amplitudes;
    int32_t mode;
    // The head expected of the result, and the tone in it per channel.
    int16_t tag, channels;
    int32_t outRate;
    int16_t bits;
    std::vector<double> outAmplitudes;
    // Upper bound for the worst per-channel distance that ToneError returns.
    double tolerance;
};

TEST(WavConverterTest, EveryModeGivesItsLayoutAndKeepsTheSignal) {
    // In the expected heads, tag 1 with 16 bits is plain PCM and tag 2 with 4 bits is ADPCM. ADPCM
    // rows allow 0.03, while a plain bit-depth change allows 0.001.
    const std::vector<ModeCase> cases = {
        {"MS ADPCM to standard", SF_FORMAT_MS_ADPCM, 44100, {0.5, 0.3}, 1, 1, 2, 44100, 16, {0.5, 0.3}, 0.03},
        {"IMA ADPCM to standard",
         SF_FORMAT_IMA_ADPCM,
         44100,
         {0.5, 0.3},
         1,
         1,
         2,
         44100,
         16,
         {0.5, 0.3},
         0.03},
        {"standard to ADPCM", SF_FORMAT_PCM_16, 44100, {0.5, 0.3}, 2, 2, 2, 44100, 4, {0.5, 0.3}, 0.03},
        {"samples layout up", SF_FORMAT_PCM_16, 22050, {0.5}, 3, 1, 2, 44100, 16, {0.5, 0.5}, 0.002},
        {"8-bit 48000 stereo up",
         SF_FORMAT_PCM_U8,
         48000,
         {0.5, 0.25},
         3,
         1,
         2,
         44100,
         16,
         {0.5, 0.25},
         0.02},
        {"standard down, channels averaged",
         SF_FORMAT_PCM_16,
         44100,
         {0.6, 0.0},
         4,
         1,
         1,
         22050,
         16,
         {0.3},
         0.002},
        {"24-bit 48000 down", SF_FORMAT_PCM_24, 48000, {0.4, 0.4}, 4, 1, 1, 22050, 16, {0.4}, 0.002},
        {"four channels to stereo",
         SF_FORMAT_PCM_16,
         44100,
         {0.8, 0.4, 0.0, 0.0},
         3,
         1,
         2,
         44100,
         16,
         {0.3, 0.3},
         0.002},
        {"24-bit keeps rate and channels",
         SF_FORMAT_PCM_24,
         48000,
         {0.5, 0.2},
         5,
         1,
         2,
         48000,
         16,
         {0.5, 0.2},
         0.001},
        {"32-bit mono keeps rate", SF_FORMAT_PCM_32, 11025, {0.5}, 5, 1, 1, 11025, 16, {0.5}, 0.001},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::string source = WriteTone(dir, "source.wav", c.subtype, c.rate, c.amplitudes);
        const std::string target = dir / "target.wav";
        std::string error = "stale";
        ASSERT_TRUE(WavConverter(source, target, c.mode, error)) << error;
        EXPECT_EQ(error, "");
        const WavHead head = ReadWavHead(target);
        EXPECT_EQ(head.FormatTag, c.tag);
        EXPECT_EQ(head.Channels, c.channels);
        EXPECT_EQ(head.SampleRate, c.outRate);
        EXPECT_EQ(head.BitsPerSample, c.bits);
        if (c.mode == 2) {
            // Mode 2 output must also use 2048-byte blocks.
            EXPECT_EQ(head.BlockAlign, 2048);
        }
        const std::vector<double> worst = ToneError(target, c.outAmplitudes);
        for (const double w : worst) EXPECT_LT(w, c.tolerance);
    }
}

TEST(WavConverterTest, SixteenBitsPassUnchangedAndAShortDataChunkIsReadToItsEnd) {
    testing_support::TempDir dir;
    // SineWav's data starts at byte 44, as the comparison below relies on.
    const std::string wav = media_testing::SineWav(0.25);
    // The head claims far more data than the file holds.
    std::string cut = wav;
    // Bytes 40 to 43 of a 44-byte header hold the data chunk's size; they are overwritten with a
    // size far beyond the file.
    cut.replace(40, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    const std::string source = dir.Write("cut.wav", cut);
    std::string error;
    ASSERT_TRUE(WavConverter(source, dir / "out.wav", 3, error)) << error;
    const std::string out = dir.Read("out.wav");
    ASSERT_GE(out.size(), 44u);
    // The output's tail must equal the source's sample bytes, so reading stops at the real end of
    // the file and copies 16-bit samples byte for byte.
    EXPECT_EQ(out.substr(out.size() - (wav.size() - 44)), wav.substr(44));
}

TEST(WavConverterTest, RefusalsLeaveTheTargetAsItWas) {
    testing_support::TempDir dir;
    const std::string good = dir.Write("good.wav", media_testing::SineWav(0.1));
    struct Refusal {
        std::string source;
        int32_t mode;
        std::string error;
    };
    // Each row pairs a source and mode with the start of the expected error: an unknown mode, a
    // missing file, text that is no wav, float samples, and a 10 Hz rate.
    const std::vector<Refusal> refusals = {
        {good, 7, "Unknown conversion mode 7"},
        {dir / "missing.wav", 3, "Cannot read the wav file 'missing.wav'"},
        {dir.Write("text.wav", "just some text, not audio at all"), 3, "Cannot read the wav file 'text.wav'"},
        {WriteTone(dir, "float.wav", SF_FORMAT_FLOAT, 44100, {0.5}), 3,
         "The file 'float.wav' is not a PCM or 4-bit ADPCM wav file"},
        {dir.Write("slow.wav", media_testing::MakeWav(1, 1, 10, 16, std::string(2000, '\x10'))), 3,
         "The sample rate of 'slow.wav' (10 Hz) is not supported"},
    };
    // Written once before the loop, so every refusal is checked against the same content.
    const std::string target = dir.Write("target.wav", "keep me");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.error);
        std::string error;
        EXPECT_FALSE(WavConverter(r.source, target, r.mode, error));
        // Only a prefix is compared, leaving room for detail after it.
        EXPECT_TRUE(error.starts_with(r.error)) << error;
        EXPECT_EQ(dir.Read("target.wav"), "keep me");
    }
}

// A sound read to be converted names the old content that a save cut short kept beside it.
TEST(WavConverter, AReadSoundNamesTheKeptCopyOfASaveCutShort) {
    const testing_support::TempDir dir;
    platform::FakeUi ui;
    const std::string path = WriteTone(dir, "tone.wav", SF_FORMAT_PCM_16, 22050, {0.5});
    const std::string kept = platform::KeptName(path, 1);
    // Strips the folder and its separator so Write gets a name relative to dir.
    dir.Write(kept.substr(dir.Path().size() + 1), "the old content");
    std::string error;
    EXPECT_NE(WavReader::OpenFile(path, error), nullptr) << error;
    EXPECT_EQ(WavFrameCount(path), 2 * 22050);
    const std::vector<std::string> shown = ui.Messages();
    ASSERT_EQ(shown.size(), 1u);
    // The message must quote the kept copy's full path.
    EXPECT_NE(shown.front().find("'" + kept + "'"), std::string::npos) << shown.front();
}

} // namespace
} // namespace tavrel
