/*
 * Opens zip and rar archives with libarchive, and either lists their entries or extracts them
 * below a target folder. Each entry name is converted, then split by SafeParts into parts that
 * cannot leave the target, and handed to Extractor. Extractor walks the folders by descriptor with
 * O_NOFOLLOW and writes each file under a temporary name that is renamed over the final one. For
 * rar archives, the stored CRC-32 values come from a separate walk of the archive's headers
 * (Rar4Checksums, Rar5Checksums) and are matched to entries by index and unpacked size. A failed
 * entry records the first error, but the loop goes on with the rest.
 */
#include "platform/archive.h"

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Frees the libarchive reader when the ArchivePtr goes out of scope, on every return path.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Owns one descriptor: it is closed on destruction or Reset, and a move leaves -1 behind, so each
// descriptor is closed once.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Closes the descriptor held before taking the other's; the self check keeps a self move from
    // closing its own.
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership without closing, for a caller that closes the descriptor itself and
    // checks the result.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Only zip, RAR 4 and RAR 5 are enabled, so an archive in any other format is not read.
ArchivePtr NewReader() {
    ArchivePtr a(archive_read_new());
    // A null reader (out of memory) is returned as is, for the callers to report.
    if (!a) return a;
    archive_read_support_format_zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    return a;
}

// The message is taken as UTF-8 and turned into program text; a reader without a message gives a
// fixed text.
std::string ArchiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? Utf8ToCp1252(text) : "unknown error";
}

// The CRC-32 of a file entry's data as a RAR archive stores it. The reader does not compare it
// for a stored (unpacked) file, so a damaged one would be taken as good: the extraction checks
// it itself.
struct StoredChecksum {
    bool known = false; // false: a folder, a file split over volumes, or no CRC-32 stored
    uint32_t crc = 0;
    uint64_t size = 0; // the unpacked size, to be sure the entry is the one meant
};

// The reflected CRC-32 with polynomial 0xEDB88320, taken in pieces: pass 0 first and the previous
// result after, since the value is inverted on entry and on exit. The table is built once, on the
// first call.
uint32_t UpdateCrc32(uint32_t crc, const unsigned char* bytes, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Reads exactly `size` bytes at `offset`.
bool ReadAt(std::FILE* file, uint64_t offset, size_t size, std::string& out) {
    // Fails on a short read, so no caller parses bytes past the end of the file; `out` is sized to
    // `size` either way.
    out.resize(size);
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, size, file) == size;
}

// Reads `count` bytes (at most 4) from `at` as a little-endian number; e.g. bytes 0x34 0x12 give
// 0x1234. The bytes must lie inside `bytes`, which nothing here checks.
uint32_t LittleEndian(const std::string& bytes, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// The file headers of a RAR 4 archive, walked from block to block. Empty when the walk fails
// or meets a volume or encrypted headers: then nothing is checked.
std::vector<StoredChecksum> Rar4Checksums(std::FILE* source, uint64_t length) {
    std::vector<StoredChecksum> files;
    std::string head;
    // Blocks begin after the 7-byte marker. Each block header starts with at least 7 bytes, with
    // the type at offset 2, the flags at 3 and the header size at 5.
    for (uint64_t at = 7; at + 7 <= length;) {
        if (!ReadAt(source, at, 7, head)) return {};
        const unsigned type = static_cast<unsigned char>(head[2]);
        const uint32_t flags = LittleEndian(head, 3, 2);
        const uint32_t size = LittleEndian(head, 5, 2);
        // A header shorter than that base part, or one running past the end, ends the walk with
        // nothing. The whole header is then read again into `head` for the fields after the base.
        if (size < 7 || at + size > length || !ReadAt(source, at, size, head)) return {};
        if (type == 0x7B) break;                              // end of archive
        if (type == 0x73 && (flags & 0x0081) != 0) return {}; // a volume, or encrypted headers
        // With flag 0x8000, a 4-byte data size follows the base header, and that data is skipped
        // along with the header.
        uint64_t data = (flags & 0x8000) != 0 && size >= 11 ? LittleEndian(head, 7, 4) : 0;
        // A file header gives the data size at 7, the unpacked size at 11 and the CRC at 16. Flag
        // 0x0100 adds the high 32 bits of both sizes at 32 and 36, which needs at least 40 bytes.
        if (type == 0x74) {
            if (size < 32) return {};
            data = LittleEndian(head, 7, 4);
            uint64_t unpacked = LittleEndian(head, 11, 4);
            if ((flags & 0x0100) != 0) {
                if (size < 40) return {};
                data |= uint64_t(LittleEndian(head, 32, 4)) << 32;
                unpacked |= uint64_t(LittleEndian(head, 36, 4)) << 32;
            }
            if ((flags & 0x0003) != 0) return {}; // split over volumes
            StoredChecksum file;
            file.known = (flags & 0x00E0) != 0x00E0; // not a folder
            file.crc = LittleEndian(head, 16, 4);
            file.size = unpacked;
            files.push_back(file);
        }
        // The data size is checked against what remains before it is added, so `at` cannot pass
        // `length` or wrap; e.g. with at 100, size 30 and length 1000, data of up to 870 bytes is
        // allowed.
        if (data > length - at - size) return {};
        at += size + data;
    }
    return files;
}

// A RAR 5 number at `at`, moved past it; false when it runs past the end.
bool ReadVint(const std::string& bytes, size_t& at, uint64_t& v) {
    v = 0;
    // Seven bits per byte, low group first, and a set high bit means another byte follows; e.g.
    // 0x85 0x01 gives 5 | 1 << 7 = 133. More than ten bytes, or reaching the end of `bytes` first,
    // fails.
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto b = static_cast<unsigned char>(bytes[at++]);
        v |= uint64_t(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

std::vector<StoredChecksum> Rar5Checksums(std::FILE* source, uint64_t length) {
    std::vector<StoredChecksum> files;
    std::string head;
    // Blocks begin after the 8-byte signature, and the walk stops when fewer than 5 bytes remain.
    for (uint64_t at = 8; at + 5 <= length;) {
        // The CRC-32 of the header, then its size (a number of at most three bytes).
        if (!ReadAt(source, at, static_cast<size_t>(std::min<uint64_t>(7, length - at)), head)) return {};
        // pos starts past the 4 CRC bytes. The walk ends with nothing when the size vint ends past
        // byte 7 or the size is zero, over 2 MiB or beyond the file. The header body after the
        // size field is then read into `head`, so positions below count from its start.
        size_t pos = 4;
        uint64_t size = 0;
        if (!ReadVint(head, pos, size) || pos > 7 || size == 0 || size > 2 * 1024 * 1024 ||
            size > length - at - pos || !ReadAt(source, at + pos, static_cast<size_t>(size), head))
            return {};
        // The header size counts from after the size field; headerEnd is where the block's data
        // area begins.
        const uint64_t headerEnd = at + pos + size;
        pos = 0;
        uint64_t type = 0, flags = 0, extra = 0, data = 0;
        // Type and flags come first, then the extra-area size (flag 1) and the data size (flag 2),
        // each a vint.
        if (!ReadVint(head, pos, type) || !ReadVint(head, pos, flags)) return {};
        if ((flags & 1) != 0 && !ReadVint(head, pos, extra)) return {};
        if ((flags & 2) != 0 && !ReadVint(head, pos, data)) return {};
        if (type == 5) break;               // end of archive
        if (type == 4) return {};           // encrypted headers
        if ((flags & 0x18) != 0) return {}; // data split over volumes
        if (type == 1) {                    // main header: a volume is not walked
            uint64_t archiveFlags = 0;
            if (!ReadVint(head, pos, archiveFlags) || (archiveFlags & 1) != 0) return {};
        } else if (type == 2) {
            uint64_t fileFlags = 0, unpacked = 0, attributes = 0;
            if (!ReadVint(head, pos, fileFlags) || !ReadVint(head, pos, unpacked) ||
                !ReadVint(head, pos, attributes))
                return {};
            // File flag 2 adds 4 bytes before the CRC, which are skipped.
            if ((fileFlags & 2) != 0) pos += 4;
            StoredChecksum file;
            // The CRC is taken only when file flag 1 is clear, file flag 4 is set and the four
            // bytes fit inside the header.
            file.known = (fileFlags & 1) == 0 && (fileFlags & 4) != 0 && pos + 4 <= head.size();
            if (file.known) file.crc = LittleEndian(head, pos, 4);
            file.size = unpacked;
            files.push_back(file);
        }
        // Same overflow-proof check as in the RAR 4 walk: the data size is compared with what lies
        // after the header.
        if (data > length - headerEnd) return {};
        at = headerEnd + data;
    }
    return files;
}

// The stored checksums of the archive's file entries, in the order the reader gives them.
std::vector<StoredChecksum> RarChecksums(const std::string& nativeArchive, int format) {
    // Opened separately from the reader, with close-on-exec ("e"). A file under 8 bytes, a
    // signature that does not fit the format libarchive chose, or any other format gives no
    // checksums, so nothing is compared.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(nativeArchive.c_str(), "rbe"),
                                                               &std::fclose);
    struct stat st {};
    if (!file || fstat(fileno(file.get()), &st) != 0 || st.st_size < 8) return {};
    const auto length = static_cast<uint64_t>(st.st_size);
    std::string signature;
    if (!ReadAt(file.get(), 0, 8, signature)) return {};
    // The RAR 4 test compares 7 bytes and the RAR 5 test all 8.
    if (format == ARCHIVE_FORMAT_RAR && signature.starts_with(std::string_view("Rar!\x1A\x07\x00", 7)))
        return Rar4Checksums(file.get(), length);
    if (format == ARCHIVE_FORMAT_RAR_V5 && signature == std::string_view("Rar!\x1A\x07\x01\x00", 8))
        return Rar5Checksums(file.get(), length);
    return {};
}

// The entry's name: as UTF-8 for the disk and as a program text for reports. Names stored
// without a character set are taken as ANSI text.
bool EntryName(archive_entry* e, std::string& utf8, std::string& text) {
    // The UTF-8 name is preferred; a raw name is taken as Windows-1252 and converted for the disk.
    // False only when the entry has no name at all.
    if (const char* u = archive_entry_pathname_utf8(e)) {
        utf8 = u;
        text = Utf8ToCp1252(utf8);
        return true;
    }
    if (const char* raw = archive_entry_pathname(e)) {
        text = raw;
        utf8 = Cp1252ToUtf8(text);
        return true;
    }
    return false;
}

// The parts of an entry name that stays inside the target folder; false when the entry must
// be refused. "." parts and empty parts are dropped.
bool SafeParts(archive_entry* e, const std::string& utf8Name, std::vector<std::string>& parts) {
    parts.clear();
    // Hard links, and anything but regular files and folders, are refused before the name is
    // looked at.
    if (archive_entry_hardlink(e) != nullptr) return false;
    const mode_t type = archive_entry_filetype(e);
    if (type != AE_IFREG && type != AE_IFDIR) return false;
    std::string name = utf8Name;
    // Backslashes count as separators, so "a\..\b" is caught just as "a/../b" is.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    // Absolute names, and names with a drive letter such as "C:x", are refused.
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    size_t start = 0;
    // The <= takes the last part too (after the final slash, or the whole name); e.g. "a//./b/"
    // gives the parts a and b.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return false;
        parts.push_back(part);
    }
    // A file needs at least one part. A folder whose name reduces to nothing (such as "./") passes
    // with no parts, and Extract skips it.
    return type == AE_IFDIR || !parts.empty();
}

// The name stored in the folder that equals `name` without regard to case (the exact one
// first); `name` itself when there is none.
std::string StoredName(int dirFd, const std::string& name) {
    struct stat st {};
    // An exact name that exists, even as a link or a file, wins without reading the folder.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    // The folder is read through a duplicate, since closedir closes the descriptor it was given
    // and the caller goes on using dirFd.
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return name;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        close(copy);
        return name;
    }
    // The duplicate shares its file offset with dirFd, so the listing is rewound to start from the
    // first entry.
    rewinddir(dir);
    const std::string wanted = Utf8ToCp1252(name);
    std::string found;
    while (const dirent* d = readdir(dir)) {
        const std::string_view n(d->d_name);
        if (n == "." || n == "..") continue;
        // Among several case-insensitive matches, the byte-wise smallest is taken, so the choice
        // does not depend on the order readdir gives.
        if (EqualsNoCase(Utf8ToCp1252(n), wanted) && (found.empty() || std::string(n) < found)) found = n;
    }
    closedir(dir);
    return found.empty() ? name : found;
}

enum class Outcome { Done, Skipped, Refused, Failed };

// Holds the reader and the options for one extraction. `error` is overwritten by each failure, and
// ExtractArchive copies only the first into the report.
struct Extractor {
    archive* a;
    const ExtractOptions& options;
    std::string error; // reason of the last Failed outcome

    // Opens (and with `create` makes) the subfolder `name` of `parent`. A symbolic link or a
    // file in the way refuses the entry.
    Outcome OpenFolder(int parent, const std::string& name, Fd& out) {
        const std::string stored = StoredName(parent, name);
        struct stat st {};
        // The name is checked without following links. A missing one is made, and EEXIST from a
        // folder made meanwhile is accepted.
        if (fstatat(parent, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return Outcome::Refused;
            if (!S_ISDIR(st.st_mode)) {
                error = "a file named '" + Utf8ToCp1252(stored) + "' is in the way of a folder";
                return Outcome::Failed;
            }
        } else if (mkdirat(parent, stored.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create the folder '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        // O_NOFOLLOW still catches a link put there between the check and the open: ELOOP or
        // ENOTDIR then refuses the entry rather than failing it.
        out = Fd(openat(parent, stored.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (out.Get() < 0) {
            if (errno == ELOOP || errno == ENOTDIR) return Outcome::Refused;
            error = "cannot open the folder '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    // Walks (and makes) the folders `parts[0 .. count - 1]` below `target`.
    Outcome OpenFolders(int target, const std::vector<std::string>& parts, size_t count, Fd& out) {
        // Starts from a duplicate of `target`, so `out` can be replaced and closed without closing
        // the caller's descriptor; with count 0 the duplicate itself is returned.
        out = Fd(fcntl(target, F_DUPFD_CLOEXEC, 0));
        if (out.Get() < 0) {
            error = std::string("cannot open the target folder: ") + std::strerror(errno);
            return Outcome::Failed;
        }
        for (size_t i = 0; i < count; ++i) {
            Fd next;
            const Outcome o = OpenFolder(out.Get(), parts[i], next);
            if (o != Outcome::Done) return o;
            // Each step opens relative to the previous folder's descriptor, so the path is never
            // resolved again from the top.
            out = std::move(next);
        }
        return Outcome::Done;
    }

    // Writes the entry's data beside its final name, then renames it over: a failed entry
    // never leaves a half-written file in place of an old one.
    Outcome WriteFile(int folder, const std::string& name, archive_entry* e, const StoredChecksum& expected) {
        const std::string stored = StoredName(folder, name);
        struct stat st {};
        if (fstatat(folder, stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return Outcome::Refused;
            if (S_ISDIR(st.st_mode)) {
                error = "a folder named '" + Utf8ToCp1252(stored) + "' is in the way";
                return Outcome::Failed;
            }
            // An existing file is skipped only when overwrite is off; links and folders are judged
            // first, whatever the option.
            if (!options.overwrite) return Outcome::Skipped;
        }
        std::string temp;
        Fd fd;
        // The temporary name holds the process id and an attempt number. With O_EXCL, a name
        // already taken gives EEXIST and the next number is tried, up to 100; any other error
        // stops at once.
        for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
            temp = "." + stored + ".part" + std::to_string(getpid()) + "_" + std::to_string(attempt);
            fd = Fd(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (fd.Get() < 0 && errno != EEXIST) break;
        }
        if (fd.Get() < 0) {
            error = "cannot create '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno);
            return Outcome::Failed;
        }
        // Closes and removes the temporary file, so a failure after it was created leaves the
        // folder as it was.
        auto fail = [&](const std::string& why) {
            fd.Reset();
            unlinkat(folder, temp.c_str(), 0);
            error = why;
            return Outcome::Failed;
        };
        uint32_t crc = 0;
        la_int64_t next = 0; // the checksum is taken over the data in order, without holes
        bool inOrder = true;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(a, &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            // A warning here is damaged data (a bad checksum, a short entry): the file is not good.
            if (r != ARCHIVE_OK) return fail("cannot read the data of the entry: " + ArchiveError(a));
            const char* bytes = static_cast<const char*>(block);
            if (expected.known && inOrder) {
                // Once a block does not start where the last one ended, checksum tracking stops
                // and the final comparison is skipped.
                inOrder = offset == next;
                crc = UpdateCrc32(crc, static_cast<const unsigned char*>(block), size);
                next = offset + static_cast<la_int64_t>(size);
            }
            while (size > 0) {
                // pwrite at the block's offset puts sparse blocks where they belong. A short write
                // goes on with the rest, and EINTR retries.
                const ssize_t n = pwrite(fd.Get(), bytes, size, static_cast<off_t>(offset));
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return fail("cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(errno));
                }
                bytes += n;
                size -= static_cast<size_t>(n);
                offset += n;
            }
        }
        if (expected.known && inOrder && crc != expected.crc)
            return fail("the data of the entry is damaged (its checksum does not match)");
        // Only the owner's execute bit of the entry decides between 0755 and 0644, so no other
        // mode bits from the archive reach the disk.
        const mode_t perm = (archive_entry_perm(e) & S_IXUSR) ? 0755 : 0644;
        if (fchmod(fd.Get(), perm) != 0)
            return fail("cannot set the permissions of '" + Utf8ToCp1252(stored) + "'");
        if (archive_entry_mtime_is_set(e)) {
            timespec times[2];
            times[0].tv_sec = archive_entry_mtime(e);
            times[0].tv_nsec = archive_entry_mtime_nsec(e);
            times[1] = times[0];
            // A time that cannot be set does not fail the entry.
            futimens(fd.Get(), times);
        }
        // close is checked because a write error may show only there. The descriptor is released
        // first so that Fd does not close it again.
        if (close(fd.Release()) != 0) {
            const int err = errno;
            unlinkat(folder, temp.c_str(), 0);
            error = "cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(err);
            return Outcome::Failed;
        }
        // The rename puts the new file in place in one step; until then any old file stays whole.
        if (renameat(folder, temp.c_str(), folder, stored.c_str()) != 0) {
            const int err = errno;
            unlinkat(folder, temp.c_str(), 0);
            error = "cannot write '" + Utf8ToCp1252(stored) + "': " + std::strerror(err);
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    Outcome Extract(int target, archive_entry* e, const std::vector<std::string>& parts,
                    const StoredChecksum& expected) {
        // A folder entry only makes its folders, and only when folders are kept. Without
        // keepFolders, every file goes straight into the target under its last part.
        const bool isFolder = archive_entry_filetype(e) == AE_IFDIR;
        if (isFolder) {
            if (!options.keepFolders || parts.empty()) return Outcome::Skipped;
            Fd folder;
            return OpenFolders(target, parts, parts.size(), folder);
        }
        Fd folder;
        // SafeParts gives a file at least one part, so parts.size() - 1 and parts.back() are valid
        // here.
        const Outcome o = OpenFolders(target, parts, options.keepFolders ? parts.size() - 1 : 0, folder);
        if (o != Outcome::Done) return o;
        return WriteFile(folder.Get(), parts.back(), e, expected);
    }
};

bool ListEntries(archive* a, std::vector<ArchiveEntry>& entries, std::string& error) {
    archive_entry* e = nullptr;
    std::string utf8;
    std::vector<std::string> parts;
    for (;;) {
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) return true;
        // Headers that come with ARCHIVE_WARN are kept; only results worse than a warning end the
        // listing.
        if (r < ARCHIVE_WARN) {
            error = ArchiveError(a);
            return false;
        }
        ArchiveEntry entry;
        if (!EntryName(e, utf8, entry.name)) {
            entry.refused = true;
        } else {
            // The same name and type checks as extraction.
            entry.refused = !SafeParts(e, utf8, parts);
        }
        entry.isFolder = archive_entry_filetype(e) == AE_IFDIR;
        // An unset or negative size is listed as 0.
        entry.size = archive_entry_size_is_set(e) && archive_entry_size(e) > 0
                         ? static_cast<uint64_t>(archive_entry_size(e))
                         : 0;
        entries.push_back(std::move(entry));
    }
}

} // namespace

bool ExtractArchive(std::string_view archivePath, std::string_view targetFolder,
                    const ExtractOptions& options, ExtractReport& report) {
    // The report is cleared first, so it holds only this call's results.
    report = ExtractReport{};
    // The target is opened once, and every path below it is resolved relative to this descriptor.
    const Fd target(open(NativePath(targetFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.Get() < 0) {
        report.error = "Cannot open the folder '" + std::string(targetFolder) + "': " + std::strerror(errno);
        return false;
    }
    ArchivePtr a = NewReader();
    if (!a) {
        report.error = "Cannot read archives: out of memory";
        return false;
    }
    const std::string native = NativePath(archivePath);
    if (archive_read_open_filename(a.get(), native.c_str(), 64 * 1024) != ARCHIVE_OK) {
        report.error = "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
        return false;
    }
    Extractor extractor{a.get(), options, {}};
    archive_entry* e = nullptr;
    std::string utf8;
    std::string text;
    std::vector<std::string> parts;
    std::vector<StoredChecksum> checksums;
    for (size_t index = 0;; ++index) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF) break;
        // The checksums are read after the first header, once archive_format tells RAR 4 from RAR
        // 5; for any other format the list is empty.
        if (index == 0) checksums = RarChecksums(native, archive_format(a.get()));
        // A header error after earlier failures keeps the first failure's message in the report.
        if (r < ARCHIVE_WARN) {
            if (report.error.empty()) {
                report.error =
                    "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
            }
            return false;
        }
        if (!EntryName(e, utf8, text) || !SafeParts(e, utf8, parts)) {
            report.refused.push_back(text);
            continue;
        }
        StoredChecksum expected;
        // A stored checksum is used only when its unpacked size equals the entry's size, so a
        // header walk out of step with the reader checks nothing rather than the wrong file.
        if (index < checksums.size() && archive_entry_size_is_set(e) &&
            static_cast<uint64_t>(archive_entry_size(e)) == checksums[index].size)
            expected = checksums[index];
        switch (extractor.Extract(target.Get(), e, parts, expected)) {
        case Outcome::Done:
            report.extracted.push_back(text);
            break;
        case Outcome::Skipped:
            report.skipped.push_back(text);
            break;
        case Outcome::Refused:
            report.refused.push_back(text);
            break;
        // A failed entry stops nothing: the loop goes on, and the first failure is the one
        // reported.
        case Outcome::Failed:
            if (report.error.empty()) {
                report.error = "Cannot extract '" + text + "' from '" + std::string(archivePath) +
                               "': " + extractor.error;
            }
            break;
        }
    }
    // Refusals make the call fail even when every other entry was written, unless a failure has
    // already given the error.
    if (!report.refused.empty() && report.error.empty()) {
        report.error = "Entries of '" + std::string(archivePath) + "' that would land outside '" +
                       std::string(targetFolder) + "' were refused";
    }
    // True only when nothing failed and nothing was refused; skipped entries do not count against
    // it.
    return report.error.empty();
}

bool ListArchive(std::string_view archivePath, std::vector<ArchiveEntry>& entries, std::string& error) {
    // Both listings clear their outputs first and share ListEntries once the reader is open.
    entries.clear();
    error.clear();
    ArchivePtr a = NewReader();
    if (!a) {
        error = "out of memory";
        return false;
    }
    const std::string native = NativePath(archivePath);
    if (archive_read_open_filename(a.get(), native.c_str(), 64 * 1024) != ARCHIVE_OK) {
        error = "Cannot read the archive '" + std::string(archivePath) + "': " + ArchiveError(a.get());
        return false;
    }
    return ListEntries(a.get(), entries, error);
}

bool ListArchiveBytes(std::string_view bytes, std::vector<ArchiveEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    ArchivePtr a = NewReader();
    if (!a) {
        error = "out of memory";
        return false;
    }
    // The bytes are read in place, so they must stay valid until the listing returns.
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        error = ArchiveError(a.get());
        return false;
    }
    return ListEntries(a.get(), entries, error);
}

} // namespace platform
