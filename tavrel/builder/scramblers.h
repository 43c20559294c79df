#pragma once
// The output scramblers: what the builder writes for the engine library in scrambled form (the
// random tag block of script.dat's QV header, the pictures that a level command marks, the head
// of a protected script.dat and the strings of the language .dat files). Their tables live in
// scrambler_keys.h. The algorithms here are plain C++ on top of `platform`; ScrambleImage, at the
// end, is the build's step with its log lines, messages and progress window.
#include "tavrel/builder/scrambler_keys.h"
#include "tavrel/frame/frame_progress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A whole number from 0 to n - 1. The build passes the program's generator; tests pass their own.
using RandomFn = std::function<int32_t(int32_t n)>;

// ---- random tag block (tag 0x8016) ----

// The three values the block carries; each must fit a byte.
struct RandomTagValues {
    int32_t LevelPathCount = 0; // level file paths of the parsed script (byte 5)
    int32_t OptionFlags = 0;    // the script's option flags byte (byte 12)
    int32_t Type16Value = 0;    // the value of the last type-16 argument (byte 19)
};

// The places of the carried values among the block's bytes.
inline constexpr size_t kTagBytePathCount = 5;
inline constexpr size_t kTagByteOptionFlags = 12;
inline constexpr size_t kTagByteType16 = 19;

// The block's bytes before scrambling: 2A + 40 of them for a random A from 0 to 8, byte 0 the sum
// of the others modulo 256. False (with the reason) when a value does not fit a byte.
bool MakeRandomTagBytes(const RandomTagValues& values, const RandomFn& random, std::vector<uint8_t>& bytes,
                        std::string& error);
// Combines bytes 1 to n - 1 with the tag-block key; byte 0 stays. Applying it twice gives the
// bytes back.
void ScrambleRandomTagBytes(std::vector<uint8_t>& bytes);
// Appends the whole field: size A + 22, tag 0x8016, then the scrambled bytes two to a word (the
// even-numbered byte low). On a value that does not fit a byte nothing is appended.
bool AppendRandomTagBlock(std::vector<uint16_t>& words, const RandomTagValues& values, const RandomFn& random,
                          std::string& error);

// ---- pictures ----

// A picture shorter than this is refused: its first 256 bytes change places.
inline constexpr size_t kMinimumPictureSize = 256;

// Reverses the first 256 bytes, then combines every byte with the picture key. `bytes` must hold
// at least kMinimumPictureSize bytes. `progress` (when given) hears the fraction done, once for
// every percent.
void ScrambleImageBytes(std::string& bytes, const ProgressFn& progress = {});

enum class ImageScrambleResult {
    Scrambled,        // the target is written and the source deleted
    AlreadyScrambled, // no source, but the target is there: an earlier build did it
    Missing,          // neither source nor target
    TooShort,         // the source is shorter than kMinimumPictureSize; nothing was touched
    Failed,           // the source could not be read or the target not written; source kept
};

// Scrambles the picture `source` into `target` (an older target is replaced whole) and deletes
// the source only once the target is completely written. `error` receives the reason of a
// failure; `sourceKept` is set when the target was written but the source could not be deleted.
ImageScrambleResult ScrambleImageFile(std::string_view source, std::string_view target,
                                      const ProgressFn& progress, std::string& error, bool& sourceKept);

// ---- head of a protected script.dat ----

inline constexpr size_t kScriptDatHeadSize = 64;

// Puts the first 64 bytes through the head permutation and key; the rest stays. `bytes` must hold
// at least kScriptDatHeadSize bytes.
void ScrambleHeadBytes(std::string& bytes);
// Scrambles the head of the file in place (through an atomic rewrite). False, file untouched, when
// it cannot be read, holds fewer than 64 bytes or cannot be written.
bool ScrambleScriptDatHead(std::string_view path, std::string& error);

// ---- strings of the language .dat files ----

// A character code combined with the string key; 0 (a terminating NUL) stays 0.
inline uint8_t ScrambleStringChar(uint8_t code) {
    return code == 0 ? code : static_cast<uint8_t>(code ^ scrambler_keys::kStringKey);
}
// Every character of the text through ScrambleStringChar.
std::string ScrambleString(std::string_view text);

// ---- the build's step ----

// Scrambles pix\image<N>.bmp of the current level-editor folder into pix\@image<N>.bmp, with the
// build-log lines and progress window of the build. A missing picture, a picture shorter than 256
// bytes or a failed write is a build error at `line`; false then.
bool ScrambleImage(int16_t pictureNumber, int32_t line);

} // namespace tavrel
