/*
 * Gathers what the audio converter needs to know about its files. A wav head is read as 36 bytes
 * at fixed little-endian places and classed into a layout and a conversion mode towards a target.
 * A walk over RIFF chunks finds a wav's data chunk, from memory or from disk, through one template
 * given a reader of eight bytes. An mp3's nominal duration comes from the bit rate of its first
 * frame header and the file's length. The file functions only read bytes and pass them to the
 * byte-level ones; no state is kept between calls.
 */
#include "tavrel/tools/media/audio_formats.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace tavrel {
namespace {

int32_t Le32(std::string_view b, size_t at) {
    uint32_t v = 0;
    // The caller must hold four bytes from `at`; for example the bytes 44 AC 00 00 give 0xAC44,
    // that is 44100.
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

int16_t Le16(std::string_view b, size_t at) {
    const uint32_t v =
        static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
    // The two bytes are joined unsigned and then cast, so FF FF gives -1.
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// The first `count` bytes of a file, fewer when it is shorter; "" when it cannot be read.
std::string ReadFirstBytes(std::string_view path, size_t count) {
    platform::ReadStream in = platform::StreamToRead(path);
    if (!in) return {};
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // gcount is how many bytes the read really took, so a file shorter than `count` gives just its
    // own bytes.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// Walks the chunks of a RIFF (little-endian) or RIFX (big-endian) file of `length` bytes to its
// data chunk; `read8` gives the eight bytes at a place, false past the end.
template <typename Read8> WavSound WalkToSound(uint64_t length, Read8 read8) {
    char h[8];
    // Only the fourth byte tells the two forms apart, and it alone sets the byte order of every
    // size read below.
    if (!read8(0, h) || (std::string_view(h, 4) != "RIFF" && std::string_view(h, 4) != "RIFX")) return {};
    const bool big = h[3] == 'X';
    const auto size32 = [big](const char* b) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(b[big ? 3 - i : i])) << (8 * i);
        return v;
    };
    // The first chunk lies after the form's tag, its size and the four-byte form type.
    uint64_t at = 12;
    while (at + 8 <= length && read8(at, h)) {
        const uint32_t size = size32(h + 4);
        if (std::string_view(h, 4) == "data") {
            WavSound sound;
            sound.Found = true;
            sound.Offset = at + 8;
            // `at + 8` is no more than `length` here, so `room` cannot wrap.
            const uint64_t room = length - sound.Offset;
            // Writers that stream give no length (all ones): the sound runs to the end.
            sound.Declared = size == 0xFFFFFFFFu ? room : size;
            sound.Held = std::min<uint64_t>(sound.Declared, room);
            return sound;
        }
        // Chunks are padded to an even length.
        at += 8 + static_cast<uint64_t>(size) + (size & 1u);
    }
    return {};
}

// Bit rates in kbit/s by the 4-bit index; index 0 is free format.
constexpr std::array<int32_t, 15> kMpeg1Layer1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                                  256, 288, 320, 352, 384, 416, 448};
constexpr std::array<int32_t, 15> kMpeg1Layer2 = {0,   32,  48,  56,  64,  80,  96, 112,
                                                  128, 160, 192, 224, 256, 320, 384};
constexpr std::array<int32_t, 15> kMpeg1Layer3 = {0,   32,  40,  48,  56,  64,  80, 96,
                                                  112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int32_t, 15> kMpeg2Layer1 = {0,   32,  48,  56,  64,  80,  96, 112,
                                                  128, 144, 160, 176, 192, 224, 256};
constexpr std::array<int32_t, 15> kMpeg2Layer23 = {0,  8,  16, 24,  32,  40,  48, 56,
                                                   64, 80, 96, 112, 128, 144, 160};

// A frame header can only be found when it lies wholly within this many first bytes.
constexpr size_t kMp3ScanLimit = 32767;

} // namespace

std::string ChannelName(int16_t channels) {
    switch (channels) {
    // A count of 0 gives a single space; negative counts fall to the last case, as "-1 channels".
    case 0:
        return " ";
    case 1:
        return "mono";
    case 2:
        return "stereo";
    default:
        return std::to_string(channels) + " channels";
    }
}

WavHead ParseWavHead(std::string_view bytes) {
    std::string b(bytes.substr(0, kWavHeadSize));
    // Input shorter than 36 bytes is padded with zeros, so an empty input gives a head of zeros.
    b.resize(kWavHeadSize, '\0');
    WavHead h;
    h.RiffId = b.substr(0, 4);
    h.RiffSize = Le32(b, 4);
    h.WaveFmtId = b.substr(8, 8);
    h.FmtSize = Le32(b, 16);
    h.FormatTag = Le16(b, 20);
    h.Channels = Le16(b, 22);
    h.SampleRate = Le32(b, 24);
    h.ByteRate = Le32(b, 28);
    h.BlockAlign = Le16(b, 32);
    h.BitsPerSample = Le16(b, 34);
    return h;
}

WavHead ReadWavHead(std::string_view path) {
    return ParseWavHead(ReadFirstBytes(path, kWavHeadSize));
}

bool IsWavFile(const WavHead& head) {
    // WaveFmtId holds eight characters, of which only the first four are compared.
    return head.RiffId == "RIFF" && head.WaveFmtId.starts_with("WAVE");
}

bool IsStandardWav(std::string_view path, WavHead& head) {
    head = ReadWavHead(path);
    // The RIFF and WAVE tags are not looked at, only the four numbers.
    return head.BitsPerSample == 16 && head.SampleRate == 44100 && head.Channels == 2 && head.FormatTag == 1;
}

WavSound FindWavSound(std::string_view bytes) {
    return WalkToSound(bytes.size(), [bytes](uint64_t at, char* out) {
        // `at` is tested first so that `bytes.size() - at` cannot wrap.
        if (at > bytes.size() || bytes.size() - at < 8) return false;
        std::copy_n(bytes.data() + at, 8, out);
        return true;
    });
}

WavSound ReadWavSound(std::string_view path) {
    // Opened at its end, so tellg gives the file's length.
    platform::ReadStream in = platform::StreamToRead(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff end = in.tellg();
    if (end <= 0) return {};
    return WalkToSound(static_cast<uint64_t>(end), [&in](uint64_t at, char* out) {
        // A read that failed sets flags that would make every later seek and read fail too.
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(out, 8));
    });
}

ConversionMode ClassifyWavHead(const WavHead& h, int32_t tipoAudio, std::string& description,
                               int32_t& wavClass) {
    // Four bits is named ADPCM whatever the tag; for example tag 1, 22050 Hz, 1 channel, 16 bits
    // gives "PCM 22050Hz mono 16 bits".
    const char* kind = h.BitsPerSample == 4 ? "ADPCM" : h.FormatTag == 1 ? "PCM" : "UNKNOWN";
    description = std::string(kind) + " " + std::to_string(h.SampleRate) + "Hz " + ChannelName(h.Channels) +
                  " " + std::to_string(h.BitsPerSample) + " bits";
    // The three game layouts are tested before the tag; only the rest are split on tag 1.
    if (h.SampleRate == 44100 && h.Channels == 2 && h.BitsPerSample == 4) {
        wavClass = kWavAdpcm;
    } else if (h.SampleRate == 22050 && h.Channels == 1 && h.BitsPerSample == 16) {
        wavClass = kWavMono22k;
    } else if (h.SampleRate == 44100 && h.Channels == 2 && h.BitsPerSample == 16) {
        wavClass = kWavStereo16;
    } else if (h.FormatTag == 1) {
        wavClass = kWavOtherPcm;
    } else {
        wavClass = kWavUnknown;
        return -1;
    }
    // A head already in the target's layout gives 0, and mp3 is reached from any known class.
    if (wavClass == tipoAudio) return 0;
    if (tipoAudio == kTargetMp3) return 5;
    // Rows: class 1 to 4; columns: target 1 to 3.
    static constexpr int32_t kModes[4][3] = {{0, 2, 4}, {1, 0, -1}, {3, -1, 0}, {3, -1, 4}};
    // The class is 1 to 4 here, so only the target needs a range test before indexing.
    if (tipoAudio < 1 || tipoAudio > 3) return -1;
    return kModes[wavClass - 1][tipoAudio - 1];
}

ConversionMode ClassifyWav(std::string_view path, int32_t tipoAudio, std::string& description,
                           int32_t& wavClass) {
    return ClassifyWavHead(ReadWavHead(path), tipoAudio, description, wavClass);
}

std::string ByteToBitString(uint8_t value) {
    // For example 0xA5 gives "10100101".
    std::string bits(8, '0');
    for (int i = 0; i < 8; ++i)
        if (value & (0x80 >> i)) bits[static_cast<size_t>(i)] = '1';
    return bits;
}

int32_t FirstMp3BitRate(std::string_view firstBytes) {
    const size_t limit = std::min(firstBytes.size(), kMp3ScanLimit);
    // Every byte offset is tried, the four bytes read most significant first.
    for (size_t p = 0; p + 4 <= limit; ++p) {
        const uint32_t word = (static_cast<uint32_t>(static_cast<uint8_t>(firstBytes[p])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(firstBytes[p + 1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(firstBytes[p + 2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(firstBytes[p + 3]));
        const uint32_t sync = word >> 21;
        const uint32_t version = (word >> 19) & 3;
        const uint32_t layer = (word >> 17) & 3;
        const uint32_t rateIndex = (word >> 12) & 15;
        const uint32_t sampleIndex = (word >> 10) & 3;
        // Rejects the reserved values of the standard MPEG audio header: no 11-bit sync, version
        // 1, layer 0, bit rate index 15, sampling index 3.
        if (sync != 0x7FF || version == 1 || layer == 0 || rateIndex == 15 || sampleIndex == 3) continue;
        const std::array<int32_t, 15>* table = nullptr;
        // Version 3 is MPEG-1 and layer bits 3 are Layer I; MPEG-2 and MPEG-2.5 share the lower
        // tables.
        if (version == 3)
            table = layer == 3 ? &kMpeg1Layer1 : layer == 2 ? &kMpeg1Layer2 : &kMpeg1Layer3;
        else
            table = layer == 3 ? &kMpeg2Layer1 : &kMpeg2Layer23;
        // The first header that passes ends the scan, so one of free format gives 0 without later
        // headers being tried.
        return (*table)[rateIndex];
    }
    return 0;
}

int32_t Mp3DurationFromBytes(std::string_view firstBytes, uint64_t fileLength) {
    const int32_t bitRate = FirstMp3BitRate(firstBytes);
    if (bitRate == 0) return 0;
    // The length in bits is taken in 64 bits: a file of 256 MiB or more still gets its time.
    double seconds = static_cast<double>(fileLength) * 8.0 / 1000.0 / bitRate - 1.0;
    // For example 16,000 bytes at 128 kbit/s give exactly 0, which becomes 1; shorter files give a
    // negative time, clamped at -1 below.
    if (seconds == 0) seconds = 1;
    const double rounded = RoundHalfEven(seconds);
    return static_cast<int32_t>(std::clamp(rounded, -1.0, 2147483647.0));
}

int32_t GetMp3Duration(std::string_view path) {
    // A missing file and a failed look at it give 1, not the 0 of a file with no header.
    if (!FileExists(path)) return 1;
    platform::DirEntry entry;
    if (!platform::StatPath(path, entry)) return 1;
    return Mp3DurationFromBytes(ReadFirstBytes(path, kMp3ScanLimit), entry.size);
}

} // namespace tavrel
