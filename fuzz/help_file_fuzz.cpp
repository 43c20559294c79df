// Feeds arbitrary text to the reader of the help files. The input, split at the first form feed,
// is a help file of the program folder and the user's "My_" override of it; they are read as the
// Reference tab and the syntax tip read them. Every entry read has a trimmed tag and text, one
// per entry of the file; a sorted table is in order with its entry 0 in place.
#include "fuzz/tavrel_support.h"
#include "platform/text_compare.h"
#include "tavrel/editors/help_files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsTrimmed(std::string_view text, std::string_view blanks) {
    return text.empty() || (blanks.find(text.front()) == std::string_view::npos &&
                            blanks.find(text.back()) == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_support::TavrelFolders& folders = fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\f');
    const std::string_view help = input.substr(0, cut);
    const std::string_view override = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);

    tavrel::HelpTable table;
    tavrel::ParseHelpText(help, table);
    if (table.Count() < 1 || !table.Entries[0].Tag.empty() || !table.Entries[0].Text.empty()) __builtin_trap();
    size_t textBytes = 0;
    for (const tavrel::HelpEntry& entry : table.Entries) textBytes += entry.Tag.size() + entry.Text.size();
    // Each line comes back with at most one CR LF of its own.
    if (textBytes > 2 * help.size()) __builtin_trap();

    const std::string name(tavrel::kHelpOcbFile);
    fuzz_support::WriteOrTrap(JoinPath(folders.Program, name), help);
    if (cut == std::string_view::npos)
        RemoveFile(JoinPath(folders.Program, "My_" + name));
    else
        fuzz_support::WriteOrTrap(JoinPath(folders.Program, "My_" + name), override);
    std::vector<tavrel::HelpEntry> entries;
    if (!tavrel::ReadHelpEntries(name, entries)) __builtin_trap();
    if (static_cast<int32_t>(entries.size()) != table.Count() - 1) __builtin_trap();
    for (const tavrel::HelpEntry& entry : entries)
        if (!IsTrimmed(entry.Tag, " ") || !IsTrimmed(entry.Text, " \t\r\n")) __builtin_trap();

    tavrel::SortHelpTable(table);
    if (!table.Entries[0].Tag.empty()) __builtin_trap();
    for (int32_t i = 1; i + 1 < table.Count(); ++i)
        if (platform::CompareText(table.Entries[i].Tag, table.Entries[i + 1].Tag) > 0) __builtin_trap();
    return 0;
}
