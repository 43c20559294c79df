/*
 * Checks the byte format of BinaryWriter and BinaryReader: values written and read back field by
 * field, reads that run short and then keep failing, and patches that must stay inside the bytes
 * already written.
 */
#include "platform/binary_io.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(BinaryIo, WritesLittleEndianAndReadsBack) {
    BinaryWriter w;
    w.U16(0x1234);
    w.I16(-1);
    w.U32(0xA1B2C3D4);
    w.F32(1.5f);
    w.LongString("abc");
    w.LongString("");
    w.Fixed("xy", 4);
    w.Bool16(true);
    // Each value is little-endian: 0x1234 is stored as 34 12, -1 as FF FF, and 0xA1B2C3D4 as D4 C3
    // B2 A1.
    EXPECT_EQ(w.Data().substr(0, 8), std::string("\x34\x12\xFF\xFF\xD4\xC3\xB2\xA1", 8));

    BinaryReader r(w.Data());
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    float f = 0;
    std::string s1, s2, fixed;
    bool b = false;
    ASSERT_TRUE(r.U16(u16) && r.I16(i16) && r.U32(u32) && r.F32(f) && r.LongString(s1) && r.LongString(s2) &&
                r.Fixed(4, fixed) && r.Bool16(b));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -1);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s1, "abc");
    EXPECT_EQ(s2, "");
    // Fixed pads "xy" with blanks up to its width of 4.
    EXPECT_EQ(fixed, "xy  ");
    EXPECT_TRUE(b);
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryIo, ReadsPastTheEndFailAndStayFailed) {
    const std::string data("\x05\x00\x00\x00" "ab", 6); // a length of 5 with 2 bytes behind it
    BinaryReader r(data);
    std::string s;
    EXPECT_FALSE(r.LongString(s));
    EXPECT_TRUE(r.Failed());
    uint8_t b = 0;
    EXPECT_FALSE(r.U8(b)); // sticky

    const std::string hugeBytes("\xFF\xFF\xFF\x7F", 4);
    BinaryReader huge(hugeBytes);
    EXPECT_FALSE(huge.LongString(s)); // never allocates 2 GB

    // A length whose four bytes are all FF gives an empty string and uses only those four bytes.
    const std::string negativeBytes("\xFF\xFF\xFF\xFF", 4);
    BinaryReader negative(negativeBytes);
    EXPECT_TRUE(negative.LongString(s));
    EXPECT_EQ(s, "");
    EXPECT_EQ(negative.Position(), 4u);

    uint32_t v = 0;
    EXPECT_FALSE(ReadU32At("abc", 0, v));
    // An offset this close to SIZE_MAX would overflow once the four bytes are added, so the read
    // fails.
    EXPECT_FALSE(ReadU32At("abcd", SIZE_MAX - 1, v));
}

TEST(BinaryIo, PatchesInsideWhatWasWritten) {
    BinaryWriter w;
    w.U32(0);
    EXPECT_TRUE(w.PatchU16(2, 0xBEEF));
    // A four-byte patch at offset 2 would end at byte 6, past the four bytes written, so it is
    // refused and the data keeps the earlier patch.
    EXPECT_FALSE(w.PatchU32(2, 1));
    EXPECT_EQ(w.Data(), std::string("\x00\x00\xEF\xBE", 4));
}
