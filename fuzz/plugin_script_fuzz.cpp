// Feeds arbitrary bytes to the second stage of a plug-in's constants file: the file is
// Plugin_fuzz.script of the program folder, loaded as start-up loads it, and its constant lines
// are parsed and sorted into the named constants with the engine's own, where a clash of names
// renames the plug-in's constant in its file (every question is answered with its default,
// Yes). The table comes out sorted, every plug-in constant carries the plug-in's ID, and a
// renamed file still loads with the same number of constant lines.
#include "fuzz/tavrel_support.h"
#include "platform/text_compare.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/mnemonic_constants.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A few engine constants, so that plug-in names can clash with them.
const std::vector<std::string> kEngineLines = {"LARA:0;the heroine", "ENEMY_JEEP:$1F", "FLAME_EMITTER:12",
                                               "SLOT_ONE:1", "DOOR_TYPE1:0x10"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_support::TavrelFolders& folders = fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    const std::string path = JoinPath(folders.Program, "Plugin_fuzz.script");
    fuzz_support::WriteOrTrap(path, std::string_view(reinterpret_cast<const char*>(data), size));

    tavrel::ConstantsTables& constants = tavrel::State().Constants;
    constants = {};
    constants.BuiltInConstants.ConstantLines = kEngineLines;
    tavrel::LoadPluginConstantsFiles([](const std::string&, int32_t) { return 7; });
    if (constants.PluginConstantsTable.size() != 1 || constants.PluginConstantsTable[0].PluginId != 7) __builtin_trap();
    const size_t pluginLines = constants.PluginConstantsTable[0].ConstantLines.size();
    // The work record held the plug-in's file; the translation is another file.
    constants.TranslationConstants.Clear();

    std::string fatal;
    if (!tavrel::BuildConstantTables(fatal)) __builtin_trap();
    const std::vector<tavrel::MnemonicConstant>& table = constants.MnemonicConstantTable;
    for (size_t i = 0; i + 1 < table.size(); ++i)
        if (platform::CompareText(table[i].Name, table[i + 1].Name) > 0) __builtin_trap();
    size_t fromPlugin = 0;
    for (const tavrel::MnemonicConstant& c : table) {
        if (c.PluginId != 0 && c.PluginId != 7) __builtin_trap();
        fromPlugin += c.PluginId == 7;
    }
    if (fromPlugin > pluginLines || table.size() - fromPlugin > kEngineLines.size()) __builtin_trap();

    // The file as the clash rule may have rewritten it.
    tavrel::ConstantsFile work;
    if (tavrel::CaricaCostanti(work, tavrel::kConstantsFromFile, "Plugin_fuzz.script") &&
        constants.PluginConstantsTable[0].ConstantLines.size() != pluginLines)
        __builtin_trap();
    return 0;
}
