/*
 * Converts between the programs' byte strings and QString. The one-argument forms map each
 * Windows-1252 byte to one UTF-16 unit and back through the text codec. The code-page forms go
 * through UTF-8 with DecodeCodePage or EncodeCodePage. They fall back to the 1252 mapping for code
 * page 0 or 1252, or when the conversion fails.
 */
#include "platform/qt/qt_text.h"

#include "platform/text_codec.h"

namespace platform {

QString ToQString(std::string_view cp1252) {
    // One character for each byte, written in place.
    QString out(static_cast<qsizetype>(cp1252.size()), Qt::Uninitialized);
    QChar* to = out.data();
    // Each byte yields exactly one QChar, so the uninitialized buffer sized to the byte count is
    // completely filled before it is returned.
    for (const char c : cp1252) *to++ = QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar ch : text) out += UnicodeToCp1252(ch.unicode());
    return out;
}

QString ToQString(std::string_view bytes, int codePage) {
    if (codePage == 1252 || codePage == 0) return ToQString(bytes);
    std::string utf8;
    // A failed decode falls back to the 1252 mapping, so the caller still gets readable text
    // rather than an empty string.
    if (!DecodeCodePage(bytes, codePage, utf8)) return ToQString(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text, int codePage) {
    if (codePage == 1252 || codePage == 0) return FromQString(text);
    std::string bytes;
    const QByteArray utf8 = text.toUtf8();
    if (!EncodeCodePage(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), codePage, bytes))
        return FromQString(text);
    return bytes;
}

} // namespace platform
