#include "tests/support/test_archives.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace testing_support {

namespace {

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A block: its 16-bit CRC (low half of the CRC-32 of everything after it), then `body`.
std::string Block(const std::string& body) {
    std::string block;
    Put16(block, Crc32(body) & 0xFFFF);
    return block + body;
}

std::string WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream stream(path, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + path);
    return path;
}

} // namespace

namespace {

void AddZipEntries(archive* a, const std::vector<ArchiveEntry>& entries) {
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.type == kArchiveFolder ? 0755 : 0644);
        archive_entry_set_mtime(entry, 1000000000, 0);
        if (e.type == kArchiveSymlink) archive_entry_set_symlink(entry, e.link.c_str());
        const bool file = e.type == 0100000;
        archive_entry_set_size(entry, file ? static_cast<la_int64_t>(e.data.size()) : 0);
        if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error("cannot add " + e.name);
        if (file) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

std::string WriteZip(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    AddZipEntries(a, entries);
    return path;
}

std::string ZipBytes(const std::vector<ArchiveEntry>& entries) {
    size_t room = 4096;
    for (const ArchiveEntry& e : entries) room += 2 * (e.name.size() + e.data.size()) + 256;
    std::string out(room, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error("cannot write a zip in memory");
    AddZipEntries(a, entries);
    out.resize(used);
    return out;
}

std::string WriteStoredRar4(const std::string& path, const std::vector<ArchiveEntry>& files) {
    std::string out = std::string("Rar!\x1A\x07\x00", 7);
    std::string main;
    main += '\x73';  // archive header
    Put16(main, 0);  // flags
    Put16(main, 13); // header size
    Put16(main, 0);  // reserved
    Put32(main, 0);  // reserved
    out += Block(main);
    for (const ArchiveEntry& file : files) {
        std::string head;
        head += '\x74';      // file header
        Put16(head, 0x8000); // the data size follows
        Put16(head, static_cast<uint32_t>(32 + file.name.size()));
        Put32(head, static_cast<uint32_t>(file.data.size())); // packed size
        Put32(head, static_cast<uint32_t>(file.data.size())); // unpacked size
        head += '\x02';                                       // written on Windows
        Put32(head, Crc32(file.data));
        Put32(head, 0x50210000); // 1 January 2020, midnight
        head += '\x14';          // version 2.0 unpacks it
        head += '\x30';          // stored
        Put16(head, static_cast<uint32_t>(file.name.size()));
        Put32(head, 0x20); // archive attribute
        head += file.name;
        out += Block(head) + file.data;
    }
    std::string end;
    end += '\x7B';
    Put16(end, 0x4000);
    Put16(end, 7);
    out += Block(end);
    return WriteBytes(path, out);
}

namespace {

// A RAR 5 number: seven bits a byte, the lowest first, the top bit set while more follow.
void PutVint(std::string& out, uint64_t v) {
    do {
        const uint8_t low = v & 0x7F;
        v >>= 7;
        out += static_cast<char>(v != 0 ? (low | 0x80) : low);
    } while (v != 0);
}

// A RAR 5 header: the CRC-32 of all that follows it, the size of `fields`, then `fields`
// (type, flags and the type's own fields).
std::string Rar5Header(const std::string& fields) {
    std::string sized;
    PutVint(sized, fields.size());
    sized += fields;
    std::string header;
    Put32(header, Crc32(sized));
    return header + sized;
}

} // namespace

std::string WriteStoredRar5(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    std::string out = std::string("Rar!\x1A\x07\x01\x00", 8);
    std::string main;
    PutVint(main, 1); // main archive header
    PutVint(main, 0); // no extra area, no data
    PutVint(main, 0); // not a volume, not solid
    out += Rar5Header(main);
    for (const ArchiveEntry& entry : entries) {
        const bool folder = entry.type == kArchiveFolder;
        if (!folder && entry.type != 0100000)
            throw std::runtime_error("only files and folders: " + entry.name);
        const std::string data = folder ? std::string() : entry.data;
        std::string head;
        PutVint(head, 2); // file header
        PutVint(head, 2); // a data area follows, empty for a folder
        PutVint(head, data.size());
        PutVint(head, folder ? 0x3 : 0x6);   // folder and time / time and CRC-32
        PutVint(head, data.size());          // unpacked size
        PutVint(head, folder ? 0x10 : 0x20); // Windows attributes: folder / archive
        Put32(head, 1577836800);             // 1 January 2020, midnight (Unix time)
        if (!folder) Put32(head, Crc32(data));
        PutVint(head, 0); // version 0, stored, smallest dictionary
        PutVint(head, 0); // written on Windows
        PutVint(head, entry.name.size());
        head += entry.name;
        out += Rar5Header(head) + data;
    }
    std::string end;
    PutVint(end, 5); // end of archive
    PutVint(end, 0);
    PutVint(end, 0); // the last volume
    out += Rar5Header(end);
    return WriteBytes(path, out);
}

} // namespace testing_support
