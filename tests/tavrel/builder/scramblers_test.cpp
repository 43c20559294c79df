/*
 * Checks each scrambler the builder applies against inverses written here from the same keys. The
 * cases are the random tag block appended to a word buffer, the picture scrambler together with
 * the file step that writes an @-prefixed copy, the 64-byte head scramble of script.dat, and the
 * string XOR. Inputs come from Pattern, so a given size and seed gives the same bytes on every
 * run. The last fixture runs ScrambleImage against program and level-editor folders made in a
 * temporary directory, and reads back the build log and message list it fills.
 */
#include "tavrel/builder/scramblers.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/scrambler_keys.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavrel;
using namespace tavrel::scrambler_keys;
using testing_support::TempDir;

namespace {

// The reading side, written from the algorithms: each undoes one scrambler.
std::vector<uint8_t> UnscrambleTagBlock(const std::vector<uint16_t>& words) {
    // Words 0 and 1 are the size word and the tag, and each later word yields its low byte and
    // then its high byte. Byte 0 is the unkeyed check byte, so key index 0 applies to byte 1.
    std::vector<uint8_t> bytes;
    for (size_t w = 2; w < words.size(); ++w) {
        bytes.push_back(static_cast<uint8_t>(words[w] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(words[w] >> 8));
    }
    for (size_t j = 1; j < bytes.size(); ++j) bytes[j] ^= kTagBlockKey[(j - 1) % 13];
    return bytes;
}

std::string UnscrambleImage(std::string bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ kPictureKey[i % 32]);
    // The scrambler reverses the first 256 bytes and then XORs, so the inverse XORs first and
    // reverses after; the input must hold at least 256 bytes.
    std::reverse(bytes.begin(), bytes.begin() + 256);
    return bytes;
}

std::string UnscrambleHead(std::string bytes) {
    std::string in = bytes;
    // Scrambled byte i came from position kHeadPermutation[i], XORed with kHeadKey[i % 17].
    // Starting from the scrambled copy leaves bytes 64 and on as they are.
    for (size_t i = 0; i < 64; ++i) bytes[kHeadPermutation[i]] = static_cast<char>(in[i] ^ kHeadKey[i % 17]);
    return bytes;
}

std::string Pattern(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

TEST(RandomTagBlock, CarriesItsValuesWithACheckByte) {
    const RandomTagValues values{3, 0x85, 200};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        // Maps the generator into [0, n); the 40 seeds vary the block's length and its filler
        // bytes.
        const RandomFn random = [&](int32_t n) {
            return static_cast<int32_t>(generator() % static_cast<uint32_t>(n));
        };
        std::vector<uint16_t> words = {0x1234}; // appended after what the buffer holds
        std::string error;
        ASSERT_TRUE(AppendRandomTagBlock(words, values, random, error)) << error;
        // The word already in the buffer must stay first and unchanged.
        ASSERT_EQ(words.front(), 0x1234);
        words.erase(words.begin());

        // 22 to 30 words leave 40 to 56 data bytes once the size word and the tag are dropped.
        ASSERT_GE(words.size(), 22u);
        ASSERT_LE(words.size(), 30u);
        EXPECT_EQ(words[0], words.size()) << "the size word counts the whole field";
        EXPECT_EQ(words[1], 0x8016);

        const std::vector<uint8_t> bytes = UnscrambleTagBlock(words);
        unsigned sum = 0;
        for (size_t j = 1; j < bytes.size(); ++j) sum += bytes[j];
        EXPECT_EQ(bytes[0], sum % 256);
        EXPECT_EQ(bytes[5], 3);
        EXPECT_EQ(bytes[12], 0x85);
        EXPECT_EQ(bytes[19], 200);
        // Apart from the value bytes at 5, 12 and 19, even positions hold only 4 or 6 and odd
        // positions at most 15.
        for (size_t j = 1; j < bytes.size(); ++j) {
            if (j == 5 || j == 12 || j == 19) continue;
            if (j % 2 == 0)
                EXPECT_TRUE(bytes[j] == 4 || bytes[j] == 6) << j;
            else
                EXPECT_LE(bytes[j], 15) << j;
        }
    }
}

TEST(RandomTagBlock, SpansTwentyTwoToThirtyWordsAndRefusesValuesPastAByte) {
    std::string error;
    for (int32_t a : {0, 8}) {
        std::vector<uint16_t> words;
        // Every draw returns its largest value, n - 1, except the draw with n == 9, which returns
        // a. The length is 22 plus that draw, so a = 0 gives 22 words and a = 8 gives 30.
        const RandomFn fixed = [a](int32_t n) { return n == 9 ? a : n - 1; };
        ASSERT_TRUE(AppendRandomTagBlock(words, {}, fixed, error));
        EXPECT_EQ(words.size(), static_cast<size_t>(a + 22));
    }
    const RandomFn zero = [](int32_t) { return 0; };
    for (const RandomTagValues& values :
         {RandomTagValues{256, 0, 0}, RandomTagValues{0, -1, 0}, RandomTagValues{0, 0, 0x8000}}) {
        std::vector<uint16_t> words;
        error.clear();
        EXPECT_FALSE(AppendRandomTagBlock(words, values, zero, error));
        EXPECT_TRUE(words.empty());
        EXPECT_NE(error.find("does not fit a byte"), std::string::npos) << error;
    }
}

TEST(ImageScrambler, IsUndoneByItsInverse) {
    // 256 is the smallest size the reversal allows; 257 and 4099 add tails that are only XORed.
    for (size_t size : {size_t{256}, size_t{257}, size_t{4099}}) {
        const std::string picture = Pattern(size, static_cast<uint32_t>(size));
        std::string scrambled = picture;
        std::vector<double> reported;
        ScrambleImageBytes(scrambled, [&](double fraction) { reported.push_back(fraction); });
        EXPECT_NE(scrambled, picture);
        EXPECT_EQ(UnscrambleImage(scrambled), picture) << size;
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), 1.0);
        // Progress comes in steps rather than per byte: at most 102 calls, the last of them
        // exactly 1.0.
        EXPECT_LE(reported.size(), 102u) << "about once a percent, not once a byte";
    }
}

TEST(ImageScrambler, WritesTheCopyBeforeDeletingThePicture) {
    TempDir dir;
    const std::string picture = Pattern(600, 7);
    const std::string source = dir.Write("pix/image3.bmp", picture);
    const std::string target = dir / "pix/@image3.bmp";
    dir.Write("pix/@image3.bmp", "an older copy");
    std::string error;
    bool kept = true;

    // The target is written in full, replacing the older copy, and only after that is the source
    // deleted, which kept reports.
    EXPECT_EQ(ScrambleImageFile(source, target, {}, error, kept), ImageScrambleResult::Scrambled);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(dir.Exists("pix/image3.bmp"));
    EXPECT_EQ(UnscrambleImage(dir.Read("pix/@image3.bmp")), picture) << "the older copy is replaced whole";

    // With the source gone and the target present, the picture counts as already scrambled; with
    // neither file it is Missing.
    EXPECT_EQ(ScrambleImageFile(source, target, {}, error, kept), ImageScrambleResult::AlreadyScrambled);
    EXPECT_EQ(ScrambleImageFile(dir / "pix/image4.bmp", dir / "pix/@image4.bmp", {}, error, kept),
              ImageScrambleResult::Missing);

    // A picture too short to scramble is refused before anything is touched.
    const std::string shortPicture = Pattern(255, 9);
    const std::string shortSource = dir.Write("pix/image5.bmp", shortPicture);
    EXPECT_EQ(ScrambleImageFile(shortSource, dir / "pix/@image5.bmp", {}, error, kept),
              ImageScrambleResult::TooShort);
    EXPECT_EQ(dir.Read("pix/image5.bmp"), shortPicture);
    EXPECT_FALSE(dir.Exists("pix/@image5.bmp"));

    // A target that cannot be written leaves the picture where it was.
    const std::string source6 = dir.Write("pix/image6.bmp", picture);
    // A folder at the target path makes the write fail, and the source must survive that failure.
    dir.MakeFolder("pix/@image6.bmp");
    EXPECT_EQ(ScrambleImageFile(source6, dir / "pix/@image6.bmp", {}, error, kept),
              ImageScrambleResult::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dir.Read("pix/image6.bmp"), picture);
}

TEST(HeadScrambler, ChangesOnlyTheFirstSixtyFourBytes) {
    TempDir dir;
    const std::string file = Pattern(200, 11);
    const std::string path = dir.Write("script.dat", file);
    std::string error;
    ASSERT_TRUE(ScrambleScriptDatHead(path, error)) << error;
    const std::string scrambled = dir.Read("script.dat");
    ASSERT_EQ(scrambled.size(), file.size());
    EXPECT_NE(scrambled.substr(0, 64), file.substr(0, 64));
    EXPECT_EQ(scrambled.substr(64), file.substr(64));
    EXPECT_EQ(UnscrambleHead(scrambled), file);

    const std::string shortFile = Pattern(63, 12);
    const std::string shortPath = dir.Write("short.dat", shortFile);
    // 63 bytes is one short of the 64-byte head, so the file is refused and left unchanged.
    EXPECT_FALSE(ScrambleScriptDatHead(shortPath, error));
    EXPECT_EQ(dir.Read("short.dat"), shortFile);
    EXPECT_FALSE(ScrambleScriptDatHead(dir / "missing.dat", error));
}

// Another program saves the file while the scramble waits for it: the file it saved is the one
// scrambled.
TEST(HeadScrambler, AFileAnotherProgramSavesWhileTheScrambleWaitsIsTheOneScrambled) {
    TempDir dir;
    const std::string path = dir.Write("script.dat", Pattern(200, 11));
    const std::string theirs = Pattern(300, 13);
    std::string error;
    {
        testing_support::OtherProgramSave other(path, theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        // The scramble must succeed while the other program's save is pending, and it must work on
        // the 300 bytes that save leaves, not on the original 200.
        EXPECT_TRUE(ScrambleScriptDatHead(path, error)) << error;
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_EQ(UnscrambleHead(dir.Read("script.dat")), theirs);
}

TEST(StringScrambler, KeepsNulsAndTurnsTheKeyIntoNul) {
    // Byte 2 is the key itself and byte 3 is a NUL; both must come out as NUL, while the other
    // bytes are XORed with the key.
    const std::string text = std::string("Az") + static_cast<char>(kStringKey) + '\0' + "\xe9";
    const std::string scrambled = ScrambleString(text);
    ASSERT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(scrambled[2], '\0');
    EXPECT_EQ(scrambled[3], '\0');
    for (size_t i : {size_t{0}, size_t{1}, size_t{4}}) {
        EXPECT_EQ(static_cast<uint8_t>(scrambled[i] ^ kStringKey), static_cast<uint8_t>(text[i]));
    }
}

class ScrambleImageStep : public ::testing::Test {
  protected:
    ScrambleImageStep() {
        // Points the program folder at a temporary one so the constants and paths below belong to
        // this test; the destructor clears the override for later tests.
        platform::SetProgramFolderOverride(dir.MakeFolder("program"));
        CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn);
        State().Settings.CurrentTrleFolder.Set(dir.MakeFolder("trle"));
    }
    ~ScrambleImageStep() override { platform::SetProgramFolderOverride(""); }

    TempDir dir;
    StateScope scope;
    BuildContextScope build;
    platform::FakeUi ui;
};

TEST_F(ScrambleImageStep, LogsEachPictureOnceAndReportsWhatIsWrong) {
    const std::string picture = Pattern(1000, 5);
    dir.Write("trle/pix/Image5.bmp", picture);
    // The second command finds @image5.bmp already there and still succeeds, logging that the
    // picture was already crypted.
    ASSERT_TRUE(ScrambleImage(5, 12));
    ASSERT_TRUE(ScrambleImage(5, 13)) << "a second command for the same picture";
    EXPECT_EQ(UnscrambleImage(dir.Read("trle/pix/@image5.bmp")), picture);
    EXPECT_EQ(build.context().BuildLogText, "\t\tCrypting image5.bmp\r\n"
                                            "\t\tImage5.bmp has been crypted\r\n"
                                            "\t\tCrypting image5.bmp\r\n"
                                            "\t\tImage5.bmp has been already crypted\r\n");
    EXPECT_TRUE(build.context().BuildMessageList.empty());

    dir.Write("trle/pix/image7.bmp", Pattern(100, 6));
    // Picture 6 does not exist and picture 7 has only 100 bytes. Each failure becomes one error
    // tied to its command's line, and picture 7 stays in place.
    EXPECT_FALSE(ScrambleImage(6, 20));
    EXPECT_FALSE(ScrambleImage(7, 21));
    const auto& messages = build.context().BuildMessageList;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Line, 20);
    EXPECT_TRUE(messages[0].IsError);
    EXPECT_NE(messages[0].Text.find("Image6.bmp"), std::string::npos) << messages[0].Text;
    EXPECT_NE(messages[0].Text.find(dir / "trle/pix"), std::string::npos) << messages[0].Text;
    EXPECT_EQ(messages[1].Line, 21);
    EXPECT_NE(messages[1].Text.find("256"), std::string::npos) << messages[1].Text;
    for (const auto& m : messages) EXPECT_EQ(m.Text.find("INTERNAL ERROR"), std::string::npos) << m.Text;
    EXPECT_TRUE(dir.Exists("trle/pix/image7.bmp"));
}

} // namespace
