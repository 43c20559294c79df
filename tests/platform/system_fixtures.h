#pragma once
// Small files and settings that the system-query tests make for themselves: a minimal
// Windows executable with a version resource, and environment variables set for one test.
#include "platform/binary_io.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// Sets (or, with nullptr, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Offsets inside the file that MinimalPe writes, for tests that damage it.
struct PeLayout {
    static constexpr size_t kPeHeader = 0x40;
    static constexpr size_t kCoff = kPeHeader + 4;
    static constexpr size_t kOptional = kCoff + 20;
    static constexpr size_t kRawStart = 0x200;      // the .rsrc section's data in the file
    static constexpr uint32_t kSectionRva = 0x1000; // ... and in memory
    // Inside the resource section:
    static constexpr size_t kTypeDir = 0x00; // two types: 24 (a manifest), then 16
    static constexpr size_t kNameDir = 0x20; // for type 16
    static constexpr size_t kLangDir = 0x38; // for name 1
    static constexpr size_t kDataEntry = 0x50;
    static constexpr size_t kBlock = 0x60;
    size_t sectionTable = 0; // file offset of the section table
    size_t optionalSize = 0;
};

// A Windows executable (PE32, or PE32+ with `plus`) with one ".rsrc" section whose resources
// hold `versionBlock` as the version resource. The file ends where the block ends.
inline std::string MinimalPe(std::string_view versionBlock, bool plus = false, PeLayout* layout = nullptr) {
    PeLayout l;
    l.optionalSize = plus ? 240 : 224;
    l.sectionTable = PeLayout::kOptional + l.optionalSize;
    if (layout) *layout = l;

    std::string f(PeLayout::kRawStart, '\0');
    platform::PutU16At(f, 0, 0x5A4D); // "MZ"
    platform::PutU32At(f, 0x3C, PeLayout::kPeHeader);
    platform::PutU32At(f, PeLayout::kPeHeader, 0x00004550); // "PE\0\0"
    platform::PutU16At(f, PeLayout::kCoff, plus ? 0x8664 : 0x14C);
    platform::PutU16At(f, PeLayout::kCoff + 2, 1); // one section
    platform::PutU16At(f, PeLayout::kCoff + 16, static_cast<uint16_t>(l.optionalSize));
    platform::PutU16At(f, PeLayout::kOptional, plus ? 0x20B : 0x10B);
    const size_t directories = PeLayout::kOptional + (plus ? 112 : 96);
    platform::PutU32At(f, directories - 4, 16); // number of data directories

    const uint32_t rawSize = static_cast<uint32_t>(PeLayout::kBlock + versionBlock.size());
    platform::PutU32At(f, directories + 2 * 8, PeLayout::kSectionRva); // resources
    platform::PutU32At(f, directories + 2 * 8 + 4, rawSize);

    f.replace(l.sectionTable, 6, ".rsrc\0", 6);
    platform::PutU32At(f, l.sectionTable + 8, rawSize);
    platform::PutU32At(f, l.sectionTable + 12, PeLayout::kSectionRva);
    platform::PutU32At(f, l.sectionTable + 16, rawSize);
    platform::PutU32At(f, l.sectionTable + 20, PeLayout::kRawStart);

    std::string r(PeLayout::kBlock, '\0');
    auto directory = [&](size_t at, uint16_t ids) { platform::PutU16At(r, at + 14, ids); };
    auto entry = [&](size_t at, uint32_t id, uint32_t target) {
        platform::PutU32At(r, at, id);
        platform::PutU32At(r, at + 4, target);
    };
    directory(PeLayout::kTypeDir, 2);
    entry(PeLayout::kTypeDir + 16, 24, 0x80000000u | 0x7FF0); // a type the reader must pass by
    entry(PeLayout::kTypeDir + 24, 16, 0x80000000u | PeLayout::kNameDir);
    directory(PeLayout::kNameDir, 1);
    entry(PeLayout::kNameDir + 16, 1, 0x80000000u | PeLayout::kLangDir);
    directory(PeLayout::kLangDir, 1);
    entry(PeLayout::kLangDir + 16, 0x409, PeLayout::kDataEntry);
    platform::PutU32At(r, PeLayout::kDataEntry, PeLayout::kSectionRva + PeLayout::kBlock);
    platform::PutU32At(r, PeLayout::kDataEntry + 4, static_cast<uint32_t>(versionBlock.size()));
    r.append(versionBlock);
    return f + r;
}

} // namespace testing_support
