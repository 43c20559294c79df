/*
 * Builds two 256-entry byte tables for Windows-1252 at compile time, one folding case and one
 * folding both case and accents. Equality, search, prefix and suffix checks read only the case
 * table. CompareText orders texts by the accent-stripped table and breaks ties with the case
 * table. The tables are constant, so no call keeps state.
 */
#include "platform/text_compare.h"

#include <array>

namespace platform {
namespace {

struct Tables {
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> base{}; // case-folded and accent-stripped
};

constexpr Tables MakeTables() {
    Tables t;
    for (int c = 0; c < 256; ++c) t.lower[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) t.lower[c] = static_cast<unsigned char>(c + 32);
    // Latin-1 capitals sit 32 below their lower-case forms. 0xD7 is no letter, and Š Œ Ž Ÿ lie in
    // the 0x80..0x9F block, so they get explicit pairs below.
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) t.lower[c] = static_cast<unsigned char>(c + 32);
    }
    t.lower[0x8A] = 0x9A; // Š
    t.lower[0x8C] = 0x9C; // Œ
    t.lower[0x8E] = 0x9E; // Ž
    t.lower[0x9F] = 0xFF; // Ÿ

    t.base = t.lower;
    const auto setBase = [&](int from, int to, char letter) {
        for (int c = from; c <= to; ++c) t.base[c] = static_cast<unsigned char>(letter);
    };
    // Every accented lower-case letter (and so every upper-case one, through lower) sorts
    // with its base letter.
    setBase(0xE0, 0xE5, 'a');
    t.base[0xE7] = 'c';
    setBase(0xE8, 0xEB, 'e');
    setBase(0xEC, 0xEF, 'i');
    t.base[0xF1] = 'n';
    setBase(0xF2, 0xF6, 'o');
    t.base[0xF8] = 'o';
    setBase(0xF9, 0xFC, 'u');
    t.base[0xFD] = 'y';
    t.base[0xFF] = 'y';
    t.base[0x9A] = 's';
    t.base[0x9E] = 'z';
    // Passing through lower gives capitals the base of their lower-case form: 0xC9 (É) becomes
    // 0xE9 and then 'e'. This pass must follow the setBase calls.
    for (int c = 0; c < 256; ++c) t.base[c] = t.base[t.lower[c]];
    return t;
}

// Made while compiling: the hot loops read a constant table, with no start-up guard per call.
constexpr Tables kTables = MakeTables();

constexpr const Tables& T() {
    return kTables;
}

} // namespace

unsigned char FoldCase(unsigned char c) {
    return T().lower[c];
}

const unsigned char* FoldCaseTable() {
    return T().lower.data();
}

std::string FoldCaseText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
    return out;
}

// Only the length of a is walked, so b must be at least as long as a; EqualsNoCase checks the
// lengths first.
bool EqualsNoCaseSameLength(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int CompareText(std::string_view a, std::string_view b) {
    const auto& t = T();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int x = t.base[static_cast<unsigned char>(a[i])];
        const int y = t.base[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    // Length decides before accents and case do, so "é" sorts before "ea".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Here "e" against "é" compares 0x65 with 0xE9 and gives -1; "E" against "e" gives 0.
    for (size_t i = 0; i < n; ++i) {
        const int x = t.lower[static_cast<unsigned char>(a[i])];
        const int y = t.lower[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from) {
    if (from > haystack.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    if (needle.size() > haystack.size()) return std::string_view::npos;
    // Checking the folded first byte skips most positions cheaply; "LL" in "Hello" is found at 2.
    const unsigned char first = FoldCase(static_cast<unsigned char>(needle[0]));
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        if (FoldCase(static_cast<unsigned char>(haystack[i])) != first) continue;
        if (EqualsNoCase(haystack.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

} // namespace platform
