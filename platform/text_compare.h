#pragma once
// The one text comparison of the suite: case-insensitive, independent of the process locale.
// Texts are Windows-1252 bytes. For ordering, accented letters sort with their base letter
// ("é" between "e" and "f"); texts that differ only in accents are still not equal.
#include <string>
#include <string_view>

namespace platform {

// Lower-case form of one Windows-1252 character (A-Z, À-Þ except ×, Š Œ Ž Ÿ).
unsigned char FoldCase(unsigned char c);
// The same as a table of 256 entries, for loops over long texts.
const unsigned char* FoldCaseTable();
std::string FoldCaseText(std::string_view text);

// Equal without regard to case (accents count). Texts of different lengths are told apart
// inline, without a call: look-ups by name compare mostly such texts.
bool EqualsNoCaseSameLength(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && EqualsNoCaseSameLength(a, b);
}

// <0, 0 or >0. Primary key: letters folded to their base letter and case; then the
// case-folded text; 0 only when the case-folded texts are equal.
int CompareText(std::string_view a, std::string_view b);
inline bool LessText(std::string_view a, std::string_view b) {
    return CompareText(a, b) < 0;
}

// Position of the first case-insensitive occurrence of needle at or after `from`;
// std::string_view::npos when there is none. An empty needle is found at `from`.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

} // namespace platform
