/*
 * Checks plug-in names and fills the table of State() with one PluginRecord per plug-in.
 * LoadPluginTable empties the table and loads each "plugin*.btn" file of the program folder
 * through LoadPluginRecord. LoadPluginRecord checks the name, makes the plug-in folder when
 * missing, and reads the button file and the long information. InstallPluginTableHooks hands these
 * same operations to start-up as callbacks.
 */
#include "tavrel/plugins/plugin_table.h"

#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/startup_hooks.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_door.h"

#include <algorithm>

namespace tavrel {

namespace {

constexpr size_t kMaxPluginNameLength = 100;

} // namespace

bool IsPluginNameChar(unsigned char c) {
    // Covers plain ASCII letters and digits; blanks, control characters and other punctuation fall
    // through to the last test and are refused.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    if (c == '_' || c == '-' || c == '.') return true;
    // Accented letters of Windows-1252 (the multiplication and division signs are not letters).
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

std::string DefaultPluginLogoPath() {
    return JoinPath(platform::ProgramFolder(), kDefaultPluginLogoName);
}

std::string CheckPluginName(std::string_view name) {
    // The rules are checked in order, so the reason given is that of the first rule broken. The
    // length counts bytes.
    if (name.empty()) return "the name is empty";
    if (name.size() > kMaxPluginNameLength)
        return "the name is longer than " + std::to_string(kMaxPluginNameLength) + " characters";
    if (name.front() == '.' || name.back() == '.') return "the name cann't begin or end with a point";
    for (const char c : name)
        if (!IsPluginNameChar(static_cast<unsigned char>(c)))
            return "the name can hold only letters, digits, \"_\", \"-\" and \".\"";
    return {};
}

bool LoadPluginRecord(std::string_view name) {
    const std::string refused = CheckPluginName(name);
    // A refused name is written to the program log and shown to the user, and the table is left as
    // it was.
    if (!refused.empty()) {
        const std::string text = "Plugin not loaded: " + std::string(name) + "\r\n" + "ERROR: " + refused;
        WriteProgramLog(text);
        platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    const std::string program = platform::ProgramFolder();
    const std::string folder = JoinPath(program, name);
    const std::string buttonFile = JoinPath(program, std::string(name) + ".btn");

    MakeMissingPluginFolder(folder, buttonFile);

    PluginRecord record;
    record.Name = std::string(name);
    record.LogoPath = DefaultPluginLogoPath();
    record.Folder = folder;
    ReadPluginButtons(buttonFile, folder, record);
    record.LongInfo = ReadWholeFile(JoinPath(folder, std::string(name) + ".txt"));
    // An update loads the record of a plug-in listed already: it takes the old record's place, so
    // that the plug-in is listed once and keeps its index.
    std::vector<PluginRecord>& records = State().Plugins.Table.Records;
    const auto same = std::find_if(records.begin(), records.end(), [name](const PluginRecord& listed) {
        return platform::EqualsNoCase(listed.Name, name);
    });
    if (same != records.end())
        *same = std::move(record);
    else
        records.push_back(std::move(record));
    return true;
}

void LoadPluginTable(const StepFn& step) {
    long count = 0;
    // `count` receives the number of files found. The progress text goes out only when there is at
    // least one file and `step` is set.
    const PathList files = ListFiles(platform::ProgramFolder(), "plugin*.btn", count);
    if (count > 0 && step) step("Loading plugins in progress...");
    // The table is emptied even when no file is found. Each record's name is the file name without
    // its extension: "plugin_x.btn" loads "plugin_x".
    State().Plugins.Table.Records.clear();
    // A name that CheckPluginName refuses shows its message and is skipped; the remaining files
    // still load.
    for (const std::string& file : files) LoadPluginRecord(GetBareFileName(GetFileName(file)));
}

void InstallPluginTableHooks(StartupHooks& hooks) {
    // The hooks capture nothing and reach the table through State() each time they run.
    hooks.ClearPluginTable = [] { State().Plugins.Table.Records.clear(); };
    hooks.LoadPluginRecord = [](const std::string& bareName) { LoadPluginRecord(bareName); };
    hooks.PluginNames = [] {
        std::vector<std::string> names;
        for (const PluginRecord& record : State().Plugins.Table.Records) names.push_back(record.Name);
        return names;
    };
}

} // namespace tavrel
