// Runs the whole skin remapping in diagnostic mode on every wad the full-form reader accepts,
// with the slots chosen as the window would choose them. The run may log any number of errors
// but never reads outside the wad's lists, never changes a list's length and never writes a file.
#include "fuzz/tavrel_support.h"
#include "tavrel/tools/mesh/skin_remap.h"
#include "tavrel/tools/wad/wad_reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

int32_t LastMoveable(const tavrel::WadRecord& wad, int32_t slot) {
    int32_t found = -1;
    for (size_t i = 0; i < wad.Moveables.size(); ++i)
        if (wad.Moveables[i].ObjectId == slot) found = int32_t(i);
    return found;
}

size_t Lines(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    tavrel::TavrelState& state = tavrel::State();
    if (state.ObjectsEnums.empty()) {
        tavrel::ObjectsEnum slots;
        slots.Name = "object_types";
        for (int i = 0; i < 40; ++i) slots.Members.push_back("SLOT_" + std::to_string(i));
        state.ObjectsEnums = {slots};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::WadRecord wad;
    tavrel::MemoryWadSource source(bytes);
    if (tavrel::ParseWadMeshes(source, wad) != tavrel::WadParse::Ok) return 0;
    // The matching costs the square of a joint mesh's vertices: giant meshes only slow the search.
    size_t vertices = 0;
    for (const tavrel::WadMesh& mesh : wad.Meshes) vertices += mesh.Vertices.size();
    if (vertices > 20000) return 0;

    const tavrel::WadRecord before = wad;
    tavrel::SkinRemapper remap(wad, state.ManualHair, state.Placements);
    remap.ComputeChainOffsets();
    remap.FillPlacementTable();
    tavrel::RemapOptions options;
    options.DebugMode = true;
    options.HairTypeIndex = size > 0 ? data[size - 1] % 2 : 0;
    options.Tolerance = size > 1 ? 1 + data[size - 2] % 48 : 8;
    options.HairHoleAlreadyOk = size > 2 && (data[size - 3] & 1);
    options.AlignHair = true;
    options.RemapScream = options.RemapSwapJoint = true;
    options.SkinMoveable = LastMoveable(wad, 8);
    options.ScreamMoveable = LastMoveable(wad, 10);
    options.HairMoveable = LastMoveable(wad, 30);
    options.SwapJointMoveable = wad.Moveables.empty() ? -1 : 0;
    const tavrel::RemapOutcome outcome = remap.Run(options, "");
    if (!outcome.Ran || outcome.Written || !outcome.BackupPath.empty()) __builtin_trap();
    if (wad.Meshes.size() != before.Meshes.size()) __builtin_trap();
    for (size_t m = 0; m < wad.Meshes.size(); ++m) {
        const tavrel::WadMesh& a = wad.Meshes[m];
        const tavrel::WadMesh& b = before.Meshes[m];
        if (a.Vertices.size() != b.Vertices.size() || a.Normals.size() != b.Normals.size() ||
            a.Lights.size() != b.Lights.size() || a.Polygons.size() != b.Polygons.size())
            __builtin_trap();
    }
    if (Lines(remap.Log.ErrorLines) != size_t(remap.Log.ErrorCount) ||
        Lines(remap.Log.WarningLines) != size_t(remap.Log.WarningCount))
        __builtin_trap();
    return 0;
}
