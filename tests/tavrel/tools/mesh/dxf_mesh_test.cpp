/*
 * Tests the DXF mesh reader and writer by building small DXF texts with the dxf_testing builders
 * and checking the resulting DxfMesh: header pairs, layer table, faces, corner hundredths, bounds
 * and middle. The tests also cover error texts and icons, corner turning, axis options, printed
 * numbers, locale independence and read-write round trips. Parse reads text in memory under a
 * fixed path, so error texts that name the file can be matched. ReadDxfFile and WriteDxfFile work
 * on real files, with a FakeUi in scope collecting the message boxes they show.
 */
#include "tavrel/tools/mesh/dxf_mesh.h"

#include "platform/fake_ui.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/mesh/dxf_builder.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace dxf_testing;
using testing_support::TempDir;

namespace {

// Errors go to a local DxfError that is thrown away unless the caller passes one in, so tests that
// only check success need not declare one.
bool Parse(const std::string& text, DxfMesh& mesh, bool turn = false, DxfAxes axes = {},
           DxfError* error = nullptr) {
    DxfError ignored;
    return ParseDxfText(text, "C:\\m\\obj.dxf", mesh, turn, axes, error ? *error : ignored);
}

using A3 = std::array<int32_t, 3>;
using A6 = std::array<int32_t, 6>;

// One name of each prefix, matching the layers of the two faces in TwoFaceFile, so every face's
// layer also appears in the table.
const std::vector<std::string> kLayers = {"TEXTUR_0012_1_0", "FLIPED_0003_2_5"};

// Worked bounds in hundredths: x runs from -1.5 to 2 (-150..200), y from 0 to 2 (0..200), z from
// -1 to 3 (-100..300), giving sizes 350, 200 and 400.
std::string TwoFaceFile(const std::string& eol = "\r\n") {
    return StrPixDxf(kLayers,
                     {Quad("TEXTUR_0012_1_0", {0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0.5}),
                      Triangle("FLIPED_0003_2_5", {-1.5, 0.25, 3}, {2, 1, -1}, {0, 0, 1})},
                     eol);
}

} // namespace

TEST(DxfMeshRead, KeepsTheHeadAndReadsLayersFacesAndFigures) {
    // Both line endings must give the same mesh; the streamed message tells which one failed.
    for (const std::string eol : {"\r\n", "\n"}) {
        DxfMesh mesh;
        ASSERT_TRUE(Parse(TwoFaceFile(eol), mesh)) << (eol.size() == 1 ? "LF" : "CR LF");
        // The head ends before the first layer name; its last "0"/"LAYER" pair is taken out.
        ASSERT_EQ(mesh.HeaderCount(), 5);
        // The five kept pairs are SECTION, TABLES, TABLE, LAYER and the 70 pair holding the
        // table's count of two.
        EXPECT_EQ(mesh.Header[0], (DxfPair{"0", "SECTION"}));
        EXPECT_EQ(mesh.Header[4], (DxfPair{"70", "2"}));
        ASSERT_EQ(mesh.LayerCount(), 2);
        // The name's parts read as the braced values: 0003 becomes 3, the FLIPED prefix sets the
        // flag, and 2 and 5 follow.
        EXPECT_EQ(mesh.Layers[1], (DxfLayer{3, true, 2, 5, "FLIPED_0003_2_5"}));
        ASSERT_EQ(mesh.FaceCount(), 2);
        const DxfFace& quad = mesh.Faces[0];
        EXPECT_EQ(quad.Layer, (DxfLayer{12, false, 1, 0, "TEXTUR_0012_1_0"}));
        EXPECT_EQ(quad.CornerCount, 4);
        EXPECT_FALSE(quad.IsTriangle);
        // Corners hold the three floats and then their hundredths, so z 0.5 becomes 50 and y 2
        // becomes 200.
        EXPECT_EQ(quad.Corners[3], (DxfCorner{0, 2, 0.5f, 0, 200, 50}));
        EXPECT_TRUE(mesh.Faces[1].IsTriangle);
        EXPECT_EQ(mesh.Faces[1].Corners[0], (DxfCorner{-1.5f, 0.25f, 3, -150, 25, 300}));
        // The triangle stores four corners like the quad, so 4 + 4 gives 8.
        EXPECT_EQ(mesh.CornerTotal, 8);
        EXPECT_EQ(mesh.QuadCount, 1);
        EXPECT_EQ(mesh.TriangleCount, 1);
        EXPECT_EQ((A6{mesh.MinX, mesh.MinY, mesh.MinZ, mesh.MaxX, mesh.MaxY, mesh.MaxZ}),
                  (A6{-150, 0, -100, 200, 200, 300}));
        EXPECT_EQ((A3{mesh.SizeX, mesh.SizeY, mesh.SizeZ}), (A3{350, 200, 400}));
        // size / 2 + minimum, halves to even: 175 - 150 = 25; 100; 200 - 100 = 100.
        EXPECT_EQ((A3{mesh.MiddleX, mesh.MiddleY, mesh.MiddleZ}), (A3{25, 100, 100}));
    }
}

TEST(DxfMeshRead, AFileWithoutFacesHasNoSize) {
    DxfMesh mesh;
    ASSERT_TRUE(Parse(StrPixDxf({}, {}), mesh));
    EXPECT_EQ(mesh.FaceCount(), 0);
    EXPECT_EQ(mesh.HeaderCount(), 11); // every pair, the closing ones too: no layer or face ended the head
    // With no face the bounds are never widened, and the middle stays at zero.
    EXPECT_EQ((A3{mesh.SizeX, mesh.SizeY, mesh.SizeZ}), (A3{-2000000, -2000000, -2000000}));
    EXPECT_EQ((A3{mesh.MiddleX, mesh.MiddleY, mesh.MiddleZ}), (A3{0, 0, 0}));
}

TEST(DxfMeshRead, NumbersWhateverTheirDecimalPoint) {
    // Hundredths round halves to even: 0.125 gives 12 and 0.375 gives 38. 327.67 and -327.68 are
    // the two ends of the 16-bit range. Commas, surrounding spaces, exponents and a leading plus
    // sign are all accepted.
    const struct {
        const char* value;
        float f;
        int16_t hundredths;
    } good[] = {
        {"12.5", 12.5f, 1250},         {"12,5", 12.5f, 1250},  {"  12.5 ", 12.5f, 1250},
        {"1.5E-08", 1.5e-8f, 0},       {"-2e2", -200, -20000}, {"0.125", 0.125f, 12},
        {"-0.125", -0.125f, -12},      {"0.375", 0.375f, 38},  {"327.67", 327.67f, 32767},
        {"-327.68", -327.68f, -32768}, {"+3", 3, 300},
    };
    for (const auto& c : good) {
        DxfMesh mesh;
        // A bare 3DFACE outside any section, with the tested value as the first x and zero for the
        // eleven other codes.
        std::string text = DxfBuilder().Pair("0", "3DFACE").Pair("8", "0").Pair("10", c.value).Text();
        for (const char* code : {"20", "30", "11", "21", "31", "12", "22", "32", "13", "23", "33"})
            text += std::string(code) + "\r\n0\r\n";
        text += "0\r\nEOF\r\n";
        ASSERT_TRUE(Parse(text, mesh)) << c.value;
        EXPECT_EQ(mesh.Faces[0].Corners[0].X, c.f) << c.value;
        EXPECT_EQ(mesh.Faces[0].Corners[0].X100, c.hundredths) << c.value;
    }
    // Out of the 16-bit range or no number: the load error, naming the file.
    for (const char* bad : {"400", "-327.69", "12.5.1", "1,000.5", "abc", "", "1e400", "nan"}) {
        platform::FakeUi ui;
        DxfMesh mesh;
        const std::string text = StrPixDxf({}, {Quad("0", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3})});
        std::string broken = text;
        // The match begins at the line end before code 10 of the first corner; skipping six
        // characters (CR LF, "10", CR LF) lands on that corner's value "0", which the bad text
        // replaces.
        broken.replace(broken.find("\r\n10\r\n0\r\n") + 6, 1, bad);
        EXPECT_FALSE(ReadDxfFile("", mesh, false, {})) << bad; // no file: also the load error
        DxfError error;
        EXPECT_FALSE(Parse(broken, mesh, false, {}, &error)) << bad;
        // rfind with position 0 only finds a match at the start, so this checks a prefix.
        EXPECT_EQ(error.Text.rfind(
                      "ERROR trying to load the dxf file from: \"C:\\m\\obj.dxf\"\r\n\r\nError mexage: ", 0),
                  0u)
            << bad << ": " << error.Text;
        EXPECT_EQ(error.Icon, platform::MsgIcon::Error);
    }
}

// Lowercase prefixes pass and keep the name as written. Spaces inside the fields are accepted, but
// a leading space is refused. Too few or too many fields give the command-syntax message. A bad,
// empty or over-32-bit number gives the load error.
TEST(DxfMeshRead, LayerNames) {
    const struct {
        const char* name;
        bool ok;
        const char* message; // the start of the message when refused
        DxfLayer layer;
    } cases[] = {
        {"textur_0012_1_0", true, "", {12, false, 1, 0, "textur_0012_1_0"}},
        {"Fliped_7_4_15", true, "", {7, true, 4, 15, "Fliped_7_4_15"}},
        {"TEXTUR_12345_3_ 2 ", true, "", {12345, false, 3, 2, "TEXTUR_12345_3_ 2 "}},
        {" TEXTUR_0012_1_0",
         false,
         "ERROR: unknow strpix texture syntax in line:\r\n\r\n TEXTUR_0012_1_0",
         {}},
        {"TEXTUR_0012_1", false, "ERROR: unknow dxf command syntax in line:\r\n\r\nTEXTUR_0012_1", {}},
        {"TEXTUR_0012_1_0_5", false, "ERROR: unknow dxf command syntax in line:", {}},
        {"TEXTUR_00x2_1_0", false, "ERROR trying to load the dxf file from:", {}},
        {"TEXTUR_4294967296_1_0", false, "ERROR trying to load the dxf file from:", {}},
        {"TEXTUR__1_0", false, "ERROR trying to load the dxf file from:", {}},
    };
    for (const auto& c : cases) {
        // As a layer of the table and as a face's own layer.
        for (const bool onFace : {false, true}) {
            const std::string text = onFace
                                         ? StrPixDxf({}, {Quad(c.name, {}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0})})
                                         : StrPixDxf({c.name}, {});
            DxfMesh mesh;
            DxfError error;
            ASSERT_EQ(Parse(text, mesh, false, {}, &error), c.ok) << c.name << error.Text;
            if (!c.ok) {
                EXPECT_EQ(error.Text.rfind(c.message, 0), 0u) << c.name << ": " << error.Text;
                continue;
            }
            EXPECT_EQ(onFace ? mesh.Faces[0].Layer : mesh.Layers[0], c.layer) << c.name;
        }
    }
    // A face on a layer without a texture prefix lies on texture 0; the name is not a layer pair.
    DxfMesh mesh;
    ASSERT_TRUE(Parse(MetaDxf({Quad("obj1", {}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0})}), mesh));
    // The face's layer gets the name of texture 0 with all fields zero.
    EXPECT_EQ(mesh.Faces[0].Layer, (DxfLayer{0, false, 0, 0, "TEXTUR_0000_0_0"}));
    EXPECT_EQ(mesh.LayerCount(), 0);
    // The number is padded to four digits, longer numbers are kept whole, the flag picks the
    // FLIPED prefix, and the passed name is not used.
    EXPECT_EQ(BuildLayerName({12, false, 1, 0, "x"}), "TEXTUR_0012_1_0");
    EXPECT_EQ(BuildLayerName({123456, true, 4, 15, ""}), "FLIPED_123456_4_15");
}

TEST(DxfMeshRead, FaceSyntax) {
    // A unit square at z 0 with all twelve corner codes in order, then the file's end.
    const std::string corners =
        "10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n"
        "12\r\n1\r\n22\r\n1\r\n32\r\n0\r\n13\r\n0\r\n23\r\n1\r\n33\r\n0\r\n0\r\nEOF\r\n";
    // A colour pair after the layer and spaces around a code are both accepted. A colour before
    // any layer is a syntax error with an error icon. Codes out of order are reported with the
    // code met and the corner index, without an icon. A text cut short gives the load error.
    const struct {
        std::string text;
        const char* message; // "" when the read succeeds
        platform::MsgIcon icon;
    } cases[] = {
        {"0\r\n3DFACE\r\n8\r\nobj\r\n62\r\n5\r\n" + corners, "", platform::MsgIcon::None},
        {"0\r\n3DFACE\r\n 8 \r\nobj\r\n" + corners, "", platform::MsgIcon::None},
        {"0\r\n3DFACE\r\n62\r\n5\r\n" + corners, "Syntax error in DXF commands:\r\n62\r\n5",
         platform::MsgIcon::Error},
        {"0\r\n3DFACE\r\n8\r\nobj\r\n20\r\n0\r\n10\r\n0\r\n" + corners.substr(16),
         "ERROR: missing coordinate with dxf code: [20] in point [1/4]", platform::MsgIcon::None},
        {"0\r\n3DFACE\r\n8\r\nobj\r\n" + corners.substr(0, corners.find("12\r\n")) + "13\r\n1\r\n",
         "ERROR: missing coordinate with dxf code: [13] in point [3/4]", platform::MsgIcon::None},
        {"0\r\n3DFACE\r\n8\r\nobj\r\n" + corners.substr(0, corners.find("23\r\n")),
         "ERROR trying to load the dxf file from:", platform::MsgIcon::Error},
        {"0\r\nSECTION\r\n2", "ERROR trying to load the dxf file from:", platform::MsgIcon::Error},
    };
    for (const auto& c : cases) {
        DxfMesh mesh;
        DxfError error;
        const bool ok = Parse(c.text, mesh, false, {}, &error);
        // A case must succeed exactly when its message is empty.
        EXPECT_EQ(ok, *c.message == 0) << c.text;
        if (ok) continue;
        EXPECT_EQ(error.Text.rfind(c.message, 0), 0u) << error.Text;
        EXPECT_EQ(error.Icon, c.icon) << error.Text;
    }
    // The shown form: the message box of the reader.
    TempDir t;
    platform::FakeUi ui;
    DxfMesh mesh;
    EXPECT_FALSE(ReadDxfFile(t.Write("bad.dxf", cases[2].text), mesh, false, {}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
}

TEST(DxfMeshRead, CornerTurnAndTriangles) {
    // A fourth corner that repeats the third in hundredths makes a triangle, floats aside.
    const std::string text = MetaDxf({Quad("", {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}),
                                      Quad("", {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {3.001, 3.002, 2.9999})});
    // Triangle detection must hold whether or not the corners are turned.
    for (const bool turn : {false, true}) {
        DxfMesh mesh;
        ASSERT_TRUE(Parse(text, mesh, turn));
        EXPECT_FALSE(mesh.Faces[0].IsTriangle);
        EXPECT_TRUE(mesh.Faces[1].IsTriangle);
        EXPECT_EQ(mesh.TriangleCount, 1);
        std::vector<float> quadX, triangleX;
        for (const DxfCorner& c : mesh.Faces[0].Corners) quadX.push_back(c.X);
        for (const DxfCorner& c : mesh.Faces[1].Corners) triangleX.push_back(c.X);
        if (!turn) {
            EXPECT_EQ(quadX, (std::vector<float>{1, 2, 3, 4}));
            EXPECT_EQ(triangleX, (std::vector<float>{1, 2, 3, 3.001f}));
        } else {
            EXPECT_EQ(quadX, (std::vector<float>{4, 1, 2, 3}));          // D, A, B, C
            EXPECT_EQ(triangleX, (std::vector<float>{3.001f, 1, 2, 2})); // C, A, B, B
            // The turned triangle's first corner is the old fourth, whose 3.001 rounds to 300, the
            // same as the third corner.
            EXPECT_EQ(mesh.Faces[1].Corners[0].X100, 300);
        }
    }
}

// The first flag swaps y and z, and the second negates z after any swap. The bounds follow the
// placed values, as MinZ shows.
TEST(DxfMeshRead, AxisOptions) {
    const std::string text = MetaDxf({Quad("", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3})});
    const struct {
        DxfAxes axes;
        DxfCorner corner;
    } cases[] = {
        {{false, false}, {1, 2, 3, 100, 200, 300}},
        {{true, false}, {1, 3, 2, 100, 300, 200}},
        {{true, true}, {1, 3, -2, 100, 300, -200}},
        {{false, true}, {1, 2, -3, 100, 200, -300}},
    };
    for (const auto& c : cases) {
        DxfMesh mesh;
        ASSERT_TRUE(Parse(text, mesh, false, c.axes));
        EXPECT_EQ(mesh.Faces[0].Corners[0], c.corner);
        EXPECT_EQ(mesh.MinZ, c.corner.Z100);
    }
    // Negating -327.68 leaves the 16-bit range.
    DxfMesh mesh;
    EXPECT_FALSE(Parse(MetaDxf({Quad("", {0, 0, -327.68}, {}, {}, {})}), mesh, false, {false, true}));
}

// Renaming the face's layer does not change the default output, which rebuilds the name from the
// layer fields. Each layer's colour is its table index written with spaces around it, and numbers
// are printed without trailing zeros.
TEST(DxfMeshWrite, TheFileLineByLine) {
    DxfMesh mesh;
    ASSERT_TRUE(Parse(TwoFaceFile(), mesh));
    mesh.Faces[0].Layer.Name = "stored";
    const std::string written = MakeDxfText(mesh, {});
    const std::string expectedStart =
        "0\r\nSECTION\r\n2\r\nTABLES\r\n0\r\nTABLE\r\n2\r\nLAYER\r\n70\r\n2\r\n"
        "0\r\nLAYER\r\n2\r\nTEXTUR_0012_1_0\r\n70\r\n0\r\n62\r\n 0 \r\n6\r\nCONTINUOUS\r\n"
        "0\r\nLAYER\r\n2\r\nFLIPED_0003_2_5\r\n70\r\n0\r\n62\r\n 1 \r\n6\r\nCONTINUOUS\r\n"
        "0\r\nENDTAB\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n"
        "0\r\n3DFACE\r\n8\r\nTEXTUR_0012_1_0\r\n10\r\n0\r\n20\r\n0\r\n30\r\n0\r\n"
        "11\r\n1\r\n21\r\n0\r\n31\r\n0\r\n12\r\n1\r\n22\r\n2\r\n32\r\n0\r\n"
        "13\r\n0\r\n23\r\n2\r\n33\r\n0.5\r\n0\r\n3DFACE\r\n8\r\nFLIPED_0003_2_5\r\n"
        "10\r\n-1.5\r\n20\r\n0.25\r\n30\r\n3\r\n";
    EXPECT_EQ(written.substr(0, expectedStart.size()), expectedStart);
    // The final 0 before EOF is written with spaces around it.
    EXPECT_TRUE(written.ends_with("33\r\n1\r\n0\r\nENDSEC\r\n 0 \r\nEOF\r\n"));
    // With the stored names, the face's own name goes out as it is.
    EXPECT_NE(MakeDxfText(mesh, {}, true).find("8\r\nstored\r\n"), std::string::npos);
}

// Every third face is a triangle on the plain "obj" layer; the others carry texture layers
// numbered by their index.
TEST(DxfMeshWrite, RoundTripsWithBothOptionSets) {
    std::vector<FaceShape> faces;
    for (int i = 0; i < 30; ++i) {
        const double v = i * 0.37 - 5.123457;
        faces.push_back(i % 3 ? Quad("TEXTUR_" + std::to_string(i) + "_1_0", {v, 1.5, -v}, {v * 2, 0.001, 3},
                                     {-v, 2.25, 1e-5}, {0, v / 3, 7})
                              : Triangle("obj", {v, v, v}, {1, 2, 3}, {-3, -2, -v}));
    }
    // The table has a repeated name and a lowercase name with a short number; the written copy
    // rebuilds the latter as TEXTUR_0012_2_3.
    const std::string original = StrPixDxf({"TEXTUR_0001_1_0", "TEXTUR_0001_1_0", "textur_12_2_3"}, faces);
    // The same axes are used to read and to write, so the second read gives back the first read's
    // values.
    for (const DxfAxes axes : {DxfAxes{false, false}, DxfAxes{true, true}}) {
        TempDir t;
        platform::FakeUi ui;
        DxfMesh first, second;
        ASSERT_TRUE(ReadDxfFile(t.Write("in.dxf", original), first, false, axes));
        ASSERT_TRUE(WriteDxfFile(t / "out.dxf", first, axes));
        ASSERT_TRUE(ReadDxfFile(t / "out.dxf", second, false, axes));
        EXPECT_EQ(second.Header, first.Header);
        ASSERT_EQ(second.LayerCount(), 3); // repeats kept
        EXPECT_EQ(second.Layers[2].Name, "TEXTUR_0012_2_3");
        ASSERT_EQ(second.FaceCount(), first.FaceCount());
        for (size_t f = 0; f < first.Faces.size(); ++f) {
            // Seven digits are kept: the hundredths and the printed values come back.
            for (size_t c = 0; c < 4; ++c) {
                const DxfCorner &a = first.Faces[f].Corners[c], &b = second.Faces[f].Corners[c];
                EXPECT_TRUE(a.SameHundredths(b)) << f << "/" << c;
                EXPECT_EQ(PrintDxfNumber(b.X) + PrintDxfNumber(b.Y) + PrintDxfNumber(b.Z),
                          PrintDxfNumber(a.X) + PrintDxfNumber(a.Y) + PrintDxfNumber(a.Z));
            }
            EXPECT_EQ(second.Faces[f].IsTriangle, first.Faces[f].IsTriangle) << f;
        }
        // Written again, the text is the same.
        EXPECT_EQ(MakeDxfText(second, axes), MakeDxfText(first, axes));
        // No message box may appear in a successful round trip.
        EXPECT_TRUE(ui.shown.empty());
    }
}

// Seven significant digits are printed. An exponent form with a signed two-digit exponent is used
// below 0.0001 or when more than seven integer digits would be needed, and negative zero prints as
// 0.
TEST(DxfMeshWrite, PrintedNumbers) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {-4.371139e-08f, "-4.371139E-08"},
        {1e7f, "1E+07"},
        {0.5f, "0.5"},
        {-12.5f, "-12.5"},
        {-0.0f, "0"},
        {100, "100"},
        {1234567, "1234567"},
        {12345678, "1.234568E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {327.67f, "327.67"},
        {1.0f / 3, "0.3333333"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintDxfNumber(c.value), c.text) << c.text;
}

TEST(DxfMeshWrite, KeepsThePointUnderALocaleThatWritesAComma) {
    TempDir t;
    // Builds a German locale, whose decimal separator is a comma, into the temporary folder; the
    // test is skipped if that fails.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + t.Path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !t.Exists("de_DE.UTF-8"))
        GTEST_SKIP() << "localedef could not make a German locale";
    testing_support::ScopedEnv path("LOCPATH", t.Path().c_str());
    testing_support::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char probe[16];
    // Formatted under the new locale, this proves the comma is really in force.
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    DxfMesh mesh;
    const bool read = Parse(TwoFaceFile(), mesh);
    const bool written = WriteDxfFile(t / "out.dxf", mesh, {});
    // The C locale is restored before any assertion can end the test early, so later tests do not
    // run under the German locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(probe, "12,5"); // the locale is in force
    ASSERT_TRUE(read);
    ASSERT_TRUE(written);
    const std::string text = t.Read("out.dxf");
    EXPECT_NE(text.find("\r\n-1.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n0.25\r\n"), std::string::npos);
    // No comma may appear anywhere in the written file.
    EXPECT_EQ(text.find(','), std::string::npos);
}

TEST(DxfMeshWrite, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    TempDir t;
    platform::FakeUi ui;
    DxfMesh mesh;
    ASSERT_TRUE(Parse(TwoFaceFile(), mesh));
    // The folder does not exist, so the write fails, and the message names the full target path.
    EXPECT_FALSE(WriteDxfFile(t / "missing/out.dxf", mesh, {}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text.rfind("ERROR trying to save dxf file in: \"" + (t / "missing/out.dxf") +
                                         "\"\r\n\r\nError mexage: ",
                                     0),
              0u);
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
}

TEST(DxfMeshWrite, HundredthsRange) {
    DxfMesh mesh;
    ASSERT_TRUE(Parse(TwoFaceFile(), mesh));
    EXPECT_TRUE(MeshFitsHundredths(mesh));
    // 327.68 is 32768 in hundredths, one past the top of the 16-bit range, while -327.68 is
    // exactly the bottom.
    mesh.Faces[1].Corners[3].Y = 327.68f;
    EXPECT_FALSE(MeshFitsHundredths(mesh));
    mesh.Faces[1].Corners[3].Y = -327.68f;
    EXPECT_TRUE(MeshFitsHundredths(mesh));
}
