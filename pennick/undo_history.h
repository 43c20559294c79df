#pragma once
// The editor's undo ring: the whole text and the caret after each of the last 21 changes.
// Undo and redo walk the ring without ever stepping onto the slot that the next change
// fills, so a change made after an undo keeps the undone states reachable in time order.
#include "pennick/editor_text.h"

#include <array>
#include <string>

namespace pennick {

class UndoHistory {
  public:
    static constexpr int kSlots = 21;

    // Empties the ring (start and every load).
    void Reset();
    // Records the text after a change, unless a snapshot is being put back.
    void Snapshot(std::string text, long caret);

    // Puts the previous (next) snapshot back into the editor; false when there is none.
    bool Undo(EditorText& editor);
    bool Redo(EditorText& editor);

    // True while Undo or Redo puts a snapshot back: the change it makes is not recorded.
    bool RestoringText() const { return restoring_; }
    int WriteIndex() const { return writeIndex_; }
    int CurrentIndex() const { return currentIndex_; }
    const std::string& TextAt(int slot) const { return texts_[static_cast<size_t>(slot)]; }
    long CaretAt(int slot) const { return carets_[static_cast<size_t>(slot)]; }

  private:
    bool StepTo(int slot, EditorText& editor);

    std::array<std::string, kSlots> texts_;
    std::array<long, kSlots> carets_{};
    int writeIndex_ = 0;
    int currentIndex_ = -1;
    bool restoring_ = false;
};

} // namespace pennick
