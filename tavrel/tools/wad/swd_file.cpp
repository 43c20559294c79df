/*
 * Reads and writes the swd sprite file: a version, a texture table of 16-byte entries, a block of
 * page bytes with its length, and a slot table of 8-byte entries. ParseSwdAt fills a SwdRecord
 * section by section, checking each count against the bytes left before it allocates. SwdHead and
 * SwdTail write the same sections back around the page bytes. ReadSwdFile asks for a file, parses
 * it into a separate record, runs the font checks in font mode and only then replaces the program
 * state's record; WriteSwdFile saves that state record.
 */
#include "tavrel/tools/wad/swd_file.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/ui_services.h"
#include "tavrel/frame/record_load.h"
#include "tavrel/frame/tavrel_state.h"

#include <algorithm>

namespace tavrel {

namespace {

// A count read from the file that must fit, at `size` bytes an entry, in what is left.
bool Count(platform::BinaryReader& in, int32_t& count, size_t size) {
    if (!in.I32(count) || count < 0) return false;
    // The product is taken in 64 bits so a huge count cannot wrap: 1,000,000 textures at 16 bytes
    // need 16,000,000 bytes left, else the file counts as damaged and nothing is resized.
    return static_cast<uint64_t>(count) * size <= in.Remaining();
}

bool ReadTexture(platform::BinaryReader& in, SwdTexture& t) {
    // The fields are read in file order, 1 + 1 + 2 + 2 + 2 + 4 × 2 = 16 bytes, the entry size the
    // texture count is checked with.
    return in.U8(t.X) && in.U8(t.Y) && in.I16(t.Page) && in.U16(t.WidthCode) && in.U16(t.HeightCode) &&
           in.I16(t.Left) && in.I16(t.Top) && in.I16(t.Right) && in.I16(t.Bottom);
}

} // namespace

namespace {

// Reads the record from the bytes; the pages are copied only with `copyPages`, else
// `pagesOffset` tells where they start.
SwdParse ParseSwdAt(std::string_view bytes, SwdRecord& record, bool copyPages, size_t& pagesOffset) {
    // Resetting first means a failed parse leaves no fields behind from an earlier record.
    record = SwdRecord{};
    platform::BinaryReader in(bytes);
    if (!in.I32(record.Version) || !Count(in, record.TextureCount, 16)) return SwdParse::Damaged;
    // A zero count is its own result, reported before an empty table would be read on.
    if (record.TextureCount == 0) return SwdParse::NoTextures;
    record.Textures.resize(static_cast<size_t>(record.TextureCount));
    for (SwdTexture& t : record.Textures)
        if (!ReadTexture(in, t)) return SwdParse::Damaged;
    if (!Count(in, record.PageByteCount, 1)) return SwdParse::Damaged;
    if (record.PageByteCount == 0) return SwdParse::NoTextures;
    // The offset is taken before the pages are skipped, so the overload that takes over the buffer
    // can cut them out of it.
    pagesOffset = in.Position();
    if (copyPages ? !in.Bytes(static_cast<size_t>(record.PageByteCount), record.Pages)
                  : !in.Skip(static_cast<size_t>(record.PageByteCount)))
        return SwdParse::Damaged;
    if (!Count(in, record.SlotCount, 8)) return SwdParse::Damaged;
    if (record.SlotCount == 0) return SwdParse::NoSlots;
    record.Slots.resize(static_cast<size_t>(record.SlotCount));
    for (SwdSequence& s : record.Slots)
        if (!in.I32(s.SlotId) || !in.I16(s.NegatedCount) || !in.I16(s.FirstTexture)) return SwdParse::Damaged;
    // The page count is not stored in the file; it is one past the highest Page value among the
    // textures.
    int32_t highest = -1;
    for (const SwdTexture& t : record.Textures) highest = std::max<int32_t>(highest, t.Page);
    record.PageCount = highest + 1;
    return SwdParse::Ok;
}

// The file around the pages: what comes before them and what follows.
std::string SwdHead(const SwdRecord& record) {
    platform::BinaryWriter out;
    // The 12 bytes are the version, the texture count and the page byte count around the 16-byte
    // entries.
    out.Reserve(12 + 16 * record.Textures.size());
    out.I32(record.Version);
    out.I32(record.TextureCount);
    for (const SwdTexture& t : record.Textures) {
        out.U8(t.X);
        out.U8(t.Y);
        out.I16(t.Page);
        out.U16(t.WidthCode);
        out.U16(t.HeightCode);
        out.I16(t.Left);
        out.I16(t.Top);
        out.I16(t.Right);
        out.I16(t.Bottom);
    }
    // The page byte count comes from the record field, not from the size of Pages, so the two must
    // agree for the file to read back.
    out.I32(record.PageByteCount);
    return out.Take();
}

std::string SwdTail(const SwdRecord& record) {
    platform::BinaryWriter out;
    out.Reserve(4 + 8 * record.Slots.size());
    out.I32(record.SlotCount);
    for (const SwdSequence& s : record.Slots) {
        out.I32(s.SlotId);
        out.I16(s.NegatedCount);
        out.I16(s.FirstTexture);
    }
    return out.Take();
}

} // namespace

SwdParse ParseSwd(std::string_view bytes, SwdRecord& record) {
    size_t pagesOffset = 0;
    return ParseSwdAt(bytes, record, true, pagesOffset);
}

SwdParse ParseSwd(std::string&& bytes, SwdRecord& record) {
    size_t pagesOffset = 0;
    const SwdParse result = ParseSwdAt(bytes, record, false, pagesOffset);
    if (result == SwdParse::Ok) {
        // The pages are most of a file: they keep the buffer they were read into.
        bytes.resize(pagesOffset + static_cast<size_t>(record.PageByteCount));
        bytes.erase(0, pagesOffset);
        record.Pages = std::move(bytes);
    }
    return result;
}

std::string CheckFontSlot(SwdRecord& record, std::string_view path) {
    // Set before any check, so it holds kFontSlotId also when the slot is refused.
    record.CheckSlotId = kFontSlotId;
    const auto slot = std::find_if(record.Slots.begin(), record.Slots.end(),
                                   [](const SwdSequence& s) { return s.SlotId == kFontSlotId; });
    if (slot == record.Slots.end()) return "ERROR: in current wad file it's missing the 470: FONT_GRAPHICS slot object";
    record.CheckSlotIndex = static_cast<int32_t>(slot - record.Slots.begin());
    const int32_t count = -int32_t(slot->NegatedCount);
    // The count is checked before the range, so a slot of the wrong size is reported as such even
    // if it also runs past the table.
    if (count != 21)
        return "ERROR: the slot FONT_GRAPHICS has a wrong number of textures. They should be 21 textures while the "
               "textures in this slot are " +
               std::to_string(count);
    // These work fields are set before the range check; ReadSwdFile drops the whole record on any
    // refusal.
    record.WorkTextureCount = 21;
    record.CheckFirstTexture = slot->FirstTexture;
    // A slot whose textures run past the table is a damaged file, not a font to edit.
    if (slot->FirstTexture < 0 || slot->FirstTexture + 21 > record.TextureCount)
        return "Error parsing swd file: " + std::string(path);
    for (int32_t i = 0; i < 21; ++i) {
        const SwdTexture& t = record.Textures[static_cast<size_t>(slot->FirstTexture + i)];
        // Each of the 21 textures must carry 32000 in both codes; the first mismatch stops the
        // check and names its place in the slot.
        if (t.WidthCode != 32000 || t.HeightCode != 32000)
            return "ERROR: in FONT_GRAPHICS slot the texture #" + std::to_string(i) +
                   " has a wrong size. All the 21 textures for FONT_GRAPHICS should have a size of 126x126 pixels";
    }
    return {};
}

std::string SerializeSwd(const SwdRecord& record) {
    // SwdHead ends with the page byte count, so the pages follow it directly and the slot table
    // comes last.
    return SwdHead(record) + record.Pages + SwdTail(record);
}

std::string ReadSwdFile(bool fontMode) {
    platform::FileDialogRequest request;
    request.title = fontMode ? "Choose wad file with font sprite to edit" : "Choose swd file with sprite to format";
    request.initialFolder = State().Settings.CurrentTrleFolder.Value() + "\\graphics\\wads";
    request.filter = "Swd Files|*.swd";
    std::string path;
    if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return {};

    std::string bytes;
    SwdRecord fresh;
    // A file that cannot be read is reported like a damaged one.
    const SwdParse result = platform::ReadFileBytes(path, bytes) ? ParseSwd(std::move(bytes), fresh) : SwdParse::Damaged;
    switch (result) {
    case SwdParse::Ok:
        break;
    case SwdParse::NoTextures:
        platform::Ui().Message("Error: no textures in swd file: " + path, platform::MsgButtons::Ok);
        return {};
    case SwdParse::NoSlots:
        platform::Ui().Message("Error: no sprites/graphics found in swd file: " + path, platform::MsgButtons::Ok);
        return {};
    case SwdParse::Damaged:
        platform::Ui().Message("Error parsing swd file: " + path, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return {};
    }
    if (fontMode) {
        const std::string refusal = CheckFontSlot(fresh, path);
        if (!refusal.empty()) {
            platform::Ui().Message(refusal, platform::MsgButtons::Ok,
                                   refusal.starts_with("Error parsing") ? platform::MsgIcon::Error : platform::MsgIcon::None);
            return {};
        }
    }
    // Each successful load takes a new read count before it replaces the shared record.
    fresh.ReadCount = NextReadCount();
    State().Swd = std::move(fresh);
    return path;
}

bool WriteSwdFile(std::string_view path, std::string* error) {
    const SwdRecord& record = State().Swd;
    // Head, pages and tail reach the writer as three pieces, so no joined copy of the page bytes
    // is built here.
    return platform::WriteFileAtomic(path, {SwdHead(record), record.Pages, SwdTail(record)}, error);
}

} // namespace tavrel
