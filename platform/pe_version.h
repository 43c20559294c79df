#pragma once
// The version block of an executable file: the raw bytes of the VS_VERSIONINFO resource of a
// Windows executable or library (PE32 or PE32+), or, for one of our own Linux (ELF64)
// programs, the bytes of its ".suite_version" section, which holds a block of the same shape
// made at build time (MakeVersionBlock below). Callers search the block for "FileVersion" and
// "ProductVersion" the same way for both.
//
// Every offset, count and size read from the file is checked against the file before it is
// used; a damaged or foreign file simply has no version block.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The name of the section that carries our own programs' version block.
inline constexpr std::string_view kVersionSectionName = ".suite_version";

// A version block holds at most 64 KiB (its length is a 16-bit word); more is never read.
inline constexpr size_t kMaxVersionBlockSize = 65536;

// The version block of a file (program path text). False when the file cannot be read or has
// no version block.
bool ReadVersionBlock(std::string_view path, std::string& block);

// The same over the bytes of a whole file held in memory.
bool FindVersionBlock(std::string_view fileBytes, std::string& block);

// ---------------------------------------------------------------------------------------
// Building a block: a VS_VERSIONINFO with its fixed part and one string table (US English,
// Unicode) holding "FileVersion" and "ProductVersion", both `version`, all texts stored as
// 16-bit characters. Usable at compile time, so a program can carry its block as constant
// data: MakeVersionBlock<VersionBlockSize(v)>(v).
namespace version_block_detail {

struct SizeSink {
    size_t pos = 0;
    constexpr void Put(uint8_t) { ++pos; }
    constexpr void Patch(size_t, uint16_t) {}
};

template <size_t N> struct ArraySink {
    std::array<unsigned char, N> bytes{};
    size_t pos = 0;
    constexpr void Put(uint8_t b) {
        if (pos < N) bytes[pos] = b;
        ++pos;
    }
    constexpr void Patch(size_t at, uint16_t v) {
        if (at + 1 < N) {
            bytes[at] = static_cast<unsigned char>(v & 0xFF);
            bytes[at + 1] = static_cast<unsigned char>(v >> 8);
        }
    }
};

template <class Sink> constexpr void PutU16(Sink& s, uint16_t v) {
    s.Put(static_cast<uint8_t>(v & 0xFF));
    s.Put(static_cast<uint8_t>(v >> 8));
}
template <class Sink> constexpr void PutU32(Sink& s, uint32_t v) {
    PutU16(s, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(s, static_cast<uint16_t>(v >> 16));
}
// An ASCII text as 16-bit characters with its terminating NUL.
template <class Sink> constexpr void PutWide(Sink& s, std::string_view text) {
    for (char c : text) PutU16(s, static_cast<uint8_t>(c));
    PutU16(s, 0);
}
template <class Sink> constexpr void Align4(Sink& s) {
    while (s.pos % 4 != 0) s.Put(0);
}

// The four numbers of a dotted version text; missing or non-numeric parts are 0.
constexpr std::array<uint16_t, 4> VersionNumbers(std::string_view version) {
    std::array<uint16_t, 4> n{};
    size_t part = 0;
    uint32_t value = 0;
    for (size_t i = 0; i <= version.size() && part < 4; ++i) {
        if (i == version.size() || version[i] == '.') {
            n[part++] = static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
            value = 0;
        } else if (version[i] >= '0' && version[i] <= '9' && value <= 0xFFFF) {
            value = value * 10 + static_cast<uint32_t>(version[i] - '0');
        }
    }
    return n;
}

// One node header (length patched later, value length, type) and its key; returns the
// node's start.
template <class Sink>
constexpr size_t BeginNode(Sink& s, uint16_t valueLength, uint16_t type, std::string_view key) {
    Align4(s);
    const size_t start = s.pos;
    PutU16(s, 0);
    PutU16(s, valueLength);
    PutU16(s, type);
    PutWide(s, key);
    Align4(s);
    return start;
}
template <class Sink> constexpr void EndNode(Sink& s, size_t start) {
    s.Patch(start, static_cast<uint16_t>(s.pos - start));
}

template <class Sink> constexpr void EmitVersionBlock(Sink& s, std::string_view version) {
    const auto n = VersionNumbers(version);
    const uint32_t ms = (uint32_t{n[0]} << 16) | n[1];
    const uint32_t ls = (uint32_t{n[2]} << 16) | n[3];

    const size_t root = BeginNode(s, 52, 0, "VS_VERSION_INFO");
    PutU32(s, 0xFEEF04BD); // fixed part: signature, structure version
    PutU32(s, 0x00010000);
    PutU32(s, ms); // file version
    PutU32(s, ls);
    PutU32(s, ms); // product version
    PutU32(s, ls);
    PutU32(s, 0x3F); // flags mask, flags
    PutU32(s, 0);
    PutU32(s, 0x00040004); // 32-bit Windows NT
    PutU32(s, 1);          // an application
    PutU32(s, 0);
    PutU32(s, 0); // date
    PutU32(s, 0);

    const size_t fileInfo = BeginNode(s, 0, 1, "StringFileInfo");
    const size_t table = BeginNode(s, 0, 1, "040904B0");
    for (std::string_view key : {std::string_view("FileVersion"), std::string_view("ProductVersion")}) {
        const size_t entry = BeginNode(s, static_cast<uint16_t>(version.size() + 1), 1, key);
        PutWide(s, version);
        EndNode(s, entry);
    }
    EndNode(s, table);
    EndNode(s, fileInfo);
    EndNode(s, root);
}

} // namespace version_block_detail

constexpr size_t VersionBlockSize(std::string_view version) {
    version_block_detail::SizeSink s;
    version_block_detail::EmitVersionBlock(s, version);
    return s.pos;
}

template <size_t N> constexpr std::array<unsigned char, N> MakeVersionBlock(std::string_view version) {
    version_block_detail::ArraySink<N> s;
    version_block_detail::EmitVersionBlock(s, version);
    return s.bytes;
}

} // namespace platform
