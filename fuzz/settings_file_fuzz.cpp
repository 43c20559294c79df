// Feeds arbitrary bytes to the reader of Tavrel's settings file. The counts and the index it
// keeps stay inside their slots, a saved record reads back to the same bytes, and the head that
// Kelbrin reads alone is the head that Tavrel reads with the rest.
#include "shared/formats/program_settings.h"
#include "tavrel/frame/settings_fields.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr double kNow = 45000.5;
    tavrel::ProgramSettings settings;
    tavrel::DecodeProgramSettings(bytes, settings, kNow);
    if (settings.TrleFolderCount < 0 || settings.TrleFolderCount > tavrel::kMaxTrleFolders ||
        settings.CurrentTrleIndex < -1 || settings.CurrentTrleIndex >= tavrel::kMaxTrleFolders ||
        settings.Encoder.BitRateCount < 0 || settings.Encoder.BitRateCount > tavrel::kEncoderListSize ||
        settings.Encoder.FrameSizeCount < 0 || settings.Encoder.FrameSizeCount > tavrel::kEncoderListSize)
        __builtin_trap();
    for (int i = 0; i < settings.TrleFolderCount; ++i)
        if (settings.TrleFolders[i].Value().size() > tavrel::PathText::kWidth) __builtin_trap();

    const std::string saved = tavrel::EncodeProgramSettings(settings);
    if (saved.size() != tavrel::kSettingsFileSize) __builtin_trap();
    tavrel::ProgramSettings again;
    tavrel::DecodeProgramSettings(saved, again, kNow + 1);
    if (tavrel::EncodeProgramSettings(again) != saved) __builtin_trap();

    tavrel::ProgramSettings head;
    tavrel::DecodeSettingsHead(bytes, head);
    if (tavrel::EncodeProgramSettings(head).compare(0, tavrel::kSettingsHeadSize, saved, 0,
                                                    tavrel::kSettingsHeadSize) != 0)
        __builtin_trap();

    tavrel::FillEncoderListDefaults(settings);
    if (settings.Encoder.BitRateCount <= 0 || settings.Encoder.BitRateCount > tavrel::kEncoderListSize ||
        settings.Encoder.FrameSizeCount <= 0 || settings.Encoder.FrameSizeCount > tavrel::kEncoderListSize)
        __builtin_trap();
    return 0;
}
