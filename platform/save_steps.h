#pragma once
// The names a save gives the files it makes beside the file it saves, and the steps by which it
// changes the file system. Tests stop or fail a save at any of these steps through the hook.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A new content on its way, not yet in place: "<name>.save-in-progress-XXXXXX". One that no save
// holds any more is the leftover of a save cut short; the next save of the file removes it.
inline constexpr std::string_view kSaveInProgress = ".save-in-progress-";
// The old content of a file that a save writes into, kept until the new content is on the disk:
// "<name>.kept-before-save", then "-2", "-3" when earlier ones are still there. Only the user
// removes one that a save cut short left.
inline constexpr std::string_view kKeptBeforeSave = ".kept-before-save";

// The native path beside the file `native` whose name is the file's name followed by `suffix`,
// the file's name shortened where the whole would not fit the file system with `more` further
// bytes after it.
std::string NameBeside(const std::string& native, std::string_view suffix, size_t more = 0);
// The `number`th name (from 1) that may keep the old content of `native`.
std::string KeptName(const std::string& native, int number);
inline constexpr int kMostKeptNames = 100;

enum class SaveStep {
    Create,
    Write,
    Truncate,
    SyncFile,
    SyncFolder,
    Rename,
    Link,
    Unlink,
    SetMode,
    SetTimes
};
const char* SaveStepName(SaveStep step);

// For tests: runs before every step of a save that changes the file system, with the file it
// changes (a rename or link: from `path` to `to`; a create: the pattern of the name). An errno
// value makes the step fail with it; 0 lets it run. An empty hook removes it. Returns the last.
using SaveStepHook = std::function<int(SaveStep step, const std::string& path, const std::string& to)>;
SaveStepHook SetSaveStepHook(SaveStepHook hook);

namespace detail {
// 0 when no hook is set, else what the hook says about the step.
int BeforeSaveStep(SaveStep step, const std::string& path, const std::string& to = {});
// The kept old contents of the file `native` that saves cut short left, and the notice of them.
std::vector<std::string> KeptCopiesOf(const std::string& native);
void TellOfKeptCopies(const std::string& native);
} // namespace detail

} // namespace platform
