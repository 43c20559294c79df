/*
 * Checks and makes binary strings: an ampersand followed by pairs of hexadecimal digits.
 * CreateBinaryString reads a file and finds the block between two equal markers: four dollar
 * signs, or four dollar signs each followed by a zero byte. It turns every byte of the block into
 * two upper-case digits. For an RTF file it instead saves the document around the block in two
 * side files and decodes the block's \'hh escapes through DecodeRtfBinary. Failures are shown in
 * message boxes and give an empty result.
 */
#include "tavrel/builder/binary_strings.h"

#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/ui_texts.h"

namespace tavrel {

namespace {

std::string HexByte(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Example: 0xA7 gives 'A' from 0xA7 >> 4 = 10 and '7' from 0xA7 & 15 = 7.
    return {kDigits[value >> 4], kDigits[value & 15]};
}

// The side files of an RTF import: the document's head and tail around the block, written once.
void WriteQuoteFileOnce(std::string_view name, std::string_view bytes) {
    const std::string path = JoinPath(platform::ProgramFolder(), name);
    // An existing side file is kept, so later imports never overwrite the head and tail that were
    // written first.
    if (FileExists(path)) return;
    WriteTextFile(path, bytes);
}

} // namespace

bool IsHexDigitChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsStrictHexText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsHexDigitChar(c)) return false;
    return true;
}

bool CheckBinaryString(std::string_view text, std::string& errorText) {
    errorText.clear();
    // The checks run in a fixed order, so errorText names the first fault met: a space, then a
    // missing '&', then an odd digit count, then each character in turn.
    if (text.find(' ') != std::string_view::npos) {
        errorText = GetUiText(589);
        return false;
    }
    if (text.empty() || text.front() != '&') {
        errorText = GetUiText(588);
        return false;
    }
    const std::string_view digits = text.substr(1);
    if (digits.size() % 2 != 0) {
        errorText = GetUiText(587);
        return false;
    }
    for (char c : digits) {
        if (!IsHexDigitChar(c)) {
            errorText = GetUiText(590, std::string(1, c));
            return false;
        }
        // Every character here has already passed as a hex digit, so a code above 96 is a
        // lower-case a-f; only upper-case digits are accepted.
        if (static_cast<unsigned char>(c) > 96) {
            errorText = GetUiText(591, std::string(1, c));
            return false;
        }
    }
    return true;
}

int32_t FindBytes(int32_t start, std::string_view data, std::string_view pattern) {
    // A negative start, an empty pattern or a pattern longer than the data gives -1. A start past
    // the end gives -1 too, because find then returns npos.
    if (start < 0 || pattern.empty() || pattern.size() > data.size()) return -1;
    const size_t found = data.find(pattern, static_cast<size_t>(start));
    return found == std::string_view::npos ? -1 : static_cast<int32_t>(found);
}

std::string CreateBinaryString(std::string_view path) {
    const FileRead read = ReadFileOrProblem(path);
    if (read.Failed()) {
        platform::Ui().Message(read.Refusal(path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return {};
    }
    const std::string& data = read.Bytes;
    std::string marker = "$$$$";
    // The plain four-dollar marker is tried first. The zero-interleaved form is searched only when
    // the plain one appears nowhere in the data.
    int32_t startMarker = FindBytes(0, data, marker);
    if (startMarker < 0) {
        marker = std::string("$\0$\0$\0$\0", 8);
        startMarker = FindBytes(0, data, marker);
    }
    if (startMarker < 0) {
        platform::Ui().Message(GetUiText(583, path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return {};
    }
    // The end marker is searched from just after the start marker. For "$$$$AB$$$$", blockStart is
    // 4, endMarker is 6, and the block "AB" becomes "&4142".
    const int32_t blockStart = startMarker + static_cast<int32_t>(marker.size());
    const int32_t endMarker = FindBytes(blockStart, data, marker);
    if (endMarker < 0) {
        platform::Ui().Message(GetUiText(584, path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return {};
    }
    // The extension compare ignores case, so ".RTF" counts too. quote1.bin gets everything up to
    // and including the start marker, and quote2.bin everything from the end marker on.
    if (platform::EqualsNoCase(GetExtension(path), ".rtf")) {
        WriteQuoteFileOnce("quote1.bin", std::string_view(data).substr(0, static_cast<size_t>(blockStart)));
        WriteQuoteFileOnce("quote2.bin", std::string_view(data).substr(static_cast<size_t>(endMarker)));
        return DecodeRtfBinary(data, blockStart, endMarker);
    }
    std::string result = "&";
    for (int32_t i = blockStart; i < endMarker; ++i)
        result += HexByte(static_cast<uint8_t>(data[static_cast<size_t>(i)]));
    return result;
}

std::string DecodeRtfBinary(std::string_view data, int32_t start, int32_t end) {
    std::string result = "&";
    // Only a negative start and an end past the data are clamped; a start at or past end simply
    // produces "&".
    if (start < 0) start = 0;
    if (end > static_cast<int32_t>(data.size())) end = static_cast<int32_t>(data.size());
    int32_t i = start;
    while (i < end) {
        const size_t at = static_cast<size_t>(i);
        if (data[at] == '\\' && at + 1 < data.size() && data[at + 1] == '\'') {
            // The two digits must lie inside the block, and both must be hexadecimal.
            const bool inside = i + 3 < end;
            if (!inside || !IsHexDigitChar(data[at + 2]) || !IsHexDigitChar(data[at + 3])) {
                platform::Ui().Message(
                    "INTERNAL ERROR: the internal formatting of this .rtf file has an uncorrect "
                    "or unknown escape sequence",
                    platform::MsgButtons::Ok, platform::MsgIcon::Error);
                // The message box comes first; the digits decoded so far are then returned with an
                // error text appended.
                return result + "ERROR DECODING RTF FORMAT";
            }
            // The escape's digits are copied as written, in the document's own case. For example,
            // \'4f adds "4f" and moves four bytes on.
            result += data[at + 2];
            result += data[at + 3];
            i += 4;
            continue;
        }
        // Any other byte, a backslash not followed by a quote included, becomes two upper-case
        // digits.
        result += HexByte(static_cast<uint8_t>(data[at]));
        ++i;
    }
    return result;
}

} // namespace tavrel
