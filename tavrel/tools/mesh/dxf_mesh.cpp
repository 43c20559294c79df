/*
 * Reads and writes the text DXF form of a mesh. Such a file is a run of group-code/value line
 * pairs, which ParseDxfText sorts into three kinds: header pairs kept verbatim, layer entries
 * parsed from names of the form TEXTUR or FLIPED followed by three numbers, and 3DFACE entities
 * with four corners each. Each corner coordinate is kept both as a float and as whole hundredths
 * in 16 bits, and the per-axis hundredths limits give the mesh's minimum, maximum, size and
 * middle. MakeDxfText rebuilds a file from these parts and regenerates the layer-table and entity
 * framing. In both directions DxfAxes can swap Y with Z and negate Z, so a read and a write with
 * the same axes put each coordinate back in its file position and sign. Parse errors collect in a
 * DxfError, and ReadDxfFile, ParseLayerName and WriteDxfFile turn failures into a message box.
 */
#include "tavrel/tools/mesh/dxf_mesh.h"

#include "platform/atomic_file.h"
#include "platform/text_compare.h"
#include "shared/numbers.h"
#include "shared/path_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavrel {

namespace {

using platform::MsgIcon;

constexpr std::string_view kCrLf = "\r\n";

// Only spaces and tabs are trimmed; LineReader has already removed any CR.
std::string_view TrimView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Lines end at LF, with or without CR before it; a last line without LF counts too.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // Example: the bytes "a\r\nb" give "a" and then "b", while "a\n" gives only "a", because at_
    // then reaches the end.
    bool Next(std::string_view& line) {
        if (AtEnd()) return false;
        const size_t end = bytes_.find('\n', at_);
        const size_t stop = end == std::string_view::npos ? bytes_.size() : end;
        line = bytes_.substr(at_, stop - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at_ = end == std::string_view::npos ? bytes_.size() : end + 1;
        return true;
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

std::string LoadErrorText(std::string_view path, std::string_view description) {
    return "ERROR trying to load the dxf file from: \"" + std::string(path) +
           "\"\r\n\r\nError mexage: " + std::string(description);
}

// A whole number of a layer name: the trimmed part must be a number within 32 bits.
bool ReadWholePart(std::string_view part, int32_t& value) {
    double d = 0;
    if (!ReadDecimalNumber(TrimView(part), d)) return false;
    // Rounds half to even, so "2.5" reads as 2 and "3.5" as 4.
    const double r = RoundHalfEven(d);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(r);
    return true;
}

// Splits on '_' into exactly four parts, e.g. FLIPED_0012_1_0 into FLIPED, 0012, 1 and 0. The
// result is built in a local and moved into layer only when every part parses, so a failure leaves
// layer unchanged.
bool ParseLayerNameText(std::string_view name, DxfLayer& layer, std::string_view path, DxfError& error) {
    std::string_view parts[4];
    size_t count = 0;
    size_t start = 0;
    while (true) {
        const size_t bar = name.find('_', start);
        // A fifth part is caught before it would be stored, so parts[] never overflows; count
        // becomes 5 and the check below rejects it, just as it rejects fewer than four parts.
        if (count == 4) {
            count = 5; // too many parts
            break;
        }
        parts[count++] =
            name.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (count != 4) {
        error = {"ERROR: unknow dxf command syntax in line:\r\n\r\n" + std::string(name), MsgIcon::Error};
        return false;
    }
    DxfLayer read;
    read.Name = std::string(name);
    // The tag is matched without regard to case, and any other first part is rejected.
    if (platform::EqualsNoCase(parts[0], "TEXTUR")) {
        read.Flipped = false;
    } else if (platform::EqualsNoCase(parts[0], "FLIPED")) {
        read.Flipped = true;
    } else {
        error = {"ERROR: unknow strpix texture syntax in line:\r\n\r\n" + std::string(name), MsgIcon::Error};
        return false;
    }
    // The three numbers fill, in order, the texture number, the corner order and the flags.
    int32_t* targets[3] = {&read.TextureNumber, &read.CornerOrder, &read.TextureFlags};
    for (int i = 0; i < 3; ++i) {
        if (!ReadWholePart(parts[i + 1], *targets[i])) {
            error = {LoadErrorText(path, "the layer name \"" + std::string(name) +
                                             "\" holds a part that is no number"),
                     MsgIcon::Error};
            return false;
        }
    }
    layer = std::move(read);
    return true;
}

// The number at the start of a group-code line (0 when there is none), rounded to a whole number.
int64_t LeadingCode(std::string_view line) {
    line = TrimView(line);
    size_t i = 0;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    double value = 0;
    size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 15) {
        value = value * 10 + (line[i++] - '0');
        ++digits;
    }
    // Without a fraction the whole part is returned as it is; with one, the value rounds half to
    // even, so "10.5" gives 10 and "11.5" gives 12, and a line with no digits gives 0.
    if (i == line.size() || line[i] != '.') return static_cast<int64_t>(negative ? -value : value);
    double scale = 0.1;
    for (++i; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value += (line[i] - '0') * scale;
        scale /= 10;
    }
    return static_cast<int64_t>(RoundHalfEven(negative ? -value : value));
}

bool IsFaceOpening(std::string_view value) {
    value = TrimView(value);
    return value.size() == 6 && platform::EqualsNoCase(value, "3DFACE");
}

// Example: minimum -150 and size 400 give 50; minimum 0 and size 5 give 2.5, which rounds to 2.
int32_t RoundedMiddle(int32_t size, int32_t minimum) {
    return static_cast<int32_t>(RoundHalfEven(size / 2.0 + minimum));
}

} // namespace

// The scaling is done in float before the range check: 1.234 gives 123, while 327.68 gives 32768
// and fails, as do infinities and NaN.
bool ToHundredths(float value, int16_t& hundredths) {
    const float scaled = value * 100.0f;
    if (!std::isfinite(scaled)) return false;
    const double r = RoundHalfEven(scaled);
    if (r < -32768.0 || r > 32767.0) return false;
    hundredths = static_cast<int16_t>(r);
    return true;
}

// The '_' test rejects most values cheaply; a tag may appear anywhere in the value and in any
// case.
bool HoldsLayerName(std::string_view value) {
    if (value.find('_') == std::string_view::npos) return false; // most values are numbers
    return platform::FindNoCase(value, "FLIPED_") != std::string_view::npos ||
           platform::FindNoCase(value, "TEXTUR_") != std::string_view::npos;
}

// The same parse as the file reader, but its error is shown at once; on failure layer keeps its
// old contents.
bool ParseLayerName(std::string_view name, DxfLayer& layer, std::string_view path) {
    DxfError error;
    if (ParseLayerNameText(name, layer, path, error)) return true;
    platform::Ui().Message(error.Text, platform::MsgButtons::Ok, error.Icon);
    return false;
}

// Rebuilds a name from the flag and the three numbers only, with the texture number padded by
// PadNumber to four places; the stored Name is not consulted.
std::string BuildLayerName(const DxfLayer& layer) {
    return std::string(layer.Flipped ? "FLIPED" : "TEXTUR") + "_" + PadNumber(layer.TextureNumber, 4, true) +
           "_" + std::to_string(layer.CornerOrder) + "_" + std::to_string(layer.TextureFlags);
}

// Moves each corner one place forward (old corner i goes to i+1 and the last to 0), so a quad
// A,B,C,D becomes D,A,B,C. A triangle is found before the turn by its last two corners sharing
// hundredths, and A,B,C,C becomes C,A,B,B, keeping the repeated last corner that marks it.
void TurnFaceCorners(DxfFace& face) {
    const bool triangle = face.Corners[3].SameHundredths(face.Corners[2]);
    const std::array<DxfCorner, 4> old = face.Corners;
    const int count = std::min<int32_t>(face.CornerCount, 4);
    for (int i = 0; i < count; ++i)
        face.Corners[static_cast<size_t>((i + 1) % 4)] = old[static_cast<size_t>(i)];
    if (triangle) face.Corners[3] = face.Corners[2];
    face.IsTriangle = triangle;
}

bool ParseDxfText(std::string_view bytes, std::string_view path, DxfMesh& mesh, bool turnCorners,
                  DxfAxes axes, DxfError& error) {
    // The mesh is reset first, so after an error it holds what had been read up to that point.
    mesh = DxfMesh{};
    mesh.Faces.reserve(bytes.size() / 160); // a face takes about 180 bytes or more
    // The limits start far outside the 16-bit hundredths range, so the first corner sets both;
    // with no faces they stay there, which gives sizes of -2000000 and middles of 0.
    int32_t minimum[3] = {1000000, 1000000, 1000000};
    int32_t maximum[3] = {-1000000, -1000000, -1000000};
    int32_t triangles = 0;
    LineReader reader(bytes);
    std::string_view code, value;
    const auto endsInside = [&] {
        error = {LoadErrorText(path, "the file ends inside a group-code pair or a face"), MsgIcon::Error};
        return false;
    };
    // A pair: its code line and its value line; the end of the file inside a pair is an error.
    const auto readPair = [&] { return reader.Next(code) && reader.Next(value); };

    const auto finish = [&] {
        // The header runs up to the first layer name, so its last pair is the "0"/"LAYER" that
        // opened the first layer entry. MakeDxfText writes that pair itself before each layer, so
        // it is dropped here to keep it from being written twice.
        if (!mesh.Layers.empty() && !mesh.Header.empty()) {
            const DxfPair& last = mesh.Header.back();
            if (TrimView(last.Code) == "0" && platform::EqualsNoCase(last.Value, "LAYER"))
                mesh.Header.pop_back();
        }
        int32_t* sizes[3] = {&mesh.SizeX, &mesh.SizeY, &mesh.SizeZ};
        int32_t* middles[3] = {&mesh.MiddleX, &mesh.MiddleY, &mesh.MiddleZ};
        for (int k = 0; k < 3; ++k) {
            *sizes[k] = maximum[k] - minimum[k];
            *middles[k] = RoundedMiddle(*sizes[k], minimum[k]);
        }
        mesh.TriangleCount = triangles;
        mesh.QuadCount = mesh.FaceCount() - triangles;
    };
    // storeLimits runs on every return, errors included, so the limits cover the corners read
    // before a failure; finish, which sets sizes, middles and counts, runs only on success.
    const auto storeLimits = [&] {
        mesh.MinX = minimum[0], mesh.MinY = minimum[1], mesh.MinZ = minimum[2];
        mesh.MaxX = maximum[0], mesh.MaxY = maximum[1], mesh.MaxZ = maximum[2];
    };

    // Pairs go to the header until the first layer name or 3DFACE. After that, pairs that are
    // neither, such as the rest of each layer entry or ENDTAB, are read and dropped, since the
    // writer regenerates them.
    bool inHead = true;
    while (!reader.AtEnd()) {
        if (!readPair()) return storeLimits(), endsInside();
        bool faceOpens = IsFaceOpening(value);
        const bool layerPair = !faceOpens && HoldsLayerName(value);
        if (inHead && !layerPair && !faceOpens) {
            mesh.Header.push_back({std::string(code), std::string(value)});
            continue;
        }
        inHead = false;
        if (layerPair) {
            DxfLayer layer;
            if (!ParseLayerNameText(value, layer, path, error)) return storeLimits(), false;
            mesh.Layers.push_back(std::move(layer));
            continue;
        }
        // The face loop: one 3DFACE after another.
        while (faceOpens) {
            // The face is added before it is read, so an error leaves a partly filled last face in
            // Faces.
            DxfFace& face = mesh.Faces.emplace_back();
            if (!readPair()) return storeLimits(), endsInside();
            // A face's first pair must be its layer (code 8). A value without a layer tag gets the
            // default layer, while a value with a malformed tag is still an error.
            if (TrimView(code) != "8") {
                error = {"Syntax error in DXF commands:\r\n" + std::string(code) + "\r\n" +
                             std::string(value),
                         MsgIcon::Error};
                return storeLimits(), false;
            }
            if (!HoldsLayerName(value)) {
                face.Layer = DxfLayer{0, false, 0, 0, "TEXTUR_0000_0_0"};
            } else if (!ParseLayerNameText(value, face.Layer, path, error)) {
                return storeLimits(), false;
            }
            if (!readPair()) return storeLimits(), endsInside();
            if (TrimView(code) == "62" && !readPair()) return storeLimits(), endsInside(); // a colour
            // Coordinates must come in the order 10, 20, 30 for the first corner, then 11, 21, 31,
            // and so on up to 13, 23, 33; a 13 found where 12 is expected is reported with that
            // found code.
            for (int j = 0; j < 4; ++j) {
                ++mesh.CornerTotal;
                DxfCorner& corner = face.Corners[static_cast<size_t>(j)];
                for (int k = 0; k < 3; ++k) {
                    const int64_t found = LeadingCode(code);
                    if (found != 10 * (k + 1) + j) {
                        error = {"ERROR: missing coordinate with dxf code: [" + std::to_string(found) +
                                     "] in point [" + std::to_string(j + 1) + "/4]",
                                 MsgIcon::None};
                        return storeLimits(), false;
                    }
                    const std::string_view number = TrimView(value);
                    double read = 0;
                    if (!ReadDecimalNumber(number, read)) {
                        error = {LoadErrorText(path, "not a number: \"" + std::string(number) + "\""),
                                 MsgIcon::Error};
                        return storeLimits(), false;
                    }
                    float f = static_cast<float>(read);
                    int axis = k;
                    // SwapYZ sends the file's second value to Z and its third to Y, and NegateZ
                    // then flips whatever lands on Z. File values 1, 2, 3 with both set give X 1,
                    // Y 3, Z -2, and MakeDxfText undoes this and writes 1, 2, 3 again.
                    if (axes.SwapYZ && k > 0) axis = 3 - k;
                    if (axis == 2 && axes.NegateZ) f = -f;
                    int16_t h = 0;
                    if (!ToHundredths(f, h)) {
                        error = {LoadErrorText(path, "the coordinate " + std::string(number) +
                                                         " lies outside -327.68 to 327.67"),
                                 MsgIcon::Error};
                        return storeLimits(), false;
                    }
                    float* floats[3] = {&corner.X, &corner.Y, &corner.Z};
                    int16_t* hundredths[3] = {&corner.X100, &corner.Y100, &corner.Z100};
                    *floats[axis] = f;
                    *hundredths[axis] = h;
                    // The limits are kept in hundredths, not in floats.
                    minimum[axis] = std::min<int32_t>(minimum[axis], h);
                    maximum[axis] = std::max<int32_t>(maximum[axis], h);
                    // CornerCount grows as coordinates arrive, so after a failed read it counts
                    // every corner that got at least one coordinate.
                    face.CornerCount = j + 1;
                    // Each coordinate reads the next pair, so after the last one the pair
                    // following the face is already held in code and value. A file that ends right
                    // after a face's last coordinate is therefore reported as ending inside it.
                    if (!readPair()) return storeLimits(), endsInside();
                }
            }
            if (turnCorners)
                TurnFaceCorners(face);
            else
                face.IsTriangle = face.Corners[3].SameHundredths(face.Corners[2]);
            if (face.IsTriangle) ++triangles;
            // Only a "0"/"3DFACE" pair opens another face. Any other pair ends this loop and is
            // not looked at again, because the outer loop then reads a fresh pair.
            faceOpens = TrimView(code) == "0" && IsFaceOpening(value);
        }
    }
    storeLimits();
    finish();
    return true;
}

bool ReadDxfFile(std::string_view path, DxfMesh& mesh, bool turnCorners, DxfAxes axes) {
    std::string bytes;
    std::string reason;
    DxfError error;
    bool ok = false;
    // An unreadable file also resets the mesh, so a failed read never leaves an earlier mesh in
    // place.
    if (!platform::ReadFileBytes(path, bytes, &reason)) {
        mesh = DxfMesh{};
        error = {LoadErrorText(path, reason.empty() ? "the file cannot be read" : reason), MsgIcon::Error};
    } else {
        ok = ParseDxfText(bytes, path, mesh, turnCorners, axes, error);
    }
    if (!ok) platform::Ui().Message(error.Text, platform::MsgButtons::Ok, error.Icon);
    return ok;
}

std::string PrintDxfNumber(float value) {
    // The C locale's %.7G form, made without the process locale.
    if (value == 0) return "0"; // no "-0"
    char buffer[64];
    // The float is widened to double and printed with 7 significant digits, so 0.1f prints as 0.1,
    // and 12345678 prints as 1.234568E+07 once the 'e' is raised to 'E'. A failed conversion gives
    // an empty string.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                         std::chars_format::general, 7);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    for (char& c : text) {
        if (c == 'e') c = 'E';
        if (c == ',') c = '.';
    }
    return text;
}

// Every line ends in CR LF. The header is written back verbatim, so it has to end inside the layer
// table, as a parsed header does.
std::string MakeDxfText(const DxfMesh& mesh, DxfAxes axes, bool storedNames) {
    std::string out;
    out.reserve(64 * mesh.Header.size() + 64 * mesh.Layers.size() + 220 * mesh.Faces.size() + 64);
    const auto line = [&out](std::string_view text) {
        out += text;
        out += kCrLf;
    };
    // Numbers written this way carry a space on each side, e.g. " 3 ".
    const auto numberLine = [&line](int64_t n) { line(" " + std::to_string(n) + " "); };
    const auto layerName = [storedNames](const DxfLayer& layer) {
        return storedNames ? layer.Name : BuildLayerName(layer);
    };
    for (const DxfPair& pair : mesh.Header) {
        line(pair.Code);
        line(pair.Value);
    }
    for (size_t i = 0; i < mesh.Layers.size(); ++i) {
        // Each layer entry is 0 LAYER, then 2 with the name, 70 0, 62 with the layer's index as
        // its colour, and 6 CONTINUOUS.
        for (std::string_view text : {"0", "LAYER", "2"}) line(text);
        line(layerName(mesh.Layers[i]));
        for (std::string_view text : {"70", "0", "62"}) line(text);
        numberLine(static_cast<int64_t>(i));
        line("6");
        line("CONTINUOUS");
    }
    // Closes the layer table and its section, then opens the entities section before the faces.
    for (std::string_view text : {"0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}) line(text);
    for (const DxfFace& face : mesh.Faces) {
        for (std::string_view text : {"0", "3DFACE", "8"}) line(text);
        line(layerName(face.Layer));
        // Faces are written without a colour pair, and each corner's codes are plain numbers such
        // as 12, 22 and 32.
        for (int c = 0; c < std::min<int32_t>(face.CornerCount, 4); ++c) {
            const DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            const float z = axes.NegateZ ? -corner.Z : corner.Z;
            const float second = axes.SwapYZ ? z : corner.Y;
            const float third = axes.SwapYZ ? corner.Y : z;
            const float values[3] = {corner.X, second, third};
            for (int k = 0; k < 3; ++k) {
                line(std::to_string(10 * (k + 1) + c));
                line(PrintDxfNumber(values[k]));
            }
        }
    }
    line("0");
    line("ENDSEC");
    numberLine(0);
    line("EOF");
    return out;
}

bool WriteDxfFile(std::string_view path, const DxfMesh& mesh, DxfAxes axes, bool storedNames) {
    std::string reason;
    // On failure the reason from the platform write goes into the message, and false lets the
    // caller keep its own state.
    if (platform::WriteFileAtomic(path, MakeDxfText(mesh, axes, storedNames), &reason)) return true;
    platform::Ui().Message("ERROR trying to save dxf file in: \"" + std::string(path) +
                               "\"\r\n\r\nError mexage: " + reason,
                           platform::MsgButtons::Ok, MsgIcon::Error);
    return false;
}

// Checks the float coordinates of every used corner against the hundredths range; the first one
// out of range gives false, and an empty mesh gives true.
bool MeshFitsHundredths(const DxfMesh& mesh) {
    int16_t h = 0;
    for (const DxfFace& face : mesh.Faces) {
        for (int c = 0; c < std::min<int32_t>(face.CornerCount, 4); ++c) {
            const DxfCorner& corner = face.Corners[static_cast<size_t>(c)];
            if (!ToHundredths(corner.X, h) || !ToHundredths(corner.Y, h) || !ToHundredths(corner.Z, h))
                return false;
        }
    }
    return true;
}

} // namespace tavrel
