// The doctor's checks of the level-editor project: which project, what its file says of its
// texture map, tail infos and wad file, whether the map fits the project's texture size, and the
// project's QV header.
#include "platform/paths.h"
#include "platform/text_compare.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/plugins/doctor_project_file.h"
#include "tavrel/plugins/doctor_stages.h"

namespace tavrel {

namespace {

// A wad path whose Windows form is longer than 95 characters is reported as an error.
constexpr size_t kMaxWadPathLength = 95;
// Fewer tail infos than this gives a warning. The v50 copy check also starts at this index.
constexpr int64_t kMinTailInfos = 256;
// A project's animated-texture field must hold exactly this many entries, or it is reported as the
// old format.
constexpr size_t kAnimatedTextureWords = 123;

// Gives 0 when the path cannot be read. A file without a date therefore never beats the starting
// date of 0.
double FileDate(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) ? ToOleDate(entry.modified) : 0;
}

// The project the user chose, else the newest project file of the level-editor folder and the
// program folder, else a newer autosave; "" when there is none.
std::string ChooseProject(DoctorRun& run) {
    const DoctorInputs& in = run.In;
    const std::string& chosen = in.ChosenProject;
    // A choice starting with '[' is not treated as a file path, and the search falls back to
    // scanning.
    if (!chosen.empty() && chosen[0] != '[' && FileExists(chosen)) return chosen;

    FolderScan scan;
    run.SetStatus("Scanning TRLE folder in progress, wait please...");
    run.Progress(1, 0);
    const bool scanned = ScanFolderTree(in.TrleFolder, scan);
    std::string project, autosave;
    double projectDate = 0, autosaveDate = 0; // day 0 of the date system
    if (scanned) {
        // When the folders overlap, the program folder is not scanned a second time.
        if (!run.FoldersOverlap) {
            run.SetStatus("Scanning Tavrel folder in progress, wait please...");
            run.Progress(1, 0);
            ScanFolderTree(in.ProgramFolder, scan);
        }
        run.SetStatus("Looking for last projects in progress, wait please...");
        run.Progress(1, 0);
        const auto total = static_cast<double>(scan.ScannedFiles.size());
        for (size_t i = 0; i < scan.ScannedFiles.size(); ++i) {
            run.Progress(total, static_cast<double>(i + 1));
            const std::string& file = scan.ScannedFiles[i];
            const std::string name = GetFileName(file);
            // Of files with equal dates the first one scanned stays.
            if (platform::EqualsNoCase(name, "autosave.prj")) {
                const double date = FileDate(file);
                if (date > autosaveDate) {
                    autosave = file;
                    autosaveDate = date;
                }
            } else if (platform::EqualsNoCase(GetExtension(name), ".prj") &&
                       !platform::StartsWithNoCase(name, "BK")) {
                const double date = FileDate(file);
                if (date > projectDate) {
                    project = file;
                    projectDate = date;
                }
            }
        }
    } else {
        // When the scan fails, both candidates stay empty, so "" is returned.
        run.Report.Error("ERROR trying to parse the TRLE folder");
    }
    // An autosave is always reported. It replaces the chosen project only when no project was
    // found or the autosave is strictly newer.
    if (!autosave.empty()) {
        run.Report.Warning("WARNING found autosave.prj file: " + Quoted(autosave));
        run.Report.Warning("\tHas it been a crash?");
        if (project.empty() || autosaveDate > projectDate) project = autosave;
    }
    return project;
}

// Expects TailCount to be at most 1024, so that Tails holds every entry the loop indexes.
// ChooseAndCheckProject calls it only in that case.
void CheckTailInfos(DoctorRun& run, const ProjectFacts& facts) {
    DoctorReport& report = run.Report;
    const int64_t count = facts.TailCount;
    if (count < kMinTailInfos)
        report.Warning("WARNING the number of tail infos is not valid (" + std::to_string(count) +
                       ") less than min number: 256");
    // The width is taken from the first tail info only. SizeX 63 gives 64, and with no tails it is
    // 1.
    const int width = facts.Tails.empty() ? 1 : facts.Tails[0].SizeX + 1;
    if (facts.Version == 49 && width != 64)
        report.Warning(
            "WARNING: ubnormal size of tail info for v49 project. The size is different than 64 pixels (" +
                std::to_string(width) + ")",
            doctor_flag::kAbnormalTailSize);
    // Projects of version 50 also get the per-tail check below. Other versions stop here.
    if (facts.Version != 50) return;
    if (width != 128)
        report.Warning(
            "WARNING: ubnormal size of tail info for v50 project. The size is different than 128 pixels (" +
                std::to_string(width) + ")",
            doctor_flag::kAbnormalTailSize);
    run.SetStatus("Verifying 128x128 tail infos of v50 project");
    for (int64_t i = kMinTailInfos; i < count; ++i) {
        // Progress runs from 1 to count-256. For example, with 300 tails, i=256 reports 1 of 44.
        run.Progress(static_cast<double>(count - 256), static_cast<double>(i - 255));
        const sorvane::TailInfo& t = facts.Tails[static_cast<size_t>(i)];
        // Only the low byte of OrgY is tested.
        const auto orgYLow = static_cast<uint8_t>(static_cast<uint16_t>(t.OrgY) & 0xFF);
        // A 128x128 tail whose OrgX and low OrgY byte are multiples of 128 is flagged. For
        // example, OrgX 256 with OrgY 0x0180 has a low byte of 0x80, so it is flagged.
        if (t.SizeX + 1 == 128 && t.SizeY + 1 == 128 && (t.OrgX & 0x7F) == 0 && (orgYLow & 0x7F) == 0)
            report.Warning("WARNING: the tail info #" + std::to_string(i) +
                               " of 128x128 pixels is the bad copy of a standard 128x128 texture",
                           doctor_flag::kBadTailCopy);
    }
}

// Width and height of a TGA picture, from its header; negative values by their magnitude.
void ReadTgaSize(std::string_view bytes, int32_t& width, int32_t& height) {
    // Reads a little-endian signed 16-bit value, treating bytes past the end as 0. The bytes 0x00
    // 0xFF give -256, which is returned as 256.
    const auto word = [bytes](size_t at) {
        const auto low = static_cast<unsigned char>(at < bytes.size() ? bytes[at] : 0);
        const auto high = static_cast<unsigned char>(at + 1 < bytes.size() ? bytes[at + 1] : 0);
        const int32_t value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        return value < 0 ? -value : value;
    };
    // These are the TGA header's width and height fields, at offsets 12 and 14.
    width = word(12);
    height = word(14);
}

void CheckTextureMap(DoctorRun& run, const ProjectFacts& facts, const std::string& tgaPath) {
    DoctorReport& report = run.Report;
    if (!FileExists(tgaPath)) {
        report.Warning("WARNING: cann't find the tga path file: " + Quoted(tgaPath));
        return;
    }
    int32_t width = 0, height = 0;
    ReadTgaSize(run.ReadOrFail(tgaPath), width, height);
    report.Info("\tTGA Map Size: Width=" + std::to_string(width) + "   Height=" + std::to_string(height));
    const std::string name = Quoted(GetFileName(tgaPath));
    // Warns unless the height is a multiple of 64. A height of 1000 warns, while 1024 passes.
    if ((height & 63) != 0)
        report.Warning("The height of tga file " + name +
                       " is not aligned with 64 frames. Height = " + std::to_string(height));
    // The texture side is 64 pixels for v49 and 128 for v50. Other versions skip the count check.
    const double side = facts.Version == 49 ? 64 : facts.Version == 50 ? 128 : 0;
    if (side == 0) return;
    // Counts whole textures in each direction. For example, a v50 map of 256x1024 holds 8x2=16
    // textures, which passes, and 128x1024 holds 8, which warns.
    const auto textures = static_cast<int64_t>(RoundHalfEven(height / side) * RoundHalfEven(width / side));
    if (textures < 16)
        report.Warning("WARNING: the texture tga map " + name +
                       " has a too low number of default texture (only " + std::to_string(textures) +
                       " textures)");
}

} // namespace

// Stores the chosen project and its bytes in the run for CheckProjectQVHeader, then checks the wad
// path, the tail infos and the texture map.
void ChooseAndCheckProject(DoctorRun& run) {
    DoctorReport& report = run.Report;
    run.Project = ChooseProject(run);
    if (run.Project.empty()) {
        report.Warning("WARNING: don't find any project file to analyse in trle folder");
        return;
    }
    const std::string& project = run.Project;
    report.Info("Last Project .. : " + Quoted(project));
    run.SetStatus("Analye in progress on project " + Quoted(GetFileName(project)));

    std::string tgaPath;
    // The result is -1 when the file cannot be read and 0 when it contains no ".tga". Only a
    // positive value is the offset of the tail count.
    const int64_t position = FindPathInProjectFile(project, tgaPath, run.ProjectBytes);
    // The bytes are kept even when no ".tga" was found, so the QV header check does not read the
    // file again.
    run.ProjectRead = position >= 0;
    if (position <= 0) {
        report.Warning("WARNING: failed parsing of project file: " + Quoted(project));
        return;
    }
    const ProjectFacts facts = ReadProjectFacts(run.ProjectBytes, position);
    // A project with no tail infos, or whose wad path has no blank within 400 bytes, throws. That
    // ends the whole analysis.
    if (facts.TailCount < 1 || !facts.WadPathEnded) throw DoctorFailure{};

    report.Info("\tVersion: " + std::to_string(facts.Version));
    report.Info("\tTgaPath: " + Quoted(tgaPath));
    report.Info("\tWadPath: " + Quoted(facts.WadPath));
    if (WindowsPathLength(facts.WadPath) > kMaxWadPathLength)
        report.Error("ERROR: too long path for wad file in project: " + Quoted(GetFileName(facts.WadPath)),
                     doctor_flag::kLongWadPath);
    // There are three cases. If the wad path exists, its folder must hold Font.pc and pcsky.raw. A
    // missing non-.swd path is an error and skips the tail checks. A missing .swd path only warns.
    bool examineTails = true;
    if (FileExists(facts.WadPath)) {
        const std::string folder = GetFileFolder(facts.WadPath);
        for (const char* needed : {"Font.pc", "pcsky.raw"})
            if (!FileExists(JoinPath(folder, needed)))
                report.Error("ERROR: in the folder used to convert the wad/tom file: " + Quoted(folder) +
                             " is missing the file: " + Quoted(needed));
    } else if (!platform::EqualsNoCase(GetExtension(facts.WadPath), ".swd")) {
        report.Error("ERROR: invalid path for wad file in the project file. (Some space in the path?)",
                     doctor_flag::kBadWadPath);
        examineTails = false;
    } else {
        report.Warning("WARNING the path of wad file in the project doesn't exist: " + Quoted(facts.WadPath));
    }
    if (examineTails) {
        report.Info("\tTotTails: " + std::to_string(facts.TailCount));
        // Above 1024 tail infos, ReadProjectFacts left Tails empty, so only this error is given
        // and the per-tail check is skipped.
        if (facts.TailCount > kDoctorMaxTailInfos)
            report.Error("ERROR: too much texture tail infos, excede max value 1024");
        else
            CheckTailInfos(run, facts);
    }
    CheckTextureMap(run, facts, tgaPath);
}

void CheckProjectQVHeader(DoctorRun& run) {
    run.SetStatus("Scanning Extra QV Header of project file");
    if (run.Project.empty() || !FileExists(run.Project)) return;
    // Reuses the bytes ChooseAndCheckProject read. Otherwise it reads them now, throwing if that
    // fails.
    if (!run.ProjectRead) run.ProjectBytes = run.ReadOrFail(run.Project);
    DoctorReport& report = run.Report;
    QVHeaderImage image;
    if (!ReadQVHeaderFromBytes(run.ProjectBytes, image)) {
        report.Error("ERROR: missing Extra QV Header in project file: " + Quoted(run.Project),
                     doctor_flag::kProjectWithoutHeader);
        return;
    }
    QVField field;
    if (FindQVTagInImage(image, false, kTagProjectVersion, field, -1)) {
        // Fewer than four version entries ends the analysis.
        if (field.Data.size() < 4) throw DoctorFailure{};
        std::string version;
        for (size_t k = 0; k < 4; ++k)
            version += (k ? "." : "") + std::to_string(static_cast<int16_t>(field.Data[k]));
        report.Info("\tExtra QV Header: " + version + " version");
    } else {
        report.Error(
            "ERROR: trying to detect version of Extra QV Header of Project file (very old version?)");
    }
    QVField textures;
    if (FindQVTagInImage(image, false, kTagAnimTextures, textures, -1)) {
        // The animated-texture data is judged by its entry count alone.
        if (textures.Data.size() != kAnimatedTextureWords)
            report.Error("ERROR: old format for animated textures in project: " + Quoted(run.Project),
                         doctor_flag::kOldAnimatedTextures);
    } else {
        report.Error("ERROR: missing data for aniamted textures in project: " + Quoted(run.Project));
    }
}

} // namespace tavrel
