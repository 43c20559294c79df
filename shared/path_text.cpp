/*
 * Text helpers for paths, script lines, words and small numbers used across the programs. The path
 * functions accept both "\" and "/" as separators, and JoinPath picks the separator the folder
 * already uses. Letter tests and StartsWithText go through the platform text comparison, so letter
 * ranges follow its ordering rather than byte values. Positions in ReadLineAt, ReadQuotedString
 * and IsWholeWordAt are 1-based, and the readers move the caller's position past what they read,
 * so repeated calls walk through a text. Numbers are written with to_chars, so the output does not
 * depend on the locale.
 */
#include "shared/path_text.h"

#include "platform/text_compare.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

size_t LastPathSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

// 0-based index of the character at 1-based `position`, or npos when there is none.
size_t IndexAt(std::string_view text, long position) {
    // Position 0, a negative position or one past the end gives npos, and the cast to unsigned
    // happens only after negatives are excluded; for "abc", position 3 gives index 2 and position
    // 4 gives npos.
    if (position < 1 || static_cast<unsigned long>(position) > text.size()) return npos;
    return static_cast<size_t>(position - 1);
}

std::string CharAt(std::string_view text, long position) {
    const size_t i = IndexAt(text, position);
    return i == npos ? std::string() : std::string(1, text[i]);
}

// The text comparison over a range of letters: `ch` sorts between `from` and `to`, both included.
bool TextBetween(std::string_view ch, std::string_view from, std::string_view to) {
    // The result follows platform::CompareText's order, not byte values, so characters other than
    // the plain letters can fall inside a range.
    return platform::CompareText(ch, from) >= 0 && platform::CompareText(ch, to) <= 0;
}

bool IsDigitChar(std::string_view ch) {
    return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
}

std::string FormatOneDecimal(double value) {
    // Locale-independent: the written files and the messages use "." whatever the user's locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    // to_chars fails when the fixed text does not fit the 64-byte buffer, and "0.0" is returned
    // then.
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.0");
}

std::string FormatPlain(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

} // namespace

// ---- Paths and names ----

std::string GetFileName(std::string_view path) {
    // The colon also cuts, so a drive prefix is dropped: "C:name.txt" gives "name.txt".
    const size_t cut = path.find_last_of("\\/:");
    return std::string(cut == npos ? path : path.substr(cut + 1));
}

std::string GetFileFolder(std::string_view path) {
    const size_t cut = LastPathSeparator(path);
    if (cut == npos) return {};
    // A file in the root of a Linux path keeps the root, so the folder stays usable.
    if (cut == 0 && path[0] == '/') return "/";
    return std::string(path.substr(0, cut));
}

std::string GetExtension(std::string_view path) {
    // The last dot anywhere counts, even one in a folder name: "dir.v2\readme" gives ".v2\readme".
    // A path without a dot gives "".
    const size_t dot = path.rfind('.');
    return dot == npos ? std::string() : std::string(path.substr(dot));
}

std::string RemoveExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    return std::string(dot == npos ? path : path.substr(0, dot));
}

std::string ReplaceExtension(std::string_view path, std::string_view newExtension) {
    const size_t dot = path.rfind('.');
    // A path without a dot comes back unchanged; newExtension is not appended.
    if (dot == npos) return std::string(path);
    return std::string(path.substr(0, dot)) + std::string(newExtension);
}

std::string GetBareFileName(std::string_view path) {
    return RemoveExtension(GetFileName(path));
}

std::string GetLastPathPart(std::string_view pathOrUrl) {
    // Unlike GetFileName, a colon does not cut, so "C:x" stays whole and a URL gives the part
    // after its last slash.
    const size_t cut = LastPathSeparator(pathOrUrl);
    return std::string(cut == npos ? pathOrUrl : pathOrUrl.substr(cut + 1));
}

std::string RemoveLastUrlPart(std::string_view url) {
    const size_t cut = url.rfind('/');
    // Without any "/" the result is "", not the URL; "a/b/c" gives "a/b".
    return cut == npos ? std::string() : std::string(url.substr(0, cut));
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, DEL, both separators and the drive colon are refused.
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || !IsPathSeparator(out.back())) {
        // A folder written only with "/" gets "/". An empty folder, or one with any "\", gets "\",
        // so JoinPath("", "a") gives "\a".
        const bool linuxStyle = folder.find('/') != npos && folder.find('\\') == npos;
        out += linuxStyle ? '/' : '\\';
    }
    out += name;
    return out;
}

// ---- Characters and character classes ----

bool IsIdentifierChar(std::string_view ch) {
    if (ch.empty()) return false;
    return TextBetween(ch, "A", "Z") || IsDigitChar(ch) || ch == "_";
}

bool IsWordChar(std::string_view ch, bool allowUnderscore) {
    if (ch.empty()) return false;
    if (TextBetween(ch, "a", "z") || IsDigitChar(ch)) return true;
    return allowUnderscore && ch == "_";
}

bool IsWholeWordAt(std::string_view text, std::string_view word, long position) {
    // A character that cannot be read (before the start, past the end) is no word character.
    if (position >= 2 && IsWordChar(CharAt(text, position - 1), true)) return false;
    // Example: in "cat dog", "dog" at position 5 reads " " at 4 and nothing at 8, so it is a whole
    // word; in "cat dogs" the "s" at 8 makes it fail.
    return !IsWordChar(CharAt(text, position + static_cast<long>(word.size())), true);
}

bool IsHexText(std::string_view text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A minus is allowed only in the first place, so "-" alone passes here; ReadHexDigits then
        // refuses the empty digit part.
        if (c == '-' && i == 0) continue;
        // Only the 22 real digits: an accented letter sorting between "A" and "F" is no digit.
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!digit) return false;
    }
    return true;
}

// ---- Lines and quoted strings ----

std::string ReadLineAt(std::string_view text, long& position) {
    // A position below 1 starts at the first character; a position past the end returns "" and
    // leaves the position as it is.
    if (position < 1) position = 1;
    const size_t start = IndexAt(text, position);
    if (start == npos) return {};
    size_t end = text.find_first_of("\r\n", start);
    if (end == npos) end = text.size();
    std::string line(text.substr(start, end - start));
    size_t next = end;
    while (next < text.size() && (text[next] == '\r' || text[next] == '\n')) ++next;
    position = static_cast<long>(next) + 1;
    return line;
}

std::string GetValueAfterKey(std::string_view text, std::string_view key) {
    const size_t at = platform::FindNoCase(text, key);
    if (at == npos) return {};
    // The value runs from just after the first match FindNoCase reports to the end of that line,
    // with blanks trimmed: "Name = x" with key "Name =" gives "x".
    long position = static_cast<long>(at + key.size()) + 1;
    return TrimBlanks(ReadLineAt(text, position));
}

std::string ReadQuotedString(std::string_view text, long& position) {
    const size_t length = text.size();
    const size_t from = position < 1 ? 0 : static_cast<size_t>(position - 1);
    const size_t open = from < length ? text.find('"', from) : npos;
    if (open == npos) {
        // Without any quote the position becomes length + 2, and with a quote as the last
        // character length + 1; both lie past the text, so a following call finds nothing.
        position = static_cast<long>(length) + 2;
        return {};
    }
    if (open + 1 == length) {
        position = static_cast<long>(length) + 1;
        return {};
    }
    position = static_cast<long>(open) + 2;
    const size_t close = text.find('"', open + 1);
    if (close == npos) return {}; // unclosed: the position stays after the opening quote
    // The position ends just past the closing quote: reading "say "hi" now" from 1 gives "hi" and
    // position 9.
    position = static_cast<long>(close) + 2;
    return std::string(text.substr(open + 1, close - open - 1));
}

// ---- Cleaning, splitting and small text operations ----

std::string CleanScriptLine(std::string_view line, bool keepComments) {
    std::string_view kept = line;
    if (!keepComments) {
        // A ";" anywhere wins over "//", even when "//" comes first: "a // b ; c" keeps "a // b ".
        size_t cut = kept.find(';');
        if (cut == npos) cut = kept.find("//");
        if (cut != npos) kept = kept.substr(0, cut);
    }
    // One pass: tabs and CR LF pairs become blanks, runs of blanks one blank, none at either end.
    // The text only shrinks, so it is written straight into room of the kept length.
    std::string cleaned;
    cleaned.resize_and_overwrite(kept.size(), [&](char* out, size_t) {
        size_t length = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            char c = kept[i];
            // Only a CR directly followed by LF turns into a blank; a lone CR or LF stays in the
            // line.
            if (c == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') {
                c = ' ';
                ++i;
            } else if (c == '\t') {
                c = ' ';
            }
            // A blank is dropped at the start and after another blank, so runs collapse; the one
            // trailing blank is removed after the loop. "\t a  b \r\n" gives "a b".
            if (c == ' ' && (length == 0 || out[length - 1] == ' ')) continue;
            out[length++] = c;
        }
        if (length > 0 && out[length - 1] == ' ') --length;
        return length;
    });
    return cleaned;
}

std::string BlankSpecialChars(std::string_view text) {
    // Each listed character becomes a blank, so the text keeps its length and positions in it stay
    // valid.
    static constexpr std::string_view special = "/\\<>:?|'()[]=-\"\t\r\n";
    std::string out(text);
    for (char& c : out) {
        if (special.find(c) != npos) c = ' ';
    }
    return out;
}

std::array<std::string, 3> SplitAtFirst(std::string_view text, std::string_view separator, int& count) {
    std::array<std::string, 3> parts;
    // An empty separator counts as not found: the whole text is part 0 and count is 1. The third
    // part is never filled.
    const size_t at = separator.empty() ? npos : text.find(separator);
    if (at == npos) {
        parts[0] = std::string(text);
        count = 1;
    } else {
        parts[0] = std::string(text.substr(0, at));
        parts[1] = std::string(text.substr(at + separator.size()));
        count = 2;
    }
    return parts;
}

std::string TrimNulls(std::string_view text) {
    // NULs count as blanks: trimmed at both ends, blanks within.
    const auto blank = [](char c) { return c == ' ' || c == '\0'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    std::string out(text.substr(first, last - first));
    std::ranges::replace(out, '\0', ' ');
    return out;
}

std::string CutAtNul(std::string_view text) {
    const size_t nul = text.find('\0');
    return std::string(nul == npos ? text : text.substr(0, nul));
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    // A prefix longer than the text compares the whole text with it.
    return platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string WidenText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // Each byte is followed by a zero byte: "ab" becomes a, NUL, b, NUL, two bytes per
        // character with the high byte 0.
        out += c;
        out += '\0';
    }
    return out;
}

std::string TrimBlanks(std::string_view text) {
    return std::string(TrimmedBlanks(text));
}

std::string_view TrimmedBlanks(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    // Only the space character is trimmed; tabs and line breaks stay.
    return text.substr(first, last - first);
}

// ---- Numbers and widths ----

std::string HexPadded(int32_t value, int digits) {
    if (digits <= 0) return {};
    static constexpr char hex[] = "0123456789ABCDEF";
    // Negative values show their two's-complement bits, and extra high digits are cut: -1 with 4
    // digits gives "FFFF", with 10 digits "00FFFFFFFF".
    uint32_t v = static_cast<uint32_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), hex[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    const size_t width = static_cast<size_t>(digits);
    if (text.size() > width) return text.substr(text.size() - width);
    return std::string(width - text.size(), '0') + text;
}

int32_t ToUnsignedWord(int32_t value) {
    // Keeps the low 16 bits as a value from 0 to 65535: -1 gives 65535.
    return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

std::string PadNumber(int32_t value, int width, bool zeroFill) {
    const std::string digits = std::to_string(value);
    const size_t field = width > 0 ? static_cast<size_t>(width) : 0;
    if (digits.size() >= field) return digits;
    const size_t fill = field - digits.size();
    if (!zeroFill) return std::string(fill, ' ') + digits;
    // The sign goes before the zeros ("-007"), never after them.
    if (value < 0) return std::string(1, '-').append(fill, '0').append(digits, 1);
    return std::string(fill, '0') + digits;
}

std::string FixedWidthText(std::string_view text, int width, char fill) {
    if (width <= 0) return {};
    const size_t w = static_cast<size_t>(width);
    // An empty text counts as one blank; the text is then padded with blanks or cut to exactly
    // width characters.
    std::string out = text.empty() ? std::string(" ") : std::string(text);
    if (out.size() < w) out.append(w - out.size(), ' ');
    out.resize(w);
    if (fill != ' ') {
        // Pairs of blanks, from the left and not overlapping, become two fill characters.
        for (size_t i = 0; i + 1 < out.size(); ++i) {
            if (out[i] == ' ' && out[i + 1] == ' ') {
                out[i] = fill;
                out[i + 1] = fill;
                ++i;
            }
        }
    }
    return out;
}

std::string SizeToText(double byteCount, bool bytesWord) {
    constexpr double gb = 1073741824.0;
    constexpr double mb = 1048576.0;
    // The limits are strict: exactly 1024 bytes shows as "1024 bytes", and exactly 1048576 as
    // "1024 Kb".
    if (byteCount > gb) return FormatOneDecimal(byteCount / gb) + " Gb";
    if (byteCount > mb) return FormatOneDecimal(byteCount / mb) + " Mb";
    if (byteCount > 1024.0) {
        // nearbyint rounds halves to even in the default rounding mode.
        const auto whole = static_cast<long long>(std::nearbyint(byteCount));
        // The division truncates: 1536 bytes gives "1 Kb".
        return std::to_string(whole / 1024) + " Kb";
    }
    return FormatPlain(byteCount) + (bytesWord ? " bytes" : "");
}

int16_t RandomInteger(int16_t n) {
    if (n <= 0) return 0;
    // Seeded once: reseeding from the clock on every call repeats the same number for calls
    // made within one clock tick.
    static std::mutex lock;
    static std::mt19937 generator([] {
        std::random_device device;
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seq{device(), device(), static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32)};
        return std::mt19937(seq);
    }());
    // The lock makes draws from the shared generator one at a time across threads.
    std::lock_guard<std::mutex> guard(lock);
    std::uniform_int_distribution<int> draw(0, n - 1);
    return static_cast<int16_t>(draw(generator));
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        // The result always has at least one part: "" gives one empty part, "a,,b" gives "a", ""
        // and "b". The views point into text, which must outlive the result.
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && text[start] == ' ') ++start;
        size_t end = start;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}

std::string ReplaceText(std::string_view text, std::string_view from, std::string_view to) {
    // An empty search text would match at every place, so the text comes back unchanged.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    // The search goes on after each replacement, so replaced text is never searched again: "aaa"
    // with "aa" to "b" gives "ba".
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}
