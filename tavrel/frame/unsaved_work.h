#pragma once
// A window that can hold unsaved work. Closing the main window asks every open one first, with
// the question of the window's own Quit.
namespace tavrel {

class UnsavedWork {
  public:
    virtual ~UnsavedWork() = default;
    // True when nothing is unsaved or the user agrees to lose it (asked as the window's Quit asks).
    // Nothing is given up yet: a later window may still call the close off, and then this one
    // keeps its work and asks again.
    virtual bool MayLoseUnsavedWork() = 0;
    // The program ends without a choice left to the user (a restart, an end request): the work
    // is given up unasked, so that closing the window asks nothing that could not be honoured.
    virtual void DropUnsavedWork() = 0;
};

} // namespace tavrel
