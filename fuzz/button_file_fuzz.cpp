// Feeds arbitrary text, line by line, to the reader of a plug-in's button file, in a plug-in
// folder made once per process that holds a program, a document, a logo, a subfolder and a link
// that points out of the folder. A faulty line changes nothing and says why; every file an
// accepted line names exists inside the plug-in folder.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/plugins/button_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct PluginFolder {
    std::string Folder;
    fs::path Canonical;
};

using fuzz_support::WriteOrTrap;

const PluginFolder& SharedFolder() {
    static const PluginFolder folder = [] {
        const std::string root = fuzz_support::MakeProcessFolder("fuzz_plugin");
        PluginFolder f;
        f.Folder = JoinPath(root, "plugin");
        const std::string outside = JoinPath(root, "outside");
        if (!MakeFolder(f.Folder) || !MakeFolder(outside) || !MakeFolder(JoinPath(f.Folder, "docs")))
            __builtin_trap();
        WriteOrTrap(JoinPath(f.Folder, "tool.exe"), "MZ");
        WriteOrTrap(JoinPath(f.Folder, "logo.jpg"), "jpg");
        WriteOrTrap(JoinPath(f.Folder, "docs/help.txt"), "help");
        WriteOrTrap(JoinPath(outside, "evil.exe"), "MZ");
        if (symlink(outside.c_str(), JoinPath(f.Folder, "out").c_str()) != 0) __builtin_trap();
        f.Canonical = fs::weakly_canonical(platform::NativePath(f.Folder));
        return f;
    }();
    return folder;
}

// An existing file inside the plug-in folder, links followed.
bool IsFileInside(const PluginFolder& folder, const std::string& path) {
    std::error_code error;
    const fs::path target = fs::weakly_canonical(platform::NativePath(path), error);
    if (error || !fs::is_regular_file(target, error)) return false;
    const fs::path relative = target.lexically_relative(folder.Canonical);
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PluginFolder& folder = SharedFolder();
    platform::FakeUi ui;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavrel::PluginRecord record;
    for (const std::string& line : tavrel::SplitIntoLines(text)) {
        const tavrel::PluginRecord before = record;
        std::string error;
        if (!tavrel::ApplyButtonFileLine(line, folder.Folder, record, error)) {
            if (error.empty() || record.ShortInfo != before.ShortInfo || record.LogoPath != before.LogoPath ||
                record.Buttons.size() != before.Buttons.size())
                __builtin_trap();
            continue;
        }
        if (!record.LogoPath.empty() && !IsFileInside(folder, record.LogoPath)) __builtin_trap();
        for (const tavrel::PluginButton& button : record.Buttons) {
            const std::string& file = button.IsDocument() ? button.Argument : button.Program;
            if (!IsFileInside(folder, file)) __builtin_trap();
        }
    }
    return 0;
}
