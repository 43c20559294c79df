/*
 * Starts programs and opens documents, folders and web addresses through a Launcher that tests can
 * replace with SetLauncher; otherwise CurrentLauncher gives the system one. Open sorts its target:
 * a web address, a folder or a file that is not runnable goes to the desktop opener, and a
 * runnable file is started as a program. Where the caller asks to hear of a failure that comes
 * late, the opener's exit is watched, its error output is kept in a temporary file, and the caller
 * gets a handle that shares the child with the watcher.
 */
#include "platform/shell.h"

#include "platform/end_request.h"
#include "platform/paths.h"
#include "platform/text_codec.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// An empty path counts as no folder without asking the file system.
bool IsFolder(const std::string& native) {
    struct stat st {};
    return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The caller's handle of a program that a watcher holds too.
class SharedChild final : public ChildProcess {
  public:
    // Every call goes to the shared child; the watcher's own reference keeps the child alive after
    // the caller drops this handle.
    explicit SharedChild(std::shared_ptr<ChildProcess> child) : child_(std::move(child)) {}
    long Id() const override { return child_->Id(); }
    bool Running() override { return child_->Running(); }
    int Wait() override { return child_->Wait(); }
    bool WaitFor(int timeoutMs) override { return child_->WaitFor(timeoutMs); }
    std::optional<int> ExitCode() override { return child_->ExitCode(); }
    std::optional<int> EndSignal() override { return child_->EndSignal(); }
    long ReadOutput(char* buffer, size_t size) override { return child_->ReadOutput(buffer, size); }
    int OutputDescriptor() override { return child_->OutputDescriptor(); }
    bool WriteInput(std::string_view data) override { return child_->WriteInput(data); }
    void CloseInput() override { child_->CloseInput(); }
    void Terminate(int exitCode) override { child_->Terminate(exitCode); }
    int ExitDescriptor() override { return child_->ExitDescriptor(); }

  private:
    std::shared_ptr<ChildProcess> child_;
};

class SystemLauncher final : public Launcher {
  public:
    std::unique_ptr<ChildProcess> Start(const StartRequest& request, std::string& error) override {
        return StartProcess(request, error);
    }

    std::unique_ptr<ChildProcess> Open(const StartRequest& request, std::string& error) override {
        const std::string& target = request.program;
        if (StartRefusedForTheEnd("Cannot open '" + target + "'", error)) return nullptr;
        if (target.empty()) {
            error = "Cannot open an empty name";
            return nullptr;
        }
        if (IsWebAddress(target)) return OpenWithDesktop(target, request, error);
        const std::string native = NativePath(target);
        struct stat st {};
        if (stat(native.c_str(), &st) != 0) {
            error = "Cannot open '" + target + "': it does not exist";
            return nullptr;
        }
        // A folder is never run, even with its execute bit set. A runnable file is started from
        // the request as given, with its arguments; anything else goes to the opener as a program
        // path.
        if (!S_ISDIR(st.st_mode) && IsRunnableFile(target)) return StartProcess(request, error);
        return OpenWithDesktop(ProgramPath(native), request, error);
    }

  private:
    // Documents, folders and web pages: the desktop's opener, with the target as its only
    // argument. A working folder that does not exist does not stop the opening.
    static std::unique_ptr<ChildProcess> OpenWithDesktop(const std::string& target,
                                                         const StartRequest& request, std::string& error) {
        StartRequest opener;
        opener.program = "xdg-open";
        opener.arguments = {target};
        opener.hidden = request.hidden;
        // An existing working folder is passed on; otherwise the opener keeps the default folder
        // that StartProcess gives it.
        if (IsFolder(NativePath(request.workingFolder))) opener.workingFolder = request.workingFolder;
        if (FindOnPath(opener.program).empty()) {
            error = "Cannot open '" + request.program + "': xdg-open is not installed";
            return nullptr;
        }
        ExitWatcher* watcher = CurrentExitWatcher();
        // With no late-failure callback or no watcher, the opener starts plainly and its exit
        // status is never looked at.
        if (!request.openFailedLater || !watcher) return StartProcess(opener, error);
        // The opener hands the target to a viewer and ends, or runs the viewer itself until it
        // is closed: only its exit status tells that no viewer could take the target, and that
        // may come at any time. The window goes on meanwhile.
        auto errors = std::make_shared<OpenerErrors>();
        // Where the temporary file could not be made, Path is "" and the error output goes where
        // it would anyway.
        opener.errorFile = errors->Path();
        std::shared_ptr<ChildProcess> child = StartProcess(opener, error);
        if (!child) return nullptr;
        // The callback holds `errors`, so the temporary file lives until the watcher drops the
        // callback. Exit code 0 says nothing; any other code reports the opener's last error line,
        // or the bare code where it wrote none.
        watcher->Watch(child, [errors, name = request.program, failed = request.openFailedLater](int code) {
            if (code == 0) return;
            std::string why = Utf8ToCp1252(errors->LastLine());
            if (why.empty()) why = "xdg-open ended with code " + std::to_string(code);
            failed("Cannot open '" + name + "': " + why);
        });
        return std::make_unique<SharedChild>(std::move(child));
    }

    // The opener's error output, kept apart in a temporary file for its last line.
    class OpenerErrors {
      public:
        OpenerErrors() {
            const char* folder = std::getenv("TMPDIR");
            // TMPDIR counts only when it is set and non-empty; otherwise the file goes in /tmp.
            std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/open-errors-XXXXXX";
            const int fd = mkstemp(pattern.data());
            if (fd < 0) return;
            // Only the name is kept; the opener writes to the file by name, and the destructor
            // removes it.
            close(fd);
            path_ = pattern;
        }
        ~OpenerErrors() {
            if (!path_.empty()) unlink(path_.c_str());
        }
        OpenerErrors(const OpenerErrors&) = delete;
        OpenerErrors& operator=(const OpenerErrors&) = delete;
        // "" leaves the output where it goes.
        const std::string& Path() const { return path_; }
        // The last non-empty line written (UTF-8).
        std::string LastLine() const {
            std::ifstream in(path_, std::ios::binary);
            std::string line, last;
            while (std::getline(in, line)) {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                if (!line.empty()) last = line;
            }
            return last;
        }

      private:
        std::string path_;
    };
};

SystemLauncher& System() {
    static SystemLauncher system;
    return system;
}

Launcher*& Current() {
    static Launcher* current = nullptr;
    return current;
}

} // namespace

Launcher& CurrentLauncher() {
    // With no launcher set, or after SetLauncher(nullptr), the system launcher is used.
    return Current() ? *Current() : System();
}

// The previous launcher is returned so that a test can put it back.
Launcher* SetLauncher(Launcher* launcher) {
    Launcher* previous = Current();
    Current() = launcher;
    return previous;
}

bool IsWebAddress(std::string_view target) {
    if (target.size() >= 4 && (target.substr(0, 4) == "www." || target.substr(0, 4) == "WWW.")) return true;
    const size_t colon = target.find(':');
    // A scheme needs at least two characters, so "C:\x" (colon at 1) is not an address while
    // "ftp:x" (colon at 3) is.
    if (colon == std::string_view::npos || colon < 2) return false;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(target[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = target[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool IsRunnableFile(std::string_view path) {
    if (IsWindowsProgram(path)) return true;
    const std::string native = NativePath(path);
    struct stat st {};
    // A file that is not regular, or a path that cannot be read, is not runnable.
    if (native.empty() || stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (access(native.c_str(), X_OK) != 0) return false;
    // A document that merely carries the execute bit (common on drives shared with Windows)
    // is opened, not run.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    // Fewer than four bytes read still allow "#!"; a failed read (n of -1) fails both tests.
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

} // namespace platform
