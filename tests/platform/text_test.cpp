/*
 * Checks conversion between Windows-1252 and UTF-8, other code pages through iconv, and
 * case-insensitive comparison and search. Every byte from 1 to 255 must survive a round trip
 * through UTF-8. A character with no Windows-1252 byte, or broken or truncated UTF-8, becomes a
 * single '?'. CompareText ignores case and places an accented letter after its base letter but
 * before the next one.
 */
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextCodec, Cp1252RoundTripsEveryByteThroughUtf8) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");      // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");          // e acute
    EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");         // no Windows-1252 byte
    EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a?b");          // broken UTF-8
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");               // truncated sequence
}

TEST(TextCodec, OtherCodePagesGoThroughIconv) {
    std::string utf8;
    ASSERT_TRUE(DecodeCodePage("\xC0", 1251, utf8)); // Cyrillic capital A
    EXPECT_EQ(utf8, "\xD0\x90");
    std::string bytes;
    ASSERT_TRUE(EncodeCodePage("\xD0\x90", 1251, bytes));
    EXPECT_EQ(bytes, "\xC0");
    EXPECT_EQ(CodePageOfCharset(204), 1251);
    EXPECT_EQ(CodePageOfCharset(0), 1252);
}

TEST(TextCompare, CaseInsensitiveAndLocaleIndependentOrdering) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"a", "A", 0},         {"abc", "ABD", -1},      {"b", "A", 1},
        {"\xE9", "\xC9", 0},   // é and É
        {"\xE9", "f", -1},     // é sorts with e, before f
        {"\xE9", "e", 1},      // but is not equal to e
        {"Z", "\xE0", 1},      // à sorts with a
        {"ab", "abc", -1},     {"", "", 0},
    };
    for (const auto& c : cases) {
        const int r = CompareText(c.a, c.b);
        // Only the sign of the result is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(TextCompare, FindAndAffixesIgnoreCase) {
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6u);
    // The search starts at the given offset. An empty needle is found at the offset itself, and an
    // offset past the end finds nothing.
    EXPECT_EQ(FindNoCase("Hello World", "o", 5), 7u);
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(FindNoCase("abc", "", 2), 2u);
    EXPECT_EQ(FindNoCase("abc", "a", 4), std::string_view::npos);
    EXPECT_TRUE(StartsWithNoCase("Script.TXT", "script"));
    EXPECT_TRUE(EndsWithNoCase("Script.TXT", ".txt"));
    EXPECT_FALSE(EndsWithNoCase("t", ".txt"));
    // Case folding covers Windows-1252 letters above ASCII.
    EXPECT_TRUE(EqualsNoCase("\x8A", "\x9A")); // Š and š
}
