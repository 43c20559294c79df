/*
 * Implements the out-of-line reads and writes of the little-endian reader and writer. Every reader
 * step goes through Take, which checks the bounds and sets the sticky failure, while the writer
 * only appends to its string. The loose helpers at the end make a fresh reader for bounds-checked
 * reads and patch bytes in place for writes, growing the buffer when needed.
 */
#include "platform/binary_io.h"

#include <cstring>

namespace platform {

// Seeking to exactly Size() is allowed and leaves nothing to read; a position beyond it fails and
// sets the sticky flag, and a successful seek does not clear an earlier failure.
bool BinaryReader::Seek(size_t position) {
    if (position > data_.size()) {
        failed_ = true;
        return false;
    }
    pos_ = position;
    return true;
}

bool BinaryReader::Skip(size_t count) {
    const char* p = nullptr;
    return Take(count, p);
}

bool BinaryReader::F32(float& v) {
    uint32_t u = 0;
    if (!U32(u)) return false;
    std::memcpy(&v, &u, sizeof v);
    return true;
}

bool BinaryReader::F64(double& v) {
    uint32_t lo = 0, hi = 0;
    // Both halves are checked up front, so with 6 bytes left nothing is consumed, not just the low
    // word; the low word comes first.
    if (Remaining() < 8) {
        failed_ = true;
        return false;
    }
    U32(lo);
    U32(hi);
    const uint64_t u = (static_cast<uint64_t>(hi) << 32) | lo;
    std::memcpy(&v, &u, sizeof v);
    return true;
}

bool BinaryReader::Bytes(size_t count, std::string& out) {
    const char* p = nullptr;
    if (!Take(count, p)) return false;
    out.assign(p, count);
    return true;
}

bool BinaryReader::Bool16(bool& v) {
    uint16_t u = 0;
    if (!U16(u)) return false;
    v = u != 0;
    return true;
}

bool BinaryReader::LongString(std::string& out) {
    int32_t n = 0;
    if (!I32(n)) return false;
    // A negative length such as -1 reads as an empty string and consumes only its four length
    // bytes.
    if (n <= 0) {
        out.clear();
        return true;
    }
    return Bytes(static_cast<size_t>(n), out);
}

void BinaryWriter::U16(uint16_t v) {
    data_ += static_cast<char>(v & 0xFF);
    data_ += static_cast<char>(v >> 8);
}

void BinaryWriter::U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) data_ += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void BinaryWriter::F32(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    U32(u);
}

void BinaryWriter::F64(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
}

void BinaryWriter::Fixed(std::string_view text, size_t length, char pad) {
    // With length 4, "abcdef" is written as "abcd", and "ab" as "ab" followed by two pad bytes.
    if (text.size() >= length) {
        data_.append(text.substr(0, length));
    } else {
        data_.append(text);
        data_.append(length - text.size(), pad);
    }
}

void BinaryWriter::LongString(std::string_view text) {
    I32(static_cast<int32_t>(text.size()));
    data_.append(text);
}

bool BinaryWriter::PatchU16(size_t offset, uint16_t v) {
    if (offset + 2 > data_.size()) return false;
    PutU16At(data_, offset, v);
    return true;
}

bool BinaryWriter::PatchU32(size_t offset, uint32_t v) {
    if (offset + 4 > data_.size()) return false;
    PutU32At(data_, offset, v);
    return true;
}

bool ReadU16At(std::string_view data, size_t offset, uint16_t& v) {
    BinaryReader r(data);
    return r.Seek(offset) && r.U16(v);
}

bool ReadU32At(std::string_view data, size_t offset, uint32_t& v) {
    BinaryReader r(data);
    return r.Seek(offset) && r.U32(v);
}

void PutU16At(std::string& data, size_t offset, uint16_t v) {
    if (data.size() < offset + 2) data.resize(offset + 2, '\0');
    data[offset] = static_cast<char>(v & 0xFF);
    data[offset + 1] = static_cast<char>(v >> 8);
}

void PutU32At(std::string& data, size_t offset, uint32_t v) {
    if (data.size() < offset + 4) data.resize(offset + 4, '\0');
    for (int k = 0; k < 4; ++k) data[offset + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

} // namespace platform
