/*
 * Checks the system queries against a controlled setup. For one test at a time, variables such as
 * TMPDIR, WINEPREFIX and the locale settings are set. Files such as a Wine registry, a minimal
 * executable or drive links are made in a temporary folder. Each query's result is then compared
 * with what that setup implies. Table-driven cases print their input on failure, so a failing row
 * names itself.
 */
#include "shared/system_queries.h"

#include "platform/pe_version.h"
#include "shared/path_text.h"
#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::string_literals;
using testing_support::MinimalPe;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// A version block whose strings are 16-bit text, as Windows tools write them.
std::string WideBlock(std::string_view fileVersion) {
    // Both wide keys are in one block, with ProductVersion fixed at "2.0", so a test can read
    // either key from the same bytes.
    return "\x5c\x01\x34\x00"s + WidenText("VS_VERSION_INFO") + "\0\0\xBD\x04\xEF\xFE"s +
           WidenText("StringFileInfo") + "\0\0"s + WidenText("FileVersion") + "\0\0\0\0"s +
           WidenText(fileVersion) + "\0\0\0\0"s + WidenText("ProductVersion") + "\0\0"s + WidenText("2.0") +
           "\0\0"s;
}

// SUITE_PROGRAM_DIR comes from the build, so this names the built tavrel program in that folder.
std::string TavrelPath() {
    return std::string(SUITE_PROGRAM_DIR) + "/tavrel";
}

} // namespace

TEST(WindowsVersion, IndexNameAndXpTest) {
    const struct {
        int major, minor, index;
    } cases[] = {{10, 0, 10}, {7, 0, 10}, {6, 0, 6}, {6, 1, 7}, {6, 2, 8}, {6, 3, 8},
                 {6, 9, 8},   {5, 1, 5},  {5, 0, 5}, {4, 0, 4}, {3, 10, 4}};
    // The rows give the mapping. Majors 7 and up map to 10. Major 6 maps minor 0 to 6, minor 1 to
    // 7 and anything higher to 8. Major 5 gives 5, and anything below 5 gives 4.
    for (const auto& c : cases)
        EXPECT_EQ(WindowsVersionIndex(c.major, c.minor), c.index) << c.major << "." << c.minor;
    // Here GetWindowsVersion is expected to report 10, and the name and the XP check must agree
    // with that index.
    EXPECT_EQ(GetWindowsVersion(), 10);
    EXPECT_EQ(GetWindowsName(), "Windows 10");
    EXPECT_TRUE(IsWindowsXpOrLater());
}

TEST(SpecialFolders, TempHasItsSeparatorOnlyWhenAskedDirectly) {
    TempDir t;
    ScopedEnv tmp("TMPDIR", t.Path().c_str());
    // GetTempFolder follows TMPDIR and adds a trailing "/". The CSIDL query returns the same
    // folder without one.
    EXPECT_EQ(GetTempFolder(), t.Path() + "/");
    EXPECT_EQ(GetSpecialFolder(CSIDL_TEMP_FOLDER), t.Path());

    ScopedEnv prefix("WINEPREFIX", (t / "wine").c_str());
    // Program Files is looked up under drive_c inside the Wine prefix.
    EXPECT_EQ(GetSpecialFolder(CSIDL_PROGRAM_FILES), t / "wine/drive_c/Program Files");
    ScopedEnv desktop("XDG_DESKTOP_DIR", "/home/me/Desktop  ");
    // Trailing spaces in XDG_DESKTOP_DIR are trimmed from the result.
    EXPECT_EQ(GetSpecialFolder(CSIDL_DESKTOPDIRECTORY), "/home/me/Desktop");
    EXPECT_EQ(GetSpecialFolder(0x0005), ""); // a folder this platform does not know
}

TEST(Registry, FirstValueOfAMachineKey) {
    TempDir t;
    ScopedEnv prefix("WINEPREFIX", t.Path().c_str());
    EXPECT_EQ(ReadFirstRegistryValue("Software\\Tool"), ""); // no registry file at all

    // 255 characters is the longest value that comes back; the TooLong key holds one more
    // character.
    const std::string longest(255, 'a');
    // Section names in the file have each backslash doubled, as the Wine registry format stores
    // them, so the first section is the key Software\Tool.
    t.Write("system.reg", "WINE REGISTRY Version 2\n"
                          "[Software\\\\Tool] 1\n\"Install\"=\"C:\\\\Tool\"\n\"Other\"=\"x\"\n"
                          "[Software\\\\Number] 1\n\"n\"=dword:00004241\n"
                          "[Software\\\\Fits] 1\n\"v\"=\"" +
                              longest +
                              "\"\n"
                              "[Software\\\\TooLong] 1\n\"v\"=\"" +
                              longest +
                              "b\"\n"
                              "[Software\\\\LongName] 1\n\"" +
                              std::string(512, 'n') +
                              "\"=\"v\"\n"
                              "[Software\\\\Empty] 1\n");
    t.Write("user.reg", "WINE REGISTRY Version 2\n[Software\\\\Mine] 1\n\"v\"=\"user\"\n");
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"SOFTWARE\\tool", "C:\\Tool"}, {"Software\\Number", "AB"}, // the dword's bytes, up to the first NUL
        {"Software\\Fits", longest},    {"Software\\TooLong", ""},  // 257 bytes with its NUL: does not fit
        {"Software\\LongName", ""},     {"Software\\Empty", ""},
        {"Software\\Missing", ""},      {"Software\\Mine", ""}, // a user key, not a machine key
    };
    // Lookup ignores letter case, as the first row shows. Keys absent from system.reg, keys with
    // no values, and keys whose value or value name is too long all give "".
    for (const auto& c : cases) EXPECT_EQ(ReadFirstRegistryValue(c.key), c.value) << c.key;
}

TEST(VersionText, FindsTheKeyAsPlainOrWideText) {
    const struct {
        const char* what;
        std::string block;
        std::string key;
        std::string value;
    } cases[] = {
        {"plain",
         "xxFileVersion\0\0\0"
         "1, 2, 3, 4\0rest"s,
         "FileVersion", "1, 2, 3, 4"},
        {"plain, any case",
         "FILEVERSION\0"
         "7.1\0"s,
         "FileVersion", "7.1"},
        {"plain wins over wide",
         WidenText("FileVersion") +
             "\0\0"
             "9\0\0"s +
             "FileVersion\0"
             "1.0\0"s,
         "FileVersion", "1.0"},
        {"first occurrence wins",
         "FileVersion\0"
         "1\0FileVersion\0"
         "2\0"s,
         "FileVersion", "1"},
        {"wide", WideBlock("1, 7, 3, 0"), "FileVersion", "1, 7, 3, 0"},
        {"wide, other key", WideBlock("1.0"), "ProductVersion", "2.0"},
        {"key followed by a letter",
         "FileVersions\0"
         "1\0"s,
         "FileVersion", ""},
        {"no end of the value",
         "FileVersion\0"
         "1.2"s,
         "FileVersion", ""},
        {"no end of the wide value",
         WidenText("FileVersion") + "\0\0"
                                    "1\0"
                                    "2"s,
         "FileVersion", ""},
        {"missing key", "Nothing here\0"s, "FileVersion", ""},
        {"empty block", "", "FileVersion", ""},
    };
    // The rows show the matching rules. The key is found in any letter case. A plain match is
    // preferred even when wide text comes first, and the earliest plain match wins. The key must
    // be followed by a NUL, and the value must end in one too, or "" is returned.
    for (const auto& c : cases) EXPECT_EQ(FindVersionValue(c.block, c.key), c.value) << c.what;
}

TEST(VersionText, ReadsExecutables) {
    TempDir t;
    // MinimalPe wraps the wide block in an executable image, which is then written to tool.exe.
    const std::string tool = t.Write("tool.exe", MinimalPe(WideBlock("1, 7, 3, 0")));
    EXPECT_EQ(GetFileVersionText(tool), "1, 7, 3, 0");
    EXPECT_EQ(GetProductVersionText(tool), "2.0");
    EXPECT_EQ(GetNormalizedFileVersion(tool), "1.7.3.0");
    EXPECT_EQ(GetNormalizedProductVersion(tool), "2.0.0");
    EXPECT_EQ(GetVersionFolderName(tool), "v1_7_3_0");

    // A file with no version block and a missing file both give empty text and the bare folder
    // name "v".
    const std::string bare = t.Write("bare.dll", "MZ");
    EXPECT_EQ(GetFileVersionText(bare), "");
    EXPECT_EQ(GetNormalizedFileVersion(bare), "");
    EXPECT_EQ(GetVersionFolderName(bare), "v");
    EXPECT_EQ(GetVersionFolderName(t / "missing.dll"), "v");
}

TEST(VersionText, OurOwnProgramReportsTheBuiltVersion) {
    // The built program must exist and be readable, because the rest of the test reads its version
    // block.
    ASSERT_EQ(access(TavrelPath().c_str(), R_OK), 0) << TavrelPath();
    // SUITE_PROJECT_VERSION comes from the build, so the program's own file and product versions
    // must match it exactly.
    EXPECT_EQ(GetFileVersionText(TavrelPath()), SUITE_PROJECT_VERSION);
    EXPECT_EQ(GetProductVersionText(TavrelPath()), SUITE_PROJECT_VERSION);
    EXPECT_EQ(GetNormalizedFileVersion(TavrelPath()), NormalizeVersion(SUITE_PROJECT_VERSION));

    // The same block, built here for another version, reads back the same way.
    constexpr std::string_view version = "3.12.0.7";
    // MakeVersionBlock runs at compile time into an array sized by VersionBlockSize for this text.
    // Both keys carry the same version.
    constexpr auto block = platform::MakeVersionBlock<platform::VersionBlockSize(version)>(version);
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    EXPECT_EQ(FindVersionValue(bytes, "FileVersion"), version);
    EXPECT_EQ(FindVersionValue(bytes, "ProductVersion"), version);
}

TEST(VersionText, NormalizeVersion) {
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {
        {"1, 0, 0, 7", "1.0.0.7"},
        {"2.1 beta", "2.?.0"},
        {"3", "3.0"},
        {"", ""},
        {"1.2", "1.2.0"},
        {"007.010.1", "7.10.1"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        {"1..2", "1.?.2"},
        {"1.", "1.?.0"},
        {".", "?.?.0"},
        {"  ", "?.0"},
        {"-1.+2", "-1.2.0"},
        {"1e2.0.0", "100.0.0"},
        {"5e-1.15e-1.25e-1", "0.2.2"}, // halves go to the even number
        {"2147483647.0.0", "2147483647.0.0"},
        {"2147483648.4294967296.99999999999999999999", "?.?.?"}, // beyond 32 bits
        {"-2147483648.1.1", "-2147483648.1.1"},
        {"0x10.inf.nan", "?.?.?"},
        {"1e.e1.+", "?.?.?"},
    };
    // The rows give the rules. Commas become dots. Each part is read as a decimal number, with a
    // sign and an exponent allowed, and rounded half to even, so 0.5, 1.5 and 2.5 give 0, 2 and 2.
    // A part that is empty, unreadable, hexadecimal, infinite, not a number or outside the signed
    // 32-bit range becomes "?". One ".0" is appended when there are fewer than three parts, so "3"
    // gives "3.0". Empty text stays empty.
    for (const auto& c : cases) EXPECT_EQ(NormalizeVersion(c.text), c.normal) << c.text;
}

TEST(Drives, DriveInfoOfAWinePrefixDrive) {
    TempDir t;
    t.MakeFolder("prefix/dosdevices");
    t.MakeFolder("disk");
    // The dosdevices links map drive letters to folders: c: to a real folder, and d: to a target
    // that does not exist.
    ASSERT_EQ(symlink((t / "disk").c_str(), (t / "prefix/dosdevices/c:").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/cdrom", (t / "prefix/dosdevices/d:").c_str()), 0);
    ScopedEnv prefix("WINEPREFIX", (t / "prefix").c_str());

    DriveInfo info;
    // The letter is accepted in lower case and bare, and is reported in upper case; the volume
    // name is always 64 characters.
    ASSERT_TRUE(GetDriveInfo("c", info));
    EXPECT_EQ(info.DriveLetter, "C");
    EXPECT_TRUE(info.IsReady);
    EXPECT_EQ(info.VolumeName.size(), 64u);
    EXPECT_GT(info.TotalSize, 0);
    EXPECT_GT(info.FreeSpace, 0);
    EXPECT_LE(info.FreeSpace, info.TotalSize);

    // A drive with nothing in it: there, but not ready, and nothing left from before.
    ASSERT_TRUE(GetDriveInfo("D:\\", info));
    EXPECT_EQ(info.DriveLetter, "D");
    EXPECT_FALSE(info.IsReady);
    EXPECT_EQ(info.VolumeName, std::string(64, ' '));
    EXPECT_EQ(info.SerialNumber, 0);
    EXPECT_EQ(info.TotalSize, 0);
    EXPECT_EQ(info.FreeSpace, 0);

    // A letter with no link, an empty letter and "?" make GetDriveInfo return false. Every field
    // is reset even though the structure arrives filled: the letter becomes one space, the name
    // becomes blanks and the numbers become zero.
    for (const char* letter : {"Q", "", "?"}) {
        DriveInfo stale;
        stale.DriveLetter = "Z";
        stale.DriveType = 2;
        stale.IsReady = true;
        stale.SerialNumber = 1234;
        stale.VolumeName = "OLD" + std::string(61, ' ');
        stale.TotalSize = 10;
        stale.FreeSpace = 5;
        EXPECT_FALSE(GetDriveInfo(letter, stale)) << letter;
        EXPECT_EQ(stale.DriveLetter, " ");
        EXPECT_EQ(stale.DriveType, 0);
        EXPECT_FALSE(stale.IsReady);
        EXPECT_EQ(stale.SerialNumber, 0);
        EXPECT_EQ(stale.VolumeName, std::string(64, ' '));
        EXPECT_EQ(stale.TotalSize, 0);
        EXPECT_EQ(stale.FreeSpace, 0);
    }
}

TEST(DecimalSeparator, FollowsTheUsersLocale) {
    // LC_ALL and LC_NUMERIC are given no value, so LANG alone decides the first checks.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    ScopedEnv lang("LANG", "C.UTF-8");
    std::string other;
    // GetDecimalSeparator returns the separator and puts the other one of "." and "," into its
    // argument.
    EXPECT_EQ(GetDecimalSeparator(other), ".");
    EXPECT_EQ(other, ",");
    {
        ScopedEnv unknown("LANG", "xx_YY.UTF-8"); // not installed: read as the C locale
        EXPECT_EQ(GetDecimalSeparator(other), ".");
    }

    // A locale that writes decimals with ",", compiled into a private folder.
    TempDir t;
    // localedef compiles the German locale into the temporary folder, and LOCPATH then makes the C
    // library look for locales there.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + t.Path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(command.c_str()); // warnings still leave a usable locale
    ScopedEnv path("LOCPATH", t.Path().c_str());
    // Skip only when the C library cannot load what localedef left (no locale sources installed
    // leaves an empty folder behind).
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!german) GTEST_SKIP() << "localedef could not make a German locale (is the locales package installed?)";
    freelocale(german);
    const struct {
        const char* all;
        const char* numeric;
        const char* lang;
        const char* separator;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", ","},
        {nullptr, "de_DE.UTF-8", "C.UTF-8", ","},
        {"C.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "."},
        {"de_DE.UTF-8", "C.UTF-8", "C.UTF-8", ","},
    };
    for (const auto& c : cases) {
        // The rows show the precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG.
        ScopedEnv a("LC_ALL", c.all), n("LC_NUMERIC", c.numeric), l("LANG", c.lang);
        EXPECT_EQ(GetDecimalSeparator(other), c.separator)
            << (c.all ? c.all : "-") << (c.numeric ? c.numeric : "-");
        // The second value is always the opposite of the returned one.
        EXPECT_EQ(other, std::string(c.separator) == "," ? "." : ",");
    }
}
