// The doctor's checks of the installation: the information lines, the game executable, Wad
// Merger with its object-slot file, the object .was paths, the overlap of the two folders, the
// critical files and script.dat's QV header.
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/plugins/doctor_stages.h"
#include "tavrel/tools/media/audio_converters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <span>

namespace tavrel {

namespace {

// Tomb4ExeSum adds up at most this many leading bytes of the game executable; a shorter file is
// summed over all its bytes.
constexpr size_t kTomb4SumLength = 683496;
// These two constants are the start and the maximum length of the window in Wad Merger's
// executable that CheckWadMerger trims of nulls and searches for kWadMergerFixer.
constexpr size_t kWadMergerMarkerOffset = 177037;
constexpr size_t kWadMergerMarkerLength = 72;
constexpr std::string_view kWadMergerFixer = "zarnak_fixer.dll";
// A TR4Objects.dat with fewer moveable slots than this is reported as old.
constexpr int kCurrentObjectSlots = 492;
// Windows paths of .was files at or above this length are reported; because the test is >=, a path
// of exactly this length already fails.
constexpr size_t kMaxWindowsPathLength = 95;

// How a critical file is looked for.
enum class Lookup {
    ProgramFolder, // <program>\<name>
    ProgramOrPath, // an outside program: the program folder, else the PATH
    TrleFolder,    // <TRLE>\<name>
    Dunmoral,      // our log window, where the launch button finds it
};

// Name is relative to the folder that Where selects and may hold backslash subfolders, as the TRLE
// table's entries do.
struct CriticalFile {
    const char* Name;
    Lookup Where;
};

// The files of the program folder that the suite ships, in the order of the check; the unpackers
// and the wave library of Windows are built in here.
constexpr CriticalFile kProgramFolderCriticalFiles[] = {
    {"default_bckground.jpg", Lookup::ProgramFolder},
    {"Help_Edit_Font.txt", Lookup::ProgramFolder},
    {"help_new_script_command.txt", Lookup::ProgramFolder},
    {"help_ocb_list.txt", Lookup::ProgramFolder},
    {"help_old_script_command.txt", Lookup::ProgramFolder},
    {"help_wmv_encoder.txt", Lookup::ProgramFolder},
    {"def_plugin_logo.jpg", Lookup::ProgramFolder},
    {"ObjImages.od", Lookup::ProgramFolder},
    {"kelbrin", Lookup::ProgramFolder},
    {"SetFont.bin", Lookup::ProgramFolder},
    {"lame", Lookup::ProgramOrPath},
    {"madplay", Lookup::ProgramOrPath},
};

constexpr CriticalFile kTrleFolderCriticalFiles[] = {
    {"EDGEPTR.PCX", Lookup::TrleFolder},
    {"Load.bmp", Lookup::TrleFolder},
    {"qvlt.exe", Lookup::TrleFolder},
    {"brindlow.exe", Lookup::TrleFolder},
    {"Objects.h", Lookup::TrleFolder},
    {"script.dat", Lookup::TrleFolder},
    {"TOMB4.exe", Lookup::TrleFolder},
    {"Morvesk.dll", Lookup::TrleFolder},
    {"data\\uklogo.pak", Lookup::TrleFolder},
    {"data\\Title.tr4", Lookup::TrleFolder},
    {"graphics\\wads\\Font.pc", Lookup::TrleFolder},
    {"graphics\\wads\\pcsky.raw", Lookup::TrleFolder},
    {"help_ButtonsWindow.txt", Lookup::TrleFolder},
    {"tools\\dunmoral", Lookup::Dunmoral},
    {"tools\\Sarvoth.exe", Lookup::TrleFolder},
};

// Each case answers only whether the file can be found. ProgramOrPath accepts either a copy in the
// program folder or a non-empty result from FindAudioTool, and Dunmoral defers entirely to
// FindDunmoral.
bool CriticalFileExists(const DoctorInputs& in, const CriticalFile& file) {
    std::string lookedFor;
    switch (file.Where) {
    case Lookup::ProgramFolder:
        return FileExists(JoinPath(in.ProgramFolder, file.Name));
    case Lookup::ProgramOrPath:
        return FileExists(JoinPath(in.ProgramFolder, file.Name)) || !FindAudioTool(file.Name).empty();
    case Lookup::TrleFolder:
        return FileExists(JoinPath(in.TrleFolder, file.Name));
    case Lookup::Dunmoral:
        return !FindDunmoral(in.TrleFolder, lookedFor).empty();
    }
    // Reached only for a Where value outside the enumerators, which counts as missing.
    return false;
}

// The free space of the file system that holds `folder`, named by the folder's wine drive
// letter, else by its mount point.
void AddFreeSpaceLine(DoctorRun& run, std::string_view folder, bool ok, const platform::PathVolume& volume) {
    // The drive is read from the Windows form of the path: a letter other than Z names it, so
    // "d:\levels" gives "D". With Z, or with no letter, the error line shows the folder itself and
    // the free-space line shows the mount point.
    const std::string windows = platform::WindowsPath(folder);
    std::string drive;
    // Drive letters are written in upper case, whatever case the prefix's link names use.
    if (windows.size() >= 2 && windows[1] == ':' &&
        std::toupper(static_cast<unsigned char>(windows[0])) != 'Z')
        drive = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0]))));
    if (!ok) {
        run.Report.Error("ERROR trying to compute the free space on disk [" +
                         (drive.empty() ? std::string(folder) : drive) + "]");
        return;
    }
    // Without a drive letter, the volume's mount point, passed through platform::ProgramPath,
    // names the file system.
    if (drive.empty()) drive = platform::ProgramPath(volume.mountPoint);
    run.Report.Info("\tFree space on " + drive + " drive: " + SizeToText(volume.freeBytes, true));
}

// Prints the 32-bit pattern in upper-case hex without leading zeros, so negative sums appear as
// their two's complement (-1 gives FFFFFFFF). Twelve chars hold the eight digits and the
// terminator.
std::string Hex(int32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<uint32_t>(value)));
    return text;
}

// Reads the first two bytes as a little-endian signed 16-bit number, counting missing bytes as
// zero. An empty file gives 0, bytes 0xEC 0x01 give 492, and 0xFF 0xFF gives -1.
int32_t ReadSlotCount(std::string_view bytes) {
    const auto low = static_cast<unsigned char>(bytes.size() > 0 ? bytes[0] : 0);
    const auto high = static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

void CheckWadMerger(DoctorRun& run) {
    DoctorReport& report = run.Report;
    const std::string& path = run.In.WadMergerPath;
    // An unset or missing path is only a warning, and the remaining Wad Merger checks are skipped
    // because there is nothing to read.
    if (path.empty() || !FileExists(path)) {
        report.Warning(
            "Missing Wad Merger path in Tavrel preferences. It should be better let the wad merger path "
            "available for zarnak updates");
        return;
    }
    // The whole executable is read; both the size line and the marker below come from these bytes.
    const std::string program = run.ReadOrFail(path);
    report.Info("WadMerger path..: " + Quoted(path));
    report.Info("\tSize Executable: " + std::to_string(program.size()) + " bytes");
    report.Info("\tVersion Exe ...: " + GetNormalizedFileVersion(path));
    const std::string folder = GetFileFolder(path);
    // A file too short to reach the offset gives an empty marker, which fails the search and is
    // reported as an old Wad Merger. A file that ends inside the window gives a shorter marker,
    // since substr stops at the end.
    const std::string marker =
        TrimNulls(kWadMergerMarkerOffset < program.size()
                      ? std::string_view(program).substr(kWadMergerMarkerOffset, kWadMergerMarkerLength)
                      : std::string_view());
    // The fixer name is searched without case anywhere inside the marker. Only a marker that names
    // it leads to the check for that library beside the executable.
    if (platform::FindNoCase(marker, kWadMergerFixer) == std::string_view::npos) {
        report.Error("WARNING: WadMerger is an old version.", doctor_flag::kOldWadMerger);
    } else {
        report.Info("\t" + marker);
        const std::string fixer = JoinPath(folder, kWadMergerFixer);
        if (FileExists(fixer))
            report.Info("\tZarnak_Fixer.dll : " + GetNormalizedFileVersion(fixer));
        else
            report.Error("ERROR: WadMerger program requires 'zarnak_fixer.dll' but this file is missing",
                         doctor_flag::kOldWadMerger);
    }
    const std::string objects = JoinPath(folder, "TR4Objects.dat");
    if (FileExists(objects)) {
        // With a read count of 480 the old-file error is added, since it is below
        // kCurrentObjectSlots; 492 passes.
        const int32_t slotCount = ReadSlotCount(run.ReadOrFail(objects));
        report.Info("\tTR4Objects.dat : " + std::to_string(slotCount) + " Moveable Slots");
        if (slotCount < kCurrentObjectSlots)
            report.Error("TR4Objects.dat file is OLD and doesn't support last zarnak objects",
                         doctor_flag::kObjectsDatOld);
    } else {
        report.Error("MISSING FILE " + Quoted("TR4Objects.dat") + " in wad merger folder: " + folder,
                     doctor_flag::kObjectsDatMissing);
    }
}

void CheckGameSum(DoctorRun& run, std::string_view bytes) {
    // The known sums are read from the program folder given in the inputs, whereas
    // CheckTomb4ExeSum uses platform::ProgramFolder().
    const int32_t sum = Tomb4ExeSum(bytes);
    const std::vector<int32_t> known = KnownTomb4Sums(run.In.ProgramFolder);
    if (known.empty()) {
        // Without the sums of the known builds nothing can be called modified.
        run.Report.Info("\tTomb4 checksum.: $" + Hex(sum) + " (no known builds in " +
                        std::string(kTomb4SumsFileName) + ": not compared)");
        return;
    }
    // A sum found in the list adds no line; only an unknown sum is reported, together with its hex
    // value.
    if (std::find(known.begin(), known.end(), sum) == known.end())
        run.Report.Error("ERROR CHECKSUM ($" + Hex(sum) + ") : tomb4 executable has been modified (patches?)",
                         doctor_flag::kGameModified);
}

std::vector<std::string> PathParts(std::string_view path) {
    std::vector<std::string> parts;
    const std::string windows = platform::WindowsPath(path);
    for (std::string_view part : SplitText(windows, '\\'))
        if (!part.empty()) parts.emplace_back(part);
    return parts;
}

} // namespace

// Adds each odd byte and subtracts each even one. Unsigned arithmetic makes overflow wrap. For
// example, bytes 3, 4, 5 give 3 - 4 + 5 = 4, and a lone byte 2 gives -2 after the final cast.
int32_t Tomb4ExeSum(std::string_view bytes) {
    uint32_t sum = 0; // wraps as the 32-bit sum does
    const size_t n = std::min(bytes.size(), kTomb4SumLength);
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b & 1)
            sum += b;
        else
            sum -= b;
    }
    return static_cast<int32_t>(sum);
}

// Expects one decimal integer per line. Carriage returns are dropped and tabs become spaces before
// trimming, so Windows line ends and padded lines still parse. Lines with anything else, such as a
// trailing word, a leading plus or a value beyond int32_t, are skipped; a leading minus is
// accepted.
std::vector<int32_t> KnownTomb4Sums(std::string_view programFolder) {
    std::vector<int32_t> sums;
    const std::string text = ReadWholeFile(JoinPath(programFolder, kTomb4SumsFileName));
    for (std::string_view line : SplitText(text, '\n')) {
        const std::string trimmed = TrimBlanks(ReplaceText(ReplaceText(line, "\r", ""), "\t", " "));
        int32_t value = 0;
        const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
        if (!trimmed.empty() && error == std::errc() && end == trimmed.data() + trimmed.size())
            sums.push_back(value);
    }
    return sums;
}

// sum is set to 0 before anything can fail, so an absent or unreadable file leaves 0. A false
// result then means either no readable file or an unknown sum.
bool CheckTomb4ExeSum(std::string_view path, int32_t& sum) {
    std::string bytes;
    sum = 0;
    if (!FileExists(path) || !platform::ReadFileBytes(path, bytes)) return false;
    sum = Tomb4ExeSum(bytes);
    const std::vector<int32_t> known = KnownTomb4Sums(platform::ProgramFolder());
    return std::find(known.begin(), known.end(), sum) != known.end();
}

void AddInstallationLines(DoctorRun& run) {
    const DoctorInputs& in = run.In;
    DoctorReport& report = run.Report;
    report.Info("Response Date...: " + in.DateTime);
    report.Info("TRLE Folder.... : " + Quoted(in.TrleFolder));
    platform::PathVolume trleVolume, programVolume;
    // A missing QueryVolume callback counts as a failed query and produces the error line instead
    // of a free-space figure.
    const bool trleOk = in.QueryVolume && in.QueryVolume(in.TrleFolder, trleVolume);
    AddFreeSpaceLine(run, in.TrleFolder, trleOk, trleVolume);
    report.Info("Tavrel Folder...: " + Quoted(in.ProgramFolder));
    const bool programOk = in.QueryVolume && in.QueryVolume(in.ProgramFolder, programVolume);
    // The program folder's free space is listed only when it could differ from the TRLE folder's:
    // when either query failed or the devices differ. Two folders on one device give a single
    // line.
    if (!trleOk || !programOk || programVolume.device != trleVolume.device)
        AddFreeSpaceLine(run, in.ProgramFolder, programOk, programVolume);
    report.Info("Operative System: " + in.SystemName);
    report.Info("Tavrel .........: " + in.ProgramVersion);
    const std::string library = JoinPath(in.TrleFolder, "Morvesk.dll");
    // The library version line appears only when the file exists; its absence is reported by the
    // critical-file check instead.
    if (FileExists(library)) report.Info("QV Library .....: " + GetNormalizedFileVersion(library));
}

void CheckGameAndWadMerger(DoctorRun& run) {
    run.SetStatus("Verify tomb4 executable in trle folder");
    const std::string game = JoinPath(run.In.TrleFolder, "tomb4.exe");
    const bool present = FileExists(game);
    std::string bytes;
    int code = 0;
    if (present) {
        bytes = run.ReadOrFail(game);
        std::string text;
        code = IdentifyTomb4Bytes(bytes, text);
        // Makes the identification text readable: underscores become two spaces, and the first
        // "release" in any case becomes "REL". "Build_release_3" turns into "Build  REL  3".
        text = ReplaceText(text, "_", "  ");
        const size_t release = platform::FindNoCase(text, "release");
        if (release != std::string::npos) text.replace(release, 7, "REL");
        run.Report.Info("Tomb4 engine....: " + text);
    }
    // Wad Merger is checked even when tomb4.exe is missing, and before the engine verdicts below;
    // the absent game file is left to the critical-file check.
    CheckWadMerger(run);
    if (!present) return;
    // Code 0 ends with the missing-engine error, so no checksum is added on top of it. Codes 1 and
    // 2 add the old-release error but still go on to the checksum.
    if (code == 0) {
        run.Report.Error("MISSING Zarnak GAME ENGINE: the TOMB4.exe file doesn't support zarnak library",
                         doctor_flag::kGameWithoutEngine);
        return;
    }
    if (code == 1 || code == 2)
        run.Report.Error("OLD Zarnak TOMB4: the tomb4.exe in trle folder is an old version no more supported",
                         doctor_flag::kGameOldRelease);
    CheckGameSum(run, bytes);
}

void CheckWasPaths(DoctorRun& run) {
    run.SetStatus("Verifing length of object was files");
    const std::string wads = JoinPath(JoinPath(run.In.TrleFolder, "graphics"), "wads");
    if (!FolderExists(wads)) return;
    long count = 0;
    const PathList files = ListFiles(wads, "*.was", count);
    // Progress is reported once per file, as the total and the count done so far.
    for (size_t i = 0; i < files.size(); ++i) {
        run.Progress(static_cast<double>(files.size()), static_cast<double>(i + 1));
        const std::string windows = platform::WindowsPath(files[i]);
        // The length is measured on the Windows form of the path.
        if (windows.size() >= kMaxWindowsPathLength)
            run.Report.Error("TOO LONG FILE NAME: " + Quoted(windows), doctor_flag::kLongWasPath);
    }
}

void CheckFolderOverlap(DoctorRun& run) {
    const std::vector<std::string> trle = PathParts(run.In.TrleFolder);
    const std::vector<std::string> program = PathParts(run.In.ProgramFolder);
    // A folder that is not set lies in no other.
    if (trle.empty() || program.empty()) return;
    // Only the first min parts are compared, so equal folders, or one folder inside the other,
    // count as overlap: C:\Game and C:\Game\Tavrel overlap, while C:\Game and C:\Games do not.
    const size_t n = std::min(trle.size(), program.size());
    for (size_t i = 0; i < n; ++i)
        if (!platform::EqualsNoCase(trle[i], program[i])) return;
    // The overlap is recorded on the run as well as reported as a warning.
    run.FoldersOverlap = true;
    run.Report.Warning(
        "WARNING: tavrel folder is overlapped to trle folder. This could cause problems in some "
        "situations");
}

void CheckCriticalFiles(DoctorRun& run) {
    // Checks one table in order, reports progress for each entry and adds one error per missing
    // file with the table's flag. For ProgramOrPath entries the message also names the PATH, where
    // they may be found.
    const auto check = [&run](std::span<const CriticalFile> files, std::string_view where, uint32_t flag) {
        for (size_t i = 0; i < files.size(); ++i) {
            run.Progress(static_cast<double>(files.size()), static_cast<double>(i + 1));
            if (CriticalFileExists(run.In, files[i])) continue;
            std::string line = "MISSING FILE " + Quoted(files[i].Name) + " in " + std::string(where);
            if (files[i].Where == Lookup::ProgramOrPath) line += " or on the PATH";
            run.Report.Error(line, flag);
        }
    };
    run.SetStatus("Verifing critical files in Tavrel folder");
    // The program folder's table is checked before the TRLE table, each under its own status line
    // and flag.
    check(kProgramFolderCriticalFiles, "Tavrel folder", doctor_flag::kProgramFileMissing);
    run.SetStatus("Verifing critical files in TRLE folder");
    check(kTrleFolderCriticalFiles, "TRLE folder", doctor_flag::kTrleFileMissing);
}

void CheckScriptDatHeader(DoctorRun& run) {
    run.SetStatus("Verifing extra qv header of script.dat file");
    const std::string script = JoinPath(run.In.TrleFolder, "script.dat");
    QVHeaderImage image;
    // Only an existing script.dat without a readable QV header is an error; a missing script.dat
    // is left to the critical-file check.
    if (FileExists(script) && !ReadQVHeader(script, image))
        run.Report.Error(
            "SCRIPT.DAT IN OLD FORMAT: the script.dat has not been generated with Tavrel program",
            doctor_flag::kScriptDatWithoutHeader);
}

} // namespace tavrel
