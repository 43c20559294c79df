// Builds the font editor's default formatting block, setfont.bin, from its readable table
// (data/setfont_table.txt). The build runs it and puts the result into the program folder:
//   make_setfont <table> <setfont.bin>
#include "platform/atomic_file.h"
#include "tavrel/tools/wad/font_block.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::map<std::string, uint16_t> kTypes = {
    {"Common", 0},
    {"Graphic", tavrel::kFontGraphic},
    {"Redirect", tavrel::kFontRedirect},
    {"Space", tavrel::kFontSpace},
    {"Command", tavrel::kFontCommand},
    {"Ignore", tavrel::kFontIgnore},
    {"Binary", tavrel::kFontBinary},
};

// Returns false so that ReadTable can report a bad line and fail with a single return Fail(...).
bool Fail(int line, const std::string& text) {
    std::fprintf(stderr, "setfont table, line %d: %s\n", line, text.c_str());
    return false;
}

// Stops at the first bad line, leaving the block partly filled; main then writes nothing.
bool ReadTable(const std::string& text, tavrel::FontFormatting& block) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // The counter also counts blank and comment lines, so messages name the real line in the
        // file.
        ++number;
        // Drops a trailing carriage return so that tables saved with CRLF line endings read the
        // same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        // A line starting with a digit is a character record; any other non-comment line is a
        // header key.
        if (!std::isdigit(static_cast<unsigned char>(line[0]))) {
            std::string key;
            long value = 0;
            if (!(fields >> key >> value)) return Fail(number, "a header line is a key and a number");
            // Only cell (1 to 255) and count (0 to kFontRecordCount) are range-checked; the other
            // values are cast to their field types.
            if (key == "pages") block.PageCount = int16_t(value);
            else if (key == "layout") block.Layout = uint16_t(value);
            else if (key == "reserved") block.Reserved = uint16_t(value);
            else if (key == "flags") block.Flags = uint16_t(value);
            else if (key == "cell" && value > 0 && value < 256) block.CellSize = uint8_t(value);
            else if (key == "count" && value >= 0 && value <= tavrel::kFontRecordCount)
                block.CharacterCount = int32_t(value);
            else return Fail(number, "unknown key or value out of range: " + key);
            continue;
        }
        long code = 0, redirect = 0, texture = 0, x = 0, y = 0, offX = 0, offY = 0, baseY = 0, sizeX = 0, sizeY = 0;
        std::string type;
        // Text after the eleventh field is not checked and is ignored.
        if (!(fields >> code >> type >> redirect >> texture >> x >> y >> offX >> offY >> baseY >> sizeX >> sizeY) ||
            code < 0 || code >= tavrel::kFontRecordCount || !kTypes.contains(type) || redirect < 0 || redirect > 255)
            return Fail(number, "a record is: code type redirect texture cell-x cell-y off-x off-y base-y size-x size-y");
        // A later line with the same code overwrites the earlier record.
        tavrel::FontCharRecord& r = block.Records[size_t(code)];
        // The redirect number is ORed into the type bits, so "Redirect 65" stores kFontRedirect |
        // 65 and "Common 65" stores 65.
        r.Type = uint16_t(kTypes.at(type) | redirect);
        r.Texture = int16_t(texture);
        r.CellX = uint8_t(x);
        r.CellY = uint8_t(y);
        r.OffsetX = uint8_t(offX);
        r.OffsetY = uint8_t(offY);
        r.BaseY = int16_t(baseY);
        r.SizeX = uint8_t(sizeX);
        r.SizeY = uint8_t(sizeY);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_setfont <table> <setfont.bin>\n");
        // Exit code 2 means wrong usage; 1 means a read, parse or write failure.
        return 2;
    }
    std::string text, error;
    if (!platform::ReadFileBytes(argv[1], text, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    tavrel::FontFormatting block;
    if (!ReadTable(text, block)) return 1;
    if (!platform::WriteFileAtomic(argv[2], tavrel::SerializeFontFormatting(block), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
