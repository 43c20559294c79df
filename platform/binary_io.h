#pragma once
// Little-endian records read and written field by field. The reader is bounds-checked: a read
// past the end fails (returns false, sets the sticky `failed` flag) and reads nothing.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class BinaryReader {
  public:
    explicit BinaryReader(std::string_view data, size_t position = 0) : data_(data), pos_(position) {}
    // The reader only views its bytes: a temporary string would leave it dangling.
    explicit BinaryReader(std::string&&, size_t = 0) = delete;

    size_t Position() const { return pos_; }
    size_t Size() const { return data_.size(); }
    size_t Remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool Failed() const { return failed_; }
    bool Seek(size_t position);
    bool Skip(size_t count);

    // The small reads are defined here so that record readers compile to plain loads.
    [[gnu::always_inline]] bool U8(uint8_t& v) {
        const char* p = nullptr;
        if (!Take(1, p)) return false;
        v = static_cast<uint8_t>(p[0]);
        return true;
    }
    [[gnu::always_inline]] bool U16(uint16_t& v) {
        const char* p = nullptr;
        if (!Take(2, p)) return false;
        v = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
        return true;
    }
    [[gnu::always_inline]] bool I16(int16_t& v) {
        uint16_t u = 0;
        if (!U16(u)) return false;
        v = static_cast<int16_t>(u);
        return true;
    }
    [[gnu::always_inline]] bool U32(uint32_t& v) {
        const char* p = nullptr;
        if (!Take(4, p)) return false;
        v = static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
            (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
            (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
            (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
        return true;
    }
    [[gnu::always_inline]] bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float& v);
    bool F64(double& v);
    bool Bytes(size_t count, std::string& out);
    // A Boolean word of the files: -1 true, 0 false (any non-zero is true).
    bool Bool16(bool& v);
    // A fixed-length text field, as stored (trimming is the caller's business).
    bool Fixed(size_t length, std::string& out) { return Bytes(length, out); }
    // A 32-bit signed length followed by that many bytes; a length of 0 or less is "".
    // A length larger than what remains fails without reading.
    bool LongString(std::string& out);

  private:
    [[gnu::always_inline]] bool Take(size_t count, const char*& p) {
        if (failed_ || count > Remaining()) {
            failed_ = true;
            return false;
        }
        p = data_.data() + pos_;
        pos_ += count;
        return true;
    }
    std::string_view data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class BinaryWriter {
  public:
    const std::string& Data() const { return data_; }
    std::string&& Take() { return std::move(data_); }
    size_t Size() const { return data_.size(); }
    // Room for `total` bytes in all, so that large records are appended without regrowing.
    void Reserve(size_t total) { data_.reserve(total); }

    void U8(uint8_t v) { data_ += static_cast<char>(v); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    void F64(double v);
    void Bytes(std::string_view bytes) { data_.append(bytes); }
    void Bool16(bool v) { I16(v ? -1 : 0); }
    // Writes exactly `length` bytes: the text cut or padded with `pad`.
    void Fixed(std::string_view text, size_t length, char pad = ' ');
    void LongString(std::string_view text);
    // Overwrites bytes at an absolute offset inside what was written.
    bool PatchU16(size_t offset, uint16_t v);
    bool PatchU32(size_t offset, uint32_t v);

  private:
    std::string data_;
};

// Loose helpers on a byte buffer, bounds-checked (false when out of range).
bool ReadU16At(std::string_view data, size_t offset, uint16_t& v);
bool ReadU32At(std::string_view data, size_t offset, uint32_t& v);
void PutU16At(std::string& data, size_t offset, uint16_t v); // grows the buffer when needed
void PutU32At(std::string& data, size_t offset, uint32_t v);

} // namespace platform
