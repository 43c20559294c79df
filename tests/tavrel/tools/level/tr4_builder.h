/*
 * BuildGeometry writes the plain geometry block, and BuildLevel wraps its zlib-compressed bytes
 * between the texture maps and sound samples of a whole file, optionally followed by a QV block.
 * Both go through ByteWriter, which appends little-endian fields and records a Section each time
 * Mark is called, so every section offset is the byte count reached just before that field.
 * GeometryShape and LevelShape choose the counts and texts, and BuiltLevel hands back the file
 * together with the plain geometry and both section lists.
 */
#pragma once
// Synthesizes tr4 level files for the tests, field by field from the file layout (not through
// the code under test), with a distinct value in every field, and remembers where each section
// starts so that tests can cut the file there.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace level_testing {

// Counts written into each room and into the arrays after the rooms; a count of zero or below is
// written as it stands, with no payload after it.
struct GeometryShape {
    int rooms = 2;
    int16_t sectorRows = 2;
    int16_t sectorColumns = 3;
    int16_t portals = 1;
    int16_t lights = 2;
    int16_t statics = 1;
    int32_t roomData = 5;
    int32_t arrayCount = 2; // every 32-bit count outside the rooms, boxes included
    std::string spriteCheck = "SPR";
    std::string textureCheck = "TEX";
    // 2048 is followed by 2048 words of map, and any other value by 370 words.
    uint16_t soundMapWord = 2048;
    std::string afterTail; // bytes past the tail, which a reader leaves alone
    bool noisy = false;    // see ByteWriter::noisy
};

struct LevelShape {
    // Four bytes including a NUL; giving the length explicitly keeps the NUL in the string.
    std::string version = std::string("TR4\0", 4);
    // Byte lengths of the three texture maps, written as their size words.
    std::array<int32_t, 3> mapSizes = {24, 0, 9};
    int32_t samples = 2;
    int32_t sampleSize = 7;
    int qvWords = 3;             // -1: no QV header at the end
    int32_t storedSizeDelta = 0; // added to the stored geometry size word
};

// A position in a synthesized block or file and what starts there.
struct Section {
    std::string name;
    // Byte offset from the start of the writer's bytes, taken before the field is written.
    size_t offset;
};

class ByteWriter {
  public:
    std::string bytes;
    std::vector<Section> sections;

    // Records the current end, so it must be called right before writing the field it names.
    void Mark(std::string name) { sections.push_back({std::move(name), bytes.size()}); }
    void U8(uint8_t v) { bytes += static_cast<char>(v); }
    // Little-endian order: the low byte goes first, and U32 is two U16 calls with the low half
    // first.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Text(const std::string& text) { bytes += text; }
    // Filled bytes vary in their low bits at random, compressing about as well as real level data,
    // instead of following the counter.
    bool noisy = false;

    // `n` bytes that differ from their neighbours and from other fields.
    void Fill(int64_t n) {
        // Counter mode shares next_ with NextWord and NextLong, so every filled byte and word
        // takes the next counter value; a byte drawn at counter n is n * 131 + 7 modulo 256.
        if (!noisy) {
            for (int64_t i = 0; i < n; ++i) U8(static_cast<uint8_t>(next_++ * 131 + 7));
            return;
        }
        for (int64_t i = 0; i < n; ++i) {
            // Linear congruential step; uint32_t arithmetic wraps modulo 2^32.
            noise_ = noise_ * 1664525u + 1013904223u;
            // The top four bits of the state form the low nibble, and the high nibble comes from
            // the position, stepping once every 128 bytes.
            U8(static_cast<uint8_t>(((i >> 3) & 0xF0) | (noise_ >> 28)));
        }
    }
    // Both draw from the same counter as Fill, so successive words and longs differ from one
    // another.
    uint16_t NextWord() { return static_cast<uint16_t>(0x1100 + next_++ * 3); }
    uint32_t NextLong() { return 0x51000000u + static_cast<uint32_t>(next_++) * 5; }

  private:
    uint32_t next_ = 1;
    uint32_t noise_ = 12345;
};

// A 32-bit count, then count * width bytes; the product is taken in 64 bits so large counts cannot
// overflow it, and a zero or negative count adds nothing after the count.
inline void Array32(ByteWriter& w, const char* name, int32_t count, int width) {
    w.Mark(name);
    w.U32(static_cast<uint32_t>(count));
    if (count > 0) w.Fill(int64_t{count} * width);
}

// Same as Array32, but with a 16-bit count.
inline void Array16(ByteWriter& w, const std::string& name, int16_t count, int width) {
    w.Mark(name);
    w.U16(static_cast<uint16_t>(count));
    if (count > 0) w.Fill(int64_t{count} * width);
}

// The plain geometry block.
inline ByteWriter BuildGeometry(const GeometryShape& s) {
    ByteWriter w;
    w.noisy = s.noisy;
    // The head word and room count come first; each room then holds info, data, portals, sectors,
    // colour, lights, statics and flags, in that order.
    w.Mark("head word");
    w.U32(w.NextLong());
    w.Mark("room count");
    w.U16(static_cast<uint16_t>(s.rooms));
    for (int r = 0; r < s.rooms; ++r) {
        const std::string room = "room " + std::to_string(r) + " ";
        w.Mark(room + "info");
        w.Fill(16);
        w.Mark(room + "data");
        w.U32(static_cast<uint32_t>(s.roomData));
        // Room data counts 16-bit words, so the default 5 words take 10 bytes.
        if (s.roomData > 0) w.Fill(int64_t{s.roomData} * 2);
        Array16(w, room + "portals", s.portals, 32);
        w.Mark(room + "sectors");
        // Rows and columns are two 16-bit words followed by 8 bytes per sector, so 2 x 3 sectors
        // give 48 bytes; nothing follows if either word is zero or below.
        w.U16(static_cast<uint16_t>(s.sectorRows));
        w.U16(static_cast<uint16_t>(s.sectorColumns));
        if (s.sectorRows > 0 && s.sectorColumns > 0) w.Fill(int64_t{s.sectorRows} * s.sectorColumns * 8);
        w.Mark(room + "colour");
        w.U32(w.NextLong());
        Array16(w, room + "lights", s.lights, 46);
        Array16(w, room + "statics", s.statics, 20);
        w.Mark(room + "flags");
        w.U16(w.NextWord());
        w.U16(w.NextWord());
        // A single byte between the flag words; the tests read it back as the room's WaterScheme.
        w.U8(0x5A);
        w.U16(w.NextWord());
    }
    // Every 32-bit array outside the rooms takes this same count, and only the widths differ.
    const int32_t n = s.arrayCount;
    const std::pair<const char*, int> meshes[] = {
        {"floor data", 2},    {"mesh data", 2},       {"mesh pointers", 4}, {"animations", 40},
        {"state changes", 6}, {"anim dispatches", 8}, {"anim commands", 2}, {"mesh trees", 4},
        {"frames", 2},        {"moveables", 18},      {"static meshes", 32}};
    for (const auto& [name, width] : meshes) Array32(w, name, n, width);
    w.Mark("sprite check");
    w.Text(s.spriteCheck);
    const std::pair<const char*, int> sprites[] = {{"sprite textures", 16}, {"sprite sequences", 8},
                                                   {"cameras", 16},         {"fly-by cameras", 40},
                                                   {"sound sources", 16},   {"boxes", 8},
                                                   {"overlaps", 2}};
    for (const auto& [name, width] : sprites) Array32(w, name, n, width);
    // Zones carry no count of their own: they take n * 10 words, which is 40 bytes for the default
    // n = 2.
    w.Mark("zones");
    if (n > 0) w.Fill(int64_t{n} * 10 * 2);
    Array32(w, "animated textures", n, 2);
    w.Mark("uv count");
    // A single byte, with no array after it.
    w.U8(0xA5);
    w.Mark("texture check");
    w.Text(s.textureCheck);
    Array32(w, "object textures", n, 38);
    Array32(w, "items", n, 24);
    Array32(w, "AI objects", n, 24);
    w.Mark("sound map");
    w.U16(s.soundMapWord);
    // The word just written picks the length: 2048 gives 2048 words (4096 bytes) after it, and any
    // other value gives 370 words.
    w.Fill((s.soundMapWord == 2048 ? 2048 : 370) * 2);
    Array32(w, "sound details", n, 8);
    Array32(w, "sample indices", n, 4);
    // Six fixed bytes close the geometry; the end mark falls before afterTail, so tests can cut
    // the block at that point.
    w.Mark("tail");
    w.Fill(6);
    w.Mark("end");
    w.Text(s.afterTail);
    return w;
}

inline std::string Deflate(const std::string& plain) {
    // compressBound gives the largest size compress can produce, and compress then lowers size to
    // the number of bytes it actually wrote.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                 static_cast<uLong>(plain.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

// "QV", the words, the end mark, "QVLT" and the size.
inline std::string QVBlock(const std::vector<uint16_t>& words) {
    ByteWriter w;
    w.Text("QV");
    for (uint16_t word : words) w.U16(word);
    w.U32(0);
    w.Text("QVLT");
    // The size counts the whole block: 2 for QV, 2 per word, 4 for the end mark, 4 for QVLT and 4
    // for the size itself, so 3 words give 20.
    w.U32(static_cast<uint32_t>(2 * words.size() + 14));
    return w.bytes;
}

inline std::vector<uint16_t> QVWords(int n) {
    std::vector<uint16_t> words;
    // Words 0x8111, 0x8222, 0x8333 and so on, each with bit 15 set.
    for (int i = 0; i < n; ++i) words.push_back(static_cast<uint16_t>(0x8000 + 0x111 * (i + 1)));
    return words;
}

struct BuiltLevel {
    std::string file;
    // The geometry before compression, afterTail included.
    std::string plainGeometry;
    std::vector<Section> sections; // of the file
    std::vector<Section> geometrySections;
    size_t geometryStart = 0; // offset of the compressed block
    size_t samplesEnd = 0;    // offset of the QV header (or the end)
};

inline BuiltLevel BuildLevel(const LevelShape& layout, const GeometryShape& geometry = {}) {
    BuiltLevel built;
    // The geometry gets its own writer, so its counter restarts and its sections are offsets into
    // plainGeometry, not into the file.
    ByteWriter g = BuildGeometry(geometry);
    built.plainGeometry = g.bytes;
    built.geometrySections = g.sections;
    const std::string compressed = Deflate(g.bytes);
    ByteWriter w;
    w.Mark("version");
    w.Text(layout.version);
    w.Mark("texture counts");
    // Three 16-bit texture counts; the middle one is read back as ObjectTextureCount.
    w.U16(0x0102);
    w.U16(0x0304);
    w.U16(0x0506);
    for (size_t m = 0; m < 3; ++m) {
        w.Mark("texture map " + std::to_string(m + 1));
        // Each map is a leading long, then a 32-bit size, then that many bytes.
        w.U32(w.NextLong());
        w.U32(static_cast<uint32_t>(layout.mapSizes[m]));
        if (layout.mapSizes[m] > 0) w.Fill(layout.mapSizes[m]);
    }
    w.Mark("geometry sizes");
    // Uncompressed size first, then the compressed size shifted by storedSizeDelta; geometryStart
    // falls right after both words, so geometryStart - 8 is where the sizes begin.
    w.U32(static_cast<uint32_t>(g.bytes.size()));
    w.U32(static_cast<uint32_t>(static_cast<int32_t>(compressed.size()) + layout.storedSizeDelta));
    built.geometryStart = w.bytes.size();
    w.Mark("geometry block");
    w.Text(compressed);
    w.Mark("sample count");
    w.U32(static_cast<uint32_t>(layout.samples));
    // A negative sample count still writes its word but adds no samples.
    for (int32_t i = 0; i < layout.samples; ++i) {
        w.Mark("sample " + std::to_string(i + 1));
        w.U32(w.NextLong());
        w.U32(static_cast<uint32_t>(layout.sampleSize));
        if (layout.sampleSize > 0) w.Fill(layout.sampleSize);
    }
    // Recorded before the QV block so that ExpectedSave can stop at the last sample.
    built.samplesEnd = w.bytes.size();
    if (layout.qvWords >= 0) w.Text(QVBlock(QVWords(layout.qvWords)));
    built.file = w.bytes;
    built.sections = w.sections;
    return built;
}

} // namespace level_testing
