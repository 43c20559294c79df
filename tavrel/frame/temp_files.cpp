/*
 * Finds or makes the program's Temp_Files folder and writes text files that the shell then opens.
 * WriteTempFileAndOpen joins that folder with the name and hands on to WriteTextFileAndOpen, which
 * reports a failed write itself.
 */
#include "tavrel/frame/temp_files.h"

#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

namespace tavrel {

std::string ProgramTempFilesFolder() {
    std::string folder = State().ProgramTempFolder;
    // A blank stored folder falls back to Temp_Files beside the program, so a fresh state still
    // gets a folder.
    if (TrimBlanks(folder).empty()) folder = JoinPath(platform::ProgramFolder(), "Temp_Files");
    if (!FolderExists(folder)) MakeFolder(folder);
    return folder;
}

bool WriteTextFileAndOpen(const std::string& path, const std::string& text) {
    if (!WriteTextFile(path, text)) {
        platform::Ui().Message(GetUiText(740, path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    // The shell itself says why a document could not be opened.
    return OpenWithShell(path, std::string_view(), false, std::string_view());
}

bool WriteTempFileAndOpen(const std::string& fileName, const std::string& text) {
    return WriteTextFileAndOpen(JoinPath(ProgramTempFilesFolder(), fileName), text);
}

} // namespace tavrel
