// Feeds script text to the script parser. The input is split at form feeds into script.txt, the
// include file inc.txt and the language file english.txt of a level-editor folder made once per
// process; every run parses with a fresh program and builder state. Whatever the text, the parse
// ends without a crash, and a success reports no error and leaves no line current.
#include "fuzz/fuzz_support.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/script_parser.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Folder {
    std::string Trle;
    std::string Script;
    tavrel::ConstantsTables Constants;
    tavrel::NewCommandTable NewCommands;
};

using fuzz_support::WriteOrTrap;

// The folder and the built-in tables, made once: loading the constants is the slow part.
const Folder& SharedFolder() {
    static const Folder folder = [] {
        Folder f;
        const std::string root = fuzz_support::MakeProcessFolder("fuzz_script");
        const std::string program = JoinPath(root, "program");
        f.Trle = JoinPath(root, "trle");
        f.Script = JoinPath(f.Trle, "script");
        for (const std::string& dir : {program, f.Trle, JoinPath(f.Trle, "data"), f.Script})
            if (!MakeFolder(dir)) __builtin_trap();
        WriteOrTrap(JoinPath(f.Trle, "tomb4.exe"), "MZ");
        platform::SetProgramFolderOverride(program);

        platform::FakeUi ui;
        tavrel::StateScope state;
        if (!tavrel::CaricaCostanti(tavrel::State().Constants.BuiltInConstants,
                                    tavrel::kConstantsFromBuiltIn))
            __builtin_trap();
        std::string fatal;
        tavrel::BuildNewCommandTable(tavrel::State().Constants.BuiltInConstants.NewCommandLines,
                                     tavrel::State().NewCommands, fatal);
        f.Constants = tavrel::State().Constants;
        f.NewCommands = tavrel::State().NewCommands;
        return f;
    }();
    return folder;
}

// Language files end their lines with CR LF.
constexpr std::string_view kDefaultLanguage = "[Strings]\r\nLevel One\r\nTitle\r\nBig Key\r\n"
                                              "[PSXStrings]\r\n[PCStrings]\r\n[ExtraQV]\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Folder& folder = SharedFolder();
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() < 2) {
        const size_t cut = rest.find('\f');
        if (cut == std::string_view::npos) break;
        parts.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    parts.push_back(rest);
    const std::string scriptPath = JoinPath(folder.Script, "script.txt");
    WriteOrTrap(scriptPath, parts[0]);
    WriteOrTrap(JoinPath(folder.Script, "inc.txt"), parts.size() > 1 ? parts[1] : std::string_view{});
    WriteOrTrap(JoinPath(folder.Script, "english.txt"), parts.size() > 2 ? parts[2] : kDefaultLanguage);

    platform::FakeUi ui; // no message box may wait for an answer
    tavrel::StateScope state;
    tavrel::BuildContextScope build;
    tavrel::State().Constants = folder.Constants;
    tavrel::State().NewCommands = folder.NewCommands;
    tavrel::State().Settings.CurrentTrleFolder.Set(folder.Trle);
    tavrel::State().ObjectsEnums = {{"object_types", {"LARA", "PUZZLE_ITEM1"}}};

    // A failed parse keeps the line it stopped at, for the build log.
    if (!tavrel::ParseScriptTxt(scriptPath)) return 0;
    if (tavrel::BuildState().CurrentLineNumber != -1) __builtin_trap();
    for (const tavrel::BuildMessage& message : tavrel::BuildState().BuildMessageList)
        if (message.IsError) __builtin_trap();
    return 0;
}
