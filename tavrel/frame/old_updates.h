#pragma once
// The updates already installed: their identifiers, kept in old_updates.txt of the program
// folder as one line with "|" between them.
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

inline constexpr std::string_view kOldUpdatesFileName = "old_updates.txt";

// Fills the state's done-update list from the program folder's file (empty without one).
void LoadOldUpdates();
// Writes the state's done-update list to the program folder's file. False when it could not be
// written.
bool SaveOldUpdates();

// The pieces of the file's text, split at every "|" (an empty text gives one empty piece).
std::vector<std::string> SplitOldUpdates(std::string_view text);

} // namespace tavrel
