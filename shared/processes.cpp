/*
 * Turns the module's process requests into launcher calls. Each public procedure fills a
 * StartRequest (program, argument list, working folder, hidden, capture) and passes it to
 * CurrentLauncher(); one-text arguments are first split by the Windows rules. Shell opens go
 * through ShellOpen, which reports a failure at once or later through a stored callback.
 * RunCaptured starts a console program with captured output and feeds every byte to ConsoleLines,
 * which decides what reaches the callback and outputText. The archive procedures prepare the
 * target and share Extract, and PlayWaveFile keeps one background sound process in a static slot
 * across calls.
 */
#include "shared/processes.h"

#include "platform/archive.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cstdio>

namespace {

// The double quote that wraps program names and command lines in the error texts of RunCaptured.
constexpr char Q = '"';

// Failures that no message box shows still leave a trace for whoever runs the program.
void LogLine(const std::string& line) {
    // Texts are Windows-1252 inside the module, so they are converted to UTF-8 before they reach
    // the terminal.
    std::fprintf(stderr, "%s\n", platform::Cp1252ToUtf8(line).c_str());
}

// What the user has to install when the program that starts `file` is missing: Windows
// programs run through wine, documents and folders open through xdg-open. "" when it is there.
std::string MissingHelperAdvice(std::string_view file) {
    // A Windows program needs wine whatever else is installed; anything else needs xdg-open unless
    // it can run by itself.
    if (platform::IsWindowsProgram(file)) {
        if (!platform::FindOnPath("wine").empty()) return {};
        return "Windows programs run through wine, which is not installed. Install it (Debian: sudo apt-get "
               "install wine) and try again.";
    }
    if (platform::IsRunnableFile(file) || !platform::FindOnPath("xdg-open").empty()) return {};
    return "Documents and folders open through xdg-open, which is not installed. Install it (Debian: sudo "
           "apt-get install xdg-utils) and try again.";
}

// A click that does nothing visible leaves the user guessing. The shell tells why a document
// could not be opened itself, as it would on Windows; a program that did not start is the
// caller's to report, unless what runs it is missing.
void ReportOpenFailure(std::string_view file, const std::string& error) {
    LogLine(error);
    // Advice means a helper is missing, which is worth a message even for a program; without
    // advice, a program's failure is only logged, while a document's failure also gets a message
    // box here.
    const std::string advice = MissingHelperAdvice(file);
    if (!advice.empty())
        platform::Ui().Message(error + "\r\n\r\n" + advice, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
    else if (!platform::IsRunnableFile(file))
        platform::Ui().Message(error, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

std::unique_ptr<platform::ChildProcess> ShellOpen(std::string_view file, std::vector<std::string> parameters,
                                                  bool hidden, std::string_view workingFolder) {
    platform::StartRequest request;
    request.program = std::string(file);
    request.arguments = std::move(parameters);
    // An empty working folder falls back to the file's own folder, so OpenWithShell and
    // OpenWithShellEx start in the same place by default.
    request.workingFolder = workingFolder.empty() ? GetFileFolder(file) : std::string(workingFolder);
    request.hidden = hidden;
    // The desktop may find that it cannot open a document long after this call returned.
    request.openFailedLater = [name = std::string(file)](const std::string& error) {
        ReportOpenFailure(name, error);
    };
    std::string error;
    auto child = platform::CurrentLauncher().Open(request, error);
    // A launcher that refuses at once is reported here; the stored callback covers failures found
    // after the start.
    if (!child) ReportOpenFailure(file, error);
    return child;
}

bool Extract(std::string_view archive, std::string_view targetFolder, bool keepFolders) {
    platform::ExtractReport report;
    // On failure the report's error and then every refused entry name, indented, go to standard
    // error before false is returned.
    if (platform::ExtractArchive(archive, targetFolder, {keepFolders, true}, report)) return true;
    LogLine(report.error);
    for (const std::string& name : report.refused) LogLine("  refused: " + name);
    return false;
}

// The console runner's line rules, fed one byte at a time.
class ConsoleLines {
  public:
    // Holds references to the caller's callback, output text and context, so those must outlive
    // the object, which lives only inside RunCaptured.
    ConsoleLines(const ConsoleCallback& callback, std::string& output, bool lineMode, ConsoleContext& context)
        : callback_(callback), output_(output), lineMode_(lineMode), context_(context) {}

    // False when the callback asks to stop (or cannot be called).
    bool Put(unsigned char b) {
        // Keeps a 257-byte screen line. CR or LF moves the cursor to 0 without clearing the
        // buffer, backspace moves it one left but never below 0, and a tab writes four blanks at
        // the cursor. Any other byte is written and advances the cursor, which may run past the
        // buffer: the byte is dropped, but the position still counts.
        switch (b) {
        case 13:
        case 10:
            p_ = 0;
            break;
        case 8:
            p_ = p_ > 0 ? p_ - 1 : 0;
            break;
        case 9:
            for (size_t k = 0; k < 4; ++k) {
                if (p_ + k < kSize) buffer_[p_ + k] = ' ';
            }
            p_ += 4;
            break;
        default:
            if (p_ < kSize) buffer_[p_] = static_cast<char>(b);
            ++p_;
            break;
        }
        // The current line is the buffer up to the cursor, so text behind it stays hidden: "abc",
        // CR, "x" leaves "xbc" in the buffer but gives current "x".
        std::string current(buffer_, std::min(p_, kSize));
        // Change mode: once last_ differs from what was reported, the callback gets the current
        // line after this byte, not last_. For "ab", the byte 'a' makes last_ "a", and 'b' then
        // reports "ab".
        if (!lineMode_ && !platform::EqualsNoCase(reported_, last_)) {
            reported_ = last_;
            if (!Call(current)) return false;
        }
        // Only non-empty lines become last_, so blank lines and the empty moment after a line end
        // are never stored.
        if (!current.empty()) {
            last_ = std::move(current);
        } else if (!platform::EqualsNoCase(reported_, last_)) {
            output_ += last_;
            output_ += "\r\n";
            reported_ = last_;
            if (lineMode_ && !Call(last_)) return false;
        }
        return true;
    }

  private:
    static constexpr size_t kSize = 257; // positions 0 to 256

    // An empty callback counts as a request to stop, so a run without one ends at its first
    // report.
    bool Call(std::string& line) {
        if (!callback_) return false;
        try {
            return callback_(line, context_);
        } catch (...) {
            return false; // a callback that fails stops the run like one that says stop
        }
    }

    const ConsoleCallback& callback_;
    std::string& output_;
    bool lineMode_;
    ConsoleContext& context_;
    // Zero-filled once; later lines overwrite earlier ones in place.
    char buffer_[kSize] = {};
    size_t p_ = 0;
    std::string last_;     // the last non-empty line
    std::string reported_; // the last line reported
};

bool RunCaptured(std::string_view program, std::vector<std::string> arguments,
                 const std::string& argumentsText, const ConsoleCallback& callback, std::string& errorText,
                 std::string& outputText, bool lineMode, ConsoleContext& context) {
    errorText.clear();
    outputText.clear();
    if (!FileExists(program)) {
        // A missing program is caught before the launcher is asked, with its own message.
        errorText = "Utility " + std::string(1, Q) + std::string(program) + Q + " doesn't exist";
        return false;
    }
    platform::StartRequest request;
    request.program = GetShortPath(program);
    request.arguments = std::move(arguments);
    request.workingFolder = GetFileFolder(request.program);
    request.hidden = true;
    request.captureOutput = true;
    std::string why;
    auto child = platform::CurrentLauncher().Start(request, why);
    if (!child) {
        LogLine(why);
        // A failure to set up the output pipe keeps the pipe call's message; any other start
        // failure names the program and the caller's argument text.
        if (why.starts_with(platform::kOutputPipeError)) {
            errorText = "Error in function CreatePipe()";
        } else {
            errorText = "Error creating subprocess: " + std::string(1, Q) + std::string(program) + Q +
                        "\r\n" + "With command line: " + Q + argumentsText + Q;
        }
        return false;
    }

    if (callback) {
        std::string empty;
        // The start call gets its own context holding -1, so the caller's context is untouched by
        // it; an exception there is ignored, just as its answer is.
        ConsoleContext trueValue = -1;
        try {
            callback(empty, trueValue); // the start call: its answer does not count
        } catch (...) {
        }
    }

    ConsoleLines lines(callback, outputText, lineMode, context);
    // Output is read in blocks of up to 4096 bytes until a read gives 0 or less, then fed byte by
    // byte so that line state spans block borders.
    char block[4096];
    for (;;) {
        const long n = child->ReadOutput(block, sizeof block);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            if (!lines.Put(static_cast<unsigned char>(block[i]))) {
                // A stop ends the program with code -1 and waits for it before returning.
                child->Terminate(-1);
                child->Wait();
                errorText = "Break user";
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::string GetShortPath(std::string_view path) {
    return std::string(path);
}

bool OpenWithShell(std::string_view file, std::string_view parameters, bool hidden,
                   std::string_view workingFolder) {
    // The one-text form splits by the Windows command-line rules and defers to the list form, as
    // the other one-text overloads below do.
    return OpenWithShell(file, platform::SplitWindowsArguments(parameters), hidden, workingFolder);
}

bool OpenWithShell(std::string_view file, const std::vector<std::string>& parameters, bool hidden,
                   std::string_view workingFolder) {
    // Not waited for: the handle goes, the program goes on.
    return ShellOpen(file, parameters, hidden, workingFolder) != nullptr;
}

std::unique_ptr<platform::ChildProcess> OpenWithShellEx(std::string_view file, std::string_view parameters,
                                                        bool hidden) {
    return OpenWithShellEx(file, platform::SplitWindowsArguments(parameters), hidden);
}

std::unique_ptr<platform::ChildProcess>
OpenWithShellEx(std::string_view file, const std::vector<std::string>& parameters, bool hidden) {
    const std::string folder = GetFileFolder(file);
    return ShellOpen(file, parameters, hidden, folder);
}

bool RunAndWait(std::string_view program, std::string_view arguments, bool hidden) {
    return RunAndWait(program, platform::SplitWindowsArguments(arguments), hidden);
}

bool RunAndWait(std::string_view program, const std::vector<std::string>& arguments, bool hidden) {
    platform::StartRequest request;
    request.program = GetShortPath(program);
    request.arguments = arguments;
    request.workingFolder = GetFileFolder(request.program);
    request.hidden = hidden;
    std::string why;
    auto child = platform::CurrentLauncher().Start(request, why);
    if (!child) {
        LogLine(why);
        return false;
    }
    // Only the start is checked; the wait's result is dropped, so a program that fails still gives
    // true.
    child->Wait();
    return true;
}

bool RunConsoleCaptured(std::string_view program, std::string_view arguments, const ConsoleCallback& callback,
                        std::string& errorText, std::string& outputText, bool lineMode,
                        ConsoleContext& context) {
    // The raw text is kept for the error message; the list form joins its arguments by the Windows
    // rules for the same message.
    return RunCaptured(program, platform::SplitWindowsArguments(arguments), std::string(arguments), callback,
                       errorText, outputText, lineMode, context);
}

bool RunConsoleCaptured(std::string_view program, const std::vector<std::string>& arguments,
                        const ConsoleCallback& callback, std::string& errorText, std::string& outputText,
                        bool lineMode, ConsoleContext& context) {
    return RunCaptured(program, arguments, platform::JoinWindowsArguments(arguments), callback, errorText,
                       outputText, lineMode, context);
}

bool UnzipArchive(std::string_view archive, std::string_view targetFolder, bool dropFolders,
                  bool clearTarget) {
    // Checks run in order: the archive exists, the target exists or is made, then it is cleared on
    // request. Only a failed clearing shows a message box; the other failures just return false.
    if (!FileExists(archive)) return false;
    if (!FolderExists(targetFolder) && !MakeFolder(targetFolder)) return false;
    if (clearTarget && !DeleteFolderFiles(targetFolder, "*")) {
        platform::Ui().Message("ERROR while deleting old files in: " + std::string(targetFolder),
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // dropFolders is the inverse of Extract's keepFolders.
    return Extract(archive, targetFolder, !dropFolders);
}

bool UnrarArchive(std::string_view archive, std::string_view targetFolder, bool clearTarget,
                  bool keepFolders) {
    // The results of making and clearing the target are not looked at; the answer is the
    // extraction's alone.
    if (!FolderExists(targetFolder)) {
        MakeFolder(targetFolder);
    } else if (clearTarget) {
        DeleteFolderFiles(targetFolder, "*");
    }
    return Extract(archive, targetFolder, keepFolders);
}

void PlayWaveFile(std::string_view soundFile, bool asynchronous) {
    // The sound playing in the background, as the system keeps one; never destroyed, so that
    // nothing is left to do for it at exit.
    static auto* const playing = new std::unique_ptr<platform::ChildProcess>();
    // A sound still held from a background call is stopped and waited for first, even when the new
    // file turns out to be missing.
    if (*playing) {
        (*playing)->Terminate(0);
        (*playing)->Wait();
        playing->reset();
    }
    const std::string file(soundFile);
    if (!FileExists(file)) {
        LogLine("Cannot play the sound '" + file + "': the file does not exist");
        return;
    }
    platform::StartRequest request;
    // aplay runs hidden with -q, so it prints nothing about the file.
    request.program = "aplay";
    request.arguments = {"-q", platform::ProgramPath(platform::NativePath(file))};
    request.hidden = true;
    std::string why;
    auto child = platform::CurrentLauncher().Start(request, why);
    if (!child) {
        LogLine("Cannot play the sound '" + file + "': " + why);
        return;
    }
    if (asynchronous) {
        *playing = std::move(child);
        return;
    }
    // Waiting blocks until aplay ends; a non-zero exit code is only logged.
    const int code = child->Wait();
    if (code != 0)
        LogLine("Cannot play the sound '" + file + "': aplay ended with code " + std::to_string(code));
}
