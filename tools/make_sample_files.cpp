// Writes the sample level-editor folder's files for the audio and mesh tools (beside the wad and
// swd of make_sample_wads). They are committed; run this again only to change them:
//   make_sample_files <sample folder>
// audio: three short tracks with the game's short names (000.wav, 005.wav, 047.wav), which the
// track renamer gives their long names; the first is a standard wav (44100 Hz stereo), which the
// audio converter converts to the game's layouts and to an mp3, the others 22050 Hz mono. graphics/wads: a
// box as the wad tool exports it (sample_box.dxf, one texture layer a face), which Fast 3D opens, and the
// same box after an edit in the outside mesh editor (sample_box_meta.dxf: plain faces, their
// corners one place on, one corner moved, one face added), whose textures the DXF restorer brings
// back from the export. maps: a level project of 64-pixel textures (sample.prj, version 49, its
// tail infos on the four textures of its map, and the project's QV header) and its texture map
// (sample.tga, 256 x 64, 24 bits), which the project doctor examines and Sorvane converts. The
// project names its map and wad by the paths of a level-editor folder at C:\trle, as a project
// made elsewhere does. movies: a one-second uncompressed AVI movie (sample.avi, 32 x 24 pixels,
// ten frames, no sound) for the WMV encoder. data: a small compiled level (sample.tr4: two rooms
// and a few entries of each table), from which the MetaTr cabinet makes a cabinet named after the
// sample's wad.
#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "tavrel/builder/qv_header.h"
#include "tests/tavrel/tools/level/tr4_builder.h"
#include "tests/tavrel/tools/media/audio_builder.h"
#include "tests/tavrel/tools/mesh/dxf_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// A fifth of a second of a tone, 16-bit PCM, fading out so that it ends quietly: a triangle wave
// in whole numbers, so that every build writes the same bytes.
std::string Track(int period, int rate, int channels) {
    const int frames = rate / 5;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        const int phase = i % period;
        const int wave =
            phase < period / 2 ? 4 * phase - period : 3 * period - 4 * phase; // -period .. period
        const int s = int(int64_t(12000) * wave * (frames - i) / (int64_t(period) * frames));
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

constexpr int kMapWidth = 256;
constexpr int kMapHeight = 64;
constexpr int kTexture = 64;

// The texture map, bottom row first: four textures of 64 x 64, each a colour with a lighter frame
// and a diagonal, so that a resized map shows where each one went.
std::string TextureMap() {
    platform::BinaryWriter w;
    w.Bytes(std::string_view("\0\0\2\0\0\0\0\0\0\0\0\0", 12));
    w.U16(kMapWidth);
    w.U16(kMapHeight);
    w.U8(24);
    w.U8(0);
    static constexpr uint8_t kColours[4][3] = {{40, 90, 160}, {60, 140, 60}, {150, 70, 40}, {120, 110, 100}};
    for (int row = kMapHeight - 1; row >= 0; --row)
        for (int x = 0; x < kMapWidth; ++x) {
            const uint8_t* rgb = kColours[x / kTexture];
            const int u = x % kTexture, v = row % kTexture;
            const bool line = u < 3 || v < 3 || u >= kTexture - 3 || v >= kTexture - 3 || u == v;
            for (int k = 2; k >= 0; --k) w.U8(uint8_t(line ? std::min(255, rgb[k] + 80) : rgb[k]));
        }
    return w.Take();
}

std::string Project() {
    platform::BinaryWriter w;
    w.Bytes(std::string_view("SAMPLE\0\0", 8));
    w.I32(49);
    w.Bytes(std::string(24, '\0')); // room for the rest of the level, which the tools do not read
    w.Bytes("C:\\trle\\maps\\sample.tga");
    w.Bytes(" ");
    // The editor keeps at least 256 tail infos; these cycle over the map's four textures.
    constexpr int kTails = 256;
    w.U32(kTails);
    for (int i = 0; i < kTails; ++i) {
        w.U8(uint8_t(i % 4 * kTexture)); // OrgX
        w.U16(0);                        // OrgY
        w.U16(0);
        w.U8(kTexture - 1); // SizeX
        w.U8(0);
        w.U8(kTexture - 1); // SizeY
    }
    w.Bytes("C:\\trle\\graphics\\wads\\sample.swd ");
    // The QV header: its version (4 words) and the animated textures (123 words, none in use).
    std::vector<uint16_t> words = {6, uint16_t(tavrel::kTagProjectVersion), 1, 0, 0, 0};
    words.push_back(123 + 2);
    words.push_back(uint16_t(tavrel::kTagAnimTextures));
    words.insert(words.end(), 123, 0);
    std::string header, error;
    if (!tavrel::MakeQVHeaderBlock(words, int32_t(words.size()), header, error)) return {};
    w.Bytes(header);
    return w.Take();
}

// A RIFF chunk: its code, its size and its data, padded to an even length.
std::string Chunk(std::string_view code, const std::string& data) {
    platform::BinaryWriter w;
    w.Bytes(code);
    w.U32(uint32_t(data.size()));
    w.Bytes(data);
    if (data.size() % 2 != 0) w.U8(0);
    return w.Take();
}
std::string List(std::string_view kind, const std::string& data) {
    return Chunk("LIST", std::string(kind) + data);
}

// Ten frames of 32 x 24 pixels at 10 a second, bottom row first: a light bar crossing a dark
// blue ground.
std::string Movie() {
    constexpr uint32_t kWidth = 32, kHeight = 24, kFrames = 10, kFrameBytes = kWidth * kHeight * 3;
    platform::BinaryWriter avih;
    for (uint32_t v : {100000u, kFrameBytes * 10, 0u, 0x10u /* has an index */, kFrames, 0u, 1u, kFrameBytes,
                       kWidth, kHeight, 0u, 0u, 0u, 0u})
        avih.U32(v);
    platform::BinaryWriter strh;
    strh.Bytes("vidsDIB ");
    for (uint32_t v : {0u, 0u, 0u, 1u, 10u, 0u, kFrames, kFrameBytes, 0xFFFFFFFFu, kFrameBytes}) strh.U32(v);
    for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(kWidth), uint16_t(kHeight)}) strh.U16(v);
    platform::BinaryWriter strf; // the frames' bitmap header
    for (uint32_t v : {40u, kWidth, kHeight}) strf.U32(v);
    strf.U16(1);
    strf.U16(24);
    for (uint32_t v : {0u, kFrameBytes, 0u, 0u, 0u, 0u}) strf.U32(v);
    const std::string header =
        List("hdrl", Chunk("avih", avih.Take()) +
                         List("strl", Chunk("strh", strh.Take()) + Chunk("strf", strf.Take())));

    std::string frames;
    platform::BinaryWriter index;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
        platform::BinaryWriter pixels;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const bool bar = x / 3 == frame;
                pixels.U8(bar ? 240 : 110); // blue, green, red
                pixels.U8(bar ? 240 : 40);
                pixels.U8(bar ? 200 : 20);
            }
        index.Bytes("00db");
        index.U32(0x10);                        // a key frame
        index.U32(uint32_t(4 + frames.size())); // from the "movi" code
        index.U32(kFrameBytes);
        frames += Chunk("00db", pixels.Take());
    }
    return Chunk("RIFF", "AVI " + header + List("movi", frames) + Chunk("idx1", index.Take()));
}

bool Make(const std::string& folder) {
    return Write(folder, "audio/000.wav", Track(100, 44100, 2)) && // 441 Hz
           Write(folder, "audio/005.wav", Track(40, 22050, 1)) &&  // 551 Hz
           Write(folder, "audio/047.wav", Track(34, 22050, 1)) &&  // 649 Hz
           Write(folder, "graphics/wads/sample_box.dxf", ExportedBox()) &&
           Write(folder, "graphics/wads/sample_box_meta.dxf", EditedBox()) &&
           Write(folder, "maps/sample.tga", TextureMap()) && Write(folder, "maps/sample.prj", Project()) &&
           Write(folder, "movies/sample.avi", Movie()) &&
           Write(folder, "data/sample.tr4", level_testing::BuildLevel({}).file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_files <sample folder>\n");
        return 2;
    }
    return Make(argv[1]) ? 0 : 1;
}
