/*
 * Checks the string helpers behind the updates tab one input at a time: version comparison,
 * reading the update list and information files, date and row text, dated folder names, the
 * servers file, and the 1536-byte base folders record. Most helpers take text and return values,
 * so each case pairs an input with its expected result. The BaseFolders test is the only one that
 * reads settings from State(), through a FrameWorld.
 */
#include "tavrel/plugins/update_list.h"

#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/folder_paths_record.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::ElementsAre;

namespace {

using Kind = UpdateListLine::Kind;

// Versions are compared part by part as numbers: 1.10 beats 1.9, 07 equals 7, "8b" counts as 8 and
// a part with no digit as 0. A newer server engine gives Newer without the program being checked,
// even when the program has the wrong form. Otherwise the program decides. The server engine needs
// four parts and the server program three when the installed versions have that form.
TEST(UpdateVersions, FirstDifferingPartDecidesAsNumbers) {
    struct Case {
        const char* engine;
        const char* program;
        const char* serverEngine;
        const char* serverProgram;
        VersionVerdict verdict;
    };
    const Case cases[] = {
        {"1.3.0.7", "1.2.0", "1.3.0.8", "1.2.0", VersionVerdict::Newer},
        // An older engine library is no update, even with a greater later part.
        {"1.3.0.7", "1.2.0", "1.2.0.9", "1.2.0", VersionVerdict::NotNewer},
        {"1.3.0.7", "1.2.0", "1.2.0.9", "1.2.1", VersionVerdict::Newer}, // the program decides
        {"1.3.0.7", "1.2.0", "1.3.0.7", "1.2.0", VersionVerdict::NotNewer},
        {"1.3.0.7", "1.2.0", "1.3.0.7", "1.1.9", VersionVerdict::NotNewer},
        {"1.9.0.0", "1.2.0", "1.10.0.0", "1.2.0", VersionVerdict::Newer},    // numbers, not texts
        {"1.3.0.7", "1.2.0", "1.3.0.07", "1.2.0", VersionVerdict::NotNewer}, // leading zeros
        {"1.3.0.7", "1.2.0", "1.3.0.8b", "1.2.0", VersionVerdict::Newer},    // the number at the start
        {"1.3.0.7", "1.2.0", "1.3.0.x", "1.2.0", VersionVerdict::NotNewer},  // no digit: 0
        {"1.3.0.7", "1.2.0", "1.3.0.99999999999999999999", "1.2.0", VersionVerdict::Newer},
        {"1.3.0.7", "1.2.0", "1.3.0", "1.2.0", VersionVerdict::BadEngineForm},
        {"1.3.0.7", "1.2.0", "1.3.0.7", "1.2", VersionVerdict::BadProgramForm},
        {"1.3.0.7", "1.2.0", "1.3.0.8", "1.2", VersionVerdict::Newer}, // a newer engine stops there
        // Installed versions of another form are not compared.
        {"", "1.2.0", "9.9.9", "1.2.1", VersionVerdict::Newer},
        {"", "", "1.0.0.0", "1", VersionVerdict::NotNewer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareUpdateVersions(c.engine, c.program, c.serverEngine, c.serverProgram), c.verdict)
            << c.engine << " " << c.program << " / " << c.serverEngine << " " << c.serverProgram;
}

// Keywords are matched without regard to case, and the comment line beginning with ";" yields no
// entry, which is why there are 7 lines and not 8. An UPDATE line needs exactly four # fields, so
// three or five are bad. A WARNING line needs its date field. The last line has no line end and is
// still read.
TEST(UpdateList, ReadsUpdatesAndNoticesInFileOrder) {
    const std::string list = "; our list\r\n"
                             "UPDATE#A001#info_a.txt#7/3/2012\r\n"
                             "warning#13/7/2012#  The plugin FLEP\\nhas a NEW version \r\n"
                             "update#B2#info_b.txt\r\n"
                             "UPDATE#C3#info_c.txt#1/1/2013#extra\r\n"
                             "WARNING#no second mark\r\n"
                             "WARNING#1/1/2013#\r\n"
                             "Update#LongId#info_d.txt#2012";
    const std::vector<UpdateListLine> lines = ReadUpdateList(list);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].LineKind, Kind::Update);
    EXPECT_EQ(lines[0].Update.UpdateId, "A001");
    EXPECT_EQ(lines[0].Update.InfoFileName, "info_a.txt");
    EXPECT_EQ(lines[0].Update.UpdateDate, "7/3/2012");
    EXPECT_EQ(lines[1].LineKind, Kind::Notice);
    EXPECT_EQ(lines[1].Notice.DateField, "13/7/2012");
    // The notice text is trimmed and its backslash-n becomes CR LF. An empty text is still a
    // notice.
    EXPECT_EQ(lines[1].Notice.Text, "The plugin FLEP\r\nhas a NEW version");
    EXPECT_EQ(lines[2].LineKind, Kind::BadUpdate);
    EXPECT_EQ(lines[2].Line, "update#B2#info_b.txt");
    EXPECT_EQ(lines[3].LineKind, Kind::BadUpdate);
    EXPECT_EQ(lines[4].LineKind, Kind::BadNotice);
    EXPECT_EQ(lines[5].LineKind, Kind::Notice);
    EXPECT_EQ(lines[5].Notice.Text, "");
    EXPECT_EQ(lines[6].Update.UpdateId, "LongId");

    // A list with LF line ends reads the same once it has CR LF.
    std::string lf = list;
    // Drops the CR of each CR LF to make an LF-only copy. CrlfText restores it, but only for text
    // that has no CR at all.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    EXPECT_EQ(CrlfText(lf), list);
    EXPECT_EQ(CrlfText("a\r\nb\nc"), "a\r\nb\nc"); // a text with a CR is left as it is
}

TEST(UpdateList, RowsShowDoneIdAndDate) {
    struct Case {
        const char* date;
        const char* shown;
    };
    // A day/month/year date gets the month's name and keeps the day as written ("07"). A month of
    // 13, 0 or x, or a date without slashes, is shown unchanged.
    const Case dates[] = {{"7/3/2012", "7 March 2012"},
                          {"07/07/2012", "07 Jule 2012"},
                          {"7/13/2012", "7/13/2012"},
                          {"2012", "2012"},
                          {"7/0/2012", "7/0/2012"},
                          {"1/x/2012", "1/x/2012"},
                          {"", ""}};
    for (const Case& c : dates) EXPECT_EQ(ListDateText(c.date), c.shown) << c.date;

    // A row is the done mark padded to three characters, three spaces, the id cut to four
    // characters and padded to eight, then the date text. "LongId" becomes "Long" and "B2" is
    // followed by six spaces.
    EXPECT_EQ(UpdateListRow({"A001", "i.txt", "7/3/2012"}, false), " NO   A001    7 March 2012");
    EXPECT_EQ(UpdateListRow({"LongId", "i.txt", "2012"}, true), "YES   Long    2012");
    EXPECT_EQ(UpdateListRow({"B2", "i.txt", "2012"}, false), " NO   B2      2012");
    // Done ids match the whole id without regard to case, so "A0011" does not match A001.
    EXPECT_TRUE(IsDoneUpdate({"a001", "B2"}, "A001"));
    EXPECT_FALSE(IsDoneUpdate({"A0011"}, "A001"));
}

TEST(UpdateInfoFile, ReadsKeyValueLines) {
    // Keys are matched without regard to case, "\N" in NEWS becomes CR LF, and a later FILE line
    // replaces an earlier one. STATUS is trimmed, and a line without a bar is skipped.
    const UpdateInfo info =
        ReadUpdateInfo("dll|1.3.0.8\r\nVELQUIN|1.2.1\r\nNEWS|New triggers.\\NFixed water.\r\n"
                       "FILE|update_12.zip\r\nUPDATE|12\r\nFILE|update_13.zip\r\n"
                       "STATUS|  busy  \r\nNOTE|a|b\r\nno bar here\r\n");
    EXPECT_EQ(info.DllVersion, "1.3.0.8");
    EXPECT_EQ(info.ProgramVersion, "1.2.1");
    EXPECT_EQ(info.NewsText, "New triggers.\r\nFixed water.");
    EXPECT_EQ(info.UpdateFile, "update_13.zip"); // the later line wins
    EXPECT_EQ(info.UpdateLabel, "12");
    EXPECT_EQ(info.UpdateStatus, "busy");
    // An information file with no STATUS line reads as "OK".
    EXPECT_EQ(ReadUpdateInfo("DLL|1.0.0.0\n").UpdateStatus, "OK");

    // A page that mentions VELQUIN without the bar form does not count as an information file.
    EXPECT_TRUE(HasUpdateInfoKeys("velquin|1\r\nnews|x"));
    EXPECT_FALSE(HasUpdateInfoKeys("<html><body>VELQUIN</body></html>"));
    EXPECT_TRUE(IsFullAddress("HTTP://example.org/u.zip"));
    EXPECT_TRUE(IsFullAddress("ftp://example.org/u.zip"));
    EXPECT_FALSE(IsFullAddress("files/u.zip"));
}

// tm_year counts from 1900 and tm_mon from 0, so 112 and 2 give 2012 and 3. The name drops the
// text after the last dot and appends year_month_day_hour_minute_second without zero padding.
TEST(UpdateNames, DatedFolderNames) {
    std::tm when{};
    when.tm_year = 112;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    EXPECT_EQ(DatedFolderName("update_12.zip", when), "update_122012_3_7_9_5_0");
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 58;
    // Only ".RAR" is dropped, so "Big.Update" keeps its inner dot.
    EXPECT_EQ(DatedFolderName("Big.Update.RAR", when), "Big.Update2012_12_31_23_59_58");
}

TEST(UpdateServers, ReadsTheFourAddresses) {
    // Keys are matched without regard to case, values are trimmed, and both LF and CR LF end
    // lines. Comments and unknown keys are skipped, and an empty value stays empty.
    const UpdateServers servers =
        ReadUpdateServers("; comment\r\nUpdateServer= http://a.example/download \r\n"
                          "mirrorserver=http://b.example/download\nWebSite=\n"
                          "MirrorPage=http://b.example/\r\nOther=x\r\n");
    EXPECT_EQ(servers.UpdateFolder, "http://a.example/download");
    EXPECT_EQ(servers.MirrorFolder, "http://b.example/download");
    EXPECT_EQ(servers.WebSite, "");
    EXPECT_EQ(servers.MirrorPage, "http://b.example/");
}

TEST(BaseFolders, RecordOfSixBlankPaddedFieldsInWindowsForm) {
    frame_testing::FrameWorld world;
    const testing_support::TempDir& dir = world.dir;
    const std::string& program = world.program;
    // The TRLE folder is set with blanks around it; field 3 holds it trimmed, in Windows form
    // under the Z: drive.
    State().Settings.CurrentTrleFolder.Set(" " + dir / "trle" + " ");
    State().Settings.WadMergerPath.Set(dir / "tools/WadMerger.exe");

    const std::string bytes = EncodeFolderPathsRecord(BaseFoldersRecord());
    ASSERT_EQ(bytes.size(), 1536u);
    // Fields are numbered from 1, so field n starts at (n-1)*256; field 5 starts at 1024.
    const auto field = [&](int n) { return bytes.substr(static_cast<size_t>(n - 1) * 256, 256); };
    const auto padded = [](const std::string& text) { return text + std::string(256 - text.size(), ' '); };
    EXPECT_EQ(field(1), std::string(256, ' '));
    EXPECT_EQ(field(2), std::string(256, ' ')); // no patcher set
    EXPECT_EQ(field(3), padded(platform::WindowsPath(dir / "trle")));
    EXPECT_EQ(field(3).substr(0, 3), "Z:\\");
    EXPECT_EQ(field(4), std::string(256, ' '));
    EXPECT_EQ(field(5), padded(platform::WindowsPath(program)));
    // Field 6 holds the folder of the WadMerger path, not the executable.
    EXPECT_EQ(field(6), padded(platform::WindowsPath(dir / "tools")));

    // A path too long for its field is left blank, never cut into another path.
    FolderPathsRecord record;
    // Exactly 256 characters still fit their field.
    record.Folder[0] = std::string(256, 'a');
    record.Folder[3] = std::string(257, 'b');
    std::string tooLong;
    const std::string edge = EncodeFolderPathsRecord(record, &tooLong);
    EXPECT_EQ(edge.substr(0, 256), std::string(256, 'a'));
    EXPECT_EQ(edge.substr(768, 256), std::string(256, ' '));
    // Folder[3] is reported as "Folder4" because names count from 1, and several names are joined
    // with ", ".
    EXPECT_EQ(tooLong, "Folder4");
    record.Folder[5] = std::string(300, 'c');
    tooLong.clear();
    EncodeFolderPathsRecord(record, &tooLong);
    EXPECT_EQ(tooLong, "Folder4, Folder6");
}

} // namespace
