#pragma once
// The main window's edit control `text_file`, and the one place where the widget's text and
// positions meet the document's: the widget keeps one character for a line break, the
// document has CR LF, which counts two. The control always holds plain text.
#include "pennick/editor_text.h"

#include <QPlainTextEdit>

namespace pennick {

class TextFileEdit : public QPlainTextEdit, public EditorText {
    Q_OBJECT
  public:
    explicit TextFileEdit(QWidget* parent = nullptr);

    std::string Text() const override;
    long TextLength() const override;
    long SelStart() const override;
    long SelLength() const override;
    std::string SelText() const override;
    void SetSelection(long start, long length) override;
    void ReplaceSelection(std::string_view text) override;
    // The whole text, in the plain colour.
    void SetText(std::string_view text) override;
    void PaintSelection(uint32_t rgb) override;

    // The document position of a widget position, and back. A document position inside a
    // line break maps to the widget's break.
    long ToDocumentPosition(int widgetPosition) const;
    int ToWidgetPosition(long documentPosition) const;

    // The colour of the character at a document position (RGB, red in the low byte).
    uint32_t ColourAt(long documentPosition) const;

  signals:
    // The text changed (not its colours).
    void Changed();
    // A double click, after the control selected the clicked word and the blanks after it.
    void DoubleClicked();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool painting_ = false;
};

} // namespace pennick
