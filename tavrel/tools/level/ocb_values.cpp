/*
 * Packs the options of the object dialogs into OCB numbers, and reads typed text as OCB values.
 * Each packer adds its fields at fixed weights, so the bit layout holds only while every numeric
 * field stays within its own bits. GenericOcb and OcbBits convert between a flag array and a
 * number bit by bit, and OcbValueText shows a value for reading back.
 */
#include "tavrel/tools/level/ocb_values.h"

#include "shared/numbers.h"
#include "shared/path_text.h"

#include <limits>

namespace tavrel {

namespace {

int32_t Bit(bool set, int32_t value) {
    return set ? value : 0;
}

} // namespace

int32_t MistOcb(const MistOptions& o) {
    // In range, Balls fills bits 0-1, Mode 2-3, Size 4-7, Duration 8-11, Colour 12-14 and Centre
    // bit 15. Balls 3, Mode 1, Size 2, Duration 1, Colour 5 and Centre give 3 + 4 + 32 + 256 +
    // 20480 + 32768 = 53543.
    return o.Balls + 4 * o.Mode + 16 * o.Size + 256 * o.Duration + 4096 * (o.Colour & 7) +
           Bit(o.Centre, 32768);
}

RgbColour MistColour(int32_t index) {
    // The table holds the colours as six hexadecimal digits RRGGBB.
    const int32_t rgb = kMistColours[static_cast<size_t>(index & 7)];
    return {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
}

std::string MistColourText(int32_t index) {
    const RgbColour c = MistColour(index);
    return std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B);
}

int32_t NextMistColour(int32_t index) {
    // Next sends 7 and anything above it to 0; PreviousMistColour sends 0 and anything below it to
    // 7.
    return index >= 7 ? 0 : index + 1;
}

int32_t PreviousMistColour(int32_t index) {
    return index <= 0 ? 7 : index - 1;
}

int32_t GenericOcb(const OcbFlags& flags) {
    int32_t value = 0;
    for (size_t i = 0; i < flags.size(); ++i) value += Bit(flags[i], int32_t{1} << i);
    return value;
}

OcbFlags OcbBits(int32_t value) {
    OcbFlags flags{};
    // Reading through uint32_t keeps the shifts well defined, so a negative value sets its high
    // flags.
    const auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = ((bits >> i) & 1u) != 0;
    return flags;
}

int32_t FishOcb(const FishOptions& o) {
    // Count sits below bit 7, and Shoal is stored inverted: bit 9 is set when Shoal is off. Count
    // 5 with Piranha in a shoal gives 5 + 1024 = 1029.
    return o.Count + Bit(o.Slow, 128) + Bit(o.Friend, 256) + Bit(!o.Shoal, 512) + Bit(o.Piranha, 1024) +
           Bit(o.Clown, 2048) + Bit(o.Butterfly, 4096) + Bit(o.Angel, 8192) + Bit(o.Jumping, 16384) +
           Bit(o.Timid, 32768);
}

namespace {
constexpr int32_t kKeypadBase = 16384;
} // namespace

SecretCodeResult SecretCodeOcb(std::string_view typed) {
    double value = 0;
    if (!ReadDecimalNumber(TrimBlanks(typed), value)) return {0, SecretCodeError::NotANumber};
    const double code = RoundHalfEven(value);
    // Codes 0 to 9999 map to 16384 to 26383, so a typed 1234 gives 17618.
    if (code < 0 || code > 9999) return {0, SecretCodeError::OutOfRange};
    return {kKeypadBase + static_cast<int32_t>(code), SecretCodeError::None};
}

std::string SecretCodeMessage(SecretCodeError error) {
    switch (error) {
    case SecretCodeError::NotANumber:
        return "ERROR: the secret code you typed is not a valid decimal number";
    case SecretCodeError::OutOfRange:
        return "ERROR: the secret code you typed is not in valid range: 0 / 9999";
    case SecretCodeError::None:
        break;
    }
    return {};
}

int32_t SingleKeyOcb(int32_t range) {
    // Range 0 gives 26384, one past the highest secret code's value.
    return kKeypadBase + 10000 + range;
}

// Height fills bits 0-4, below ThrowInTheEmpty. Height 4 with DisablePull and ClimbNorth gives 64
// + 4 + 128 + 4096 = 4292.
int32_t PushableOcb(const PushableOptions& o) {
    // Bit 6 is always set; bit 15 never is.
    return 64 + o.Height + Bit(o.ThrowInTheEmpty, 32) + Bit(o.DisablePull, 128) + Bit(o.DisablePush, 256) +
           Bit(o.DisableEastWest, 512) + Bit(o.DisableSouthNorth, 1024) + Bit(o.ClimbWest, 2048) +
           Bit(o.ClimbNorth, 4096) + Bit(o.ClimbEast, 8192) + Bit(o.ClimbSouth, 16384);
}

std::string OcbValueText(int32_t value) {
    const std::string hex = " ($" + HexPadded(value, 4) + ")";
    // With bit 15 set, the low 16 bits are also shown as a signed number, so 40000 reads as 40000
    // / -25536 followed by its hexadecimal form.
    if ((value & 0x8000) == 0) return std::to_string(value) + hex;
    const int32_t signedValue = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
    return std::to_string(value) + " / " + std::to_string(signedValue) + hex;
}

std::optional<int32_t> ReadOcbToDecode(std::string_view typed) {
    double value = 0;
    if (!ReadDecimalNumber(TrimBlanks(typed), value)) return std::nullopt;
    const double rounded = RoundHalfEven(value);
    // The range check comes before the cast, since converting an out-of-range double to int32_t is
    // undefined.
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

} // namespace tavrel
