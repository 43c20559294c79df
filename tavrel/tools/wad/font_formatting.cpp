#include "tavrel/tools/wad/font_formatting.h"

#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/wad/font_block.h"
#include "tavrel/tools/wad/texture_pages.h"

namespace tavrel {

namespace {

constexpr const char* kChecksumError = "ERROR: check sum error. First byte is not the sum of the following bytes";

// Points the view at the top-left square of `side` pixels of the font slot's first texture.
void ViewBlockSquare(int32_t side) {
    const SwdRecord& swd = State().Swd;
    TextureView& view = State().View;
    view.SlotIndex = swd.CheckSlotIndex;
    view.TextureIndex = size_t(swd.CheckSlotIndex) < swd.Slots.size()
                            ? swd.Slots[size_t(swd.CheckSlotIndex)].FirstTexture
                            : -1;
    view.XOffset = view.YOffset = 0;
    view.Width = view.Height = side;
}

} // namespace

std::string DefaultFontFormattingPath() {
    return JoinPath(platform::ProgramFolder(), "setfont.bin");
}

std::string FontReadWorkPath() {
    return JoinPath(platform::ProgramFolder(), "TempFontRead.bin");
}

std::string FontWriteWorkPath() {
    return JoinPath(platform::ProgramFolder(), "TempFontWrite.bin");
}

bool ReadFontFormatting(std::string_view path) {
    const std::string file = path.empty() ? DefaultFontFormattingPath() : std::string(path);
    if (!FileExists(file)) return false;
    std::string bytes, error;
    if (!platform::ReadFileBytes(file, bytes, &error) ||
        !ParseFontFormatting(bytes, State().Font, error)) {
        platform::Ui().Message("ERROR: cann't read the font formatting file: " + file + "\r\n" + error,
                               platform::MsgButtons::Ok);
        return false;
    }
    if (!FontChecksum(false, bytes)) {
        platform::Ui().Message(kChecksumError, platform::MsgButtons::Ok);
        return false;
    }
    return true;
}

bool WriteFontFormatting(std::string_view path, std::string* error) {
    return platform::WriteFileAtomic(path, SerializeFontFormatting(State().Font), error);
}

bool VerifyFontChecksum(std::string_view path) {
    std::string bytes;
    return platform::ReadFileBytes(path, bytes) && FontChecksum(false, bytes);
}

bool LoadSpriteFormatting() {
    // The stored block's header (14 bytes, in the first five pixels) says in which cell size it
    // was stored and how many records follow: a font of another cell size still reads.
    ViewBlockSquare(5);
    int32_t count = 0;
    std::string head = ReadTextureRgb(count);
    std::string block;
    std::string error;
    if (count >= kFontHeaderBytes) {
        head.resize(kFontHeaderBytes);
        // Only the header: the records are not there yet.
        const int32_t side = uint8_t(head[9]);
        int32_t records = 0;
        for (int i = 0; i < 4; ++i) records |= int32_t(uint8_t(head[size_t(10 + i)])) << (8 * i);
        const int64_t length = kFontHeaderBytes + int64_t(kFontRecordBytes) * records;
        if (side >= 5 && records >= 0 && records <= kFontRecordCount && length <= int64_t(side) * side * 3) {
            ViewBlockSquare(side);
            block = ReadTextureRgb(count);
            if (count > 0) block.resize(size_t(length));
        }
    }
    if (block.empty()) {
        platform::Ui().Message(kChecksumError, platform::MsgButtons::Ok);
        return false;
    }
    // Read back at once: a work file, replaced in one step, needs no flush to the disk.
    const std::string work = FontReadWorkPath();
    if (!platform::WriteWorkFile(work, block, &error)) {
        platform::Ui().Message("ERROR: cann't write the file: " + work + ": " + error, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return false;
    }
    return ReadFontFormatting(work);
}

bool SaveSpriteFormatting(std::string_view path) {
    std::string bytes;
    if (!FileExists(path) || !platform::ReadFileBytes(path, bytes)) {
        platform::Ui().Message("Internal error: cann't load temporary formatting file: " + std::string(path),
                               platform::MsgButtons::Ok);
        return false;
    }
    const int32_t side = State().Font.CellSize;
    const size_t room = size_t(side) * size_t(side) * 3;
    // A block cut to its square could never be read back: its header would promise records the
    // square does not hold. Nothing is stored then.
    if (bytes.size() > room) {
        platform::Ui().Message("The font list (" + std::to_string(bytes.size()) +
                                   " bytes) does not fit a character cell of " + std::to_string(side) +
                                   " pixels (" + std::to_string(room) + " bytes): choose a larger cell size.",
                               platform::MsgButtons::Ok);
        return false;
    }
    bytes.resize(room);
    ViewBlockSquare(side);
    State().View.Unsaved = true;
    return PutTextureRgb(bytes, int32_t(bytes.size()));
}

} // namespace tavrel
