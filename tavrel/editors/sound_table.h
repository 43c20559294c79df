#pragma once
// The sound list of a level-editor folder (sound\LevelSFX Creator\sounds.txt): one line per
// sound of the level, "Name: sample sample ... VOL ..." with ";" starting a comment. Its records
// feed the Reference tab's sounds category and its sound preview.
#include "tavrel/frame/help_sound_tables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Parses the lines of a sound list into records. `samplesFolder` is the folder of the wave files.
// A sample name that is not a plain file name (a path, "..", a drive) is left out of SamplePaths,
// so a sound list can only ever name files inside the samples folder.
SoundTable ParseSoundsText(std::string_view text, std::string_view samplesFolder);

// Reads the sound list into the state's SoundTable, with the samples folder of the current
// level-editor folder. A missing or unreadable file leaves the table empty. Always true.
bool ReadSoundsTxt(std::string_view path);

} // namespace tavrel
