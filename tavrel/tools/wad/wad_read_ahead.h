#pragma once
// Reads a list of wads ahead of the caller on a few worker threads, so that a walk over a folder
// reads several files at a time; a file takes far longer to open and read than to compare. The
// caller takes the results in list order on its own thread, where it shows any message: the
// workers never touch the user interface, and at most a window of files is held at a time.
// While its next file is not there yet, the caller reads a later one itself.
#include "tavrel/tools/wad/wad_reader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class WadReadAhead {
  public:
    // `paths`: files of `folder`.
    WadReadAhead(std::string_view folder, std::vector<std::string> paths, WadForm form);
    ~WadReadAhead(); // the workers stop after the file each one is reading
    WadReadAhead(const WadReadAhead&) = delete;
    WadReadAhead& operator=(const WadReadAhead&) = delete;

    // The next file of the list, waiting for it: `result` and the record read (filled only for
    // Ok). The record stays valid until the next call; call it at most once per file.
    WadRecord& Next(WadParse& result);

  private:
    struct Slot {
        std::atomic<uint32_t> Filled{0}; // 1 + the index of the file it holds
        WadParse Result = WadParse::Damaged;
        WadRecord Record;
    };
    void Work();
    void Read(uint32_t index);
    // A file not yet taken whose slot is free, for the caller to read itself.
    bool ClaimWithRoom(uint32_t& index);
    Slot& SlotOf(uint32_t index) { return slots_[index % window_]; }

    static constexpr uint32_t kWindow = 64;
    static constexpr size_t kWorkers = 4;

    const std::vector<std::string> paths_;
    const WadForm form_;
    const std::string folderPath_;
    const int folder_; // a descriptor of the folder, -1 when it could not be opened
    const uint32_t window_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<uint32_t> claimed_{0};  // files handed to workers
    std::atomic<uint32_t> released_{0}; // files the caller is through with
    std::atomic<bool> stop_{false};
    uint32_t next_ = 0; // the caller's next file
    bool working_ = false; // the shared worker threads run this list
};

} // namespace tavrel
