#pragma once
// The key of the built-in constants resource: nine byte values, applied cyclically by exclusive
// or (byte i with key[i % 9]). The program builds the key when it needs it; the build step that
// embeds data/builtin_constants.txt includes this same header, so the key lives only here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr size_t kBuiltInKeyLength = 9;

constexpr std::array<uint8_t, kBuiltInKeyLength> MakeBuiltInConstantsKey() {
    std::array<uint8_t, kBuiltInKeyLength> key{};
    uint32_t seed = 0x2C6Bu;
    for (size_t i = 0; i < kBuiltInKeyLength; ++i) {
        seed = seed * 1103u + 12345u + static_cast<uint32_t>(i) * 97u;
        key[i] = static_cast<uint8_t>((seed >> 5) ^ (seed >> 13) ^ 0xA7u);
    }
    return key;
}

// Scrambling and unscrambling are the same operation.
inline std::string ScrambleBuiltInBytes(std::string_view bytes) {
    const auto key = MakeBuiltInConstantsKey();
    std::string out(bytes);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ key[i % kBuiltInKeyLength]);
    return out;
}

} // namespace tavrel
