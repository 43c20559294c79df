#pragma once
// Another program that saves a file at the moment a test picks: a child process whose save of the
// file, through the save helpers, holds at its first step that changes the file system (the file's
// lock is taken then) until the test lets it go on. And another program that holds a lock on a file
// for its own reasons.
#include "platform/atomic_file.h"
#include "platform/save_steps.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace testing_support {

class OtherProgramSave {
  public:
    // Where the save holds: at its first step that changes the file system (it holds the file's
    // lock then), or at its first write into the file itself, as a save that writes into a file of
    // further names or of another owner does (a read of the file waits for it then).
    enum class HoldAt { FirstStep, WriteIntoTheFile };
    // Starts the save of `bytes` into `path`; returns once that save holds where `at` says.
    OtherProgramSave(const std::string& path, const std::string& bytes, HoldAt at = HoldAt::FirstStep)
        : OtherProgramSave([&path, &bytes] { return platform::WriteFileAtomic(path, bytes); },
                           at == HoldAt::FirstStep ? std::string() : path) {}
    // Starts `save`, a change through the save helpers (true: it landed); returns once it holds the
    // lock of the file it changes, or, with `writtenInto`, once it writes into that file itself.
    explicit OtherProgramSave(const std::function<bool()>& save, const std::string& writtenInto = {}) {
        if (pipe(inside_) != 0 || pipe(release_) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            bool held = false;
            platform::SetSaveStepHook(
                [&](platform::SaveStep step, const std::string& path, const std::string&) {
                    if (!writtenInto.empty() && (step != platform::SaveStep::Write || path != writtenInto))
                        return 0;
                    if (!held) {
                        held = true;
                        char c = 1;
                        (void)write(inside_[1], &c, 1);
                        (void)read(release_[0], &c, 1);
                    }
                    return 0;
                });
            _exit(save() ? 1 : 2);
        }
        char c = 0;
        started_ = child_ > 0 && read(inside_[0], &c, 1) == 1;
    }
    OtherProgramSave(const OtherProgramSave&) = delete;
    OtherProgramSave& operator=(const OtherProgramSave&) = delete;

    // Whether the save holds the lock, waiting to go on.
    bool Holds() const { return started_; }

    // Lets the save go on after `delay`, while the test goes on meanwhile (a save of its own
    // started now waits for this one).
    void GoOnAfter(std::chrono::milliseconds delay) {
        later_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            const char c = 1;
            (void)write(release_[1], &c, 1);
        });
    }

    // Lets the save go on, where it was not yet let, and waits for its end: whether it landed.
    bool Landed() {
        if (later_.joinable()) {
            later_.join();
        } else if (child_ > 0) {
            const char c = 1;
            (void)write(release_[1], &c, 1);
        }
        const pid_t child = std::exchange(child_, -1);
        if (child <= 0) return false;
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    }

    ~OtherProgramSave() {
        Landed();
        for (int fd : {inside_[0], inside_[1], release_[0], release_[1]})
            if (fd >= 0) close(fd);
    }

  private:
    int inside_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool started_ = false;
    std::thread later_;
};

// Another program that holds a lock on `path` taken with `how` (flock) until released. With a
// `signOwner` it looks like a save of these programs by that user: it holds a new content's file
// of that owner beside the file.
class HeldLock {
  public:
    HeldLock(const std::string& path, int how, std::optional<uid_t> signOwner = std::nullopt)
        : HeldLock([path, how, signOwner](std::function<void()>& after) {
              const std::string sign = platform::NameBeside(path, platform::kSaveInProgress, 6) + "Ab12Cd";
              const int signFd = signOwner ? open(sign.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600) : -1;
              const bool signed_ =
                  !signOwner ||
                  (signFd >= 0 && fchown(signFd, *signOwner, *signOwner) == 0 && flock(signFd, LOCK_EX) == 0);
              if (signOwner) after = [sign] { unlink(sign.c_str()); };
              const int fd = open(path.c_str(), O_RDONLY);
              return signed_ && fd >= 0 && flock(fd, how) == 0;
          }) {}
    // Held as `take` takes it in the other program; it may leave there what to do at the release.
    explicit HeldLock(const std::function<bool(std::function<void()>& after)>& take) {
        EXPECT_EQ(pipe(inside_), 0);
        EXPECT_EQ(pipe(release_), 0);
        child_ = fork();
        if (child_ == 0) {
            std::function<void()> after;
            char c = take(after) ? 1 : 0;
            (void)write(inside_[1], &c, 1);
            (void)read(release_[0], &c, 1);
            if (after) after();
            _exit(0);
        }
        char c = 0;
        EXPECT_EQ(read(inside_[0], &c, 1), 1);
        EXPECT_EQ(c, 1) << "the lock was not taken";
    }
    ~HeldLock() {
        const char c = 1;
        (void)write(release_[1], &c, 1);
        while (child_ > 0 && waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        for (int fd : {inside_[0], inside_[1], release_[0], release_[1]}) close(fd);
    }

  private:
    int inside_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
};

} // namespace testing_support
