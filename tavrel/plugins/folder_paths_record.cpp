/*
 * Builds the installer's six-folder record from the current settings and encodes it, reporting
 * each field too long to fit.
 */
#include "tavrel/plugins/folder_paths_record.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/swap_file.h"

namespace tavrel {

std::string EncodeFolderPathsRecord(const FolderPathsRecord& record, std::string* tooLong) {
    std::string numbers;
    // EncodeFolderPaths gives the numbers of the blanked fields, separated by blanks: "2 5"
    // becomes "Folder2, Folder5", appended after anything tooLong already holds.
    std::string bytes = EncodeFolderPaths(record.Folder, &numbers);
    if (tooLong && !numbers.empty())
        for (const std::string_view number : SplitText(numbers, ' '))
            *tooLong += (tooLong->empty() ? "Folder" : ", Folder") + std::string(number);
    return bytes;
}

FolderPathsRecord BaseFoldersRecord() {
    const ProgramSettings& settings = State().Settings;
    // A setting that is empty or only blanks gives "" rather than the folder of an empty path.
    const auto folderOf = [](const PathText& setting) {
        const std::string path = TrimBlanks(setting.Value());
        return path.empty() ? std::string() : platform::WindowsPath(GetFileFolder(path));
    };
    FolderPathsRecord record;
    // Indexes 1, 2, 4 and 5 are Folder2, Folder3, Folder5 and Folder6; indexes 0 and 3 stay empty.
    record.Folder[1] = folderOf(settings.PatcherPath);
    record.Folder[2] = platform::WindowsPath(TrimBlanks(settings.CurrentTrleFolder.Value()));
    record.Folder[4] = platform::WindowsPath(platform::ProgramFolder());
    record.Folder[5] = folderOf(settings.WadMergerPath);
    return record;
}

} // namespace tavrel
