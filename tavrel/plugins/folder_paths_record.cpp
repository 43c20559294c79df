#include "tavrel/plugins/folder_paths_record.h"

#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "shared/path_text.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

std::string EncodeFolderPathsRecord(const FolderPathsRecord& record, std::string* tooLong) {
    platform::BinaryWriter out;
    out.Reserve(kFolderFieldWidth * record.Folder.size());
    for (size_t i = 0; i < record.Folder.size(); ++i) {
        const std::string& path = record.Folder[i];
        if (path.size() > kFolderFieldWidth) {
            if (tooLong) *tooLong += (tooLong->empty() ? "" : ", ") + ("Folder" + std::to_string(i + 1));
            out.Fixed("", kFolderFieldWidth);
        } else {
            out.Fixed(path, kFolderFieldWidth);
        }
    }
    return out.Take();
}

FolderPathsRecord BaseFoldersRecord() {
    const ProgramSettings& settings = State().Settings;
    const auto folderOf = [](const PathText& setting) {
        const std::string path = TrimBlanks(setting.Value());
        return path.empty() ? std::string() : platform::WindowsPath(GetFileFolder(path));
    };
    FolderPathsRecord record;
    record.Folder[1] = folderOf(settings.PatcherPath);
    record.Folder[2] = platform::WindowsPath(TrimBlanks(settings.CurrentTrleFolder.Value()));
    record.Folder[4] = platform::WindowsPath(platform::ProgramFolder());
    record.Folder[5] = folderOf(settings.WadMergerPath);
    return record;
}

} // namespace tavrel
