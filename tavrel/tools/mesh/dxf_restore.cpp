/*
 * Pairs the faces of an edited mesh with those of an export and copies each partner's layer onto
 * them. Faces are looked up through hash maps keyed on corner hundredths; each map value is a
 * bucket of face indices in file order, with a cursor that skips faces already paired, so no face
 * is taken twice. PairFaces first runs an exact pass over whole four-corner keys, trying the
 * second export only for faces the first export could not pair. When asked, it then runs a looser
 * pass keyed on any two corner places. ComputeMoveShift and ShiftMeshHundredths move one mesh's
 * hundredths by the difference of the two meshes' reference corners, and RebuildLayerList refills
 * the layer list from the faces.
 */
#include "tavrel/tools/mesh/dxf_restore.h"

#include "platform/text_compare.h"
#include "shared/path_text.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrel {

namespace {

// A face's corners in hundredths, with its triangle flag, as one key.
struct CornerKey {
    // Four corner slots of X, Y and Z each; the slots a key does not fill stay 0.
    std::array<int16_t, 12> Values{};
    uint8_t Tag = 0; // triangle flag, and for pair keys the two corner places
    bool operator==(const CornerKey&) const = default;
};

struct CornerKeyHash {
    size_t operator()(const CornerKey& key) const {
        // Hashes in FNV-1a fashion: the seed, xored with the tag, takes in each value's 16 bits by
        // an xor and a multiply, and the last step folds the high bits into the low ones.
        uint64_t h = 1469598103934665603ull ^ key.Tag;
        for (const int16_t v : key.Values) h = (h ^ static_cast<uint16_t>(v)) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

void PutCorner(CornerKey& key, size_t slot, const DxfCorner& corner) {
    key.Values[slot * 3] = corner.X100;
    key.Values[slot * 3 + 1] = corner.Y100;
    key.Values[slot * 3 + 2] = corner.Z100;
}

// The faces of a mesh that share a key, in file order, with a cursor past the faces already
// paired (a face once paired stays paired, so the cursor only moves on).
struct Bucket {
    std::vector<int32_t> Faces;
    size_t Next = 0;
    // Gives the index of the earliest unpaired face, or -1. Every face before Next is already
    // paired, so the scan resumes there; this holds only because Matched flags are set and never
    // cleared.
    int32_t First(const std::vector<DxfFace>& faces) {
        while (Next < Faces.size() && faces[static_cast<size_t>(Faces[Next])].Matched) ++Next;
        return Next < Faces.size() ? Faces[Next] : -1;
    }
};
using FaceIndex = std::unordered_map<CornerKey, Bucket, CornerKeyHash>;

int CornerSlots(const DxfFace& face) {
    // Clamped so that a bad CornerCount never reads past the four slots; for example, 6 gives 4
    // and -1 gives 0.
    return std::clamp<int32_t>(face.CornerCount, 0, 4);
}

// Exact pairs: the same triangle flag and the same corners in every place.
CornerKey ExactKey(const DxfFace& face, int slots) {
    CornerKey key;
    key.Tag = face.IsTriangle ? 1 : 0;
    for (int c = 0; c < slots; ++c)
        PutCorner(key, static_cast<size_t>(c), face.Corners[static_cast<size_t>(c)]);
    return key;
}

// Unsure pairs share two distinct corner places: any two of the four of a quad, of the first
// three of a triangle (its fourth repeats its third).
CornerKey PlacePairKey(const DxfFace& face, int p, int q) {
    CornerKey key;
    // The tag's bit 0 is the triangle flag, bits 1 to 2 hold place p and bits 3 to 4 hold place q.
    // For example, a triangle's places 0 and 2 give 1 | 0 | 16 = 17, and a quad's places 1 and 3
    // give 2 | 24 = 26. Keys for different places never meet, so corners must match in place, not
    // merely as points.
    key.Tag = static_cast<uint8_t>((face.IsTriangle ? 1 : 0) | p << 1 | q << 3);
    PutCorner(key, 0, face.Corners[static_cast<size_t>(p)]);
    PutCorner(key, 1, face.Corners[static_cast<size_t>(q)]);
    return key;
}

template <typename Visit> void ForEachPlacePair(const DxfFace& face, Visit visit) {
    // A triangle yields the three pairs of places 0 to 2, and a quad yields all six pairs of
    // places 0 to 3.
    const int places = face.IsTriangle ? 3 : 4;
    for (int p = 0; p < places; ++p)
        for (int q = p + 1; q < places; ++q) visit(p, q);
}

FaceIndex IndexExact(const DxfMesh& mesh, int slots) {
    FaceIndex index;
    index.reserve(mesh.Faces.size());
    for (size_t s = 0; s < mesh.Faces.size(); ++s)
        index[ExactKey(mesh.Faces[s], slots)].Faces.push_back(static_cast<int32_t>(s));
    return index;
}

void TakeLayer(DxfFace& metaFace, DxfFace& strPixFace) {
    // The whole layer goes over, its stored name included; both faces are marked so that neither
    // is paired again.
    metaFace.Layer = strPixFace.Layer;
    metaFace.Matched = true;
    strPixFace.Matched = true;
}

// The first unpaired face of `mesh` that pairs exactly with `face`; -1 when none.
int32_t FindExact(FaceIndex& index, const DxfMesh& mesh, const DxfFace& face) {
    const auto found = index.find(ExactKey(face, 4));
    return found == index.end() ? -1 : found->second.First(mesh.Faces);
}

} // namespace

void CompareFaces(const DxfFace& metaFace, const DxfFace& strPixFace, int& matches, bool& repeatMatched) {
    repeatMatched = false;
    matches = 0;
    if (metaFace.IsTriangle != strPixFace.IsTriangle) return;
    // Corners are compared only over metaFace's slots, place by place. Two four-slot triangles
    // that are fully alike give 4 matches with repeatMatched true.
    for (int c = 0; c < CornerSlots(metaFace); ++c) {
        const auto i = static_cast<size_t>(c);
        if (metaFace.Corners[i].SameHundredths(strPixFace.Corners[i])) {
            ++matches;
            if (c == 3 && metaFace.IsTriangle && strPixFace.IsTriangle) repeatMatched = true;
        }
    }
}

std::array<int16_t, 3> FindReferenceCorner(const DxfMesh& mesh) {
    // A corner takes over only when all three of its values beat the current reference strictly,
    // so the result depends on file order and is not a maximum. After (0, 0, 0), a later (5, -3,
    // 9) is passed over, while (1, 1, 1) takes the place. An empty mesh, or one whose corners each
    // have some value at or below -10000, gives (-10000, -10000, -10000).
    std::array<int16_t, 3> reference = {-10000, -10000, -10000};
    for (const DxfFace& face : mesh.Faces) {
        for (int c = 0; c < CornerSlots(face); ++c) {
            const DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            if (corner.X100 > reference[0] && corner.Y100 > reference[1] && corner.Z100 > reference[2])
                reference = {corner.X100, corner.Y100, corner.Z100};
        }
    }
    return reference;
}

bool ShiftMeshHundredths(DxfMesh& mesh, const std::array<int32_t, 3>& shift, bool floatsFromHundredths) {
    // The sum is formed in 64 bits, so the sum itself cannot overflow.
    const auto fits = [](int64_t v) { return v >= -32768 && v <= 32767; };
    // This first pass only checks every corner, so on failure nothing has been changed yet.
    for (const DxfFace& face : mesh.Faces) {
        for (int c = 0; c < CornerSlots(face); ++c) {
            const DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            if (!fits(int64_t{corner.X100} + shift[0]) || !fits(int64_t{corner.Y100} + shift[1]) ||
                !fits(int64_t{corner.Z100} + shift[2]))
                return false;
        }
    }
    for (DxfFace& face : mesh.Faces) {
        for (int c = 0; c < CornerSlots(face); ++c) {
            DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            int16_t* hundredths[3] = {&corner.X100, &corner.Y100, &corner.Z100};
            float* floats[3] = {&corner.X, &corner.Y, &corner.Z};
            for (size_t k = 0; k < 3; ++k) {
                *hundredths[k] = static_cast<int16_t>(*hundredths[k] + shift[k]);
                // Floats set from the hundredths lose any detail finer than 0.01 (1334 gives
                // 13.34). Otherwise the floats move by shift/100 and keep their own fraction.
                if (floatsFromHundredths)
                    *floats[k] = static_cast<float>(*hundredths[k]) / 100.0f;
                else
                    *floats[k] += static_cast<float>(shift[k]) / 100.0f;
            }
        }
    }
    return true;
}

bool ComputeMoveShift(const DxfMesh& meta, const DxfMesh& strPix, std::array<int32_t, 3>& shift) {
    const std::array<int16_t, 3> to = FindReferenceCorner(meta);
    const std::array<int16_t, 3> from = FindReferenceCorner(strPix);
    for (size_t k = 0; k < 3; ++k) {
        // The difference of two 16-bit values can reach ±65535, so it is range-checked. On False,
        // shift holds whatever was computed so far.
        shift[k] = to[k] - from[k];
        if (shift[k] < -32768 || shift[k] > 32767) return false;
    }
    DxfMesh probe;
    probe.Faces = strPix.Faces; // the range check runs on a copy
    // Only the faces are copied, which is all ShiftMeshHundredths reads, so strPix itself is left
    // untouched.
    return ShiftMeshHundredths(probe, shift, true);
}

PairingCounts PairFaces(DxfMesh& meta, DxfMesh& strPix, DxfMesh* second, bool unsureFaces) {
    PairingCounts counts;
    // Four corners in place make an exact pair, so a face with fewer slots never pairs exactly.
    FaceIndex first = IndexExact(strPix, 4);
    FaceIndex others;
    bool othersIndexed = false;
    for (DxfFace& m : meta.Faces) {
        // Faces already paired are skipped, and faces with fewer than four slots are left to the
        // second pass.
        if (m.Matched || CornerSlots(m) != 4) continue;
        int32_t s = FindExact(first, strPix, m);
        DxfMesh* from = &strPix;
        if (s < 0 && second) {
            // The second export is indexed at most once, and only when some face misses in the
            // first export.
            if (!othersIndexed) others = IndexExact(*second, 4), othersIndexed = true;
            s = FindExact(others, *second, m);
            from = second;
        }
        if (s < 0) continue;
        // from names the mesh where the face was found, so a pair found through the second export
        // marks that export's face, not a face of strPix.
        TakeLayer(m, from->Faces[static_cast<size_t>(s)]);
        ++counts.Exact;
    }
    if (!unsureFaces) return counts;

    // Built after the exact pass, so it holds only faces of strPix that are still unpaired. Each
    // face enters one bucket per place pair, and once the face is taken, First skips it in the
    // other buckets.
    FaceIndex pairs;
    for (size_t s = 0; s < strPix.Faces.size(); ++s) {
        const DxfFace& face = strPix.Faces[s];
        if (face.Matched) continue;
        ForEachPlacePair(face, [&](int p, int q) {
            pairs[PlacePairKey(face, p, q)].Faces.push_back(static_cast<int32_t>(s));
        });
    }
    for (DxfFace& m : meta.Faces) {
        if (m.Matched) continue;
        // The first face in file order among those sharing any two places.
        int32_t best = -1;
        ForEachPlacePair(m, [&](int p, int q) {
            // Place pairs beyond the face's own slots are skipped; the triangle flag in the tag
            // keeps triangles paired only with triangles.
            if (q >= CornerSlots(m)) return;
            const auto found = pairs.find(PlacePairKey(m, p, q));
            if (found == pairs.end()) return;
            const int32_t s = found->second.First(strPix.Faces);
            // The lowest index over all matching place pairs wins, which is the first face in file
            // order. The second export takes no part in this pass.
            if (s >= 0 && (best < 0 || s < best)) best = s;
        });
        if (best < 0) continue;
        TakeLayer(m, strPix.Faces[static_cast<size_t>(best)]);
        ++counts.Unsure;
    }
    return counts;
}

void RebuildLayerList(DxfMesh& mesh) {
    mesh.Layers.clear();
    std::unordered_set<std::string> names;
    for (const DxfFace& face : mesh.Faces) {
        // Faces with texture number 0 or below add no layer. Names are compared case-folded, and
        // for each name the first face's whole layer is kept.
        if (face.Layer.TextureNumber <= 0) continue;
        if (names.insert(platform::FoldCaseText(face.Layer.Name)).second) mesh.Layers.push_back(face.Layer);
    }
}

std::string RestoredFilePath(std::string_view metaPath) {
    return JoinPath(GetFileFolder(metaPath), GetBareFileName(metaPath) + "_RE_TEX.dxf");
}

} // namespace tavrel
