/*
 * Checks the binary settings record that EncodeProgramSettings and DecodeProgramSettings map to
 * and from ProgramSettings, and the file functions built on them. FilledRecord gives every field a
 * distinct value, so byte offsets, round trips and partial files can be checked against known
 * bytes. Reading covers full, head-only, short, cut, longer, damaged and missing files, each with
 * its own rule for what is kept, defaulted or zeroed. Writing covers keeping bytes past the
 * record, skipping the write when no level-editor folder is listed, and reporting a failed write.
 * The last tests cover the blank-padded text fields and their width limits.
 */
#include "platform/binary_io.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/formats/program_settings.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tests/support/other_program_save.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace tavrel;
using testing_support::TempDir;

namespace {

// A record with a distinct value in every field, as a user's long-used file would hold.
ProgramSettings FilledRecord() {
    ProgramSettings s;
    s.TrleFolderCount = 2;
    s.TrleFolders[0].Set("C:\\TRLE");
    s.TrleFolders[1].Set("/home/me/trle2");
    s.CurrentTrleFolder.Set("/home/me/trle2");
    s.CurrentTrleIndex = 1;
    s.WatcherWadPath.Set("C:\\wads\\main.wad");
    s.WatcherSecondWadPath.Set("C:\\wads\\second.wad");
    // Encoded as the value 1 at kOffsetOptionFlags, which FieldsLandAtTheirOffsets and
    // KelbrinReadsTheHeadOnly both expect.
    s.OptionFlags = kOptionAlwaysOnTop;
    s.WadMergerPath.Set("C:\\WadMerger\\WadMerger.exe");
    s.StrPixPath.Set("C:\\StrPix\\StrPix.exe");
    s.WmvEncoderPath.Set("C:\\enc\\WM8EUTIL.exe");
    s.Encoder.BitRateCount = 3;
    s.Encoder.BitRates = {100000, 200000, 300000};
    s.Encoder.FrameSizeCount = 2;
    s.Encoder.FrameWidths = {320, 640};
    s.Encoder.FrameHeights = {240, 480};
    // BitRateIndex 1 and FrameSizeChoice 7 differ from the 2 and -1 that partial files get, so a
    // test can tell a value read from the file from a default.
    s.Encoder.BitRateIndex = 1;
    s.Encoder.FrameSizeChoice = 7;
    s.Encoder.FrameRate = 30;
    s.Encoder.AudioProfileIndex = 4;
    s.Encoder.StepEncodingIndex = 0;
    s.Encoder.DefaultKeyFrameDistance = 12;
    s.Encoder.DefaultImageQuality = 95;
    s.EncoderTitle.Set("My movie");
    s.EncoderCodec.Set("WMV7");
    s.EncoderFilter = 3;
    s.EncoderExtraOptions.Set("-v");
    s.EncoderBufferMs = 2500;
    s.EncoderAspectRatio = 2;
    s.AviSourceFolder.Set("C:\\avi");
    s.MetaSequoiaPath.Set("C:\\meta\\mq.exe");
    s.TrViewerPath.Set("C:\\trv\\trviewer.exe");
    s.ObjectDatabasePath.Set("C:\\obj\\objects.db");
    // Bytes 1, 2, 3 and so on, so a block shifted by even one byte shows up; entry 191 holds 192.
    for (size_t i = 0; i < s.SettingsReserved.size(); ++i) s.SettingsReserved[i] = static_cast<char>(i + 1);
    s.AudioSourceFolder.Set("C:\\audio");
    s.CurrentPluginName.Set("Plugin_Sample");
    s.PatcherPath.Set("C:\\patch\\patcher.exe");
    s.LastUpdateCheck = 45123.75;
    return s;
}

// Reads the four bytes at the offset through platform::ReadU32At and records a failure naming the
// offset when they cannot be read. The result is returned as signed so that stored negative counts
// compare directly.
int32_t I32At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    EXPECT_TRUE(platform::ReadU32At(bytes, offset, v)) << offset;
    return static_cast<int32_t>(v);
}

// Blank-pads text to a field's width, which is how set text fields are stored. For example,
// "C:\TRLE" in a 256-byte field becomes its 7 bytes followed by 249 blanks.
std::string PaddedText(std::string_view text, size_t width) {
    std::string out(text);
    out.resize(width, ' ');
    return out;
}

} // namespace

// The record starts with a 4-byte folder count at 0, followed by folder slots of 256 bytes each,
// so slot 1 starts at 4 + 256 = 260.
TEST(ProgramSettingsFile, FieldsLandAtTheirOffsets) {
    const std::string bytes = EncodeProgramSettings(FilledRecord());
    ASSERT_EQ(bytes.size(), kSettingsFileSize);

    struct Text {
        size_t offset;
        size_t width;
        std::string_view value;
    };
    for (const Text& t : std::initializer_list<Text>{
             {4, 256, "C:\\TRLE"},
             {4 + 256, 256, "/home/me/trle2"},
             {kOffsetCurrentTrleFolder, 256, "/home/me/trle2"},
             {3080, 256, "C:\\wads\\main.wad"},
             {3336, 256, "C:\\wads\\second.wad"},
             {kOffsetWadMergerPath, 256, "C:\\WadMerger\\WadMerger.exe"},
             {3852, 256, "C:\\StrPix\\StrPix.exe"},
             {4108, 256, "C:\\enc\\WM8EUTIL.exe"},
             {4592, 32, "My movie"},
             {kOffsetEncoderCodec, 32, "WMV7"},
             {4660, 64, "-v"},
             {4732, 256, "C:\\avi"},
             {4988, 256, "C:\\meta\\mq.exe"},
             {5244, 256, "C:\\trv\\trviewer.exe"},
             {5500, 256, "C:\\obj\\objects.db"},
             {5948, 256, "C:\\audio"},
             {6204, 256, "Plugin_Sample"},
             {kOffsetPatcherPath, 256, "C:\\patch\\patcher.exe"},
         })
        EXPECT_EQ(bytes.substr(t.offset, t.width), PaddedText(t.value, t.width)) << "offset " << t.offset;

    // Slots never set stay zero bytes, the filler slot 10 included.
    EXPECT_EQ(bytes.substr(4 + 2 * 256, 9 * 256), std::string(9 * 256, '\0'));

    struct Number {
        size_t offset;
        int32_t value;
    };
    // Encoder offsets are relative to this block. The bit-rate count is at e, with sixteen 4-byte
    // rates from e+4 to e+68. The frame-size count is at e+68, with sixteen widths from e+72 and
    // sixteen heights from e+136. The single values follow from e+200.
    const size_t e = kOffsetEncoderSettings;
    // For example, BitRates[2] = 300000 sits at e+4 + 2*4 = e+12, and FrameHeights[1] = 480 sits
    // at e+136 + 4 = e+140.
    for (const Number& n : std::initializer_list<Number>{
             {0, 2},
             {kOffsetCurrentTrleIndex, 1},
             {kOffsetOptionFlags, 1},
             {e + 0, 3},
             {e + 4, 100000},
             {e + 12, 300000},
             {e + 68, 2},
             {e + 72, 320},
             {e + 76, 640},
             {e + 136, 240},
             {e + 140, 480},
             {e + 200, 1},
             {e + 204, 7},
             {e + 208, 30},
             {e + 212, 4},
             {e + 216, 0},
             {e + 220, 12},
             {e + 224, 95},
             {4656, 3},
             {4724, 2500},
             {4728, 2},
         })
        EXPECT_EQ(I32At(bytes, n.offset), n.value) << "offset " << n.offset;

    // The first reserved byte holds 1 and byte 191 holds 192. This shows the block starts exactly
    // at its offset and that its bytes are written through as they are.
    EXPECT_EQ(static_cast<unsigned char>(bytes[kOffsetSettingsReserved]), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[kOffsetSettingsReserved + 191]), 192);
    // The date is a 64-bit floating value, read back with BinaryReader from its own offset.
    platform::BinaryReader r(bytes, kOffsetLastUpdateCheck);
    double date = 0;
    ASSERT_TRUE(r.F64(date));
    EXPECT_EQ(date, 45123.75);
}

TEST(ProgramSettingsFile, FullFileRoundTripsByteForByte) {
    // A file written by another tool: odd bytes in text fields and reserved blocks, a codec
    // other than the default. Nothing of it may change on the way through memory.
    std::string original = EncodeProgramSettings(FilledRecord());
    // Byte 20 of the codec field lies in the blank padding behind "WMV7". The NUL placed there
    // leaves Value() unchanged but must survive re-encoding, so decoding has to keep the raw field
    // bytes, not just the trimmed text.
    original[kOffsetEncoderCodec + 20] = '\0';
    // Slot 10 starts at 4 + 10 * 256 = 2564.
    original[4 + 10 * 256] = 'x'; // the filler slot
    ProgramSettings s;
    // The 1.0 is the date that a file without one would get; a full file keeps its stored 45123.75
    // instead.
    DecodeProgramSettings(original, s, 1.0);
    EXPECT_EQ(EncodeProgramSettings(s), original);
    EXPECT_EQ(s.EncoderCodec.Value(), "WMV7");
    EXPECT_EQ(s.CurrentTrleFolder.Value(), "/home/me/trle2");
    EXPECT_EQ(s.Encoder.BitRateCount, 3);
    EXPECT_EQ(s.LastUpdateCheck, 45123.75); // a full file keeps its date
}

TEST(ProgramSettingsFile, HeadOnlyFileKeepsTheHeadAndDefaultsTheRest) {
    TempDir dir;
    const std::string path = dir / "tavrel_settings.bin";
    const ProgramSettings written = FilledRecord();
    // The file is cut at kSettingsHeadSize, so only the head of the record is on disk.
    dir.Write("tavrel_settings.bin", EncodeProgramSettings(written).substr(0, kSettingsHeadSize));

    ProgramSettings s;
    const double before = NowAsOleDate();
    // Reading still succeeds. The missing fields take the defaults checked below, and
    // LastUpdateCheck takes the current time, which must fall between before and after.
    ASSERT_TRUE(ReadProgramSettings(s, path));
    const double after = NowAsOleDate();
    // The encoder lists are filled by this separate call after reading, and the count checks below
    // come from it.
    FillEncoderListDefaults(s);

    EXPECT_EQ(s.TrleFolderCount, 2);
    EXPECT_EQ(s.TrleFolders[1].Value(), "/home/me/trle2");
    EXPECT_EQ(s.CurrentTrleIndex, 1);
    EXPECT_EQ(s.WatcherSecondWadPath.Value(), "C:\\wads\\second.wad");
    EXPECT_EQ(s.OptionFlags, 1);
    EXPECT_EQ(s.WadMergerPath.Value(), "C:\\WadMerger\\WadMerger.exe");
    // StrPixPath lies past the head, so it reads as empty even though FilledRecord set it.
    EXPECT_EQ(s.StrPixPath.Value(), "");
    EXPECT_EQ(s.TrViewerPath.Value(), "");
    // These are the encoder defaults a head-only file gets: codec WMV8, 1000 ms buffer, bit-rate
    // index 2, frame size -1, 24 frames, audio 6, step 1, key distance 10 and quality 80.
    EXPECT_EQ(s.EncoderCodec.Value(), "WMV8");
    EXPECT_EQ(s.EncoderBufferMs, 1000);
    EXPECT_EQ(s.Encoder.BitRateIndex, 2);
    EXPECT_EQ(s.Encoder.FrameSizeChoice, -1);
    EXPECT_EQ(s.Encoder.FrameRate, 24);
    EXPECT_EQ(s.Encoder.AudioProfileIndex, 6);
    EXPECT_EQ(s.Encoder.StepEncodingIndex, 1);
    EXPECT_EQ(s.Encoder.DefaultKeyFrameDistance, 10);
    EXPECT_EQ(s.Encoder.DefaultImageQuality, 80);
    EXPECT_GE(s.LastUpdateCheck, before);
    EXPECT_LE(s.LastUpdateCheck, after);
    // Both lists come back with the ten defaults.
    EXPECT_EQ(s.Encoder.BitRateCount, 10);
    EXPECT_EQ(s.Encoder.BitRates[0], 128000);
    EXPECT_EQ(s.Encoder.BitRates[9], 2048000);
    EXPECT_EQ(s.Encoder.BitRates[10], 0);
    EXPECT_EQ(s.Encoder.FrameSizeCount, 10);
    EXPECT_EQ(s.Encoder.FrameWidths[0], 160);
    EXPECT_EQ(s.Encoder.FrameHeights[9], 600);

    // The next exit writes a full file.
    bool wrote = false;
    std::string error;
    // Folders are listed, so the write goes ahead and produces a file of full size; a head-only
    // file therefore grows to the whole record on the next save.
    ASSERT_TRUE(WriteProgramSettings(s, path, &wrote, &error)) << error;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(dir.Read("tavrel_settings.bin").size(), kSettingsFileSize);
}

TEST(ProgramSettingsFile, ShortFileDefaultsOnlyTheEncoderPreferencesPatcherAndDate) {
    // Written by a version whose record ended inside the encoder block, with stored values in
    // fields that the short-file rule resets and in one that it keeps.
    ProgramSettings old = FilledRecord();
    // These counts differ from FilledRecord's so that both the reset bit-rate count and the kept
    // frame-size count are visible.
    old.Encoder.BitRateCount = 5;
    old.Encoder.FrameSizeCount = 3;
    old.Encoder.FrameWidths[2] = 999;
    old.Encoder.FrameHeights[5] = 77;
    const std::string full = EncodeProgramSettings(old);
    // The cut falls at e+150, inside FrameHeights. Heights 0 to 2 end by e+148, height 3 is cut in
    // half, and height 5 at e+156 lies past the end.
    const std::string shortFile = full.substr(0, kOffsetEncoderSettings + 150);

    ProgramSettings s;
    // This value is left in the record before decoding, and the decode must overwrite it.
    s.MetaSequoiaPath.Set("left over from an earlier reading");
    DecodeProgramSettings(shortFile, s, 42.5);
    // The bit-rate count is reset to 0 even though 5 was stored at e+0 inside the file. The
    // frame-size count keeps its stored 3, and its widths are kept too.
    EXPECT_EQ(s.Encoder.BitRateCount, 0);
    EXPECT_EQ(s.Encoder.FrameSizeCount, 3);
    EXPECT_EQ(s.Encoder.FrameWidths[2], 999);
    EXPECT_EQ(s.Encoder.FrameHeights[1], 480);
    EXPECT_EQ(s.Encoder.FrameHeights[5], 0); // past the end of the file
    // BitRateIndex at e+200 lies past the end, yet it becomes 2, not 0. Encoder preferences take
    // their defaults, while other missing fields read as zero.
    EXPECT_EQ(s.Encoder.BitRateIndex, 2);
    EXPECT_EQ(s.WmvEncoderPath.Value(), "C:\\enc\\WM8EUTIL.exe");
    EXPECT_EQ(s.MetaSequoiaPath.Value(), ""); // past the end reads as zero, not as before
    EXPECT_EQ(s.EncoderAspectRatio, 0);
    EXPECT_EQ(s.PatcherPath.Value(), "");
    // With no date in the file, LastUpdateCheck takes the value passed in, 42.5.
    EXPECT_EQ(s.LastUpdateCheck, 42.5);
    FillEncoderListDefaults(s);
    EXPECT_EQ(s.Encoder.BitRateCount, 10);
    // FillEncoderListDefaults fills only the list whose count is 0.
    EXPECT_EQ(s.Encoder.FrameSizeCount, 3); // a kept list is not replaced

    // Even a file cut inside a field is read as far as it goes.
    ProgramSettings tiny;
    // Ten bytes hold the 4-byte count plus the first 6 bytes of "C:\TRLE", so the first folder
    // reads as "C:\TRL".
    DecodeProgramSettings(full.substr(0, 10), tiny, 1.0);
    EXPECT_EQ(tiny.TrleFolderCount, 2);
    EXPECT_EQ(tiny.TrleFolders[0].Value(), "C:\\TRL");
}

TEST(ProgramSettingsFile, DamagedCountsAreBroughtIntoRange) {
    // Counts and the folder index bound loops over fixed slots; a damaged file must not send a
    // reader past them.
    struct Case {
        int32_t stored;
        int32_t folders;
        int32_t index;
        int32_t list;
    };
    // An index of -1 is no current folder (the Settings tab writes it when the list is empty).
    for (const Case& c : std::initializer_list<Case>{{-1, 0, -1, 0},
                                                     {-2, 0, 0, 0},
                                                     {10, 10, 0, 10},
                                                     {11, 10, 0, 11},
                                                     {9, 9, 9, 9},
                                                     {16, 10, 0, 16},
                                                     {100000, 10, 0, 16}}) {
        // Every case writes one stored value into four places: the folder count at 0, the current
        // index, and both encoder list counts at e and e+68.
        std::string bytes = EncodeProgramSettings(FilledRecord());
        platform::PutU32At(bytes, 0, static_cast<uint32_t>(c.stored));
        platform::PutU32At(bytes, kOffsetCurrentTrleIndex, static_cast<uint32_t>(c.stored));
        platform::PutU32At(bytes, kOffsetEncoderSettings, static_cast<uint32_t>(c.stored));
        platform::PutU32At(bytes, kOffsetEncoderSettings + 68, static_cast<uint32_t>(c.stored));
        ProgramSettings s;
        DecodeProgramSettings(bytes, s, 1.0);
        // The folder count is held to 0..10 and both list counts to 0..16. The current index keeps
        // -1 or any value 0..9, even 9 with only nine folders. It becomes 0 otherwise, as the
        // cases -2 and 10 show.
        EXPECT_EQ(s.TrleFolderCount, c.folders) << c.stored;
        EXPECT_EQ(s.CurrentTrleIndex, c.index) << c.stored;
        EXPECT_EQ(s.Encoder.BitRateCount, c.list) << c.stored;
        EXPECT_EQ(s.Encoder.FrameSizeCount, c.list) << c.stored;
        ProgramSettings head;
        // DecodeSettingsHead applies the same rule to the index.
        DecodeSettingsHead(bytes, head);
        EXPECT_EQ(head.CurrentTrleIndex, c.index) << c.stored;
    }
}

TEST(ProgramSettingsFile, LongerFileIsReadAsItIsAndKeepsItsTail) {
    TempDir dir;
    const std::string path = dir / "tavrel_settings.bin";
    const std::string tail = "bytes of a newer version";
    dir.Write("tavrel_settings.bin", EncodeProgramSettings(FilledRecord()) + tail);

    ProgramSettings s;
    ASSERT_TRUE(ReadProgramSettings(s, path));
    EXPECT_EQ(s.EncoderCodec.Value(), "WMV7");
    EXPECT_EQ(s.LastUpdateCheck, 45123.75);

    ASSERT_TRUE(s.TrViewerPath.Set("C:\\new\\trviewer.exe"));
    ASSERT_TRUE(WriteProgramSettings(s, path));
    const std::string after = dir.Read("tavrel_settings.bin");
    // The write keeps every byte past kSettingsFileSize.
    ASSERT_EQ(after.size(), kSettingsFileSize + tail.size());
    EXPECT_EQ(after.substr(kSettingsFileSize), tail);
    // "C:\new\trviewer.exe" is 19 bytes, so the 20th byte at the TrViewer offset 5244 is the first
    // blank of its padding.
    EXPECT_EQ(after.substr(5244, 20), "C:\\new\\trviewer.exe ");
}

// Another program (a newer version) saves the file with bytes past the record while a save waits
// for it: they stay.
TEST(ProgramSettingsFile, ATailAnotherProgramSavesWhileTheSaveWaitsStays) {
    TempDir dir;
    const std::string path = dir.Write("tavrel_settings.bin", EncodeProgramSettings(FilledRecord()));
    const std::string tail = "bytes of a newer version";
    ProgramSettings s;
    ASSERT_TRUE(ReadProgramSettings(s, path));
    ASSERT_TRUE(s.TrViewerPath.Set("C:\\new\\trviewer.exe"));
    {
        // OtherProgramSave is given the path and a whole file of its own with the tail behind it;
        // Holds() must be true before the save starts.
        testing_support::OtherProgramSave other(path, EncodeProgramSettings(FilledRecord()) + tail);
        ASSERT_TRUE(other.Holds());
        // It lets go after 200 milliseconds, so WriteProgramSettings runs while the other save
        // still holds the file.
        other.GoOnAfter(std::chrono::milliseconds(200));
        EXPECT_TRUE(WriteProgramSettings(s, path));
        // Landed() confirms that the other save wrote its file. The reading below must still show
        // both the other program's tail and the new TrViewer path in front of it.
        ASSERT_TRUE(other.Landed());
    }
    const std::string after = dir.Read("tavrel_settings.bin");
    EXPECT_EQ(after.substr(kSettingsFileSize), tail);
    EXPECT_EQ(after.substr(5244, 20), "C:\\new\\trviewer.exe ");
}

TEST(ProgramSettingsFile, MissingFileGivesTheNewRecordDefaults) {
    TempDir dir;
    ProgramSettings s;
    // These values are set beforehand and must not survive a read of a missing file.
    s.TrleFolderCount = 4;
    s.TrleFolders[3].Set("C:\\old");
    s.Encoder.FrameSizeCount = 7;
    std::string error;
    // A missing file is not reported as an error: the call returns false and leaves the message
    // empty, while the record gets the new defaults.
    EXPECT_FALSE(ReadProgramSettings(s, dir / "tavrel_settings.bin", &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(s.TrleFolderCount, 0);
    EXPECT_EQ(s.TrleFolders[3].Value(), "");
    EXPECT_EQ(s.Encoder.BitRateCount, 0);
    EXPECT_EQ(s.Encoder.FrameRate, 24);
    EXPECT_EQ(s.Encoder.DefaultImageQuality, 80);
    EXPECT_EQ(s.EncoderCodec.Value(), "WMV8");
    EXPECT_EQ(s.EncoderBufferMs, 1000);
    EXPECT_GT(s.LastUpdateCheck, 0.0);
}

TEST(ProgramSettingsFile, NothingIsWrittenWithoutALevelEditorFolder) {
    TempDir dir;
    const std::string path = dir / "tavrel_settings.bin";
    // A default record lists no level-editor folder.
    ProgramSettings none;
    bool wrote = true;
    // Skipping the write counts as success: the call returns true and sets wrote to false.
    EXPECT_TRUE(WriteProgramSettings(none, path, &wrote));
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(dir.Exists("tavrel_settings.bin"));

    // A user who removed every folder: the previous file stays as it was.
    dir.Write("tavrel_settings.bin", "previous");
    // An existing file is left untouched in the same way.
    EXPECT_TRUE(WriteProgramSettings(none, path, &wrote));
    EXPECT_EQ(dir.Read("tavrel_settings.bin"), "previous");
}

TEST(ProgramSettingsFile, FailedWriteIsReportedAndKeepsThePreviousFile) {
    TempDir dir;
    // A folder that holds another entry stands at the settings path, so the file cannot be written
    // there.
    dir.MakeFolder("tavrel_settings.bin/in the way");
    ProgramSettings s = FilledRecord();
    bool wrote = true;
    std::string error;
    EXPECT_FALSE(WriteProgramSettings(s, dir / "tavrel_settings.bin", &wrote, &error));
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(error.empty());
    // After the failure, the folder and its content are still in place.
    EXPECT_TRUE(dir.Exists("tavrel_settings.bin/in the way"));
}

TEST(ProgramSettingsFile, KelbrinReadsTheHeadOnly) {
    TempDir dir;
    const std::string full = EncodeProgramSettings(FilledRecord());
    dir.Write("full.bin", full);
    dir.Write("head.bin", full.substr(0, kSettingsHeadSize));

    for (const char* name : {"full.bin", "head.bin"}) {
        ProgramSettings s;
        // StrPixPath lies past the head. ReadSettingsHead leaves it as set, unlike
        // ReadProgramSettings, which empties fields past the end.
        s.StrPixPath.Set("untouched");
        std::string error;
        ASSERT_TRUE(ReadSettingsHead(dir / name, s, &error)) << error;
        EXPECT_EQ(s.CurrentTrleFolder.Value(), "/home/me/trle2") << name;
        EXPECT_EQ(s.WadMergerPath.Value(), "C:\\WadMerger\\WadMerger.exe") << name;
        EXPECT_EQ(s.OptionFlags, 1) << name;
        EXPECT_EQ(s.StrPixPath.Value(), "untouched") << name;
    }
    ProgramSettings s;
    std::string error;
    // Unlike ReadProgramSettings, this call fills the error text when the file is missing.
    EXPECT_FALSE(ReadSettingsHead(dir / "missing.bin", s, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ProgramSettingsText, StoredBlankPaddedAndReadBackTrimmed) {
    PathText field;
    EXPECT_TRUE(field.IsEmpty());
    // An unset field is all NULs and counts as empty.
    EXPECT_EQ(field.Raw(), std::string(256, '\0'));
    ASSERT_TRUE(field.Set("C:\\TRLE"));
    EXPECT_EQ(field.Raw(), PaddedText("C:\\TRLE", 256));
    EXPECT_EQ(field.Value(), "C:\\TRLE");
    // A field of another writer, NUL-terminated with garbage behind: NULs count as blanks.
    field.SetRaw(std::string("  C:\\x\0\0 ", 9));
    // The 9 raw bytes are two blanks, "C:\x", two NULs and a blank. Leading and trailing blanks
    // and NULs are all trimmed.
    EXPECT_EQ(field.Value(), "C:\\x");
}

TEST(ProgramSettingsText, PathLongerThan255BytesIsRefusedNotCut) {
    // The fake UI records the message box that StoreSettingsText shows.
    platform::FakeUi ui;
    StateScope scope;
    PathText field;
    ASSERT_TRUE(field.Set("C:\\before"));

    const std::string longest(255, 'a');
    ASSERT_TRUE(field.Set(longest));
    EXPECT_EQ(field.Value(), longest);

    // 256 bytes would fill the whole field. Set refuses them, keeps the earlier value and names
    // the limit of 255 in the error.
    const std::string tooLong(256, 'b');
    std::string error;
    EXPECT_FALSE(field.Set(tooLong, &error));
    EXPECT_EQ(field.Value(), longest);
    EXPECT_NE(error.find("255"), std::string::npos);

    // The user is told when a chosen path is refused; a command-line build never blocks on it.
    EXPECT_FALSE(StoreSettingsText(field, tooLong));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].text.find(tooLong), std::string::npos);
    // With NoMsgBox set, the path is still refused but no further message is shown.
    State().Options.NoMsgBox = true;
    EXPECT_FALSE(StoreSettingsText(field, tooLong));
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(StoreSettingsText(field, "C:\\ok"));
    EXPECT_EQ(field.Value(), "C:\\ok");

    // Fields that are not paths take their full width.
    FixedText<32> title;
    // FixedText<32> accepts 32 bytes and refuses 33.
    EXPECT_TRUE(title.Set(std::string(32, 't')));
    EXPECT_FALSE(title.Set(std::string(33, 't')));
}
