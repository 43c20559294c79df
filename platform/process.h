#pragma once
// Starting outside programs. A program is started with an argument list through posix_spawn,
// never through a shell command line, so no argument can change what runs. Each started program
// leads its own process group, so terminating it also ends whatever it started in turn.
//
// All texts here are program texts (Windows-1252): the program and the working folder are
// program paths, resolved through NativePath; the arguments are converted to UTF-8 as they are
// handed over. A Windows program (".exe", ".com") runs through wine, a ".bat" or ".cmd" through
// "wine cmd /c", when wine is on the PATH.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct StartRequest {
    std::string program;                // a program path; a bare name is looked up on the PATH
    std::vector<std::string> arguments; // without the program itself
    std::string workingFolder;          // "" keeps this process's current folder
    bool hidden = false;                // a console program's window: nothing to hide here
    bool captureOutput = false;         // standard output and error into one pipe
    // Standard output and standard error into files (made, or emptied when they exist); ""
    // leaves that stream as it is (this process's own, or the pipe of captureOutput).
    std::string outputFile;
    std::string errorFile;
    // False keeps the program in this program's process group, so that terminating this
    // program's group (as a caller of ours does) ends it too.
    bool ownProcessGroup = true;
    bool captureErrors = true; // false: standard error stays out of the pipe of captureOutput
    bool inputPipe = false;    // standard input from a pipe (WriteInput), else nothing
    // The shell's "open" of a document, folder or web page only: the desktop's opener may fail
    // long after the open returned. Its failure is told here, from the event loop, with the
    // text a failed open gives as its error; its success is not told. Without it, or without
    // an ExitWatcher (no event loop), nothing watches the opener.
    std::function<void(const std::string& error)> openFailedLater;
};

// A started program. The handle never leaves a zombie behind: a program that is still running
// when its handle goes away is left to run and is reaped in the background when it ends.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;

    virtual long Id() const = 0;
    // False once the program has ended (and has been reaped).
    virtual bool Running() = 0;
    // Blocks until the program ends; its exit code.
    virtual int Wait() = 0;
    // Waits at most `timeoutMs` milliseconds; true when the program has ended. For loops that
    // yield to the event loop between two waits.
    virtual bool WaitFor(int timeoutMs) = 0;
    // The exit code once the program has ended; a program killed by a signal gives 128 + the
    // signal, one stopped by Terminate the code given there.
    virtual std::optional<int> ExitCode() = 0;
    // The signal that ended the program, once it has ended by one that Terminate did not send;
    // none while it runs or when it exited by itself. ExitCode alone cannot tell a program
    // killed by signal 9 from one that exited with status 137.
    virtual std::optional<int> EndSignal() { return std::nullopt; }
    // Blocking read of the captured output: the number of bytes read (up to `size`, as many as
    // are there), 0 once every writer of the pipe has ended, -1 on error or without capture.
    virtual long ReadOutput(char* buffer, size_t size) = 0;
    // Readable when captured output (or its end) waits, for the event loop; -1 without capture.
    virtual int OutputDescriptor() = 0;
    // Blocking write to the input pipe; false without one or when the program no longer reads.
    virtual bool WriteInput(std::string_view data) = 0;
    // Closes the input pipe: the program reads its end.
    virtual void CloseInput() = 0;
    // Kills the program's whole process group at once; `exitCode` becomes its exit code.
    virtual void Terminate(int exitCode) = 0;
    // Readable once the program has ended, for the event loop; -1 when there is none (the
    // program's end is then found by asking Running).
    virtual int ExitDescriptor() { return -1; }
};

// Waits for started programs to end without blocking anyone: the program's event loop watches
// them. A program with windows installs one (platform/qt/exit_watcher.h).
class ExitWatcher {
  public:
    virtual ~ExitWatcher() = default;
    // Returns at once. Once `child` has ended (and has been reaped), `ended` is called with its
    // exit code from the event loop, never from within this call. A program still running when
    // this program ends is left to run.
    virtual void Watch(std::shared_ptr<ChildProcess> child, std::function<void(int exitCode)> ended) = 0;
};

// The watcher of this process; null where there is no event loop to watch with.
ExitWatcher* CurrentExitWatcher();
// Installs `watcher` (not owned; nullptr for none). Returns the previous one.
ExitWatcher* SetExitWatcher(ExitWatcher* watcher);

// How the error of a start begins when the output pipe could not be made.
inline constexpr std::string_view kOutputPipeError = "Cannot create the output pipe";
inline constexpr std::string_view kInputPipeError = "Cannot create the input pipe";

// Starts a program. Null (with `error` set) when it cannot be started, and always once the
// program's end was asked for (end_request.h).
std::unique_ptr<ChildProcess> StartProcess(const StartRequest& request, std::string& error);

// The full native path of a program name on the PATH; "" when there is none.
std::string FindOnPath(std::string_view name);

// True for the extensions that are run through wine (".exe", ".com", ".bat", ".cmd").
bool IsWindowsProgram(std::string_view path);

// The argument list of a Windows command-line text: blanks and TABs separate, double quotes
// group (two double quotes inside a quoted part stand for one), and backslashes before a double
// quote escape it as the C runtime of Windows reads them.
std::vector<std::string> SplitWindowsArguments(std::string_view commandLine);
// The reverse: one text that SplitWindowsArguments turns back into `arguments`.
std::string JoinWindowsArguments(const std::vector<std::string>& arguments);

} // namespace platform
