#include "tavrel/plugins/plugin_uninstall.h"

#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/slot_rename.h"

#include <vector>

namespace tavrel {

namespace {

std::string TrleFolder() {
    return TrimBlanks(State().Settings.CurrentTrleFolder.Value());
}

// The lines of a text file as a line reader gives them: CR LF or LF ends a line, and a final
// line break opens no further line.
std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void UndoCopy(const std::vector<std::string_view>& fields, std::string_view pluginFolder) {
    const std::string file(fields[1]);
    const std::string folder = ExpandTrleMarker(fields[2]);
    // The log is a file like any other: it may only name places an installation may write to.
    if (!IsPlainFileName(file) || !IsAllowedCopyFolder(folder)) return;
    const std::string target = JoinPath(folder, file);
    RemoveFile(target);
    const std::string backup = JoinPath(pluginFolder, std::string(kBackupPrefix) + GetFileName(target));
    if (FileExists(backup)) CopyFileOverwrite(backup, target);
}

void UndoRename(const std::vector<std::string_view>& fields) {
    int32_t slot = 0;
    if (!ParseSlotNumber(fields[1], slot)) return;
    RenameObjectSlot(slot, fields[2]); // shows its own failure
}

} // namespace

void UndoInstallationLog(std::string_view logText, std::string_view pluginFolder) {
    for (const std::string_view read : TextLines(logText)) {
        const std::string line = TrimBlanks(read);
        const std::vector<std::string_view> fields = SplitText(line, '#');
        if (fields.size() < 3) continue;
        if (platform::EqualsNoCase(fields[0], "COPY"))
            UndoCopy(fields, pluginFolder);
        else if (platform::EqualsNoCase(fields[0], "OBJ_RENAME"))
            UndoRename(fields);
    }
}

void RemovePluginFiles(std::string_view name) {
    const std::string program = platform::ProgramFolder();
    const std::string trle = TrleFolder();
    const std::string n(name);
    for (const char* extension : {".script", ".btn", ".ocb"}) RemoveFile(JoinPath(program, n + extension));
    if (!trle.empty()) {
        RemoveFile(JoinPath(trle, n + ".dll"));
        RemoveFile(JoinPath(trle, n + ".trg"));
        RemoveFile(JoinPath(trle, n + "_warm_up_log.txt"));
        RemoveFile(JoinPath(JoinPath(trle, "TEMP_LOGs"), n + "_warm_up_log.txt"));
    }

    const std::string folder = JoinPath(program, n);
    const std::string log = JoinPath(folder, kInstallationLogName);
    if (FileExists(log)) UndoInstallationLog(ReadWholeFile(log), folder);

    if (!FolderExists(folder)) {
        platform::Ui().Message("Warning: oddly the \"" + folder + "\" folder was already missing",
                               platform::MsgButtons::Ok);
        return;
    }
    long count = 0;
    for (const std::string& file : ListFiles(folder, "*", count)) {
        if (RemoveFile(file)) continue;
        platform::Ui().Message("ERROR: cann't delete file \"" + file +
                                   "\"\r\nPerhaps the file is in use in some other application",
                               platform::MsgButtons::Ok);
    }
    if (RemoveFolder(folder)) return;
    platform::Ui().DoEvents();
    // A folder that cannot be removed the second time simply stays.
    if (platform::Ui().Message(GetUiText(645, n, program), platform::MsgButtons::YesNo,
                               platform::MsgIcon::Question) == platform::MsgResult::Yes)
        RemoveFolder(folder);
}

void RemovePluginRecord(int32_t index) {
    std::vector<PluginRecord>& records = State().Plugins.Table.Records;
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return;
    records.erase(records.begin() + index);
}

std::string CommentOutPluginLines(std::string_view scriptText, std::string_view name) {
    std::string out;
    out.reserve(scriptText.size() + 64);
    for (const std::string_view line : TextLines(scriptText)) {
        const std::string clean = CleanScriptLine(line, false);
        bool named = false;
        for (size_t at = platform::FindNoCase(clean, name); !named && at != std::string::npos;
             at = platform::FindNoCase(clean, name, at + 1)) {
            const size_t after = at + name.size();
            // Bounded by characters no plug-in name holds: Plugin_A is not part of Plugin_AB.
            named = (at == 0 || !IsPluginNameChar(static_cast<unsigned char>(clean[at - 1]))) &&
                    (after >= clean.size() || !IsPluginNameChar(static_cast<unsigned char>(clean[after])));
        }
        if (named && (platform::FindNoCase(clean, "#define") != std::string::npos ||
                      platform::FindNoCase(clean, "Plugin=") != std::string::npos))
            out += "; UNINSTALLED PLUGIN: ";
        out.append(line);
        out += "\r\n";
    }
    return out;
}

bool CommentOutPluginDeclarations(std::string_view name, std::string& newText) {
    const std::string path = JoinPath(JoinPath(TrleFolder(), "script"), "script.txt");
    if (TrleFolder().empty() || !FileExists(path)) return false;
    newText = CommentOutPluginLines(ReadWholeFile(path), name);
    if (WriteTextFile(path, newText)) return true;
    platform::Ui().Message("ERROR: cann't write the file " + path, platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
    return false;
}

} // namespace tavrel
