#pragma once
// What the audio converter needs to know about its files: the fixed 36-byte head of a wav file
// with the layout it describes and the conversion step towards a target layout, and the nominal
// playing time of an mp3 file from its first frame header. Plain C++; no state between calls.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// The first 36 bytes of a wav file, little-endian, taken at fixed places: the chunk tags are not
// compared, so a file is judged only by the numbers that stand there.
struct WavHead {
    std::string RiffId; // 4 characters
    int32_t RiffSize = 0;
    std::string WaveFmtId; // 8 characters
    int32_t FmtSize = 0;
    int16_t FormatTag = 0; // 1 = PCM
    int16_t Channels = 0;
    int32_t SampleRate = 0;
    int32_t ByteRate = 0;
    int16_t BlockAlign = 0;
    int16_t BitsPerSample = 0; // 4 is taken as ADPCM
};
inline constexpr size_t kWavHeadSize = 36;

// The game's layouts a wav can have.
enum WavClass : int32_t {
    kWavStereo16 = 1, // 44100 Hz, 2 channels, 16 bits
    kWavAdpcm = 2,    // 44100 Hz, 2 channels, 4 bits
    kWavMono22k = 3,  // 22050 Hz, 1 channel, 16 bits
    kWavOtherPcm = 4, // any other layout of format tag 1
    kWavUnknown = 6,  // any other layout of another tag
};

// The target of a conversion (TipoAudio).
enum TipoAudio : int32_t {
    kTargetStereo16 = 1,
    kTargetAdpcm = 2,
    kTargetMono22k = 3,
    kTargetMp3 = 5,
};

// The result of ClassifyWav: 0 already in the target layout, 1-4 the wav converter's mode that
// makes it, 5 mp3 encoding, -1 no way from this layout to the target.
using ConversionMode = int32_t;

// The head of a file's first bytes; bytes past the end read as zero.
WavHead ParseWavHead(std::string_view bytes);
// The head of a file; a file that cannot be read gives a head of zeros.
WavHead ReadWavHead(std::string_view path);

// True when the head carries the RIFF and WAVE tags. Only the numbers of a wav file mean
// anything: those of another file would read as a layout no wav has.
bool IsWavFile(const WavHead& head);

// True exactly for 44100 Hz, 2 channels, 16 bits, format tag 1. Fills `head`.
bool IsStandardWav(std::string_view path, WavHead& head);

// Where the sound of a wav file lies: its data chunk, the bytes its header gives and the bytes
// the file holds of them. A file cut short (a download or a copy that stopped) holds fewer than
// its header gives; readers then take what there is, so the user has to be told.
struct WavSound {
    bool Found = false;    // a data chunk lies within the file
    uint64_t Offset = 0;   // its first byte of sound
    uint64_t Declared = 0; // bytes of sound the header gives
    uint64_t Held = 0;     // bytes of them the file holds
    bool CutShort() const { return Found && Held < Declared; }
};
// From the bytes of a whole file, or from a file.
WavSound FindWavSound(std::string_view bytes);
WavSound ReadWavSound(std::string_view path);

// Description ("PCM 44100Hz stereo 16 bits"), class and mode of a head towards a target.
ConversionMode ClassifyWavHead(const WavHead& head, int32_t tipoAudio, std::string& description,
                               int32_t& wavClass);
ConversionMode ClassifyWav(std::string_view path, int32_t tipoAudio, std::string& description,
                           int32_t& wavClass);

// The channel name of descriptions: " ", "mono", "stereo", or the count for more channels.
std::string ChannelName(int16_t channels);

// Eight characters "0"/"1", the most significant bit first.
std::string ByteToBitString(uint8_t value);

// The bit rate (kbit/s) of the first frame header among the first bytes of an mp3 file; 0 when
// no header lies wholly within the first 32,767 bytes or the first is of free format.
int32_t FirstMp3BitRate(std::string_view firstBytes);
// The nominal playing time in whole seconds of a file of `fileLength` bytes (tags included) at
// the bit rate of its first frame header, one second short; see the .cpp.
int32_t Mp3DurationFromBytes(std::string_view firstBytes, uint64_t fileLength);
// The same for a file; a missing file gives 1.
int32_t GetMp3Duration(std::string_view path);

} // namespace tavrel
