/*
 * Reads, rewrites and builds cabinet files. EncodeCabinetHeader and DecodeCabinetHeader handle the
 * header in one fixed field order, and both the reading and writing paths go through them.
 * ReadCabinetHeader and UpdateCabinetHeader return the failure reason as text for the caller to
 * show. CreateCabinetFile shows its own messages. It loads the meta tr4, saves the level again
 * after the header, appends a QV header block, and writes the result in one atomic step.
 */
#include "tavrel/tools/level/cabinet_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/qv_header.h"

#include <fstream>

namespace tavrel {

namespace {

void ShowError(std::string_view text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

// "Failed to load meta tr4 file: ", and on a second line what the level reader found when it
// showed nothing of its own.
void ShowLoadFailure(std::string_view metaPath, std::string_view reason) {
    std::string text = "Failed to load meta tr4 file: " + std::string(metaPath);
    if (!reason.empty()) text += "\r\nError message: " + std::string(reason);
    ShowError(text);
}

void ShowCreateFailure(std::string_view cabinetPath, std::string_view reason) {
    ShowError("Error creating cabinet file: " + std::string(cabinetPath) +
              "\r\nErrore message: " + std::string(reason));
}

} // namespace

// The field order must match DecodeCabinetHeader. The sizes add up as 4 + 256 + 8 + 4 + 4 = 276
// bytes, which is kCabinetHeaderSize. The path is cut or padded with blanks to 256 bytes.
std::string EncodeCabinetHeader(const CabinetHeader& header) {
    platform::BinaryWriter writer;
    writer.I32(header.HeaderSize);
    writer.Fixed(header.MetaTr4Path, kCabinetPathLength, ' ');
    writer.F64(header.MetaTr4Date);
    writer.U32(header.OnErrorFlags);
    writer.U32(header.ImportFlags);
    return writer.Take();
}

bool DecodeCabinetHeader(std::string_view bytes, CabinetHeader& header) {
    // Checking the length first means each field read that follows has its bytes.
    if (bytes.size() < static_cast<size_t>(kCabinetHeaderSize)) return false;
    platform::BinaryReader reader(bytes);
    return reader.I32(header.HeaderSize) && reader.Fixed(kCabinetPathLength, header.MetaTr4Path) &&
           reader.F64(header.MetaTr4Date) && reader.U32(header.OnErrorFlags) &&
           reader.U32(header.ImportFlags);
}

bool ReadCabinetHeader(std::string_view path, CabinetHeader& header, std::string& error) {
    if (!FileExists(path)) {
        error = "the file does not exist";
        return false;
    }
    platform::ReadStream file = platform::StreamToRead(path);
    if (!file) {
        error = "the file cannot be opened";
        return false;
    }
    std::string bytes(static_cast<size_t>(kCabinetHeaderSize), '\0');
    file.read(bytes.data(), kCabinetHeaderSize);
    // The buffer shrinks to what was actually read, so the short-file message reports the real
    // count. A 100-byte file reads "100 bytes, fewer than the 276".
    bytes.resize(static_cast<size_t>(file.gcount()));
    CabinetHeader read;
    if (!DecodeCabinetHeader(bytes, read)) {
        error = "the file has " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                std::to_string(kCabinetHeaderSize) + " of a cabinet header";
        return false;
    }
    // A file whose bytes decode is still rejected when its size field is not 276, and the caller's
    // header is left untouched.
    if (read.HeaderSize != kCabinetHeaderSize) {
        error = "its header size is " + std::to_string(read.HeaderSize) + " instead of " +
                std::to_string(kCabinetHeaderSize);
        return false;
    }
    header = read;
    return true;
}

bool UpdateCabinetHeader(std::string_view path, const CabinetHeader& header, std::string& error) {
    if (!FileExists(path)) {
        error = "the file does not exist";
        return false;
    }
    // The cabinet is read and checked once the save holds its lock: a save of another program that
    // lands meanwhile keeps its body.
    return platform::WriteFileDecided(
               path,
               [&header](const platform::LockedFile& file, std::string& bytes, std::string* why) {
                   // The existence and length checks are repeated here because the file can change
                   // between the first check and taking the lock.
                   if (!file.Exists()) {
                       *why = "the file does not exist";
                       return false;
                   }
                   if (!file.Read(bytes, why)) return false;
                   if (bytes.size() < static_cast<size_t>(kCabinetHeaderSize)) {
                       *why = "the file has " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                              std::to_string(kCabinetHeaderSize) + " of a cabinet header";
                       return false;
                   }
                   // Only the first 276 bytes are replaced. The encoded header is always 276
                   // bytes, so the file length and the level data after it stay the same.
                   bytes.replace(0, static_cast<size_t>(kCabinetHeaderSize), EncodeCabinetHeader(header));
                   return true;
               },
               &error) == platform::SaveResult::Written;
}

bool CreateCabinetFile(std::string_view cabinetPath, const CabinetHeader& header, Tr4Io& io) {
    // A path read from a file form may carry blank padding, so it is trimmed before any file
    // access.
    const std::string metaPath = TrimBlanks(header.MetaTr4Path);
    std::string meta;
    std::string error;
    if (!FileExists(metaPath)) {
        ShowCreateFailure(cabinetPath, "the meta tr4 file " + metaPath + " does not exist");
        return false;
    }
    if (!platform::ReadFileBytes(metaPath, meta, &error)) {
        ShowCreateFailure(cabinetPath, error);
        return false;
    }
    // At first the progress total covers only loading the meta bytes. It is raised at 244 by the
    // header size for the save pass.
    io.ProgressTotal = static_cast<int64_t>(meta.size());
    Tr4Level level;
    {
        platform::BinaryReader file(meta);
        if (!LoadTr4File(file, level, io, error)) {
            ShowLoadFailure(metaPath, error);
            return false;
        }
    }
    QVHeaderImage qv;
    // The QV header is taken from the raw meta bytes, not from the loaded level, so it must be
    // read before those bytes are released.
    if (!ReadQVHeaderFromBytes(meta, qv)) {
        ShowError("Error trying to extract qv header of meta tr4 file: " + metaPath);
        return false;
    }
    io.ProgressTotal = static_cast<int64_t>(meta.size()) + kCabinetHeaderSize;
    // The meta bytes and, later, the level are emptied once their step is done, so they don't stay
    // in memory alongside the growing cabinet.
    meta = std::string();

    platform::BinaryWriter cabinet;
    cabinet.Bytes(EncodeCabinetHeader(header));
    if (!SaveTr4File(level, cabinet, io, error)) {
        ShowError("Error trying to save meta tr4 file inside cabinet file" +
                  (error.empty() ? std::string() : "\r\nError message: " + error));
        return false;
    }
    level = Tr4Level();
    // The read block's words end with the two zero words of its end mark: they are not fields.
    std::string block;
    if (!MakeQVHeaderBlock(qv.Words, qv.WordCount - 2, block, error)) {
        ShowError("Error trying to save extra qv header for cabinet file");
        return false;
    }
    cabinet.Bytes(block);
    // The cabinet exists only in memory until this point, so every earlier failure leaves any
    // existing file alone.
    if (!platform::WriteFileAtomic(cabinetPath, cabinet.Data(), &error)) {
        ShowCreateFailure(cabinetPath, error);
        return false;
    }
    return true;
}

} // namespace tavrel
