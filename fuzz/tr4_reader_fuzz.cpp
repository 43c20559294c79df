// Any bytes given to the tr4 reader load into a level or a refusal, never a read out of bounds
// or an allocation a count asked for; what loads writes back, and its geometry reads again as
// the same block. The first byte chooses the road: a whole level (geometry inflated, with a
// small ceiling) or a plain geometry block walked directly, which random bytes reach far more
// often than a valid zlib stream.
#include "platform/fake_ui.h"
#include "tavrel/tools/level/tr4_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckGeometryRoundTrip(const tavrel::Tr4Geometry& geometry) {
    platform::BinaryWriter written;
    if (!tavrel::WriteTr4Geometry(geometry, written)) std::abort();
    platform::BinaryReader reader(written.Data());
    tavrel::Tr4Geometry again;
    if (!tavrel::ReadTr4Geometry(reader, again) || reader.Remaining() != 0) std::abort();
    platform::BinaryWriter rewritten;
    if (!tavrel::WriteTr4Geometry(again, rewritten) || rewritten.Data() != written.Data()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeUi ui; // refused files show message boxes
    ui.shown.clear();
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        platform::BinaryReader reader(bytes);
        tavrel::Tr4Geometry geometry;
        if (tavrel::ReadTr4Geometry(reader, geometry)) CheckGeometryRoundTrip(geometry);
        return 0;
    }
    tavrel::Tr4Io io;
    io.InflateCeiling = 1 << 20;
    io.ProgressTotal = static_cast<int64_t>(bytes.size());
    io.Progress = [](double fraction) {
        if (!(fraction > 0 && fraction <= 1)) std::abort();
    };
    platform::BinaryReader reader(bytes);
    tavrel::Tr4Level level;
    std::string error;
    if (!tavrel::LoadTr4File(reader, level, io, error)) {
        if (error.empty() && ui.shown.empty()) std::abort(); // every refusal says why
        return 0;
    }
    platform::BinaryWriter written;
    if (!tavrel::SaveTr4File(level, written, io, error)) std::abort();
    CheckGeometryRoundTrip(level.Geometry);
    return 0;
}
