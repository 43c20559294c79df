#pragma once
// OCB values: the 16-bit number that the level editor keeps with a placed object and that
// selects its options. The encoders compose it from the options of five object kinds, the value
// text shows it in decimal, signed and hexadecimal, and the decode splits a typed number into
// its sixteen bits. Plain C++: the calculator window only collects the options.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// The kinds of the calculator, as the item data of its kind list.
enum class OcbKind : int32_t {
    None = 0,
    WaterfallMist = 1,
    GenericFlags = 2,
    FishEmitter = 3,
    Keypad = 4,
    Pushable = 5
};

// Waterfall mist. The list fields hold the lists' item data (one less than the number shown).
struct MistOptions {
    int32_t Balls = 3;    // 0-3: 1 to 4 balls
    int32_t Mode = 0;     // 0-3
    int32_t Size = 11;    // 0-15: ball size 1 to 16
    int32_t Duration = 5; // 0-15: duration 1 to 16
    int32_t Colour = 0;   // index of the mist colour table, masked with 7
    bool Centre = false;  // effect at the centre of the sector, else on its side
};
int32_t MistOcb(const MistOptions& options);

// The eight mist colours as 0xRRGGBB.
inline constexpr std::array<int32_t, 8> kMistColours = {0x808080, 0x80FFFF, 0xECFC13, 0xFFFFFF,
                                                        0x0F5D4C, 0xFF0000, 0x0000FF, 0x00FF00};
struct RgbColour {
    int32_t R = 0, G = 0, B = 0;
};
// The colour of an index 0 to 7 (other indexes are masked with 7).
RgbColour MistColour(int32_t index);
// "R, G, B" in decimal, as the colour label shows it.
std::string MistColourText(int32_t index);
// ">" and "<": the next and previous index, wrapping between 7 and 0.
int32_t NextMistColour(int32_t index);
int32_t PreviousMistColour(int32_t index);

// Generic flags: bit i set for each ticked box i.
using OcbFlags = std::array<bool, 16>;
int32_t GenericOcb(const OcbFlags& flags);
// The sixteen low bits of a value (two's complement for a negative one).
OcbFlags OcbBits(int32_t value);

struct FishOptions {
    int32_t Count = 8; // 1-127
    bool Piranha = true, Clown = false, Butterfly = false, Angel = false;
    bool Friend = false; // friend fish, else fierce
    bool Shoal = true;   // moving in a compact shoal
    bool Jumping = false, Slow = false, Timid = false;
};
int32_t FishOcb(const FishOptions& options);

// Keypad: secret-code mode from the typed text, or single-key mode with the range 1 to 10.
enum class SecretCodeError { None, NotANumber, OutOfRange };
struct SecretCodeResult {
    int32_t Value = 0;
    SecretCodeError Error = SecretCodeError::None;
};
SecretCodeResult SecretCodeOcb(std::string_view typed);
// The message box text of an error.
std::string SecretCodeMessage(SecretCodeError error);
int32_t SingleKeyOcb(int32_t range);

struct PushableOptions {
    int32_t Height = 4; // 0-31 clicks
    bool ThrowInTheEmpty = false;
    bool DisablePush = false, DisablePull = false, DisableEastWest = false, DisableSouthNorth = false;
    bool ClimbEast = false, ClimbWest = false, ClimbSouth = false, ClimbNorth = false;
};
int32_t PushableOcb(const PushableOptions& options);

// "v ($HHHH)", or "v / s ($HHHH)" with s the signed 16-bit reading when bit 15 is set.
std::string OcbValueText(int32_t value);

// A typed value for the decode: a decimal number (blanks around it allowed) rounded half to
// even. Nothing for an empty text, a text that is no number and a number outside 32 bits.
std::optional<int32_t> ReadOcbToDecode(std::string_view typed);

} // namespace tavrel
