#pragma once
// System and version queries of the utility module: which Windows runs and its name, the
// special folders, the first value of a machine registry key, the version texts of a program
// file and their normal form (which also names version snapshot folders), the facts of a
// drive and the user's decimal separator. They show nothing and keep no state; failures give
// "" or False.
#include <cstdint>
#include <string>
#include <string_view>

// Special folder identifiers for GetSpecialFolder.
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_TEMP_FOLDER = -1; // the temporary folder, without its trailing separator

// The Windows version index (see GetWindowsName) of the system's version numbers.
int WindowsVersionIndex(int major, int minor);
int GetWindowsVersion();
bool IsWindowsXpOrLater();
// "Windows 3.1" ... "Windows 10" for the running system.
std::string GetWindowsName();

std::string GetSpecialFolder(int folderId);
// The temporary folder with its trailing separator.
std::string GetTempFolder();

// The data of the first value of a key under HKEY_LOCAL_MACHINE, as text up to its first NUL;
// "" when the key or the value is missing or the value does not fit (name over 511
// characters, data over 256 bytes).
std::string ReadFirstRegistryValue(std::string_view keyPath);

// The text stored under `key` in a version block (the key found as 8-bit or as 16-bit text,
// the first occurrence winning), without its NULs; "" when it is not there.
std::string FindVersionValue(std::string_view block, std::string_view key);
std::string GetFileVersionText(std::string_view path);
std::string GetProductVersionText(std::string_view path);

// "1, 0, 0, 7" -> "1.0.0.7", "2.1 beta" -> "2.?.0", "3" -> "3.0", "" -> "".
std::string NormalizeVersion(std::string_view version);
std::string GetNormalizedFileVersion(std::string_view path);
std::string GetNormalizedProductVersion(std::string_view path);
// "v" + the normalised file version with "." replaced by "_" (v1_2_5_0; "v" without one).
std::string GetVersionFolderName(std::string_view path);

// The facts of a drive, owned by the caller. The texts keep their fixed lengths: the letter
// one character, the volume name 64 (padded with blanks, longer names cut).
struct DriveInfo {
    std::string DriveLetter = " ";
    int32_t DriveType = 0;
    bool IsReady = false;
    int32_t SerialNumber = 0;
    std::string VolumeName = std::string(64, ' ');
    double TotalSize = 0;
    double FreeSpace = 0;
};

// Fills `info` for a drive letter (the first character of `driveLetter`). False, with the
// record cleared, when there is no such drive.
bool GetDriveInfo(std::string_view driveLetter, DriveInfo& info);

// "." (other separator ",") when the user's locale reads "100.5" as a number between 100 and
// 101; otherwise "," (other separator ".").
std::string GetDecimalSeparator(std::string& otherSeparator);
