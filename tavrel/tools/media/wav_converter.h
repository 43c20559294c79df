#pragma once
// The converter between the game's wav layouts. It reads PCM wav of 8 to 32 bits and 4-bit
// ADPCM wav (tags 2 and 0x11), mixes or doubles channels, changes the rate and writes 16-bit PCM
// or 4-bit ADPCM (tag 2, 2,048-byte blocks). It streams in blocks, so no size in a head is
// trusted, and the result reaches its target complete, through a temporary file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

// Modes: 1 ADPCM to 44100 Hz stereo 16 bit; 2 44100 Hz stereo 16 bit to ADPCM; 3 any PCM to
// 44100 Hz stereo 16 bit; 4 any PCM to 22050 Hz mono 16 bit; 5 any PCM to 16 bits, keeping its
// rate and channels.
inline constexpr int32_t kWavConverterModes = 5;

// The sample frames of a wav file by its head and its data; -1 when it is no file we read.
int64_t WavFrameCount(std::string_view path);

// Why a file cannot be a source of a conversion ("" when it can): it is not a wav file at all,
// or it holds no samples, so that every result would be an empty file.
std::string WavSourceProblem(std::string_view path);

// True on success; otherwise `errorText` says why and the target is left as it was.
bool WavConverter(std::string_view source, std::string_view target, int32_t mode, std::string& errorText);

// The same contract as a plain function value, so that a run can be given another converter.
using WavConverterFunction = std::function<bool(const std::string& source, const std::string& target,
                                                int32_t mode, std::string& errorText)>;

// The reading side on its own: a wav file or bytes, as float samples (full scale 1.0),
// interleaved, in blocks.
class WavReader {
  public:
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Null with `errorText` set when the file is not a wav of a kind we read.
    static std::unique_ptr<WavReader> OpenFile(std::string_view path, std::string& errorText);
    // Reads from `bytes`, which must outlive the reader.
    static std::unique_ptr<WavReader> OpenBytes(std::string_view bytes, std::string& errorText);

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Up to `frames` frames into `out` (frames x Channels() floats); 0 at the end. False on a
    // read error, with `errorText` set.
    bool Read(float* out, size_t frames, size_t& got, std::string& errorText);

    struct Memory {
        std::string_view bytes;
        int64_t position = 0;
    };

  private:
    WavReader() = default;
    bool Check(std::string_view name, std::string& errorText);

    void* file_ = nullptr; // SNDFILE
    int fd_ = -1;          // the file it reads, where it reads one
    Memory memory_;
    int rate_ = 0;
    int channels_ = 0;
    std::string name_;
};

// Brings what a reader gives to a mode's layout, block by block, and hands on 16-bit samples,
// interleaved, with their channel count. Used by the converter and, without a file, by tests.
bool ConvertStream(WavReader& reader, int32_t mode,
                   const std::function<bool(const int16_t*, size_t, int)>& sink, std::string& errorText);

} // namespace tavrel
