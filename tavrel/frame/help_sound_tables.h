#pragma once
// The help files and the sound list as Tavrel's state keeps them, as plain data; the editors part
// (tavrel/editors) reads the files into them.
#include "tavrel/frame/startup_hooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// The entries of one help file in file order. Once a file is read, entry 0 exists and is never
// used (Count() is the number of entries + 1); an emptied table has Count() 0.
struct HelpTable {
    std::vector<HelpEntry> Entries;

    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
    void Clear() { Entries.clear(); }
};

// The help file last read and the user's override of it.
struct HelpTables {
    HelpTable Help;
    HelpTable Override;
};

struct SoundRecord {
    std::string Name;                     // the text before the first ":" (the whole line without one)
    std::vector<std::string> SamplePaths; // <folder>\sound\samples\<sample>.wav, one per sample name
    std::string SampleText;               // the sample names as written between ":" and "VOL", cleaned
    std::string ListLine;                 // the whole line, cleaned of its comment

    int32_t SampleCount() const { return static_cast<int32_t>(SamplePaths.size()); }
};

using SoundTable = std::vector<SoundRecord>;

} // namespace tavrel
