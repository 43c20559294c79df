// Feeds arbitrary text to the readers of a plug-in's own files: the installation.log that the
// uninstall undoes, and the report's lists of its trigger sections, buttons and renamed slots.
// Every line of the log is an action or named as damaged; a logged copy may only name a plain
// file in the level-editor or program folder's tree, and every report line begins with its
// prefix and ends with CR LF.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/button_file.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_properties.h"
#include "tavrel/plugins/plugin_uninstall.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Folders {
    std::string Program;
    std::string Trle;
    std::string Input;
};

const Folders& SharedFolders() {
    static const Folders folders = [] {
        const std::string root = fuzz_support::MakeProcessFolder("fuzz_plugin_texts");
        Folders f{JoinPath(root, "program"), JoinPath(root, "trle"), JoinPath(root, "input.txt")};
        if (!MakeFolder(f.Program) || !MakeFolder(f.Trle) || !MakeFolder(JoinPath(f.Trle, "sub")))
            __builtin_trap();
        platform::SetProgramFolderOverride(f.Program);
        tavrel::State().Settings.CurrentTrleFolder.Set(f.Trle);
        return f;
    }();
    return folders;
}

// Names resolve without regard to case, and doubled separators name the same folder.
bool LiesIn(std::string folder, const std::string& root) {
    for (size_t at = folder.find("//"); at != std::string::npos; at = folder.find("//")) folder.erase(at, 1);
    return platform::StartsWithNoCase(folder, root);
}

void CheckLines(const std::string& text, std::string_view prefix) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos || text.compare(start, prefix.size(), prefix) != 0) __builtin_trap();
        start = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeUi ui;
    const Folders& folders = SharedFolders();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const tavrel::InstallationLog log = tavrel::ReadInstallationLog(text);
    // An undone log has nothing to carry out. Otherwise every line that is not blank (blanks and
    // tabs) is the folder record, an action or a damaged line, never two of them.
    size_t lines = 0;
    for (const std::string& line : tavrel::SplitIntoLines(text))
        lines += line.find_first_not_of(" \t") == std::string::npos ? 0 : 1;
    if (log.Undone) {
        if (!log.Actions.empty() || !log.Kept.empty() || !log.Damaged.empty()) __builtin_trap();
    } else if (log.Actions.size() + log.Kept.size() + log.Files.size() + log.Damaged.size() +
                   (log.TrleFolder.empty() ? 0 : 1) !=
               lines) {
        __builtin_trap();
    }
    for (const std::string& damaged : log.Damaged)
        if (!damaged.starts_with("line ")) __builtin_trap();
    std::vector<tavrel::LoggedAction> files = log.Actions;
    files.insert(files.end(), log.Kept.begin(), log.Kept.end());
    for (const tavrel::LoggedAction& action : files) {
        if (action.Type != tavrel::LoggedAction::Kind::Copy) continue;
        // A name that holds "#" is read only with the folder that placing writes.
        const auto plain = [](std::string path) {
            path = ReplaceText(path, "\\", "/");
            std::string out;
            for (const char c : path)
                if (c != '/' || out.empty() || out.back() != '/') out += c;
            while (out.size() > 1 && out.back() == '/') out.pop_back();
            return out;
        };
        // "$TRLE$" stands for the folder the log records, or the current one where it records none.
        const std::string recorded = ReplaceText(log.TrleFolder, "\\", "/");
        const bool placedFolder = plain(action.Folder) == plain(folders.Trle) ||
                                  plain(action.Folder) == plain(folders.Program) ||
                                  (!recorded.empty() && plain(action.Folder) == plain(recorded));
        if (action.File.find('#') != std::string::npos && !placedFolder) __builtin_trap();
        if (!IsPlainFileName(action.File) || tavrel::IsInstallerOwnFile(action.File)) __builtin_trap();
        const std::string folder = plain(action.Folder);
        // The part below the folder the line starts from never climbs out of it; the recorded
        // folder itself is only a name that the log keeps.
        size_t root = 0;
        for (const std::string& start : {folders.Trle, folders.Program, recorded})
            if (!start.empty() && LiesIn(folder, plain(start))) root = std::max(root, plain(start).size());
        if (root == 0) __builtin_trap();
        for (const std::string_view part : SplitText(std::string_view(folder).substr(root), '/'))
            if (part == "..") __builtin_trap();
    }

    fuzz_support::WriteOrTrap(folders.Input, text);
    CheckLines(tavrel::ListSlotRenames(folders.Input, "\t"), "\t");
    CheckLines(tavrel::ListButtonLines(folders.Input, "\t"), "\t");
    for (const char* tag :
         {"<START_TRIGGERWHAT_9_O_", "<START_TRIGGERWHAT_11_T_", "<START_TRIGGERTYPE_12_T_"})
        CheckLines(tavrel::ReadTriggerSection(folders.Input, tag, "\t\t"), "\t\t");
    ui.shown.clear();
    return 0;
}
