// A save through one of the save helpers, of a file with one name or two (or, as root, of
// another owner), cut short before a chosen step as a kill would cut it, in a child process.
// What the file system holds then must keep the rule: under every name the old or the new
// content whole, or else the old content whole in a kept file named after the file, and nothing
// beside them that does not say whose it is. The same save run to its end must never destroy a
// content before what replaces it is on the disk.
//
// Input: byte 0 the helper, byte 1 the kind of file, byte 2 the step to stop before, bytes 3 and
// 4 the lengths of the old and the new content (in steps of 700 bytes, so that a write in place
// may take several pieces); the rest seeds the contents.
#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/save_steps.h"
#include "tests/support/save_rule.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::SavedFile;

void Fail(const std::string& what) {
    std::fprintf(stderr, "save cut short: %s\n", what.c_str());
    __builtin_trap();
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot prepare " + path);
}

std::string Content(size_t length, char fill, std::string_view seed) {
    std::string bytes(length, fill);
    for (size_t k = 0; k < seed.size() && k < length; ++k) bytes[length - 1 - k] = seed[k];
    return bytes;
}

constexpr int kHelpers = 7;

// Saves `fresh` into `a` through helper `which`; the copies and moves take it from `source`.
bool Save(int which, const std::string& folder, const std::string& a, const std::string& fresh) {
    const std::string source = folder + "/source.txt";
    const std::string c = folder + "/c.txt";
    switch (which) {
    case 0:
        return platform::WriteFileAtomic(a, fresh);
    case 1:
        return platform::WriteFilesAtomic({{a, fresh}, {c, "new c"}});
    case 2:
        return platform::WriteWorkFile(a, fresh);
    case 3:
        return platform::CopyFileAtomic(source, a);
    case 4:
        return platform::CopyFileKeepingMode(source, a);
    case 5:
        return platform::MoveFileAtomic(source, a);
    default:
        return platform::ReplaceWithFinished(source, a);
    }
}

// A fresh folder with a.txt holding `old` (and b.txt as its second name, or given to another
// owner), c.txt, and the source of a copy or move holding `fresh`.
std::vector<SavedFile> Prepare(const std::string& folder, int which, int kind, const std::string& old,
                               const std::string& fresh) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directory(folder, ec);
    const std::string a = folder + "/a.txt";
    Write(a, old);
    Write(folder + "/c.txt", "old c");
    Write(folder + "/source.txt", fresh);
    std::vector<SavedFile> files = {{{a}, old, fresh}};
    if (kind == 1) {
        if (link(a.c_str(), (folder + "/b.txt").c_str()) != 0) Fail("cannot link");
        files[0].names.push_back(folder + "/b.txt");
    }
    if (kind == 2 && chown(a.c_str(), 65533, 65533) != 0) Fail("cannot give the file away");
    if (which == 1) files.push_back({{folder + "/c.txt"}, "old c", "new c"});
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    static const std::string base = fuzz_support::MakeProcessFolder("save_cut_short");
    const std::string folder = base + "/f";
    const int which = data[0] % kHelpers;
    const int kind = data[1] % (geteuid() == 0 ? 3 : 2);
    const int stopAt = 1 + data[2] % 64;
    const std::string_view seed(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string old = Content(size_t{data[3]} * 700, 'o', seed);
    const std::string fresh = Content(size_t{data[4]} * 700 + 1, 'n', seed);

    // Cut short before the chosen step.
    std::vector<SavedFile> files = Prepare(folder, which, kind, old, fresh);
    const pid_t child = fork();
    if (child < 0) Fail("cannot fork");
    if (child == 0) {
        int steps = 0;
        platform::SetSaveStepHook([&](platform::SaveStep, const std::string&, const std::string&) {
            if (++steps == stopAt) _exit(0);
            return 0;
        });
        _exit(Save(which, folder, files[0].names[0], fresh) ? 1 : 2);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        Fail("the save failed or crashed");
    if (const std::string fault = testing_support::CheckLeftFiles(folder, files, {"source.txt", "c.txt"});
        !fault.empty())
        Fail("helper " + std::to_string(which) + ", kind " + std::to_string(kind) + ", stopped before step " +
             std::to_string(stopAt) + ": " + fault);

    // Run to its end, every step in an order that a power cut cannot turn into a loss.
    files = Prepare(folder, which, kind, old, fresh);
    std::vector<testing_support::JournalStep> journal;
    platform::SetSaveStepHook([&](platform::SaveStep step, const std::string& path, const std::string& to) {
        journal.push_back({step, path, to});
        return 0;
    });
    const bool saved = Save(which, folder, files[0].names[0], fresh);
    platform::SetSaveStepHook({});
    if (!saved) Fail("the save failed");
    std::vector<std::string> names;
    for (const SavedFile& file : files) names.push_back(file.names.front());
    if (const std::string fault = testing_support::CheckStepOrder(journal, names, which != 2); !fault.empty())
        Fail("helper " + std::to_string(which) + ", kind " + std::to_string(kind) + ": " + fault);
    if (const std::string fault = testing_support::CheckLeftFiles(folder, files, {"source.txt", "c.txt"});
        !fault.empty())
        Fail("after the save: " + fault);
    if (!platform::KeptBeforeSave(files[0].names[0]).empty())
        Fail("a finished save left the old content kept");
    return 0;
}
