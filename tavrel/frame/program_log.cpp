#include "tavrel/frame/program_log.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

constexpr std::string_view kApplicationTitle = "Tavrel";

// A log file kept open between lines: a build writes tens of thousands of them, and opening
// and closing the file for each one took most of a command-line build. Outside a burst each line
// is one write of its own to the system, so the file is complete up to its last line even when
// the program ends abruptly; inside a burst lines are gathered and written in large blocks, in
// order, and whatever is gathered reaches the file when the burst ends, before a message box,
// with a build message, when the file is closed and when the program ends. A file deleted or
// replaced since the last line is opened afresh.
class LogFile {
  public:
    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() { Close(); }

    bool AppendLine(const std::string& path, std::string_view prefix, std::string_view text) {
        if (fd_ >= 0 && (path != path_ || (trusted_ == 0 && Gone()))) Close();
        if (fd_ < 0) {
            const std::string native = platform::NativePath(path);
            if (native.empty()) return false;
            fd_ = open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
            if (fd_ < 0) return false;
            struct stat st {};
            if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
                Close();
                return false;
            }
            path_ = path;
        }
        pending_.append(prefix).append(text).append("\r\n");
        if (trusted_ > 0 && pending_.size() < kBlockSize) return true;
        return Flush();
    }

    // While trusted, the open file is taken to be still the named one and its lines are
    // gathered; the last end of trust writes them.
    void Trust(bool on) {
        trusted_ += on ? 1 : -1;
        if (trusted_ == 0) Flush();
    }

    // Writes the gathered lines; false (and the file closed, the lines dropped) when they could
    // not be written.
    bool Flush() {
        bool written = true;
        for (size_t done = 0; fd_ >= 0 && done < pending_.size();) {
            const ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                written = false;
                pending_.clear();
                Close();
                break;
            }
            done += static_cast<size_t>(n);
        }
        pending_.clear();
        return written;
    }

    void Close() {
        if (fd_ >= 0) {
            Flush();
            close(fd_);
        }
        fd_ = -1;
        path_.clear();
        pending_.clear();
    }

  private:
    // The file has no name left: deleted, or another file moved over it.
    bool Gone() const {
        struct stat st {};
        return fstat(fd_, &st) != 0 || st.st_nlink == 0;
    }

    static constexpr size_t kBlockSize = 64 * 1024;

    int fd_ = -1;
    int trusted_ = 0;
    std::string path_;    // as the program gave it
    std::string pending_; // lines not written yet, kept to spare an allocation a line
};

LogFile& ProgramLogFile() {
    static LogFile file;
    return file;
}

LogFile& CompilerLogFile() {
    static LogFile file;
    return file;
}

} // namespace

std::string ProgramLogPath() {
    return JoinPath(platform::ProgramFolder(), kProgramLogName);
}

std::string CompilerLogPath() {
    const std::string folder = State().Settings.CurrentTrleFolder.Value();
    // Without a folder the name alone would land in the root of the drive.
    if (folder.empty()) return {};
    return JoinPath(folder, kCompilerLogName);
}

bool WriteProgramLog(std::string_view text) {
    const bool written = ProgramLogFile().AppendLine(ProgramLogPath(), "              ", text);
    if (State().Options.LogToFile) AppendCompilerLog(text);
    return written;
}

bool AppendCompilerLog(std::string_view text) {
    if (!State().Options.LogToFile) return true;
    // A build writes a line tens of thousands of times: the path is made again only when the
    // folder setting's bytes have changed since the last line.
    static std::string folderBytes;
    static std::string path;
    const std::string_view folderNow = State().Settings.CurrentTrleFolder.Raw();
    if (folderNow != folderBytes) {
        folderBytes = folderNow;
        path = CompilerLogPath();
    }
    if (path.empty()) return false;
    return CompilerLogFile().AppendLine(path, {}, text);
}

CompilerLogBurst::CompilerLogBurst() {
    CompilerLogFile().Trust(true);
}

CompilerLogBurst::~CompilerLogBurst() {
    CompilerLogFile().Trust(false);
}

void FlushCompilerLog() {
    CompilerLogFile().Flush();
}

void DeleteCompilerLog() {
    CompilerLogFile().Close();
    const std::string path = CompilerLogPath();
    if (path.empty() || RemoveFile(path)) return;
    ShowLoggedMessage("Failed to delete previous log file", platform::MsgButtons::Ok);
    RemoveFile(path);
}

void ShowLoggedMessage(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon) {
    if (State().Options.NoMsgBox) {
        ReportUnattended(text);
        FlushCompilerLog();
        return;
    }
    if (State().Options.LogToFile) AppendCompilerLog(text);
    // Whatever the box is about is in the file while it waits, and if the program ends there.
    FlushCompilerLog();
    platform::Ui().Message(text, buttons, icon, kApplicationTitle);
}

void ReportUnattended(std::string_view text) {
    AppendCompilerLog(text); // with "-Log" only
    EchoUnattended(text);
}

void EchoUnattended(std::string_view text) {
    // Straight into log.txt: WriteProgramLog would repeat the text in the compiler log.
    ProgramLogFile().AppendLine(ProgramLogPath(), "              ", text);
    std::string plain;
    for (const char c : text)
        if (c != '\r') plain += c;
    std::cerr << "tavrel: " << plain << '\n' << std::flush;
}

} // namespace tavrel
