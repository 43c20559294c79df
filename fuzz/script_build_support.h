#pragma once
// The set-up that the fuzz targets of Tavrel's script builder share: the built-in constants, the
// script-command table and the named constants (with those of one plug-in) loaded once into the
// process's state, and the level-editor folder of tavrel_support.h. Every input then runs with
// a fresh build context and the command counters back at 0, which is all a build changes.
#include "fuzz/tavrel_support.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/qv_header_builder.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"

#include <string>

namespace fuzz_support {

inline constexpr int32_t kFuzzPluginId = 3;

// Language files end their lines with CR LF.
inline constexpr std::string_view kDefaultLanguage = "[Strings]\r\nLevel One\r\nTitle\r\nBig Key\r\n"
                                                     "[PSXStrings]\r\n[PCStrings]\r\n[ExtraQV]\r\n"
                                                     "1: Plugin_Fuzz\r\n";

inline const TavrelFolders& SharedScriptFolders() {
    static const TavrelFolders& folders = [] () -> const TavrelFolders& {
        const TavrelFolders& f = SharedTavrelFolders();
        tavrel::TavrelState& state = tavrel::State();
        if (!tavrel::CaricaCostanti(state.Constants.BuiltInConstants, tavrel::kConstantsFromBuiltIn))
            __builtin_trap();
        std::string fatal;
        tavrel::BuildNewCommandTable(state.Constants.BuiltInConstants.NewCommandLines, state.NewCommands, fatal);
        // One plug-in with constants of its own, declared in the script as Plugin_Fuzz.
        WriteOrTrap(JoinPath(f.Program, "Plugin_Fuzz.script"),
                    "<START_CONSTANTS>\r\nFUZZ_FLAG:$10;a plug-in flag\r\nFUZZ_COUNT:7\r\n<END>\r\n");
        tavrel::LoadPluginConstantsFiles([](const std::string&, int32_t) { return kFuzzPluginId; });
        state.Constants.TranslationConstants.Clear();
        if (!tavrel::BuildConstantTables(fatal)) __builtin_trap();
        state.Plugins.Declarations.Entries = {{"Plugin_Fuzz", kFuzzPluginId}};
        state.ObjectsEnums = {{"object_types", {"LARA", "PUZZLE_ITEM1"}}};
        return f;
    }();
    return folders;
}

// One input's build: a fresh build context, no messages or log left from the last input.
class ScriptInput {
  public:
    ScriptInput() {
        SharedScriptFolders();
        ForgetLastInput();
        tavrel::ResetCommandCounters();
    }

  private:
    tavrel::BuildContextScope build_;
};

} // namespace fuzz_support
