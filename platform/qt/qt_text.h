#pragma once
// The window boundary: program texts (Windows-1252 bytes, or a translation's code page) to
// QString and back.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString ToQString(std::string_view cp1252);
std::string FromQString(const QString& text);

// With a code page (a translation's character set); 1252 is the default.
QString ToQString(std::string_view bytes, int codePage);
std::string FromQString(const QString& text, int codePage);

} // namespace platform
