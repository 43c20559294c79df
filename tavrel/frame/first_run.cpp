/*
 * Fills a level-editor folder with the engine files from the program's engine subfolder, and does
 * the one-time setup after installation. AnalisiPrimaEsecuzione runs only while the just-installed
 * marker file exists. It unpacks the object-image database, installs the help pictures and the
 * tools folder, and copies all engine files over the current level-editor folder. It then runs the
 * full version setup and offers a newer tool copy, removing the marker only when the tools folder
 * is ready. UpdateTrleEngineFiles is the milder update, copying a file only when it is absent or
 * outdated. Both skip a game executable that IdentifyTomb4Bytes does not class as a known prepared
 * build.
 */
#include "tavrel/frame/first_run.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/version_setup.h"

#include <array>
#include <ctime>

namespace tavrel {

namespace {

// One recognised release: the 16-bit word read at kTomb4ReleaseOffset, the release and icon labels
// it adds to the description, and the code IdentifyTomb4Bytes returns for it.
struct ReleaseInfo {
    uint16_t word;
    const char* release;
    const char* icon;
    int code;
};

constexpr std::array<ReleaseInfo, 4> kReleases = {{
    {4340, "RELEASE:1", "ICON:32x32", 1},
    {7796, "RELEASE:1", "ICON:64x64", 2},
    {4952, "RELEASE:2", "ICON:32x32", 3},
    {8408, "RELEASE:2", "ICON:64x64", 4},
}};

std::string EngineFolder() {
    return JoinPath(platform::ProgramFolder(), kEngineFolderName);
}

// Gives 0 when the path cannot be read, so a missing target counts as older than any existing
// source.
std::time_t ModifiedTime(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) ? entry.modified : 0;
}

void Step(const StepFn& step, std::string_view text) {
    if (step) step(text);
}

constexpr std::string_view kEngineFileNames[] = {"tomb4.exe", "Brindlow.exe", "qvlt.exe", "Objects.h",
                                                 kEngineLibraryName};

// Which engine files the program's engine folder lacks. The user is told once per program folder
// (the names reported are kept in its kMissingEngineFilesName); every later start only logs them.
void ReportMissingEngineFiles(const std::string& engine) {
    // Names are joined with ", " in list order; with qvlt.exe and Objects.h absent the text is
    // "qvlt.exe, Objects.h", and the marker must hold exactly that for the start to stay silent.
    std::string missing;
    for (std::string_view name : kEngineFileNames)
        if (!FileExists(JoinPath(engine, name))) missing += (missing.empty() ? "" : ", ") + std::string(name);
    const std::string marker = JoinPath(platform::ProgramFolder(), kMissingEngineFilesName);
    // With nothing missing the marker is removed, so a file lost later is shown again.
    if (missing.empty()) {
        RemoveFile(marker);
        return;
    }
    const std::string text =
        "Missing engine files: " + missing + "\r\nThey belong in the folder: " + engine +
        "\r\nTavrel copies them from there into every level-editor folder it loads; until they are there, "
        "the level-editor folders keep the engine files they have.";
    if (FileExists(marker) && ReadWholeFile(marker) == missing) {
        WriteProgramLog(text);
        return;
    }
    ShowFrameMessage(text, platform::MsgIcon::Error);
    if (!platform::WriteFileAtomic(marker, missing)) WriteProgramLog("Cann't write " + marker);
}

// An engine file that may go over a level-editor folder's own: never an empty file or a game
// executable that is not a known build prepared for the engine library. False (logged) otherwise.
bool UsableEngineSource(std::string_view name, const std::string& source) {
    std::string why;
    platform::DirEntry entry;
    // A source whose entry cannot be read is treated as empty.
    if (!platform::StatPath(source, entry) || entry.size == 0) {
        why = "it is empty";
    } else if (platform::EqualsNoCase(name, "tomb4.exe")) {
        std::string text;
        const int code = IdentifyTomb4Exe(source, text);
        // Codes 1 to 4 are the known prepared builds, so 0 (library name absent) and 5 (prepared,
        // unknown release) are refused; files other than the game executable are only checked for
        // size.
        if (code < 1 || code > 4) why = "it is not a known build of the game (" + text + ")";
    }
    if (why.empty()) return true;
    WriteProgramLog("\tSkipped " + source + ": " + why);
    return false;
}

void ShowAndLog(const std::string& text) {
    ShowFrameMessage(text, platform::MsgIcon::Error);
    WriteProgramLog(text);
}

long CountJpgFiles(const std::string& folder) {
    long count = 0;
    ListFiles(folder, "*.jpg", count);
    return count;
}

// The object-image database of the installation, unpacked into the program folder.
void InstallObjectDatabase(const std::string& program, const StepFn& step) {
    const std::string archive = JoinPath(program, "objdatabase.rar");
    if (!FileExists(archive)) return;
    WriteProgramLog("Found " + archive + " file");
    // The user is asked only when a database with at least two images is already present, and the
    // default answer is No.
    bool unpack = true;
    if (FileExists(JoinPath(program, "ObjImages.od")) && CountJpgFiles(JoinPath(program, "ObjImages")) >= 2) {
        WriteProgramLog("There was already a obj image database");
        WriteProgramLog("Asking if install anyway the objdatabse");
        const auto answer = AskFrameQuestion(
            "Do you want replace the Object Image Database with the standard database supplied in this last "
            "setup?\r\n\r\nNote: if you had added other images to database it's better answer NO to keep "
            "your own "
            "object database",
            platform::MsgButtons::YesNo, platform::MsgIcon::Question, platform::MsgResult::No, 2);
        // Declining keeps the existing database, but unpacked stays true, so the archive is still
        // removed.
        if (answer != platform::MsgResult::Yes) {
            WriteProgramLog("User doesn't install newly the database");
            unpack = false;
        }
    }
    bool unpacked = true;
    if (unpack) {
        Step(step, "Decompressing Object database in progress...");
        WriteProgramLog("Decompressing " + archive + " to folder: " + program);
        unpacked = UnrarArchive(archive, program, false, true);
        if (!unpacked) WriteProgramLog("ERROR: in decompression");
    }
    // A failed unpacking keeps the archive, so that the next first run can try again.
    if (!unpacked) return;
    WriteProgramLog("Remove file: " + archive);
    RemoveFile(archive);
}

void InstallHelpPictures(const std::string& program, const std::string& trle) {
    const std::string target = JoinPath(trle, "Help");
    if (FolderExists(target)) {
        const long count = CountJpgFiles(target);
        // Eleven images count as a complete help folder; an existing folder with fewer is
        // overwritten without asking.
        if (count >= 11) {
            WriteProgramLog("There is already help folder in trle: " + target);
            WriteProgramLog("There are " + std::to_string(count) + " files");
            WriteProgramLog("Asking if to overwrite then or less");
            const auto answer = AskFrameQuestion(
                "Help file of qvlt looks already existing. Do you want overwrite it?",
                platform::MsgButtons::YesNo, platform::MsgIcon::Question, platform::MsgResult::No, 2);
            if (answer != platform::MsgResult::Yes) {
                WriteProgramLog("Help file of qvlt was already existing. User chose to skip the overwriting");
                return;
            }
        }
    } else {
        WriteProgramLog("Missing help folder in trle, create it now: " + target);
        if (!MakeFolder(target)) {
            WriteProgramLog("ERROR creating new directory: " + target);
            return;
        }
    }
    const std::string source = JoinPath(program, "Help");
    if (!CopiaTutti(source, target, true, "*.*")) {
        WriteProgramLog("ERROR CopiaTutti() from " + source + " -->  " + target);
        return;
    }
    const long copied = CountJpgFiles(target);
    // The same count checks the copy, and the program folder's Help source is removed only when it
    // passes.
    if (copied < 11) {
        WriteProgramLog("ERROR: the just installed folder: " + target + "\r\nit looks empty");
        return;
    }
    WriteProgramLog("Copied all files. There are " + std::to_string(copied) + " .jpg files");
    WriteProgramLog("Removing Help subfolder from tavrel folder");
    RemoveFolder(source);
}

// False when the level-editor folder's tools folder could not be made.
bool InstallTools(const std::string& program, const std::string& trle) {
    const std::string target = JoinPath(trle, "tools");
    // An existing tools folder is left as it is, without copying. A failed copy is only logged and
    // still returns true, so only a folder that cannot be made gives false.
    if (FolderExists(target)) return true;
    WriteProgramLog("Folder " + target + " was missing, creating it now");
    if (!MakeFolder(target)) {
        ShowAndLog("ERROR: cann't create folder: " + target);
        return false;
    }
    const std::string source = JoinPath(program, "tools");
    WriteProgramLog("Copy all files from folder " + source + "\r\nto folder: " + target);
    if (!CopiaTutti(source, target, true, "*")) WriteProgramLog("Error trying to copy all above files");
    return true;
}

// Copies the patched program from the tools folder next to the file named by the StrPixPath
// setting when no such file is there. Only after a successful copy does it ask whether the setting
// should point to the copy; an existing copy ends the offer without a question.
void OfferPatchedStrPix(const std::string& trle) {
    ProgramSettings& settings = State().Settings;
    const std::string strPix = settings.StrPixPath.Value();
    if (strPix.empty() || !FileExists(strPix)) return;
    WriteProgramLog("Found file: " + strPix);
    const std::string patched = JoinPath(JoinPath(trle, "tools"), "Strpix3_v130.exe");
    WriteProgramLog("Check for file: " + patched);
    if (!FileExists(patched)) return;
    WriteProgramLog("It does exist");
    const std::string target = JoinPath(GetFileFolder(strPix), "Strpix3_v130.exe");
    if (FileExists(target)) return;
    WriteProgramLog("It doesn't exist, copying from tools folder");
    if (!CopyFileOverwrite(patched, target)) {
        WriteProgramLog("Error copying from: " + patched + "\r\nto file: " + target);
        return;
    }
    const auto answer = AskFrameQuestion(
        "There is a new version of StrPix program that is able to manage the v130 wad files supported by "
        "Zarnak "
        "tools and last version of Wad Merger\r\nDo you want use this new pached version of StrPix program?",
        platform::MsgButtons::YesNo, platform::MsgIcon::Question, platform::MsgResult::No);
    if (answer == platform::MsgResult::Yes) {
        WriteProgramLog("User wants use new version, set its name as default strpix program: " + target);
        StoreSettingsText(settings.StrPixPath, target);
    }
}

} // namespace

int IdentifyTomb4Bytes(std::string_view bytes, std::string& text) {
    const ReleaseInfo* release = nullptr;
    // The release word is read low byte first; a file too short for it leaves the release unknown.
    if (bytes.size() >= kTomb4ReleaseOffset + 2) {
        const auto lo = static_cast<unsigned char>(bytes[kTomb4ReleaseOffset]);
        const auto hi = static_cast<unsigned char>(bytes[kTomb4ReleaseOffset + 1]);
        const auto word = static_cast<uint16_t>(lo | (hi << 8));
        for (const ReleaseInfo& info : kReleases)
            if (info.word == word) release = &info;
    }
    const bool prepared =
        bytes.size() >= kTomb4LibraryNameOffset + kEngineLibraryName.size() &&
        platform::EqualsNoCase(bytes.substr(kTomb4LibraryNameOffset, kEngineLibraryName.size()),
                               kEngineLibraryName);
    const bool flep = bytes.size() >= kTomb4FlepOffset + 4 &&
                      platform::EqualsNoCase(bytes.substr(kTomb4FlepOffset, 4), "flep");
    const std::string length = std::to_string(bytes.size());
    // The size affects only the description, never the returned code.
    const bool rightSize = bytes.size() == kTomb4SizeRelease1 || bytes.size() == kTomb4SizeRelease2;
    text = std::string(release ? release->release : "RELEASE:UNKNOWN") + "_" +
           (release ? release->icon : "ICON:UNKNOWN") + "_" +
           (rightSize ? "SIZE:CORRECT(" : "SIZE:UNCORRECT(") + length + ")_" +
           (prepared ? "TYPE:Zarnak" : "TYPE:NO_Zarnak") + (flep ? ":FLEP" : "");
    // The result is 0 when the engine library name is absent at its offset, whatever the release;
    // otherwise it is the table code 1 to 4, or 5 for an unknown release word. Empty bytes give 0,
    // described with UNKNOWN release and icon and SIZE:UNCORRECT(0).
    if (!prepared) return 0;
    return release ? release->code : 5;
}

int IdentifyTomb4Exe(std::string_view path, std::string& text) {
    std::string bytes;
    // An unreadable file is classified as empty bytes and so gives 0.
    if (!platform::ReadFileBytes(path, bytes)) bytes.clear();
    return IdentifyTomb4Bytes(bytes, text);
}

void UpdateTrleEngineFiles(std::string_view folder) {
    // The outdated programs are removed from the level-editor folder on every call.
    for (std::string_view outdated : {"vev2od.exe", "winroomedit.exe", "script\\script.exe"})
        RemoveFile(JoinPath(folder, outdated));
    const std::string engine = EngineFolder();
    ReportMissingEngineFiles(engine);
    for (std::string_view name : {"tomb4.exe", "Brindlow.exe", "qvlt.exe", "Objects.h"}) {
        const std::string source = JoinPath(engine, name);
        const std::string target = JoinPath(folder, name);
        // A missing source ends the whole update, so the files later in the list and the library
        // are not copied either.
        if (!FileExists(source)) return; // reported above
        if (!UsableEngineSource(name, source)) continue;
        // Copy rules: a missing target is copied; an existing game executable is replaced unless
        // it already identifies as code 3 or 4; an existing Objects.h is replaced when the source
        // is newer; other existing files are kept.
        bool copy = !FileExists(target);
        if (!copy && name == "tomb4.exe") {
            std::string text;
            const int code = IdentifyTomb4Exe(target, text);
            copy = code != 3 && code != 4;
        } else if (!copy && name == "Objects.h") {
            copy = ModifiedTime(source) > ModifiedTime(target);
        }
        if (copy && !CopyFileOverwrite(source, target))
            WriteProgramLog("Cann't copy " + source + " to " + target);
    }
    const std::string library = JoinPath(engine, kEngineLibraryName);
    if (!FileExists(library)) return; // reported above
    const std::string target = JoinPath(folder, kEngineLibraryName);
    // The library is copied only into a folder that lacks it, never over an existing one.
    if (!FileExists(target) && UsableEngineSource(kEngineLibraryName, library) &&
        !CopyFileOverwrite(library, target))
        WriteProgramLog("Cann't copy " + library + " to " + target);
}

void AggiornaTrleDaZarnak(const StepFn& step) {
    WriteProgramLog("AggiornaTrleDaZarnak ---------------------");
    const std::string engine = EngineFolder();
    if (!FolderExists(engine)) {
        ShowAndLog("Internal ERROR: missing 'zarnak' subfolder: " + engine);
        return;
    }
    const std::string trle = State().Settings.CurrentTrleFolder.Value();
    if (!FolderExists(trle)) {
        ShowAndLog("Internal Error: missing trle folder: " + trle);
        return;
    }
    Step(step, "Setting zarnak executables in trle folder...");
    // Unlike UpdateTrleEngineFiles, this overwrites every target. Only QV_Constants.txt skips the
    // usability check, and the others are skipped when unusable. A missing source or a failed copy
    // is shown and stops the remaining files and the Pix folder step.
    for (std::string_view name :
         {"tomb4.exe", "Brindlow.exe", "qvlt.exe", "Objects.h", "Morvesk.dll", "QV_Constants.txt"}) {
        const std::string source = JoinPath(engine, name);
        const std::string target = JoinPath(trle, name);
        WriteProgramLog("\tFrom: " + source + " ----> " + target);
        if (!FileExists(source)) {
            const std::string text = "Internal Error: missing file: " + source;
            ShowFrameMessage(text, platform::MsgIcon::Error);
            WriteProgramLog("\t" + text);
            return;
        }
        if (name != "QV_Constants.txt" && !UsableEngineSource(name, source)) continue;
        if (!CopyFileOverwrite(source, target)) {
            const std::string text = "Internal Error: cann't copy '" + std::string(name) + "' to: " + target;
            ShowFrameMessage(text, platform::MsgIcon::Error);
            WriteProgramLog("\t" + text);
            return;
        }
    }
    const std::string pix = JoinPath(trle, "Pix");
    if (!FolderExists(pix)) {
        WriteProgramLog("Missing folder: " + pix);
        WriteProgramLog("Create it now");
        MakeFolder(pix);
    }
    Step(step, "Completed");
    WriteProgramLog("end function ---------------------------------");
}

void AnalisiPrimaEsecuzione(const StepFn& step) {
    const std::string program = platform::ProgramFolder();
    const std::string marker = JoinPath(program, kJustInstalledName);
    if (!FileExists(marker)) {
        WriteProgramLog("AnalisiPrimaEsecuzione(): missing JUST_INSTALLED.txt file");
        return;
    }
    State().InitialisationDone = true;
    WriteProgramLog("----------- FIRST RUNNING AFTER INSTALLATION ---------------");
    // The folder is read once here for the help, tools and patched-program steps;
    // AggiornaTrleDaZarnak reads the setting itself.
    const std::string trle = State().Settings.CurrentTrleFolder.Value();

    InstallObjectDatabase(program, step);
    InstallHelpPictures(program, trle);
    const bool toolsReady = InstallTools(program, trle);

    WriteProgramLog("Call AggiornaTrleDaZarnak()");
    AggiornaTrleDaZarnak(step);

    const std::string library = JoinPath(EngineFolder(), "morvesk.dll");
    if (FileExists(library)) {
        WriteProgramLog("Found file: " + library);
        Step(step, "Setting current version folder in progress...");
        WriteProgramLog("call ImpostaVersioneFullSetup()");
        ImpostaVersioneFullSetup();
    }
    OfferPatchedStrPix(trle);

    // Failures of the other steps do not keep the marker; only a tools folder that could not be
    // made lets the next start run the first-run setup again.
    if (toolsReady) {
        WriteProgramLog("No errors: delete file: " + marker);
        RemoveFile(marker);
    }
    // The log written so far is kept as first_execution_log.txt, even when the marker stays.
    CopyFileOverwrite(JoinPath(program, kProgramLogName), JoinPath(program, "first_execution_log.txt"));
}

// Only writes a log line; no registration is read or written.
void CheckAppPathsEntry() {
    WriteProgramLog("App Paths registration: kept by Windows only, nothing to do here");
}

} // namespace tavrel
