#pragma once
// The readers of wad files (versions 129 and 130). Every count and offset is checked against the
// file's length before anything is allocated or read; the tables are read with one read each and
// the texture map and the mesh data of the offsets form are jumped over, so reading the tables of
// a large wad costs a few small reads.
#include "tavrel/frame/wad_record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class BinaryWriter;
}

namespace tavrel {

// Byte ranges of a wad: a file on disk or bytes in memory.
class WadSource {
  public:
    virtual ~WadSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `count` bytes from `offset` into `dest`; false when they are not all there.
    virtual bool ReadInto(uint64_t offset, size_t count, char* dest) = 0;
    // The same into a string, which then holds exactly what was read.
    bool Read(uint64_t offset, size_t count, std::string& out);
};

class MemoryWadSource : public WadSource {
  public:
    explicit MemoryWadSource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadInto(uint64_t offset, size_t count, char* dest) override;

  private:
    std::string_view bytes_;
};

enum class WadParse { Ok, WrongVersion, Damaged };

// The parsers fill `record`, which the caller passes fresh; on anything but Ok its content is
// undefined. `WadPath` is left to the caller.
WadParse ParseWadAnimations(WadSource& source, WadRecord& record);
WadParse ParseWadMeshes(WadSource& source, WadRecord& record);
// The offsets form cut to what the comparisons across wads look at: the animations, the command
// words and the moveables, with their offsets and the version. The other tables are jumped over
// (their lists stay empty, their counts 0) after the same checks, so a file that the offsets form
// refuses is refused here too, with the same result.
WadParse ParseWadComparisonTables(WadSource& source, WadRecord& record);

enum class WadForm { Offsets, Full, Comparison };
// The file at `path` read into a fresh `record` without any dialog or message, so it may run on
// any thread; `WadPath` is set on Ok. A file that cannot be opened is Damaged.
WadParse ParseWadFile(const std::string& path, WadForm form, WadRecord& record);
// The same for a file of the folder open as descriptor `folder` (the folder of `path`): opened by
// its name there, which spares resolving the folder's path again for each file of a walk.
WadParse ParseWadFileIn(int folder, const std::string& path, WadForm form, WadRecord& record);
// The readers' message for a read of `path` that failed (none for Ok); true for Ok.
bool ReportWadParse(const std::string& path, WadParse result);

// The offsets form. An empty `path` first asks for a file (and stores the choice in `path`);
// cancelling gives false without a message. A wrong version word shows "File <name> is not a
// correct wad file" and a short or impossible file "Unhandled error trying to load wad file:
// <path>"; on both the record stays as it was. True when the record now holds the file.
bool ReadWadAnimations(std::string& path, WadRecord& record);

// The full form, with the same dialog and messages; a failure after a valid version word leaves
// the record empty, so that no writer pairs one file's offsets with another file's data.
bool ReadWadMeshes(std::string& path, WadRecord& record);

// Empties the record under a new load number: a window whose lists were built from what it held
// sees the change and acts through them no more.
void ForgetWad(WadRecord& record);

// One animation record in the file's 40-byte layout.
void WriteWadAnimation(platform::BinaryWriter& out, const WadAnimation& animation);

// The slot range of the watcher and the fixer: the animations of the first moveable whose
// ObjectId is the slot, from its AnimIndex to one before the next moveable's with animations (or
// to the last animation). Count 0 when the slot has no moveable or no animations. The range is
// cut to the animation table, so a damaged wad never sends a caller outside it.
struct SlotRange {
    int32_t First = 0;
    int32_t Count = 0;
    int32_t Last() const { return First + Count - 1; }
};
SlotRange GetSlotRange(const WadRecord& wad, int32_t slot);
// The first moveable of the slot; nullptr when there is none.
const WadMoveable* FindMoveable(const WadRecord& wad, int32_t slot);

} // namespace tavrel
