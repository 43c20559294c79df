// Makes the sample level-editor folder's stand-in game executable, a small Windows program of our
// own (tavrel/tools/wad/sample_exe), into one that the engine-build check and the icon replacer
// recognise. The build runs it twice:
//   lay_out_sample_exe icon <file.ico>             draws the program's 32 x 32, 256-colour icon
//   lay_out_sample_exe exe <linked.exe> <out.exe>  lays the linked program out
// The linker has already put the build word (release 1, 32 x 32 icon) into the image version.
// This program moves the headers so that word lands where the check reads it, puts the raw data
// of the ".engine" section (the engine library's name) and the icon's image at the places the
// check and the replacer read, and leaves every virtual address as the linker made it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Where the engine-build check and the icon replacer read (see tavrel/frame/first_run.h and
// tavrel/tools/wad/dialog_icona.cpp).
constexpr uint32_t kBuildWordAt = 396;
constexpr uint32_t kLibraryNameAt = 683408;
constexpr uint32_t kIconColoursAt = 0xC0330;
constexpr char kLibraryName[] = "Morvesk.dll";

constexpr int kIconSide = 32;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kIconImageSize =
    kInfoHeaderSize + 256 * 4 + kIconSide * kIconSide + kIconSide * kIconSide / 8;
constexpr uint32_t kIconImageAt = kIconColoursAt - kInfoHeaderSize;

// Offsets inside the NT headers and a section header.
constexpr uint32_t kOptionalAt = 24;
constexpr uint32_t kImageVersionAt = kOptionalAt + 44;
constexpr uint32_t kSectionHeaderSize = 40;

using Bytes = std::vector<uint8_t>;

uint32_t Get16(const Bytes& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8;
}
uint32_t Get32(const Bytes& b, size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}
void Put16(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}
uint32_t AlignUp(uint32_t v, uint32_t a) {
    return (v + a - 1) / a * a;
}

bool Fail(const std::string& text) {
    std::fprintf(stderr, "lay_out_sample_exe: %s\n", text.c_str());
    return false;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out) || Fail("cannot write " + path);
}

// A ring of warm colours on deep blue with a light border: the icon a new user replaces first.
bool WriteIcon(const std::string& path) {
    Bytes image(kIconImageSize, 0);
    Put32(image, 0, kInfoHeaderSize);
    Put32(image, 4, kIconSide);
    Put32(image, 8, kIconSide * 2); // colour rows and mask rows
    Put16(image, 12, 1);
    Put16(image, 14, 8);
    Put32(image, 20, kIconSide * kIconSide + kIconSide * kIconSide / 8);
    Put32(image, 32, 256);
    const uint8_t palette[][3] = {{70, 28, 12}, {30, 150, 230}, {60, 200, 250}, {200, 230, 250}};
    for (size_t i = 0; i < std::size(palette); ++i)
        for (size_t c = 0; c < 3; ++c) image[kInfoHeaderSize + i * 4 + c] = palette[i][c]; // blue, green, red
    uint8_t* pixels = image.data() + kInfoHeaderSize + 256 * 4;
    for (int row = 0; row < kIconSide; ++row)
        for (int x = 0; x < kIconSide; ++x) {
            const int dx = 2 * x - 31, dy = 2 * row - 31, d = dx * dx + dy * dy;
            uint8_t index = 0;
            if (x == 0 || row == 0 || x == kIconSide - 1 || row == kIconSide - 1)
                index = 3;
            else if (d >= 18 * 18 && d <= 26 * 26)
                index = 1;
            else if (d < 8 * 8)
                index = 2;
            pixels[row * kIconSide + x] = index;
        }
    // The mask stays zero: every pixel opaque.
    Bytes file;
    const uint8_t dir[] = {0, 0, 1, 0, 1, 0, kIconSide, kIconSide, 0, 0, 1, 0, 8, 0};
    file.assign(std::begin(dir), std::end(dir));
    file.resize(22, 0);
    Put32(file, 14, kIconImageSize);
    Put32(file, 18, 22);
    file.insert(file.end(), image.begin(), image.end());
    return WriteFile(path, file);
}

struct Section {
    std::string name;
    uint32_t header = 0; // offset of its header in the output
    uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawAt = 0;
};

// The data entry of the first icon image in the resource tree that starts `rsrc` (offsets
// relative to the section), or 0 when there is none.
uint32_t IconDataEntry(const Bytes& rsrc) {
    const auto entries = [&](uint32_t dir) { return Get16(rsrc, dir + 12) + Get16(rsrc, dir + 14); };
    const uint32_t types = 0;
    for (uint32_t i = 0; i < entries(types); ++i) {
        const uint32_t entry = types + 16 + i * 8;
        if (Get32(rsrc, entry) != 3 || !(Get32(rsrc, entry + 4) & 0x80000000u)) continue; // icon images
        uint32_t dir = Get32(rsrc, entry + 4) & 0x7fffffffu;
        if (entries(dir) == 0) return 0;
        uint32_t next = Get32(rsrc, dir + 16 + 4); // first name
        if (!(next & 0x80000000u)) return 0;
        dir = next & 0x7fffffffu;
        if (entries(dir) == 0) return 0;
        next = Get32(rsrc, dir + 16 + 4); // first language
        return next & 0x80000000u ? 0 : next;
    }
    return 0;
}

uint32_t Checksum(const Bytes& file, size_t checksumAt) {
    uint64_t sum = 0;
    for (size_t i = 0; i + 1 < file.size(); i += 2) {
        if (i == checksumAt || i == checksumAt + 2) continue;
        sum += Get16(file, i);
        sum = (sum & 0xffff) + (sum >> 16);
    }
    if (file.size() % 2) sum += file.back();
    sum = (sum & 0xffff) + (sum >> 16);
    return uint32_t(sum + file.size());
}

bool LayOut(const std::string& inPath, const std::string& outPath) {
    std::ifstream in(inPath, std::ios::binary);
    const Bytes linked{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (linked.size() < 0x40 || linked[0] != 'M' || linked[1] != 'Z')
        return Fail(inPath + " is no Windows program");
    const uint32_t oldNt = Get32(linked, 0x3C);
    if (Get32(linked, oldNt) != 0x4550) return Fail(inPath + " has no PE header");
    const uint32_t sections = Get16(linked, oldNt + 6);
    const uint32_t optionalSize = Get16(linked, oldNt + 20);
    const uint32_t headersEnd = oldNt + kOptionalAt + optionalSize + sections * kSectionHeaderSize;
    const uint32_t opt = kOptionalAt; // relative to the NT headers
    const bool plus = Get16(linked, oldNt + opt) == 0x20b;
    const uint32_t fileAlign = Get32(linked, oldNt + opt + 36);
    const uint32_t sectionAlign = Get32(linked, oldNt + opt + 32);
    const uint32_t resourceDir = opt + (plus ? 112 : 96) + 2 * 8;

    // The headers, moved so that the image version is the build word the check reads.
    const uint32_t nt = kBuildWordAt - kImageVersionAt;
    if (nt < oldNt) return Fail("the linker's headers already lie beyond the build word");
    const uint32_t headersSize = AlignUp(headersEnd - oldNt + nt, fileAlign);
    Bytes out(headersSize, 0);
    std::copy(linked.begin(), linked.begin() + oldNt, out.begin()); // DOS header and stub
    std::copy(linked.begin() + oldNt, linked.begin() + headersEnd, out.begin() + nt);
    Put32(out, 0x3C, nt);
    Put32(out, nt + opt + 60, headersSize);

    std::vector<Section> table;
    for (uint32_t i = 0; i < sections; ++i) {
        Section s;
        s.header = nt + kOptionalAt + optionalSize + i * kSectionHeaderSize;
        s.name.assign(reinterpret_cast<const char*>(&out[s.header]), 8);
        s.name.resize(std::strlen(s.name.c_str()));
        s.virtualSize = Get32(out, s.header + 8);
        s.virtualAddress = Get32(out, s.header + 12);
        s.rawSize = Get32(out, s.header + 16);
        s.rawAt = Get32(out, s.header + 20);
        table.push_back(s);
    }
    const auto find = [&](const char* name) {
        return std::find_if(table.begin(), table.end(), [&](const Section& s) { return s.name == name; });
    };
    const auto engine = find(".engine");
    const auto rsrc = find(".rsrc");
    if (engine == table.end() || rsrc == table.end())
        return Fail("the program lacks its .engine or .rsrc section");
    if (rsrc != table.end() - 1) return Fail("the .rsrc section must be the last one");

    // The engine library's name inside .engine decides where that section's raw data starts.
    const Bytes engineBytes(linked.begin() + engine->rawAt, linked.begin() + engine->rawAt + engine->rawSize);
    const auto name = std::search(engineBytes.begin(), engineBytes.end(), std::begin(kLibraryName),
                                  std::end(kLibraryName) - 1);
    if (name == engineBytes.end()) return Fail("the .engine section does not name the engine library");
    const uint32_t nameOffset = uint32_t(name - engineBytes.begin());
    if ((kLibraryNameAt - nameOffset) % fileAlign)
        return Fail("the engine library's name is not on a file boundary");

    // The icon image moves to the end of the resources, at the place the replacer writes.
    Bytes resources(linked.begin() + rsrc->rawAt, linked.begin() + rsrc->rawAt + rsrc->rawSize);
    const uint32_t dataEntry = IconDataEntry(resources);
    if (dataEntry == 0) return Fail("the program has no icon image");
    const uint32_t iconRva = Get32(resources, dataEntry), iconSize = Get32(resources, dataEntry + 4);
    const uint32_t iconOffset = iconRva - rsrc->virtualAddress;
    if (iconSize != kIconImageSize || Get32(resources, iconOffset) != kInfoHeaderSize ||
        Get32(resources, iconOffset + 4) != uint32_t(kIconSide) || Get16(resources, iconOffset + 14) != 8)
        return Fail("the icon image is not one 32 x 32 image of 256 colours");
    const uint32_t rsrcAt =
        (kIconImageAt - std::max(rsrc->virtualSize, rsrc->rawSize)) / fileAlign * fileAlign;
    const uint32_t newIconOffset = kIconImageAt - rsrcAt;
    resources.resize(newIconOffset + iconSize, 0);
    std::copy_n(resources.begin() + iconOffset, iconSize, resources.begin() + newIconOffset);
    std::fill_n(resources.begin() + iconOffset, iconSize, 0);
    Put32(resources, dataEntry, rsrc->virtualAddress + newIconOffset);
    rsrc->virtualSize = uint32_t(resources.size());
    Put32(out, nt + resourceDir + 4, rsrc->virtualSize);
    Put32(out, nt + opt + 56, AlignUp(rsrc->virtualAddress + rsrc->virtualSize, sectionAlign));

    // Raw data in the linker's order, each section at its fixed place or the next free boundary.
    uint32_t cursor = headersSize;
    for (Section& s : table) {
        if (s.rawSize == 0) continue;
        const uint32_t want = &s == &*engine ? kLibraryNameAt - nameOffset : &s == &*rsrc ? rsrcAt : cursor;
        if (want < cursor)
            return Fail("section " + s.name + " cannot reach its place: the program grew too big");
        const bool isRsrc = &s == &*rsrc;
        Bytes data =
            isRsrc ? resources : Bytes(linked.begin() + s.rawAt, linked.begin() + s.rawAt + s.rawSize);
        data.resize(AlignUp(uint32_t(data.size()), fileAlign), 0);
        out.resize(want, 0);
        out.insert(out.end(), data.begin(), data.end());
        s.rawAt = want;
        s.rawSize = uint32_t(data.size());
        Put32(out, s.header + 8, s.virtualSize);
        Put32(out, s.header + 16, s.rawSize);
        Put32(out, s.header + 20, s.rawAt);
        cursor = uint32_t(out.size());
    }
    Put32(out, nt + opt + 64, Checksum(out, nt + opt + 64));

    // What the check and the replacer read must be there now.
    if (Get16(out, kBuildWordAt) != Get16(linked, oldNt + kImageVersionAt) ||
        std::memcmp(&out[kLibraryNameAt], kLibraryName, sizeof kLibraryName - 1) != 0 ||
        Get32(out, kIconImageAt) != kInfoHeaderSize)
        return Fail("the laid-out program does not hold its marks in place");
    return WriteFile(outPath, out);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "icon" && argc == 3) return WriteIcon(argv[2]) ? 0 : 1;
    if (mode == "exe" && argc == 4) return LayOut(argv[2], argv[3]) ? 0 : 1;
    std::fprintf(stderr, "usage: lay_out_sample_exe icon <file.ico> | exe <linked.exe> <out.exe>\n");
    return 2;
}
