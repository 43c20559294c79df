#pragma once
// The script editor's logic, free of any window: the text of the edit box as Windows-1252 bytes
// with CR LF line breaks, the selection, the colour of each line (a pure red line is a
// markbook), the ten-slot undo ring, search and replace, the key handling and the guard that
// keeps #INCLUDE lines out of include files.
//
// Positions count from 0 and a line break counts as two characters (CR LF), as the edit box
// has always counted them. The text keeps every CR paired with its LF: text put in from
// outside has its lone CR or LF turned into CR LF, and an edit that starts or ends between
// the two characters of a break takes the whole break.
//
// The window (ScriptTab) mirrors this model: edits and caret moves of the user come in through
// ReplaceRange/SetSelection with EditOrigin::View; whatever the model changes by itself goes
// out to the window through ScriptEditorView.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

enum class EditOrigin { Model, View };

// Where the focus goes after a key or a button of the editor.
enum class EditorFocus { Editor, MarkPlaceButton, MarkNextButton };

// The keys that the editor handles itself; everything else is Other.
enum class EditorKey { Home, End, Tab, F1, F5, F6, F8, G, Other };

// The window side of the editor. Every call is made after the model has changed.
class ScriptEditorView {
  public:
    virtual ~ScriptEditorView() = default;
    // The text `removed` at `start` was replaced by `inserted`.
    virtual void TextReplaced(int32_t start, std::string_view removed, std::string_view inserted,
                              EditOrigin origin) = 0;
    // The colours of lines first..last (0-based, inclusive) may have changed.
    virtual void LinesRecoloured(int32_t first, int32_t last) = 0;
    // The model moved the selection itself.
    virtual void SelectionMoved() = 0;
    virtual void InfoChanged() = 0;
    virtual void FocusTo(EditorFocus target) = 0;
};

// The operations that other parts of Tavrel hang on the editor's keys and events.
struct ScriptEditorHooks {
    std::function<void()> InsertFirstFreeId;  // F1
    std::function<void()> OpenIncludeAtCaret; // F5
    std::function<void()> NewIncludeFile;     // Ctrl+F5
    std::function<void()> BackToMainScript;   // F6
    std::function<void()> ShowSyntaxTip;      // every selection change while the box is visible
};

// Ten snapshots of the whole text; slot 10 exists but is never used.
struct UndoRing {
    std::array<std::string, 11> Slots;
    int32_t WriteIndex = 0; // the slot the next snapshot fills
    int32_t Count = 0;      // filled slots, at most 10
    int32_t LastIndex = 0;  // the slot the next Undo restores
    bool Restoring = false; // Undo is writing a snapshot back
};

inline constexpr int32_t kUndoSlots = 10;

// Turns every lone CR and lone LF into CR LF.
std::string NormaliseLineBreaks(std::string_view text);

class ScriptEditorModel {
  public:
    ScriptEditorModel();

    void SetView(ScriptEditorView* view) { view_ = view; }
    ScriptEditorHooks Hooks;

    // ---- the content ----
    const std::string& Text() const { return text_; }
    int32_t TextLength() const { return static_cast<int32_t>(text_.size()); }
    // Replaces the whole content as a load does: the given line colours (missing lines black),
    // the caret at 0, then the Change event.
    void LoadText(std::string_view text, const std::vector<bool>& redLines = {});
    // The text becomes `text` as an assignment to the box's text does; lines outside the part
    // that differs keep their colours. Then the Change event.
    void SetText(std::string_view text);
    // The one edit primitive: no Change event (callers raise it once per user-visible change).
    // The caret ends after the inserted text.
    void ReplaceRange(int32_t start, int32_t removed, std::string_view inserted,
                      EditOrigin origin = EditOrigin::Model);
    // The Change event: a snapshot for Undo, then the include guard.
    void TextChanged();

    // ---- the selection ----
    int32_t SelStart() const { return selStart_; }
    int32_t SelLength() const { return selLength_; }
    std::string SelText() const;
    // Limits the values to the text; from the model the view follows, from the view the syntax
    // hint runs (SelChange).
    void SetSelection(int32_t start, int32_t length, EditOrigin origin = EditOrigin::Model);
    // Replaces the selection (an empty one inserts at the caret), then the Change event.
    void SetSelText(std::string_view text);

    // ---- lines and colours ----
    int32_t LineCount() const { return static_cast<int32_t>(red_.size()); }
    // The length as the Qt text counts it (one character per line break).
    int32_t QtLength() const { return TextLength() - (LineCount() - 1); }
    // 0-based index of the line that holds position `pos` (a position right after a break is
    // on the next line).
    int32_t LineIndexAt(int32_t pos) const;
    int32_t LineStart(int32_t line) const;
    int32_t LineEnd(int32_t line) const; // the position of its CR, or the text length
    bool IsLineRed(int32_t line) const;
    void SetLineRed(int32_t line, bool red);
    const std::vector<bool>& RedLines() const { return red_; }
    // The colour that the box reports at the caret: that of the character before it (of the
    // first character at position 0).
    bool IsRedAtCaret() const;

    // ---- the editor's procedures ----
    void SelectCurrentLine();
    void SelectWordAtCaret();
    void GoToLineOrText(int32_t line, std::string_view text);
    int32_t LineNumberAt(int32_t position) const;
    void ToggleMarkbook();
    void GoToNextMarkbook();
    void ClearMarkbooks(bool ask);
    void TakeUndoSnapshot();
    void UndoLastChange();
    // Empties the ring (Reload does this before its one snapshot).
    void ResetUndoRing();
    const UndoRing& Undo() const { return undo_; }
    void SearchScript(bool fromStart, bool forward);
    // The Replace button: one occurrence (the selection) or, with ReplaceAll, every one.
    void ReplaceText();

    // ---- events ----
    // Where Home and End put the caret: the start of the logical line that holds `caret` (after
    // the last LF before it), and its end (before the CR LF that follows).
    int32_t LogicalLineStart(int32_t caret) const;
    int32_t LogicalLineEnd(int32_t caret) const;
    // KeyDown of the box. True when the box's own handling of the key should follow. Shift+Home
    // and Shift+End change nothing here: the window moves the selection's caret end to
    // LogicalLineStart/End, keeping its anchor, and the box's own key extends from there.
    bool KeyDown(EditorKey key, bool shift, bool ctrl, bool alt);
    // Click of the box; `ctrlHeld` is the state of the Ctrl key.
    void Click(bool ctrlHeld);
    // SelChange of the box.
    void SelectionChanged();

    // ---- state the window shares with the model ----
    bool Visible = true;          // the box is shown; Change and SelChange do nothing otherwise
    bool IncludeFileOpen = false; // the file in the editor is not script.txt
    std::string SearchText;       // Text_SearchScript
    std::string ReplacementText;  // Text_Replace
    bool ReplaceAll = false;      // Check_All
    const std::string& InfoText() const { return info_; }
    void SetInfoText(std::string_view text);

    // Replaces only the part of the text that differs from `target` (normalised), without the
    // Change event; false when nothing differs.
    bool ReplaceDifference(const std::string& target, EditOrigin origin = EditOrigin::Model);

  private:
    bool FindLineAroundCaret(int32_t& lineStart);
    void RunIncludeGuard();
    void FocusTo(EditorFocus target);
    size_t CountBreaksBefore(size_t pos) const;
    void RebuildLineStarts();

    std::string text_;
    std::vector<bool> red_{false}; // one entry per line
    // The position of the first character of every line, kept up to date with each edit, so
    // that finding a line costs a binary search instead of a scan of the text.
    std::vector<int32_t> lineStarts_{0};
    int32_t selStart_ = 0;
    int32_t selLength_ = 0;
    UndoRing undo_;
    std::string info_;
    ScriptEditorView* view_ = nullptr;
};

} // namespace tavrel
