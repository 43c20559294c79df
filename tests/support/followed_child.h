#pragma once
// A call run in a child process as another user, for the tests of what a user without root's
// rights meets: these need root, to give files to that user and to take its id. The test can
// follow the child's system calls and change the file system in the middle of the call.
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

namespace testing_support {

inline constexpr uid_t kWriter = 65534; // the user who runs the call (nobody)

// What the call in the child gave: its result and its error text.
struct ChildResult {
    bool ran = false;     // the child took the writer's id and made the call
    bool followed = true; // the test could follow the child's system calls, where it meant to
    bool ok = false;
    std::string error;
};

// Takes the writer's id; in a child process only.
bool BecomeWriter();

// Runs `call` as the writer in a child process, which has ended when this returns. With
// `onCall`, the test follows the child's system calls: `onCall(nr)` runs in the test, as root,
// as each of them begins, so that the test can change the file system in the middle of the
// call. The child shares the test's state but gives back only the result and the text `call`
// leaves in its argument.
ChildResult RunAsWriter(const std::function<bool(std::string&)>& call,
                        const std::function<void(uint64_t)>& onCall = {});

// System call numbers of a rename and of a removal, in each of their forms.
bool IsRename(uint64_t nr);
bool IsUnlink(uint64_t nr);

// Gives `path` to `owner` (its group too) with `mode`.
void Own(const std::string& path, uid_t owner, mode_t mode);

// The temporary folder, open to the writer on the way to the folders inside it.
void OpenToWriter(const TempDir& t);

} // namespace testing_support
