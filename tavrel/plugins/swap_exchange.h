#pragma once
// The main window's side of the plug-in exchange: the snapshot handed to a plug-in program
// (FillSwapRecord) and the application of its answer (RicaricaSwapFile). The window's parts are
// reached through the state's PluginWindowLink, which the program fills once its tabs exist.
#include "tavrel/frame/plugin_state.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrel {

// Fills the swap record from the window and writes it to `path`. `mainWindow` is the handle
// the plug-in program sends its message to (the relay's window; 0 for a native program). A
// language file that cannot be read writes nothing and gives the refusal naming it; "" when
// written.
std::string FillSwapRecord(const std::string& path, int32_t pluginIndex, uint32_t mainWindow);

// Loads <plug-in folder>\swap.bin and applies what it asks. The answer for the sender: "done",
// "none" (no swap file) or "error " and the reasons (also in the program log).
std::string RicaricaSwapFile(int32_t pluginIndex);

} // namespace tavrel
