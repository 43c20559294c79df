// Feeds arbitrary text to the reader of a plug-in's ".ocb" file, then gives its entries to the
// help table and the Reference tab's merged texts as start-up does. Every entry has a tag; its
// text is whole lines, each ended by CR LF; every tag the plug-in describes gets a row.
#include "platform/text_compare.h"
#include "tavrel/editors/help_files.h"
#include "tavrel/frame/startup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tavrel::PluginConstants> plugins(2);
    plugins[0].Name = "PluginOld";
    plugins[0].OcbEntries = {{"ANIMATING1", "0: still\r\n"}};
    plugins[1].Name = "PluginFuzz";
    plugins[1].OcbEntries = tavrel::ParseOcbText(text);
    size_t bytes = 0;
    for (const tavrel::OcbEntry& entry : plugins[1].OcbEntries) {
        if (entry.Tag.empty() || (!entry.Text.empty() && !entry.Text.ends_with("\r\n"))) __builtin_trap();
        bytes += entry.Tag.size() + entry.Text.size();
    }
    if (bytes > 2 * size) __builtin_trap();

    tavrel::HelpTable table;
    table.Entries = {{}, {"ANIMATING1", "standard\r\n"}};
    tavrel::AddPluginOcbTags(table, plugins);
    for (const tavrel::OcbEntry& entry : plugins[1].OcbEntries) {
        bool listed = false;
        for (int32_t i = 1; i < table.Count() && !listed; ++i)
            listed = platform::EqualsNoCase(table.Entries[i].Tag, entry.Tag);
        if (!listed) __builtin_trap();
        const std::string merged = tavrel::MergePluginOcbTexts(plugins, entry.Tag, "standard");
        if (!merged.starts_with("FROM: PluginFuzz\r\n") || !merged.ends_with("standard")) __builtin_trap();
    }
    tavrel::SortHelpTable(table);
    return 0;
}
