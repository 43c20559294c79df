/*
 * Tests the wav and mp3 inspection functions. These cover classifying a wav's layout and choosing
 * a mode toward a target, checking for the standard 44100 Hz stereo 16-bit PCM layout, locating
 * the sound chunk and telling a cut file from a whole one, and the bit-string helper. They also
 * cover the nominal mp3 duration taken from the first frame header it finds, and the notice that
 * reading a wav shows when a kept copy lies beside it. Most tests are tables whose cases are
 * written one at a time over the same temporary file name.
 */
#include "tavrel/tools/media/audio_formats.h"

#include "platform/fake_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/media/audio_builder.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using media_testing::MakeWav;
using media_testing::Mp3Header;

// One classification case: the file bytes, the target number asked for, and the expected mode (-1
// for refused), class and description.
struct WavCase {
    const char* what;
    std::string bytes;
    int32_t target;
    ConversionMode mode;
    int32_t wavClass;
    const char* description;
};

TEST(ClassifyWav, ClassesModesAndDescriptions) {
    // Classes in the table: 1 standard, 2 ADPCM (tag 0x11 counts as well as 2), 3 mono 22050 Hz
    // 16-bit, 4 other PCM, 6 unknown. An unknown class is refused every target, even 5. The
    // description's format word follows the bit depth (4 bits says ADPCM) and not the class. Zero
    // channels leave the channel word empty, which gives three spaces.
    const WavCase cases[] = {
        {"standard to itself", MakeWav(1, 2, 44100, 16), 1, 0, 1, "PCM 44100Hz stereo 16 bits"},
        {"standard to adpcm", MakeWav(1, 2, 44100, 16), 2, 2, 1, "PCM 44100Hz stereo 16 bits"},
        {"standard to mono", MakeWav(1, 2, 44100, 16), 3, 4, 1, "PCM 44100Hz stereo 16 bits"},
        {"standard to mp3", MakeWav(1, 2, 44100, 16), 5, 5, 1, "PCM 44100Hz stereo 16 bits"},
        {"adpcm of any tag", MakeWav(0x11, 2, 44100, 4), 1, 1, 2, "ADPCM 44100Hz stereo 4 bits"},
        {"adpcm tag 2 to itself", MakeWav(2, 2, 44100, 4), 2, 0, 2, "ADPCM 44100Hz stereo 4 bits"},
        {"adpcm to mono refused", MakeWav(2, 2, 44100, 4), 3, -1, 2, "ADPCM 44100Hz stereo 4 bits"},
        {"adpcm to mp3", MakeWav(2, 2, 44100, 4), 5, 5, 2, "ADPCM 44100Hz stereo 4 bits"},
        {"mono to stereo", MakeWav(1, 1, 22050, 16), 1, 3, 3, "PCM 22050Hz mono 16 bits"},
        {"mono to adpcm refused", MakeWav(1, 1, 22050, 16), 2, -1, 3, "PCM 22050Hz mono 16 bits"},
        {"8-bit stereo to stereo", MakeWav(1, 2, 44100, 8), 1, 3, 4, "PCM 44100Hz stereo 8 bits"},
        {"8-bit stereo to adpcm refused", MakeWav(1, 2, 44100, 8), 2, -1, 4, "PCM 44100Hz stereo 8 bits"},
        {"8-bit stereo to mono", MakeWav(1, 2, 44100, 8), 3, 4, 4, "PCM 44100Hz stereo 8 bits"},
        {"other pcm to mp3", MakeWav(1, 1, 8000, 16), 5, 5, 4, "PCM 8000Hz mono 16 bits"},
        {"float is unknown", MakeWav(3, 2, 48000, 32), 1, -1, 6, "UNKNOWN 48000Hz stereo 32 bits"},
        {"unknown even to mp3", MakeWav(3, 2, 48000, 32), 5, -1, 6, "UNKNOWN 48000Hz stereo 32 bits"},
        {"unknown 4-bit says adpcm", MakeWav(3, 1, 8000, 4), 1, -1, 6, "ADPCM 8000Hz mono 4 bits"},
        {"zero channels", MakeWav(1, 0, 44100, 16), 1, 3, 4, "PCM 44100Hz   16 bits"},
        {"six channels", MakeWav(1, 6, 48000, 16), 3, 4, 4, "PCM 48000Hz 6 channels 16 bits"},
        // Bytes past the end of a short file read as zero: the tag is 0, so nothing matches.
        {"short file", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), 1, -1, 6, "UNKNOWN 0Hz   0 bits"},
        {"empty file", std::string(), 5, -1, 6, "UNKNOWN 0Hz   0 bits"},
    };
    testing_support::TempDir dir;
    // Description and wavClass are fresh for each case, so a call that left either untouched would
    // fail the checks.
    for (const WavCase& c : cases) {
        const std::string path = dir.Write("a.wav", c.bytes);
        std::string description;
        int32_t wavClass = 0;
        EXPECT_EQ(ClassifyWav(path, c.target, description, wavClass), c.mode) << c.what;
        EXPECT_EQ(wavClass, c.wavClass) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
    }
}

TEST(IsStandardWav, OnlyPcm44100Stereo16AndFillsTheHead) {
    testing_support::TempDir dir;
    WavHead head;
    // A true result also fills the head, including the derived ByteRate 44100 × 4 and BlockAlign
    // 4.
    EXPECT_TRUE(IsStandardWav(dir.Write("s.wav", MakeWav(1, 2, 44100, 16)), head));
    EXPECT_EQ(head.RiffId, "RIFF");
    EXPECT_EQ(head.WaveFmtId, "WAVEfmt ");
    EXPECT_EQ(head.ByteRate, 44100 * 4);
    EXPECT_EQ(head.BlockAlign, 4);
    // A false result still fills the head from the file.
    EXPECT_FALSE(IsStandardWav(dir.Write("t.wav", MakeWav(3, 2, 44100, 16)), head));
    EXPECT_EQ(head.FormatTag, 3);
    EXPECT_FALSE(IsStandardWav(dir.Write("m.wav", MakeWav(1, 1, 44100, 16)), head));
    EXPECT_FALSE(IsStandardWav(dir.Write("r.wav", MakeWav(1, 2, 48000, 16)), head));
    // A missing file also resets the head: the 44100 from the earlier read does not survive.
    EXPECT_FALSE(IsStandardWav(dir / "missing.wav", head));
    EXPECT_EQ(head.SampleRate, 0);
}

// The sound a header gives against what the file holds, found by walking the chunks.
TEST(FindWavSound, TellsAFileCutShortFromAWholeOne) {
    // A 44-byte head followed by 4000 bytes of sound.
    const std::string whole = MakeWav(1, 2, 44100, 16, std::string(4000, 'x'));
    // A chunk of odd length before the sound is padded to an even one.
    const std::string listed =
        whole.substr(0, 36) + std::string("LIST\x03\0\0\0abc\0", 12) + whole.substr(36);
    // A RIFX file with the fmt and data chunk sizes written big-endian. The 4000-byte size reads
    // as 00 00 0F A0.
    const std::string rifx = "RIFX" + whole.substr(4, 8) + "fmt " + std::string("\0\0\0\x10", 4) +
                             whole.substr(20, 16) + "data" + std::string("\0\0\x0F\xA0", 4) +
                             whole.substr(44);
    std::string streamed = whole;
    // A data size of all ones bytes. The table expects Declared to equal what the file holds.
    streamed.replace(40, 4, "\xFF\xFF\xFF\xFF");
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        uint64_t offset, declared, held;
    };
    // Held counts only the bytes present after Offset. For example, the LIST file cut to 1000
    // bytes holds 1000 − 56 = 944, and the RIFX file cut to 1044 holds 1000.
    const Case cases[] = {
        {"whole", whole, true, 44, 4000, 4000},
        {"cut to half", whole.substr(0, 44 + 2000), true, 44, 4000, 2000},
        {"cut inside a sample", whole.substr(0, 44 + 1), true, 44, 4000, 1},
        {"cut right after the chunk head", whole.substr(0, 44), true, 44, 4000, 0},
        {"more after the sound", whole + "tail", true, 44, 4000, 4000},
        {"an odd chunk before the sound", listed, true, 56, 4000, 4000},
        {"an odd chunk before the sound, cut", listed.substr(0, 1000), true, 56, 4000, 944},
        {"big-endian sizes, cut", rifx.substr(0, 1044), true, 44, 4000, 1000},
        {"a streamed length runs to the end", streamed.substr(0, 1044), true, 44, 1000, 1000},
        {"cut before the sound's chunk", whole.substr(0, 40), false, 0, 0, 0},
        {"no wav at all", "just some text, not audio at all", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is checked twice, on the bytes in memory and on a file read, and both must
        // agree.
        for (const WavSound& sound : {FindWavSound(c.bytes), ReadWavSound(dir.Write("a.wav", c.bytes))}) {
            EXPECT_EQ(sound.Found, c.found);
            EXPECT_EQ(sound.Offset, c.offset);
            EXPECT_EQ(sound.Declared, c.declared);
            EXPECT_EQ(sound.Held, c.held);
            // CutShort is exactly Held below Declared. A case that is not Found has both at 0.
            EXPECT_EQ(sound.CutShort(), c.held < c.declared);
        }
    }
    EXPECT_FALSE(ReadWavSound(dir / "missing.wav").Found);
}

TEST(ByteToBitString, MostSignificantBitFirst) {
    // The result is always eight characters, most significant bit first, with leading zeros kept.
    EXPECT_EQ(ByteToBitString(0xFF), "11111111");
    EXPECT_EQ(ByteToBitString(0x0A), "00001010");
    EXPECT_EQ(ByteToBitString(0x80), "10000000");
    EXPECT_EQ(ByteToBitString(0x00), "00000000");
}

struct Mp3Case {
    const char* what;
    std::string bytes;
    uint64_t length; // 0: the bytes' own length
    int32_t seconds;
};

// Fills with zero bytes up to length. A start longer than length would be cut.
std::string Padded(std::string start, size_t length) {
    start.resize(length, '\0');
    return start;
}

TEST(GetMp3Duration, NominalSecondsFromTheFirstHeader) {
    // MPEG-1 (version 3) Layer III (layer 1), index 9: 128 kbit/s.
    const std::string l3 = Mp3Header(3, 1, 9);
    // An ID3-like start followed by filler bytes, placed ahead of the frame header.
    std::string id3 = "ID3\x03";
    id3 += std::string(20, '\x11');
    // Most lengths are chosen as the bit rate over 8 times whole seconds. For example, 1,440,000 ×
    // 8 / 128,000 = 90, and the table expects one second less. The scan finds a header that starts
    // at byte 32763 but not one at 32764. In "tag bytes" the first four bytes are taken as the
    // header instead of the real one, which gives 359, not 89.
    const Mp3Case cases[] = {
        {"1,440,000 bytes at 128 kbit/s", Padded(l3, 1440000), 0, 89},
        {"ID3 tag before the header", Padded(id3 + Mp3Header(3, 1, 14), 400000), 0, 9}, // 320 kbit/s: 9.0
        {"header after filler", Padded(std::string(1000, 'x') + Mp3Header(3, 3, 1), 32000 * 3), 0, 23},
        {"tag bytes looking like a header win", Padded(std::string("\xFF\xFB\x10\x00", 4) + l3, 1440000), 0,
         359},
        {"free format", Padded(Mp3Header(3, 1, 0), 100000), 0, 0},
        {"three bytes", l3.substr(0, 3), 0, 0},
        {"no header", std::string(5000, '\0'), 0, 0},
        {"shorter than a second", Padded(l3, 1000), 0, -1},
        {"exactly one second", Padded(l3, 16000), 0, 1},
        {"half rounds to even", Padded(l3, 56000), 0, 2}, // 3.5 - 1 = 2.5
        {"MPEG-1 Layer I", Padded(Mp3Header(3, 3, 14), 448000 / 8 * 11), 0, 10},
        {"MPEG-1 Layer II", Padded(Mp3Header(3, 2, 14), 384000 / 8 * 11), 0, 10},
        {"MPEG-2 Layer I", Padded(Mp3Header(2, 3, 14), 256000 / 8 * 11), 0, 10},
        {"MPEG-2.5 Layer III", Padded(Mp3Header(0, 1, 1), 8000 / 8 * 11), 0, 10},
        {"reserved version skipped", Padded(Mp3Header(1, 1, 9), 1440000), 0, 0},
        {"reserved layer skipped", Padded(Mp3Header(3, 0, 9), 1440000), 0, 0},
        {"bad index skipped", Padded(Mp3Header(3, 1, 15), 1440000), 0, 0},
        {"bad sampling index skipped", Padded(Mp3Header(3, 1, 9, 3), 1440000), 0, 0},
        {"header beyond the scan", Padded(std::string(32764, '\0') + l3, 1440000), 0, 0},
        {"last header the scan finds", Padded(std::string(32763, '\0') + l3, 1440000), 0, 89},
    };
    testing_support::TempDir dir;
    for (const Mp3Case& c : cases) {
        const std::string path = dir.Write("a.mp3", c.bytes);
        EXPECT_EQ(GetMp3Duration(path), c.seconds) << c.what;
    }
    // A missing file gives 1, not 0.
    EXPECT_EQ(GetMp3Duration(dir / "missing.mp3"), 1);
}

TEST(GetMp3Duration, LargeFilesKeepTheirLength) {
    // 300 MB at 128 kbit/s: the length in bits does not fit 32 bits.
    EXPECT_EQ(Mp3DurationFromBytes(Mp3Header(3, 1, 9), 300000000), 18749);
}

// A read of a sound names the old content that a save cut short kept beside it, as every read of
// a user's document does.
TEST(AudioFiles, AReadNamesAKeptCopyBesideTheFile) {
    // Each reader is run against the same layout: a wav with a ".kept-before-save" file beside it.
    const struct {
        const char* name;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"wav head", [](const std::string& path) { (void)ReadWavHead(path); }},
        {"wav sound", [](const std::string& path) { (void)ReadWavSound(path); }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        // A fresh folder and FakeUi for each reader, so shown messages start empty and the kept
        // copies of the two readers never mix.
        testing_support::TempDir dir;
        const std::string path = dir.Write("voice.wav", MakeWav(1, 2, 44100, 16, std::string(400, 'x')));
        const std::string kept = dir.Write("voice.wav.kept-before-save", "old");
        platform::FakeUi ui;
        reader.read(path);
        // Exactly one message, which names the kept copy's path in quotes.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_NE(ui.shown[0].text.find("'" + kept + "'"), std::string::npos) << ui.shown[0].text;
    }
}

} // namespace
} // namespace tavrel
