#pragma once
// DXF mesh files as the wad tool exports them and the outside mesh editor writes them back: the
// head of the file kept as read, the texture layers named in the LAYER table and the 3DFACE
// entities with their corners. Nothing else of DXF is read or written.
//
// A textured face lies on a layer named PREFIX_NNNN_O_F: "TEXTUR" (or "FLIPED" for a mirrored
// texture), the texture number with at least four digits, the corner-order code and the
// texture flags. Every coordinate is kept as read (a float) and in hundredths (a signed 16-bit
// number), the unit the mesh windows show and compare.
#include "platform/ui_services.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct DxfLayer {
    int32_t TextureNumber = 0;
    bool Flipped = false;
    int32_t CornerOrder = 0;
    int32_t TextureFlags = 0;
    std::string Name; // the name as read
    bool operator==(const DxfLayer&) const = default;
};

struct DxfCorner {
    float X = 0, Y = 0, Z = 0;
    int16_t X100 = 0, Y100 = 0, Z100 = 0;
    bool operator==(const DxfCorner&) const = default;
    bool SameHundredths(const DxfCorner& other) const {
        return X100 == other.X100 && Y100 == other.Y100 && Z100 == other.Z100;
    }
};

struct DxfFace {
    DxfLayer Layer; // the face's own layer, copied as a whole by the texture restorer
    int32_t CornerCount = 0;
    // Slot c holds the values of the group codes 10 + c, 20 + c and 30 + c.
    std::array<DxfCorner, 4> Corners{};
    bool Matched = false;    // paired by the texture restorer
    bool IsTriangle = false; // the fourth corner repeats the third in hundredths
    bool operator==(const DxfFace&) const = default;
};

// One group-code pair of the file head, both lines as read.
struct DxfPair {
    std::string Code;
    std::string Value;
    bool operator==(const DxfPair&) const = default;
};

struct DxfMesh {
    std::vector<DxfPair> Header;  // every pair before the first layer name or 3DFACE
    std::vector<DxfLayer> Layers; // one for each layer name met outside a face, repeats kept
    std::vector<DxfFace> Faces;
    // In hundredths.
    int32_t MinX = 0, MinY = 0, MinZ = 0, MaxX = 0, MaxY = 0, MaxZ = 0;
    int32_t SizeX = 0, SizeY = 0, SizeZ = 0;
    int32_t MiddleX = 0, MiddleY = 0, MiddleZ = 0;
    int32_t CornerTotal = 0;
    int32_t QuadCount = 0, TriangleCount = 0;

    int32_t FaceCount() const { return static_cast<int32_t>(Faces.size()); }
    int32_t LayerCount() const { return static_cast<int32_t>(Layers.size()); }
    int32_t HeaderCount() const { return static_cast<int32_t>(Header.size()); }
};

// How the file's axes map onto the mesh's. The texture restorer reads the wad tool's files with
// no option and the mesh editor's with TurnCorners; Fast 3D reads and writes with SwapYZ and
// NegateZ, which make Y the height and -Z the facing direction.
struct DxfAxes {
    bool SwapYZ = false;  // the 20-codes hold Z, the 30-codes Y
    bool NegateZ = false; // the value stored as Z is negated
};

// A reason a read or write failed: the message box that tells the user.
struct DxfError {
    std::string Text;
    platform::MsgIcon Icon = platform::MsgIcon::Error;
};

// The hundredths of a coordinate: the single-precision value times 100, rounded half to even.
// False when they leave the signed 16-bit range.
bool ToHundredths(float value, int16_t& hundredths);

// Reads a DXF file into `mesh`, replacing what it held; with turnCorners every face is turned
// by TurnFaceCorners. A failure shows its message and gives False; the mesh then holds what was
// read before it and is not to be used.
bool ReadDxfFile(std::string_view path, DxfMesh& mesh, bool turnCorners, DxfAxes axes);
// The same over the file's bytes; `path` only names the file in the message, which is handed
// back instead of shown.
bool ParseDxfText(std::string_view bytes, std::string_view path, DxfMesh& mesh, bool turnCorners,
                  DxfAxes axes, DxfError& error);

// Writes the mesh as a DXF file (atomically); False after the message when it cannot be written.
// With storedNames the layers and faces carry the names they were read with, else names built by
// BuildLayerName.
bool WriteDxfFile(std::string_view path, const DxfMesh& mesh, DxfAxes axes, bool storedNames = false);
std::string MakeDxfText(const DxfMesh& mesh, DxfAxes axes, bool storedNames = false);

// The five layer fields of a layer name. A name without four "_"-separated parts or with another
// prefix shows its message and gives False; a part that is no whole number is the load error.
bool ParseLayerName(std::string_view name, DxfLayer& layer, std::string_view path);
std::string BuildLayerName(const DxfLayer& layer);
// True when a group value names a texture layer.
bool HoldsLayerName(std::string_view value);

// Turns the corners of a face by one place (A, B, C, D becomes D, A, B, C; a triangle A, B, C, C
// becomes C, A, B, B) and sets IsTriangle.
void TurnFaceCorners(DxfFace& face);

// A coordinate as one line of a DXF file: seven significant digits, "." as the decimal point
// whatever the locale, exponent form for very small and large magnitudes.
std::string PrintDxfNumber(float value);

// True when every corner's floats give hundredths inside the signed 16-bit range, so that the
// mesh can be read again after it is written.
bool MeshFitsHundredths(const DxfMesh& mesh);

} // namespace tavrel
