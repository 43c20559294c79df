#pragma once
// The byte tables of the output scramblers, kept in this one place. They are format values:
// the engine library reads the random tag block, the scrambled pictures and the head of a
// protected script.dat back with the same tables, and the game and the engine library read the
// strings of the language .dat files with the string key, so both sides must agree on them. They hide nothing
// from anyone who has this file and are not meant to: they are no protection.
#include <array>
#include <cstdint>

namespace tavrel::scrambler_keys {

// Random tag block: byte j (from 1) is combined with entry (j - 1) mod 13.
inline constexpr std::array<uint8_t, 13> kTagBlockKey = {0x8E, 0x19, 0x2D, 0xCA, 0xCB, 0x84, 0xA8,
                                                         0x29, 0xB1, 0x24, 0xBD, 0x8E, 0xB4};

// Scrambled pictures: byte i is combined with entry i mod 32.
inline constexpr std::array<uint8_t, 32> kPictureKey = {
    0x55, 0xB3, 0xA1, 0xE6, 0x59, 0xAA, 0x0C, 0xA0, 0xA8, 0x4A, 0x02, 0x9C, 0xEB, 0xDD, 0xF8, 0xD4,
    0x59, 0x1E, 0x50, 0x1F, 0xE4, 0x9C, 0x3F, 0x6C, 0x43, 0xEF, 0xF9, 0xA6, 0x67, 0x81, 0xF7, 0xB0};

// Head of a protected script.dat: out[i] = in[kHeadPermutation[i]], then combined with
// kHeadKey[i mod 17].
inline constexpr std::array<uint8_t, 64> kHeadPermutation = {
    19, 27, 34, 10, 13, 33, 58, 2,  5,  40, 4,  61, 52, 56, 44, 50, 32, 11, 21, 60, 47, 49,
    51, 46, 24, 55, 59, 36, 25, 22, 17, 35, 54, 1,  63, 18, 29, 0,  30, 8,  28, 62, 6,  41,
    48, 37, 3,  15, 14, 42, 9,  39, 38, 16, 7,  31, 20, 26, 12, 23, 53, 45, 57, 43};
inline constexpr std::array<uint8_t, 17> kHeadKey = {0x86, 0xCC, 0x7C, 0x58, 0x4C, 0x52, 0x6B, 0xDC, 0x54,
                                                     0x33, 0x60, 0x40, 0x93, 0x35, 0x19, 0x46, 0xF0};

// Strings of the language .dat files (standard and extra strings). Unlike the tables above, this
// byte is not ours to choose: it is the one with which the game reads every string character.
// A character with this code (Windows-1252 0xA5) comes out as 0 and ends its string early; the
// build warns of it.
inline constexpr uint8_t kStringKey = 0xA5;

// Every index of the head permutation appears once.
consteval bool IsPermutation(const std::array<uint8_t, 64>& table) {
    std::array<bool, 64> seen{};
    for (uint8_t index : table) {
        if (index >= 64 || seen[index]) return false;
        seen[index] = true;
    }
    return true;
}
static_assert(IsPermutation(kHeadPermutation));

} // namespace tavrel::scrambler_keys
