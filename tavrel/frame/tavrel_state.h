#pragma once
// Tavrel's module-level state: one object for the whole program, so that tests can start
// from a fresh one instead of inheriting what an earlier test left behind.
#include "tavrel/frame/command_database.h"
#include "tavrel/frame/command_line_options.h"
#include "tavrel/frame/mnemonic_constants.h"
#include "tavrel/frame/program_settings.h"
#include "tavrel/frame/ui_texts.h"

namespace tavrel {

struct TavrelState {
    ProgramSettings Settings;
    CommandLineOptions Options;
    ConstantsTables Constants;     // constants files and the named constants
    NewCommandTable NewCommands;   // the script-command database
    UiLanguageState UiLanguages;   // UI languages; the UI texts are Constants.BuiltInConstants.Texts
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
