#pragma once
// Tavrel's own handling of fields of its settings record: the encoder's default lists, and texts
// the user chose, where one too long for its field is refused and the user is told in a logged
// message box.
#include "shared/formats/program_settings.h"

#include <string>
#include <string_view>

namespace tavrel {

// Fills an empty bit-rate or frame-size list with the default entries; run at every start.
void FillEncoderListDefaults(ProgramSettings& settings);

void ReportSettingsTextRefused(const std::string& message);

// Sets a field from a value the user chose; a refused text is shown to the user (as a logged
// message, so a command-line build never blocks on it). False when refused.
template <size_t N, size_t M> bool StoreSettingsText(FixedText<N, M>& field, std::string_view text) {
    std::string error;
    if (field.Set(text, &error)) return true;
    ReportSettingsTextRefused(error);
    return false;
}

} // namespace tavrel
