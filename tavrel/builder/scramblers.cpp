/*
 * Makes and writes the scrambled output that the engine library reads back. The random tag block
 * is drawn as bytes, checksummed, combined with its key and packed two bytes to a 16-bit word. A
 * picture is read whole, its first 256 bytes are reversed and every byte is combined with the
 * picture key. The scrambled picture is written to the target before the source is unlinked. The
 * 64-byte head of script.dat is permuted and keyed inside the platform's locked rewrite, and
 * language strings go through the per-character string key.
 */
#include "tavrel/builder/scramblers.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/save_steps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrel {

using scrambler_keys::kHeadKey;
using scrambler_keys::kHeadPermutation;
using scrambler_keys::kPictureKey;
using scrambler_keys::kTagBlockKey;

// Checks every carried value before `bytes` is touched, so on failure it keeps what the caller
// passed in. Example: random(9) gives 3, so n = 46; odd bytes get 0 to 15, even bytes 4 or 6, then
// positions 5, 12 and 19 are overwritten and byte 0 becomes the checksum.
bool MakeRandomTagBytes(const RandomTagValues& values, const RandomFn& random, std::vector<uint8_t>& bytes,
                        std::string& error) {
    // Each carried value with its byte position and the words used in its error text.
    const struct {
        size_t position;
        int32_t value;
        const char* what;
    } carried[] = {{kTagBytePathCount, values.LevelPathCount, "number of level paths"},
                   {kTagByteOptionFlags, values.OptionFlags, "option flags"},
                   {kTagByteType16, values.Type16Value, "value of the settings command"}};
    for (const auto& c : carried) {
        if (c.value < 0 || c.value > 255) {
            error = "the " + std::string(c.what) + " (" + std::to_string(c.value) +
                    ") does not fit a byte of the random tag block";
            return false;
        }
    }
    // The clamp keeps A within 0 to 8 whatever the generator returns, so n runs from 40 to 56 and
    // is always even and above position 19.
    const int32_t a = std::clamp(random(9), 0, 8);
    const size_t n = static_cast<size_t>(2 * a + 40);
    bytes.assign(n, 0);
    for (size_t j = 0; j < n; ++j) {
        if (j % 2 == 1) {
            bytes[j] = static_cast<uint8_t>(std::clamp(random(16), 0, 15));
        } else {
            bytes[j] = random(2) == 1 ? 6 : 4;
        }
    }
    // The carried values replace the random fillers before the sum is taken, so the checksum
    // covers them.
    for (const auto& c : carried) bytes[c.position] = static_cast<uint8_t>(c.value);
    unsigned sum = 0;
    // Byte 0 is left out of its own sum. Example: bytes 1 to n - 1 adding up to 700 give byte 0 =
    // 700 % 256 = 188.
    for (size_t j = 1; j < n; ++j) sum += bytes[j];
    bytes[0] = static_cast<uint8_t>(sum % 256);
    return true;
}

void ScrambleRandomTagBytes(std::vector<uint8_t>& bytes) {
    // The key index is j - 1, so byte 1 takes entry 0 and byte 14 takes entry 13 mod 13 = 0.
    for (size_t j = 1; j < bytes.size(); ++j) bytes[j] ^= kTagBlockKey[(j - 1) % kTagBlockKey.size()];
}

bool AppendRandomTagBlock(std::vector<uint16_t>& words, const RandomTagValues& values, const RandomFn& random,
                          std::string& error) {
    std::vector<uint8_t> bytes;
    if (!MakeRandomTagBytes(values, random, bytes, error)) return false;
    ScrambleRandomTagBytes(bytes);
    // The size word counts the data words plus itself and the tag word: n = 40 gives 20 + 2 = 22.
    words.push_back(static_cast<uint16_t>(bytes.size() / 2 + 2));
    words.push_back(0x8016);
    // n is always even, so no byte is left without a partner. Bytes 0x12 and 0x34 become 0x3412.
    for (size_t j = 0; j + 1 < bytes.size(); j += 2) {
        words.push_back(static_cast<uint16_t>(bytes[j] + 256 * bytes[j + 1]));
    }
    return true;
}

void ScrambleImageBytes(std::string& bytes, const ProgressFn& progress) {
    // Reading the first 256 bytes needs the length that ScrambleImageFile checks before calling.
    // The reversal happens before the key is applied.
    std::reverse(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kMinimumPictureSize));
    const size_t total = bytes.size();
    // Report when the percentage changes: the caller redraws a progress bar, far slower than a byte.
    size_t reported = 101;
    // `reported` starts at 101, which no percentage reaches, so the first byte always reports.
    // With total 1000, bytes 10 to 19 all give percent 1 and only byte 10 reports.
    for (size_t i = 0; i < total; ++i) {
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ kPictureKey[i % kPictureKey.size()]);
        if (!progress) continue;
        const size_t percent = i * 100 / total;
        if (percent == reported) continue;
        reported = percent;
        progress(static_cast<double>(i) / static_cast<double>(total));
    }
    // The loop's last fraction is (total - 1) / total, so completion is reported separately.
    if (progress) progress(1.0);
}

ImageScrambleResult ScrambleImageFile(std::string_view source, std::string_view target,
                                      const ProgressFn& progress, std::string& error, bool& sourceKept) {
    // Cleared first, so a value left in the caller's variable is never taken for this run's
    // result.
    sourceKept = false;
    platform::DirEntry entry;
    // A source that cannot be found, or that is a folder, is checked against the target: an
    // existing target file means an earlier build already scrambled it.
    if (!platform::StatPath(source, entry) || entry.isFolder) {
        if (platform::StatPath(target, entry) && !entry.isFolder)
            return ImageScrambleResult::AlreadyScrambled;
        return ImageScrambleResult::Missing;
    }
    std::string bytes;
    if (!platform::ReadFileBytes(source, bytes, &error)) return ImageScrambleResult::Failed;
    // Refused before any change, so both files stay as they were.
    if (bytes.size() < kMinimumPictureSize) {
        error = "the picture holds " + std::to_string(bytes.size()) + " bytes, fewer than " +
                std::to_string(kMinimumPictureSize);
        return ImageScrambleResult::TooShort;
    }
    ScrambleImageBytes(bytes, progress);
    // The target is written before the source is removed, so a failed write loses neither copy.
    if (!platform::WriteFileAtomic(target, bytes, &error)) return ImageScrambleResult::Failed;
    // The picture is whole in the target now; its source goes last, by the save helpers' own step.
    if (platform::detail::StepUnlink(platform::NativePath(source)) != 0) {
        sourceKept = true;
        // The result stays Scrambled even when the unlink fails, because the target is complete;
        // the reason goes to `error`, and ENOENT gets its own wording.
        error = errno == ENOENT ? "the picture was not found any more" : std::strerror(errno);
    }
    return ImageScrambleResult::Scrambled;
}

void ScrambleHeadBytes(std::string& bytes) {
    // A separate buffer is needed because out[i] reads bytes[kHeadPermutation[i]], and writing in
    // place would overwrite input bytes not yet read. Example: i = 20 uses key entry 20 mod 17 =
    // 3.
    std::array<uint8_t, kScriptDatHeadSize> out{};
    for (size_t i = 0; i < kScriptDatHeadSize; ++i) {
        out[i] = static_cast<uint8_t>(static_cast<uint8_t>(bytes[kHeadPermutation[i]]) ^
                                      kHeadKey[i % kHeadKey.size()]);
    }
    for (size_t i = 0; i < kScriptDatHeadSize; ++i) bytes[i] = static_cast<char>(out[i]);
}

bool ScrambleScriptDatHead(std::string_view path, std::string& error) {
    // The file is read once the save holds its lock: a file another program saves meanwhile is the
    // one scrambled, never written back over.
    return platform::WriteFileDecided(
               path,
               [](const platform::LockedFile& file, std::string& bytes, std::string* why) {
                   // Returning false with `why` makes the save helper give a result other than
                   // Written, which this function turns into false.
                   if (!file.Read(bytes, why)) return false;
                   if (bytes.size() < kScriptDatHeadSize) {
                       *why = "the file holds " + std::to_string(bytes.size()) + " bytes, fewer than " +
                              std::to_string(kScriptDatHeadSize);
                       return false;
                   }
                   ScrambleHeadBytes(bytes);
                   return true;
               },
               &error) == platform::SaveResult::Written;
}

std::string ScrambleString(std::string_view text) {
    std::string out(text);
    // ScrambleStringChar leaves a 0 byte unchanged, so embedded terminators stay terminators.
    for (char& c : out) c = static_cast<char>(ScrambleStringChar(static_cast<uint8_t>(c)));
    return out;
}

} // namespace tavrel
