/*
 * Writes and reads the files a plug-in program shares with the program: the swap file, through a
 * BinaryWriter and a BinaryReader in one fixed field order, and datapath.bin, which is six
 * fixed-width folder fields. EncodeSwapFile and DecodeSwapFile work on bytes only, while
 * LoadSwapFile and SaveSwapFile add the disk and the message boxes. Both file writers go through
 * WriteFileAtomic, so each file is replaced whole. DecodeSwapFile changes its SwapData only after
 * every field and the check text have been read.
 */
#include "tavrel/plugins/swap_file.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

namespace {

// Each failed save goes both to the program log and to a box with OK, carrying the reason the
// writer gave.
void ReportSaveFailure(const std::string& path, const std::string& reason) {
    WriteProgramLog("Error trying to save file: " + path + " (" + reason + ")");
    platform::Ui().Message("Error trying to save file: " + path + "\r\nError Message: " + reason,
                           platform::MsgButtons::Ok);
}

// A text of the file: its length, then its bytes when the length is above 0. The length is
// checked against the bytes left before anything is taken.
bool ReadSwapText(platform::BinaryReader& reader, const char* what, std::string& text, bool& present,
                  std::string& error) {
    int32_t length = 0;
    if (!reader.I32(length)) {
        error = std::string("the file ends before the length of the ") + what;
        return false;
    }
    // The sign is tested before the cast below, so a negative length means no text and never
    // becomes a huge size.
    present = length > 0;
    if (!present) return true;
    // Testing against Remaining means a length such as 2,000,000,000 in a 400-byte file fails with
    // a message instead of leading to a read attempt.
    if (static_cast<size_t>(length) > reader.Remaining()) {
        error = std::string("the ") + what + " of " + std::to_string(length) +
                " bytes runs past the end of the file";
        return false;
    }
    return reader.Bytes(static_cast<size_t>(length), text);
}

} // namespace

std::string EncodeSwapFile(const SwapData& data) {
    const SwapRecord& record = data.Record;
    platform::BinaryWriter writer;
    // The 16 extra bytes are the two 4-byte text lengths and the 8-byte check text.
    writer.Reserve(kSwapRecordBytes + 16 + data.ScriptText.size() + data.LanguageText.size());
    // This field order must match DecodeSwapFile's reads one for one: a field moved in one and not
    // the other shifts every later field.
    writer.Bool16(record.UpdateScript);
    writer.Bool16(record.UpdateLanguage);
    writer.Bool16(record.BuildRequest);
    writer.I32(record.TabNumber);
    writer.U32(record.Reserved1);
    writer.I32(record.PluginIndex);
    writer.Fixed(record.LanguageName, kSwapLanguageNameBytes);
    writer.I32(record.ScriptSelStart);
    writer.I32(record.ScriptSelLength);
    for (const uint32_t window : record.Windows) writer.U32(window);
    writer.Fixed(record.Reserved2, kSwapReserved2Bytes, '\0');
    // Lengths are written as signed 32-bit values, the form ReadSwapText reads back.
    writer.I32(static_cast<int32_t>(data.ScriptText.size()));
    writer.Bytes(data.ScriptText);
    writer.I32(static_cast<int32_t>(data.LanguageText.size()));
    writer.Bytes(data.LanguageText);
    writer.Bytes(kSwapCheckText);
    return writer.Take();
}

SwapReadResult DecodeSwapFile(std::string_view bytes, SwapData& data, std::string& error) {
    // The results of the record's field reads below are not tested one by one; this length test up
    // front is their only check.
    if (bytes.size() < kSwapRecordBytes) {
        error = "the file is shorter than its record of " + std::to_string(kSwapRecordBytes) + " bytes";
        return SwapReadResult::ReadError;
    }
    platform::BinaryReader reader(bytes);
    SwapRecord record;
    reader.Bool16(record.UpdateScript);
    reader.Bool16(record.UpdateLanguage);
    reader.Bool16(record.BuildRequest);
    reader.I32(record.TabNumber);
    reader.U32(record.Reserved1);
    reader.I32(record.PluginIndex);
    reader.Fixed(kSwapLanguageNameBytes, record.LanguageName);
    reader.I32(record.ScriptSelStart);
    reader.I32(record.ScriptSelLength);
    for (uint32_t& window : record.Windows) reader.U32(window);
    reader.Fixed(kSwapReserved2Bytes, record.Reserved2);

    // Nothing is kept unless the whole file reads, check text included.
    std::string script, language, check;
    bool hasScript = false, hasLanguage = false;
    if (!ReadSwapText(reader, "script text", script, hasScript, error) ||
        !ReadSwapText(reader, "language text", language, hasLanguage, error))
        return SwapReadResult::ReadError;
    if (!reader.Fixed(kSwapCheckText.size(), check)) {
        error = "the file ends before its check text";
        return SwapReadResult::ReadError;
    }
    if (check != kSwapCheckText) return SwapReadResult::BadCheck;
    // Only here, after the check text has matched, does `data` change. A text that was not present
    // keeps the one `data` already holds.
    data.Record = std::move(record);
    if (hasScript) data.ScriptText = std::move(script);
    if (hasLanguage) data.LanguageText = std::move(language);
    data.CheckText = std::move(check);
    return SwapReadResult::Ok;
}

bool LoadSwapFile(const std::string& path, SwapData& data) {
    std::string bytes, error;
    // Any read failure is shown as a missing file, and the reader's own error text is not used.
    if (!platform::ReadFileBytes(path, bytes, &error)) {
        platform::Ui().Message("Warning: can't find file: " + path, platform::MsgButtons::Ok);
        return false;
    }
    switch (DecodeSwapFile(bytes, data, error)) {
    case SwapReadResult::Ok:
        return true;
    case SwapReadResult::ReadError:
        platform::Ui().Message("Warning. Error loading Swap.bin file: " + error, platform::MsgButtons::Ok);
        return false;
    case SwapReadResult::BadCheck:
        platform::Ui().Message("Warning: bad alignment in Swap.bin file", platform::MsgButtons::Ok);
        return false;
    }
    // Reached only for a value outside the three the switch names.
    return false;
}

bool SaveSwapFile(const std::string& path, SwapData& data) {
    // CheckText is set in `data` too, so the snapshot in memory matches what EncodeSwapFile
    // writes.
    data.CheckText = kSwapCheckText;
    // A new file each time: nothing of a longer earlier file stays behind the check text.
    std::string error;
    if (platform::WriteFileAtomic(path, EncodeSwapFile(data), &error)) return true;
    ReportSaveFailure(path, error);
    return false;
}

std::string EncodeFolderPaths(const std::array<std::string, 6>& folders, std::string* tooLong) {
    platform::BinaryWriter writer;
    writer.Reserve(kFolderPathsBytes);
    for (size_t k = 0; k < folders.size(); ++k) {
        // For example, a 300-byte third folder gives tooLong "3", and if the fifth is also too
        // long it gives "3 5".
        const bool fits = folders[k].size() <= kFolderFieldBytes;
        if (!fits && tooLong) *tooLong += (tooLong->empty() ? "" : " ") + std::to_string(k + 1);
        // A cut path would name another folder: better none.
        writer.Fixed(fits ? std::string_view(folders[k]) : std::string_view(), kFolderFieldBytes);
    }
    return writer.Take();
}

std::array<std::string, 6> DataPathFolders(bool forWindowsProgram) {
    const ProgramSettings& settings = State().Settings;
    // Empty settings stay empty instead of being turned into a path form.
    const auto form = [forWindowsProgram](const std::string& folder) {
        if (folder.empty()) return std::string();
        return forWindowsProgram ? platform::WindowsPath(folder) : platform::NativePath(folder);
    };
    // A tool setting is the path of its program: nulls and blanks are trimmed from it and its
    // folder is taken.
    const auto toolFolder = [&form](const std::string& setting) {
        const std::string path = TrimBlanks(TrimNulls(setting));
        return path.empty() ? std::string() : form(GetFileFolder(path));
    };
    // The order of these six entries is the order of the fields in datapath.bin.
    return {form(TrimBlanks(settings.CurrentTrleFolder.Value())), form(platform::ProgramFolder()),
            toolFolder(settings.WadMergerPath.Value()),           toolFolder(settings.StrPixPath.Value()),
            toolFolder(settings.MetaSequoiaPath.Value()),         toolFolder(settings.TrViewerPath.Value())};
}

bool WriteDataPathFile(const std::string& program) {
    // datapath.bin lands beside the plug-in program. Folders that are too long are only logged,
    // and the file is still written.
    const std::string path = JoinPath(GetFileFolder(program), "datapath.bin");
    std::string tooLong;
    const std::string bytes =
        EncodeFolderPaths(DataPathFolders(platform::IsWindowsProgram(program)), &tooLong);
    if (!tooLong.empty())
        WriteProgramLog("datapath.bin: folder " + tooLong + " is longer than " +
                        std::to_string(kFolderFieldBytes) + " characters and is left blank");
    std::string error;
    if (platform::WriteFileAtomic(path, bytes, &error)) return true;
    ReportSaveFailure(path, error);
    return false;
}

bool ArgumentAsksForSwap(std::string_view argument) {
    size_t start = 0;
    // The loop runs while start is at most the size, so the word after the last blank is tested
    // too. For example, "a  SWAP" splits into "a", "" and "SWAP", and an empty argument tests one
    // empty word.
    while (start <= argument.size()) {
        size_t blank = argument.find(' ', start);
        if (blank == std::string_view::npos) blank = argument.size();
        if (platform::EqualsNoCase(argument.substr(start, blank - start), "SWAP")) return true;
        start = blank + 1;
    }
    return false;
}

} // namespace tavrel
