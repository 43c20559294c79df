/*
 * Maintains the Versions snapshot folders at start-up. CreateBaseVersionFolder copies four files
 * into a folder named from the library's version: the engine library from the "zarnak" folder, two
 * help files and the tavrel program. It then writes a list file that starts with a history block
 * and names each file under a <TRLE> or <TAVREL> prefix. ImpostaVersioneFullSetup patches older
 * snapshots with the launcher, records it in their lists, and then calls CreateBaseVersionFolder.
 */
#include "tavrel/frame/version_setup.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/frame/program_log.h"

#include <ctime>
#include <string>
#include <string_view>

namespace tavrel {

void CreateBaseVersionFolder() {
    const std::string program = platform::ProgramFolder();
    const std::string versions = VersionsFolderPath();
    if (!MakeFolder(versions)) {
        WriteProgramLog("ERROR: cann't create folder: " + versions);
        return;
    }
    const std::string zarnak = JoinPath(program, "zarnak");
    const std::string library = JoinPath(zarnak, kEngineLibraryName);
    // Without the library (or without its version) the name would be a bare "v".
    if (!FileExists(library)) return;
    const std::string name = GetVersionFolderName(library);
    // A length of 1 is the bare "v" described above. Only a longer name carries a version to name
    // the folder by.
    if (name.size() <= 1) return;
    const std::string snapshot = JoinPath(versions, name);
    if (FolderExists(snapshot)) return;
    if (!MakeFolder(snapshot)) {
        WriteProgramLog("ERROR: cann't create folder: " + snapshot);
        return;
    }

    // The newest history file; on equal times the first listed.
    long count = 0;
    std::string newest;
    std::time_t newestTime = 0;
    for (const std::string& file : ListFiles(zarnak, "history*.txt", count)) {
        platform::DirEntry facts;
        if (!platform::StatPath(file, facts)) continue;
        // A strictly greater time keeps the first listed file on a tie. The empty check lets the
        // first readable file win even when its time is 0.
        if (newest.empty() || facts.modified > newestTime) {
            newest = file;
            newestTime = facts.modified;
        }
    }
    std::string history = newest.empty() ? std::string() : ReadWholeFile(newest);
    // A line break follows the history only when there is one, so an empty history adds nothing
    // after the base sentence.
    if (!history.empty()) history += "\r\n";

    // A missing source is skipped without a log entry, while a failed copy is logged. The list
    // written below names all four files either way.
    auto copyIn = [&](const std::string& source, std::string_view fileName) {
        if (!FileExists(source)) return;
        const std::string target = JoinPath(snapshot, fileName);
        if (!CopyFileOverwrite(source, target))
            WriteProgramLog("ERROR copying file: " + source + " ----> " + target);
    };
    copyIn(library, kEngineLibraryName);
    for (std::string_view file : {std::string_view("help_new_script_command.txt"),
                                  std::string_view("help_ocb_list.txt"), kTavrelProgramName}) {
        copyIn(JoinPath(program, file), file);
    }

    std::string text =
        MakeHistoryBlock("This is the base version of Zarnak Full Installer (no update)\r\n" + history);
    // Each list line is a prefix followed by a file: <TRLE> for the engine library, <TAVREL> for
    // the files taken from the program folder.
    text += "<TRLE>\\" + std::string(kEngineLibraryName) + "\r\n";
    text += "<TAVREL>\\help_new_script_command.txt\r\n";
    text += "<TAVREL>\\help_ocb_list.txt\r\n";
    text += "<TAVREL>\\" + std::string(kTavrelProgramName) + "\r\n";
    const std::string listPath = JoinPath(snapshot, kVersionListFileName);
    std::string error;
    if (!platform::WriteFileAtomic(listPath, text, &error))
        WriteProgramLog("ERROR: cann't write " + listPath + ": " + error);
}

bool ImpostaVersioneFullSetup() {
    const std::string program = platform::ProgramFolder();
    WriteProgramLog("ImpostaVersioneFullSetup() --------------------------------");

    const std::string oldProgram = JoinPath(program, "velquin.exe");
    WriteProgramLog("Remove file: " + oldProgram);
    // A failed removal is only logged, and the setup goes on.
    if (!RemoveFile(oldProgram)) WriteProgramLog("Error trying to delete file: " + oldProgram);

    long count = 0;
    const PathList snapshots = ListSubfolders(VersionsFolderPath(), count);
    WriteProgramLog("Analyse older version subfolders");
    const std::string launcher = JoinPath(program, "Old_Tavrel_launcher.exe");
    for (const std::string& folder : snapshots) {
        WriteProgramLog("\t" + folder);
        const std::string tavrel = JoinPath(folder, kTavrelProgramName);
        // A snapshot keeps its tavrel only when the file exists and its version is 1.5 or later. A
        // missing or older one is replaced.
        if (FileExists(tavrel) && !IsOlderThanRelease15(GetNormalizedFileVersion(tavrel))) continue;
        WriteProgramLog("\t\tRequire updating");
        // The launcher is checked inside the loop, so a missing launcher fails the setup only when
        // some snapshot needs it. Snapshots handled before that point stay patched.
        if (!FileExists(launcher)) {
            ShowLoggedMessage("ERROR: missing '" + launcher + "' file", platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
            WriteProgramLog("\t\tERROR: missing " + launcher);
            return false;
        }
        WriteProgramLog("\t\tCopy file: " + launcher + " ----> " + tavrel);
        if (!CopyFileOverwrite(launcher, tavrel)) WriteProgramLog("\t\tERROR copying file: " + tavrel);
        const std::string listPath = JoinPath(folder, kVersionListFileName);
        WriteProgramLog("\t\tSave file: " + listPath);
        bool added = false;
        std::string error;
        // A failure to add the line is only logged, and the loop moves on to the next snapshot.
        if (!AddVersionFileLine(folder, "<TAVREL>\\" + std::string(kTavrelProgramName), added, &error))
            WriteProgramLog("\t\tERROR: " + error);
    }

    // Reached only when no snapshot needed a missing launcher.
    CreateBaseVersionFolder();
    WriteProgramLog("End function ---------------------------------------");
    return true;
}

} // namespace tavrel
