#pragma once
// Texts of the programs are byte strings in the ANSI code page (Windows-1252 unless a
// translation says otherwise). These converters are used only at the boundaries: the file
// system (UTF-8 names), the windows (QString, see platform/qt/qt_text.h) and translations.
#include <string>
#include <string_view>

namespace platform {

// Unicode code point of one Windows-1252 byte. The five bytes that Windows-1252 leaves
// undefined map to the C1 control of the same value.
char32_t Cp1252ToUnicode(unsigned char c);

// Windows-1252 byte of a code point; '?' (and *ok = false) when the code point has none.
char UnicodeToCp1252(char32_t codePoint, bool* ok = nullptr);

std::string Cp1252ToUtf8(std::string_view text);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Invalid UTF-8 and characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// A file name's bytes as a text: UTF-8 where they are UTF-8, and any other byte taken as the
// Windows-1252 byte it is (names are bytes; one written by a Windows-1252 program keeps them).
std::string FileNameToCp1252(std::string_view name);

// Decodes bytes of a Windows code page (1250, 1251, 932, ...) into UTF-8; 1252 is handled
// here, the others through iconv. False when the code page is unknown to this system.
bool DecodeCodePage(std::string_view bytes, int codePage, std::string& utf8Out);
// Encodes UTF-8 into a Windows code page; characters the code page lacks become '?'.
bool EncodeCodePage(std::string_view utf8, int codePage, std::string& bytesOut);

// The Windows code page that a font character set number selects (0 -> 1252, 238 -> 1250,
// 204 -> 1251, 128 -> 932, ...); 1252 for unknown sets.
int CodePageOfCharset(int charset);

} // namespace platform
