// Writes the sample level-editor folder's files for the audio and mesh tools (beside the wad and
// swd of make_sample_wads). They are committed; run this again only to change them:
//   make_sample_files <sample folder>
// audio: three short tracks with the game's short names (000.wav, 005.wav, 047.wav), which the
// track renamer gives their long names; the first is a standard wav (44100 Hz stereo), which the
// audio converter converts to the game's layouts and to an mp3, the others 22050 Hz mono. graphics/wads: a
// box as the wad tool exports it (sample_box.dxf, one texture layer a face), which Fast 3D opens, and the
// same box after an edit in the outside mesh editor (sample_box_meta.dxf: plain faces, their
// corners one place on, one corner moved, one face added), whose textures the DXF restorer brings
// back from the export.
#include "platform/atomic_file.h"
#include "tests/tavrel/tools/media/audio_builder.h"
#include "tests/tavrel/tools/mesh/dxf_builder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool Write(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (platform::WriteFileAtomic(path.string(), bytes, &error)) return true;
    std::fprintf(stderr, "make_sample_files: %s\n", error.c_str());
    return false;
}

// A fifth of a second of a tone, 16-bit PCM, fading out so that it ends quietly.
std::string Track(double hertz, int rate, int channels) {
    const int frames = rate / 5;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const double fade = 1.0 - double(i) / frames;
        const long s = std::lround(12000.0 * fade * std::sin(2 * M_PI * hertz * i / rate));
        for (int c = 0; c < channels; ++c) media_testing::PutLe(data, uint32_t(uint16_t(int16_t(s))), 2);
    }
    return media_testing::MakeWav(1, channels, rate, 16, data);
}

// A box 4 x 4 x 2 units standing on the ground (the file's Y is up): its top, two sides and one
// side mirrored.
using dxf_testing::Point;
const Point a{0, 0, 0}, b{4, 0, 0}, c{4, 0, 4}, d{0, 0, 4};
const Point e{0, 2, 0}, f{4, 2, 0}, g{4, 2, 4}, h{0, 2, 4};

std::string ExportedBox() {
    using dxf_testing::Quad;
    return dxf_testing::StrPixDxf(
        {"TEXTUR_0001_1_0", "TEXTUR_0002_1_0", "TEXTUR_0003_2_0", "FLIPED_0004_1_0"},
        {Quad("TEXTUR_0001_1_0", e, f, g, h), Quad("TEXTUR_0002_1_0", a, b, f, e),
         Quad("TEXTUR_0003_2_0", b, c, g, f), Quad("FLIPED_0004_1_0", d, a, e, h)});
}

std::string EditedBox() {
    using dxf_testing::Quad;
    const Point raised{4, 2.5, 4}; // the edit lifted one corner of the top
    return dxf_testing::MetaDxf({Quad("", f, raised, h, e), Quad("", b, f, e, a), Quad("", c, g, f, b),
                                 Quad("", a, e, h, d), Quad("", d, c, g, h)});
}

bool Make(const std::string& folder) {
    return Write(folder, "audio/000.wav", Track(440, 44100, 2)) &&
           Write(folder, "audio/005.wav", Track(554.37, 22050, 1)) &&
           Write(folder, "audio/047.wav", Track(659.25, 22050, 1)) &&
           Write(folder, "graphics/wads/sample_box.dxf", ExportedBox()) &&
           Write(folder, "graphics/wads/sample_box_meta.dxf", EditedBox());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_files <sample folder>\n");
        return 2;
    }
    return Make(argv[1]) ? 0 : 1;
}
