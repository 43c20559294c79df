#pragma once
// Tavrel's module-level state: one object for the whole program, so that tests can start
// from a fresh one instead of inheriting what an earlier test left behind.
#include "shared/formats/program_settings.h"
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/command_line_options.h"
#include "tavrel/frame/font_record.h"
#include "tavrel/frame/help_sound_tables.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/notices.h"
#include "tavrel/frame/object_table.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/plugin_state.h"
#include "tavrel/frame/remap_records.h"
#include "tavrel/frame/startup_hooks.h"
#include "tavrel/frame/trle_folders.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/frame/swd_record.h"
#include "tavrel/frame/wad_record.h"

namespace tavrel {

struct TavrelState {
    ProgramSettings Settings;
    CommandLineOptions Options;
    ConstantsTables Constants;     // constants files and the named constants
    NewCommandTable NewCommands;   // the script-command database
    UiLanguageState UiLanguages;   // UI languages; the UI texts are Constants.BuiltInConstants.Texts

    // ---- start-up and the level-editor folder ----
    bool InitialisationDone = false;   // start-up's tables are built; a later load skips it
    std::string CommandLine;           // the raw command line, as the program was started
    std::string ProgramTempFolder;     // <program folder>\Temp_Files
    std::string TrleTempFolder;        // <level-editor folder>\Temp_Files (the folder itself in a build)
    std::string TrleLogFolder;         // <level-editor folder>\TEMP_LOGs (the folder itself in a build)
    std::string LoadedTrleFolder;      // the folder whose data was loaded last
    ObjectsEnumTable ObjectsEnums;     // the enumerations of its objects.h
    CommandSyntaxTables Syntax;        // the syntax lines of the script editor's tool tip
    std::string InstalledProgramVersion;
    std::string InstalledEngineVersion;
    NoticeTable Notices;                     // notices of the update check already seen
    std::vector<std::string> DoneUpdateList; // identifiers of the updates installed
    StartupHooks Hooks;                      // the parts built apart from the frame
    PluginState Plugins;           // installed plug-ins and the script's plug-in declarations
    HelpTables HelpFiles;          // the help file last read and its user override
    SoundTable Sounds;             // the sound list of the loaded level-editor folder
    // The wad tools' records: the watcher's and the fixer's main wad (one record, shared), the
    // watcher's second wad and work record of its folder walks, the skin remapping's wad.
    WadRecord MainWad;
    WadRecord SecWad;
    WadRecord RemapWad;
    // The skin remapping's hand-picked hair vertices and its skeleton placements.
    ManualHairSettings ManualHair;
    MeshPlacementTable Placements;
    // The sprite tools' loaded swd file and the texture area they show, shared by their windows.
    SwdRecord Swd;
    TextureView View;
    // The font editor's formatting block and border settings.
    FontFormatting Font;
    BorderSettings Borders;
    ObjectTable Objects; // the object-image catalogue, reloaded by each opening of its manager
};

// The state of the running program.
TavrelState& State();

// Replaces the current state with a fresh one (tests, a Reload that starts over).
void ResetState();

// Gives a block of code (a test) its own fresh state and puts the previous one back after.
class StateScope {
  public:
    StateScope();
    ~StateScope();
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;
    TavrelState& state() { return *own_; }

  private:
    TavrelState* own_; // owned
    TavrelState* previous_;
};

} // namespace tavrel
