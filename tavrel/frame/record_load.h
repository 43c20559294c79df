#pragma once
// Which load of a shared record (the swd, the main wad, the second wad) a window's lists and
// indexes were built from. Several windows read and write one record, and a load in one of them
// replaces what another built its lists from: a window checks that the record still holds its
// load before it reads through an index or writes, and reloads its lists or refuses when not.
#include <cstdint>

namespace tavrel {

// A number for a new load, never given twice in the program's life (0 is never given: a record
// that was never loaded, or was emptied, holds no window's load).
inline uint64_t NextReadCount() {
    static uint64_t last = 0;
    return ++last;
}

class RecordLoad {
  public:
    template <class Record> void Remember(const Record& record) { count_ = record.ReadCount; }
    void Forget() { count_ = 0; }
    bool Loaded() const { return count_ != 0; }
    // The record still holds the load this window built its lists from.
    template <class Record> bool Holds(const Record& record) const {
        return count_ != 0 && record.ReadCount == count_;
    }

  private:
    uint64_t count_ = 0;
};

} // namespace tavrel
