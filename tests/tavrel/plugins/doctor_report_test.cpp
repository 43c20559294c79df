/*
 * Checks the doctor report text produced by DoctorWorld, a temporary tree of TRLE, program and
 * WadMerger folders. Its Run builds the report from the world's DoctorInputs and shows the root as
 * <ROOT> and its backslash form as <WROOT>. kCleanReport fixes the full text of an untouched
 * world. The other tests break one thing at a time and compare only the DETECTED ERRORS, WARNINGS
 * or SUGGESTIONS section that Section cuts out. Some pass edited DoctorInputs to Run, and others
 * call Tomb4ExeSum, CheckTomb4ExeSum, RunDoctorAnalysis or DoctorSuggestions directly.
 */
#include "tavrel/plugins/doctor_report.h"

#include "tests/tavrel/plugins/doctor_world.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using doctor_testing::DoctorWorld;
using doctor_testing::ProjectFixture;
using doctor_testing::ProjectHeader;
using doctor_testing::Section;
using doctor_testing::Tail;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The two dash rules with nothing between them are the empty plugin table, and a clean run has no
// SUGGESTIONS section at all.
constexpr std::string_view kCleanReport =
    "Response Date...: 14/12/2026 20:00:00\r\n"
    "TRLE Folder.... : \"<ROOT>/trle\"\r\n"
    "\tFree space on / drive: 5.0 Gb\r\n"
    "Tavrel Folder...: \"<ROOT>/program\"\r\n"
    "Operative System: Windows 10 (Linux test)\r\n"
    "Tavrel .........: 1.0.0.0\r\n"
    "QV Library .....: \r\n"
    "Tomb4 engine....: REL:2  ICON:64x64  SIZE:CORRECT(798720)  TYPE:Zarnak\r\n"
    "WadMerger path..: \"<ROOT>/wadmerger/WadMerger.exe\"\r\n"
    "\tSize Executable: 177137 bytes\r\n"
    "\tVersion Exe ...: \r\n"
    "\tzarnak_fixer.dll\r\n"
    "\tZarnak_Fixer.dll : \r\n"
    "\tTR4Objects.dat : 492 Moveable Slots\r\n"
    "Last Project .. : \"<ROOT>/trle/maps/level.prj\"\r\n"
    "\tVersion: 50\r\n"
    "\tTgaPath: \"<WROOT>\\trle\\maps\\level.tga\"\r\n"
    "\tWadPath: \"<WROOT>\\trle\\graphics\\wads\\level.swd\"\r\n"
    "\tTotTails: 300\r\n"
    "\tTGA Map Size: Width=512   Height=512\r\n"
    "\tExtra QV Header: 1.2.3.4 version\r\n"
    "\r\n"
    "MOUNTED PLUGINS:\r\n"
    "\r\n"
    "PLUGIN                    TRLE     TAVREL    ID  SETUP   DLL:VERSION    SIZE     DATE       DEBUG \r\n"
    "--------------------------------------------------------------------------------------------------\r\n"
    "--------------------------------------------------------------------------------------------------\r\n"
    "\r\n"
    "========================================= DETECTED ERRORS ========================================\r\n"
    "NO ERROR\r\n"
    "============================================ WARNINGS ============================================\r\n"
    "NO WARNING\r\n";

TEST(DoctorReportTest, CleanInstallationHasNoFindingAndNoSuggestion) {
    DoctorWorld world;
    EXPECT_EQ(world.Run(), kCleanReport);
}

// Errors and warnings of one broken thing.
struct Finding {
    // The defaults are the clean section texts, so each case states only the section that breaks.
    std::string errors = "NO ERROR\r\n";
    std::string warnings = "NO WARNING\r\n";
};

// Printing the whole report on failure shows the context that the section alone would hide.
void ExpectFindings(const std::string& report, const Finding& expected) {
    EXPECT_EQ(Section(report, "DETECTED ERRORS"), expected.errors) << report;
    EXPECT_EQ(Section(report, "WARNINGS"), expected.warnings) << report;
}

TEST(DoctorReportTest, GameExecutableKindsAndSums) {
    using frame_testing::Executable;
    struct Case {
        const char* name;
        std::string exe;
        std::string sums; // "" keeps the world's list (which holds the sum); "empty" writes none
        std::string engineLine;
        std::string errors;
        std::string infoLine;
    };
    // A false last argument gives the TYPE:NO Zarnak build. The release sizes are the ones the
    // engine line reports as CORRECT.
    const std::string release1 = Executable(kTomb4SizeRelease1, 4340, true);
    const std::string unprepared = Executable(kTomb4SizeRelease2, 8408, false);
    const std::string release2 = Executable(kTomb4SizeRelease2, 4952, true);
    // The sum is printed as unsigned hex, so a negative sum shows in 32-bit two's complement, e.g.
    // -2 as FFFFFFFE.
    const auto hex = [](int32_t sum) {
        char text[12];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(sum));
        return std::string(text);
    };
    // Both release 1 cases are reported as old, and the one whose sum is missing from the list
    // also gets a checksum error. The unprepared build gets no checksum error although its sum is
    // not listed. An unknown size is named UNCORRECT without any error.
    const std::vector<Case> cases = {
        {"release 1, sum not listed", release1, "7\r\n",
         "Tomb4 engine....: REL:1  ICON:32x32  SIZE:CORRECT(794624)  TYPE:Zarnak",
         "OLD Zarnak TOMB4: the tomb4.exe in trle folder is an old version no more supported\r\n"
         "ERROR CHECKSUM ($" +
             hex(Tomb4ExeSum(release1)) + ") : tomb4 executable has been modified (patches?)\r\n\r\n",
         ""},
        {"not prepared: no sum check", unprepared, "7\r\n",
         "Tomb4 engine....: REL:2  ICON:64x64  SIZE:CORRECT(798720)  TYPE:NO  Zarnak",
         "MISSING Zarnak GAME ENGINE: the TOMB4.exe file doesn't support zarnak library\r\n\r\n", ""},
        {"release 2, sum listed", release2, "",
         "Tomb4 engine....: REL:2  ICON:32x32  SIZE:CORRECT(798720)  TYPE:Zarnak", "NO ERROR\r\n", ""},
        {"release 1 with the large icon, sum listed", Executable(kTomb4SizeRelease1, 7796, true), "",
         "Tomb4 engine....: REL:1  ICON:64x64  SIZE:CORRECT(794624)  TYPE:Zarnak",
         "OLD Zarnak TOMB4: the tomb4.exe in trle folder is an old version no more supported\r\n\r\n", ""},
        {"unknown release, sum listed", Executable(800000, 1234, true), "",
         "Tomb4 engine....: REL:UNKNOWN  ICON:UNKNOWN  SIZE:UNCORRECT(800000)  TYPE:Zarnak", "NO ERROR\r\n",
         ""},
        {"no known sums", release2, "empty", "", "NO ERROR\r\n",
         "\tTomb4 checksum.: $" + hex(Tomb4ExeSum(release2)) +
             " (no known builds in tomb4_sums.txt: not compared)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorWorld world;
        world.SetGame(c.exe, true);
        // "empty" writes a list with no sums, any other non-empty text replaces the list, and ""
        // keeps the world's own list.
        if (c.sums == "empty") {
            world.dir.Write("program/tomb4_sums.txt", "");
        } else if (!c.sums.empty()) {
            world.dir.Write("program/tomb4_sums.txt", c.sums);
        }
        const std::string report = world.Run();
        if (!c.engineLine.empty()) {
            EXPECT_THAT(report, HasSubstr(c.engineLine + "\r\n"));
        }
        EXPECT_EQ(Section(report, "DETECTED ERRORS"), c.errors);
        if (c.infoLine.empty()) {
            EXPECT_THAT(report, Not(HasSubstr("Tomb4 checksum")));
        } else {
            // Prefixing the TR4Objects line pins the checksum line directly after it.
            EXPECT_THAT(report, HasSubstr("TR4Objects.dat : 492 Moveable Slots\r\n" + c.infoLine));
        }
    }
}

TEST(DoctorReportTest, ChecksumIsSignedSumOfOddMinusEvenBytes) {
    EXPECT_EQ(Tomb4ExeSum(std::string("\x01\x02\xFF", 3)), 254);
    EXPECT_EQ(Tomb4ExeSum(std::string("\x02", 1)), -2);
    // Only the first 683,496 bytes count.
    std::string long_(683496, '\0');
    long_ += '\x01';
    // The one nonzero byte lies just past the counted range, so the sum of zeros stays 0.
    EXPECT_EQ(Tomb4ExeSum(long_), 0);

    DoctorWorld world;
    int32_t sum = 1;
    // A missing file returns false and resets the sum from 1 to 0.
    EXPECT_FALSE(CheckTomb4ExeSum(world.trle + "/missing.exe", sum));
    EXPECT_EQ(sum, 0);
    // The default list holds the sum of the world's executable, so the check passes.
    EXPECT_TRUE(CheckTomb4ExeSum(world.trle + "/tomb4.exe", sum));
    world.dir.Write("program/tomb4_sums.txt", "12\r\n");
    // With only 12 listed the check fails, yet the computed sum is still handed back.
    EXPECT_FALSE(CheckTomb4ExeSum(world.trle + "/tomb4.exe", sum));
    EXPECT_EQ(sum, Tomb4ExeSum(world.dir.Read("trle/tomb4.exe")));
}

TEST(DoctorReportTest, WadMergerVariants) {
    struct Case {
        const char* name;
        bool marker, fixer;
        int slots; // -1: no TR4Objects.dat
        std::string errors;
    };
    const std::vector<Case> cases = {
        {"old version", false, true, 492, "WARNING: WadMerger is an old version.\r\n\r\n"},
        {"fixer missing", true, false, 492,
         "ERROR: WadMerger program requires 'zarnak_fixer.dll' but this file is missing\r\n\r\n"},
        {"491 slots", true, true, 491,
         "TR4Objects.dat file is OLD and doesn't support last zarnak objects\r\n\r\n"},
        {"492 slots", true, true, 492, "NO ERROR\r\n"},
        {"no TR4Objects.dat", true, true, -1,
         "MISSING FILE \"TR4Objects.dat\" in wad merger folder: <ROOT>/wadmerger\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorWorld world;
        // SetWadMerger takes the version marker, the fixer DLL and the TR4Objects.dat slot count.
        // 491 slots is one short of the 492 in the clean report.
        world.SetWadMerger(c.marker, c.fixer, c.slots);
        EXPECT_EQ(Section(world.Run(), "DETECTED ERRORS"), c.errors);
    }
    DoctorWorld world;
    DoctorInputs in = world.Inputs();
    // With no WadMerger path, the report drops the WadMerger path line and turns the problem into
    // a warning rather than an error.
    in.WadMergerPath = "";
    const std::string report = world.Run(in);
    ExpectFindings(report, {"NO ERROR\r\n",
                            "Missing Wad Merger path in Tavrel preferences. It should be better let the "
                            "wad merger path available for zarnak updates\r\n\r\n"});
    EXPECT_THAT(report, Not(HasSubstr("WadMerger path")));
}

TEST(DoctorReportTest, WasPathsOfNinetyFiveCharactersAreTooLong) {
    DoctorWorld world;
    const std::string folder = world.wroot + "\\trle\\graphics\\wads\\";
    // Builds a .was name whose full backslash path is `length` characters long: the folder length
    // and 4 for ".was" are taken off, so name(95) adds 95 - folder.size() - 4 letters.
    const auto name = [&folder](size_t length) {
        return std::string(length - folder.size() - 4, 'a') + ".was";
    };
    world.dir.Write("trle/graphics/wads/" + name(94), "x");
    world.dir.Write("trle/graphics/wads/" + name(95), "x");
    const std::string report = world.Run();
    // Only the 95-character path is reported, so 94 is the longest path accepted; the too-long
    // name also brings Suggestion 306.
    EXPECT_EQ(Section(report, "DETECTED ERRORS"),
              "TOO LONG FILE NAME: \"<WROOT>\\trle\\graphics\\wads\\" + name(95) + "\"\r\n\r\n");
    EXPECT_EQ(Section(report, "SUGGESTIONS"), "Suggestion 306\r\n\r\n");
}

TEST(DoctorReportTest, OverlappingFoldersSkipTheProgramFolderScan) {
    DoctorWorld world;
    // A newer project in the program folder is found only while the folders are apart.
    world.dir.Write("program/newer.prj", "nothing");
    // newer.prj is made one hour newer than level.prj, so it is the latest change. Its content,
    // "nothing", does not stop it from being chosen.
    std::filesystem::last_write_time(world.dir / "program/newer.prj",
                                     std::filesystem::last_write_time(world.dir / "trle/maps/level.prj") +
                                         std::chrono::hours(1));
    EXPECT_THAT(world.Run(), HasSubstr("Last Project .. : \"<ROOT>/program/newer.prj\""));

    DoctorInputs in = world.Inputs();
    // The program folder now lies inside the TRLE folder. The report falls back to level.prj and
    // warns about the overlap.
    in.ProgramFolder = world.trle + "/tavrel";
    std::filesystem::create_directories(world.dir / "trle/tavrel");
    std::filesystem::rename(world.dir / "program/newer.prj", world.dir / "trle/tavrel/BKnewer.prj");
    const std::string report = world.Run(in);
    EXPECT_THAT(report, HasSubstr("Last Project .. : \"<ROOT>/trle/maps/level.prj\""));
    EXPECT_THAT(
        Section(report, "WARNINGS"),
        HasSubstr("WARNING: tavrel folder is overlapped to trle folder. This could cause problems in some "
                  "situations\r\n"));
    // TRLE2 does not lie in TRLE, and a folder that is not set lies nowhere.
    in.ProgramFolder = world.trle + "2";
    // TRLE2 starts with the TRLE path as text, so the overlap check is not a plain prefix match.
    EXPECT_THAT(world.Run(in), Not(HasSubstr("overlapped")));
    in.TrleFolder = "";
    EXPECT_THAT(world.Run(in), Not(HasSubstr("overlapped")));
}

TEST(DoctorReportTest, FreeSpaceLinePerFileSystem) {
    DoctorWorld world;
    DoctorInputs in = world.Inputs();
    // The world's volume query gives this folder another mount point, so its own free space line
    // follows the Tavrel Folder line.
    in.ProgramFolder = world.root + "/other/program";
    EXPECT_THAT(world.Run(in), HasSubstr("Tavrel Folder...: \"<ROOT>/other/program\"\r\n"
                                         "\tFree space on /mnt/data drive: 1.5 Gb\r\n"));
    in.TrleFolder = world.root + "/nodrive";
    EXPECT_THAT(world.Run(in),
                HasSubstr("ERROR trying to compute the free space on disk [<ROOT>/nodrive]\r\n"));
    // A folder written with a lower-case drive letter is named by the upper-case letter.
    in.QueryVolume = [](std::string_view path, platform::PathVolume& volume) {
        // 2 x 1073741824 bytes prints as 2.0 Gb, so the report divides by 2^30. Paths starting
        // with d: fail the query.
        volume.freeBytes = 2.0 * 1073741824;
        return !path.starts_with("d:");
    };
    // Lower-case c: is named C, and the failing d: path is named D in the error.
    in.TrleFolder = "c:\\trle";
    EXPECT_THAT(world.Run(in), HasSubstr("\tFree space on C drive: 2.0 Gb\r\n"));
    in.TrleFolder = "d:\\trle";
    EXPECT_THAT(world.Run(in), HasSubstr("ERROR trying to compute the free space on disk [D]\r\n"));
}

TEST(DoctorReportTest, TheBadCopyScanFillsItsBarExactly) {
    DoctorWorld world;
    world.SetProject({50, 300, "", "", {}});
    std::vector<std::pair<double, double>> steps;
    tavrel::DoctorView view;
    // Records every progress call as a (total, part) pair.
    view.SetProgress = [&steps](double total, double part) { steps.emplace_back(total, part); };
    tavrel::RunDoctorAnalysis(world.Inputs(), view);
    // Tail infos 256 to 299: steps 1 to 44 of 44.
    const auto first = std::find(steps.begin(), steps.end(), std::pair<double, double>(44, 1));
    ASSERT_NE(first, steps.end());
    ASSERT_GE(steps.end() - first, 44);
    // first[43] is the scan's 44th call and must report the full 44 of 44.
    EXPECT_EQ(first[43], (std::pair<double, double>(44, 44)));
}

struct ProjectCase {
    const char* name;
    ProjectFixture project;
    Finding expected;
};

TEST(DoctorReportTest, ProjectTailInfosWadAndMap) {
    // All 300 tails share one value except 255 and 256. Entry 255 lies below the scanned range, so
    // only #256 is warned about.
    std::vector<std::string> badCopies(300, Tail(0x10, 0x20, 127, 127));
    badCopies[255] = Tail(0x80, 0x00, 127, 127); // never examined
    badCopies[256] = Tail(0x80, 0x80, 127, 127);
    std::vector<std::string> smallFirst = {Tail(0, 0, 63, 63)};
    // The count case sets bit 16 on top of 300 and still reads clean, so only the low 16 bits
    // count as the number of tail infos. A missing .wad path is an error, while a missing .swd
    // path is only a warning.
    const std::vector<ProjectCase> cases = {
        {"200 tail infos of v49, 64-pixel first",
         {49, 200, "", "", {Tail(0, 0, 63, 63)}},
         {"NO ERROR\r\n",
          "WARNING the number of tail infos is not valid (200) less than min number: 256\r\n\r\n"}},
        {"v50 with a 64-pixel first",
         {50, 300, "", "", smallFirst},
         {"NO ERROR\r\n",
          "WARNING: ubnormal size of tail info for v50 project. The size is different than 128 "
          "pixels (64)\r\n\r\n"}},
        {"bad copy at 256 only",
         {50, 300, "", "", badCopies},
         {"NO ERROR\r\n",
          "WARNING: the tail info #256 of 128x128 pixels is the bad copy of a standard 128x128 "
          "texture\r\n\r\n"}},
        {"1025 tail infos",
         {50, 1025, "", "", {}},
         {"ERROR: too much texture tail infos, excede max value 1024\r\n\r\n", "NO WARNING\r\n"}},
        {"count in the low 16 bits", {50, 0x10000 + 300, "", "", {}}, {}},
        {"missing wad, not swd",
         {50, 300, "", "Z:\\nowhere\\level.wad", {}},
         {"ERROR: invalid path for wad file in the project file. (Some space in the path?)\r\n\r\n",
          "NO WARNING\r\n"}},
        {"missing swd",
         {50, 300, "", "Z:\\nowhere\\level.swd", {}},
         {"NO ERROR\r\n",
          "WARNING the path of wad file in the project doesn't exist: \"Z:\\nowhere\\level.swd\"\r\n\r\n"}},
        {"no .tga at all",
         {50, 300, "C:\\maps\\map.bmp", "", {}},
         {"NO ERROR\r\n", "WARNING: failed parsing of project file: \"<ROOT>/trle/maps/level.prj\"\r\n\r\n"}},
        {"no tga",
         {50, 300, "Z:\\nowhere\\map.tga", "", {}},
         {"NO ERROR\r\n", "WARNING: cann't find the tga path file: \"Z:\\nowhere\\map.tga\"\r\n\r\n"}},
        {"old animated textures",
         {50, 300, "", "", {}, ProjectHeader(100)},
         {"ERROR: old format for animated textures in project: \"<ROOT>/trle/maps/level.prj\"\r\n\r\n",
          "NO WARNING\r\n"}},
        {"no animated textures",
         {50, 300, "", "", {}, ProjectHeader(-1)},
         {"ERROR: missing data for aniamted textures in project: \"<ROOT>/trle/maps/level.prj\"\r\n\r\n",
          "NO WARNING\r\n"}},
        {"no version field",
         {50, 300, "", "", {}, ProjectHeader(123, false)},
         {"ERROR: trying to detect version of Extra QV Header of Project file (very old version?)\r\n\r\n",
          "NO WARNING\r\n"}},
        {"no QV header",
         {50, 300, "", "", {}, ""},
         {"ERROR: missing Extra QV Header in project file: \"<ROOT>/trle/maps/level.prj\"\r\n\r\n",
          "NO WARNING\r\n"}},
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorWorld world;
        world.SetProject(c.project);
        ExpectFindings(world.Run(), c.expected);
    }
}

TEST(DoctorReportTest, LongWadPathAndMissingWadFolderFiles) {
    DoctorWorld world;
    // The 80 w letters make the wad path too long. The error names only the file, while the
    // missing Font.pc and pcsky.raw are each reported against the wad's folder.
    const std::string wad = world.wroot + "\\trle\\graphics\\" + std::string(80, 'w') + "\\level.swd";
    world.dir.Write("trle/graphics/" + std::string(80, 'w') + "/level.swd", "x");
    ProjectFixture project;
    project.wadPath = wad;
    world.SetProject(project);
    const std::string folder = "<WROOT>\\trle\\graphics\\" + std::string(80, 'w');
    const std::string report = world.Run();
    ExpectFindings(report, {"ERROR: too long path for wad file in project: \"level.swd\"\r\n"
                            "ERROR: in the folder used to convert the wad/tom file: \"" +
                                folder +
                                "\" is missing the file: \"Font.pc\"\r\n"
                                "ERROR: in the folder used to convert the wad/tom file: \"" +
                                folder + "\" is missing the file: \"pcsky.raw\"\r\n\r\n",
                            "NO WARNING\r\n"});
    EXPECT_EQ(Section(report, "SUGGESTIONS"), "Suggestion 306\r\n\r\n");
}

TEST(DoctorReportTest, TextureMapSizeAndDefaultTextures) {
    struct Case {
        int32_t version;
        int16_t width, height;
        std::string warnings;
    };
    // For v50, 256 / 128 = 2 per side gives the 4 textures, which matches the 128-pixel tail size
    // that v50 expects.
    const std::vector<Case> cases = {
        {50, 256, 256,
         "WARNING: the texture tga map \"level.tga\" has a too low number of default texture (only 4 "
         "textures)\r\n\r\n"},
        // 96 / 64 = 1.5 rounds to 2: 4 textures; the height is not a multiple of 64.
        {49, 96, 96,
         "The height of tga file \"level.tga\" is not aligned with 64 frames. Height = 96\r\n"
         "WARNING: the texture tga map \"level.tga\" has a too low number of default texture (only 4 "
         "textures)\r\n\r\n"},
        {49, 256, -256, "NO WARNING\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DoctorWorld world;
        // TgaHeader sets the map's width and height. A negative height is printed as its absolute
        // value, as the last case shows.
        world.dir.Write("trle/maps/level.tga", doctor_testing::TgaHeader(c.width, c.height));
        ProjectFixture project;
        project.version = c.version;
        // The v49 cases get a 64-pixel first tail, the size that the v49 case of
        // ProjectTailInfosWadAndMap accepts without warning.
        if (c.version == 49) project.tails = {Tail(0, 0, 63, 63)};
        world.SetProject(project);
        const std::string report = world.Run();
        EXPECT_EQ(Section(report, "WARNINGS"), c.warnings);
        EXPECT_THAT(report, HasSubstr("Height=" + std::to_string(std::abs(c.height)) + "\r\n"));
    }
}

TEST(DoctorReportTest, ProjectChoiceAutosaveAndNone) {
    DoctorWorld world;
    // Sets a file's time the given number of hours after level.prj.
    const auto later = [&world](const char* relative, int hours) {
        std::filesystem::last_write_time(world.dir / relative,
                                         std::filesystem::last_write_time(world.dir / "trle/maps/level.prj") +
                                             std::chrono::hours(hours));
    };
    world.dir.Write("trle/maps/BKlevel.prj", "backup");
    later("trle/maps/BKlevel.prj", 2);
    world.dir.Write("trle/maps/Autosave.PRJ", world.dir.Read("trle/maps/level.prj"));
    later("trle/maps/Autosave.PRJ", 1);
    std::string report = world.Run();
    // BKlevel.prj is the newest file, yet Autosave.PRJ is chosen: BK files are passed over and the
    // .PRJ extension matches in any case. An autosave also draws a crash warning.
    EXPECT_THAT(report, HasSubstr("Last Project .. : \"<ROOT>/trle/maps/Autosave.PRJ\""));
    EXPECT_EQ(Section(report, "WARNINGS"),
              "WARNING found autosave.prj file: \"<ROOT>/trle/maps/Autosave.PRJ\"\r\n\tHas it been a "
              "crash?\r\n\r\n");
    // A chosen project wins; a chosen one that no longer exists is no choice.
    DoctorInputs in = world.Inputs();
    in.ChosenProject = world.trle + "/maps/level.prj";
    EXPECT_THAT(world.Run(in), HasSubstr("Last Project .. : \"<ROOT>/trle/maps/level.prj\""));
    in.ChosenProject = world.trle + "/maps/gone.prj";
    // A chosen path that is gone falls back to the newest project, which is the autosave.
    EXPECT_THAT(world.Run(in), HasSubstr("Autosave.PRJ\"\r\n"));

    std::filesystem::remove_all(world.dir / "trle/maps");
    report = world.Run();
    // With the maps folder removed, no project is found: a warning is written and the Last Project
    // block is left out.
    EXPECT_EQ(Section(report, "WARNINGS"),
              "WARNING: don't find any project file to analyse in trle folder\r\n\r\n");
    EXPECT_THAT(report, Not(HasSubstr("Last Project")));
}

TEST(DoctorReportTest, FailuresNameTheStageInProgress) {
    struct Case {
        const char* name;
        ProjectFixture project;
        std::string stage;
    };
    const std::vector<Case> cases = {
        {"no tail infos", {50, 0, "", "", {}}, "Analye in progress on project \"level.prj\""},
        {"version field too short",
         {50,
          300,
          "",
          "",
          {},
          [] {
              // Builds a QV header block whose version field is shorter than the reader needs, as
              // the case name says.
              std::vector<uint16_t> words = {4, 0x8024, 1, 2};
              std::string block, error;
              MakeQVHeaderBlock(words, 4, block, error);
              return block;
          }()},
         "Scanning Extra QV Header of project file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorWorld world;
        world.SetProject(c.project);
        const std::string report = world.Run();
        // A failure ends the report with the name of the stage that was running. The header lines
        // stay and the DETECTED ERRORS section is not written.
        EXPECT_THAT(report,
                    testing::EndsWith("\r\n\r\nEXCEPTION BREAK during operation: \"" + c.stage + "\"\r\n"));
        EXPECT_THAT(report, Not(HasSubstr("DETECTED ERRORS")));
        EXPECT_THAT(report, testing::StartsWith("Response Date...: "));
    }
}

TEST(DoctorReportTest, CriticalFilesAndScriptDat) {
    DoctorWorld world;
    std::filesystem::remove(world.dir / "program/ObjImages.od");
    std::filesystem::remove(world.dir / "program/madplay");
    std::filesystem::remove(world.dir / "trle/script.dat");
    std::filesystem::remove(world.dir / "trle/tools/dunmoral");
    DoctorInputs in = world.Inputs();
    const char* savedPath = getenv("PATH");
    const std::string path = savedPath ? savedPath : "";
    // PATH holds only the world's root, so madplay is not found on it. PATH is restored straight
    // after Run, before any expectation can fail.
    setenv("PATH", world.root.c_str(), 1); // no madplay there
    const std::string report = world.Run(in);
    setenv("PATH", path.c_str(), 1);
    // The errors follow the order Tavrel folder, PATH, then TRLE folder, and these missing files
    // lead to suggestions 307 and 310.
    EXPECT_EQ(Section(report, "DETECTED ERRORS"),
              "MISSING FILE \"ObjImages.od\" in Tavrel folder\r\n"
              "MISSING FILE \"madplay\" in Tavrel folder or on the PATH\r\n"
              "MISSING FILE \"script.dat\" in TRLE folder\r\n"
              "MISSING FILE \"tools\\dunmoral\" in TRLE folder\r\n\r\n");
    EXPECT_EQ(Section(report, "SUGGESTIONS"), "Suggestion 307\r\nSuggestion 310\r\n\r\n");

    DoctorWorld old;
    // A script.dat without its header is taken as the old format.
    old.dir.Write("trle/script.dat", "no header");
    const std::string oldReport = old.Run();
    EXPECT_EQ(Section(oldReport, "DETECTED ERRORS"),
              "SCRIPT.DAT IN OLD FORMAT: the script.dat has not been generated with Tavrel program\r\n\r\n");
}

TEST(DoctorReportTest, SuggestionsInTableOrderEachOnce) {
    DoctorWorld world;
    DoctorReport report;
    // All 21 low flag bits are set, yet each suggestion appears once and in a fixed order.
    report.FindingFlags = 0x1FFFFF;
    report.DllProblemNames = "PluginA, PluginB";
    report.TriggerProblemNames = "PluginC";
    // 631 names the program folder's Tools and the WadMerger folder, which is the exe path without
    // its file name. 594 and 595 name the Zarnak folder under the program folder.
    EXPECT_EQ(DoctorSuggestions(report, "/p", "C:\\WadMerger\\wm.exe"),
              "Suggestion 306\r\n"
              "Suggestion 631: /p/Tools and C:\\WadMerger\r\n"
              "Suggestion 307\r\nSuggestion 308\r\nSuggestion 309\r\nSuggestion 310\r\nSuggestion 311\r\n"
              "Suggestion 312\r\nSuggestion 313\r\nSuggestion 551\r\n"
              "Suggestion 594: /p/Zarnak\r\nSuggestion 595: /p/Zarnak\r\n"
              "Suggestion 632: PluginA, PluginB\r\nSuggestion 633: PluginC\r\n");
    report.FindingFlags = doctor_flag::kTrleFileMissing | doctor_flag::kGameWithoutEngine;
    // Both flags lead to 310, which is still written only once.
    EXPECT_EQ(DoctorSuggestions(report, "/p", ""), "Suggestion 310\r\n");
    report.FindingFlags = 0x8 | 0x10 | 0x800; // set by no check, still in the masks
    EXPECT_EQ(DoctorSuggestions(report, "/p", ""), "Suggestion 306\r\nSuggestion 313\r\n");
}

} // namespace

namespace {

void SetDate(DoctorWorld& world, const std::string& relative, int day) {
    // Noon of the day in March 2020 (UTC).
    const std::time_t when = 1583323200 + static_cast<std::time_t>(day - 4) * 86400;
    std::filesystem::last_write_time(world.dir / relative, std::filesystem::file_time_type::clock::from_sys(
                                                               std::chrono::system_clock::from_time_t(when)));
}

TEST(DoctorReportTest, PluginTableAndInstallationChecks) {
    DoctorWorld world;
    world.dir.Write("program/PluginA.script", "constants");
    world.dir.Write("program/PluginA.btn", "buttons");
    world.dir.Write("program/PluginA/PluginA.dll", "setup copy");
    // The trle DLL is 20 bytes and holds malloc_dbg, which gives the YES in the DEBUG column and
    // the debug warning. Its date is a day older than the setup copy, which draws the
    // older-library warning.
    world.dir.Write("trle/PluginA.dll", "code malloc_dbg code");
    world.dir.Write("trle/PluginA.trg", "triggers");
    SetDate(world, "trle/PluginA.dll", 4);
    SetDate(world, "program/PluginA/PluginA.dll", 5);
    // A .txt file or a setup copy alone gives no table row, so neither PluginB nor PluginD
    // appears.
    world.dir.Write("program/PluginB.txt", "only a text");
    world.dir.Write("trle/pluginC.trg", "triggers");
    world.dir.Write("program/PluginD/PluginD.dll", "setup only");
    SetDate(world, "program/PluginD/PluginD.dll", 6);
    // This 30-character name is cut to its last 25 characters to fit the PLUGIN column.
    world.dir.Write("program/Plugin_abcdefghijklmnopqrstuvw.btn", "buttons");
    // IDs 0 and 256 fall outside 1 to 255 and are reported. PluginD's 255 is valid, but its DLL is
    // missing.
    world.editorScript = "[Options]\r\nPlugin=1, PluginA, IGNORE\r\nPlugin=255, PluginD, IGNORE\r\n"
                         "Plugin=0, PluginE, IGNORE\r\nPlugin=256, PluginF, IGNORE\r\n";
    PluginRecord record;
    record.Name = "PLUGINA";
    State().Plugins.Table.Records.push_back(record);
    State().Constants.PluginConstantsTable.push_back({"PluginA", 1, {}, {}});
    // PluginG has constants but no Plugin= line in [Options], which gives the not-registered
    // error.
    State().Constants.PluginConstantsTable.push_back({"PluginG", 2, {}, {}});

    const std::string report = world.Run();
    const std::string table = report.substr(report.find("MOUNTED PLUGINS:"));
    EXPECT_EQ(
        table.substr(0, table.find("\r\n\r\n=====")),
        "MOUNTED PLUGINS:\r\n"
        "\r\n"
        "PLUGIN                    TRLE     TAVREL    ID  SETUP   DLL:VERSION    SIZE     DATE       DEBUG "
        "\r\n"
        "--------------------------------------------------------------------------------------------------"
        "\r\n"
        "n_abcdefghijklmnopqrstuvw MISSING  PRESENT   -1  MANUAL  ?:?:?:?        ?????    ?\?/?\?/?\?\?\? "
        "???\r\n"
        "PluginA                   PRESENT  PRESENT   1   FULL    :TRLE          20       04/03/2020 YES\r\n"
        "pluginC                   MISSING  MISSING   -1  MANUAL  ?:?:?:?        ?????    ?\?/?\?/?\?\?\? "
        "???\r\n"
        "--------------------------------------------------------------------------------------------------");
    EXPECT_EQ(
        Section(report, "WARNINGS"),
        "WARNING: the PluginA.dll plugin is a debug version. This dll will require MSVCR100D.dll library.\r\n"
        "WARNING: the PluginA.dll library in trle folder appears older than that in plugin folder: "
        "<ROOT>/program/PluginA/PluginA.dll\r\n\r\n");
    EXPECT_EQ(
        Section(report, "DETECTED ERRORS"),
        "ERROR: \"pluginC\" plugin has a trigger (.trg) file in trle folder (to be recognized from QVLT "
        "program) "
        "but it's missing the corresponding \"pluginC.dll\" file in trle folder\r\n"
        "ERROR: \"pluginC\" plugin has some triggers for QVLT program but this plugin is not registered in "
        "tavrel. When you'll try to export (for script) some its triggers from qvlt, you'll have problems\r\n"
        "ERROR: \"PluginD\" plugin is registered in Tavrel but it has no PluginD.dll library file in trle "
        "folder\r\n"
        "ERROR: \"PluginE\" plugin is registered in Tavrel but it has no PluginE.dll library file in trle "
        "folder\r\n"
        "ERROR: \"PluginF\" plugin is registered in Tavrel but it has no PluginF.dll library file in trle "
        "folder\r\n"
        "Error: PluginG.script file is not registered as plugin in [Options] section\r\n"
        "ERROR: Plugin= PluginE command, has an invalid ID value (0). Valid range is: 1/255\r\n"
        "ERROR: Plugin= PluginF command, has an invalid ID value (256). Valid range is: 1/255\r\n\r\n");
    // 632 collects every plugin with a missing DLL and 633 every unregistered one, each in the
    // order of the errors.
    EXPECT_EQ(
        Section(report, "SUGGESTIONS"),
        "Suggestion 632: pluginC, PluginD, PluginE, PluginF\r\nSuggestion 633: pluginC, PluginG\r\n\r\n");
}

} // namespace
