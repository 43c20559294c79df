/*
 * Reads help files into HelpTable entries keyed by tag and applies the user's "My_" overrides.
 * ParseHelpText splits the text into lines, opens an entry at each marker line and appends the
 * following lines to it with CR LF. Entry 0 is a placeholder that every loop skips by starting at
 * 1. ReadHelpEntries drives the reading through the state's shared tables and yields trimmed tags
 * with their overridden texts. The plug-in helpers add the missing OCB tags, sort the table and
 * merge the plug-in texts.
 */
#include "tavrel/editors/help_files.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/editors/sound_table.h"
#include "tavrel/frame/tavrel_state.h"

#include <utility>

namespace tavrel {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Calls `line` for every line of the text: CR LF, LF and a lone CR end a line, and a last line
// without an end counts, as a line-by-line read of the file gives them.
template <typename LineFn> void ForEachLine(std::string_view text, LineFn&& line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        line(text.substr(start, end - start));
        // A CR LF is stepped over as one pair, so it never yields an empty line between the CR and
        // the LF.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

} // namespace

std::string TrimHelpText(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

void ParseHelpText(std::string_view text, HelpTable& table) {
    // Entry 0 is reset, and any line before the first marker is dropped by the size check below.
    table.Entries.assign(1, HelpEntry{});
    ForEachLine(text, [&](std::string_view line) {
        // The marker may stand anywhere in the line and is found ignoring case. The tag is the
        // rest of the line, untrimmed, and whatever comes before the marker is dropped.
        const size_t marker = platform::FindNoCase(line, kHelpStartMarker);
        if (marker != std::string_view::npos) {
            table.Entries.push_back(
                HelpEntry{std::string(line.substr(marker + kHelpStartMarker.size())), {}});
        } else if (table.Entries.size() > 1) {
            std::string& body = table.Entries.back().Text;
            body.append(line);
            body.append(kCrLf);
        }
    });
}

bool ReadHelpFile(std::string_view path, HelpTable& table) {
    if (!FileExists(path)) {
        platform::Ui().Message("ERROR: cann't find file: " + std::string(path), platform::MsgButtons::Ok);
        return false;
    }
    std::string bytes;
    if (!platform::ReadFileBytes(path, bytes)) {
        platform::Ui().Message("ERROR trying to load file: " + std::string(path), platform::MsgButtons::Ok);
        return false;
    }
    ParseHelpText(bytes, table);
    return true;
}

bool ReadHelpOverrideFile(std::string_view path, HelpTable& overrideTable) {
    const std::string overridePath = JoinPath(GetFileFolder(path), "My_" + GetFileName(path));
    if (!FileExists(overridePath)) {
        // A missing override empties the table, so a previous file's override texts no longer
        // apply.
        overrideTable.Clear();
        return false;
    }
    if (!ReadHelpFile(overridePath, overrideTable)) {
        // An override that cannot be read must not leave the previous file's texts in force.
        overrideTable.Clear();
        return false;
    }
    return true;
}

std::string GetHelpOverrideText(const HelpTable& overrideTable, std::string_view tag,
                                std::string_view defaultText) {
    for (int32_t i = 1; i < overrideTable.Count(); ++i) {
        const HelpEntry& entry = overrideTable.Entries[i];
        if (!platform::EqualsNoCase(entry.Tag, tag)) continue;
        std::string text = TrimHelpText(entry.Text);
        if (!text.empty()) return text;
        // Only the first entry with a matching tag counts; when its text is blank, the loop stops
        // and the default is used, even if a later entry has the same tag.
        break;
    }
    return std::string(defaultText);
}

void AddPluginOcbTags(HelpTable& table, const std::vector<PluginConstants>& plugins) {
    // A placeholder entry 0 is ensured first, so the tags added here start at index 1.
    if (table.Entries.empty()) table.Entries.emplace_back();
    for (const PluginConstants& plugin : plugins) {
        for (const OcbEntry& ocb : plugin.OcbEntries) {
            bool known = false;
            // The search also covers tags added earlier in this same call, so a tag shared by two
            // plug-ins adds only one row.
            for (int32_t i = 1; i < table.Count() && !known; ++i) {
                known = platform::EqualsNoCase(table.Entries[i].Tag, ocb.Tag);
            }
            if (!known) table.Entries.push_back(HelpEntry{ocb.Tag, {}});
        }
    }
}

void SortHelpTable(HelpTable& table) {
    // The exchange sort of the design: every position against every later one, so entries with
    // equal tags come out in the order that sort gives.
    for (int32_t i = 1; i + 1 < table.Count(); ++i) {
        for (int32_t j = i + 1; j < table.Count(); ++j) {
            // Entries are swapped only when the first tag is strictly greater, so entries with
            // equal tags never swap with each other.
            if (platform::CompareText(table.Entries[i].Tag, table.Entries[j].Tag) > 0) {
                std::swap(table.Entries[i], table.Entries[j]);
            }
        }
    }
}

std::string MergePluginOcbTexts(const std::vector<PluginConstants>& plugins, std::string_view tag,
                                std::string_view standard) {
    std::string pluginPart;
    bool found = false;
    // The plug-ins are walked from last to first: with plug-ins A then B both naming the tag, the
    // result is B's block, then A's, then the heading and the standard text.
    for (auto plugin = plugins.rbegin(); plugin != plugins.rend(); ++plugin) {
        for (const OcbEntry& ocb : plugin->OcbEntries) {
            if (!platform::EqualsNoCase(ocb.Tag, tag)) continue;
            found = true;
            pluginPart += "FROM: " + plugin->Name + std::string(kCrLf) + ocb.Text + std::string(kCrLf);
        }
    }
    // With no plug-in text, the result is the standard text unchanged.
    if (found && !standard.empty()) pluginPart += "\r\nSTANDARD OCBs:\r\n";
    pluginPart.append(standard);
    return pluginPart;
}

std::string HelpFilePath(std::string_view helpFileName) {
    return JoinPath(platform::ProgramFolder(), helpFileName);
}

bool ReadHelpEntries(const std::string& helpFileName, std::vector<HelpEntry>& entries) {
    entries.clear();
    HelpTables& tables = State().HelpFiles;
    const std::string path = HelpFilePath(helpFileName);
    // A failed main file returns false with the entries left empty. The override's own result is
    // not checked, because an empty override table just leaves the default texts.
    if (!ReadHelpFile(path, tables.Help)) return false;
    ReadHelpOverrideFile(path, tables.Override);
    for (int32_t i = 1; i < tables.Help.Count(); ++i) {
        const HelpEntry& entry = tables.Help.Entries[i];
        // The tag is trimmed before the override lookup; the override's tags are compared as
        // stored.
        const std::string tag = TrimBlanks(entry.Tag);
        entries.push_back(
            HelpEntry{tag, GetHelpOverrideText(tables.Override, tag, TrimHelpText(entry.Text))});
    }
    return true;
}

void InstallHelpFileHooks(StartupHooks& hooks) {
    hooks.ReadHelpEntries = [](const std::string& helpFileName, std::vector<HelpEntry>& entries) {
        return ReadHelpEntries(helpFileName, entries);
    };
    hooks.ReadSoundsTxt = [](const std::string& path) { ReadSoundsTxt(path); };
}

} // namespace tavrel
