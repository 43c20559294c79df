/*
 * Covers executable identification, engine-file copying and the first run after installation.
 * IdentifyTomb4Bytes classifies a game executable by its size and by bytes at fixed offsets,
 * returning a code and a text. UpdateTrleEngineFiles copies the program's zarnak files into a
 * level-editor folder, keeping folder files that are newer or better prepared. It reports missing
 * sources once. AnalisiPrimaEsecuzione finishes an installation only while the JUST_INSTALLED.txt
 * marker exists. FrameWorld provides the temporary program and level-editor folders, a fresh state
 * and a fake UI.
 */
#include "tavrel/frame/first_run.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using ::testing::HasSubstr;

namespace {

using frame_testing::Executable;

TEST(IdentifyTomb4, KnownBuildsSizesAndShortFiles) {
    struct Case {
        std::string bytes;
        int code;
        std::string text;
    };
    // Every prepared executable gets a code from 2 to 5, and every unprepared one gets 0 whatever
    // its release word. The text always names release, icon, size and preparation.
    const Case cases[] = {
        {Executable(798720, 4952, true), 3, "RELEASE:2_ICON:32x32_SIZE:CORRECT(798720)_TYPE:Zarnak"},
        {Executable(794624, 7796, true, true), 2,
         "RELEASE:1_ICON:64x64_SIZE:CORRECT(794624)_TYPE:Zarnak:FLEP"},
        {Executable(800000, 8408, true), 4, "RELEASE:2_ICON:64x64_SIZE:UNCORRECT(800000)_TYPE:Zarnak"},
        {Executable(798720, 1234, true), 5, "RELEASE:UNKNOWN_ICON:UNKNOWN_SIZE:CORRECT(798720)_TYPE:Zarnak"},
        {Executable(798720, 4340, false), 0, "RELEASE:1_ICON:32x32_SIZE:CORRECT(798720)_TYPE:NO_Zarnak"},
        // Short files: what lies past their end reads as absent.
        {Executable(683410, 4952, false), 0, "RELEASE:2_ICON:32x32_SIZE:UNCORRECT(683410)_TYPE:NO_Zarnak"},
        {Executable(397, 4952, false), 0, "RELEASE:UNKNOWN_ICON:UNKNOWN_SIZE:UNCORRECT(397)_TYPE:NO_Zarnak"},
        {"", 0, "RELEASE:UNKNOWN_ICON:UNKNOWN_SIZE:UNCORRECT(0)_TYPE:NO_Zarnak"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(IdentifyTomb4Bytes(c.bytes, text), c.code) << c.text;
        EXPECT_EQ(text, c.text);
    }
    frame_testing::FrameWorld world;
    // IdentifyTomb4Exe reads the file and classifies its content like the in-memory version does.
    const std::string path = world.dir.Write("trle/tomb4.exe", Executable(798720, 8408, true));
    std::string text;
    EXPECT_EQ(IdentifyTomb4Exe(path, text), 4);
}

class EngineFiles : public ::testing::Test {
  protected:
    EngineFiles() {
        world.MakeEngineFolder();
        world.dir.Write("program/zarnak/tomb4.exe", kNewEngine);
        world.dir.Write("program/zarnak/Morvesk.dll", "NEW LIBRARY");
    }
    // The source engine is a prepared release-1 executable. The tests check when it may replace
    // the folder's copy.
    const std::string kNewEngine = Executable(kTomb4SizeRelease1, 7796, true);
    // Moves the file's modification time secondsAgo seconds into the past on the filesystem clock,
    // so each test decides which copy counts as newer.
    void SetAge(const std::string& relative, int secondsAgo) {
        std::filesystem::last_write_time(world.dir / relative, std::filesystem::file_time_type::clock::now() -
                                                                   std::chrono::seconds(secondsAgo));
    }
    frame_testing::FrameWorld world;
};

TEST_F(EngineFiles, APreparedRelease2AndNewerFilesAreKept) {
    // The folder already has a prepared release-2 executable, its own library and an Objects.h
    // newer than the program's copy. All of them must survive.
    world.dir.Write("trle/tomb4.exe", Executable(798720, 4952, true));
    world.dir.Write("trle/Morvesk.dll", "MY LIBRARY");
    world.dir.Write("trle/Objects.h", "mine");
    world.dir.Write("trle/vev2od.exe", "old tool");
    SetAge("program/zarnak/Objects.h", 3600);
    UpdateTrleEngineFiles(world.trle);
    EXPECT_EQ(world.dir.Read("trle/tomb4.exe").size(), 798720u);
    EXPECT_EQ(world.dir.Read("trle/Morvesk.dll"), "MY LIBRARY");
    EXPECT_EQ(world.dir.Read("trle/Objects.h"), "mine");
    // The folder's old tool is deleted, and qvlt.exe, which the folder lacked, is copied in.
    EXPECT_FALSE(world.dir.Exists("trle/vev2od.exe"));
    EXPECT_TRUE(world.dir.Exists("trle/qvlt.exe"));
    EXPECT_TRUE(world.ui.shown.empty());
}

TEST_F(EngineFiles, AnUnpreparedOrRelease1ExecutableAndAnOlderObjectsHAreReplaced) {
    // One prepared release-1 executable and one unprepared release-2 executable. Both are replaced
    // by the program's engine.
    for (const std::string& old : {Executable(794624, 4340, true), Executable(798720, 4952, false)}) {
        world.dir.Write("trle/tomb4.exe", old);
        world.dir.Write("trle/Objects.h", "older");
        SetAge("trle/Objects.h", 3600);
        UpdateTrleEngineFiles(world.trle);
        EXPECT_EQ(world.dir.Read("trle/tomb4.exe"), kNewEngine);
        EXPECT_NE(world.dir.Read("trle/Objects.h"), "older");
    }
    // The folder had no library of its own, so the program's copy is added.
    EXPECT_EQ(world.dir.Read("trle/Morvesk.dll"), "NEW LIBRARY");
}

// Brindlow.exe is copied, but Objects.h and Morvesk.dll are not, so copying stops once a missing
// source is reached. One message names every missing file and the folder they belong in.
TEST_F(EngineFiles, MissingSourcesAreNamedOncePerProgramFolderAndStopTheCopy) {
    std::filesystem::remove(world.dir / "program/zarnak/qvlt.exe");
    std::filesystem::remove(world.dir / "program/zarnak/Morvesk.dll");
    UpdateTrleEngineFiles(world.trle);
    EXPECT_TRUE(world.dir.Exists("trle/Brindlow.exe"));
    EXPECT_FALSE(world.dir.Exists("trle/Objects.h"));
    EXPECT_FALSE(world.dir.Exists("trle/Morvesk.dll"));
    ASSERT_EQ(world.ui.shown.size(), 1u);
    EXPECT_EQ(world.ui.shown[0].text, "Missing engine files: qvlt.exe, Morvesk.dll\r\nThey belong in the folder: " +
                                          world.program + "/zarnak\r\nTavrel copies them from there into every "
                                          "level-editor folder it loads; until they are there, the level-editor "
                                          "folders keep the engine files they have.");

    // The next start only logs it; another file missing is told again; all there, the record goes.
    UpdateTrleEngineFiles(world.trle);
    EXPECT_EQ(world.ui.shown.size(), 1u);
    std::filesystem::remove(world.dir / "program/zarnak/tomb4.exe");
    UpdateTrleEngineFiles(world.trle);
    ASSERT_EQ(world.ui.shown.size(), 2u);
    EXPECT_THAT(world.ui.shown[1].text, HasSubstr("Missing engine files: tomb4.exe, qvlt.exe, Morvesk.dll\r\n"));
    // With every source back, the next update shows nothing and deletes the record of missing
    // files.
    world.MakeEngineFolder();
    UpdateTrleEngineFiles(world.trle);
    EXPECT_EQ(world.ui.shown.size(), 2u);
    EXPECT_FALSE(world.dir.Exists("program/" + std::string(kMissingEngineFilesName)));
}

TEST_F(EngineFiles, EmptyOrUnknownSourcesNeverReplaceTheFolderFiles) {
    // An unprepared executable in the folder, which a valid source would replace.
    const std::string mine = Executable(kTomb4SizeRelease1, 4340, false); // unprepared: would be replaced
    world.dir.Write("trle/tomb4.exe", mine);
    world.dir.Write("trle/Objects.h", "older");
    SetAge("trle/Objects.h", 3600);
    // The sources tried are an empty file, text that is not an executable, an unknown release word
    // and an unprepared release-2 executable.
    for (const std::string& engine : {std::string(), std::string("not a game"), Executable(kTomb4SizeRelease2, 1, true),
                                      Executable(kTomb4SizeRelease2, 4952, false)}) {
        world.dir.Write("program/zarnak/tomb4.exe", engine);
        world.dir.Write("program/zarnak/Objects.h", "");
        world.dir.Write("program/zarnak/Morvesk.dll", "");
        UpdateTrleEngineFiles(world.trle);
        EXPECT_EQ(world.dir.Read("trle/tomb4.exe"), mine) << engine.size();
        EXPECT_EQ(world.dir.Read("trle/Objects.h"), "older");
        // An empty source library is not copied either.
        EXPECT_FALSE(world.dir.Exists("trle/Morvesk.dll"));
        EXPECT_TRUE(world.ui.shown.empty());
    }
    // The first run's copy keeps the same rule.
    State().Settings.CurrentTrleFolder.Set(world.trle);
    AggiornaTrleDaZarnak();
    EXPECT_EQ(world.dir.Read("trle/tomb4.exe"), mine);
    EXPECT_EQ(world.dir.Read("trle/Objects.h"), "older");
}

// A fake installation: the marker, the help pictures, the tools and the engine files.
class FirstRun : public ::testing::Test {
  protected:
    // The installation has eleven help pictures, two tools and the marker, and the level-editor
    // folder is made current.
    FirstRun() {
        world.MakeEngineFolder();
        world.dir.Write("program/JUST_INSTALLED.txt", "");
        for (int i = 0; i < 11; ++i) world.dir.Write("program/Help/pic" + std::to_string(i) + ".jpg", "jpg");
        world.dir.Write("program/tools/converter.exe", "tool");
        world.dir.Write("program/tools/Strpix3_v130.exe", "patched");
        State().Settings.CurrentTrleFolder.Set(world.trle);
    }
    frame_testing::FrameWorld world;
};

TEST_F(FirstRun, FinishesTheInstallationAndRemovesTheMarker) {
    const std::string strPix = world.dir.Write("strpix/StrPix.exe", "old");
    State().Settings.StrPixPath.Set(strPix);
    // Queues the answer for the question about the patched StrPix. Yes copies it next to the
    // configured StrPix and points the setting at the copy.
    world.ui.messageAnswers.push_back(platform::MsgResult::Yes); // use the patched StrPix
    AnalisiPrimaEsecuzione();
    EXPECT_TRUE(State().InitialisationDone);
    EXPECT_TRUE(world.dir.Exists("trle/Help/pic10.jpg"));
    EXPECT_FALSE(world.dir.Exists("program/Help")) << "the help pictures move into the level-editor folder";
    EXPECT_EQ(world.dir.Read("trle/tools/converter.exe"), "tool");
    EXPECT_TRUE(world.dir.Exists("trle/QV_Constants.txt"));
    EXPECT_TRUE(world.dir.Exists("trle/Pix"));
    EXPECT_EQ(world.dir.Read("strpix/Strpix3_v130.exe"), "patched");
    EXPECT_EQ(State().Settings.StrPixPath.Value(), world.dir / "strpix/Strpix3_v130.exe");
    EXPECT_FALSE(world.dir.Exists("program/JUST_INSTALLED.txt"));
    // The run leaves its own log in the program folder.
    EXPECT_TRUE(world.dir.Exists("program/first_execution_log.txt"));
    EXPECT_THAT(world.dir.Read("program/first_execution_log.txt"),
                HasSubstr("FIRST RUNNING AFTER INSTALLATION"));
}

TEST_F(FirstRun, AToolsFolderThatCannotBeMadeKeepsTheMarker) {
    // A plain file holds the tools path, so the folder cannot be created. The run stops with a
    // message and keeps the marker.
    world.dir.Write("trle/tools", "a file where the folder should be");
    AnalisiPrimaEsecuzione();
    EXPECT_TRUE(world.ui.ShowedMessageContaining("ERROR: cann't create folder: "));
    EXPECT_TRUE(world.dir.Exists("program/JUST_INSTALLED.txt")) << "the first run is repeated next time";
}

TEST_F(FirstRun, AnArchiveThatCannotBeUnpackedIsKept) {
    // An archive that fails to unpack stays in the program folder, and the failure goes only to
    // the log.
    world.dir.Write("program/objdatabase.rar", "not an archive at all");
    AnalisiPrimaEsecuzione();
    EXPECT_TRUE(world.dir.Exists("program/objdatabase.rar"));
    EXPECT_THAT(world.Log(), HasSubstr("ERROR: in decompression"));
}

TEST_F(FirstRun, WithoutTheMarkerNothingHappens) {
    std::filesystem::remove(world.dir / "program/JUST_INSTALLED.txt");
    AnalisiPrimaEsecuzione();
    // Without the marker, initialisation is not marked as done and nothing is copied. Only a log
    // line records the skip.
    EXPECT_FALSE(State().InitialisationDone);
    EXPECT_FALSE(world.dir.Exists("trle/tools"));
    EXPECT_THAT(world.Log(), HasSubstr("missing JUST_INSTALLED.txt file"));
}

} // namespace
