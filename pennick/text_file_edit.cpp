#include "pennick/text_file_edit.h"

#include "platform/qt/qt_text.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pennick {

namespace {

// A widget text (blocks joined by the paragraph separator) as a document text.
std::string ToDocumentText(QString text) {
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    const std::string bytes = platform::FromQString(text);
    std::string out;
    out.reserve(bytes.size() + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    for (const char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TextFileEdit::TextFileEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("text_file");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    // The editor keeps its own undo ring; a second one would hold every change twice.
    setUndoRedoEnabled(false);
    setTabStopDistance(48);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!painting_) emit Changed();
    });
}

std::string TextFileEdit::Text() const {
    return ToDocumentText(document()->toRawText());
}

long TextFileEdit::TextLength() const {
    const QTextDocument* doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

long TextFileEdit::ToDocumentPosition(int widgetPosition) const {
    const QTextBlock block = document()->findBlock(widgetPosition);
    return widgetPosition + (block.isValid() ? block.blockNumber() : document()->blockCount() - 1);
}

int TextFileEdit::ToWidgetPosition(long documentPosition) const {
    const QTextDocument* doc = document();
    if (documentPosition <= 0) return 0;
    // The block k whose start in the document (its widget start + k) is the last one at or
    // before the position.
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (doc->findBlockByNumber(middle).position() + middle <= documentPosition) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    const long lastInBlock = block.position() + block.length() - 1; // its break, or the end
    return static_cast<int>(std::min(documentPosition - low, lastInBlock));
}

long TextFileEdit::SelStart() const {
    return ToDocumentPosition(textCursor().selectionStart());
}

long TextFileEdit::SelLength() const {
    const QTextCursor cursor = textCursor();
    return ToDocumentPosition(cursor.selectionEnd()) - ToDocumentPosition(cursor.selectionStart());
}

std::string TextFileEdit::SelText() const {
    return ToDocumentText(textCursor().selectedText());
}

void TextFileEdit::SetSelection(long start, long length) {
    const long size = TextLength();
    start = std::clamp(start, 0L, size);
    length = std::clamp(length, 0L, size - start);
    QTextCursor cursor(document());
    cursor.setPosition(ToWidgetPosition(start));
    cursor.setPosition(ToWidgetPosition(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextFileEdit::ReplaceSelection(std::string_view text) {
    QTextCursor cursor = textCursor();
    if (text.empty() && !cursor.hasSelection()) return;
    cursor.insertText(platform::ToQString(text));
    setTextCursor(cursor);
}

void TextFileEdit::SetText(std::string_view text) {
    // A new text comes in the plain colour: the control would otherwise give it the format at
    // the caret, the red of a marked line among them.
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(platform::ToQString(text));
}

void TextFileEdit::PaintSelection(uint32_t rgb) {
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return;
    QTextCharFormat format;
    format.setForeground(QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                static_cast<int>((rgb >> 16) & 0xFF)));
    painting_ = true;
    cursor.mergeCharFormat(format);
    painting_ = false;
}

uint32_t TextFileEdit::ColourAt(long documentPosition) const {
    QTextCursor cursor(document());
    // The format of a character is read with the cursor after it.
    cursor.setPosition(ToWidgetPosition(documentPosition) + 1);
    const QColor colour = cursor.charFormat().foreground().color();
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

void TextFileEdit::keyPressEvent(QKeyEvent* event) {
    // Home and End reach the start and the end of the whole text; the control's own handling
    // of the key follows.
    if (event->key() == Qt::Key_Home) {
        SetCaret(0);
    } else if (event->key() == Qt::Key_End) {
        SetCaret(std::max(0L, TextLength() - 1));
    } else if (event->key() == Qt::Key_Tab) {
        setFocus();
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextFileEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    // The word selection of this editor is made for a selection that takes the blanks after
    // the clicked word, as a double click gives on the system the editor was designed for.
    QTextCursor cursor = textCursor();
    const QTextBlock block = document()->findBlock(cursor.selectionEnd());
    const QString line = block.text();
    int end = cursor.selectionEnd() - block.position();
    while (end < line.size() && line.at(end) == QChar(' ')) ++end;
    cursor.setPosition(cursor.selectionStart());
    cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    emit DoubleClicked();
}

} // namespace pennick
