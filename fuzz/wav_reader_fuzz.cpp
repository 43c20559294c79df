// Feeds arbitrary bytes to the wav converter's reader, then through a conversion without writing
// a file. What comes out must be in the mode's layout and in proportion to what went in.
#include "tavrel/tools/media/wav_converter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto reader = tavrel::WavReader::OpenBytes(bytes, error);
    if (!reader) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (reader->Rate() < 1000 || reader->Channels() < 1 || reader->Channels() > 64) __builtin_trap();
    // 4-bit ADPCM holds at most four samples to a byte: more frames than that were made up.
    const size_t mostFrames = size * 4 + 4096;
    size_t frames = 0;
    std::vector<float> block(1024 * static_cast<size_t>(reader->Channels()));
    size_t got = 0;
    while (reader->Read(block.data(), 1024, got, error) && got > 0) {
        frames += got;
        if (frames > mostFrames) __builtin_trap();
    }
    // One conversion a run, chosen by the length, so that a run stays quick (making a resampler
    // is the costly part) and every mode is reached.
    const int32_t mode = static_cast<int32_t>(size % tavrel::kWavConverterModes) + 1;
    auto again = tavrel::WavReader::OpenBytes(bytes, error);
    if (!again) __builtin_trap();
    const int rate = again->Rate();
    const int channels = again->Channels();
    size_t out = 0;
    tavrel::ConvertStream(
        *again, mode,
        [&](const int16_t*, size_t n, int outChannels) {
            if (mode == 5 ? outChannels != channels : outChannels != (mode == 4 ? 1 : 2)) __builtin_trap();
            out += n;
            return true;
        },
        error);
    const int outRate = mode == 5 ? rate : mode == 4 ? 22050 : 44100;
    if (static_cast<double>(out) > static_cast<double>(frames) * outRate / rate + 64) __builtin_trap();
    return 0;
}
