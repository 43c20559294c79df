/*
 * Converts text between Windows-1252 bytes, Unicode code points and UTF-8, and reaches other
 * Windows code pages through iconv. The 32-entry kHigh table covers the only Windows-1252 range
 * that differs from Latin-1, so every other byte equals its code point. NextUtf8 decodes one code
 * point and AppendUtf8 encodes one, and the string converters loop over them. DecodeCodePage and
 * EncodeCodePage send code pages 1252 and 0 to the table path and any other number to iconv under
 * the name "CP" plus the number. Calls share no state, and each iconv conversion opens and closes
 * its own descriptor.
 */
#include "platform/text_codec.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform {
namespace {

// 0x80..0x9F of Windows-1252; undefined positions keep their C1 value.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads one code point at i; returns false (and skips one byte) on invalid UTF-8.
bool NextUtf8(std::string_view s, size_t& i, char32_t& cp) {
    // The lead byte fixes how many continuation bytes follow and how many of its own bits start
    // the code point; a stray continuation byte (10xxxxxx) or a byte 0xF8..0xFF fails here.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        ++i;
        return false;
    }
    // All `extra` continuation bytes must lie inside the string: for s = "\xC3" at i = 0, 0 + 1 >=
    // 1, so it fails instead of reading past the end.
    if (i + extra >= s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        // Each continuation byte adds six bits: "\xC3\xA9" gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return true;
}

} // namespace

// The lead byte takes the top bits and each following byte six more: U+20AC is below 0x10000 and
// becomes 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Only 0x80..0x9F need the table; 0xE9 gives U+00E9, while 0x80 gives kHigh[0], U+20AC.
char32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
    return c;
}

char UnicodeToCp1252(char32_t codePoint, bool* ok) {
    if (ok) *ok = true;
    // ASCII and 0xA0..0xFF are their own byte, and anything else is looked up in kHigh: U+2122 is
    // at index 25 and becomes 0x99, while U+0080 is not in the table and gives '?'.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
    for (size_t k = 0; k < kHigh.size(); ++k) {
        if (kHigh[k] == codePoint) return static_cast<char>(0x80 + k);
    }
    if (ok) *ok = false;
    return '?';
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // Bytes 0x80..0xFF grow to two or three UTF-8 bytes, so the reserve allows for about one such
    // byte in eight; more only costs reallocations.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // Most names are plain ASCII, which is the same in both.
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        char32_t cp = 0;
        // On failure NextUtf8 has already stepped past one byte, and the rest are read afresh, so
        // "\xC3A" gives "?A".
        if (!NextUtf8(utf8, i, cp)) {
            out += '?';
            continue;
        }
        out += UnicodeToCp1252(cp);
    }
    return out;
}

std::string FileNameToCp1252(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        if (static_cast<unsigned char>(name[i]) < 0x80) {
            out += name[i++];
            continue;
        }
        // Unlike Utf8ToCp1252, a byte that does not start valid UTF-8 is kept as it is: "caf\xE9"
        // stays unchanged, because 0xE9 would need two continuation bytes. Code points that do
        // decode but lie outside Windows-1252 still become '?'.
        const size_t start = i;
        char32_t cp = 0;
        if (NextUtf8(name, i, cp)) {
            out += UnicodeToCp1252(cp);
        } else {
            out += name[start];
            // Resuming right after the kept byte lets a valid sequence that follows it be decoded.
            i = start + 1;
        }
    }
    return out;
}

namespace {

bool Iconv(std::string_view in, const char* from, const char* to, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    // When the code page is unknown, false is returned before `out` is cleared, so the caller's
    // string keeps its previous contents.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    // The buffer holds four output bytes per input byte, plus 16. Whatever one iconv call writes
    // is appended to `out` before the next call reuses the buffer from its start.
    std::vector<char> buf(in.size() * 4 + 16);
    auto* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (rc == static_cast<size_t>(-1)) {
            // E2BIG only means the buffer filled. Its contents are already in `out`, so iconv is
            // simply called again from the same position.
            if (errno == E2BIG) continue;
            // An unconvertible or broken sequence: put a '?' and step over one byte.
            out += '?';
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return true;
}

} // namespace

bool DecodeCodePage(std::string_view bytes, int codePage, std::string& utf8Out) {
    // Code page 0 is treated as 1252, the same code page CodePageOfCharset gives for unknown sets.
    if (codePage == 1252 || codePage == 0) {
        utf8Out = Cp1252ToUtf8(bytes);
        return true;
    }
    // For example, 1251 gives the iconv name "CP1251".
    const std::string name = "CP" + std::to_string(codePage);
    return Iconv(bytes, name.c_str(), "UTF-8", utf8Out);
}

bool EncodeCodePage(std::string_view utf8, int codePage, std::string& bytesOut) {
    if (codePage == 1252 || codePage == 0) {
        bytesOut = Utf8ToCp1252(utf8);
        return true;
    }
    const std::string name = "CP" + std::to_string(codePage);
    return Iconv(utf8, "UTF-8", name.c_str(), bytesOut);
}

int CodePageOfCharset(int charset) {
    switch (charset) {
    case 128:
        return 932; // Shift-JIS
    case 129:
        return 949; // Hangul
    case 134:
        return 936; // GB2312
    case 136:
        return 950; // Big5
    case 161:
        return 1253; // Greek
    case 162:
        return 1254; // Turkish
    case 163:
        return 1258; // Vietnamese
    case 177:
        return 1255; // Hebrew
    case 178:
        return 1256; // Arabic
    case 186:
        return 1257; // Baltic
    case 204:
        return 1251; // Cyrillic
    case 222:
        return 874; // Thai
    case 238:
        return 1250; // Central European
    // Sets not listed, including 0, fall back to 1252.
    default:
        return 1252;
    }
}

} // namespace platform
