/*
 * Reads the directives of a level script (include lines, #DEFINE and #FIRST_ID lines, #define
 * @plugin lines) into the shared build state from BuildState(). ParseIncludeLine checks an include
 * line and resolves its file in the script folder of the current level-editor folder.
 * ReadIncludeDirectives reads a whole file and passes each line to ParseDefineLine, which adds
 * #DEFINEs to DefineTable under their name plus the source file's name and takes #FIRST_ID values
 * through ParseFirstIdLine. LookupDefine searches by the file in CurrentSourceFile, so that field
 * must name the right file first. Faults become build messages carrying the context's current line
 * number and text.
 */
#include "tavrel/builder/include_directives.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/binary_strings.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/script_lines.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

// Splits at single blanks only, so the line must already be cleaned (tabs are not separators);
// runs of blanks give no empty words, e.g. " #DEFINE  A 5" gives "#DEFINE", "A", "5".
std::vector<std::string> Words(std::string_view cleaned) {
    std::vector<std::string> words;
    size_t from = 0;
    while (from < cleaned.size()) {
        const size_t blank = cleaned.find(' ', from);
        const size_t end = blank == std::string_view::npos ? cleaned.size() : blank;
        if (end > from) words.emplace_back(cleaned.substr(from, end - from));
        // Steps over the blank; at the last word end equals the size, so from passes it and the
        // loop stops.
        from = end + 1;
    }
    return words;
}

// Whether the first character that is not a blank, a tab or a CR LF pair is "#": every
// directive starts so, and most lines of a script do not.
bool StartsWithHash(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') continue;
        // A CR LF pair is skipped as one blank; a lone CR counts as a first character, so that
        // line is no directive.
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
            ++i;
            continue;
        }
        return c == '#';
    }
    return false;
}

// Text before the first blank, trimmed; with no blank, the whole line.
std::string FirstWord(std::string_view cleaned) {
    const size_t blank = cleaned.find(' ');
    return TrimBlanks(cleaned.substr(0, blank));
}

} // namespace

// Anything up to the last '/' is dropped ("inc/a.txt" gives "a.txt"), and "." or ".." become empty
// so callers treat them as no name.
std::string PlainFileName(std::string_view name) {
    std::string file = GetFileName(name);
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    if (file == "." || file == "..") file.clear();
    return file;
}

// The folder setting is trimmed of blanks before "script" is joined to it.
std::string CurrentScriptFolder() {
    return JoinPath(TrimBlanks(State().Settings.CurrentTrleFolder.Value()), "script");
}

// Both outputs are reset first, so a false return without a report leaves error false and
// includePath empty: that is the silent answer for any line that is not an include line.
bool ParseIncludeLine(std::string_view cleanedLine, bool& error, std::string& includePath) {
    includePath.clear();
    error = false;
    if (!StartsWithHash(cleanedLine)) return false;
    const std::vector<std::string> words = Words(cleanedLine);
    // The keyword is compared whole and without regard to case, so "#include" matches and
    // "#INCLUDES" does not.
    if (words.empty() || !platform::EqualsNoCase(TrimBlanks(words[0]), "#INCLUDE")) return false;
    const BuildContext& context = BuildState();
    const auto fail = [&](std::string text) {
        AddBuildMessage(context.CurrentLineNumber, true, text, context.CurrentLineText);
        error = true;
        return false;
    };
    // A bare "#INCLUDE" with no file word is a reported fault (UI text 555), not a silent false.
    if (words.size() < 2) return fail(GetUiText(555));
    long position = 1;
    const std::string name = PlainFileName(ReadQuotedString(words[1], position));
    if (name.empty()) return fail(GetUiText(552));
    // The path is always built in the script folder from the plain name, never from a folder the
    // line gave.
    const std::string path = JoinPath(CurrentScriptFolder(), name);
    // A missing file is reported with its full path; the line is not skipped quietly.
    if (!FileExists(path)) return fail(GetUiText(553, path));
    includePath = path;
    return true;
}

bool IsDefineDirective(std::string_view cleanedLine) {
    if (!StartsWithHash(cleanedLine)) return false;
    if (IsPluginDefineLine(cleanedLine)) return false; // the parser keeps these
    // Only the whole first word counts, so "#DEFINEX" is not a directive.
    const std::string first = FirstWord(cleanedLine);
    return platform::EqualsNoCase(first, "#DEFINE") || platform::EqualsNoCase(first, "#FIRST_ID");
}

bool IsPluginDefineLine(std::string_view line) {
    // The cheap '@' test spares the two case-free searches on most lines; both words may stand
    // anywhere in the line.
    if (line.find('@') == std::string_view::npos) return false;
    return platform::FindNoCase(line, "@plugin") != std::string_view::npos &&
           platform::FindNoCase(line, "#define") != std::string_view::npos;
}

void CloseIncludeFiles() {
    BuildState().Script.IncludeStack.clear();
}

bool ReadIncludeDirectives(std::string_view path, std::string_view command, int32_t& firstId,
                           ScriptFileText* fileRead) {
    firstId = -1;
    if (fileRead) fileRead->Clear();
    BuildContext& context = BuildState();
    if (!FileExists(path)) {
        AddBuildMessage(context.CurrentLineNumber, true, GetUiText(553, path), context.CurrentLineText);
        return false;
    }
    // Within one build a file's #DEFINEs are applied once: reading it again adds nothing.
    const std::string key = platform::FoldCaseText(path);
    const bool cached = std::ranges::find(context.DirectivesRead, key) != context.DirectivesRead.end();
    // Only a plain read uses the cache; with a command the file is read again for its #FIRST_ID
    // lines, and the #DEFINEs it meets then are already in DefineTable (same name and file), so
    // they add nothing.
    if (command.empty() && cached) {
        // Even unread, the file becomes the current source, so LookupDefine afterwards finds its
        // defines.
        context.CurrentSourceFile = std::string(path);
        return true;
    }
    ScriptFileText own;
    ScriptFileText& file = fileRead ? *fileRead : own;
    if (const std::string why = file.Read(path); !why.empty()) {
        AddBuildMessage(context.CurrentLineNumber, true, why, context.CurrentLineText);
        return false;
    }
    const std::vector<std::string_view>& lines = file.Lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line numbers are 1-based; the context is set per line so every message from
        // ParseDefineLine points at this file and line.
        context.CurrentLineNumber = static_cast<int32_t>(i + 1);
        context.CurrentLineText = lines[i];
        context.CurrentSourceFile.assign(path);
        int32_t lineId = -1;
        // The first failing line ends the read, and the file is not marked as read, so a later
        // call reads it again.
        if (!ParseDefineLine(lines[i], command, lineId)) return false;
        // When several #FIRST_ID lines match the command, the last one wins.
        if (!command.empty() && lineId != -1) firstId = lineId;
    }
    if (!cached) context.DirectivesRead.push_back(key);
    return true;
}

bool ParseDefineLine(std::string_view rawLine, std::string_view command, int32_t& firstId) {
    firstId = -1;
    // Lines without a leading '#' and lines with no words are accepted untouched.
    if (!StartsWithHash(rawLine)) return true;
    const std::string cleaned = CleanScriptLine(rawLine, false);
    const std::vector<std::string> words = Words(cleaned);
    if (words.empty()) return true;
    BuildContext& context = BuildState();
    if (platform::EqualsNoCase(words[0], "#DEFINE")) {
        // Exactly a name and a value are needed: "#DEFINE A" or "#DEFINE A 5 6" fail with UI text
        // 558.
        if (words.size() != 3) {
            AddBuildMessage(context.CurrentLineNumber, true, GetUiText(558), rawLine);
            return false;
        }
        // A "#define @plugin" line of this shape is left to ParsePluginDefine.
        if (IsPluginDefineLine(cleaned)) return true;
        context.CurrentLineText = std::string(rawLine);
        bool error = false;
        const int32_t value = ParseNumericArgument(words[2], 4, error, false);
        if (error) return false;
        // The key is the name together with the current source file's name, so one name may carry
        // different values in different files.
        const std::string file = GetFileName(context.CurrentSourceFile);
        for (const DefineEntry& entry : context.DefineTable) {
            if (!platform::EqualsNoCase(entry.Name, words[1]) || !platform::EqualsNoCase(entry.File, file))
                continue;
            // A repeat keeps the first value: with the same value nothing is said; with another, a
            // warning (UI text 565) is given and the line still passes.
            if (entry.Value != value) AddBuildMessage(0, false, GetUiText(565, words[1]), rawLine);
            return true;
        }
        context.DefineTable.push_back({value, words[1], file});
        return true;
    }
    // Without a command #FIRST_ID lines are ignored; a line for another command leaves firstId at
    // -1.
    if (platform::EqualsNoCase(words[0], "#FIRST_ID") && !command.empty()) {
        std::string lineCommand;
        int32_t value = 0;
        if (ParseFirstIdLine(rawLine, lineCommand, value) && platform::EqualsNoCase(lineCommand, command))
            firstId = value;
    }
    return true;
}

// Accepts exactly two words, the second "Command=number" with one '='; command keeps the '=', so
// "Items=100" gives command "Items=" and value 100, and the caller's command must end in "=" to
// match.
bool ParseFirstIdLine(std::string_view rawLine, std::string& command, int32_t& value) {
    const std::string cleaned = CleanScriptLine(rawLine, false);
    if (platform::FindNoCase(cleaned, "#FIRST_ID") == std::string::npos) return false;
    const std::vector<std::string> words = Words(cleaned);
    if (words.size() == 2 && std::ranges::count(words[1], '=') == 1) {
        const size_t equals = words[1].find('=');
        command = words[1].substr(0, equals) + "=";
        bool error = false;
        value = ParseNumericArgument(std::string_view(words[1]).substr(equals + 1), 4, error, false);
        return !error;
    }
    // Any other shape shows an error message box, not a build message; ParseDefineLine then leaves
    // firstId at -1 and still accepts the line.
    platform::Ui().Message(GetUiText(560, rawLine), platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return false;
}

// Gives the first entry matching name and current file; on false, value is left as it was.
bool LookupDefine(std::string_view name, int32_t& value) {
    const BuildContext& context = BuildState();
    const std::string file = GetFileName(context.CurrentSourceFile);
    for (const DefineEntry& entry : context.DefineTable) {
        if (platform::EqualsNoCase(entry.Name, name) && platform::EqualsNoCase(entry.File, file)) {
            value = entry.Value;
            return true;
        }
    }
    return false;
}

bool ParsePluginDefine(std::string_view rawLine, int32_t lineNumber) {
    const std::vector<std::string> words = Words(CleanScriptLine(rawLine, false));
    BuildContext& context = BuildState();
    const auto fail = [&](std::string text) {
        AddBuildMessage(lineNumber, true, text, rawLine);
        return false;
    };
    // The build stops at this line: it must say why.
    if (words.size() != 3 || !platform::EqualsNoCase(words[0], "#define"))
        return fail("ERROR: wrong syntax of a #define @plugin line (right syntax: #define @PluginName Id) "
                    "in line:\r\n" +
                    std::string(rawLine));
    // "#define @plugins clear" empties the table; "clear" after any other name is an error.
    if (platform::EqualsNoCase(words[2], "clear")) {
        if (!platform::EqualsNoCase(words[1], "@plugins"))
            return fail(
                "ERROR: Wrong syntax for clear plugin table. Wating right syntax: #define @plugins clear");
        context.PluginIdTable.clear();
        return true;
    }
    // A second word not starting with "@plugin" ends the line with true and no change.
    if (!platform::StartsWithNoCase(words[1], "@plugin")) return true;
    // The stored name drops the '@': "@PluginX" is kept as "PluginX".
    const std::string name = words[1].substr(1);
    int32_t id = 0;
    const std::string& idText = words[2];
    if (idText.front() == '$') {
        const std::string digits = idText.substr(1);
        if (!IsStrictHexText(digits) || digits.size() > 8)
            return fail("ERROR: not valid hexadecimal number for plugin ID in line:\r\n" +
                        std::string(rawLine));
        const uint32_t bits = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        // Up to four hex digits are read as a signed 16-bit value: "$FFFF" gives -1, while
        // "$0000FFFF" gives 65535.
        id = digits.size() <= 4 ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
    } else {
        char* end = nullptr;
        // The whole text must be a finite decimal number within ±2147483647; it is rounded to an
        // integer, e.g. "12.7" gives 13.
        const double number = std::strtod(idText.c_str(), &end);
        if (end == idText.c_str() || *end != '\0' || !std::isfinite(number) ||
            std::fabs(number) > 2147483647.0)
            return fail("ERROR not numeric value for plugin id in line: \r\n" + std::string(rawLine));
        id = static_cast<int32_t>(std::nearbyint(number));
    }
    // Ids are compared only with entries met before a name match: a name found again takes the new
    // Id after a warning, and that new Id is not checked against the other entries.
    for (PluginIdEntry& entry : context.PluginIdTable) {
        if (platform::EqualsNoCase(entry.Name, name)) {
            AddBuildMessage(
                lineNumber, false,
                "WARNING: same plugin name [" + name +
                    "] had already been defined. Perhaps you forgot a [#define @plugins clear] line to "
                    "clear previous definition",
                rawLine);
            entry.Name = name;
            entry.Id = id;
            return true;
        }
        if (entry.Id == id)
            return fail("ERROR: it has been used twice the same Id for plugin in #define @plugin .. line. "
                        "Perhaps you "
                        "forgot to clear previous #define line with [#define @plugins clear] line");
    }
    context.PluginIdTable.push_back({name, id});
    return true;
}

} // namespace tavrel
