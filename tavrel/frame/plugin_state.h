#pragma once
// The plug-in part of Tavrel's state as plain data: the installed plug-ins' records and the
// script's "Plugin=" declarations. The plug-ins part (tavrel/plugins) fills them; the frame and
// the builder only read them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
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

// The fixed part of the swap file that a plug-in program gets and sends back (318 bytes).
struct SwapRecord {
    bool UpdateScript = false;
    bool UpdateLanguage = false;
    bool BuildRequest = false;
    int32_t TabNumber = 0;
    uint32_t Reserved1 = 0;
    int32_t PluginIndex = 0;
    std::string LanguageName; // up to 60 characters; blank-padded in the file
    int32_t ScriptSelStart = 0;
    int32_t ScriptSelLength = 0;
    // Window handles for the plug-in program, in file order from MainWindow on; never read back.
    std::array<uint32_t, 7> Windows{};
    std::string Reserved2; // 204 bytes as the last loaded file had them ("" = zeros)
};

// What the plug-in exchange needs of the main window; filled once the window's tabs exist.
struct PluginWindowLink {
    // The script editor: its whole text and selection in editor positions (a break counts 2).
    std::function<std::string()> ScriptText;
    std::function<void(int32_t& start, int32_t& length)> ScriptSelection;
    // Replaces the text as one undoable step and selects (clamped to the new text).
    std::function<void(const std::string& text, int32_t start, int32_t length)> SetScript;
    // The text of the Strings tab's language list (the language's bare name).
    std::function<std::string()> LanguageName;
    // Reads the language lists again, keeping the positions of the lists.
    std::function<void()> ReloadLanguageLists;
    std::function<std::string()> CurrentTabTag;
    std::function<void(const std::string& tag)> SelectTab;
    // The Build button's build; returns when it is over.
    std::function<void()> Build;
    // The path of the language file read last ("" when none).
    std::function<std::string()> CurrentLanguagePath;
};

// The whole swap file as held in memory between two exchanges.
struct SwapData {
    SwapRecord Record;
    std::string ScriptText;
    std::string LanguageText;
    std::string CheckText;
};

// The plug-in part of Tavrel's state.
struct PluginState {
    PluginTable Table;
    PluginDeclarations Declarations;
    SwapData Swap;
    PluginWindowLink Window;
    // The channel of the plug-in message: its path once registered, its descriptor while it
    // listens (0 when closed).
    std::string PluginMessagePath;
    int PluginHookHandle = 0;
    std::shared_ptr<class PluginMessageChannel> Channel;
    // The relay of Windows plug-in programs; "" for tavrel-plugin-relay.exe beside the program.
    std::string RelayProgram;
};

} // namespace tavrel
