/*
 * Keeps a document in memory behind EditorText and gives the text helpers the commands share.
 * MemoryText's selection is always clamped by SetSelection, and the other edits start from it.
 * Both replace functions run one left-to-right loop and differ only in the finder that locates the
 * next match.
 */
#include "pennick/editor_text.h"

#include "platform/text_compare.h"

#include <algorithm>

namespace pennick {

// Goes through SetSelection so that the selection is clamped to the text just stored.
MemoryText::MemoryText(std::string text, long selStart, long selLength) : text_(std::move(text)) {
    SetSelection(selStart, selLength);
}

std::string MemoryText::SelText() const {
    return text_.substr(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_));
}

void MemoryText::SetSelection(long start, long length) {
    const long size = TextLength();
    selStart_ = std::clamp(start, 0L, size);
    // With a text of 5, (3, 10) gives start 3 and length 2; (-2, 1) gives start 0 and length 1.
    selLength_ = std::clamp(length, 0L, size - selStart_);
}

void MemoryText::ReplaceSelection(std::string_view text) {
    text_.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selLength_), text);
    // The caret lands after the inserted text: a selection at 2 of length 3 replaced by "ab"
    // leaves the caret at 4.
    selStart_ += static_cast<long>(text.size());
    selLength_ = 0;
}

void MemoryText::SetText(std::string_view text) {
    text_ = std::string(text);
    selStart_ = 0;
    selLength_ = 0;
}

void MemoryText::PaintSelection(uint32_t rgb) {
    paints.push_back({selStart_, selLength_, rgb});
}

std::vector<std::string> SplitAtCrLf(std::string_view text) {
    std::vector<std::string> lines;
    // A trailing CR LF gives a last empty line: "a" CR LF gives "a" and "".
    if (text.empty()) return lines;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(kCrLf, from);
        if (at == std::string_view::npos) {
            lines.emplace_back(text.substr(from));
            return lines;
        }
        lines.emplace_back(text.substr(from, at - from));
        from = at + kCrLf.size();
    }
}

namespace {

template <typename Finder>
std::string ReplaceWith(std::string_view text, std::string_view find, std::string_view with, Finder finder) {
    if (find.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (;;) {
        const size_t at = finder(from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from));
        out.append(with);
        // The search goes on after the match, so matches never overlap: "aaa" with "aa" is
        // replaced once, leaving the last "a".
        from = at + find.size();
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

std::string ReplaceNoCase(std::string_view text, std::string_view find, std::string_view with) {
    // Fold once, then search the folded copy: positions are the same in both.
    const std::string folded = platform::FoldCaseText(text);
    const std::string foldedFind = platform::FoldCaseText(find);
    return ReplaceWith(text, find, with, [&](size_t from) { return folded.find(foldedFind, from); });
}

std::string ReplaceExact(std::string_view text, std::string_view find, std::string_view with) {
    return ReplaceWith(text, find, with, [&](size_t from) { return text.find(find, from); });
}

} // namespace pennick
