#pragma once
// Synthesizes wad files byte by byte from the wad layout, for the tests of every wad tool: no
// real game file is used. Fill the tables, then Build().
#include "platform/binary_io.h"
#include "tavrel/tools/wad/wad_reader.h"
#include "tavrel/frame/wad_record.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace wad_testing {

struct WadBuilder {
    int32_t Version = 130;
    int32_t TextureSampleCount = 0; // each sample is 8 bytes of filler
    std::string TextureMap;         // raw bytes
    std::vector<int32_t> MeshPointers;
    std::string MeshData; // whole 16-bit words (AddMesh keeps it so)
    std::vector<tavrel::WadAnimation> Animations;
    std::vector<tavrel::WadStateChange> StateChanges;
    std::vector<tavrel::WadDispatch> Dispatches;
    std::vector<int16_t> CommandWords;
    std::vector<int32_t> MeshTreeWords;
    std::vector<int16_t> KeyframeWords;
    std::vector<tavrel::WadMoveable> Moveables;
    std::string Tail = std::string(8, '\x55'); // static objects and the rest: never read

    // A present animation with the given frames and state.
    static tavrel::WadAnimation Anim(int16_t frameStart = 0, int16_t frameEnd = 9, int16_t state = 1,
                                     int16_t next = 0) {
        tavrel::WadAnimation a;
        a.FrameRate = 1;
        a.FrameSize = 20;
        a.FrameStart = frameStart;
        a.FrameEnd = frameEnd;
        a.StateId = state;
        a.NextAnim = next;
        return a;
    }
    static tavrel::WadAnimation Absent() {
        tavrel::WadAnimation a = Anim();
        a.FrameSize = 0;
        return a;
    }

    // A moveable for `slot` whose animations are `animations`, appended to the table (AnimIndex
    // -1 when there are none). Returns the absolute index of its first animation.
    int32_t AddSlot(int32_t slot, const std::vector<tavrel::WadAnimation>& animations, int16_t meshes = 0,
                    int16_t meshPointerIndex = 0) {
        tavrel::WadMoveable m;
        m.ObjectId = slot;
        m.NumMeshes = meshes;
        m.MeshPointerIndex = meshPointerIndex;
        const auto first = static_cast<int32_t>(Animations.size());
        m.AnimIndex = animations.empty() ? int16_t(-1) : static_cast<int16_t>(first);
        Animations.insert(Animations.end(), animations.begin(), animations.end());
        Moveables.push_back(m);
        return first;
    }

    // Appends command words and points the animation at them.
    void SetCommands(int32_t animation, int16_t commandCount, const std::vector<int16_t>& words) {
        auto& a = Animations[static_cast<size_t>(animation)];
        a.AnimCommandsIndex = static_cast<int16_t>(CommandWords.size());
        a.NumAnimCommands = commandCount;
        CommandWords.insert(CommandWords.end(), words.begin(), words.end());
    }

    // Appends a mesh in the file's layout, with the padding to its 4-byte boundary; returns its
    // offset inside the mesh data.
    size_t AddMesh(const tavrel::WadMesh& mesh) {
        platform::BinaryWriter w;
        for (int16_t s : mesh.SphereWords) w.I16(s);
        w.I16(static_cast<int16_t>(mesh.Vertices.size()));
        for (const auto& v : mesh.Vertices) Vertex(w, v);
        if (!mesh.Lights.empty()) {
            w.I16(static_cast<int16_t>(-static_cast<int>(mesh.Lights.size())));
            for (int16_t l : mesh.Lights) w.I16(l);
        } else {
            w.I16(static_cast<int16_t>(mesh.Normals.size()));
            for (const auto& v : mesh.Normals) Vertex(w, v);
        }
        w.I16(static_cast<int16_t>(mesh.Polygons.size()));
        for (const auto& p : mesh.Polygons) {
            w.I16(p.Shape);
            for (int k = 0; k < (p.Shape == 9 ? 4 : 3); ++k) w.I16(p.Corners[static_cast<size_t>(k)]);
            w.I16(p.Texture);
            w.I16(p.Attributes);
        }
        const size_t at = MeshData.size();
        MeshData += w.Data();
        MeshData.append(w.Size() % 4, '\0');
        return at;
    }

    // Offsets of the built file.
    size_t MeshPointersOffset() const { return 12 + 8 * size_t(TextureSampleCount) + TextureMap.size(); }
    size_t AnimationsOffset() const {
        return MeshPointersOffset() + 8 + 4 * MeshPointers.size() + MeshData.size();
    }
    size_t CommandsOffset() const {
        return AnimationsOffset() + 4 + 40 * Animations.size() + 4 + 6 * StateChanges.size() + 4 +
               8 * Dispatches.size() + 4;
    }
    size_t MeshTreeOffset() const { return CommandsOffset() + 2 * CommandWords.size() + 4; }

    std::string Build() const {
        platform::BinaryWriter w;
        w.I32(Version);
        w.I32(TextureSampleCount);
        w.Bytes(std::string(8 * size_t(TextureSampleCount), '\x11'));
        w.I32(static_cast<int32_t>(TextureMap.size()));
        w.Bytes(TextureMap);
        w.I32(static_cast<int32_t>(MeshPointers.size()));
        for (int32_t p : MeshPointers) w.I32(p);
        w.I32(static_cast<int32_t>(MeshData.size() / 2));
        w.Bytes(MeshData);
        w.I32(static_cast<int32_t>(Animations.size()));
        for (const auto& a : Animations) tavrel::WriteWadAnimation(w, a);
        w.I32(static_cast<int32_t>(StateChanges.size()));
        for (const auto& s : StateChanges) {
            w.I16(s.StateId);
            w.I16(s.NumAnimDispatches);
            w.I16(s.AnimDispatchOff);
        }
        w.I32(static_cast<int32_t>(Dispatches.size()));
        for (const auto& d : Dispatches)
            for (int16_t v : d.Words) w.I16(v);
        w.I32(static_cast<int32_t>(CommandWords.size()));
        for (int16_t v : CommandWords) w.I16(v);
        w.I32(static_cast<int32_t>(MeshTreeWords.size()));
        for (int32_t v : MeshTreeWords) w.I32(v);
        w.I32(static_cast<int32_t>(KeyframeWords.size()));
        for (int16_t v : KeyframeWords) w.I16(v);
        w.I32(static_cast<int32_t>(Moveables.size()));
        for (const auto& m : Moveables) {
            w.I32(m.ObjectId);
            w.I16(m.NumMeshes);
            w.I16(m.MeshPointerIndex);
            w.I32(m.MeshTreeIndex);
            w.I32(m.KeyframeOffset);
            w.I16(m.AnimIndex);
        }
        w.Bytes(Tail);
        return w.Take();
    }

  private:
    static void Vertex(platform::BinaryWriter& w, const tavrel::WadVertex& v) {
        w.I16(v.X);
        w.I16(v.Y);
        w.I16(v.Z);
    }
};

// The built bytes read in the offsets form, with `path` as the record's wad path.
inline tavrel::WadRecord ReadBuilt(const WadBuilder& builder, const std::string& path = "") {
    const std::string bytes = builder.Build();
    tavrel::MemoryWadSource source(bytes);
    tavrel::WadRecord wad;
    if (tavrel::ParseWadAnimations(source, wad) != tavrel::WadParse::Ok) std::abort();
    wad.WadPath = path;
    return wad;
}

} // namespace wad_testing
