#pragma once
// Tavrel's logs: the program log log.txt in the program folder, and, in a command-line build
// with "-Log", the build log LastCompilerLog.txt in the current level-editor folder, which also
// receives every program-log line and the texts of the logged message boxes.
// Each line is appended with a write of its own, so a log is complete up to its last line even
// when the program ends abruptly; only the lines of a build (CompilerLogBurst) are gathered and
// written in blocks. A line that cannot be written is dropped: a log never ends the program.
#include "platform/ui_services.h"

#include <string>
#include <string_view>

namespace tavrel {

inline constexpr std::string_view kProgramLogName = "log.txt";
inline constexpr std::string_view kCompilerLogName = "LastCompilerLog.txt";

// The program log of the program folder.
std::string ProgramLogPath();
// The build log of the current level-editor folder; "" when no folder is set.
std::string CompilerLogPath();

// Appends the text to log.txt as one line, starting in column 15, then echoes it (without the
// indent) to the build log when "-Log" is in force. False when the program log could not be
// written.
bool WriteProgramLog(std::string_view text);
// With "-Log", appends the text as one line to the build log; otherwise does nothing. False when
// a line was due and could not be written.
bool AppendCompilerLog(std::string_view text);
// While one lives, the build log is taken to stay where it is: a build writes its many lines
// without asking before each one whether the file was deleted or replaced meanwhile, and gathers
// them to write them in large blocks. The last one to end writes what is gathered.
class CompilerLogBurst {
  public:
    CompilerLogBurst();
    ~CompilerLogBurst();
    CompilerLogBurst(const CompilerLogBurst&) = delete;
    CompilerLogBurst& operator=(const CompilerLogBurst&) = delete;
};
// Writes the build-log lines gathered so far.
void FlushCompilerLog();
// Deletes the build log of the current level-editor folder; a failure is reported and retried
// once.
void DeleteCompilerLog();
// A message box whose text also goes to the build log with "-Log"; with "-NoMsgBox" nothing is
// shown, so a command-line build never waits for a click. The button pressed is not reported.
void ShowLoggedMessage(std::string_view text, platform::MsgButtons buttons = platform::MsgButtons::Ok,
                       platform::MsgIcon icon = platform::MsgIcon::None);

// A message of a run without message boxes (-NoMsgBox): into the program log (and the build log
// with "-Log") and onto standard error, where whoever started the run sees it.
void ReportUnattended(std::string_view text);
// The same for a text that is in the build log already: the program log and standard error.
void EchoUnattended(std::string_view text);

} // namespace tavrel
