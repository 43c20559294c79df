#pragma once
// The script builder's module-level state: the build messages, the build log text, the line
// being read and the parser's tables. One object for the whole program, reachable like State(),
// so that tests can start every build from a fresh one.
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/script_record.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One error or warning of a build.
struct BuildMessage {
    int32_t Line = -1;      // -1 or 0: no line
    bool IsError = false;   // true error, false warning
    std::string Text;       // as shown to the user
    std::string LineText;   // the offending line, used to find it when Line is not positive
    std::string SourceFile; // full path of the file being read when the message was added
};

// Where the build log lines go while a log window is open (Dialog_Compila registers itself).
class BuildLogView {
  public:
    virtual ~BuildLogView() = default;
    // Adds the line as the new last entry, or replaces the last entry; then shows the last one.
    virtual void AddLogLine(std::string_view text, bool replaceLast) = 0;
};

struct BuildContext {
    std::vector<BuildMessage> BuildMessageList; // emptied by the callers of a build only
    int32_t MessageCursor = 0;                  // next message that Show Errors displays
    std::string BuildLogText;                   // every log line since the build began, CR LF each
    bool EscPressed = false;                    // set by the build log window on Esc
    bool BuildCompleted = false;                // the last build ran to its end
    bool BuildInternalError = false;            // the last build was stopped by an internal error

    int32_t CurrentLineNumber = -1; // -1: no line
    std::string CurrentLineText;
    std::string CurrentSourceFile;
    int32_t LastConstantPluginId = 0;

    BuildLogView* LogView = nullptr; // the open build log window, if any

    // The writers of script.dat and of the language .dat files; a build stops before them when
    // they are not installed.
    std::function<bool(const std::string& scriptDatPath)> WriteScriptDat;
    std::function<bool(const std::string& languageDatPath)> WriteLanguageDat;
    // The text of the selected entry of the main-language list of the Strings tab; "" for none.
    std::string SelectedMainLanguage;
    LanguageFile CurrentLanguage; // the language file read last (build, Strings tab, conversion)

    ScriptRecord Script;
    std::vector<DefineEntry> DefineTable;
    std::vector<PluginIdEntry> PluginIdTable;
    // Files whose directives were applied in this build (folded paths): they are not read again.
    std::vector<std::string> DirectivesRead;
};

// The builder state of the running program.
BuildContext& BuildState();

// Gives a block of code (a test) its own fresh builder state and puts the previous one back.
class BuildContextScope {
  public:
    BuildContextScope();
    ~BuildContextScope();
    BuildContextScope(const BuildContextScope&) = delete;
    BuildContextScope& operator=(const BuildContextScope&) = delete;
    BuildContext& context() { return *own_; }

  private:
    BuildContext* own_; // owned
    BuildContext* previous_;
};

// Appends one message to BuildMessageList, with the current source file, and logs its text.
void AddBuildMessage(int32_t line, bool isError, std::string_view text, std::string_view lineText);

// Appends a line to BuildLogText, to the compiler log with "-Log", and to the open build log
// window (as a new last line, or in place of the last one).
void AddCompileLogLine(std::string_view text, bool replaceLast = false);

// Diagnostic texts of the encoders; they are not kept anywhere.
void TraceLine(std::string_view text);

} // namespace tavrel
