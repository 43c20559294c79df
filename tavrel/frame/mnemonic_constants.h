#pragma once
// Named constants of the engine and of its plug-ins, and the tables that start-up builds from
// the constants files: the plug-ins' constants files in date order, the sorted table of named
// constants with its name-clash rule, and the translated descriptions.
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/frame_progress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One entry of a plug-in's ".ocb" file: a tag and its text.
struct OcbEntry {
    std::string Tag;
    std::string Text;
};

// One installed plug-in's constants file ("Plugin*.script" in the program folder).
struct PluginConstants {
    std::string Name; // the file name without folder and extension
    int32_t PluginId = 0;
    std::vector<std::string> ConstantLines;
    std::vector<OcbEntry> OcbEntries;
};

struct MnemonicConstant {
    std::string Name;
    int32_t Value = 0;
    std::string Description; // may hold CR LF
    int32_t PluginId = 0;    // 0: the engine's own constant
};

// The constants part of Tavrel's state.
struct ConstantsTables {
    ConstantsFile BuiltInConstants;     // its texts are the UI text table
    ConstantsFile TranslationConstants; // the translation; also the work record of plug-in files
    std::vector<PluginConstants> PluginConstantsTable;
    std::vector<MnemonicConstant> MnemonicConstantTable; // sorted by name after start-up
};

inline constexpr size_t kMaxConstantNameLength = 40;
inline constexpr std::string_view kEngineOwnerName = "Morvesk";

// Appends the constants of `lines` to MnemonicConstantTable; lines without ":" and bad names
// are shown. Always true.
bool ParseMnemonicConstants(const std::vector<std::string>& lines, int32_t pluginId,
                            const ProgressFn& progress = {});

// The name of a constant's owner: the engine for ID 0, else the plug-in with that ID.
std::string GetPluginName(int32_t pluginId);

// Called when two entries have equal names and different values, with the entry at the earlier
// position first; it must rename one of them.
using ClashResolver = std::function<void(MnemonicConstant& atW, MnemonicConstant& atY)>;

// Sorts the table by name without regard to case with the exchange sort of the program's
// design (every position against every later one, exchanged when the earlier name is greater,
// clashes resolved before each comparison). The result is exactly that sort's, but it is
// reached without comparing every pair, so many plug-in constants do not slow the start.
void SortMnemonicConstantTable(std::vector<MnemonicConstant>& table, const ClashResolver& resolveClash,
                               const ProgressFn& progress = {});

// The program's clash rule: asks whether to make the renaming permanent and renames the
// plug-in's entry (name + "_2"); on Yes the plug-in's ".script" file is updated too.
void ResolveConstantNameClash(MnemonicConstant& atW, MnemonicConstant& atY);

// Replaces the name field `oldName` of the constant lines of the program folder's file
// pluginName + ".script" by `newName`. Only an existing file that was read whole is written,
// atomically; other text of the file stays as it was. False with a reason in `error`.
bool RenameConstantInScriptFile(std::string_view pluginName, std::string_view oldName,
                                std::string_view newName, std::string& error);

// The plug-in ID of a constants file: the plug-in's name and the 1-based position of its file
// in date order (the value to use when the level script cannot tell).
using PluginIdFn = std::function<int32_t(const std::string& name, int32_t fallbackId)>;

// The program folder's "Plugin*.script" files, oldest first (full paths).
std::vector<std::string> ListPluginScriptFiles();

// Fills PluginConstantsTable from the plug-ins' constants files, oldest first, and reads each
// file's constants (through TranslationConstants, the work record). `step` receives the step
// texts for the progress window.
void LoadPluginConstantsFiles(const PluginIdFn& getPluginId, const StepFn& step = {},
                              const ProgressFn& progress = {});

// The named constants of the engine and the plug-ins, sorted, with the translated descriptions
// applied. False when the translation's constant lines have a syntax error, which ends the
// start of the program: `fatalError` then holds the message for the caller to show.
bool BuildConstantTables(std::string& fatalError, const StepFn& step = {}, const ProgressFn& progress = {});

} // namespace tavrel
