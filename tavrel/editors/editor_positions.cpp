// The bridge between Qt document positions and editor positions.
#include "tavrel/editors/editor_positions.h"

#include "platform/text_codec.h"
#include "tavrel/editors/script_editor_model.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace tavrel {

namespace {

bool IsBlockBreak(QChar c) {
    // Qt's document text separates blocks with U+2029, and plain text uses "\n"; either one stands
    // for a single line break.
    return c == QChar(u'\n') || c == QChar::ParagraphSeparator;
}

char ByteOf(QChar c) {
    if (c.isSurrogate()) return '?';
    bool ok = false;
    const char byte = platform::UnicodeToCp1252(c.unicode(), &ok);
    // A lone CR or LF inside a Qt line would count as a line break in the editor.
    if (!ok || byte == '\r' || byte == '\n') return '?';
    return byte;
}

} // namespace

std::string EditorTextFromQt(const QString& text) {
    std::string out;
    // The extra room covers breaks that grow from one character to the two bytes of CR LF.
    out.reserve(static_cast<size_t>(text.size()) + 64);
    for (const QChar c : text) {
        if (IsBlockBreak(c))
            out += "\r\n";
        else
            out += ByteOf(c);
    }
    return out;
}

QString QtTextFromEditor(std::string_view text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR LF, a lone CR and a lone LF each become one "\n"; for example, "a\rb\r\nc" gives
        // "a\nb\nc".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += QChar(u'\n');
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += QChar(u'\n');
        } else {
            out += QChar(static_cast<char16_t>(platform::Cp1252ToUnicode(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

bool IsFaithfulInEditor(const QString& text) {
    for (const QChar c : text) {
        if (IsBlockBreak(c)) continue;
        const char byte = ByteOf(c);
        // A "?" that was not a real "?" in the text marks a character that was lost. The next
        // check catches a byte that decodes back to a different character.
        if (byte == '?' && c != QChar(u'?')) return false;
        if (QChar(static_cast<char16_t>(platform::Cp1252ToUnicode(static_cast<unsigned char>(byte)))) != c)
            return false;
    }
    return true;
}

int32_t EditorPositionFromQt(const QTextDocument& document, int qtPosition) {
    // The position is clamped below characterCount() because that count includes the document's
    // final separator. Each earlier block break becomes two bytes, so the block number is added:
    // Qt position 5 in block 2 gives 7.
    const int position = std::clamp(qtPosition, 0, std::max(document.characterCount() - 1, 0));
    return position + document.findBlock(position).blockNumber();
}

int QtPositionFromEditor(std::string_view editorText, int32_t editorPosition) {
    const size_t pos =
        static_cast<size_t>(std::clamp<int32_t>(editorPosition, 0, static_cast<int32_t>(editorText.size())));
    // Each "\n" before the position stands for one CR LF that is a single Qt character. In
    // "ab\r\ncd", position 5 gives 5 - 1 = 4, and position 3, between CR and LF, gives 3 - 0 - 1 =
    // 2, the end of "ab".
    const auto breaks =
        std::count(editorText.begin(), editorText.begin() + static_cast<std::ptrdiff_t>(pos), '\n');
    const bool insideBreak =
        pos > 0 && pos < editorText.size() && editorText[pos - 1] == '\r' && editorText[pos] == '\n';
    return static_cast<int>(pos) - static_cast<int>(breaks) - (insideBreak ? 1 : 0);
}

int QtPositionFromEditor(const ScriptEditorModel& model, int32_t editorPosition) {
    const std::string& text = model.Text();
    const int32_t pos = std::clamp<int32_t>(editorPosition, 0, model.TextLength());
    const size_t at = static_cast<size_t>(pos);
    const bool insideBreak = at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
    // The index of the line holding the position takes the place of the scan's count of "\n" bytes
    // before it.
    return pos - model.LineIndexAt(pos) - (insideBreak ? 1 : 0);
}

int32_t AdvanceByQtCharacters(std::string_view editorText, int32_t from, int qtCount) {
    size_t pos = static_cast<size_t>(std::clamp<int32_t>(from, 0, static_cast<int32_t>(editorText.size())));
    for (int i = 0; i < qtCount && pos < editorText.size(); ++i) {
        // A CR LF is stepped over whole, as the single Qt character it maps to; a lone CR or LF
        // counts as one.
        if (editorText[pos] == '\r' && pos + 1 < editorText.size() && editorText[pos + 1] == '\n')
            pos += 2;
        else
            ++pos;
    }
    return static_cast<int32_t>(pos);
}

} // namespace tavrel
