#pragma once
// Binary strings: "&" followed by two upper-case hexadecimal digits a byte, the form in which a
// language file carries raw bytes; their check, and their making from the marked block of a
// document ("$$$$" ... "$$$$").
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// True for one of the 22 hexadecimal digit characters (never a sign).
bool IsHexDigitChar(char c);
// True for a non-empty text of hexadecimal digits only.
bool IsStrictHexText(std::string_view text);

// True when the text is a valid binary string; otherwise false with the UI text of the first
// fault in errorText ("" on success).
bool CheckBinaryString(std::string_view text, std::string& errorText);

// The binary string of the marked block of the document at path; "" after a failure, which it
// shows itself.
std::string CreateBinaryString(std::string_view path);

// The first position p, start <= p <= data.size() - pattern.size(), where data holds the
// pattern; -1 when there is none.
int32_t FindBytes(int32_t start, std::string_view data, std::string_view pattern);

// The binary string of bytes [start, end) of an RTF document: its \'hh escapes are taken as
// the digits they hold, every other byte as two hexadecimal digits.
std::string DecodeRtfBinary(std::string_view data, int32_t start, int32_t end);

} // namespace tavrel
