#pragma once
// The editor's document as every command sees it: a Windows-1252 text whose line breaks are
// CR LF, with a selection. Positions count from 0 and a line break counts as two characters,
// whatever the widget on screen does with it. The main window's edit control is one
// implementation (text_file_edit.h); MemoryText is another, for work without a window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pennick {

// Colours are RGB with red in the low byte.
inline constexpr uint32_t kMarkColour = 0x0000FF;  // a marked line
inline constexpr uint32_t kPlainColour = 0x000000; // an unmarked line

inline constexpr std::string_view kCrLf = "\r\n";

class EditorText {
  public:
    virtual ~EditorText() = default;

    virtual std::string Text() const = 0;
    virtual long TextLength() const = 0;
    virtual long SelStart() const = 0;
    virtual long SelLength() const = 0;
    virtual std::string SelText() const = 0;
    // Selects `length` characters from `start`; both are kept within the text.
    virtual void SetSelection(long start, long length) = 0;
    // The text takes the place of the selection; the caret then follows it, nothing selected.
    virtual void ReplaceSelection(std::string_view text) = 0;
    // The whole text replaced; the caret at 0.
    virtual void SetText(std::string_view text) = 0;
    // Colours the selected characters; the text itself does not change.
    virtual void PaintSelection(uint32_t rgb) = 0;

    void SetCaret(long position) { SetSelection(position, 0); }
};

// A document in memory, for the commands without a window. It keeps the colours painted on
// it in order, so a caller can see what a command marked.
class MemoryText : public EditorText {
  public:
    struct Paint {
        long start = 0;
        long length = 0;
        uint32_t rgb = 0;
    };

    explicit MemoryText(std::string text = {}, long selStart = 0, long selLength = 0);

    std::string Text() const override { return text_; }
    long TextLength() const override { return static_cast<long>(text_.size()); }
    long SelStart() const override { return selStart_; }
    long SelLength() const override { return selLength_; }
    std::string SelText() const override;
    void SetSelection(long start, long length) override;
    void ReplaceSelection(std::string_view text) override;
    void SetText(std::string_view text) override;
    void PaintSelection(uint32_t rgb) override;

    std::vector<Paint> paints;

  private:
    std::string text_;
    long selStart_ = 0;
    long selLength_ = 0;
};

// The text cut at each CR LF; an empty text gives no line at all.
std::vector<std::string> SplitAtCrLf(std::string_view text);
// Every occurrence of `find`, compared without regard to case, replaced in one pass from the
// left; the replacement is never searched again. An empty `find` changes nothing.
std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with);
// Every occurrence of `find` replaced, case-sensitively, in one pass from the left.
std::string ReplaceExact(std::string_view text, std::string_view find, std::string_view with);

} // namespace pennick
