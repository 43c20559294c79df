// The script editor's content: text, selection, line colours and the line procedures.
#include "tavrel/editors/script_editor_model.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <algorithm>

namespace tavrel {

namespace {

constexpr std::string_view kBreak = "\r\n";

int32_t ToPos(size_t value) {
    return static_cast<int32_t>(value);
}

bool IsIdentifierByte(char c) {
    return IsIdentifierChar(std::string_view(&c, 1));
}

} // namespace

std::string NormaliseLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += kBreak;
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += kBreak;
        } else {
            out += c;
        }
    }
    return out;
}

ScriptEditorModel::ScriptEditorModel() = default;

// ---------------------------------------------------------------------------------------------
// Content

// Every line but the first starts right after an LF, so the breaks before a position are the
// line starts at or before it, less the first line's.
size_t ScriptEditorModel::CountBreaksBefore(size_t pos) const {
    pos = std::min(pos, text_.size());
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<int32_t>(pos));
    return static_cast<size_t>(after - lineStarts_.begin()) - 1;
}

void ScriptEditorModel::RebuildLineStarts() {
    lineStarts_.assign(1, 0);
    for (size_t lf = text_.find('\n'); lf != std::string::npos; lf = text_.find('\n', lf + 1))
        lineStarts_.push_back(ToPos(lf + 1));
}

void ScriptEditorModel::LoadText(std::string_view text, const std::vector<bool>& redLines) {
    const std::string old = std::move(text_);
    text_ = NormaliseLineBreaks(text);
    RebuildLineStarts();
    red_.assign(lineStarts_.size(), false);
    for (size_t i = 0; i < redLines.size() && i < red_.size(); ++i) red_[i] = redLines[i];
    selStart_ = 0;
    selLength_ = 0;
    if (view_) {
        view_->TextReplaced(0, old, text_, EditOrigin::Model);
        view_->LinesRecoloured(0, LineCount() - 1);
        view_->SelectionMoved();
    }
    TextChanged();
}

void ScriptEditorModel::SetText(std::string_view newText) {
    if (ReplaceDifference(NormaliseLineBreaks(newText))) TextChanged();
}

bool ScriptEditorModel::ReplaceDifference(const std::string& target, EditOrigin origin) {
    if (target == text_) return false;
    size_t prefix = 0;
    const size_t common = std::min(target.size(), text_.size());
    while (prefix < common && target[prefix] == text_[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < common - prefix && target[target.size() - 1 - suffix] == text_[text_.size() - 1 - suffix])
        ++suffix;
    // Never cut a line break in two.
    while (prefix > 0 && text_[prefix - 1] == '\r') --prefix;
    while (suffix > 0 && text_[text_.size() - suffix] == '\n') --suffix;
    ReplaceRange(ToPos(prefix), ToPos(text_.size() - prefix - suffix),
                 std::string_view(target).substr(prefix, target.size() - prefix - suffix), origin);
    return true;
}

void ScriptEditorModel::ReplaceRange(int32_t start, int32_t removed, std::string_view inserted,
                                     EditOrigin origin) {
    size_t begin = static_cast<size_t>(std::clamp<int32_t>(start, 0, TextLength()));
    size_t end = begin + static_cast<size_t>(std::clamp<int32_t>(removed, 0, TextLength() - ToPos(begin)));
    // A CR LF is never cut in two: an insertion inside one goes before it, a removal that
    // starts or ends inside one takes the whole break.
    const auto insideBreak = [this](size_t pos) {
        return pos > 0 && pos < text_.size() && text_[pos - 1] == '\r' && text_[pos] == '\n';
    };
    if (begin == end) {
        if (insideBreak(begin)) end = --begin;
    } else {
        if (insideBreak(begin)) --begin;
        if (insideBreak(end)) ++end;
    }
    const std::string piece = NormaliseLineBreaks(inserted);

    const int32_t first = LineIndexAt(ToPos(begin));
    const int32_t last = LineIndexAt(ToPos(end));
    const bool c1 = red_[static_cast<size_t>(first)];
    const bool c2 = red_[static_cast<size_t>(last)];
    const bool prefixEmpty = ToPos(begin) == LineStart(first);
    const bool suffixEmpty = ToPos(end) == LineEnd(last);
    const size_t breaks = static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
    const size_t firstBreak = piece.find('\r');
    const size_t lastBreak = piece.rfind('\n');
    const bool firstSegmentEmpty = piece.empty() || firstBreak == 0;
    const bool lastSegmentEmpty = breaks == 0 ? piece.empty() : lastBreak + 1 == piece.size();

    // A line's colour after the edit: inserted text takes the colour of the line where the edit
    // begins; a line made of parts is red only when all its non-empty parts are red.
    std::vector<bool> colours(breaks + 1, c1);
    if (breaks == 0) {
        if (!prefixEmpty || !firstSegmentEmpty)
            colours[0] = c1 && (suffixEmpty || c2);
        else if (!suffixEmpty)
            colours[0] = c2;
    } else {
        colours[breaks] = lastSegmentEmpty ? c2 : (c1 && (suffixEmpty || c2));
    }

    const std::string removedText = text_.substr(begin, end - begin);
    text_.replace(begin, end - begin, piece);
    // The line index: the starts of the lines after `first` up to `last` go, those of the new
    // breaks come in, and every later start moves by the change in length.
    {
        const auto from = lineStarts_.begin() + first + 1;
        const auto tail = lineStarts_.erase(from, lineStarts_.begin() + last + 1);
        std::vector<int32_t> added;
        added.reserve(breaks);
        for (size_t lf = piece.find('\n'); lf != std::string::npos; lf = piece.find('\n', lf + 1))
            added.push_back(ToPos(begin + lf + 1));
        const auto moved = lineStarts_.insert(tail, added.begin(), added.end()) + ToPos(added.size());
        const int32_t delta = ToPos(piece.size()) - ToPos(end - begin);
        if (delta != 0)
            for (auto it = moved; it != lineStarts_.end(); ++it) *it += delta;
    }
    red_.erase(red_.begin() + first, red_.begin() + last + 1);
    red_.insert(red_.begin() + first, colours.begin(), colours.end());
    selStart_ = ToPos(begin + piece.size());
    selLength_ = 0;
    if (view_) {
        view_->TextReplaced(ToPos(begin), removedText, piece, origin);
        view_->LinesRecoloured(first, first + ToPos(breaks));
        if (origin == EditOrigin::Model) view_->SelectionMoved();
    }
}

// ---------------------------------------------------------------------------------------------
// Selection

std::string ScriptEditorModel::SelText() const {
    return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void ScriptEditorModel::SetSelection(int32_t start, int32_t length, EditOrigin origin) {
    selStart_ = std::clamp<int32_t>(start, 0, TextLength());
    selLength_ = std::clamp<int32_t>(length, 0, TextLength() - selStart_);
    if (origin == EditOrigin::Model && view_) view_->SelectionMoved();
    SelectionChanged();
}

void ScriptEditorModel::SetSelText(std::string_view text) {
    ReplaceRange(selStart_, selLength_, text);
    TextChanged();
}

void ScriptEditorModel::SetInfoText(std::string_view text) {
    info_ = std::string(text);
    if (view_) view_->InfoChanged();
}

void ScriptEditorModel::FocusTo(EditorFocus target) {
    if (view_) view_->FocusTo(target);
}

// ---------------------------------------------------------------------------------------------
// Lines and colours

int32_t ScriptEditorModel::LineIndexAt(int32_t pos) const {
    return ToPos(CountBreaksBefore(static_cast<size_t>(std::max(pos, 0))));
}

int32_t ScriptEditorModel::LineStart(int32_t line) const {
    if (line <= 0) return 0;
    if (static_cast<size_t>(line) >= lineStarts_.size()) return TextLength();
    return lineStarts_[static_cast<size_t>(line)];
}

int32_t ScriptEditorModel::LineEnd(int32_t line) const {
    // Every CR is followed by its LF, so a line ends two characters before the next one starts.
    const size_t next = static_cast<size_t>(std::max(line, 0)) + 1;
    return next < lineStarts_.size() ? lineStarts_[next] - 2 : TextLength();
}

bool ScriptEditorModel::IsLineRed(int32_t line) const {
    return line >= 0 && line < LineCount() && red_[static_cast<size_t>(line)];
}

void ScriptEditorModel::SetLineRed(int32_t line, bool red) {
    if (line < 0 || line >= LineCount() || red_[static_cast<size_t>(line)] == red) return;
    red_[static_cast<size_t>(line)] = red;
    if (view_) view_->LinesRecoloured(line, line);
}

bool ScriptEditorModel::IsRedAtCaret() const {
    return IsLineRed(LineIndexAt(std::max(selStart_ - 1, 0)));
}

// ---------------------------------------------------------------------------------------------
// Line and word selection

// Finds the start of the line that holds the caret, scanning back at most 100 positions as the
// editor always has. The caret (or a selection's middle) decides the line; a line break counts
// only when it lies wholly before that position, so a caret at the very start of the text or at
// the end of a one-character first line stays on its own line.
bool ScriptEditorModel::FindLineAroundCaret(int32_t& lineStart) {
    int32_t anchor = 0;
    int32_t scanStart = 0;
    if (selLength_ > 0) {
        anchor = selStart_ + selLength_ / 2;
        scanStart = anchor;
    } else {
        anchor = selStart_;
        scanStart = std::max(selStart_ - 1, 0);
    }
    SetSelection(scanStart, 0);
    const int32_t limit = std::max(scanStart - 100, 0);
    for (int32_t i = scanStart; i >= limit; --i) {
        if (i + 2 <= anchor && text_.compare(static_cast<size_t>(i), 2, kBreak) == 0) {
            lineStart = i + 2;
            return true;
        }
    }
    if (limit > 0) return false; // the caret is more than 100 characters into a long line
    lineStart = 0;
    return true;
}

void ScriptEditorModel::SelectCurrentLine() {
    int32_t lineStart = 0;
    if (!FindLineAroundCaret(lineStart)) return;
    const size_t cr = text_.find(kBreak, static_cast<size_t>(lineStart));
    const int32_t end = cr == std::string::npos ? TextLength() : ToPos(cr) + 1;
    SetSelection(lineStart, end - lineStart);
}

void ScriptEditorModel::SelectWordAtCaret() {
    const int32_t caret = selStart_;
    const int32_t lineStart = LineStart(LineIndexAt(caret));
    const int32_t lineEnd = LineEnd(LineIndexAt(caret));
    int32_t left = caret;
    if (caret > lineStart) {
        // The character before the caret belongs to the word whatever it is.
        left = caret - 1;
        while (left > lineStart && IsIdentifierByte(text_[static_cast<size_t>(left - 1)])) --left;
    }
    int32_t right = caret;
    while (right < lineEnd && IsIdentifierByte(text_[static_cast<size_t>(right)])) ++right;
    SetSelection(left, right - left);
}

void ScriptEditorModel::GoToLineOrText(int32_t line, std::string_view text) {
    if (line > 0 && static_cast<size_t>(line - 1) <= CountBreaksBefore(text_.size())) {
        SetSelection(LineStart(line - 1), 0);
        SelectCurrentLine();
        return;
    }
    if (text.empty()) {
        SetSelection(0, 0);
        return;
    }
    const size_t found = platform::FindNoCase(text_, text);
    if (found == std::string::npos) return;
    SetSelection(ToPos(found), ToPos(text.size()));
}

int32_t ScriptEditorModel::LineNumberAt(int32_t position) const {
    return LineIndexAt(std::clamp<int32_t>(position, 0, TextLength())) + 1;
}

// ---------------------------------------------------------------------------------------------
// Events

void ScriptEditorModel::Click(bool ctrlHeld) {
    if (ctrlHeld) SelectWordAtCaret();
}

void ScriptEditorModel::SelectionChanged() {
    if (Visible && Hooks.ShowSyntaxTip) Hooks.ShowSyntaxTip();
}

void ScriptEditorModel::TextChanged() {
    if (!Visible) return;
    if (!undo_.Restoring) TakeUndoSnapshot();
    if (IncludeFileOpen) RunIncludeGuard();
}

} // namespace tavrel
