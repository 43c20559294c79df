/*
 * Keeps the ring of UndoHistory: Snapshot writes at writeIndex_ and makes that slot current, and
 * Undo and Redo move currentIndex_ one slot back or forward, wrapping at kSlots, through StepTo,
 * which refuses a slot never written or the slot the next snapshot fills.
 */
#include "pennick/undo_history.h"

namespace pennick {

void UndoHistory::Reset() {
    writeIndex_ = 0;
    currentIndex_ = -1;
    for (std::string& text : texts_) text.clear();
    carets_.fill(0);
}

void UndoHistory::Snapshot(std::string text, long caret) {
    if (restoring_) return;
    texts_[static_cast<size_t>(writeIndex_)] = std::move(text);
    carets_[static_cast<size_t>(writeIndex_)] = caret;
    currentIndex_ = writeIndex_;
    writeIndex_ = writeIndex_ + 1 >= kSlots ? 0 : writeIndex_ + 1;
}

bool UndoHistory::Undo(EditorText& editor) {
    if (currentIndex_ < 0) return false;
    return StepTo(currentIndex_ - 1 < 0 ? kSlots - 1 : currentIndex_ - 1, editor);
}

bool UndoHistory::Redo(EditorText& editor) {
    if (currentIndex_ < 0) return false;
    return StepTo(currentIndex_ + 1 >= kSlots ? 0 : currentIndex_ + 1, editor);
}

bool UndoHistory::StepTo(int slot, EditorText& editor) {
    // An empty text marks a slot never written.
    if (texts_[static_cast<size_t>(slot)].empty() || slot == writeIndex_) return false;
    currentIndex_ = slot;
    // restoring_ makes Snapshot ignore the change that SetText and SetCaret report.
    restoring_ = true;
    editor.SetText(texts_[static_cast<size_t>(slot)]);
    editor.SetCaret(carets_[static_cast<size_t>(slot)]);
    restoring_ = false;
    return true;
}

} // namespace pennick
