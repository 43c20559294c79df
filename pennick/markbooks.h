#pragma once
// Markbooks: up to 100 marked lines, shown in red, that "Go to next markbook" visits from the
// newest backwards. An entry is the start of its line plus 1; entries stay where they were
// placed when text is added or removed before them.
#include "pennick/editor_text.h"

#include <array>
#include <string_view>

namespace pennick {

struct MarkbookList {
    static constexpr int kMaxEntries = 100;

    std::array<long, kMaxEntries + 1> entries{};
    int count = 0;
    int currentIndex = 0;

    void Clear() {
        count = 0;
        currentIndex = 0;
    }
};

// Marks the line around the caret, or takes its mark away when it has one. Once 100 are set,
// a new mark takes the place of the one after the current index. The overload takes the
// editor's text when the caller already holds it.
void PlaceMarkbook(EditorText& editor, MarkbookList& marks);
void PlaceMarkbook(EditorText& editor, MarkbookList& marks, std::string_view text);
// Selects the line of the current mark and steps back to the one placed before it.
void GoToNextMarkbook(EditorText& editor, MarkbookList& marks);
// After a question: no more marks, and the whole text painted back to black.
void ClearMarkbooks(EditorText& editor, MarkbookList& marks);

} // namespace pennick
