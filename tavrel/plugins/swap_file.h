#pragma once
// The two files a plug-in program gets before it starts: datapath.bin (six folders) and, when
// its button asks for it, Swap.bin (a snapshot of the script editor and the current language
// file). The program answers with a swap file of the same layout.
//
// Swap file: the 318-byte record, a signed 32-bit length and the script text, a length and the
// language text, and the check text "12345678". A length of 0 or less means no text follows.
#include "tavrel/frame/plugin_state.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

inline constexpr size_t kSwapRecordBytes = 318;
inline constexpr size_t kSwapLanguageNameBytes = 60;
inline constexpr size_t kSwapReserved2Bytes = 204;
inline constexpr std::string_view kSwapCheckText = "12345678";
inline constexpr size_t kFolderFieldBytes = 256;
inline constexpr size_t kFolderPathsBytes = 6 * kFolderFieldBytes;

// The bytes of a swap file (the check text is always "12345678").
std::string EncodeSwapFile(const SwapData& data);

enum class SwapReadResult { Ok, ReadError, BadCheck };
// Reads a swap file into `data`. A text of length 0 or less keeps the text `data` holds. On
// anything but Ok `data` is left as it was and `error` says what is wrong (ReadError).
SwapReadResult DecodeSwapFile(std::string_view bytes, SwapData& data, std::string& error);

// Reads `path` into `data`, with the warnings of the plug-in exchange in message boxes.
bool LoadSwapFile(const std::string& path, SwapData& data);
// Writes `data` to `path` (check text set); a failure is shown in a message box.
bool SaveSwapFile(const std::string& path, SwapData& data);

// The six folder fields: each text and blanks up to 256 bytes. A text that does not fit is not
// cut: its field stays blank and its number (1 to 6) is listed in `tooLong`.
std::string EncodeFolderPaths(const std::array<std::string, 6>& folders, std::string* tooLong = nullptr);

// The folders of datapath.bin for a plug-in program: level-editor folder, program folder and the
// folders of the Wad Merger, StrPix, Metasequoia and TrViewer programs; in the Windows form for
// a Windows program, native otherwise; "" for a setting that is empty.
std::array<std::string, 6> DataPathFolders(bool forWindowsProgram);

// Writes <folder of program>\datapath.bin; a failure is shown like a failed swap file.
bool WriteDataPathFile(const std::string& program);

// True when a blank-separated word of the button's argument text is "SWAP" (any case).
bool ArgumentAsksForSwap(std::string_view argument);

} // namespace tavrel
