#pragma once
// Synthesized audio for the media tests: wav files of any head, a stereo sine, and mp3 frame
// headers with filler around them.
#include <cmath>
#include <cstdint>
#include <string>

namespace media_testing {

inline void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A canonical 44-byte wav head followed by `data`.
inline std::string MakeWav(int tag, int channels, int rate, int bits, const std::string& data = {}) {
    std::string w = "RIFF";
    PutLe(w, static_cast<uint32_t>(36 + data.size()), 4);
    w += "WAVEfmt ";
    PutLe(w, 16, 4);
    PutLe(w, static_cast<uint32_t>(tag), 2);
    PutLe(w, static_cast<uint32_t>(channels), 2);
    PutLe(w, static_cast<uint32_t>(rate), 4);
    const int align = channels * bits / 8;
    PutLe(w, static_cast<uint32_t>(rate * align), 4);
    PutLe(w, static_cast<uint32_t>(align), 2);
    PutLe(w, static_cast<uint32_t>(bits), 2);
    w += "data";
    PutLe(w, static_cast<uint32_t>(data.size()), 4);
    return w + data;
}

// A 440 Hz sine at half scale, 16-bit PCM, as a whole wav file.
inline std::string SineWav(double seconds, int rate = 44100, int channels = 2) {
    std::string data;
    const long frames = std::lround(seconds * rate);
    for (long i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(16000.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < channels; ++c) PutLe(data, static_cast<uint16_t>(s), 2);
    }
    return MakeWav(1, channels, rate, 16, data);
}

// Four header bytes from the fields of an MPEG audio frame header.
inline std::string Mp3Header(int version, int layer, int rateIndex, int sampleIndex = 0) {
    const uint32_t word = (0x7FFu << 21) | (static_cast<uint32_t>(version) << 19) |
                          (static_cast<uint32_t>(layer) << 17) | (1u << 16) |
                          (static_cast<uint32_t>(rateIndex) << 12) | (static_cast<uint32_t>(sampleIndex) << 10);
    std::string h;
    for (int shift = 24; shift >= 0; shift -= 8) h += static_cast<char>((word >> shift) & 0xFF);
    return h;
}

} // namespace media_testing
