// Feeds arbitrary text to the reader of the "Plugin=" declarations of a level script. The input,
// split at the first form feed, is script.txt and english.txt of a level-editor folder. The
// declarations are read, then a new plug-in asks for its identifier, which declares it in
// script.txt and enters it in the language file. The identifier is one no other declaration
// has; the rewritten script reads back with every earlier declaration and the new one; the
// language file keeps its text and lists the plug-in.
#include "fuzz/tavrel_support.h"
#include "platform/atomic_file.h"
#include "platform/text_compare.h"
#include "tavrel/plugins/plugin_declarations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_support::TavrelFolders& folders = fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\f');
    const std::string scriptPath = JoinPath(folders.Script, "script.txt");
    const std::string languagePath = JoinPath(folders.Script, "english.txt");
    fuzz_support::WriteOrTrap(scriptPath, input.substr(0, cut));
    const std::string_view language = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);
    if (cut == std::string_view::npos)
        RemoveFile(languagePath);
    else
        fuzz_support::WriteOrTrap(languagePath, language);

    tavrel::PluginDeclarations& declarations = tavrel::State().Plugins.Declarations;
    tavrel::ReadPluginDeclarations(tavrel::DeclarationSource::ScriptFile);
    const std::vector<tavrel::PluginDeclaration> before = declarations.Entries;
    for (const tavrel::PluginDeclaration& entry : before)
        if (!platform::StartsWithNoCase(entry.Name, "Plugin")) __builtin_trap();

    constexpr std::string_view kName = "Plugin_Fuzz_New";
    const int32_t id = tavrel::GetPluginId(kName, 99);
    for (const tavrel::PluginDeclaration& entry : before)
        if (platform::EqualsNoCase(entry.Name, kName)) return 0; // declared already: its own identifier
    for (const tavrel::PluginDeclaration& entry : before)
        if (entry.Id == id) __builtin_trap();
    if (declarations.Entries.size() != before.size() + 1) return 0; // no "[Options]" line: kept for this run

    tavrel::ReadPluginDeclarations(tavrel::DeclarationSource::ScriptFile);
    if (declarations.Entries.size() != before.size() + 1) __builtin_trap();
    size_t matched = 0;
    bool foundNew = false;
    for (const tavrel::PluginDeclaration& entry : declarations.Entries) {
        if (entry.Name == kName && entry.Id == id) {
            foundNew = true;
        } else if (matched < before.size() && entry.Name == before[matched].Name && entry.Id == before[matched].Id) {
            ++matched;
        }
    }
    if (!foundNew || matched != before.size()) __builtin_trap();

    if (cut != std::string_view::npos) {
        std::string after;
        if (!platform::ReadFileBytes(languagePath, after) || after.compare(0, language.size(), language) != 0)
            __builtin_trap();
        if (after.size() > language.size() &&
            platform::FindNoCase(std::string_view(after).substr(language.size()), kName) == std::string_view::npos)
            __builtin_trap();
    }
    return 0;
}
