/*
 * Reads a sound list into records and stores them in the shared state. ParseSoundsText cuts the
 * text into lines and skips blank and ';' lines. ParseSoundLine then takes the name before the
 * first colon and the samples between that colon and "VOL". IsPlainSampleName decides which
 * samples become .wav paths. ReadSoundsTxt clears state.Sounds before it reads, so a failed read
 * leaves the table empty.
 */
#include "tavrel/editors/sound_table.h"

#include "platform/atomic_file.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {
namespace {

// A sample name is used as a file name only when it cannot reach outside the samples folder.
bool IsPlainSampleName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Slash, backslash and colon would form a path or a drive; bytes below 32 are refused too,
        // checked on the unsigned value.
        if (c == '\\' || c == '/' || c == ':' || u < 32) return false;
    }
    return true;
}

SoundRecord ParseSoundLine(std::string_view line, std::string_view samplesFolder) {
    SoundRecord record;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        record.Name = std::string(line);
    } else {
        record.Name = std::string(line.substr(0, colon));
        // Example: in "Step: a b VOL 80" the colon is at 4 and VOL at 10, so the samples text is
        // the 5 characters " a b ". A line without VOL keeps SampleText empty and gets no paths.
        const size_t vol = line.find("VOL", colon + 1);
        if (vol != std::string_view::npos) {
            record.SampleText = CleanScriptLine(line.substr(colon + 1, vol - colon - 1), false);
        }
    }
    for (const std::string& sample : SplitAtBlanks(record.SampleText)) {
        if (IsPlainSampleName(sample)) record.SamplePaths.push_back(JoinPath(samplesFolder, sample + ".wav"));
    }
    record.ListLine = CleanScriptLine(line, false);
    return record;
}

} // namespace

SoundTable ParseSoundsText(std::string_view text, std::string_view samplesFolder) {
    SoundTable table;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const std::string line = TrimBlanks(text.substr(start, end - start));
        if (!line.empty() && line.front() != ';') table.push_back(ParseSoundLine(line, samplesFolder));
        // A CR LF pair counts as one break, and a lone CR or LF ends a line too. So "a\r\n\r\nb"
        // gives "a", "" and "b", and the empty line is skipped.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return table;
}

bool ReadSoundsTxt(std::string_view path) {
    TavrelState& state = State();
    const std::string samplesFolder =
        JoinPath(JoinPath(state.Settings.CurrentTrleFolder.Value(), "sound"), "samples");
    state.Sounds.clear();
    std::string bytes;
    if (platform::ReadFileBytes(path, bytes)) state.Sounds = ParseSoundsText(bytes, samplesFolder);
    return true;
}

} // namespace tavrel
