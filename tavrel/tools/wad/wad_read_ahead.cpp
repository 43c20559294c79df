#include "tavrel/tools/wad/wad_read_ahead.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shared/path_text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tavrel {

namespace {

// Threads kept for the program's life, asleep while no walk runs: starting threads for each walk
// would cost about as much as the walk's reads. One job at a time; a walk that finds them busy
// (a walk started from inside another one's event loop) reads its files alone.
class ReadWorkers {
  public:
    static ReadWorkers& Get() {
        static ReadWorkers workers;
        return workers;
    }
    ~ReadWorkers() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // Runs `job` on up to `count` threads; false when another job holds them.
    bool Start(std::function<void()> job, size_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        if (busy_) return false;
        try {
            while (threads_.size() < count) threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked.
        }
        if (threads_.empty()) return false;
        busy_ = true;
        job_ = std::move(job);
        waiting_ = std::min(count, threads_.size());
        wake_.notify_all();
        return true;
    }
    // Waits until the job has ended on every thread that took it; the threads not yet started
    // on it no longer take it.
    void Finish() {
        std::unique_lock<std::mutex> lock(lock_);
        waiting_ = 0;
        idle_.wait(lock, [this] { return running_ == 0; });
        job_ = nullptr;
        busy_ = false;
    }

  private:
    ReadWorkers() = default;
    void Serve() {
        std::unique_lock<std::mutex> lock(lock_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || waiting_ > 0; });
            if (quit_) return;
            --waiting_;
            ++running_;
            const std::function<void()> job = job_;
            lock.unlock();
            job();
            lock.lock();
            if (--running_ == 0) idle_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::vector<std::thread> threads_;
    std::function<void()> job_;
    size_t waiting_ = 0; // threads still to take the job
    size_t running_ = 0;
    bool busy_ = false;
    bool quit_ = false;
};

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

WadReadAhead::WadReadAhead(std::string_view folder, std::vector<std::string> paths, WadForm form)
    : paths_(std::move(paths)), form_(form), folderPath_(folder),
      folder_(open(platform::NativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      window_(static_cast<uint32_t>(std::clamp<size_t>(paths_.size(), 1, kWindow))),
      slots_(std::make_unique<Slot[]>(window_)) {
    // With workers busy elsewhere, or one file only, the caller reads every file itself.
    if (paths_.size() > 1) working_ = ReadWorkers::Get().Start([this] { Work(); }, kWorkers);
}

WadReadAhead::~WadReadAhead() {
    stop_.store(true);
    // Room for every claim, so that no worker stays asleep waiting for it.
    released_.store(std::numeric_limits<uint32_t>::max() - window_);
    released_.notify_all();
    if (working_) ReadWorkers::Get().Finish();
    if (folder_ >= 0) close(folder_);
}

void WadReadAhead::Work() {
    for (;;) {
        const uint32_t index = claimed_.fetch_add(1);
        if (index >= paths_.size()) return;
        // The slot is free once the caller is through with the file that held it before.
        for (uint32_t released = released_.load(std::memory_order_acquire); index >= released + window_;
             released = released_.load(std::memory_order_acquire))
            released_.wait(released);
        if (stop_.load()) return;
        Read(index);
    }
}

void WadReadAhead::Read(uint32_t index) {
    Slot& slot = SlotOf(index);
    slot.Record = WadRecord{};
    const std::string& path = paths_[index];
    const bool inFolder = folder_ >= 0 && JoinPath(folderPath_, GetFileName(path)) == path;
    // Read ahead of its turn, on any thread: its notice comes in its turn (Next).
    const platform::NoticesHeld held;
    slot.Result =
        inFolder ? ParseWadFileIn(folder_, path, form_, slot.Record) : ParseWadFile(path, form_, slot.Record);
    slot.Filled.store(index + 1, std::memory_order_release);
    slot.Filled.notify_one();
}

bool WadReadAhead::ClaimWithRoom(uint32_t& index) {
    uint32_t claimed = claimed_.load();
    do {
        if (claimed >= paths_.size() || claimed >= released_.load() + window_) return false;
    } while (!claimed_.compare_exchange_weak(claimed, claimed + 1));
    index = claimed;
    return true;
}

WadRecord& WadReadAhead::Next(WadParse& result) {
    if (next_ > 0) {
        released_.fetch_add(1, std::memory_order_release);
        released_.notify_all();
    }
    const uint32_t index = next_++;
    Slot& slot = SlotOf(index);
    // While its file is not there the caller reads files itself: being woken for each file would
    // cost more than reading one. Once every file is taken, it waits awake a short while for the
    // last ones, and asleep after that (a slow disk).
    std::chrono::steady_clock::time_point awakeUntil{};
    for (uint32_t filled = slot.Filled.load(std::memory_order_acquire); filled != index + 1;
         filled = slot.Filled.load(std::memory_order_acquire)) {
        uint32_t mine = 0;
        if (ClaimWithRoom(mine)) {
            Read(mine);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (awakeUntil == std::chrono::steady_clock::time_point{})
            awakeUntil = now + std::chrono::microseconds(50);
        if (now < awakeUntil) {
            for (int k = 0; k < 32; ++k) Relax();
        } else {
            slot.Filled.wait(filled, std::memory_order_acquire);
        }
    }
    result = slot.Result;
    // A kept copy beside the file that a worker found is named here, on the caller's thread, in
    // the file's turn.
    platform::TellOfCutShortSave(paths_[index]);
    return slot.Record;
}

} // namespace tavrel
