#pragma once
// File and folder operations of the utility module. Paths are program path texts
// (Windows-1252; "\" or "/"), resolved through the platform's path resolver, so names match
// without regard to case. No procedure lets an error of the file system reach its caller.
#include "platform/binary_io.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Full paths (folder, separator, name), indexed from 0; the count is returned apart.
using PathList = std::vector<std::string>;

// Tests
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
// Why a file could not be opened or read, from the errno value the read helpers left
// (platform::OpenToRead): a wait for a save of another program that outlasted the wait or that the
// user stopped is said in the programs' words, whose system words ("Resource temporarily
// unavailable", "Operation canceled") tell nothing of it; any other reason in the system's words.
std::string ReadProblemOf(int err);
// Why `path` cannot be read as a file, as ReadProblemOf says it; "" when it can. `missing` tells a
// file that is not there (nor a folder on its way) from one that is there but cannot be reached
// or read.
std::string FileReadProblem(std::string_view path, bool& missing);

// Whole files (one character a byte, no conversion)
// A file that cannot be read is read as empty, as a missing one is: only for readers to which
// either means "nothing". A reader that writes, builds or decides on what it read uses
// ReadFileOrProblem.
std::string ReadWholeFile(std::string_view path);
// The same into `bytes`, whose room is used again.
void ReadWholeFile(std::string_view path, std::string& bytes);

// A whole file as read, telling a file that is not there from one that is there but cannot be read
// (a lock, no permission, an error of the disk, a folder by that name).
struct FileRead {
    std::string Bytes;    // empty unless read
    bool Missing = false; // no such file (nor a folder on its way, or a file in a folder's place)
    std::string Problem;  // why the file that is there could not be read (as ReadProblemOf says it)
    bool Failed() const { return !Problem.empty(); }
    // "ERROR: cann't read file: <path>: <problem>", as the programs name a file they could not read.
    std::string Refusal(std::string_view path) const;
};
FileRead ReadFileOrProblem(std::string_view path);
bool WriteTextFile(std::string_view path, std::string_view text);

// A file date as the programs show it: day/month/year hours:minutes:seconds, local time.
std::string FormatFileDate(std::time_t when);

// Copies and deletes
bool CopyFileOverwrite(std::string_view source, std::string_view target);
bool CopyFileToFolder(std::string_view file, std::string_view folder);
// Deletes a file, a read-only one too, without changing its mode (its further names keep it);
// true when there is none, also where a dangling symbolic link stands, which stays. When the
// delete fails errno tells why.
bool RemoveFile(std::string_view path);
bool DeleteFolderFiles(std::string_view folder, std::string_view pattern);
bool CopiaTutti(std::string_view sourceFolder, std::string_view targetFolder, bool overwriteSilently,
                std::string_view pattern);
// Asks before `existingFile` is replaced by `newFile` (No is the default); true when the user
// agrees, or when there is no such file.
bool AskReplaceFile(std::string_view newFile, std::string_view existingFile);

// Folders
bool MakeFolder(std::string_view path);
bool RemoveFolder(std::string_view folder);

// Lists (sorted by name, symbolic links never followed)
PathList ListFiles(std::string_view folder, std::string_view pattern, long& count);
PathList ListSubfolders(std::string_view folder, long& count);
PathList ListSubfoldersAlt(std::string_view folder, long& count);

// The recursive scan. Its lists belong to the caller: reset the counts before a scan.
struct FolderScan {
    std::vector<std::string> ScannedFiles;
    long ScannedFileCount = 0;
    std::vector<std::string> ScannedFolders;
    long ScannedFolderCount = 0;
};
bool ScanFolderTree(std::string_view folder, FolderScan& scan);
bool AddScannedFile(std::string_view path, FolderScan& scan);

// Binary files: the "open file" is a reader or writer over the file's bytes.
void PutLongString(std::string_view text, platform::BinaryWriter& file);
// Bounded by the bytes that remain: a length past the end reads nothing, gives "" and marks
// the reader failed.
std::string GetLongString(platform::BinaryReader& file);
void PutWord16(platform::BinaryWriter& file, int32_t value);
std::string GetFreeNumberedName(std::string_view folder, std::string_view prefix, std::string_view suffix);
