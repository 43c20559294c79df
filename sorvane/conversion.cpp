#include "sorvane/conversion.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "sorvane/formats/tga_reader.h"
#include "sorvane/formats/tga_writer.h"
#include "sorvane/project_file.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace sorvane {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr int kLargestAlignment = 256;
constexpr int kMaxTgaSide = 65535;

std::string N(int64_t value) {
    return std::to_string(value);
}

void Show(std::string_view text, platform::MsgIcon icon = platform::MsgIcon::None) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, icon);
}

// Logs the text and shows it with the critical icon: every way a run ends early.
void Refuse(SorvaneState& state, const std::string& text) {
    AppendLogLine(state, text);
    Show(text, platform::MsgIcon::Error);
}

bool IsAlignment(int a) {
    return a == 64 || a == 128 || a == kLargestAlignment;
}

// The backup of a file beside it: "Backup_" and its name, or, when that exists already, the
// first free numbered name, so an earlier backup is never replaced.
std::string BackupPath(std::string_view file) {
    const std::string folder = GetFileFolder(file);
    const std::string name = GetFileName(file);
    std::string first = JoinPath(folder, "Backup_" + name);
    if (!FileExists(first)) return first;
    return GetFreeNumberedName(folder, "Backup", "_" + name);
}

int Percent(int part, int total) {
    if (total <= 0) total = 1;
    return static_cast<int>(static_cast<int64_t>(std::min(part, total)) * 100 / total);
}

// Stores a rounded value in a field when it fits the field's range; else the field keeps its
// value.
template <typename Field> void StoreIfFits(Field& field, double value, int low, int high) {
    const double r = RoundHalfEven(value);
    if (r >= low && r <= high) field = static_cast<Field>(r);
}

// A conversion writes the map and then the project, which belong together. Until both stand, a
// note beside the project records which project and map the run converts, its backups, and the
// sums of what the project and the map held and of what the run writes into each, so that a run
// cut short between the two writes is found at the next load of the project and its map put
// back, only while the files are as that run left them. Notes of older versions lack the sum of
// the converted project.
constexpr std::string_view kNoteProject = "Project=";
constexpr std::string_view kNoteMap = "Map=";
constexpr std::string_view kNoteMapBackup = "Map backup=";
constexpr std::string_view kNoteProjectBackup = "Project backup=";
constexpr std::string_view kNoteProjectSum = "Project sum=";
constexpr std::string_view kNoteMapSum = "Map sum=";
constexpr std::string_view kNoteConvertedSum = "Converted map sum=";
constexpr std::string_view kNoteConvertedProjectSum = "Converted project sum=";

std::string UnfinishedNotePath(std::string_view project) {
    return std::string(project) + ".unfinished_conversion.txt";
}

std::string ContentSum(std::string_view bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// The sum of a file's content; "" when it cannot be read.
std::string FileSum(std::string_view path) {
    std::string bytes;
    return platform::ReadFileBytes(path, bytes) ? ContentSum(bytes) : std::string();
}

struct UnfinishedNote {
    std::string project, map, mapBackup, projectBackup;
    std::string projectSum, mapSum, convertedSum;
    std::string convertedProjectSum; // "" in the notes of older versions
};

bool WriteUnfinishedNote(std::string_view project, const UnfinishedNote& note, std::string& error) {
    const std::string crLf(kCrLf);
    const std::string text =
        "Sorvane is converting this project and its tga map. Should this note stay, the conversion was cut "
        "short: the next load of the project in Sorvane puts the map back from its backup when the project "
        "was not converted and the map holds what the conversion wrote." +
        crLf + std::string(kNoteProject) + note.project + crLf + std::string(kNoteMap) + note.map + crLf +
        std::string(kNoteMapBackup) + note.mapBackup + crLf + std::string(kNoteProjectBackup) +
        note.projectBackup + crLf + std::string(kNoteProjectSum) + note.projectSum + crLf +
        std::string(kNoteMapSum) + note.mapSum + crLf + std::string(kNoteConvertedSum) + note.convertedSum +
        crLf + std::string(kNoteConvertedProjectSum) + note.convertedProjectSum + crLf;
    return platform::WriteFileAtomic(UnfinishedNotePath(project), text, &error);
}

// The value of the note's line that starts with `key`; "" when there is none.
std::string NoteValue(std::string_view note, std::string_view key) {
    for (std::string_view line : SplitText(note, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(key)) return std::string(line.substr(key.size()));
    }
    return {};
}

// Whether two program paths name one file (links followed, names as the system spells them).
bool SameFile(std::string_view a, std::string_view b) {
    return platform::PathBehindLinks(a) == platform::PathBehindLinks(b);
}

// The reason of a note that cannot be followed because the user picked no map for the project.
constexpr std::string_view kNoMapPicked = "no map picked";

// Whether the note names what a conversion of `project` writes: the project itself, its tga map
// (the one it names, or the one picked by hand where that one is not here), and backups that lie
// beside their files under a backup's name; with the sums that show the files as the run found
// and left them. "" when it does, else why not.
std::string WhyNoteIsNotItsConversion(std::string_view project, std::string_view projectMap,
                                      bool mapPickedByHand, const UnfinishedNote& note) {
    const auto isBackupBeside = [](const std::string& backup, std::string_view file) {
        return platform::EqualsNoCase(GetFileFolder(backup), GetFileFolder(file)) &&
               platform::StartsWithNoCase(GetFileName(backup), "Backup");
    };
    if (note.project.empty() || note.projectSum.empty() || note.mapSum.empty() || note.convertedSum.empty())
        return "the note records no sums of the files it names: it was written by an older version";
    if (!SameFile(note.project, project))
        return "the note was written for the project " + note.project + ", not for this one";
    if (mapPickedByHand && projectMap.empty()) return std::string(kNoMapPicked);
    if (!SameFile(note.map, projectMap))
        return "the note names the map " + note.map + ", which is not the map " +
               (mapPickedByHand ? "picked for this project: load the project again and pick that map to "
                                  "have it put back"
                                : "of this project");
    if (!platform::EndsWithNoCase(note.map, ".tga") || !isBackupBeside(note.mapBackup, note.map) ||
        !isBackupBeside(note.projectBackup, project))
        return "the note doesn't name the map and its backups";
    return {};
}

// The first free name beside the map for the converted content a put-back replaces.
std::string ConvertedCopyPath(std::string_view map) {
    const std::string folder = GetFileFolder(map);
    const std::string name = GetFileName(map);
    const std::string first = JoinPath(folder, "Converted_" + name);
    return FileExists(first) ? GetFreeNumberedName(folder, "Converted", "_" + name) : first;
}

// Before a project is loaded: a conversion of it that was cut short after the map was written
// and before the project was gets its map back from the backup, and the user is told; the
// converted map is kept beside it first. Only where the note is this project's, the project was
// not converted, the map holds what the run wrote and its backup what the map held; anything
// else changes nothing and says so. False, after a message, when the files are not put right:
// the project must not be used as it is.
bool SettleUnfinishedConversion(std::string_view project, std::string_view projectMap, bool mapPickedByHand) {
    const std::string notePath = UnfinishedNotePath(project);
    if (!FileExists(notePath)) return true;
    const std::string crLf(kCrLf);
    const std::string head = "An earlier conversion of this project was cut short: " + std::string(project);
    std::string text, error;
    if (!platform::ReadFileBytes(notePath, text, &error)) {
        Show(head + crLf + "Cann't read its note: " + error, platform::MsgIcon::Error);
        return false;
    }
    UnfinishedNote note;
    note.project = NoteValue(text, kNoteProject);
    note.map = NoteValue(text, kNoteMap);
    note.mapBackup = NoteValue(text, kNoteMapBackup);
    note.projectBackup = NoteValue(text, kNoteProjectBackup);
    note.projectSum = NoteValue(text, kNoteProjectSum);
    note.mapSum = NoteValue(text, kNoteMapSum);
    note.convertedSum = NoteValue(text, kNoteConvertedSum);
    note.convertedProjectSum = NoteValue(text, kNoteConvertedProjectSum);
    const auto leave = [&](const std::string& why) {
        Show(head + crLf + "Cann't tell whether its tga map must be restored from its backup (" + why +
                 "). Nothing has been changed. Check the project and its map against their backups, then "
                 "remove the note: " +
                 notePath,
             platform::MsgIcon::Error);
        return false;
    };
    const std::string notIts = WhyNoteIsNotItsConversion(project, projectMap, mapPickedByHand, note);
    if (notIts == kNoMapPicked) {
        // Nothing was picked: nothing is compared, and the note stays for the load that picks the map.
        Show(head + crLf + "No tga map was picked for it, so its map " + note.map +
                 " has not been put back from its backup. Nothing has been changed. Load the project again "
                 "and pick that map to have it put back; the note of the conversion stays: " +
                 notePath,
             platform::MsgIcon::Error);
        return false;
    }
    if (!notIts.empty()) return leave(notIts);
    const std::string projectSum = FileSum(project);
    if (projectSum.empty()) return leave("the project cann't be read");
    // The project is written last: once it holds what the run writes, both files stand converted.
    if (!note.convertedProjectSum.empty() && projectSum == note.convertedProjectSum) {
        RemoveFile(notePath);
        return true;
    }
    const std::string mapSum = FileSum(note.map);
    // A project changed otherwise was edited after the run: the run's files are no longer as it
    // left them, and whether its map still belongs to it is the user's to decide.
    if (projectSum != note.projectSum) {
        std::string why = "the project has been changed since the conversion was cut short";
        why += note.convertedProjectSum.empty()
                   ? ", and the note, written by an older version, records no sum of the converted project: "
                     "whether the conversion or an edit changed it cann't be told"
                   : ": it holds neither what it held before the conversion nor what the conversion writes";
        if (!mapSum.empty() && mapSum == note.convertedSum)
            why += "; the tga map " + note.map + " holds what the conversion wrote, its backup " +
                   note.mapBackup + " what it held before";
        return leave(why);
    }
    if (mapSum == note.mapSum) { // the map was never written
        RemoveFile(notePath);
        return true;
    }
    const std::string mapChanged = "the tga map " + note.map +
                                   " holds neither what it held before the conversion nor what the "
                                   "conversion wrote: it has been changed since";
    if (mapSum != note.convertedSum) return leave(mapChanged);
    if (FileSum(note.mapBackup) != note.mapSum)
        return leave("the backup " + note.mapBackup +
                     " doesn't hold what the map held before the conversion");
    // The converted map is kept beside it before the backup replaces it. Both are done once the
    // put-back holds the map's lock, and only while the map holds what the run wrote: a save of it
    // that lands meanwhile is the user's, and stays.
    const std::string kept = ConvertedCopyPath(note.map);
    std::string changed;
    const auto stillConverted = [&](const platform::LockedFile& map, std::string* why) {
        std::string bytes;
        if (!map.Read(bytes, why)) return false;
        if (ContentSum(bytes) != note.convertedSum) {
            changed = mapChanged;
            return false;
        }
        return platform::CopyFileAtomic(note.map, kept, why);
    };
    const platform::SaveResult putBack =
        platform::CopyFileChecked(note.mapBackup, note.map, true, stillConverted, &error);
    if (!changed.empty()) return leave(changed);
    if (putBack != platform::SaveResult::Written) {
        Show(head + crLf + "The tga map " + note.map +
                 " was converted, the project was not. The map cann't be put back from its backup " +
                 note.mapBackup + ": " + error + crLf + "Put it back before the project is converted again",
             platform::MsgIcon::Error);
        return false;
    }
    RemoveFile(notePath);
    Show(head + crLf +
             "The tga map was converted, the project was not: the map has been put back from its backup." +
             crLf + "Map: " + note.map + crLf + "Backup: " + note.mapBackup + crLf +
             "The converted map is kept in: " + kept,
         platform::MsgIcon::Warning);
    return true;
}

} // namespace

int CountTextures(int width, int height, int alignment) {
    if (alignment <= 0) return 0;
    return (width / alignment) * (height / alignment);
}

TargetSize ComputeTargetSize(int textureCount, int alignment) {
    TargetSize size;
    if (alignment <= 0) return size;
    size.width = alignment == kLargestAlignment ? 1024 : 256;
    const int perRow = std::max(size.width / alignment, 1);
    const int rows = (std::max(textureCount, 0) + perRow - 1) / perRow;
    size.height = alignment * rows;
    return size;
}

int VersionForAlignment(int alignment) {
    switch (alignment) {
    case 64:
        return 49;
    case 128:
        return 50;
    case 256:
        return 51;
    default:
        return 0;
    }
}

void AppendLogLine(SorvaneState& state, std::string_view text) {
    state.LogText += text;
    state.LogText += kCrLf;
}

void ShowStatus(SorvaneState& state, RunView& view, std::string_view text) {
    view.ShowInfo(text);
    AppendLogLine(state, text);
}

std::string SingleText(float value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string SourceMapInfo(const SorvaneState& state, int sourceAlignment) {
    const int w = state.pictureSrc.Width();
    const int h = state.pictureSrc.Height();
    double size = 0;
    platform::DirEntry entry;
    if (!state.mapPath.empty() && platform::StatPath(state.mapPath, entry) && !entry.isFolder) {
        size = static_cast<double>(entry.size);
    }
    return "Width=" + N(w) + "  Height=" + N(h) + "  Textures=" + N(CountTextures(w, h, sourceAlignment)) +
           " Size=" + SizeToText(size, false);
}

std::string TargetMapInfo(const SorvaneState& state, int sourceAlignment, int targetAlignment) {
    const int n = CountTextures(state.pictureSrc.Width(), state.pictureSrc.Height(), sourceAlignment);
    const TargetSize target = ComputeTargetSize(n, targetAlignment);
    return "Width=" + N(target.width) + "  Height=" + N(target.height) +
           "  Size=" + SizeToText(static_cast<double>(target.width) * target.height * 3, false);
}

bool LoadProject(SorvaneState& state) {
    platform::FileDialogRequest pick;
    pick.title = "Select source (original) project";
    pick.filter = "Projects (*.prj)|*.prj";
    std::string project;
    if (!platform::Ui().OpenFileDialog(pick, project)) return false;

    // A new project never goes on with the map of the previous one.
    state.projectPath = project;
    state.mapPath.clear();
    state.mapPickedByHand = false;
    state.pictureSrc = CBitmap();
    state.filesChanged = false;

    const MapNameResult found = FindTextureMapName(project);
    if (!found.opened) {
        Show("Cann't locate tga path in current project file", platform::MsgIcon::Error);
        return false;
    }
    std::string map = found.name;
    const bool pickedByHand = !FileExists(map);
    if (pickedByHand) {
        Show("Warning: tga path file in project file doesn't exit (" + map +
                 "). Select manually correct tga file used by current project",
             platform::MsgIcon::Warning);
        platform::FileDialogRequest pickMap;
        pickMap.fileName = GetFileName(map);
        pickMap.initialFolder = GetFileFolder(map);
        // A project made on another computer names a folder that is not here: the map is most
        // likely beside the project then.
        if (!FolderExists(pickMap.initialFolder)) pickMap.initialFolder = GetFileFolder(project);
        pickMap.filter = "Tga files (*.tga)|*.tga";
        if (!platform::Ui().OpenFileDialog(pickMap, map)) {
            // No map picked: a note of a run cut short stays, and is named with what to do.
            (void)SettleUnfinishedConversion(project, {}, true);
            state.projectPath.clear();
            return false;
        }
    }
    // A run cut short is put right with the map the user has for this project: the one a project
    // made on another computer leaves to be picked by hand is the one its run converted.
    if (!SettleUnfinishedConversion(project, map, pickedByHand)) {
        state.projectPath.clear();
        return false;
    }

    LoadTGA reader;
    std::string error;
    if (!reader.Load(map, error)) {
        Show("Cann't read tga map file: " + map + std::string(kCrLf) + "Error: " + error,
             platform::MsgIcon::Error);
        return false;
    }
    reader.DrawTGA(state.pictureSrc);
    state.mapPath = map;
    state.mapPickedByHand = pickedByHand;
    return true;
}

bool ConfirmRepair() {
    const std::string text =
        "You should use this feature (Repair v50 project) only when you hade got your v50 project in "
        "uncorrect "
        "way, i.e. changing directly in project file the value of version number. This mode to create v50 "
        "project is fully WRONG, and projects created in this way will have no animated textures feature "
        "other "
        "to waste a lot of tail info.\r\n\r\nRemark: if you use this feature (Repair v50 project) you have "
        "NOT to "
        "use other button [Start conversion] and you have to set as size texture alignment for source 64, "
        "while "
        "as target,  set 128. The tga file will be not modified but the tail infos will be updated to work "
        "fully "
        "with v50 mode";
    return platform::Ui().Message(text, platform::MsgButtons::OkCancel) != platform::MsgResult::Cancel;
}

namespace {

// The run's view, which remembers whether the status line shows a step of the run.
class RunSteps : public RunView {
  public:
    explicit RunSteps(RunView& view) : view_(view) {}
    void ShowInfo(std::string_view text) override {
        shown_ = true;
        view_.ShowInfo(text);
    }
    void ShowProgress(int percent) override { view_.ShowProgress(percent); }
    bool Shown() const { return shown_; }

  private:
    RunView& view_;
    bool shown_ = false;
};

bool RunConversion(SorvaneState& state, const ConversionRequest& request, RunView& view);

} // namespace

bool ConvertProject(SorvaneState& state, const ConversionRequest& request, RunView& view) {
    RunSteps steps(view);
    if (RunConversion(state, request, steps)) return true;
    // A run that ends short of its end, refused, failed or stopped by the user, leaves no step of it
    // on the status line: the line says how it ended, as far as the files go.
    if (steps.Shown())
        ShowStatus(state, view,
                   state.filesChanged
                       ? "Conversion stopped: the tga map has been converted, the project has not"
                       : "Conversion stopped: nothing has been converted");
    return false;
}

namespace {

bool RunConversion(SorvaneState& state, const ConversionRequest& request, RunView& view) {
    state.LogText.clear();
    const std::string P = state.projectPath;
    const std::string M = state.mapPath;
    const bool repair = request.repair;
    if (P.empty()) {
        Refuse(state, "Missing project file name");
        return false;
    }
    if (M.empty()) {
        Refuse(state, "Missing tga map file name");
        return false;
    }
    if (state.filesChanged) {
        Refuse(state, "The files of this project have already been converted. Load the project again "
                      "(Project File) before a new conversion");
        return false;
    }
    const int a = request.sourceAlignment;
    const int t = request.targetAlignment;
    if (!IsAlignment(a) || !IsAlignment(t)) {
        Refuse(state, "Unknown texture alignment (" + N(a) + " / " + N(t) + ")");
        return false;
    }
    const int W = state.pictureSrc.Width();
    const int H = state.pictureSrc.Height();
    const int n = CountTextures(W, H, a);
    const TargetSize target = ComputeTargetSize(n, t);
    if (n == 0) {
        Refuse(state,
               "The tga map (" + N(W) + " x " + N(H) + ") holds no whole texture of " + N(a) + "x" + N(a));
        return false;
    }
    if (!repair) {
        // Only the .tga file that was loaded and shown is ever written.
        if (!platform::EndsWithNoCase(M, ".tga")) {
            Refuse(state, "The texture map is not a .tga file: " + M);
            return false;
        }
        if (!FileExists(M)) {
            Refuse(state, "The tga map file doesn't exist any more: " + M);
            return false;
        }
        if (target.height > kMaxTgaSide) {
            Refuse(state, "The target map would be " + N(target.width) + " x " + N(target.height) +
                              " pixels, more than a tga file can hold");
            return false;
        }
    }

    const float f = static_cast<float>(t) / static_cast<float>(a);
    AppendLogLine(state, "Source Size Align: " + N(a) + std::string(kCrLf) + "Target Size Align: " + N(t));
    AppendLogLine(state, "Resizing factor: " + SingleText(f));

    // Backups first: when one cannot be made, nothing is written.
    ShowStatus(state, view, "Performing backup of original files");
    std::string backupMap;
    if (!repair) {
        backupMap = BackupPath(M);
        AppendLogLine(state, "Create backup: " + backupMap);
        if (!CopyFileOverwrite(M, backupMap)) {
            Refuse(state, "Error creating backup file: " + backupMap + std::string(kCrLf) +
                              "Nothing has been changed");
            return false;
        }
    }
    const std::string backupProject = BackupPath(P);
    AppendLogLine(state, "Create backup: " + backupProject);
    if (!CopyFileOverwrite(P, backupProject)) {
        Refuse(state, "Error creating backup file: " + backupProject + std::string(kCrLf) +
                          "Nothing has been changed");
        return false;
    }

    AppendLogLine(state, "Source map Size: " + N(W) + " x " + N(H));
    AppendLogLine(state, "Number of source textures: " + N(n));
    AppendLogLine(state, "Grid of source map: " + N(W / a) + " x " + N(H / a));
    int unchanged = 0;
    if (!repair) state.pictureTarget.Resize(target.width, target.height);
    AppendLogLine(state, "Target map size: " + N(target.width) + " x " + N(target.height));
    AppendLogLine(state, "Grid of target map: " + N(target.width / t) + " x " + N(target.height / t));

    ShowStatus(state, view, "Loading room tail infos");
    if (!LocateTailTable(P, request.byteSearch, state.tailTable, state.LogText, view)) return false;
    const int count = state.tailTable.TailCount;
    AppendLogLine(state, "Loaded " + N(count) + " Texture Tail Infos");

    const int last = repair ? std::min(count, 256) : count;
    const int tilesPerSourceRow = W / a;
    const int tilesPerTargetRow = target.width / t;
    for (int i = 0; i < last; ++i) {
        TailInfo& tail = state.tailTable.records[static_cast<size_t>(i)];
        ShowStatus(state, view, "\tConverting tailinfo " + N(i));
        view.ShowProgress(Percent(i + 1, count));
        const int x = tail.OrgX;
        const int y = tail.OrgY;
        const int sx = tail.SizeX + 1;
        const int sy = tail.SizeY + 1;
        AppendLogLine(state, "\t\tOrgX=" + N(x) + " OrgY=" + N(y) + " SizeX=" + N(sx) + " SizeY=" + N(sy));

        // Where the texture sits in the editor's 256-pixel-wide layout of tiles.
        const int gx = x / a;
        const int gy = y / a;
        const int k = (256 / a) * gy + gx;
        const int ox = x % a;
        const int oy = y % a;
        AppendLogLine(state, "\t\tVirtual Source: GridX=" + N(gx) + "  GridY=" + N(gy) + " OffsetX=" + N(ox) +
                                 " OffsetY=" + N(oy) + "  Index=" + N(k));
        const int column = k % tilesPerSourceRow;
        const int row = k / tilesPerSourceRow;
        AppendLogLine(state, "\t\tEffective Source grid: GridX=" + N(column) + " GridY=" + N(row));
        const int sxp = column * a;
        const int syp = row * a;
        AppendLogLine(state, "\t\tEffective Source pixels:  OrgX=" + N(sxp) + "  OrgY=" + N(syp));
        const int txp = (k % tilesPerTargetRow) * t;
        const int typ = (k / tilesPerTargetRow) * t;
        AppendLogLine(state, "\t\tTarget: OrgX=" + N(txp) + " OrgY=" + N(typ));

        const bool keep = !repair && sx == t && sy == t;
        if (!repair) {
            if (keep) {
                ++unchanged;
                CopyBlock(state.pictureSrc, sxp, syp, t, t, state.pictureTarget, txp, typ);
            } else {
                StretchBlock(state.pictureSrc, sxp, syp, a, a, state.pictureTarget, txp, typ, t, t);
            }
        }
        const float scale = keep ? 1.0f : f;
        const float ox2 = static_cast<float>(ox) * scale;
        const float oy2 = static_cast<float>(oy) * scale;
        const float sx2 = static_cast<float>(sx) * scale;
        const float sy2 = static_cast<float>(sy) * scale;
        const double newX = RoundHalfEven(static_cast<double>(ox2) + txp);
        const double newY = RoundHalfEven(static_cast<double>(oy2) + typ);
        AppendLogLine(state, "\t\tNew Tail Data: OrgX=" + N(static_cast<int64_t>(newX)) +
                                 " OrgY=" + N(static_cast<int64_t>(newY)) + " SizeX=" + SingleText(sx2) +
                                 " SizeY=" + SingleText(sy2));
        StoreIfFits(tail.OrgX, newX, 0, 255);
        StoreIfFits(tail.OrgY, newY, -32768, 32767);
        StoreIfFits(tail.SizeX, static_cast<double>(sx2) - 1, 0, 255);
        StoreIfFits(tail.SizeY, static_cast<double>(sy2) - 1, 0, 255);
    }

    const int version = VersionForAlignment(t);
    std::string error;
    // A project that cannot be written stops the run before the map is touched.
    if (IsReadOnlyFile(P)) {
        view.ShowProgress(0);
        Refuse(state, "Error trying to update project file: " + P + std::string(kCrLf) +
                          "Error: Permission denied: '" + P + "' is read-only");
        return false;
    }
    // The map is replaced first (temporary file, then rename), the project after it; a failure
    // on the way is reported with what was already written. A crash in between is found by the
    // note at the next load.
    const std::string note = UnfinishedNotePath(P);
    if (!repair) {
        std::string mapBytes, projectBytes, convertedProject;
        if (!SaveTGA::EncodeTGA(state.pictureTarget, false, mapBytes, error)) {
            view.ShowProgress(0);
            Refuse(state,
                   "Error trying to save tga map file in: " + M + std::string(kCrLf) + "Error: " + error);
            return false;
        }
        // The project as the run leaves it: what its write below makes of the bytes read here.
        const bool projectRead = platform::ReadFileBytes(P, projectBytes, &error);
        convertedProject = projectBytes;
        const bool projectPatched =
            projectRead && PatchTailTable(convertedProject, state.tailTable, version, error);
        const UnfinishedNote record{P,
                                    M,
                                    backupMap,
                                    backupProject,
                                    projectPatched ? ContentSum(projectBytes) : std::string(),
                                    FileSum(backupMap),
                                    ContentSum(mapBytes),
                                    projectPatched ? ContentSum(convertedProject) : std::string()};
        if (projectPatched && record.mapSum.empty()) error = "cann't read the backup " + backupMap;
        if (record.projectSum.empty() || record.mapSum.empty() || !WriteUnfinishedNote(P, record, error)) {
            view.ShowProgress(0);
            Refuse(state, "Error trying to write the note of the conversion: " + note + std::string(kCrLf) +
                              "Error: " + error + std::string(kCrLf) + "Nothing has been changed");
            return false;
        }
        ShowStatus(state, view, "Saving tga map: " + M);
        if (!SaveTGA::SaveEncoded(M, mapBytes, error)) {
            RemoveFile(note);
            view.ShowProgress(0);
            Refuse(state,
                   "Error trying to save tga map file in: " + M + std::string(kCrLf) + "Error: " + error);
            return false;
        }
        state.filesChanged = true;
    }
    ShowStatus(state, view, "Updating project: " + P);
    if (!WriteTailTable(P, state.tailTable, version, error)) {
        view.ShowProgress(0);
        std::string text =
            "Error trying to update project file: " + P + std::string(kCrLf) + "Error: " + error;
        if (!repair) {
            text += std::string(kCrLf) + std::string(kCrLf) +
                    "The tga map file has already been converted: " + M + std::string(kCrLf) +
                    "Backup of previous files: " + std::string(kCrLf) + backupProject + std::string(kCrLf) +
                    backupMap + std::string(kCrLf) + std::string(kCrLf) +
                    "The next load of the project puts the map back from its backup while the project "
                    "is unchanged" +
                    (state.mapPickedByHand ? ", once this map is picked for it again" : std::string()) +
                    " (see " + note + ")";
        }
        Refuse(state, text);
        return false;
    }
    state.filesChanged = true;

    ShowStatus(state, view, "Conversion is complete");
    if (!repair && !RemoveFile(note)) AppendLogLine(state, "WARNING: cann't remove " + note);
    view.ShowProgress(0);
    std::string closing;
    if (repair) {
        closing =
            "Correction is complete.\r\nNew project file:\r\n" + P +
            "\r\n\r\nBackup of previous project: \r\n" + backupProject +
            "\r\n\r\nNow you have to click on [R] (reset) button in Animated Range window and set newly your "
            "animate ranges";
    } else {
        closing = "Conversion is complete.\r\nNew project and tga files:\r\n" + P + "\r\n" + M +
                  "\r\n\r\nBackup of previous files: \r\n" + backupProject + "\r\n" + backupMap;
        if (unchanged > 0) {
            closing +=
                "\r\n\r\nWARNING: found " + N(unchanged) +
                " texture that they have alread a size greather than 64x64. Above textures have been let "
                "unchanged";
        }
    }
    AppendLogLine(state, closing);
    Show(closing);
    return true;
}

} // namespace

std::string ShowLog(const SorvaneState& state) {
    if (state.LogText.empty()) {
        Show("No log yet");
        return {};
    }
    const std::string path = JoinPath(platform::ProgramFolder(), "Sorvane_log.txt");
    if (!WriteTextFile(path, state.LogText)) {
        Show("Cann't write the log file: " + path, platform::MsgIcon::Error);
        return {};
    }
    OpenWithShell(path, "", false, ""); // the shell says why it could not open the log
    return path;
}

} // namespace sorvane
