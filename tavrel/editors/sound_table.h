#pragma once
// The sound list of a level-editor folder (sound\LevelSFX Creator\sounds.txt): one line per
// sound of the level, "Name: sample sample ... VOL ..." with ";" starting a comment. Its records
// feed the Reference tab's sounds category and its sound preview.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct SoundRecord {
    std::string Name;                     // the text before the first ":" (the whole line without one)
    std::vector<std::string> SamplePaths; // <folder>\sound\samples\<sample>.wav, one per sample name
    std::string SampleText;               // the sample names as written between ":" and "VOL", cleaned
    std::string ListLine;                 // the whole line, cleaned of its comment

    int32_t SampleCount() const { return static_cast<int32_t>(SamplePaths.size()); }
};

using SoundTable = std::vector<SoundRecord>;

// Parses the lines of a sound list into records. `samplesFolder` is the folder of the wave files.
// A sample name that is not a plain file name (a path, "..", a drive) is left out of SamplePaths,
// so a sound list can only ever name files inside the samples folder.
SoundTable ParseSoundsText(std::string_view text, std::string_view samplesFolder);

// Reads the sound list into the state's SoundTable, with the samples folder of the current
// level-editor folder. A missing or unreadable file leaves the table empty. Always true.
bool ReadSoundsTxt(std::string_view path);

} // namespace tavrel
