// The script editor's tools: markbooks, the undo ring, search and replace, the include guard and
// the keys.
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/editors/script_editor_model.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>

namespace tavrel {

namespace {

// The box is hidden while a markbook procedure moves the selection around, so Change and
// SelChange do nothing meanwhile.
class HiddenScope {
  public:
    explicit HiddenScope(bool& visible) : visible_(visible), was_(visible) { visible_ = false; }
    ~HiddenScope() { visible_ = was_; }
    HiddenScope(const HiddenScope&) = delete;
    HiddenScope& operator=(const HiddenScope&) = delete;

  private:
    bool& visible_;
    bool was_;
};

constexpr std::string_view kIncludeWord = "#include";

int32_t ToPos(size_t value) {
    return static_cast<int32_t>(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Markbooks

void ScriptEditorModel::ToggleMarkbook() {
    {
        HiddenScope hidden(Visible);
        const int32_t caret = selStart_;
        int32_t lineStart = 0;
        if (FindLineAroundCaret(lineStart)) {
            const int32_t line = LineIndexAt(lineStart);
            SetLineRed(line, !IsLineRed(line));
        }
        SetSelection(caret, 0);
    }
    FocusTo(EditorFocus::Editor);
}

void ScriptEditorModel::ClearMarkbooks(bool ask) {
    if (ask && platform::Ui().Message(GetUiText(540), platform::MsgButtons::YesNo,
                                      platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return;
    {
        HiddenScope hidden(Visible);
        const int32_t caret = selStart_;
        std::fill(red_.begin(), red_.end(), false);
        if (view_) view_->LinesRecoloured(0, LineCount() - 1);
        SetSelection(caret, 0);
    }
    if (ask) platform::Ui().Message(GetUiText(541), platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

// Walks the lines from the caret down and wraps once to the top. When the caret is on a
// markbook the walk starts on the next line, so repeated presses visit every markbook in turn;
// the line it started on is the last one looked at. Found: the caret goes to the end of that
// line; none: the caret stays where it was.
// "On a markbook" is the colour the box reports: with a selection (Ctrl+G leaves the markbook
// it found selected) the selection's own colour, red when every line it touches is red;
// without one, the colour of the character before the caret.
void ScriptEditorModel::GoToNextMarkbook() {
    HiddenScope hidden(Visible);
    const int32_t start = selStart_;
    const int32_t lines = LineCount();
    int32_t first = 0;
    if (selLength_ > 0) {
        const int32_t top = LineIndexAt(start);
        const int32_t bottom = LineIndexAt(start + selLength_ - 1);
        bool red = true;
        for (int32_t line = top; line <= bottom && red; ++line) red = IsLineRed(line);
        first = red ? top + 1 : top;
    } else {
        first = IsRedAtCaret() ? LineIndexAt(std::max(start - 1, 0)) + 1 : LineIndexAt(start);
    }
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t line = (first + i) % lines;
        if (IsLineRed(line)) {
            SetSelection(LineEnd(line), 0);
            return;
        }
    }
    SetSelection(start, 0);
}

// ---------------------------------------------------------------------------------------------
// Undo ring

void ScriptEditorModel::TakeUndoSnapshot() {
    undo_.Slots[static_cast<size_t>(undo_.WriteIndex)] = text_;
    undo_.LastIndex = undo_.WriteIndex;
    if (undo_.WriteIndex >= undo_.Count) undo_.Count = std::min(undo_.WriteIndex + 1, kUndoSlots);
    undo_.WriteIndex = (undo_.WriteIndex + 1) % kUndoSlots;
}

void ScriptEditorModel::UndoLastChange() {
    if (undo_.Count == 0) {
        SetInfoText("NO UNDO");
        return;
    }
    undo_.Restoring = true;
    const int32_t caret = selStart_;
    SetText(undo_.Slots[static_cast<size_t>(undo_.LastIndex)]);
    SetSelection(caret, 0);
    undo_.Restoring = false;
    SetInfoText("REDO: UNDO (" + std::to_string(undo_.LastIndex + 1) + ")");
    if (--undo_.LastIndex < 0) undo_.LastIndex = undo_.Count - 1;
}

void ScriptEditorModel::ResetUndoRing() {
    undo_.Count = 0;
    undo_.WriteIndex = 0;
    undo_.LastIndex = 0;
    undo_.Restoring = false;
}

// ---------------------------------------------------------------------------------------------
// Include guard: an include file cannot include other files.

void ScriptEditorModel::RunIncludeGuard() {
    if (selStart_ < 8) return;
    const std::string_view before = std::string_view(text_).substr(static_cast<size_t>(selStart_ - 8), 8);
    if (!platform::EqualsNoCase(before, kIncludeWord)) return;
    platform::Ui().Message(GetUiText(596), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // Nine blanks, the length of "#include#": the caret moves on by one for every occurrence
    // before it.
    int32_t caret = selStart_;
    size_t pos = 0;
    while ((pos = platform::FindNoCase(text_, kIncludeWord, pos)) != std::string::npos) {
        ReplaceRange(ToPos(pos), ToPos(kIncludeWord.size()), "         ");
        if (ToPos(pos + kIncludeWord.size()) <= caret) ++caret;
        pos += 9;
    }
    SetSelection(caret, 0);
    TextChanged();
}

// ---------------------------------------------------------------------------------------------
// Search and replace (case ignored, no wrap-around)

void ScriptEditorModel::SearchScript(bool fromStart, bool forward) {
    const std::string what = TrimBlanks(SearchText);
    SetInfoText("");
    if (what.empty()) {
        platform::Ui().Message(
            "No text to search. Type a text in white box near to 'FIND' button, before starting a search");
        return;
    }
    size_t found = std::string::npos;
    if (fromStart) {
        found = platform::FindNoCase(text_, what, 0);
    } else if (forward) {
        found = platform::FindNoCase(text_, what, static_cast<size_t>(selStart_ + selLength_));
    } else if (what.size() <= static_cast<size_t>(selStart_)) {
        // The last occurrence that ends at or before the selection start: the selected one is
        // never found again.
        const std::string_view text(text_);
        for (size_t q = static_cast<size_t>(selStart_) - what.size() + 1; q-- > 0;) {
            if (platform::EqualsNoCase(text.substr(q, what.size()), what)) {
                found = q;
                break;
            }
        }
    }
    if (found == std::string::npos) {
        SetInfoText("Not found");
        platform::Ui().Beep();
        return;
    }
    SetSelection(ToPos(found), ToPos(what.size()));
    FocusTo(EditorFocus::Editor);
}

void ScriptEditorModel::ReplaceText() {
    if (TrimBlanks(SearchText).empty()) {
        SetInfoText("No text to find: it's empty");
        return;
    }
    if (ReplaceAll) {
        if (platform::Ui().Message(GetUiText(639, SearchText, ReplacementText), platform::MsgButtons::YesNo,
                                   platform::MsgIcon::Question) != platform::MsgResult::Yes)
            return;
        const int32_t caret = selStart_;
        std::string result;
        size_t from = 0;
        size_t pos = 0;
        while ((pos = platform::FindNoCase(text_, SearchText, from)) != std::string::npos) {
            result.append(text_, from, pos - from);
            result += ReplacementText;
            from = pos + SearchText.size();
        }
        if (from > 0) {
            result.append(text_, from, std::string::npos);
            // Replacing inside lines keeps every line where it was, and so its markbook.
            const std::vector<bool> colours = red_;
            ReplaceDifference(NormaliseLineBreaks(result));
            if (colours.size() == red_.size()) {
                red_ = colours;
                if (view_) view_->LinesRecoloured(0, LineCount() - 1);
            }
            TextChanged(); // one change, one snapshot
        }
        SetSelection(caret, 0);
        SetInfoText("Replaced all occurrences");
        return;
    }
    if (!platform::EqualsNoCase(SelText(), TrimBlanks(SearchText))) {
        SetInfoText(GetUiText(640));
        return;
    }
    SetSelText(ReplacementText);
    SearchScript(false, true);
    if (info_.empty()) SetInfoText("Replaced text");
}

// ---------------------------------------------------------------------------------------------
// Keys

int32_t ScriptEditorModel::LogicalLineStart(int32_t caret) const {
    caret = std::clamp<int32_t>(caret, 0, TextLength());
    const size_t lf = caret > 0 ? text_.rfind('\n', static_cast<size_t>(caret - 1)) : std::string::npos;
    return lf == std::string::npos ? 0 : ToPos(lf + 1);
}

int32_t ScriptEditorModel::LogicalLineEnd(int32_t caret) const {
    size_t from = static_cast<size_t>(std::clamp<int32_t>(caret, 0, TextLength()));
    if (from > 0 && text_[from - 1] == '\r') --from; // between CR and LF: this line's end
    const size_t cr = text_.find('\r', from);
    return cr == std::string::npos ? TextLength() : ToPos(cr);
}

bool ScriptEditorModel::KeyDown(EditorKey key, bool shift, bool ctrl, bool alt) {
    const bool onlyCtrl = ctrl && !shift && !alt;
    switch (key) {
    case EditorKey::Home:
        // With Shift the selection grows: the window moves only its caret end (the model keeps
        // no anchor), through LogicalLineStart.
        if (!shift) SetSelection(LogicalLineStart(selStart_), 0);
        return true;
    case EditorKey::End:
        if (!shift) SetSelection(LogicalLineEnd(selStart_), 0);
        return true;
    case EditorKey::Tab:
        SetSelection(selStart_, 0);
        SetSelText("\t");
        FocusTo(EditorFocus::Editor);
        return false;
    case EditorKey::F1: {
        if (!Hooks.InsertFirstFreeId) return false;
        auto& messages = BuildState().BuildMessageList;
        const size_t before = messages.size();
        Hooks.InsertFirstFreeId();
        if (messages.size() > before) {
            const BuildMessage& first = messages[before];
            platform::Ui().Message(GetUiText(563, first.Text, first.SourceFile, first.LineText));
            messages.resize(before);
        }
        return false;
    }
    case EditorKey::F5:
        if (!IncludeFileOpen) {
            if (onlyCtrl) {
                if (Hooks.NewIncludeFile) Hooks.NewIncludeFile();
            } else if (Hooks.OpenIncludeAtCaret) {
                Hooks.OpenIncludeAtCaret();
            }
        }
        return false;
    case EditorKey::F6:
        if (IncludeFileOpen && Hooks.BackToMainScript) Hooks.BackToMainScript();
        return false;
    case EditorKey::F8:
        FocusTo(EditorFocus::MarkPlaceButton);
        ToggleMarkbook();
        return false;
    case EditorKey::G:
        if (!onlyCtrl) return true;
        FocusTo(EditorFocus::MarkNextButton);
        GoToNextMarkbook();
        SelectCurrentLine();
        return false;
    case EditorKey::Other:
        break;
    }
    return true;
}

} // namespace tavrel
