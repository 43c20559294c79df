// Feeds arbitrary bytes to the wav head reader with its classification towards every target,
// and to the mp3 frame-header scan with the duration for the bytes' own length and a huge one.
#include "tavrel/tools/media/audio_formats.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavrel::WavHead head = tavrel::ParseWavHead(bytes);
    if (head.RiffId.size() != 4 || head.WaveFmtId.size() != 8) __builtin_trap();
    for (const int32_t target : {1, 2, 3, 5}) {
        std::string description;
        int32_t wavClass = 0;
        const tavrel::ConversionMode mode = tavrel::ClassifyWavHead(head, target, description, wavClass);
        if (mode < -1 || mode > 5 || description.empty()) __builtin_trap();
        if (wavClass < 1 || wavClass > 6 || wavClass == 5) __builtin_trap();
        if (wavClass == 6 && mode != -1) __builtin_trap();
    }
    const int32_t rate = tavrel::FirstMp3BitRate(bytes);
    if (rate < 0 || rate > 448) __builtin_trap();
    const int32_t seconds = tavrel::Mp3DurationFromBytes(bytes, size);
    if (seconds < -1 || (rate == 0 && seconds != 0)) __builtin_trap();
    if (tavrel::Mp3DurationFromBytes(bytes, uint64_t{1} << 40) < 0) __builtin_trap();
    return 0;
}
