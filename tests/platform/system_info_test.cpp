/*
 * Checks the platform layer's readers of the host system against fixtures built in temporary
 * folders and environment variables. It covers the Wine registry hive parser and its lookup under
 * WINEPREFIX, the mount table parser and drive classifier, and drive queries through the prefix's
 * dosdevices links. It also covers the temp, desktop and Program Files folder lookups, rebuilding
 * a Windows-style command line, and the volume that holds a path. ScopedEnv sets a variable only
 * for its scope. The DriveTest fixture hands QueryDrive its own mount, fstab and label sources in
 * place of the system's.
 */
#include "platform/system_info.h"

#include "tests/platform/system_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace std::string_literals;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Valid values of each encoding are mixed with damaged lines: a junk line, a dword with non-hex
// digits and an unterminated string sit among the Tool key's values and are skipped, leaving
// seven. The Sub and Empty keys check that a lookup matches whole key names.
const std::string kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win32

[Software\\Vendor\\Tool] 1700000000
#time=1d9a0c6b3e5f2a0
@="C:\\Program Files\\Tool"
"Path"=str(2):"%ProgramFiles%\\T \"q\""
"Count"=dword:0000002a
"Blob"=hex:01,02,\
  03,04
"Wide"=hex(1):41,00,e9,00,00,00
"Multi"=str(7):"a\0b\0"
"Caf\xe9"="\x20ac5\t"
this line is junk
"broken"=dword:xyz
"unterminated"="abc
[Software\\Vendor\\Tool\\Sub] 1700000001
"x"="y"

[Software\\Empty] 1700000002
)";

} // namespace

TEST(Registry, ReadsTheValuesOfOneKeyInFileOrder) {
    std::vector<RegistryValue> values;
    // The key is matched without regard to case, and the header's doubled backslashes compare
    // equal to the single ones asked for.
    ASSERT_TRUE(FindRegistryKeyValues(kSystemReg, "software\\VENDOR\\tool", values));
    ASSERT_EQ(values.size(), 7u);
    // String data keeps a terminating zero byte, and str(2) gives the expand-string type. str(7)
    // gives a multi-string whose extra zero ends the list. dword:0000002a becomes the
    // little-endian bytes 2a 00 00 00, and the hex list runs on past its backslash continuation.
    // hex(1) takes its type from the parentheses, and its units 41 00, e9 00, 00 00 come out as
    // three bytes. The \xe9 and \x20ac escapes end as single Windows-1252 bytes; \x20ac takes four
    // hex digits, so 5 stays as text.
    const std::vector<RegistryValue> expected = {
        {"", kRegString, "C:\\Program Files\\Tool\0"s},
        {"Path", kRegExpandString, "%ProgramFiles%\\T \"q\"\0"s},
        {"Count", kRegDword, "\x2a\0\0\0"s},
        {"Blob", kRegBinary, "\x01\x02\x03\x04"s},
        {"Wide", kRegString, "A\xE9\0"s},
        {"Multi", kRegMultiString, "a\0b\0\0"s},
        {"Caf\xE9", kRegString,
         "\x80"
         "5\t\0"s},
    };
    // The index is streamed so a failure names which value differs.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(values[i].name, expected[i].name) << i;
        EXPECT_EQ(values[i].type, expected[i].type) << i;
        EXPECT_EQ(values[i].data, expected[i].data) << i;
    }
}

TEST(Registry, FindsOnlyTheWholeKey) {
    std::vector<RegistryValue> values;
    // Leading and trailing backslashes on the requested key are ignored, and only the Sub key's
    // own value is returned.
    ASSERT_TRUE(FindRegistryKeyValues(kSystemReg, "\\Software\\Vendor\\Tool\\Sub\\", values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "x");
    // A header with no values is found; values held one entry before, so the call replaces the
    // vector's contents rather than appending.
    EXPECT_TRUE(FindRegistryKeyValues(kSystemReg, "Software\\Empty", values));
    EXPECT_TRUE(values.empty());
    // A parent with no header of its own, and a name that is only a prefix of a real key, are not
    // found.
    EXPECT_FALSE(FindRegistryKeyValues(kSystemReg, "Software\\Vendor", values));
    EXPECT_FALSE(FindRegistryKeyValues(kSystemReg, "Software\\Vendor\\To", values));
    // Empty text holds no key.
    EXPECT_FALSE(FindRegistryKeyValues("", "Software", values));
}

TEST(Registry, DamagedLinesAreSkipped) {
    // Each case is hive text with one key A. found says whether its header is recognized, and
    // count says how many values survive the damaged lines.
    const struct {
        std::string text;
        bool found;
        size_t count;
    } cases[] = {
        {"[Software\\\\A", false, 0},                                     // header without its end
        {"[Software\\\\A] 1\n\"v\"=hex:01,\\", true, 0},                  // continuation at the end
        {"[Software\\\\A] 1\n\"v\"=\"x\\", true, 0},                      // escape at the end
        {"[Software\\\\A] 1\n\"v\"=hex(ffffffffff):00", true, 0},         // type number too long
        {"[Software\\\\A] 1\n\"v\"=hex:0g\n\"w\"=str(x):\"a\"", true, 0}, // bad digits, bad type
        {"[Software\\\\A] 1\n\"v\"=dword:123456789", true, 0},            // dword too long
        {"[Software\\\\A] 1\r\n\"v\"=\"\\x\"\r\n", true, 1},              // CR LF; \x without digits
    };
    for (const auto& c : cases) {
        std::vector<RegistryValue> values;
        EXPECT_EQ(FindRegistryKeyValues(c.text, "Software\\A", values), c.found) << c.text;
        EXPECT_EQ(values.size(), c.count) << c.text;
    }
    std::vector<RegistryValue> values;
    // The CR LF case is run again for its data: line ends are dropped, and a \x escape with no hex
    // digits yields a plain x before the terminating zero.
    ASSERT_TRUE(FindRegistryKeyValues(cases[6].text, "Software\\A", values));
    EXPECT_EQ(values.at(0).data, "x\0"s);
}

// The hive file is chosen inside WINEPREFIX: system.reg for LocalMachine, user.reg for
// CurrentUser. So the key written only to user.reg is not found in the machine hive.
TEST(Registry, ReadsTheHiveFilesOfTheWinePrefix) {
    TempDir t;
    t.Write("system.reg", kSystemReg);
    t.Write("user.reg", "WINE REGISTRY Version 2\n[Software\\\\Mine] 1\n\"k\"=\"user\"\n");
    ScopedEnv prefix("WINEPREFIX", t.Path().c_str());
    std::vector<RegistryValue> values;
    ASSERT_TRUE(ReadRegistryKeyValues(RegistryHive::LocalMachine, "Software\\Vendor\\Tool", values));
    EXPECT_EQ(values.size(), 7u);
    EXPECT_FALSE(ReadRegistryKeyValues(RegistryHive::LocalMachine, "Software\\Mine", values));
    ASSERT_TRUE(ReadRegistryKeyValues(RegistryHive::CurrentUser, "Software\\Mine", values));
    EXPECT_EQ(values.at(0).data, "user\0"s);

    // Pointing WINEPREFIX at a folder that does not exist makes the read fail.
    ScopedEnv emptyPrefix("WINEPREFIX", (t / "nothing").c_str());
    EXPECT_FALSE(ReadRegistryKeyValues(RegistryHive::LocalMachine, "Software\\Vendor\\Tool", values));
}

TEST(Drives, MountTableAndDriveTypes) {
    // Comment lines, blank lines and the two-field line are dropped, while the four-field tmpfs
    // line is kept, giving three entries. The octal escape \040 in a mount point becomes a space.
    const auto entries = ParseMountTable("# comment\n"
                                         "/dev/sda1 / ext4 rw 0 0\n"
                                         "\n"
                                         "/dev/sdb1 /media/me/My\\040Stick vfat rw,nosuid 0 0\n"
                                         "short line\n"
                                         "tmpfs /tmp tmpfs rw\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].mountPoint, "/media/me/My Stick");
    EXPECT_EQ(entries[1].options, "rw,nosuid");

    // In these cases /dev/sr0 with type auto or an iso9660 type gives a CD-ROM. nfs4 and smb3 give
    // a network drive, and tmpfs a RAM disk. A mount below /media or /run/media is removable, and
    // an ext4 root is fixed.
    const struct {
        MountEntry entry;
        int32_t type;
    } cases[] = {
        {{"/dev/sda1", "/", "ext4", ""}, kDriveFixed},
        {{"/dev/sr0", "/mnt/cd", "auto", ""}, kDriveCdRom},
        {{"/dev/loop0", "/mnt/iso", "iso9660", ""}, kDriveCdRom},
        {{"server:/export", "/net", "nfs4", ""}, kDriveNetwork},
        {{"//server/share", "/mnt/share", "smb3", ""}, kDriveNetwork},
        {{"tmpfs", "/tmp", "tmpfs", ""}, kDriveRamDisk},
        {{"/dev/sdb1", "/media/me/stick", "vfat", ""}, kDriveRemovable},
        {{"/dev/sdc1", "/run/media/me/disk", "exfat", ""}, kDriveRemovable},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveTypeOf(c.entry), c.type) << c.entry.device;
}

class DriveTest : public ::testing::Test {
  protected:
    // The prefix's links give three drives. c: is a mounted disk, and d: leads to a missing path
    // listed in fstab as iso9660. e: is a folder listed in fstab as udf but absent from the mount
    // table. The by-label link, named with a \x20 escape, leads to the disk's device file.
    void SetUp() override {
        t.MakeFolder("prefix/dosdevices");
        t.MakeFolder("prefix/drive_c");
        t.MakeFolder("media/cd");
        t.MakeFolder("by-label");
        t.Write("dev/disk1", "");
        Link("../drive_c", "prefix/dosdevices/c:");
        Link("/nonexistent/cdrom", "prefix/dosdevices/d:");
        Link(t / "media/cd", "prefix/dosdevices/e:");
        Link("../dev/disk1", "by-label/Work\\x20Disk");
        // The mount and fstab entries use resolved paths so they compare equal to where the drive
        // links lead once resolved.
        const std::string disk = RealPath(t / "prefix/drive_c");
        const std::string cd = RealPath(t / "media/cd");
        sources.mounts =
            t.Write("mounts", "/dev/root / ext4 rw 0 0\n" + t / "dev/disk1" + " " + disk + " ext4 rw 0 0\n");
        sources.fstab = t.Write("fstab", "/dev/sr0 /nonexistent/cdrom iso9660 ro,user,noauto 0 0\n"
                                         "/dev/sr1 " +
                                             cd + " udf ro,user,noauto 0 0\n");
        sources.labels = t / "by-label";
    }
    // Returns an empty string when the path cannot be resolved.
    static std::string RealPath(const std::string& path) {
        char real[PATH_MAX];
        return realpath(path.c_str(), real) ? real : "";
    }
    void Link(const std::string& target, const std::string& at) {
        ASSERT_EQ(symlink(target.c_str(), (t / at).c_str()), 0) << at;
    }
    TempDir t;
    // Declared after t so it is built from t's path; destroyed first, it restores the variable
    // before the folder goes.
    ScopedEnv prefix{"WINEPREFIX", (t / "prefix").c_str()};
    DriveSources sources;
};

// A lower-case letter is accepted and reported upper case; the label comes from the by-label link
// to the mounted device, with \x20 decoded.
TEST_F(DriveTest, AMountedDriveIsReadyWithSizesAndLabel) {
    DriveFacts facts;
    ASSERT_TRUE(QueryDrive('c', facts, sources));
    EXPECT_EQ(facts.letter, 'C');
    EXPECT_TRUE(facts.ready);
    EXPECT_EQ(facts.type, kDriveFixed);
    EXPECT_EQ(facts.volumeName, "Work Disk");
    EXPECT_GT(facts.totalBytes, 0);
    EXPECT_LE(facts.freeBytes, facts.totalBytes);
}

// Neither CD drive has a mounted medium, so both are typed from fstab but report no sizes and no
// label.
TEST_F(DriveTest, DrivesWithoutMediumAreNotReady) {
    for (char letter : {'D', 'e'}) {
        DriveFacts facts;
        ASSERT_TRUE(QueryDrive(letter, facts, sources)) << letter;
        EXPECT_EQ(facts.letter, letter == 'D' ? 'D' : 'E');
        EXPECT_FALSE(facts.ready) << letter;
        EXPECT_EQ(facts.type, kDriveCdRom) << letter;
        EXPECT_EQ(facts.totalBytes, 0);
        EXPECT_EQ(facts.volumeName, "");
    }
}

// Letters with no dosdevices link and non-letters fail, and facts.letter is still zero afterwards.
TEST_F(DriveTest, LettersWithoutDrive) {
    DriveFacts facts;
    for (char letter : {'x', 'Q', '1', ':', '\0'}) EXPECT_FALSE(QueryDrive(letter, facts, sources)) << letter;
    EXPECT_EQ(facts.letter, 0);
}

// TempFolderPath adds one trailing slash to TMPDIR and falls back to /tmp/ when it is unset.
TEST(SystemFolders, TempDesktopAndProgramFiles) {
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/me");
        EXPECT_EQ(TempFolderPath(), "/var/tmp/me/");
    }
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/");
        EXPECT_EQ(TempFolderPath(), "/var/tmp/");
    }
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_EQ(TempFolderPath(), "/tmp/");
    }

    TempDir t;
    ScopedEnv home("HOME", t.Path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv desktop("XDG_DESKTOP_DIR", nullptr);
    // With no user-dirs.dirs the desktop is $HOME/Desktop. Once the file exists, its
    // XDG_DESKTOP_DIR line is used with $HOME expanded and spaces kept.
    EXPECT_EQ(DesktopFolderPath(), t / "Desktop");
    t.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                      "XDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
    EXPECT_EQ(DesktopFolderPath(), t / "Schreib tisch");
    {
        // XDG_CONFIG_HOME moves where user-dirs.dirs is read, and the value's trailing slash is
        // trimmed.
        ScopedEnv own("XDG_CONFIG_HOME", (t / "cfg").c_str());
        t.Write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
        EXPECT_EQ(DesktopFolderPath(), "/srv/desk");
    }
    {
        // The environment variable takes precedence over the file.
        ScopedEnv set("XDG_DESKTOP_DIR", "/elsewhere/Desk");
        EXPECT_EQ(DesktopFolderPath(), "/elsewhere/Desk");
    }

    ScopedEnv prefix("WINEPREFIX", (t / "wine").c_str());
    EXPECT_EQ(ProgramFilesFolderPath(), t / "wine/drive_c/Program Files");
}

// The first argument is dropped. In these cases only arguments starting with '-' stay bare; every
// other one, the empty one included, is quoted, and UTF-8 is converted to Windows-1252.
TEST(CommandLine, ArgumentsAreJoinedAndQuoted) {
    const struct {
        std::vector<const char*> argv;
        std::string line;
    } cases[] = {
        {{"tavrel"}, ""},
        {{"tavrel", "/home/me/trle/script/script.txt", "-Log", "-NoWait"},
         "\"/home/me/trle/script/script.txt\" -Log -NoWait"},
        {{"tavrel", "-D"}, "-D"},
        {{"kelbrin", "#RESTART#"}, "\"#RESTART#\""},
        {{"tavrel", "my file", ""}, "\"my file\" \"\""},
        {{"tavrel", "caf\xC3\xA9"}, "\"caf\xE9\""}, // UTF-8 in, Windows-1252 out
    };
    for (const auto& c : cases)
        EXPECT_EQ(RebuildCommandLine(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
}

// The volume's device must match stat's, and its sizes must be consistent.
TEST(PathVolume, TheFileSystemHoldingAPath) {
    TempDir t;
    t.Write("a/b/file.txt", "x");
    PathVolume volume;
    ASSERT_TRUE(QueryPathVolume(t / "a/b", volume));
    struct stat st {};
    ASSERT_EQ(stat((t / "a/b").c_str(), &st), 0);
    EXPECT_EQ(volume.device, static_cast<uint64_t>(st.st_dev));
    EXPECT_GT(volume.totalBytes, 0);
    EXPECT_LE(volume.freeBytes, volume.totalBytes);
    // The mount point is a folder above the path on the same device; its parent is on another.
    char* real = realpath((t / "a/b").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string path(real);
    free(real);
    EXPECT_EQ(path.rfind(volume.mountPoint, 0), 0u) << volume.mountPoint;
    // The root has no parent on another device, so the check is skipped there.
    if (volume.mountPoint != "/") {
        struct stat parent {};
        ASSERT_EQ(stat((volume.mountPoint + "/..").c_str(), &parent), 0);
        EXPECT_NE(parent.st_dev, st.st_dev);
    }
    // A missing path fails and resets the device to zero.
    EXPECT_FALSE(QueryPathVolume(t / "missing", volume));
    EXPECT_EQ(volume.device, 0u);
}
