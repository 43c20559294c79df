/*
 * Finds the version block of an executable, held in memory or read piece by piece from an open
 * file, through one ByteSource that bounds every read by the file size. FindIn tries the ELF64
 * section named kVersionSectionName first, then the PE resource tree. PeImage must be Load()ed
 * before VersionResource walks the tree, because Load records the resource directory's address and
 * the section table that MapRva uses to turn relative virtual addresses into file offsets. A
 * failed search leaves the block empty.
 */
#include "platform/pe_version.h"

#include "platform/binary_io.h"
#include "platform/paths.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// Reads pieces of a file without loading all of it (executables can be large); the same
// reader runs over bytes held in memory.
class ByteSource {
  public:
    // A view over memory: fd_ stays -1, which Read takes as the sign to copy from memory_; the
    // caller keeps those bytes alive while the source is used.
    explicit ByteSource(std::string_view memory) : memory_(memory), size_(memory.size()) {}
    ByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

    uint64_t Size() const { return size_; }

    // Exactly `count` bytes at `offset`, or false when they are not all in the file.
    bool Read(uint64_t offset, uint64_t count, std::string& out) const {
        // The check is written as count > size_ - offset so that offset + count cannot overflow.
        // With size 100, offset 90 and count 20 it fails; offset 100 with count 0 succeeds with no
        // bytes.
        if (offset > size_ || count > size_ - offset) return false;
        if (fd_ < 0) {
            out.assign(memory_.substr(static_cast<size_t>(offset), static_cast<size_t>(count)));
            return true;
        }
        // pread may return fewer bytes than asked, so the loop reads on from where it stopped. An
        // error, or the end of the file (got 0) before count bytes, gives false.
        out.assign(static_cast<size_t>(count), '\0');
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t got =
                pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

    bool U16(uint64_t offset, uint16_t& v) const {
        std::string b;
        return Read(offset, 2, b) && ReadU16At(b, 0, v);
    }
    bool U32(uint64_t offset, uint32_t& v) const {
        std::string b;
        return Read(offset, 4, b) && ReadU32At(b, 0, v);
    }
    bool U64(uint64_t offset, uint64_t& v) const {
        uint32_t lo = 0, hi = 0;
        if (!U32(offset, lo) || !U32(offset + 4, hi)) return false;
        v = (uint64_t{hi} << 32) | lo;
        return true;
    }

  private:
    std::string_view memory_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Callers pass bytes already read in full, so offset lies inside them.
uint32_t U32In(std::string_view bytes, size_t offset) {
    uint32_t v = 0;
    ReadU32At(bytes, offset, v);
    return v;
}

// ---- PE ---------------------------------------------------------------------------------

struct Section {
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kHighBit = 0x80000000u;

class PeImage {
  public:
    explicit PeImage(const ByteSource& src) : src_(src) {}

    bool Load() {
        uint16_t mz = 0;
        uint32_t peOffset = 0;
        if (!src_.U16(0, mz) || mz != 0x5A4D || !src_.U32(0x3C, peOffset)) return false;
        uint32_t signature = 0;
        if (!src_.U32(peOffset, signature) || signature != 0x00004550) return false;
        // The COFF header starts after the 4-byte signature: the section count is at +2, the
        // optional header's size at +16, and the optional header itself at +20.
        const uint64_t coff = uint64_t{peOffset} + 4;
        uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
        if (!src_.U16(coff + 2, sectionCount) || !src_.U16(coff + 16, optionalSize)) return false;
        const uint64_t optional = coff + 20;
        if (!src_.U16(optional, magic)) return false;
        // Where the count of data directories and the directories start differs between
        // PE32 and PE32+.
        uint64_t countAt = 0;
        if (magic == 0x10B) {
            countAt = 92;
        } else if (magic == 0x20B) {
            countAt = 108;
        } else {
            return false;
        }
        // Data directories follow the count, 8 bytes each, so directory 2 starts 16 bytes after
        // them. For PE32 that is offset 112, and its 8 bytes must end within the declared optional
        // header size, which must be at least 120.
        const uint64_t resourceEntry = countAt + 4 + 2 * 8; // data directory 2: resources
        uint32_t directoryCount = 0;
        if (optionalSize < resourceEntry + 8 || !src_.U32(optional + countAt, directoryCount) ||
            directoryCount < 3)
            return false;
        if (!src_.U32(optional + resourceEntry, resourceRva_) || resourceRva_ == 0) return false;

        std::string table;
        // The section table follows the optional header at 40 bytes per section. A count of 0
        // reads nothing and keeps no section, so every later MapRva fails.
        if (!src_.Read(optional + optionalSize, uint64_t{sectionCount} * 40, table)) return false;
        sections_.reserve(sectionCount);
        for (size_t i = 0; i < sectionCount; ++i) {
            Section s;
            s.virtualAddress = U32In(table, i * 40 + 12);
            s.rawSize = U32In(table, i * 40 + 16);
            s.rawOffset = U32In(table, i * 40 + 20);
            sections_.push_back(s);
        }
        return true;
    }

    // The file offset of `count` bytes at a relative virtual address; they must lie in one
    // section's data in the file.
    bool MapRva(uint64_t rva, uint64_t count, uint64_t& offset) const {
        // The first section whose raw data holds the whole range decides. A section at 0x1000 with
        // 0x200 raw bytes at file offset 0x400 maps rva 0x1010, count 16, to offset 0x410. A range
        // inside no section's raw data fails.
        for (const Section& s : sections_) {
            if (rva < s.virtualAddress) continue;
            const uint64_t into = rva - s.virtualAddress;
            if (into > s.rawSize || count > s.rawSize - into) continue;
            offset = uint64_t{s.rawOffset} + into;
            return offset <= src_.Size() && count <= src_.Size() - offset;
        }
        return false;
    }

    bool ReadRva(uint64_t rva, uint64_t count, std::string& out) const {
        uint64_t offset = 0;
        return MapRva(rva, count, offset) && src_.Read(offset, count, out);
    }

    // The resource tree has three levels (type, name, language). Walking exactly those three
    // levels, each step a fresh read, means a directory that points back at itself cannot
    // make the walk loop.
    bool VersionResource(std::string& block) const {
        uint32_t entry = 0;
        // Level one looks for the version type. A set high bit in an entry's offset marks a
        // subdirectory, whose offset (high bit cleared) counts from the start of the resources.
        if (!DirectoryEntry(0, true, entry)) return false;
        if (!(entry & kHighBit) || !DirectoryEntry(entry & ~kHighBit, false, entry)) return false;
        if (!(entry & kHighBit) || !DirectoryEntry(entry & ~kHighBit, false, entry)) return false;
        if (entry & kHighBit) return false; // a fourth level: not a data entry

        std::string data;
        // The data entry holds the resource's own relative virtual address at 0 and its size at 4.
        // That address is not relative to the resources.
        if (!ReadRva(uint64_t{resourceRva_} + entry, 16, data)) return false;
        const uint32_t dataRva = U32In(data, 0);
        const uint32_t dataSize = U32In(data, 4);
        if (dataSize == 0) return false;
        // The whole declared resource must be in the file, though only its first 64 KiB
        // can belong to the block.
        uint64_t offset = 0;
        if (!MapRva(dataRva, dataSize, offset)) return false;
        return ReadRva(dataRva, std::min<uint64_t>(dataSize, kMaxVersionBlockSize), block);
    }

  private:
    // The offset field of one entry of the directory at `offset` (from the start of the
    // resources): the entry with the version type's id, or the first entry.
    bool DirectoryEntry(uint32_t offset, bool versionType, uint32_t& result) const {
        std::string head;
        const uint64_t at = uint64_t{resourceRva_} + offset;
        if (!ReadRva(at, 16, head)) return false;
        uint16_t named = 0, ids = 0;
        // The 16-byte header holds the count of named entries at 12 and of id entries at 14. All
        // entries follow, 8 bytes each (name or id, then offset), so an empty directory fails.
        ReadU16At(head, 12, named);
        ReadU16At(head, 14, ids);
        const uint64_t count = uint64_t{named} + ids;
        if (count == 0) return false;
        std::string entries;
        if (!ReadRva(at + 16, count * 8, entries)) return false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t name = U32In(entries, i * 8);
            // With versionType false the first entry is taken; with it true, only an entry whose
            // whole first field equals the version type id matches.
            if (!versionType || name == kResourceTypeVersion) {
                result = U32In(entries, i * 8 + 4);
                return true;
            }
        }
        return false;
    }

    const ByteSource& src_;
    uint32_t resourceRva_ = 0;
    std::vector<Section> sections_;
};

// ---- ELF64 ------------------------------------------------------------------------------

bool FindElfVersionSection(const ByteSource& src, std::string& block) {
    static constexpr std::string_view kMagic("\x7F\x45\x4C\x46", 4); // 0x7F "ELF"
    std::string ident;
    if (!src.Read(0, 16, ident) || ident.substr(0, 4) != kMagic) return false;
    if (ident[4] != 2 || ident[5] != 1) return false; // 64-bit, little-endian only
    // The header gives the section table's offset at 0x28, one entry's size at 0x3A, the count at
    // 0x3C and the index of the section holding the names at 0x3E. Only 64-byte entries are
    // accepted.
    uint64_t tableOffset = 0;
    uint16_t entrySize = 0, count = 0, namesIndex = 0;
    if (!src.U64(0x28, tableOffset) || !src.U16(0x3A, entrySize) || !src.U16(0x3C, count) ||
        !src.U16(0x3E, namesIndex))
        return false;
    if (entrySize != 64 || count == 0 || namesIndex >= count) return false;
    std::string table;
    if (!src.Read(tableOffset, uint64_t{count} * entrySize, table)) return false;

    // Builds a 64-bit field of section header "index" from two 32-bit halves. The whole table has
    // been read, so these offsets lie in it.
    auto field64 = [&](size_t index, size_t at) {
        uint32_t lo = 0, hi = 0;
        ReadU32At(table, index * entrySize + at, lo);
        ReadU32At(table, index * entrySize + at + 4, hi);
        return (uint64_t{hi} << 32) | lo;
    };
    const uint64_t namesOffset = field64(namesIndex, 24);
    const uint64_t namesSize = field64(namesIndex, 32);
    // The terminating NUL is compared too, so a longer name that merely starts with this text does
    // not match.
    const std::string wanted = std::string(kVersionSectionName) + '\0';

    for (size_t i = 0; i < count; ++i) {
        const uint32_t nameAt = U32In(table, i * entrySize);
        const uint32_t type = U32In(table, i * entrySize + 4);
        if (type == 8 /* no bytes in the file */ || nameAt > namesSize || wanted.size() > namesSize - nameAt)
            continue;
        std::string name;
        if (!src.Read(namesOffset + nameAt, wanted.size(), name) || name != wanted) continue;
        const uint64_t offset = field64(i, 24);
        const uint64_t size = field64(i, 32);
        // The first section with the wanted name decides. If its data is empty or not all in the
        // file, the search ends with false rather than trying later sections.
        if (size == 0 || offset > src.Size() || size > src.Size() - offset) return false;
        return src.Read(offset, std::min<uint64_t>(size, kMaxVersionBlockSize), block);
    }
    return false;
}

bool FindIn(const ByteSource& src, std::string& block) {
    block.clear();
    bool found = FindElfVersionSection(src, block);
    if (!found) {
        PeImage pe(src);
        found = pe.Load() && pe.VersionResource(block);
    }
    // A failed search may leave part of a block behind, so it is cleared; callers see a block only
    // with true.
    if (!found) block.clear();
    return found;
}

} // namespace

bool FindVersionBlock(std::string_view fileBytes, std::string& block) {
    return FindIn(ByteSource(fileBytes), block);
}

bool ReadVersionBlock(std::string_view path, std::string& block) {
    block.clear();
    const std::string native = NativePath(path);
    if (native.empty()) return false;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool found = false;
    // Only a regular file is searched, with fstat giving its size, so folders, devices and pipes
    // are rejected. The descriptor stays open for all reads and is closed on every outcome.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        found = FindIn(ByteSource(fd, static_cast<uint64_t>(st.st_size)), block);
    close(fd);
    return found;
}

} // namespace platform
