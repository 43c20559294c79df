/*
 * Reads a plug-in's button file into a PluginRecord. ReadPluginButtons resets the record, splits
 * the file into lines and passes each line to ApplyButtonFileLine. That function splits the line
 * on '#' into a tag and its fields and fills in the name, the logo or a button. Every file a line
 * names goes through ResolvePluginFile, which rejects names that lead outside the plug-in folder
 * by their text or through links, and through NamesOneFile, which requires an existing regular
 * file. A bad line is reported in a message and reading goes on.
 */
#include "tavrel/plugins/button_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <filesystem>
#include <system_error>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Each '#' ends a field, so "BUTTON#Run#a.exe" gives three fields and a trailing '#' gives an
// empty last field. A line without '#' is one field.
std::vector<std::string> SplitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t hash = line.find('#', start);
        if (hash == std::string_view::npos) {
            fields.emplace_back(line.substr(start));
            return fields;
        }
        fields.emplace_back(line.substr(start, hash - start));
        start = hash + 1;
    }
}

// A name that stays inside the folder on its own: relative, no drive, no "..".
bool IsLexicallyInside(std::string_view name) {
    // An empty name joins to the folder itself. It passes here, and NamesOneFile rejects it later.
    if (name.empty()) return true;
    if (name.front() == '\\' || name.front() == '/') return false;
    if (name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    // Using <= lets a trailing separator produce a final empty part. start then passes the size
    // and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        // Windows ignores trailing points and blanks of a name, so ".. " is ".." as well.
        std::string part = TrimBlanks(name.substr(start, end - start));
        while (!part.empty() && part.back() == '.' && part != "." && part != "..") part.pop_back();
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

// True when the existing `path` does not lead out of `folder` through a symbolic link.
bool ResolvesInside(std::string_view folder, std::string_view path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves the links of the existing leading part of each path. Any error
    // counts as outside.
    const fs::path base = fs::weakly_canonical(platform::NativePath(folder), error);
    if (error) return false;
    const fs::path target = fs::weakly_canonical(platform::NativePath(path), error);
    if (error) return false;
    const fs::path relative = target.lexically_relative(base);
    // An empty result means the paths share no root, and a first part of ".." means the target
    // leaves the base. The folder itself gives "." and counts as inside.
    return !relative.empty() && *relative.begin() != "..";
}

// A name of the button file must name one file. FileExists also answers for a folder's contents
// (an empty name, a trailing separator) and for wildcards, which would make a button start a
// folder or a pattern.
bool NamesOneFile(const std::string& path) {
    std::error_code error;
    return FileExists(path) && std::filesystem::is_regular_file(platform::NativePath(path), error);
}

} // namespace

std::vector<std::string> SplitIntoLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each of "\r\n", "\r" and "\n" ends a line. Empty lines between breaks are kept, but a final
    // break adds no empty last line: "a\r\n\nb" gives "a", "", "b".
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool ResolvePluginFile(std::string_view folder, std::string_view name, std::string& path) {
    path.clear();
    if (!IsLexicallyInside(name)) return false;
    const std::string joined = JoinPath(folder, name);
    // The link check runs only when the file exists. A missing file passes here and is caught
    // later by NamesOneFile.
    if (FileExists(joined) && !ResolvesInside(folder, joined)) return false;
    path = joined;
    return true;
}

bool ApplyButtonFileLine(std::string_view line, std::string_view folder, PluginRecord& record,
                         std::string& error) {
    error.clear();
    const std::vector<std::string> fields = SplitFields(TrimBlanks(line));
    // A line without '#' yields one field, so blank lines and free text are skipped without an
    // error.
    if (fields.size() < 2) return true;
    const size_t n = fields.size() - 1;
    const std::string& tag = fields[0];

    if (platform::EqualsNoCase(tag, "NAME")) {
        if (n != 1) {
            error = "NAME tag requires only one argument";
            return false;
        }
        record.ShortInfo = fields[1];
        return true;
    }

    if (platform::EqualsNoCase(tag, "LOGO")) {
        if (n != 1) {
            error = "LOGO tag requires only one argument";
            return false;
        }
        std::string path;
        if (!ResolvePluginFile(folder, fields[1], path)) {
            error = "LOGO tag: image " + Quoted(fields[1]) + " is outside the plugin folder";
            return false;
        }
        if (!NamesOneFile(path)) {
            error = "LOGO tag: cann't find image " + Quoted(fields[1]) + " in plugin files";
            return false;
        }
        record.LogoPath = path;
        return true;
    }

    if (platform::EqualsNoCase(tag, "BUTTON")) {
        // n is at least 1 here, since lines with fewer than two fields returned above, so 1 is the
        // only count that is too small.
        if (n == 1) {
            error = "Too few arguments for BUTTON tag (" + std::to_string(n) +
                    "). BUTTON tag requires at least 2 fields";
            return false;
        }
        if (n > 3) {
            error = "Too much arguments for BUTTON tag (" + std::to_string(n) +
                    "). BUTTON tag accepts max 3 fields";
            return false;
        }
        PluginButton button;
        button.Caption = fields[1];
        // Unless the program field is OPEN, it must be a file of the plug-in and the optional
        // third field is its argument. With OPEN, the third field is required and must be a
        // plug-in file, and Program keeps the word OPEN as written.
        if (!platform::EqualsNoCase(fields[2], "OPEN")) {
            if (!ResolvePluginFile(folder, fields[2], button.Program)) {
                error = "File executable " + Quoted(fields[2]) + " is outside the plugin folder";
                return false;
            }
            if (!NamesOneFile(button.Program)) {
                error = "Missing file executable " + Quoted(fields[2]) + " in plugin files";
                return false;
            }
            if (n == 3) button.Argument = fields[3];
        } else {
            if (n == 2) {
                error = "Missing name of file to OPEN";
                return false;
            }
            if (!ResolvePluginFile(folder, fields[3], button.Argument)) {
                error = "File " + Quoted(fields[3]) + " to open is outside the plugin folder";
                return false;
            }
            if (!NamesOneFile(button.Argument)) {
                error = "Missing file " + Quoted(fields[3]) + " to open in plugin files";
                return false;
            }
            button.Program = fields[2];
        }
        record.Buttons.push_back(std::move(button));
        return true;
    }

    // Install actions: the installer's business.
    if (platform::EqualsNoCase(tag, "COPY") || platform::EqualsNoCase(tag, "OBJ_RENAME")) return true;

    error = "Unknown tag: " + tag;
    return false;
}

bool ReadPluginButtons(std::string_view file, std::string_view folder, PluginRecord& record) {
    // The record is reset first, so a reread never keeps buttons from an earlier read. The logo
    // falls back to the default unless a LOGO line names one.
    record.ShortInfo.clear();
    record.LogoPath = DefaultPluginLogoPath();
    record.Buttons.clear();

    // A plug-in whose button file is missing (the user declined one at installation) simply
    // has no buttons.
    if (!FileExists(file)) return true;
    std::string text;
    std::string why;
    if (!platform::ReadFileBytes(file, text, &why)) {
        platform::Ui().Message("Cann't read file: " + std::string(file) + std::string(kCrLf) + why,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        // An unreadable file is reported but still counts as success, leaving the reset record
        // with no buttons.
        return true;
    }
    for (const std::string& line : SplitIntoLines(text)) {
        std::string error;
        // A failing line adds nothing to the record, but the lines before and after it still
        // apply, and the function returns true either way.
        if (ApplyButtonFileLine(line, folder, record, error)) continue;
        platform::Ui().Message("Syntax error in file: " + std::string(file) + std::string(kCrLf) +
                                   "In line: " + line + std::string(kCrLf) + "ERROR: " + error,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
    }
    return true;
}

} // namespace tavrel
