#pragma once
// Builders of small DXF files as the wad tool exports them (a LAYER table naming the texture
// layers, faces on those layers) and as the outside mesh editor writes them back (faces on a
// plain layer, with a colour pair).
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace dxf_testing {

using Point = std::array<double, 3>; // the values of the 10-, 20- and 30-codes

struct FaceShape {
    std::string Layer;
    std::array<Point, 4> Corners{};
    bool Colour = false; // a "62" pair between the layer and the first corner
};

inline std::string Number(double v) {
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

class DxfBuilder {
  public:
    explicit DxfBuilder(std::string eol = "\r\n") : eol_(std::move(eol)) {}
    DxfBuilder& Pair(std::string_view code, std::string_view value) {
        text_ += std::string(code) + eol_ + std::string(value) + eol_;
        return *this;
    }
    DxfBuilder& Face(const FaceShape& face) {
        Pair("0", "3DFACE").Pair("8", face.Layer);
        if (face.Colour) Pair("62", "7");
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                Pair(std::to_string(10 * (k + 1) + c),
                     Number(face.Corners[static_cast<size_t>(c)][static_cast<size_t>(k)]));
        return *this;
    }
    std::string Text() const { return text_; }

  private:
    std::string eol_;
    std::string text_;
};

// The wad tool's form: the tables section with one LAYER entry per name, then the faces.
inline std::string StrPixDxf(const std::vector<std::string>& layers, const std::vector<FaceShape>& faces,
                             const std::string& eol = "\r\n") {
    DxfBuilder b(eol);
    b.Pair("0", "SECTION")
        .Pair("2", "TABLES")
        .Pair("0", "TABLE")
        .Pair("2", "LAYER")
        .Pair("70", std::to_string(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i)
        b.Pair("0", "LAYER")
            .Pair("2", layers[i])
            .Pair("70", "0")
            .Pair("62", std::to_string(i))
            .Pair("6", "CONTINUOUS");
    b.Pair("0", "ENDTAB").Pair("0", "ENDSEC").Pair("0", "SECTION").Pair("2", "ENTITIES");
    for (const FaceShape& face : faces) b.Face(face);
    b.Pair("0", "ENDSEC").Pair("0", "EOF");
    return b.Text();
}

// The mesh editor's form: faces on a plain layer, each with a colour.
inline std::string MetaDxf(std::vector<FaceShape> faces) {
    DxfBuilder b;
    b.Pair("0", "SECTION").Pair("2", "ENTITIES");
    for (FaceShape& face : faces) {
        if (face.Layer.empty()) face.Layer = "obj1";
        face.Colour = true;
        b.Face(face);
    }
    b.Pair("0", "ENDSEC").Pair("0", "EOF");
    return b.Text();
}

inline FaceShape Quad(std::string layer, Point a, Point b, Point c, Point d) {
    return FaceShape{std::move(layer), {a, b, c, d}};
}
inline FaceShape Triangle(std::string layer, Point a, Point b, Point c) {
    return FaceShape{std::move(layer), {a, b, c, c}};
}

} // namespace dxf_testing
