/*
 * Parses a level script and its nested #INCLUDE files into BuildState().Script in two passes:
 * FirstPass reads logical lines file by file, follows #INCLUDE lines through a stack, and sorts
 * each line by the bracketed section it is in. Lines of [Title]/[Level] sections are kept as text
 * for the second pass (EncodeLevels). The lines of [Options], [Language] and the extension
 * sections are applied to the record at once. The first language file is read between the two
 * passes. Errors are reported as build messages, and handler failures are thrown as HandlerFailure
 * and caught in HandleLine.
 */
#include "tavrel/builder/script_parser.h"

#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/command_encoding.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/level_commands.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <memory>

namespace tavrel {

namespace {

// Section numbers are positions in ScriptSectionNames, as kSectionTitle (5) and kSectionLevel (6)
// are. CurrentSection 0 means no header has been met yet.
constexpr int32_t kMaxLanguageFiles = 8;
constexpr int32_t kSectionPcExtensions = 2;
constexpr int32_t kSectionLanguage = 3;
constexpr int32_t kSectionOptions = 4;

// How a section handler failed: the message of a failure that ends the parse.
struct HandlerFailure {
    // Thrown by the [Options], [Language] and extension handlers. HandleLine turns it into one
    // error reported at the physical line where reading stopped.
    std::string Text;
};

// Compared case-insensitively against every key, so "name=" matches a key "Name=".
bool IsLevelCommand(std::string_view command) {
    return std::ranges::any_of(LevelCommandKeys,
                               [&](std::string_view key) { return platform::EqualsNoCase(key, command); });
}

// Holds the open file texts by include depth and the reusable command and argument buffers. Run is
// meant to be called once on a fresh ScriptRecord, as ParseScriptTxt does.
class FirstPass {
  public:
    explicit FirstPass(ScriptRecord& script) : script_(script), commands_(State().NewCommands) {}

    // False after an error, which is reported.
    bool Run(const std::string& mainPath);

  private:
    bool Push(const std::string& path);
    std::string Chain(const std::string& next) const;
    // False after an error. `cleaned` may be moved into the script record.
    bool HandleLine(std::string& cleaned);
    bool HandleLevelLine(std::string& line, const std::string& command, const std::vector<std::string>& args);
    void HandleOptionsLine(std::string& line, const std::string& command,
                           const std::vector<std::string>& args);
    void HandleLanguageLine(const std::string& line, const std::string& command,
                            const std::vector<std::string>& args);
    void HandleExtensionLine(const std::string& line, const std::string& command,
                             const std::vector<std::string>& args);
    // Keeps the three lists of `lines` the same length, so index i of each describes the same kept
    // line.
    void Append(NewCommandLines& lines, std::string&& line) {
        lines.Lines.push_back(std::move(line));
        lines.LineNumbers.push_back(BuildState().CurrentLineNumber);
        lines.FileNames.push_back(SourceName());
    }
    // The name of the current source file, made once for each run of lines of one file.
    const std::string& SourceName() {
        // Compares the full path, so GetFileName runs only when the source file changes. The
        // returned reference is copied by push_back, so later changes to appendedName_ leave kept
        // entries untouched.
        const std::string& source = BuildState().CurrentSourceFile;
        if (source != appendedSource_) {
            appendedSource_ = source;
            appendedName_ = GetFileName(source);
        }
        return appendedName_;
    }
    // Closes the include files on every error, so any caller can return right after it.
    bool Fail(int32_t line, const std::string& text, const std::string& lineText = "") {
        AddBuildMessage(line, true, text, lineText);
        CloseIncludeFiles();
        return false;
    }

    // The open files, innermost last. The texts stay for the next file opened as deep, to be
    // read into the room they have.
    ScriptFileText& OpenFile() {
        // The texts are heap-allocated so that growing files_ never moves a ScriptFileText. Its
        // Lines are views into its Text, and TopFile references must stay valid.
        if (files_.size() == open_) files_.push_back(std::make_unique<ScriptFileText>());
        return *files_[open_++];
    }
    ScriptFileText& TopFile() { return *files_[open_ - 1]; }
    void CloseFile() { --open_; }

    // A command of the table by name, or nullptr.
    const NewCommand* FindCommand(std::string_view name) {
        // A negative index from the memo means the name is not in the table.
        const int32_t index = commands_.IndexOf(name);
        return index < 0 ? nullptr : &State().NewCommands.Commands[static_cast<size_t>(index)];
    }

    ScriptRecord& script_;
    CommandIndexMemo commands_;
    std::string appendedSource_; // the source file SourceName was asked for last, and its name
    std::string appendedName_;
    // The command and arguments of the line being handled, their room used again line by line.
    std::string command_;
    std::vector<std::string> args_;
    std::vector<std::unique_ptr<ScriptFileText>> files_;
    size_t open_ = 0;
};

// For a stack main.txt, a.txt and a next file b.txt this gives "main.txt -> a.txt -> b.txt". It
// uses file names without folders.
std::string FirstPass::Chain(const std::string& next) const {
    std::string chain;
    for (const IncludeEntry& entry : script_.IncludeStack) chain += GetFileName(entry.Path) + " -> ";
    return chain + GetFileName(next);
}

// Returns false after reporting. On success the new file is open and on top of both the file list
// and the include stack.
bool FirstPass::Push(const std::string& path) {
    BuildContext& context = BuildState();
    // Nesting is bounded and a file never includes itself: both would only end in a failure.
    for (const IncludeEntry& entry : script_.IncludeStack) {
        // Paths are compared case-insensitively and as written, so one file named by two different
        // relative paths is not caught here.
        if (platform::EqualsNoCase(entry.Path, path))
            return Fail(context.CurrentLineNumber,
                        "ERROR: #INCLUDE cycle, a file includes itself: " + Chain(path));
    }
    // With kIncludeStackSize 21, the main script plus 20 nested files fit; a 21st nested include
    // fails. That is why the message shows kIncludeStackSize - 1.
    if (static_cast<int32_t>(script_.IncludeStack.size()) >= kIncludeStackSize)
        return Fail(context.CurrentLineNumber, "ERROR: too many nested #INCLUDE files (at most " +
                                                   std::to_string(kIncludeStackSize - 1) +
                                                   " levels): " + Chain(path));
    // Saved before ReadIncludeDirectives and restored after it, so the messages that follow and
    // the line record still point at the #INCLUDE line.
    const int32_t line = context.CurrentLineNumber;
    const std::string lineText = context.CurrentLineText;
    int32_t unused = 0;
    ScriptFileText& file = OpenFile();
    // Reads the directives of the new file. When it reads the text it fills `file`, which then
    // holds the lines.
    if (!ReadIncludeDirectives(path, "", unused, &file)) {
        CloseFile();
        CloseIncludeFiles();
        return false;
    }
    context.CurrentLineNumber = line;
    context.CurrentLineText = lineText;
    AddCompileLogLine("======== Start scanning of #include file: " + GetFileName(path) + "  ==========");
    script_.IncludeStack.push_back({path, 0});
    // The text the directives were read from, or the file read now when they were applied before.
    if (const std::string why = file.Lines.empty() ? file.Read(path) : std::string(); !why.empty()) {
        CloseFile();
        return Fail(line, why, lineText);
    }
    context.CurrentSourceFile = path;
    return true;
}

// The main file is pushed like an include at depth 0. The loop ends when the stack is empty again,
// or at the first error.
bool FirstPass::Run(const std::string& mainPath) {
    BuildContext& context = BuildState();
    script_.IncludeStack.push_back({mainPath, 0});
    if (const std::string why = OpenFile().Read(mainPath); !why.empty()) return Fail(-1, why);
    context.CurrentSourceFile = mainPath;
    bool announce = true;
    std::string raw;
    while (!script_.IncludeStack.empty()) {
        // Taken again on every turn, because Push grows IncludeStack and would leave an older
        // reference dangling. Every path that calls Push continues the loop at once.
        IncludeEntry& top = script_.IncludeStack.back();
        if (announce)
            AddCompileLogLine("------------ PARSING FILE <" + GetFileName(top.Path) + "> ----------");
        announce = false;
        int32_t firstLine = 0;
        // LinesRead in the stack entry is advanced by the reader, so reading resumes in a parent
        // file where it stopped at the #INCLUDE line.
        if (!ReadLogicalLine(TopFile().Lines, top.LinesRead, raw, firstLine)) {
            AddCompileLogLine("------------ END FILE <" + GetFileName(top.Path) + "> ----------");
            script_.IncludeStack.pop_back();
            CloseFile();
            if (script_.IncludeStack.empty()) break;
            context.CurrentSourceFile = script_.IncludeStack.back().Path;
            // Returning to a parent file reapplies that parent's directives, because the included
            // file's directives were read last. The main file is skipped, compared
            // case-insensitively by its name "script.txt" only.
            if (!platform::EqualsNoCase(GetFileName(context.CurrentSourceFile), "script.txt")) {
                int32_t unused = 0;
                if (!ReadIncludeDirectives(context.CurrentSourceFile, "", unused)) {
                    CloseIncludeFiles();
                    return false;
                }
            }
            announce = true;
            continue;
        }
        context.CurrentLineNumber = firstLine;
        context.CurrentLineText = raw;
        std::string cleaned = CleanScriptLine(raw, false);
        bool includeError = false;
        std::string includePath;
        // An #INCLUDE line is handled before any section logic, so includes work in every section
        // and before the first header.
        if (ParseIncludeLine(cleaned, includeError, includePath)) {
            if (!Push(includePath)) return false;
            announce = true;
            continue;
        }
        // A line that looks like an #INCLUDE but is malformed ends the parse; ParseIncludeLine is
        // expected to have reported it.
        if (includeError) {
            CloseIncludeFiles();
            return false;
        }
        if (!HandleLine(cleaned)) return false;
    }
    return true;
}

bool FirstPass::HandleLine(std::string& cleaned) {
    BuildContext& context = BuildState();
    // #define directives were already taken in by ReadIncludeDirectives, so here they are only
    // skipped.
    if (cleaned.empty() || IsDefineDirective(cleaned)) return true;
    // Every section name is in brackets.
    for (int32_t section = 1;
         cleaned.front() == '[' && section < static_cast<int32_t>(ScriptSectionNames.size()); ++section) {
        // Section 0 is never matched because the loop starts at 1. A bracketed line that names no
        // section falls through and is handled as a command line of the current section.
        if (!platform::EqualsNoCase(cleaned, ScriptSectionNames[static_cast<size_t>(section)])) continue;
        script_.CurrentSection = section;
        if (section == kSectionTitle || section == kSectionLevel) {
            // Sections of a script tend to be alike: room for as many lines as the section
            // before had spares the copies of lists that grow line by line.
            const size_t expected =
                script_.SectionLines.empty() ? 0 : script_.SectionLines.back().Lines.size();
            // A [Title] ignored through Title=DISABLED still gets a SectionLines entry but no
            // LevelRecord, so SectionLines and Levels can differ in length.
            NewCommandLines& lines = script_.SectionLines.emplace_back();
            lines.Lines.reserve(expected);
            lines.LineNumbers.reserve(expected);
            lines.FileNames.reserve(expected);
            if (section == kSectionTitle && script_.IgnoreTitle) {
                AddCompileLogLine("\tIgnore Title section");
            } else {
                LevelRecord level;
                level.Kind = section;
                script_.Levels.push_back(std::move(level));
            }
        }
        return true;
    }
    // Every line of an ignored [Title] is dropped, including new commands.
    if (script_.CurrentSection == kSectionTitle && script_.IgnoreTitle) return true;
    // Lines before the first section header only cause a message that does not end the parse, with
    // the line number in the text.
    if (script_.CurrentSection == 0) {
        AddBuildMessage(context.CurrentLineNumber, false,
                        GetUiText(271, std::to_string(context.CurrentLineNumber)) + cleaned, "");
        return true;
    }
    std::string& line = cleaned;
    std::string& command = command_;
    std::vector<std::string>& args = args_;
    // A plugin define line is treated as a command "#define" without arguments. HandleLevelLine
    // then looks it up as "triggergroup=".
    if (IsPluginDefineLine(cleaned)) {
        command = "#define";
        args.clear();
    } else {
        SplitCommandLine(line, command, args);
        if (command.empty()) return Fail(context.CurrentLineNumber, GetUiText(272), line);
    }
    // HandleLevelLine reports its own errors and returns; the other three handlers throw.
    try {
        switch (script_.CurrentSection) {
        case kSectionTitle:
        case kSectionLevel:
            return HandleLevelLine(line, command, args);
        case kSectionOptions:
            HandleOptionsLine(line, command, args);
            break;
        case kSectionLanguage:
            HandleLanguageLine(line, command, args);
            break;
        default:
            HandleExtensionLine(line, command, args);
            break;
        }
    } catch (const HandlerFailure& failure) {
        // Reported where the reading stopped: the last physical line of a continued line.
        Fail(script_.IncludeStack.back().LinesRead, failure.Text, "");
        AddCompileLogLine("FAILED loading script.txt");
        return false;
    }
    return true;
}

bool FirstPass::HandleLevelLine(std::string& line, const std::string& command,
                                const std::vector<std::string>& args) {
    BuildContext& context = BuildState();
    if (IsLevelCommand(command)) {
        // Arguments are separate strings in args_, so reading args[0] after moving `line` away is
        // sound.
        if (script_.Levels.empty()) return true; // only an ignored [Title] has no record
        LevelRecord& level = script_.Levels.back();
        level.Lines.push_back(std::move(line));
        level.LineNumbers.push_back(context.CurrentLineNumber);
        level.SourceFiles.push_back(SourceName());
        if (platform::EqualsNoCase(command, "Name=") && !args.empty()) level.Name = args[0];
        return true;
    }
    // The messages still name the command as written, e.g. "#define", not the looked-up key.
    const std::string lookup = command == "#define" ? "triggergroup=" : command;
    const NewCommand* found = FindCommand(lookup);
    if (found == nullptr) return Fail(context.CurrentLineNumber, GetUiText(273, command) + line, "");
    if (found->OptionsOnly) return Fail(context.CurrentLineNumber, GetUiText(274, command), line);
    // Code 41 is only accepted in the [Title] section.
    if (found->Code == 41 && script_.CurrentSection != kSectionTitle)
        return Fail(context.CurrentLineNumber, GetUiText(576, command), line);
    // Goes to the entry made by the latest [Title]/[Level] header, which exists because
    // CurrentSection is one of them.
    Append(script_.SectionLines.back(), std::move(line));
    return true;
}

void FirstPass::HandleOptionsLine(std::string& line, const std::string& command,
                                  const std::vector<std::string>& args) {
    static constexpr std::array<std::pair<std::string_view, int32_t>, 5> kSwitches = {{
        {"LoadSave=", kOptionLoadSave},
        {"Title=", kOptionTitle},
        {"PlayAnyLevel=", kOptionPlayAnyLevel},
        {"FlyCheat=", kOptionFlyCheat},
        {"DemoDisc=", kOptionDemoDisc},
    }};
    // The error flag is checked only after the flag bit and IgnoreTitle have been set from the
    // parsed value.
    bool error = false;
    for (const auto& [name, bit] : kSwitches) {
        if (!platform::EqualsNoCase(command, name)) continue;
        const bool enabled = ParseEnabledDisabled(args, error);
        if (enabled) script_.OptionFlags |= bit;
        // Title=DISABLED makes every later [Title] section be skipped; a [Title] met before this
        // line has already been recorded.
        if (bit == kOptionTitle && !enabled) script_.IgnoreTitle = true;
        if (error) throw HandlerFailure{GetUiText(285) + line};
        return;
    }
    if (platform::EqualsNoCase(command, "InputTimeOut=") || platform::EqualsNoCase(command, "Security=")) {
        const bool timeout = platform::EqualsNoCase(command, "InputTimeOut=");
        // InputTimeOut takes any 32-bit value (width 4); Security must fit one byte (width 1).
        const int32_t value = ParseArgumentAt(args, 0, timeout ? 4 : 1, error, false);
        (timeout ? script_.InputTimeOut : script_.Security) = value;
        if (error) throw HandlerFailure{GetUiText(285) + line};
        return;
    }
    const NewCommand* found = FindCommand(command);
    // Any other options command must be a new command of the table marked OptionsOnly. It is kept
    // with its line number and file for later encoding.
    if (found == nullptr) throw HandlerFailure{GetUiText(283) + line};
    if (!found->OptionsOnly) throw HandlerFailure{GetUiText(284, command) + line};
    Append(script_.OptionsLines, std::move(line));
}

void FirstPass::HandleLanguageLine(const std::string& line, const std::string& command,
                                   const std::vector<std::string>& args) {
    if (!platform::EqualsNoCase(command, "File=")) throw HandlerFailure{GetUiText(279) + line};
    if (args.size() != 2) throw HandlerFailure{GetUiText(280) + line};
    bool error = false;
    const int32_t number = ParseArgumentAt(args, 0, 4, error, false);
    // Language files must be numbered in order from 0: the third File= line must carry 2. A File=
    // line that fails to parse does not reach the error check below if this comparison fails
    // first.
    if (number != static_cast<int32_t>(script_.LanguageFiles.size()))
        throw HandlerFailure{GetUiText(281) + line};
    if (!platform::EqualsNoCase(GetExtension(args[1]), ".txt")) throw HandlerFailure{GetUiText(282) + line};
    script_.LanguageFiles.push_back(args[1]);
    if (error) throw HandlerFailure{GetUiText(286) + line};
    // The file is counted before this check, so the ninth File= line is the one refused.
    if (static_cast<int32_t>(script_.LanguageFiles.size()) > kMaxLanguageFiles)
        throw HandlerFailure{GetUiText(278)};
}

void FirstPass::HandleExtensionLine(const std::string& line, const std::string& command,
                                    const std::vector<std::string>& args) {
    const bool pc = script_.CurrentSection == kSectionPcExtensions;
    // Stays at size() when no key matches; a match sets it to the key's position, and the same
    // slot is used for PC and PSX.
    size_t slot = ExtensionCommandKeys.size();
    for (size_t i = 0; i < ExtensionCommandKeys.size(); ++i)
        if (platform::EqualsNoCase(ExtensionCommandKeys[i], command)) slot = i;
    if (slot == ExtensionCommandKeys.size())
        throw HandlerFailure{
            GetUiText(277, command, ScriptSectionNames[static_cast<size_t>(script_.CurrentSection)]) + line};
    if (args.size() != 1) throw HandlerFailure{GetUiText(276, command) + line};
    std::string& target = pc ? script_.PcExtensions[slot] : script_.PsxExtensions[slot];
    int32_t& count = pc ? script_.PcExtensionCount : script_.PsxExtensionCount;
    // A repeated command only warns: the count is not raised again and the later argument replaces
    // the earlier one.
    if (!target.empty())
        AddBuildMessage(BuildState().CurrentLineNumber, false, GetUiText(pc ? 275 : 288, command), "");
    else
        ++count;
    target = args[0];
}

} // namespace

// Runs all of a parse. Each failure reports a message and returns false, and the state reset here
// lets a later parse start clean.
bool ParseScriptTxt(std::string_view pathView) {
    const std::string path(pathView);
    BuildContext& context = BuildState();
    if (!FileExists(path)) {
        AddBuildMessage(-1, true, "ERROR: Cann't find script.txt in: " + path, "");
        return false;
    }
    context.CurrentLineNumber = 0;
    context.CurrentSourceFile = path;
    // Defines, the record of files whose directives were read, and the symbol index are cleared,
    // so nothing from an earlier build leaks into the name look-ups.
    context.DefineTable.clear();
    context.DirectivesRead.clear();
    InvalidateSymbolIndex();
    int32_t unused = 0;
    // The main file's directives are read before the first pass, so its #DEFINE names are known
    // before any of its lines are handled.
    if (!ReadIncludeDirectives(path, "", unused)) return false;

    ScriptRecord& script = context.Script;
    script = ScriptRecord{};
    FirstPass first(script);
    if (!first.Run(path)) return false;

    // Three extensions per platform are expected. Another count only warns, including 0 when a
    // section is missing.
    if (script.PcExtensionCount != 3)
        AddBuildMessage(-1, false,
                        "WARNING: unexpected number of extensions in [PCExtensions] section: " +
                            std::to_string(script.PcExtensionCount),
                        "");
    if (script.PsxExtensionCount != 3)
        AddBuildMessage(-1, false,
                        "WARNING: unexpected number of extensions in [PSXExtensions] section: " +
                            std::to_string(script.PsxExtensionCount),
                        "");
    CloseIncludeFiles();
    context.CurrentLineNumber = -1;
    if (script.LanguageFiles.empty()) {
        AddBuildMessage(-1, true, "ERROR: no language file in [Language] section", "");
        return false;
    }
    // Only the first language file is read here, from the script's own folder, so the second pass
    // can resolve string references.
    if (!ReadLanguageTxt(JoinPath(GetFileFolder(path), LanguageFileName(script.LanguageFiles.front()))))
        return false;

    if (!EncodeLevels(script)) return false;
    context.CurrentLineNumber = -1;
    AddCompileLogLine("Scanning SCRIPT.TXT completed: OK");
    return true;
}

std::string LanguageFileName(std::string_view name) {
    return PlainFileName(name);
}

// Scans the raw text line by line without sections, includes or the parser's state. A "File=" line
// in any section counts, as long as it splits into exactly two comma-separated parts.
bool ListLanguagePaths(std::string_view scriptPath, std::vector<std::string>& paths,
                       std::vector<std::string>& refused, std::string* problem) {
    paths.clear();
    refused.clear();
    if (problem) problem->clear();
    const FileRead read = ReadFileOrProblem(scriptPath);
    if (read.Failed() && problem) *problem = read.Refusal(scriptPath);
    if (read.Missing || read.Failed()) return false;
    const std::string folder = GetFileFolder(scriptPath);
    const std::string& text = read.Bytes;
    // 1-based; the loop relies on ReadLineAt moving `position` past the line it returns, which
    // also holds for the lines skipped by `continue`.
    long position = 1;
    while (position <= static_cast<long>(text.size())) {
        const std::string line = ReadLineAt(text, position);
        // A case-insensitive search, done before the dearer cleaning and splitting on every line.
        if (platform::FindNoCase(line, "File=") == std::string::npos) continue;
        const std::string cleaned = CleanScriptLine(line, false);
        const std::vector<std::string_view> parts = SplitText(cleaned, ',');
        if (parts.size() != 2) continue;
        const std::string name = TrimBlanks(parts[1]);
        // Refused names are still collected and the scan goes on; the result stays true.
        if (!IsPlainFileName(name)) {
            refused.push_back(name);
            continue;
        }
        const std::string path = JoinPath(folder, name);
        // Names of files that do not exist are dropped silently, neither listed nor refused.
        if (FileExists(path)) paths.push_back(path);
    }
    return true;
}

} // namespace tavrel
