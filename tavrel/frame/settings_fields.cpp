/*
 * Fills the encoder's empty bit-rate and frame-size lists from the default tables, and shows a
 * refused settings text as a warning in a logged message box, which with -NoMsgBox goes only to
 * the logs and standard error.
 */
#include "tavrel/frame/settings_fields.h"

#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"

namespace tavrel {

void FillEncoderListDefaults(ProgramSettings& s) {
    EncoderSettings& e = s.Encoder;
    if (e.BitRateCount == 0) {
        e.BitRateCount = static_cast<int32_t>(DefaultBitRatesKbps.size());
        // The defaults are kept in kilobits per second and stored in bits per second: a default of
        // 128 is stored as 128000.
        for (size_t i = 0; i < DefaultBitRatesKbps.size(); ++i) e.BitRates[i] = DefaultBitRatesKbps[i] * 1000;
    }
    if (e.FrameSizeCount == 0) {
        e.FrameSizeCount = static_cast<int32_t>(DefaultFrameSizes.size());
        for (size_t i = 0; i < DefaultFrameSizes.size(); ++i) {
            e.FrameWidths[i] = DefaultFrameSizes[i].Width;
            e.FrameHeights[i] = DefaultFrameSizes[i].Height;
        }
    }
}

void ReportSettingsTextRefused(const std::string& message) {
    ShowLoggedMessage(message, platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

} // namespace tavrel
