#pragma once
// The texture restorer's work on meshes: a mesh edited in the outside mesh editor loses the
// texture layers of its faces; each of its faces is paired with the face of the wad tool's
// export that has the same corners, and takes that face's layer.
#include "tavrel/tools/mesh/dxf_mesh.h"

#include <array>
#include <string>
#include <string_view>

namespace tavrel {

// How many corners of two faces lie in the same places (corner by corner, in hundredths).
// A triangle never pairs with a quad (0 matches); repeatMatched tells that the repeated fourth
// corner of two triangles was one of the matches.
void CompareFaces(const DxfFace& metaFace, const DxfFace& strPixFace, int& matches, bool& repeatMatched);

// The corner whose three hundredths are all greater than those of every corner before it that
// took the place, starting from -10,000 on each axis.
std::array<int16_t, 3> FindReferenceCorner(const DxfMesh& mesh);

// The shift that moves `strPix` onto `meta` (by their reference corners). False when it would
// take a hundredths value of `strPix` out of the signed 16-bit range.
bool ComputeMoveShift(const DxfMesh& meta, const DxfMesh& strPix, std::array<int32_t, 3>& shift);
// Adds the shift to every corner's hundredths (and sets its floats from them); False, with the
// mesh unchanged, when a value would leave the signed 16-bit range.
bool ShiftMeshHundredths(DxfMesh& mesh, const std::array<int32_t, 3>& shift, bool floatsFromHundredths);

struct PairingCounts {
    int32_t Exact = 0;
    int32_t Unsure = 0;
};

// Pairs the faces of `meta` with those of `strPix` (and, when `second` is given, of the second
// export for the faces the first left without a pair) and copies the layers. With unsureFaces a
// second pass pairs the faces that share two distinct corners in place with a face of `strPix`.
// Faces are found through an index on corner hundredths; the pairs are those of a scan of the
// faces in file order.
PairingCounts PairFaces(DxfMesh& meta, DxfMesh& strPix, DxfMesh* second, bool unsureFaces);

// Rebuilds the layer list from the faces: each textured layer name once, in the order of the
// first face that uses it.
void RebuildLayerList(DxfMesh& mesh);

// The restorer's output beside the mesh editor's file: <folder>\<name>_RE_TEX.dxf.
std::string RestoredFilePath(std::string_view metaPath);

} // namespace tavrel
