// Feeds arbitrary bytes to the wav head reader with its classification towards every target, to
// the walk to the wav's sound with its cut-short report, and to the mp3 frame-header scan with
// the duration for the bytes' own length and a huge one.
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
    // The sound lies within the bytes; a file cut anywhere inside its sound is reported cut
    // short, and one that holds all its sound is not, whatever follows it.
    const tavrel::WavSound sound = tavrel::FindWavSound(bytes);
    if (sound.Found) {
        if (sound.Offset < 20 || sound.Offset > size || sound.Held > size - sound.Offset ||
            sound.Held > sound.Declared)
            __builtin_trap();
        const bool streamed = bytes.substr(sound.Offset - 4, 4) == "\xFF\xFF\xFF\xFF";
        if (!streamed && sound.Held > 0) {
            const tavrel::WavSound cut = tavrel::FindWavSound(bytes.substr(0, sound.Offset + sound.Held - 1));
            if (!cut.CutShort() || cut.Offset != sound.Offset || cut.Declared != sound.Declared)
                __builtin_trap();
        }
        if (!streamed && !sound.CutShort()) {
            const tavrel::WavSound longer = tavrel::FindWavSound(std::string(bytes) + "tail");
            if (longer.CutShort() || longer.Offset != sound.Offset) __builtin_trap();
        }
    } else if (sound.CutShort()) {
        __builtin_trap();
    }

    const int32_t rate = tavrel::FirstMp3BitRate(bytes);
    if (rate < 0 || rate > 448) __builtin_trap();
    const int32_t seconds = tavrel::Mp3DurationFromBytes(bytes, size);
    if (seconds < -1 || (rate == 0 && seconds != 0)) __builtin_trap();
    if (tavrel::Mp3DurationFromBytes(bytes, uint64_t{1} << 40) < 0) __builtin_trap();
    return 0;
}
