#pragma once
// What the programs ask the system about itself, answered on Linux: the Windows version, the
// special folders, the registry (the wine prefix's registry text files), drives (the wine
// prefix's drive letters, statvfs and the mount table) and the program's raw command line.
// Paths given back are native (UTF-8); texts read from the registry or a volume label are
// Windows-1252, as the programs hold texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- System version and folders ----------------------------------------------------------

// The Windows version numbers (major, minor) that the programs see.
void GetSystemVersion(int& major, int& minor);

// $TMPDIR, else /tmp; always with a trailing "/".
std::string TempFolderPath();

// The user's desktop: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of user-dirs.dirs in the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), else ~/Desktop. "" without a
// home folder.
std::string DesktopFolderPath();

// The wine prefix's "drive_c/Program Files".
std::string ProgramFilesFolderPath();

// ---- Registry ----------------------------------------------------------------------------

enum class RegistryHive {
    LocalMachine, // system.reg of the wine prefix
    CurrentUser,  // user.reg
};

// Value types as the registry numbers them.
inline constexpr uint32_t kRegString = 1;
inline constexpr uint32_t kRegExpandString = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiString = 7;

struct RegistryValue {
    std::string name; // "" for the key's default value ("@")
    uint32_t type = 0;
    // The data as the ANSI registry functions hand it out: texts in Windows-1252 followed by
    // their NUL; dwords as 4 little-endian bytes; other data as stored.
    std::string data;
};

// The values of `keyPath` ("Software\Vendor\Program", without regard to case) in the text of
// a registry file, in the file's order. False when the key is not in the file. Lines that
// cannot be read are skipped.
bool FindRegistryKeyValues(std::string_view fileText, std::string_view keyPath,
                           std::vector<RegistryValue>& values);

// The same from the hive's file in the wine prefix; false also when the file cannot be read.
bool ReadRegistryKeyValues(RegistryHive hive, std::string_view keyPath, std::vector<RegistryValue>& values);

// ---- Drives ------------------------------------------------------------------------------

// Drive types, numbered as the programs know them.
inline constexpr int32_t kDriveUnknown = 0;
inline constexpr int32_t kDriveRemovable = 1;
inline constexpr int32_t kDriveFixed = 2;
inline constexpr int32_t kDriveNetwork = 3;
inline constexpr int32_t kDriveCdRom = 4;
inline constexpr int32_t kDriveRamDisk = 5;

struct MountEntry {
    std::string device;
    std::string mountPoint;
    std::string fsType;
    std::string options;
};

// The entries of a mount table or fstab text (octal escapes such as "\040" decoded; comments
// and short lines skipped).
std::vector<MountEntry> ParseMountTable(std::string_view text);

// The drive type of a mounted (or mountable) file system.
int32_t DriveTypeOf(const MountEntry& entry);

// Where the drive facts come from; tests point these at files of their own.
struct DriveSources {
    std::string mounts = "/proc/self/mounts";
    std::string fstab = "/etc/fstab";
    std::string labels = "/dev/disk/by-label";
};

struct DriveFacts {
    char letter = 0; // upper case
    int32_t type = kDriveUnknown;
    bool ready = false;
    uint32_t serialNumber = 0;
    std::string volumeName; // Windows-1252; "" when the volume has no label
    double totalBytes = 0;
    double freeBytes = 0;
};

// The facts of a drive letter of the wine prefix (dosdevices/x:). False when the prefix has
// no such drive. A drive whose folder is missing, or whose mount point (as fstab names it)
// has nothing mounted, exists but is not ready; only a ready drive has sizes, serial number
// and label.
bool QueryDrive(char letter, DriveFacts& facts, const DriveSources& sources = {});

// The file system that holds a path (program path text): its device id, its mount point (the
// highest folder above the path on the same device, native) and its sizes from statvfs (free:
// what an unprivileged user may still write). False when the path does not exist.
struct PathVolume {
    uint64_t device = 0;
    std::string mountPoint;
    double totalBytes = 0;
    double freeBytes = 0;
};
bool QueryPathVolume(std::string_view path, PathVolume& volume);

// The name and release of the running kernel ("Linux 6.1.0-13-amd64"); "" when unknown.
std::string SystemName();

// ---- Command line ------------------------------------------------------------------------

// The program's command line as one text, as the programs read it: the arguments after the
// program's name (converted to Windows-1252) joined by one blank, every argument that does
// not begin with "-" wrapped in double quotes.
std::string RebuildCommandLine(int argc, const char* const* argv);

} // namespace platform
