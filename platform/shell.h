#pragma once
// The shell's "open" and the one seam through which every start of an outside program or
// document goes. The programs use the system launcher; tests install RecordingLauncher
// (recording_launcher.h), which records each start and answers as the test set it up.
//
// "Open" runs a program (a native executable, or a Windows ".exe"/".bat" through wine) directly
// and does not wait for it; documents, folders and web pages go to xdg-open with the target as
// its one argument. Texts are program texts, as in process.h.
#include "platform/process.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Launcher {
  public:
    virtual ~Launcher() = default;
    // Starts a program with an argument list. Null (with `error` set) when it cannot be started.
    virtual std::unique_ptr<ChildProcess> Start(const StartRequest& request, std::string& error) = 0;
    // The shell's "open" of `request.program` (a file, folder, web page or program); the
    // arguments count only for a program. The handle is that of the started program, or of
    // xdg-open for anything else. Null (with `error` set) on failure. Whether xdg-open could
    // hand the target to a viewer is known only when it ends: `request.openFailedLater` hears of
    // its failure (the system launcher watches it through the CurrentExitWatcher).
    virtual std::unique_ptr<ChildProcess> Open(const StartRequest& request, std::string& error) = 0;
};

// The launcher of this process: the system one until another is installed.
Launcher& CurrentLauncher();
// Installs `launcher` (not owned; nullptr goes back to the system one). Returns the previous.
Launcher* SetLauncher(Launcher* launcher);

// The system launcher's rules, for callers that need them without a launcher.
// A web address: a scheme of two letters or more before "://" or ":" (so not a drive letter),
// or a text that starts with "www.".
bool IsWebAddress(std::string_view target);
// True when "open" of `path` (an existing file) runs it: a Windows program by its extension, or
// a native executable (an ELF file or a script with "#!" that may be executed).
bool IsRunnableFile(std::string_view path);

} // namespace platform
