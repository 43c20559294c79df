#pragma once
// The plug-in part of Tavrel's state as plain data: the installed plug-ins' records and the
// script's "Plugin=" declarations. The plug-ins part (tavrel/plugins) fills them; the frame and
// the builder only read them.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

struct PluginDeclaration {
    std::string Name; // as written in the line, trimmed; it begins with "Plugin" in any case
    int32_t Id = 0;
};

struct PluginDeclarations {
    // In the order of the lines read, then of the identifiers handed out by GetPluginId.
    std::vector<PluginDeclaration> Entries;
    // Identifiers handed out that could not be written into script.txt (no "[Options]" line,
    // or a failed write): kept so that no other plug-in gets the same one in this run.
    std::vector<PluginDeclaration> Reserved;

    int32_t PluginDeclarationCount() const { return static_cast<int32_t>(Entries.size()); }
};

struct PluginButton {
    std::string Caption;
    // "OPEN" as written in the button file (any case) for a document button; otherwise the full
    // path of the program to start, inside the plug-in folder.
    std::string Program;
    // Program button: the argument text as written ("" when none). Document button: the full
    // path of the document, inside the plug-in folder.
    std::string Argument;

    bool IsDocument() const;
};

struct PluginRecord {
    std::string LongInfo;  // whole text of <Folder>\<Name>.txt; "" when missing
    std::string ShortInfo; // the NAME line of the button file
    std::string Name;
    std::string LogoPath; // the default logo unless a valid LOGO line names a picture
    std::string Folder;   // <program>\<Name>
    std::vector<PluginButton> Buttons;

    int32_t ButtonCount() const { return static_cast<int32_t>(Buttons.size()); }
};

struct PluginTable {
    std::vector<PluginRecord> Records; // in load order

    int32_t PluginCount() const { return static_cast<int32_t>(Records.size()); }
    // The record at `index`; null outside the table.
    const PluginRecord* At(int32_t index) const;
};

// The plug-in part of Tavrel's state.
struct PluginState {
    PluginTable Table;
    PluginDeclarations Declarations;
};

} // namespace tavrel
