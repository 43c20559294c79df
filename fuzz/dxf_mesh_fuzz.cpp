// Feeds arbitrary bytes to the DXF mesh reader with every option set. A read either fills the
// mesh or gives a message; what it reads writes out and reads back with the same head, layers
// and faces (unless a coordinate printed with seven digits lands past the hundredths' range).
#include "tavrel/tools/mesh/dxf_mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (int options = 0; options < 4; ++options) {
        const bool turn = options & 1;
        const tavrel::DxfAxes axes{(options & 2) != 0, (options & 2) != 0};
        tavrel::DxfMesh mesh;
        tavrel::DxfError error;
        if (!tavrel::ParseDxfText(bytes, "fuzz.dxf", mesh, turn, axes, error)) {
            if (error.Text.empty()) __builtin_trap();
            continue;
        }
        if (mesh.QuadCount + mesh.TriangleCount != mesh.FaceCount() ||
            mesh.CornerTotal != 4 * mesh.FaceCount())
            __builtin_trap();
        tavrel::DxfMesh again;
        if (!tavrel::ParseDxfText(tavrel::MakeDxfText(mesh, axes), "again.dxf", again, false, axes, error)) {
            if (tavrel::MeshFitsHundredths(mesh)) __builtin_trap();
            continue;
        }
        if (again.LayerCount() != mesh.LayerCount() || again.FaceCount() != mesh.FaceCount())
            __builtin_trap();
        // The writer closes the layer table itself: without layers, its closing lines join the head.
        const bool sameHead =
            mesh.Layers.empty()
                ? std::equal(mesh.Header.begin(), mesh.Header.end(), again.Header.begin(),
                             again.Header.begin() + std::min(again.Header.size(), mesh.Header.size())) &&
                      again.Header.size() >= mesh.Header.size()
                : again.Header == mesh.Header;
        if (!sameHead) __builtin_trap();
    }
    return 0;
}
