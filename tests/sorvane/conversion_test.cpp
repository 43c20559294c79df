#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shared/path_text.h"
#include "sorvane/conversion.h"
#include "sorvane/formats/tga_writer.h"
#include "tests/sorvane/sorvane_run.h"
#include "tests/support/other_program_save.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sorvane;
using namespace sorvane_test;

namespace {

std::string HexOf(size_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%zX", v);
    return buf;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(SorvaneArithmetic, GridSizesVersionsAndRounding) {
    EXPECT_EQ(CountTextures(256, 512, 64), 32);
    EXPECT_EQ(CountTextures(250, 130, 64), 6);
    EXPECT_EQ(CountTextures(32, 512, 64), 0);
    struct Size {
        int count, align, width, height;
    };
    for (const Size& s : std::vector<Size>{{32, 128, 256, 2048},
                                           {16, 128, 256, 1024},
                                           {16, 64, 256, 256},
                                           {17, 64, 256, 320},
                                           {5, 256, 1024, 512},
                                           {0, 128, 256, 0}}) {
        const TargetSize t = ComputeTargetSize(s.count, s.align);
        EXPECT_EQ(t.width, s.width) << s.count << " at " << s.align;
        EXPECT_EQ(t.height, s.height) << s.count << " at " << s.align;
    }
    EXPECT_EQ(VersionForAlignment(64), 49);
    EXPECT_EQ(VersionForAlignment(128), 50);
    EXPECT_EQ(VersionForAlignment(256), 51);
    EXPECT_EQ(VersionForAlignment(32), 0);

    for (const auto& [value, rounded] : std::vector<std::pair<double, double>>{{143.5, 144},
                                                                               {144.5, 144},
                                                                               {2.5, 2},
                                                                               {3.5, 4},
                                                                               {-2.5, -2},
                                                                               {15.5, 16},
                                                                               {16.4, 16},
                                                                               {16.6, 17}}) {
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
    }
    EXPECT_EQ(SingleText(2.0f), "2");
    EXPECT_EQ(SingleText(0.5f), "0.5");
    EXPECT_EQ(SingleText(1.0f), "1");
    EXPECT_EQ(SingleText(16.5f), "16.5");
}

// The worked example: 64 to 128 on a 256 x 512 map, one texture of 32 x 32 at (96, 200).
TEST_F(SorvaneRun, ConvertsTheWorkedExampleWithItsLogMapProjectAndBackups) {
    const CBitmap source = MarkedMap(256, 512);
    WriteMap(source);
    WriteProject({Tail(96, 200, 31, 31, 0xA1B2, 0x7E)});
    const std::string originalMap = dir.Read("cdrive/TRLE/Maps/level.tga");
    const std::string originalProject = dir.Read("cdrive/TRLE/projects/level.prj");
    ASSERT_TRUE(Load());
    EXPECT_EQ(state.mapPath, kMapName);
    EXPECT_EQ(state.pictureSrc, source);

    ASSERT_TRUE(Convert(64, 128));

    EXPECT_EQ(ProjectRecords(), std::vector<TailInfo>{Tail(192, 784, 63, 63, 0xA1B2, 0x7E)});
    EXPECT_EQ(ProjectVersion(), 50);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj").size(), originalProject.size());

    // Source tile (64, 192) drawn doubled at (128, 768), pixels repeated; the rest black.
    CBitmap expected(256, 2048);
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i) expected.SetPixel(128 + i, 768 + j, Marked(64 + i / 2, 192 + j / 2));
    EXPECT_EQ(MapOnDisk(), expected);

    const std::string backupMap = "C:\\TRLE\\maps\\Backup_LEVEL.tga";
    const std::string backupProject = dir / "cdrive/TRLE/projects/Backup_level.prj";
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/Backup_LEVEL.tga"), originalMap);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/Backup_level.prj"), originalProject);

    const std::string P = ProjectFile();
    const std::string closing = "Conversion is complete.\r\nNew project and tga files:\r\n" + P + "\r\n" +
                                kMapName + "\r\n\r\nBackup of previous files: \r\n" + backupProject + "\r\n" +
                                backupMap;
    const size_t dot = originalProject.find(".tga ");
    const std::string log = "Source Size Align: 64\r\nTarget Size Align: 128\r\n"
                            "Resizing factor: 2\r\n"
                            "Performing backup of original files\r\n"
                            "Create backup: " +
                            backupMap +
                            "\r\n"
                            "Create backup: " +
                            backupProject +
                            "\r\n"
                            "Source map Size: 256 x 512\r\n"
                            "Number of source textures: 32\r\n"
                            "Grid of source map: 4 x 8\r\n"
                            "Target map size: 256 x 2048\r\n"
                            "Grid of target map: 2 x 16\r\n"
                            "Loading room tail infos\r\n"
                            "Offset for '.tga': 0x" +
                            HexOf(dot + 1) +
                            "\r\n"
                            "Size file: 0x" +
                            HexOf(originalProject.size()) +
                            "\r\n"
                            "Loaded 1 Texture Tail Infos\r\n"
                            "\tConverting tailinfo 0\r\n"
                            "\t\tOrgX=96 OrgY=200 SizeX=32 SizeY=32\r\n"
                            "\t\tVirtual Source: GridX=1  GridY=3 OffsetX=32 OffsetY=8  Index=13\r\n"
                            "\t\tEffective Source grid: GridX=1 GridY=3\r\n"
                            "\t\tEffective Source pixels:  OrgX=64  OrgY=192\r\n"
                            "\t\tTarget: OrgX=128 OrgY=768\r\n"
                            "\t\tNew Tail Data: OrgX=192 OrgY=784 SizeX=64 SizeY=64\r\n"
                            "Saving tga map: " +
                            std::string(kMapName) +
                            "\r\n"
                            "Updating project: " +
                            P +
                            "\r\n"
                            "Conversion is complete\r\n" +
                            closing + "\r\n";
    EXPECT_EQ(state.LogText, log);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, closing);
    EXPECT_EQ(view.infos.back(), "Conversion is complete");
    EXPECT_EQ(view.progress, (std::vector<int>{100, 0}));
}

// 128 to 64: factor 0.5, tiles shrunk by dropping pixels, halves rounded to even.
TEST_F(SorvaneRun, ShrinkingRoundsHalvesToEvenAndDropsPixels) {
    WriteMap(MarkedMap(256, 256));
    // Both records lie in source tile 2 (column 0, row 1), which goes to target x 128, y 0.
    WriteProject({Tail(31, 128 + 40, 32, 32), Tail(33, 128 + 41, 0, 127)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(128, 64));

    // 31 x 0.5 + 128 = 143.5 -> 144; 33 x 0.5 + 128 = 144.5 -> 144; 41 x 0.5 = 20.5 -> 20;
    // sizes 33 x 0.5 = 16.5 -> stored round(15.5) = 16; 1 x 0.5 - 1 = -0.5 -> 0 (even).
    EXPECT_EQ(ProjectRecords(), (std::vector<TailInfo>{Tail(144, 20, 16, 16), Tail(144, 20, 0, 63)}));
    EXPECT_EQ(ProjectVersion(), 49);
    EXPECT_TRUE(Contains(state.LogText, "\t\tNew Tail Data: OrgX=144 OrgY=20 SizeX=16.5 SizeY=16.5\r\n"));
    EXPECT_TRUE(Contains(state.LogText, "Resizing factor: 0.5\r\n"));

    const CBitmap map = MapOnDisk();
    ASSERT_EQ(map.Width(), 256);
    ASSERT_EQ(map.Height(), 64); // 4 textures, 4 a row
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(map.Pixel(128 + i, j), Marked(i * 2, 128 + j * 2)) << i << "," << j;
    EXPECT_EQ(map.Pixel(0, 0), 0u);
    EXPECT_EQ(map.Pixel(64, 0), 0u);
}

TEST_F(SorvaneRun, TexturesAlreadyOfTheTargetSizeAreCopiedUnchangedAndReported) {
    WriteMap(MarkedMap(256, 256));
    // A 128 x 128 texture in tile 5 (column 1, row 1 of the source) and a 32 x 32 one in tile 0.
    WriteProject({Tail(64 + 3, 64 + 2, 127, 127), Tail(0, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 128));
    // Tile 5 goes to target column 1, row 2: (128, 256); offsets and sizes kept.
    EXPECT_EQ(ProjectRecords(),
              (std::vector<TailInfo>{Tail(128 + 3, 256 + 2, 127, 127), Tail(0, 0, 63, 63)}));
    const CBitmap map = MapOnDisk();
    ASSERT_EQ(map.Height(), 1024);
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 128; ++i) ASSERT_EQ(map.Pixel(128 + i, 256 + j), Marked(64 + i, 64 + j));
    EXPECT_TRUE(Contains(ui.shown.back().text,
                         "\r\n\r\nWARNING: found 1 texture that they have alread a size "
                         "greather than 64x64. Above textures have been let unchanged"));

    // The same alignment on both sides: every 64 x 64 texture counts as unchanged.
    WriteProject({Tail(0, 0, 63, 63), Tail(64, 0, 63, 63), Tail(128, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 64));
    EXPECT_TRUE(Contains(ui.shown.back().text, "WARNING: found 2 texture"));
}

TEST_F(SorvaneRun, ValuesThatDoNotFitTheirFieldKeepTheOldValue) {
    WriteMap(MarkedMap(256, 64));
    // 64 to 256: tile 1 lands at target x 256, which OrgX cannot hold; 200 x 4 - 1 does not fit
    // SizeX either. OrgY (0 + 0) and SizeY (8 x 4 - 1) do.
    WriteProject({Tail(64 + 10, 0, 199, 7)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 256));
    EXPECT_EQ(ProjectRecords(), std::vector<TailInfo>{Tail(64 + 10, 0, 199, 31)});
    EXPECT_EQ(ProjectVersion(), 51);
    EXPECT_EQ(MapOnDisk().Width(), 1024);
}

TEST_F(SorvaneRun, RepairRewritesTheFirst256TailInfosAndLeavesTheMapAlone) {
    WriteMap(MarkedMap(256, 256));
    std::vector<TailInfo> records;
    for (int i = 0; i < 400; ++i) records.push_back(Tail(i % 4 * 64 + 1, 0, 15, 31));
    WriteProject(records);
    const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
    ASSERT_TRUE(Load());
    ui.messageAnswers.push_back(platform::MsgResult::Ok);
    ASSERT_TRUE(ConfirmRepair());
    EXPECT_TRUE(Contains(ui.shown.back().text, "(Repair v50 project) only when you hade got"));
    ASSERT_TRUE(Convert(64, 128, true));

    const std::vector<TailInfo> after = ProjectRecords();
    ASSERT_EQ(after.size(), 400u);
    for (size_t i = 0; i < 400; ++i) {
        // Tile k = i % 4 goes to target column k % 2, row k / 2; offset 1 doubles to 2.
        const TailInfo want =
            i < 256 ? Tail(static_cast<int>(i % 4 % 2 * 128 + 2), static_cast<int>(i % 4 / 2 * 128), 31, 63)
                    : records[i];
        ASSERT_EQ(after[i], want) << i;
    }
    EXPECT_EQ(ProjectVersion(), 50);
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
    EXPECT_FALSE(dir.Exists("cdrive/TRLE/Maps/Backup_LEVEL.tga"));
    EXPECT_TRUE(dir.Exists("cdrive/TRLE/projects/Backup_level.prj"));
    EXPECT_EQ(view.progress[view.progress.size() - 2], 64);
    EXPECT_FALSE(Contains(state.LogText, "Saving tga map"));
    EXPECT_EQ(ui.shown.back().text,
              "Correction is complete.\r\nNew project file:\r\n" + ProjectFile() +
                  "\r\n\r\nBackup of previous project: \r\n" +
                  (dir / "cdrive/TRLE/projects/Backup_level.prj") +
                  "\r\n\r\nNow you have to click on [R] (reset) button in Animated Range "
                  "window and set newly your animate ranges");

    ui.messageAnswers.push_back(platform::MsgResult::Cancel);
    EXPECT_FALSE(ConfirmRepair());
}

TEST_F(SorvaneRun, BackupsNeverReplaceEarlierOnesAndAFailedBackupWritesNothing) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    dir.Write("cdrive/TRLE/Maps/Backup_LEVEL.tga", "an earlier backup");
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 128));
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/Backup_LEVEL.tga"), "an earlier backup");
    EXPECT_TRUE(dir.Exists("cdrive/TRLE/Maps/Backup1_LEVEL.tga"));
    EXPECT_TRUE(Contains(state.LogText, "Create backup: C:\\TRLE\\maps\\Backup1_LEVEL.tga\r\n"));

    // A backup that cannot be written (a folder holds its name) stops the run before any write.
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
    const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
    std::filesystem::remove(dir / "cdrive/TRLE/projects/Backup_level.prj");
    dir.MakeFolder("cdrive/TRLE/projects/Backup_level.prj");
    ASSERT_TRUE(Load());
    EXPECT_FALSE(Convert(64, 128));
    EXPECT_TRUE(ui.ShowedMessageContaining("Error creating backup file: " +
                                           (dir / "cdrive/TRLE/projects/Backup_level.prj")));
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj"), project);
}

TEST_F(SorvaneRun, ASecondRunNeedsTheProjectLoadedAgain) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 128));
    const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
    const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");

    EXPECT_FALSE(Convert(64, 128));
    EXPECT_TRUE(Contains(ui.shown.back().text, "Load the project again"));
    EXPECT_FALSE(Convert(64, 128, true));
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj"), project);

    // Loaded again, the converted files are the new source.
    ASSERT_TRUE(Load());
    EXPECT_EQ(state.pictureSrc.Height(), 1024);
    ASSERT_TRUE(Convert(128, 64));
    // A 64 x 64 texture going to 64: copied as it is.
    EXPECT_EQ(ProjectRecords(), std::vector<TailInfo>{Tail(0, 0, 63, 63)});
    EXPECT_EQ(MapOnDisk().Height(), 256);
}

TEST_F(SorvaneRun, RefusedRunsNameTheReasonAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(SorvaneRun&)> setup;
        std::string message;
        bool backupsMade;
    };
    const std::vector<Case> cases = {
        {"no project", [](SorvaneRun& r) { r.state.projectPath.clear(); }, "Missing project file name",
         false},
        {"no map", [](SorvaneRun& r) { r.state.mapPath.clear(); }, "Missing tga map file name", false},
        {"map narrower than a tile", [](SorvaneRun& r) { r.state.pictureSrc = CBitmap(32, 512); },
         "The tga map (32 x 512) holds no whole texture of 64x64", false},
        {"map gone", [](SorvaneRun& r) { std::filesystem::remove(r.MapFile()); }, "doesn't exist any more",
         false},
        {"map chosen by hand is no .tga",
         [](SorvaneRun& r) { r.state.mapPath = r.dir.Write("cdrive/TRLE/Maps/level.bmp", "x"); },
         "The texture map is not a .tga file: ", false},
        {"count 1024",
         [](SorvaneRun& r) {
             ProjectShape p;
             p.mapName = kMapName;
             p.records.assign(1024, Tail(0, 0, 1, 1));
             r.dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
         },
         "Abnormal number of tail infos (1024 ) . Project is corrupted", true},
        {"table past the end",
         [](SorvaneRun& r) {
             ProjectShape p;
             p.mapName = kMapName;
             p.records = {Tail(0, 0, 1, 1)};
             p.countField = 9;
             p.afterTable.clear();
             r.dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
         },
         "goes past the end of the project file", true},
        {"no map name followed by a space",
         [](SorvaneRun& r) {
             ProjectShape p;
             p.mapName = std::string(kMapName) + "\x01";
             p.records = {Tail(0, 0, 1, 1)};
             r.dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
         },
         "Cann't locate tga filename in current project. Project is corrupted", true},
        {"read-only project",
         [](SorvaneRun& r) {
             std::filesystem::permissions(r.ProjectFile(), std::filesystem::perms::owner_read,
                                          std::filesystem::perm_options::replace);
         },
         "Error trying to update project file: ", true},
        {"read-only map",
         [](SorvaneRun& r) {
             std::filesystem::permissions(r.MapFile(), std::filesystem::perms::owner_read,
                                          std::filesystem::perm_options::replace);
         },
         "Error trying to save tga map file in: " + std::string(kMapName) + "\r\nError: Permission denied",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* f : {"Maps/Backup_LEVEL.tga", "projects/Backup_level.prj"})
            std::filesystem::remove(dir / (std::string("cdrive/TRLE/") + f));
        WriteMap(MarkedMap(256, 512));
        WriteProject({Tail(0, 0, 31, 31)});
        ASSERT_TRUE(Load());
        c.setup(*this);
        const std::string map =
            std::filesystem::exists(MapFile()) ? dir.Read("cdrive/TRLE/Maps/level.tga") : "";
        const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
        ui.shown.clear();
        EXPECT_FALSE(Convert(64, 128));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_TRUE(Contains(ui.shown[0].text, c.message)) << ui.shown[0].text;
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
        EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj"), project);
        if (!map.empty()) {
            EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
        }
        EXPECT_EQ(dir.Exists("cdrive/TRLE/projects/Backup_level.prj"), c.backupsMade);
        for (const char* f : {"cdrive/TRLE/Maps/level.tga", "cdrive/TRLE/projects/level.prj"}) {
            if (dir.Exists(f)) {
                std::filesystem::permissions(dir / f, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add);
            }
        }
    }
}

TEST_F(SorvaneRun, AProjectChangedDuringTheRunIsReportedAfterTheMapWasWritten) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)});
    ASSERT_TRUE(Load());
    // Another program cuts the project short while the map is being saved.
    view.onInfo = [&](std::string_view text) {
        if (text.starts_with("Saving tga map")) dir.Write("cdrive/TRLE/projects/level.prj", "PROJFILE");
    };
    EXPECT_FALSE(Convert(64, 128));
    const std::string text = ui.shown.back().text;
    EXPECT_TRUE(Contains(text, "Error trying to update project file: " + ProjectFile())) << text;
    EXPECT_TRUE(Contains(text, "The tga map file has already been converted: " + std::string(kMapName)));
    EXPECT_TRUE(Contains(text, dir / "cdrive/TRLE/projects/Backup_level.prj"));
    EXPECT_EQ(MapOnDisk().Height(), 1024);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj"), "PROJFILE");
    EXPECT_FALSE(Convert(64, 128)); // the map changed: load again first
}

// A run that ends between its two writes (the program is killed, or the project cannot be
// written) never leaves a converted map beside an unconverted project for the next load: the map
// is put back from its backup and the user is told, or both files stand converted.
TEST_F(SorvaneRun, ARunCutShortBetweenMapAndProjectIsPutRightAtTheNextLoad) {
    const struct {
        const char* step;
        bool killed; // else the project turns read-only at that step
        bool mapPutBack;
        bool converted;
    } cases[] = {
        {"Saving tga map", true, false, false},
        {"Updating project", true, true, false},
        {"Conversion is complete", true, false, true},
        {"Saving tga map", false, true, false},
    };
    const std::string note = ProjectFile() + ".unfinished_conversion.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.killed ? " (killed)" : " (read-only project)"));
        WriteMap(MarkedMap(256, 256));
        WriteProject({Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)});
        const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
        const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
        state = SorvaneState();
        ASSERT_TRUE(Load());

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            view.onInfo = [&](std::string_view text) {
                if (!text.starts_with(c.step)) return;
                if (c.killed) _exit(0);
                chmod(ProjectFile().c_str(), 0444);
            };
            const bool converted = Convert(64, 128);
            _exit(!c.killed && !converted ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not stop at its step";

        // The next start of the program loads the project again.
        state = SorvaneState();
        ui.shown.clear();
        ASSERT_TRUE(Load());
        chmod(ProjectFile().c_str(), 0644);
        EXPECT_EQ(ui.ShowedMessageContaining("the map has been put back from its backup"), c.mapPutBack);
        if (c.mapPutBack) {
            // The converted map is not lost with the put-back: it is kept beside the map, and named.
            const std::string said = ui.shown.back().text;
            const std::string mark = "The converted map is kept in: ";
            ASSERT_NE(said.find(mark), std::string::npos) << said;
            const std::string kept = said.substr(said.find(mark) + mark.size());
            EXPECT_EQ(GetFileFolder(platform::PathBehindLinks(kept)), dir / "cdrive/TRLE/Maps");
            sorvane::TgaHeader h;
            sorvane::CBitmap pic;
            std::string error;
            std::string bytes;
            ASSERT_TRUE(platform::ReadFileBytes(kept, bytes, &error)) << error;
            ASSERT_TRUE(sorvane::DecodeTGA(bytes, h, pic, error)) << error;
            EXPECT_EQ(pic.Height(), 1024);
            std::remove(platform::NativePath(kept).c_str());
        }
        if (c.converted) {
            EXPECT_EQ(MapOnDisk().Height(), 1024);
            EXPECT_EQ(ProjectVersion(), 50);
        } else {
            EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == map);
            EXPECT_TRUE(dir.Read("cdrive/TRLE/projects/level.prj") == project);
        }
        EXPECT_EQ(state.pictureSrc.Height(), c.converted ? 1024 : 256);
        EXPECT_FALSE(std::filesystem::exists(note));
    }
}

// Another program's save lands while the run's update of the project waits for it: the table is
// patched into the project as that save left it, where it stands as the run read it; a save that
// moved it makes the update refuse. That save is never written back over.
TEST_F(SorvaneRun, AnotherProgramsSaveOfTheProjectThatLandsWhileTheUpdateWaitsIsKept) {
    const struct {
        const char* what;
        size_t at;         // where their save changes the project
        std::string bytes; // what it puts there, in place of one byte
        bool converted;
    } cases[] = {
        {"a byte before the table", 14, "R", true},
        {"a byte more before the table", 14, "Rr", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMap(MarkedMap(256, 256));
        WriteProject({Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)});
        state = SorvaneState();
        ASSERT_TRUE(Load());
        std::string theirs = dir.Read("cdrive/TRLE/projects/level.prj");
        theirs.replace(c.at, 1, c.bytes);
        std::unique_ptr<testing_support::OtherProgramSave> other;
        view.onInfo = [&](std::string_view text) {
            if (!text.starts_with("Updating project")) return;
            other = std::make_unique<testing_support::OtherProgramSave>(ProjectFile(), theirs);
            ASSERT_TRUE(other->Holds());
            other->GoOnAfter(std::chrono::milliseconds(200));
        };
        EXPECT_EQ(Convert(64, 128), c.converted);
        view.onInfo = nullptr;
        ASSERT_TRUE(other && other->Landed());
        const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
        if (c.converted) {
            // Their change stays; the run changes only the version and the table after the marker.
            const size_t marker = theirs.find(".tga ");
            ASSERT_EQ(project.size(), theirs.size());
            EXPECT_EQ(project.substr(10, marker - 10), theirs.substr(10, marker - 10));
            EXPECT_EQ(ProjectVersion(), 50);
        } else {
            EXPECT_EQ(project, theirs);
            EXPECT_TRUE(ui.ShowedMessageContaining("has been changed since"));
        }
        std::remove((ProjectFile() + ".unfinished_conversion.txt").c_str());
    }
}

// A save of the map by another program lands while the next load's put-back waits for it: the map
// no longer holds what the run wrote, so nothing is put back, their map stays and the note too.
TEST_F(SorvaneRun, AnotherProgramsSaveOfTheMapThatLandsWhileThePutBackWaitsIsKept) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(ConvertCutBetweenItsWrites(64, 128)) << "the run did not stop between its writes";
    std::string theirs = dir.Read("cdrive/TRLE/Maps/level.tga");
    theirs.back() = static_cast<char>(theirs.back() ^ 0x55);
    state = SorvaneState();
    ui.shown.clear();
    {
        testing_support::OtherProgramSave other(MapFile(), theirs);
        ASSERT_TRUE(other.Holds());
        other.GoOnAfter(std::chrono::milliseconds(200));
        EXPECT_FALSE(Load());
        ASSERT_TRUE(other.Landed());
    }
    EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == theirs);
    EXPECT_TRUE(ui.ShowedMessageContaining("has been changed since"));
    EXPECT_FALSE(ui.ShowedMessageContaining("put back from its backup"));
    EXPECT_TRUE(std::filesystem::exists(ProjectFile() + ".unfinished_conversion.txt"));
}

// A project made on another computer names a map that is not here, and the user picked the map by
// hand. A run stopped at the wait for the project (another program is saving it) leaves the map
// converted and the project not, and the status line says so; the next load, with that map picked
// again, puts it back from its backup. A note of another project, or another map picked, changes
// nothing; no map picked neither, and the box says that none was.
TEST_F(SorvaneRun, AStoppedRunOfAProjectWhoseMapWasPickedByHandIsPutRightAtTheNextLoad) {
    const std::string other = dir / "cdrive/TRLE/Maps/other.tga";
    const struct {
        const char* what;
        std::string loaded; // the project the next load opens, in the folder
        std::string picked; // the map the user picks for it
        std::string why;    // what the refusal says ("" where the map is put back)
    } cases[] = {
        {"the same map picked", "cdrive/TRLE/projects/level.prj", MapFile(), ""},
        {"another map picked", "cdrive/TRLE/projects/level.prj", other,
         "which is not the map picked for this project: load the project again and pick that map"},
        {"the project and its note copied elsewhere", "elsewhere/level.prj", MapFile(), "not for this one"},
        // The note stays, named with what to do.
        {"no map picked", "cdrive/TRLE/projects/level.prj", "",
         "No tga map was picked for it, so its map " + MapFile() +
             " has not been put back from its backup. Nothing has been changed. Load the project again and "
             "pick that map to have it put back; the note of the conversion stays: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMap(MarkedMap(256, 256));
        ProjectShape p;
        p.mapName = "D:\\levels\\LEVEL.tga";
        p.records = {Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)};
        dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
        const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
        const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
        dir.Write("cdrive/TRLE/Maps/other.tga", map);
        state = SorvaneState();
        ui.fileAnswers = {ProjectFile(), MapFile()};
        ASSERT_TRUE(LoadProject(state));

        std::unique_ptr<testing_support::OtherProgramSave> saving;
        view.onInfo = [&](std::string_view text) {
            if (!text.starts_with("Updating project")) return;
            saving = std::make_unique<testing_support::OtherProgramSave>(ProjectFile(), project);
            ASSERT_TRUE(saving->Holds());
        };
        ui.waits.clear();
        ui.waitAnswers = {platform::FakeUi::WaitAnswer::Stop};
        ui.shown.clear();
        std::string status;
        view.onInfo = [&, updating = view.onInfo](std::string_view text) {
            status = text;
            updating(text);
        };
        EXPECT_FALSE(Convert(64, 128));
        view.onInfo = nullptr;
        ASSERT_TRUE(saving && saving->Landed());
        EXPECT_EQ(ui.waits.size(), 1u);
        EXPECT_EQ(status, "Conversion stopped: the tga map has been converted, the project has not");
        EXPECT_TRUE(ui.ShowedMessageContaining(
            "The next load of the project puts the map back from its backup while the "
            "project is unchanged, once this map is picked for it again"));
        const std::string converted = dir.Read("cdrive/TRLE/Maps/level.tga");
        ASSERT_NE(converted, map);
        ASSERT_TRUE(dir.Read("cdrive/TRLE/projects/level.prj") == project);
        const std::string note = dir.Read("cdrive/TRLE/projects/level.prj.unfinished_conversion.txt");
        dir.Write("elsewhere/level.prj", project);
        dir.Write("elsewhere/level.prj.unfinished_conversion.txt", note);

        // The next start of the program loads the project again.
        state = SorvaneState();
        ui.shown.clear();
        ui.fileAnswers = {dir / c.loaded};
        if (!c.picked.empty()) ui.fileAnswers.push_back(c.picked);
        EXPECT_EQ(LoadProject(state), c.why.empty());
        if (c.why.empty()) {
            EXPECT_TRUE(ui.ShowedMessageContaining("the map has been put back from its backup"));
            EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == map);
            EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/Converted_level.tga") == converted);
            EXPECT_FALSE(dir.Exists("cdrive/TRLE/projects/level.prj.unfinished_conversion.txt"));
            EXPECT_EQ(state.mapPath, MapFile());
        } else {
            EXPECT_TRUE(ui.ShowedMessageContaining(c.why));
            EXPECT_TRUE(ui.ShowedMessageContaining(dir / (c.loaded + ".unfinished_conversion.txt")));
            EXPECT_TRUE(ui.ShowedMessageContaining("Nothing has been changed"));
            EXPECT_FALSE(ui.ShowedMessageContaining("the map has been put back from its backup"));
            // No box speaks of a map picked where none was.
            EXPECT_EQ(ui.ShowedMessageContaining("the map picked"), c.picked == other);
            EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == converted);
            EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/other.tga") == map);
            EXPECT_TRUE(dir.Read(c.loaded + ".unfinished_conversion.txt") == note);
        }
        std::remove((ProjectFile() + ".unfinished_conversion.txt").c_str());
        std::remove((dir / "cdrive/TRLE/Maps/Converted_level.tga").c_str());
    }
}

// A note that came with the project from elsewhere is only followed where it names this
// project's conversion: it never makes a load overwrite another file.
TEST_F(SorvaneRun, ANoteThatNamesOtherFilesChangesNothing) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    dir.Write("cdrive/TRLE/projects/Backup_level.prj", dir.Read("cdrive/TRLE/projects/level.prj"));
    dir.Write("notes.txt", "the user's notes");
    dir.Write("cdrive/TRLE/Maps/Backup_other.tga", "other bytes");
    const struct {
        std::string map, mapBackup;
    } cases[] = {
        {dir / "notes.txt", dir / "cdrive/TRLE/Maps/Backup_other.tga"},           // not a map
        {dir / "cdrive/TRLE/Maps/level.tga", dir / "notes.txt"},                  // no backup beside it
        {dir / "cdrive/TRLE/Maps/level.tga", dir / "cdrive/TRLE/Maps/level.tga"}, // no backup's name
    };
    const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map + " <- " + c.mapBackup);
        dir.Write("cdrive/TRLE/projects/level.prj.unfinished_conversion.txt",
                  "Map=" + c.map + "\r\nMap backup=" + c.mapBackup +
                      "\r\nProject backup=" + (dir / "cdrive/TRLE/projects/Backup_level.prj") + "\r\n");
        ui.shown.clear();
        EXPECT_FALSE(Load());
        EXPECT_TRUE(ui.ShowedMessageContaining("Cann't tell whether its tga map must be restored"));
        EXPECT_EQ(dir.Read("notes.txt"), "the user's notes");
        EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
    }
}

// The note of a run cut short between its map and its project is followed only for this project,
// its own map, and while both hold what that run left: a note copied with the project, one that
// names another map of the folder, one whose map or project the user changed since, and one
// without the sums that show it, each change nothing and say so. A note of an older version,
// without the sum of the converted project, is still followed while the project is unchanged.
TEST_F(SorvaneRun, ANoteIsFollowedOnlyWhileItsFilesAreAsItsRunLeftThem) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31), Tail(64, 0, 31, 31)});
    const std::string original = dir.Read("cdrive/TRLE/Maps/level.tga");
    ASSERT_TRUE(Load());
    ASSERT_TRUE(ConvertCutBetweenItsWrites(64, 128)) << "the run did not stop between its writes";
    const std::string noteName = "cdrive/TRLE/projects/level.prj.unfinished_conversion.txt";
    const std::string note = dir.Read(noteName);
    const std::string converted = dir.Read("cdrive/TRLE/Maps/level.tga");
    const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");
    ASSERT_NE(converted, original);
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    std::string edited = converted;
    edited.back() = static_cast<char>(edited.back() ^ 0x55);
    std::string editedProject = project;
    editedProject[2] = static_cast<char>(editedProject[2] ^ 0x55); // the editor saved it since
    // The note as the version before wrote it: without the sum of the converted project.
    const size_t convertedProjectLine = note.find("Converted project sum=");
    ASSERT_NE(convertedProjectLine, std::string::npos) << note;
    const std::string olderNote = note.substr(0, convertedProjectLine);

    const struct {
        const char* what;
        std::string loaded;  // the project the user loads
        std::string map;     // what the map holds then
        std::string project; // what the project holds then
        std::string note;    // the note beside the loaded project
        std::string why;     // what the message says
    } cases[] = {
        {"the map was edited since", ProjectFile(), edited, project, note, "it has been changed since"},
        {"the project was edited since", ProjectFile(), converted, editedProject, note,
         "nor what the conversion writes"},
        {"an older note, the project edited since", ProjectFile(), converted, editedProject, olderNote,
         "records no sum of the converted project"},
        {"the note names another map of the folder", ProjectFile(), original, project,
         replaced(note, "LEVEL.tga", "other.tga"), "which is not the map of this project"},
        {"the project and its note were copied elsewhere", dir / "elsewhere/level.prj", converted, project,
         note, "not for this one"},
        {"a note without sums", ProjectFile(), converted, project, note.substr(0, note.find("Project sum=")),
         "written by an older version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("cdrive/TRLE/Maps/level.tga", c.map);
        dir.Write("cdrive/TRLE/projects/level.prj", c.project);
        dir.Write("cdrive/TRLE/Maps/other.tga", converted);
        dir.Write("cdrive/TRLE/Maps/Backup_other.tga", original);
        dir.Write("elsewhere/level.prj", project);
        const std::string notePath = c.loaded + ".unfinished_conversion.txt";
        ASSERT_TRUE(platform::WriteFileAtomic(notePath, c.note));
        ui.shown.clear();
        ui.fileAnswers.push_back(c.loaded);
        EXPECT_FALSE(sorvane::LoadProject(state));
        EXPECT_TRUE(ui.ShowedMessageContaining("Nothing has been changed"));
        EXPECT_TRUE(ui.ShowedMessageContaining(c.why));
        EXPECT_FALSE(ui.ShowedMessageContaining("put back"));
        EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == c.map);
        EXPECT_TRUE(dir.Read("cdrive/TRLE/projects/level.prj") == c.project);
        EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/other.tga") == converted);
        std::string left;
        EXPECT_TRUE(platform::ReadFileBytes(notePath, left) && left == c.note) << "the note stays as it was";
        ASSERT_TRUE(platform::WriteFileAtomic(dir / noteName, note));
    }
    // As the run left them, the map is put back, and what the run wrote is kept; so too under
    // the older note.
    for (const std::string& kept : {note, olderNote}) {
        SCOPED_TRACE(kept == note ? "the note" : "the older note");
        ASSERT_TRUE(platform::WriteFileAtomic(dir / noteName, kept));
        dir.Write("cdrive/TRLE/Maps/level.tga", converted);
        dir.Write("cdrive/TRLE/projects/level.prj", project);
        std::remove((dir / "cdrive/TRLE/Maps/Converted_LEVEL.tga").c_str());
        ui.shown.clear();
        ASSERT_TRUE(Load());
        EXPECT_TRUE(ui.ShowedMessageContaining("the map has been put back from its backup"));
        EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/level.tga") == original);
        EXPECT_TRUE(dir.Read("cdrive/TRLE/Maps/Converted_LEVEL.tga") == converted);
        EXPECT_FALSE(std::filesystem::exists(dir / noteName));
    }
}

TEST_F(SorvaneRun, ByteSearchShowsItsWaitTextAndLogsNoOffsets) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 128, false, true));
    EXPECT_NE(std::find(view.infos.begin(), view.infos.end(),
                        "Looking for start of tail infos array... Wait please"),
              view.infos.end());
    EXPECT_FALSE(Contains(state.LogText, "Looking for start"));
    EXPECT_FALSE(Contains(state.LogText, "Offset for '.tga'"));
    EXPECT_EQ(ProjectRecords(), std::vector<TailInfo>{Tail(0, 0, 63, 63)});
}

TEST_F(SorvaneRun, LoadingFindsTheMapOrAsksForIt) {
    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    // Cancelling the project dialog changes nothing.
    state.projectPath = "kept";
    EXPECT_FALSE(LoadProject(state));
    EXPECT_EQ(state.projectPath, "kept");

    // A project naming a missing map: warning, then the map dialog offering the map's name in its
    // folder, or in the project's own folder when the named folder is not on this computer.
    const std::string projectFolder = dir / "cdrive/TRLE/projects";
    const struct {
        const char* mapName;
        std::string startFolder;
    } missing[] = {
        {"C:\\TRLE\\maps\\gone.tga", "C:\\TRLE\\maps"},
        {"C:\\TRLE\\old\\gone.tga", projectFolder},
        {"D:\\levels\\gone.tga", projectFolder},
    };
    for (const auto& [mapName, startFolder] : missing) {
        SCOPED_TRACE(mapName);
        ProjectShape p;
        p.mapName = mapName;
        p.records = {Tail(0, 0, 31, 31)};
        dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
        ui.fileAnswers = {ProjectFile(), MapFile()};
        ui.fileRequests.clear();
        ASSERT_TRUE(LoadProject(state));
        EXPECT_TRUE(ui.ShowedMessageContaining(
            "Warning: tga path file in project file doesn't exit (" + std::string(mapName) +
            "). Select manually correct tga file used by current project"));
        ASSERT_EQ(ui.fileRequests.size(), 2u);
        EXPECT_EQ(ui.fileRequests[1].fileName, "gone.tga");
        EXPECT_EQ(ui.fileRequests[1].initialFolder, startFolder);
        EXPECT_EQ(state.mapPath, MapFile());
        EXPECT_EQ(state.pictureSrc.Width(), 256);
    }

    // Cancelling the map dialog empties both.
    ui.fileAnswers = {ProjectFile(), ""};
    EXPECT_FALSE(LoadProject(state));
    EXPECT_EQ(state.projectPath, "");
    EXPECT_EQ(state.mapPath, "");
    EXPECT_TRUE(state.pictureSrc.Empty());

    // A map that cannot be read is reported and not kept.
    dir.Write("cdrive/TRLE/Maps/level.tga", "not a picture");
    WriteProject({Tail(0, 0, 31, 31)});
    EXPECT_FALSE(Load());
    EXPECT_TRUE(ui.ShowedMessageContaining("Cann't read tga map file: " + std::string(kMapName)));
    EXPECT_EQ(state.mapPath, "");

    // A project that cannot be read.
    ui.fileAnswers = {dir / "cdrive/none.prj"};
    EXPECT_FALSE(LoadProject(state));
    EXPECT_EQ(ui.shown.back().text, "Cann't locate tga path in current project file");
}

// A run-length map cut to half its length: the project does not load, and a run then changes
// neither the map nor the project.
TEST_F(SorvaneRun, ARunLengthMapCutShortIsRefusedBeforeAnyFileChanges) {
    std::string rle, error;
    ASSERT_TRUE(SaveTGA::EncodeTGA(Gradient(256, 64), true, rle, error)) << error;
    dir.Write("cdrive/TRLE/Maps/level.tga", rle.substr(0, rle.size() / 2));
    WriteProject({Tail(0, 0, 31, 31)});
    const std::string map = dir.Read("cdrive/TRLE/Maps/level.tga");
    const std::string project = dir.Read("cdrive/TRLE/projects/level.prj");

    EXPECT_FALSE(Load());
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(Contains(ui.shown.back().text, "Cann't read tga map file: " + std::string(kMapName) +
                                                   "\r\nError: the file's run-length data ends before "
                                                   "the picture is full ("))
        << ui.shown.back().text;
    EXPECT_EQ(state.mapPath, "");
    EXPECT_TRUE(state.pictureSrc.Empty());
    EXPECT_FALSE(Convert(64, 128));
    EXPECT_EQ(dir.Read("cdrive/TRLE/Maps/level.tga"), map);
    EXPECT_EQ(dir.Read("cdrive/TRLE/projects/level.prj"), project);
    EXPECT_FALSE(dir.Exists("cdrive/TRLE/Maps/Backup_LEVEL.tga"));
    EXPECT_FALSE(dir.Exists("cdrive/TRLE/projects/Backup_level.prj"));
}

TEST_F(SorvaneRun, TheLogIsWrittenIntoTheProgramFolderAndOpened) {
    EXPECT_EQ(ShowLog(state), "");
    EXPECT_EQ(ui.shown.back().text, "No log yet");
    EXPECT_TRUE(launcher.calls.empty());

    WriteMap(MarkedMap(256, 256));
    WriteProject({Tail(0, 0, 31, 31)});
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Convert(64, 128));
    const std::string path = ShowLog(state);
    EXPECT_EQ(path, dir / "prog/Sorvane_log.txt");
    EXPECT_EQ(dir.Read("prog/Sorvane_log.txt"), state.LogText);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
    EXPECT_TRUE(Contains(launcher.calls[0].program, "Sorvane_log.txt"));
}

TEST_F(SorvaneRun, MapFactsForTheInfoLines) {
    EXPECT_EQ(SourceMapInfo(state, 64), "Width=0  Height=0  Textures=0 Size=0");
    EXPECT_EQ(TargetMapInfo(state, 64, 128), "Width=256  Height=0  Size=0");
    WriteMap(MarkedMap(256, 512));
    WriteProject({Tail(0, 0, 31, 31)});
    ASSERT_TRUE(Load());
    // 18 + 256 x 512 x 3 bytes.
    EXPECT_EQ(SourceMapInfo(state, 64), "Width=256  Height=512  Textures=32 Size=384 Kb");
    EXPECT_EQ(TargetMapInfo(state, 64, 128), "Width=256  Height=2048  Size=1.5 Mb");
    EXPECT_EQ(SourceMapInfo(state, 128), "Width=256  Height=512  Textures=8 Size=384 Kb");
}
