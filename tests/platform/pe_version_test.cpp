/*
 * Tests how a version block is found in a program file. FindVersionBlock gets PE32 and PE32+
 * images from MinimalPe and a small 64-bit ELF image built here. Each damage then runs on a fresh
 * copy of a good image, and so does each cut to a shorter length, and every one of them must give
 * no block. ReadVersionBlock adds reading from a path, and MakeVersionBlock builds a block at
 * compile time whose fixed fields are read back.
 */
#include "platform/pe_version.h"

#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>

using namespace platform;
using testing_support::MinimalPe;
using testing_support::PeLayout;
using testing_support::TempDir;

using namespace std::string_literals;

namespace {

// The s literal keeps the embedded zero bytes as part of the string.
const std::string kBlock = "\x34\x00VS_VERSION_INFO-like bytes\x00\x01\x02 end\0\0\0"s;

// Resource-section offsets as file offsets.
constexpr size_t Rsrc(size_t offset) {
    // Resource offsets in PeLayout count from the start of the resource section, so the section's
    // raw start is added to get a file offset.
    return PeLayout::kRawStart + offset;
}

void PutU64At(std::string& data, size_t offset, uint64_t v) {
    // The low word goes first, which matches the little-endian order of the image.
    PutU32At(data, offset, static_cast<uint32_t>(v));
    PutU32At(data, offset + 4, static_cast<uint32_t>(v >> 32));
}

// A 64-bit ELF file with sections: none, .suite_version (the block), .shstrtab.
std::string MinimalElf(std::string_view block) {
    // The explicit length of 26 keeps the inner zeros. ".suite_version" starts at offset 1 and
    // ".shstrtab" at offset 16.
    const std::string names("\0.suite_version\0.shstrtab\0", 26);
    std::string f(64, '\0');
    f.replace(0, 4,
              "\x7F"
              "ELF");
    // These are bytes 4 to 6 of e_ident: the class, the byte order and the ident version.
    f[4] = 2; // 64-bit
    f[5] = 1; // little-endian
    f[6] = 1;
    // The block starts right after the 64-byte header, at offset 64, which is where the section
    // below points.
    f.append(block);
    const size_t namesAt = f.size();
    f.append(names);
    const size_t table = f.size();
    // Three section headers of 64 bytes each: entry 0 stays all zero as the null section.
    f.append(3 * 64, '\0');
    // e_shoff at 0x28, then e_shentsize, e_shnum and e_shstrndx at 0x3A, 0x3C and 0x3E.
    PutU64At(f, 0x28, table);
    PutU16At(f, 0x3A, 64);
    PutU16At(f, 0x3C, 3);
    PutU16At(f, 0x3E, 2);
    // Each header holds sh_name at +0, sh_type at +4, sh_offset at +24 and sh_size at +32. Type 1
    // holds program bytes, and type 3 is a string table.
    PutU32At(f, table + 64, 1); // .suite_version
    PutU32At(f, table + 64 + 4, 1);
    PutU64At(f, table + 64 + 24, 64);
    PutU64At(f, table + 64 + 32, block.size());
    PutU32At(f, table + 128, 16); // .shstrtab
    PutU32At(f, table + 128 + 4, 3);
    PutU64At(f, table + 128 + 24, namesAt);
    PutU64At(f, table + 128 + 32, names.size());
    return f;
}

// One way to damage a good image: a name for the failure message, and an edit made on a copy.
struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
};

} // namespace

TEST(PeVersion, ReadsTheVersionResourceOfPe32AndPe32Plus) {
    for (bool plus : {false, true}) {
        std::string block;
        ASSERT_TRUE(FindVersionBlock(MinimalPe(kBlock, plus), block)) << "plus=" << plus;
        EXPECT_EQ(block, kBlock);
    }
    TempDir t;
    const std::string path = t.Write("Tool.DLL", MinimalPe(kBlock));
    std::string block;
    ASSERT_TRUE(ReadVersionBlock(path, block));
    EXPECT_EQ(block, kBlock);
}

// A block of 70000 bytes is not refused: it is cut to the first kMaxVersionBlockSize bytes.
TEST(PeVersion, ABlockLongerThan64KiBIsCut) {
    std::string big(70000, 'x');
    std::string block;
    ASSERT_TRUE(FindVersionBlock(MinimalPe(big), block));
    EXPECT_EQ(block, big.substr(0, kMaxVersionBlockSize));
}

TEST(PeVersion, DamagedFilesHaveNoBlock) {
    PeLayout l;
    const std::string good = MinimalPe(kBlock, false, &l);
    // In a PE32 optional header the data directories start at offset 96, and their count sits in
    // the four bytes before them. The resource entry is at +16.
    const size_t dirs = PeLayout::kOptional + 96;
    const size_t sec = l.sectionTable;
    const std::vector<Damage> cases = {
        {"not MZ", [](std::string& f) { PutU16At(f, 0, 0x5A4E); }},
        {"PE header beyond the file", [](std::string& f) { PutU32At(f, 0x3C, 0xFFFFFFF0u); }},
        {"bad PE signature", [](std::string& f) { PutU32At(f, PeLayout::kPeHeader, 0x00014550); }},
        {"unknown optional header", [](std::string& f) { PutU16At(f, PeLayout::kOptional, 0x107); }},
        {"optional header too short", [](std::string& f) { PutU16At(f, PeLayout::kCoff + 16, 100); }},
        {"only two data directories", [&](std::string& f) { PutU32At(f, dirs - 4, 2); }},
        {"no resource directory", [&](std::string& f) { PutU32At(f, dirs + 16, 0); }},
        {"resources outside every section", [&](std::string& f) { PutU32At(f, dirs + 16, 0x5000); }},
        {"no sections", [](std::string& f) { PutU16At(f, PeLayout::kCoff + 2, 0); }},
        {"section table beyond the file", [](std::string& f) { PutU16At(f, PeLayout::kCoff + 2, 0xFFFF); }},
        {"section data beyond the file", [&](std::string& f) { PutU32At(f, sec + 20, 0xFFFFFF00u); }},
        {"huge entry counts",
         [](std::string& f) {
             // Both entry counts of the type directory become 0xFFFF, which is far more than the
             // section can hold.
             PutU16At(f, Rsrc(PeLayout::kTypeDir + 12), 0xFFFF);
             PutU16At(f, Rsrc(PeLayout::kTypeDir + 14), 0xFFFF);
         }},
        {"no version type", [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kTypeDir + 24), 17); }},
        {"version type is no directory",
         [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kTypeDir + 28), PeLayout::kNameDir); }},
        {"directory offset beyond 31 bits",
         [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kTypeDir + 28), 0xFFFFFFFFu); }},
        {"name directory points at itself",
         [](std::string& f) {
             // The high bit marks a subdirectory, so this entry names its own directory, and
             // following it without a limit would never end.
             PutU32At(f, Rsrc(PeLayout::kNameDir + 20), 0x80000000u | PeLayout::kNameDir);
         }},
        {"language directory points at itself",
         [](std::string& f) {
             PutU32At(f, Rsrc(PeLayout::kLangDir + 20), 0x80000000u | PeLayout::kLangDir);
         }},
        {"empty language directory", [](std::string& f) { PutU16At(f, Rsrc(PeLayout::kLangDir + 14), 0); }},
        {"data past the section",
         [&](std::string& f) { PutU32At(f, Rsrc(PeLayout::kDataEntry + 4), uint32_t(kBlock.size() + 1)); }},
        {"huge data size", [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kDataEntry + 4), 0xFFFFFFFFu); }},
        {"data address wraps around",
         [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kDataEntry), 0xFFFFFFFFu); }},
        {"empty data", [](std::string& f) { PutU32At(f, Rsrc(PeLayout::kDataEntry + 4), 0); }},
    };
    // The block starts as "stale" to show that every failure leaves it empty.
    for (const Damage& d : cases) {
        std::string file = good;
        d.apply(file);
        std::string block = "stale";
        EXPECT_FALSE(FindVersionBlock(file, block)) << d.what;
        EXPECT_EQ(block, "") << d.what;
    }
    // A file cut anywhere ends inside something the reader needs.
    for (size_t length = 0; length < good.size(); ++length) {
        std::string block;
        ASSERT_FALSE(FindVersionBlock(std::string_view(good).substr(0, length), block)) << length;
    }
}

TEST(PeVersion, ReadsTheVersionSectionOfAnElfProgram) {
    const std::string good = MinimalElf(kBlock);
    std::string block;
    ASSERT_TRUE(FindVersionBlock(good, block));
    EXPECT_EQ(block, kBlock);

    // The section table is the last 3 × 64 bytes of the image.
    const size_t table = good.size() - 3 * 64;
    const std::vector<Damage> cases = {
        {"32-bit class", [](std::string& f) { f[4] = 1; }},
        {"big-endian", [](std::string& f) { f[5] = 2; }},
        {"section table beyond the file", [](std::string& f) { PutU64At(f, 0x28, ~uint64_t{0} - 8); }},
        {"odd section header size", [](std::string& f) { PutU16At(f, 0x3A, 40); }},
        {"names section out of range", [](std::string& f) { PutU16At(f, 0x3E, 3); }},
        {"no bytes in the file", [&](std::string& f) { PutU32At(f, table + 64 + 4, 8); }},
        {"name past the names", [&](std::string& f) { PutU32At(f, table + 64, 0xFFFFFFF0u); }},
        {"data beyond the file", [&](std::string& f) { PutU64At(f, table + 64 + 24, ~uint64_t{0} - 4); }},
        {"huge data size", [&](std::string& f) { PutU64At(f, table + 64 + 32, ~uint64_t{0}); }},
        {"other section name", [&](std::string& f) { f[64 + kBlock.size() + 2] = 'S'; }},
    };
    for (const Damage& d : cases) {
        std::string file = good;
        d.apply(file);
        // Unlike the PE cases, block is not checked here, only the result.
        EXPECT_FALSE(FindVersionBlock(file, block)) << d.what;
    }
    for (size_t length = 0; length < good.size(); ++length)
        ASSERT_FALSE(FindVersionBlock(std::string_view(good).substr(0, length), block)) << length;
}

TEST(PeVersion, FilesWithoutABlock) {
    TempDir t;
    std::string block;
    // A missing file, a text file that begins with MZ, a folder, and an empty path all give no
    // block.
    EXPECT_FALSE(ReadVersionBlock(t / "missing.exe", block));
    EXPECT_FALSE(ReadVersionBlock(t.Write("notes.txt", "MZ but nothing else"), block));
    EXPECT_FALSE(ReadVersionBlock(t.MakeFolder("folder.exe"), block));
    EXPECT_FALSE(ReadVersionBlock("", block));
}

TEST(PeVersion, BuiltBlockHasTheVersionInItsFixedPartAndLength) {
    constexpr std::string_view version = "1.2.30.4";
    // The block is built at compile time, with its size taken from the version string.
    constexpr auto block = MakeVersionBlock<VersionBlockSize(version)>(version);
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    uint16_t length = 0;
    uint32_t signature = 0, ms = 0, ls = 0;
    ASSERT_TRUE(ReadU16At(bytes, 0, length));
    EXPECT_EQ(length, block.size());
    ASSERT_TRUE(ReadU32At(bytes, 40, signature));
    // The fixed part begins at offset 40 with the signature 0xFEEF04BD.
    EXPECT_EQ(signature, 0xFEEF04BDu);
    ASSERT_TRUE(ReadU32At(bytes, 48, ms));
    ASSERT_TRUE(ReadU32At(bytes, 52, ls));
    EXPECT_EQ(ms, 0x00010002u);
    EXPECT_EQ(ls, 0x001E0004u);
}
