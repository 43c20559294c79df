#include "tavrel/tools/level/tr4_file.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace tavrel {

namespace {

constexpr std::string_view kEncryptedVersion = "TR4c";
constexpr int64_t kBlockSizeWords = 8; // the two size words of a texture map or sample
// zlib cannot expand a stream by more than about this much.
constexpr size_t kLargestInflateRatio = 1032;
// What a QV header usually takes, appended by the caller after the level.
constexpr size_t kQVBlockRoom = 4096;

std::string Needs(std::string_view field, int64_t bytes, size_t left) {
    return "the " + std::string(field) + " needs " + std::to_string(bytes) + " bytes, only " +
           std::to_string(left) + " are left in the file";
}

bool ReadDataBlock(platform::BinaryReader& file, Tr4DataBlock& block, std::string_view field,
                   std::string& error) {
    if (file.Remaining() < static_cast<size_t>(kBlockSizeWords)) {
        error = Needs(std::string(field) + " size words", kBlockSizeWords, file.Remaining());
        return false;
    }
    file.U32(block.UncompressedSize);
    file.I32(block.StoredSize);
    block.Bytes.clear();
    if (block.StoredSize <= 0) return true;
    if (static_cast<size_t>(block.StoredSize) > file.Remaining()) {
        error = Needs(field, block.StoredSize, file.Remaining());
        return false;
    }
    return file.Bytes(static_cast<size_t>(block.StoredSize), block.Bytes);
}

bool WriteDataBlock(platform::BinaryWriter& file, const Tr4DataBlock& block, std::string_view field,
                    std::string& error) {
    const size_t expected = block.StoredSize > 0 ? static_cast<size_t>(block.StoredSize) : 0;
    if (block.Bytes.size() != expected) {
        error = "the " + std::string(field) + " holds " + std::to_string(block.Bytes.size()) +
                " bytes for a stored size of " + std::to_string(block.StoredSize);
        return false;
    }
    file.U32(block.UncompressedSize);
    file.I32(block.StoredSize);
    file.Bytes(block.Bytes);
    return true;
}

std::string TextureMapName(size_t index) {
    return "texture map " + std::to_string(index + 1);
}

std::string SampleName(size_t index) {
    return "sound sample " + std::to_string(index + 1);
}

// Inflates into `out`; false with the reason.
bool Inflate(std::string_view source, std::string& out, size_t ceiling, size_t hint, std::string& reason) {
    out.clear();
    if (source.size() > std::numeric_limits<uInt>::max()) {
        reason = "the compressed block is too large";
        return false;
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        reason = "the decompressor could not start";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    stream.avail_in = static_cast<uInt>(source.size());
    // One byte of room past the ceiling tells a stream that goes on from one that ends there.
    const size_t room = ceiling + 1;
    const size_t largest =
        source.size() > room / kLargestInflateRatio ? room : source.size() * kLargestInflateRatio + 64;
    out.resize(std::min(std::max<size_t>(hint + 1, 4096), std::min(room, largest)));
    size_t produced = 0;
    int result = Z_OK;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= room) break;
            out.resize(std::min(room, out.size() * 2));
        }
        const size_t space = std::min<size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(space);
        result = inflate(&stream, Z_NO_FLUSH);
        produced += space - stream.avail_out;
        if (result == Z_STREAM_END) break;
        if (result == Z_OK) continue;
        if (result == Z_BUF_ERROR && stream.avail_out == 0) continue; // more room needed
        break;
    }
    const char* message = stream.msg;
    inflateEnd(&stream);
    if (result == Z_STREAM_END && produced <= ceiling) {
        out.resize(produced);
        return true;
    }
    out.clear();
    if (produced > ceiling)
        reason = "the geometry is larger than " + std::to_string(ceiling) + " bytes";
    else if (result == Z_BUF_ERROR)
        reason = "the compressed data end before the stream does";
    else if (result == Z_MEM_ERROR)
        reason = "not enough memory";
    else
        reason =
            std::string("corrupt data") + (message != nullptr ? std::string(": ") + message : std::string());
    return false;
}

} // namespace

void ShowLevelProgress(std::string_view text, size_t position, const Tr4Io& io) {
    if (io.Step) io.Step(text);
    if (!io.Progress) return;
    const double total = io.ProgressTotal > 0 ? static_cast<double>(io.ProgressTotal) : 1.0;
    io.Progress(std::min(static_cast<double>(position) + 1.0, total) / total);
}

bool LoadTr4File(platform::BinaryReader& file, Tr4Level& level, Tr4Io& io, std::string& error) {
    error.clear();
    if (file.Remaining() < 10) {
        error = Needs("version text and texture counts", 10, file.Remaining());
        return false;
    }
    file.Fixed(4, level.Version);
    if (platform::EqualsNoCase(level.Version, kEncryptedVersion)) {
        platform::Ui().Message("Tr4 file has been crypted. It's not possible parsing crypted files",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    file.U16(level.RoomTextureCount);
    file.U16(level.ObjectTextureCount);
    file.U16(level.BumpTextureCount);
    for (size_t i = 0; i < level.TextureMaps.size(); ++i) {
        ShowLevelProgress("Loading Tex Map " + std::to_string(i + 1), file.Position(), io);
        if (!ReadDataBlock(file, level.TextureMaps[i], TextureMapName(i), error)) return false;
    }
    if (file.Remaining() < static_cast<size_t>(kBlockSizeWords)) {
        error = Needs("geometry size words", kBlockSizeWords, file.Remaining());
        return false;
    }
    file.U32(level.GeometryUncompressedSize);
    file.I32(level.GeometryStoredSize);
    if (!LoadTr4Geometry(file, level.GeometryStoredSize, level.GeometryUncompressedSize, level.Geometry, io,
                         error))
        return false;
    ShowLevelProgress("Completed Loading of Geometry", file.Position(), io);

    if (!file.I32(level.SampleCount)) {
        error = Needs("sample count", 4, file.Remaining());
        return false;
    }
    level.Samples.clear();
    if (level.SampleCount > 0) {
        // Each sample has at least its two size words: a count the rest cannot hold is refused
        // before the list is made.
        const int64_t least = int64_t{level.SampleCount} * kBlockSizeWords;
        if (least > static_cast<int64_t>(file.Remaining())) {
            error = "the sample count " + std::to_string(level.SampleCount) + " needs at least " +
                    std::to_string(least) + " bytes, only " + std::to_string(file.Remaining()) +
                    " are left in the file";
            return false;
        }
        ShowLevelProgress("Loading Sound Samples", file.Position(), io);
        level.Samples.resize(static_cast<size_t>(level.SampleCount));
        for (size_t i = 0; i < level.Samples.size(); ++i)
            if (!ReadDataBlock(file, level.Samples[i], SampleName(i), error)) return false;
    }
    ShowLevelProgress("Completed loading of tr4 data", file.Position(), io);
    return true;
}

bool SaveTr4File(const Tr4Level& level, platform::BinaryWriter& file, Tr4Io& io, std::string& error) {
    error.clear();
    size_t size = file.Size() + 10 + 8 + Tr4GeometryFileSize(level.Geometry) + 4;
    for (const Tr4DataBlock& map : level.TextureMaps) size += 8 + map.Bytes.size();
    for (const Tr4DataBlock& sample : level.Samples) size += 8 + sample.Bytes.size();
    // The level is tens of megabytes: written into room made once.
    file.Reserve(size + kQVBlockRoom);
    file.Fixed(level.Version, 4);
    file.U16(level.RoomTextureCount);
    file.U16(level.ObjectTextureCount);
    file.U16(level.BumpTextureCount);
    for (size_t i = 0; i < level.TextureMaps.size(); ++i) {
        ShowLevelProgress("Saving Tex Map " + std::to_string(i + 1), file.Size(), io);
        if (!WriteDataBlock(file, level.TextureMaps[i], TextureMapName(i), error)) return false;
    }
    if (!SaveTr4Geometry(level.Geometry, file, io, error)) return false;
    ShowLevelProgress("Completed Saving of Geometry", file.Size(), io);

    const size_t samples = level.SampleCount > 0 ? static_cast<size_t>(level.SampleCount) : 0;
    if (level.Samples.size() != samples) {
        error = "the level holds " + std::to_string(level.Samples.size()) +
                " sound samples for a sample count of " + std::to_string(level.SampleCount);
        return false;
    }
    file.I32(level.SampleCount);
    if (samples > 0) {
        ShowLevelProgress("Saving Sound Samples", file.Size(), io);
        for (size_t i = 0; i < samples; ++i)
            if (!WriteDataBlock(file, level.Samples[i], SampleName(i), error)) return false;
    }
    ShowLevelProgress("Completed Saving of tr4 data", file.Size(), io);
    return true;
}

bool LoadTr4Geometry(platform::BinaryReader& file, int32_t storedSize, uint32_t sizeHint,
                     Tr4Geometry& geometry, Tr4Io& io, std::string& error) {
    ShowLevelProgress("Decompressing Geometry of Tr4 file", file.Position(), io);
    const size_t stored = storedSize > 0 ? static_cast<size_t>(storedSize) : 0;
    if (stored > file.Remaining()) {
        error = Needs("geometry block", storedSize, file.Remaining());
        return false;
    }
    std::string compressed;
    file.Bytes(stored, compressed);
    std::string plain;
    if (!DecompressZlFile(compressed, plain, io, sizeHint)) return false;
    compressed = std::string();
    ShowLevelProgress("Loading of Geometry of Tr4 File", file.Position(), io);
    platform::BinaryReader block(plain);
    return ReadTr4Geometry(block, geometry);
}

bool SaveTr4Geometry(const Tr4Geometry& geometry, platform::BinaryWriter& file, Tr4Io& io,
                     std::string& error) {
    ShowLevelProgress("Saving of Geometry of Tr4 File", file.Size(), io);
    // The size words go in front of the block once its size is known.
    const size_t sizeWords = file.Size();
    file.U32(0);
    file.U32(0);
    if (!WriteTr4Geometry(geometry, file)) return false;
    const size_t size = file.Size() - sizeWords - static_cast<size_t>(kBlockSizeWords);
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        error =
            "the plain geometry of " + std::to_string(size) + " bytes is larger than its size words allow";
        return false;
    }
    file.PatchU32(sizeWords, static_cast<uint32_t>(size));
    file.PatchU32(sizeWords + 4, static_cast<uint32_t>(size));
    return true;
}

bool DecompressZlFile(std::string_view source, std::string& target, Tr4Io& io, size_t sizeHint) {
    if (io.Step) io.Step("Decompressing geometry in progress...");
    std::string reason;
    if (Inflate(source, target, io.InflateCeiling, sizeHint, reason)) return true;
    platform::Ui().Message("Error decompressing zl: " + reason, platform::MsgButtons::Ok,
                           platform::MsgIcon::Error);
    return false;
}

} // namespace tavrel
