#pragma once
// A window that can hold unsaved work. Before the program ends, the close box and every end or
// restart that Tavrel makes itself ask every open one first, with the question of the window's
// own Quit.
namespace tavrel {

class UnsavedWork {
  public:
    virtual ~UnsavedWork() = default;
    // True when nothing is unsaved or the user agrees to lose it (asked as the window's Quit asks).
    // Nothing is given up yet: a later window may still call the end off, and then this one
    // keeps its work and asks again.
    virtual bool MayLoseUnsavedWork() = 0;
    // The program ends: the work that the user agreed to lose (or that an end request ends
    // unasked) is given up, so that closing the window asks nothing that could not be honoured.
    virtual void DropUnsavedWork() = 0;
};

} // namespace tavrel
