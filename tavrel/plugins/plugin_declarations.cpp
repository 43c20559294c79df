#include "tavrel/plugins/plugin_declarations.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// The game language files, in the order they get their entries.
constexpr std::array<std::string_view, 5> kLanguageFiles = {"english.txt", "italian.txt", "german.txt",
                                                            "french.txt", "spanish.txt"};

std::vector<std::string> SplitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

void ShowOk(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::None);
}

bool IdInUse(const PluginDeclarations& declarations, int32_t id) {
    const auto uses = [id](const PluginDeclaration& entry) { return entry.Id == id; };
    return std::ranges::any_of(declarations.Entries, uses) ||
           std::ranges::any_of(declarations.Reserved, uses);
}

// True when the "[ExtraQV]" section (from `sectionStart` to the end) lists `name` already.
bool SectionListsName(std::string_view text, size_t sectionStart, std::string_view name) {
    for (const std::string& line : SplitIntoLines(text.substr(sectionStart))) {
        const std::vector<std::string> parts = SplitAt(line, ':');
        if (parts.size() == 2 && platform::EqualsNoCase(TrimBlanks(parts[1]), name)) return true;
    }
    return false;
}

// The number of a new entry: one past the number before the file's last ":" when that line
// starts with a number, else the fallback + 150.
int32_t NextEntryNumber(std::string_view text, int32_t fallback) {
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const size_t lineEnd = text.find_last_of("\r\n", colon);
        const size_t start = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
        int32_t number = 0;
        if (ParseDecimalText(text.substr(start, colon - start), number)) return number + 1;
    }
    return fallback + 150;
}

// Changes the text of `path` once its save holds the file's lock, so that a change another program
// saves meanwhile stays: `edit` gets the text as the file holds it and gives the new one, or false
// to leave the file as it is. `unread` tells a file that could not be read from one not written.
platform::SaveResult
EditUnderLock(const std::string& path,
              const std::function<bool(const std::string& text, std::string& updated)>& edit,
              std::string& why, bool& unread) {
    unread = false;
    return platform::WriteFileDecided(
        path,
        [&](const platform::LockedFile& file, std::string& updated, std::string* error) {
            std::string text;
            if (!file.Read(text, error)) {
                unread = true;
                return false;
            }
            return edit(text, updated);
        },
        &why);
}

// Adds the plug-in's entry to the "[ExtraQV]" section of every game language file of the
// script folder that lacks it. A file is read whole and changed once its save holds its lock, so that
// a change another program saves meanwhile stays.
void AddLanguageEntries(std::string_view scriptFolder, std::string_view name, int32_t fallback) {
    std::optional<int32_t> entryNumber; // worked out once, at the first file that needs it
    for (const std::string_view fileName : kLanguageFiles) {
        const std::string path = JoinPath(scriptFolder, fileName);
        if (!FileExists(path)) continue;
        bool unread = false;
        std::string why;
        const platform::SaveResult result = EditUnderLock(
            path,
            [&](const std::string& text, std::string& updated) {
                const size_t section = platform::FindNoCase(text, "[ExtraQV]");
                if (section != std::string::npos) {
                    if (SectionListsName(text, section, name)) return false;
                    if (!entryNumber) entryNumber = NextEntryNumber(text, fallback);
                    updated = text + std::string(kCrLf) + std::to_string(*entryNumber) + ": " +
                              std::string(name) + std::string(kCrLf);
                } else {
                    updated = text + std::string(kCrLf) + "[ExtraQV]" + std::string(kCrLf) +
                              "1: " + std::string(name) + std::string(kCrLf);
                }
                return true;
            },
            why, unread);
        if (unread)
            ShowOk("Cann't read file: " + path + std::string(kCrLf) + why);
        else if (result == platform::SaveResult::Failed)
            ShowOk("Cann't save file: " + path + std::string(kCrLf) + why);
    }
}

} // namespace

std::string LevelScriptPath() {
    const std::string trle = State().Settings.CurrentTrleFolder.Value();
    if (trle.empty()) return {};
    return JoinPath(JoinPath(trle, "script"), "script.txt");
}

DeclarationLine ParseDeclarationLine(std::string_view line, PluginDeclaration& declaration,
                                     std::string& error) {
    error.clear();
    const std::string cleaned = CleanScriptLine(line, false);
    const std::vector<std::string> parts = SplitAt(cleaned, '=');
    // The key must stand right before "=": "Plugin =" is no declaration.
    if (parts.size() != 2 || !platform::EqualsNoCase(parts[0], "Plugin")) return DeclarationLine::Other;

    const std::vector<std::string> fields = SplitAt(parts[1], ',');
    if (fields.size() < 3) {
        error = "Syntax error in line: " + std::string(kCrLf) + std::string(line);
        return DeclarationLine::Faulty;
    }
    int32_t id = 0;
    if (!ParseNumberText(TrimBlanks(fields[0]), id)) {
        error = "Syntax error in line: " + std::string(kCrLf) + std::string(line) + std::string(kCrLf) +
                "Cann't get the pluginId value in first field";
        return DeclarationLine::Faulty;
    }
    std::string name = TrimBlanks(fields[1]);
    if (!platform::StartsWithNoCase(name, "Plugin")) {
        error =
            "Syntax error: plugin name is non standard in line: " + std::string(kCrLf) + std::string(line);
        return DeclarationLine::Faulty;
    }
    declaration.Name = std::move(name);
    declaration.Id = id;
    return DeclarationLine::Declaration;
}

void ReadPluginDeclarations(DeclarationSource source, std::string_view editorText) {
    PluginDeclarations& declarations = State().Plugins.Declarations;
    declarations.Entries.clear();
    declarations.Reserved.clear();

    std::string text;
    if (source == DeclarationSource::ScriptFile) {
        const std::string path = LevelScriptPath();
        if (path.empty() || !FileExists(path)) {
            // A folder that cannot be read hides its files: that is said with the system's reason.
            bool missing = true;
            const std::string problem = path.empty() ? std::string() : FileReadProblem(path, missing);
            if (!missing)
                ShowOk("Error: cann't read file: " + path + std::string(kCrLf) + problem);
            else
                ShowOk("Error: cann't find script.txt file in folder: " + GetFileFolder(path));
            return;
        }
        std::string why;
        if (!platform::ReadFileBytes(path, text, &why)) {
            ShowOk("Error: cann't read file: " + path + std::string(kCrLf) + why);
            return;
        }
    } else {
        // The edited text is kept where other readers of the last script look for it.
        const std::string temp = JoinPath(platform::ProgramFolder(), kTempLastScriptName);
        if (!WriteTextFile(temp, editorText)) WriteProgramLog("Cann't write file: " + temp);
        text = std::string(editorText);
    }

    for (const std::string& line : SplitIntoLines(text)) {
        PluginDeclaration declaration;
        std::string error;
        switch (ParseDeclarationLine(line, declaration, error)) {
        case DeclarationLine::Declaration:
            declarations.Entries.push_back(std::move(declaration));
            break;
        case DeclarationLine::Faulty:
            ShowOk(error);
            break;
        case DeclarationLine::Other:
            break;
        }
    }
}

int32_t GetPluginId(std::string_view name, int32_t fallback) {
    PluginDeclarations& declarations = State().Plugins.Declarations;
    for (const PluginDeclaration& entry : declarations.Entries)
        if (platform::EqualsNoCase(entry.Name, name)) return entry.Id;
    for (const PluginDeclaration& entry : declarations.Reserved)
        if (platform::EqualsNoCase(entry.Name, name)) return entry.Id;

    const std::string path = LevelScriptPath();
    if (path.empty() || !FileExists(path)) {
        ShowOk("Cann't locate script.txt file: " + path);
        return fallback;
    }
    // The name goes into a script line and the language files: only a plain name may.
    const std::string refused = CheckPluginName(name);
    if (!refused.empty()) {
        ShowOk("Cann't declare the plugin " + std::string(name) + " in script.txt" + std::string(kCrLf) +
               "ERROR: " + refused);
        return fallback;
    }
    int32_t id = 1;
    while (IdInUse(declarations, id)) ++id;

    // The script is read and changed once its save holds its lock, so that a change another program
    // saves meanwhile stays.
    bool unread = false;
    bool inserted = false;
    std::string why;
    const platform::SaveResult result = EditUnderLock(
        path,
        [&](const std::string& text, std::string& updated) {
            updated.clear();
            updated.reserve(text.size() + 64);
            inserted = false;
            for (const std::string& line : SplitIntoLines(text)) {
                updated += line;
                updated += kCrLf;
                if (!inserted &&
                    platform::FindNoCase(CleanScriptLine(line, false), "[Options]") != std::string::npos) {
                    updated += "Plugin=\t" + std::to_string(id) + ", " + std::string(name) + ", IGNORE" +
                               std::string(kCrLf);
                    inserted = true;
                }
            }
            return true;
        },
        why, unread);
    if (unread) {
        ShowOk("Cann't read script.txt file: " + path + std::string(kCrLf) + why);
        return fallback;
    }
    if (result != platform::SaveResult::Written) {
        ShowOk("Cann't save script.txt file: " + path + std::string(kCrLf) + why);
        declarations.Reserved.push_back({std::string(name), id});
        return id;
    }
    if (!inserted) {
        declarations.Reserved.push_back({std::string(name), id});
        return id;
    }
    declarations.Entries.push_back({std::string(name), id});
    AddLanguageEntries(GetFileFolder(path), name, fallback);
    return id;
}

} // namespace tavrel
