/*
 * Finds, reads and rewrites the tail-info table of a level-editor project, and picks the texture
 * map's name out of the project's end. FindTailMarker gives the marker offset that ReadTailTable
 * needs. ReadTailTable stores the offset of the count field, and PatchTailTable later writes the
 * count, the records and the version over those same bytes, so the file keeps its length.
 */
#include "shared/formats/tail_table.h"

#include "platform/binary_io.h"
#include "platform/text_compare.h"

namespace sorvane {

size_t FindTailMarker(std::string_view project, bool byteSearch) {
    // In the byte search, each byte may match either case on its own, so ".Tga " is found as well
    // as ".TGA ".
    if (!byteSearch) return platform::FindNoCase(project, ".tga ");
    static constexpr std::string_view kUpper = ".TGA ";
    static constexpr std::string_view kLower = ".tga ";
    for (size_t p = 0; p + kUpper.size() <= project.size(); ++p) {
        bool match = true;
        for (size_t k = 0; k < kUpper.size() && match; ++k) {
            match = project[p + k] == kUpper[k] || project[p + k] == kLower[k];
        }
        if (match) return p;
    }
    return std::string_view::npos;
}

TailInfo DecodeTailInfo(std::string_view record) {
    // The zeroed 8-byte buffer is what makes the bytes missing from a short record read as 0.
    char bytes[kTailInfoSize] = {};
    record.copy(bytes, kTailInfoSize);
    platform::BinaryReader r(std::string_view(bytes, kTailInfoSize));
    TailInfo t;
    r.U8(t.OrgX);
    r.I16(t.OrgY);
    r.U16(t.AuxWord);
    r.U8(t.SizeX);
    r.U8(t.AuxByte);
    r.U8(t.SizeY);
    return t;
}

TailTableResult ReadTailTable(std::string_view project, size_t marker, ProjectTailTable& table, int& count) {
    count = 0;
    // The 5 skips ".tga " itself, so the count field starts right after the blank.
    const size_t offset = marker + 5;
    uint32_t field = 0;
    if (offset > project.size() || !platform::ReadU32At(project, offset, field))
        return TailTableResult::PastEnd;
    // Only the low 16 bits are the count: a field of 0x00010003 gives 3.
    count = static_cast<int>(field & 0xFFFF);
    if (count < 1 || count > kMaxTailCount) return TailTableResult::BadCount;
    const size_t first = offset + 4;
    // This compares the bytes left after the count field with the table's size; for example, a
    // count of 3 needs 24 bytes.
    if (project.size() - first < static_cast<size_t>(count) * kTailInfoSize) return TailTableResult::PastEnd;
    std::vector<TailInfo> records(static_cast<size_t>(count));
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = DecodeTailInfo(project.substr(first + i * kTailInfoSize, kTailInfoSize));
    table.records = std::move(records);
    table.TailCount = count;
    table.offset = offset;
    return TailTableResult::Ok;
}

bool PatchTailTable(std::string& project, const ProjectTailTable& table, int version, std::string& error) {
    const size_t count = table.records.size();
    // The version needs at least 10 bytes in the file, and the count field plus the records must
    // still fit at the stored offset.
    if (static_cast<size_t>(table.TailCount) != count || project.size() < kProjectVersionOffset + 2 ||
        table.offset > project.size() || project.size() - table.offset < 4 + count * kTailInfoSize) {
        error = "the tail infos table does not fit the project file any more";
        return false;
    }
    platform::BinaryWriter w;
    w.U32(static_cast<uint32_t>(count) & 0xFFFF);
    for (const TailInfo& t : table.records) {
        w.U8(t.OrgX);
        w.I16(t.OrgY);
        w.U16(t.AuxWord);
        w.U8(t.SizeX);
        w.U8(t.AuxByte);
        w.U8(t.SizeY);
    }
    platform::PutU16At(project, kProjectVersionOffset, static_cast<uint16_t>(version));
    project.replace(table.offset, w.Size(), w.Data());
    return true;
}

std::string FindMapNameInText(std::string_view text, const std::function<bool(const std::string&)>& exists) {
    std::string name;
    size_t from = 0;  // where the next ".tga" is searched
    size_t floor = 0; // a drive path must start after the previous candidate
    while (from < text.size()) {
        const size_t dot = platform::FindNoCase(text, ".tga", from);
        if (dot == std::string_view::npos) break;
        // The last ":\" at or before the ".tga", but not inside the previous candidate.
        size_t colon = std::string_view::npos;
        // The scan runs backwards from the "." down to `floor`; the post-decrement form also tests
        // c == floor without wrapping below 0.
        for (size_t c = dot + 1; c-- > floor;) {
            if (text[c] == ':' && c + 1 < text.size() && text[c + 1] == '\\') {
                colon = c;
                break;
            }
        }
        if (colon == std::string_view::npos) break;
        // For "C:\maps\a.tga" the candidate runs from 'C' to the final 'a'; a colon at position 0
        // has no letter before it, so the candidate starts at the colon.
        const size_t start = colon > 0 ? colon - 1 : colon;
        name = std::string(text.substr(start, dot + 4 - start));
        if (exists(name)) break;
        from = dot + 4;
        floor = from;
    }
    return name;
}

} // namespace sorvane
