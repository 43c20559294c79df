/*
 * Holds the settings tab of the main window: the list of level-editor folders, the paths of the
 * external tools, keep-on-top, the interface language and the version change. The free functions
 * work on ProgramSettings and the files alone (folder slots, backups of the my_ files, copying a
 * language's files), and SettingsTab binds them to the window's controls, which it finds by name,
 * so a control the window lacks just leaves its handler unwired. The tab sets three hooks in the
 * shared state when it is built and clears them when it is destroyed, so start-up and the folder
 * loader fill its lists only while it lives. The language and version changes both first ask the
 * window whether the program may end, then hand over to Kelbrin to start Tavrel again.
 */
#include "tavrel/frame/settings_tab.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/system_queries.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/kelbrin_restart.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/trle_folders.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace tavrel {

namespace {

// Each backup goes into the first of Backup_my_files_1, Backup_my_files_2 and so on whose name is
// free.
constexpr std::string_view kBackupFolderPrefix = "Backup_my_files_";

// The path labels and the version line: green text on dark green, bordered.
constexpr const char* kPathLabelStyle =
    "QLabel { color: rgb(0, 255, 0); background-color: rgb(0, 64, 0); border: 1px solid rgb(0, 128, 0); "
    "padding: 1px 3px; }";

// Every loop over the folder slots goes through this count, so the loops stay within
// 0..kMaxTrleFolders even when the record holds a negative or larger count.
int FolderCount(const ProgramSettings& settings) {
    return std::clamp(settings.TrleFolderCount, 0, kMaxTrleFolders);
}

// Gives 0 when the path can't be read, so a missing file counts as older than any file whose time
// is known.
std::time_t ModifiedTime(std::string_view path) {
    platform::DirEntry entry;
    return platform::StatPath(path, entry) ? entry.modified : 0;
}

// Returns the first of the names that finds a combo box in the window, so a list may be found
// under either of two names; nullptr when none does.
QComboBox* FindCombo(const Principale& window, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (auto* box = qobject_cast<QComboBox*>(window.Control(name))) return box;
    return nullptr;
}

} // namespace

// ---- the logic ----

int FindTrleFolderSlot(const ProgramSettings& settings, std::string_view folder) {
    // An empty folder is never found, even where a slot holds an empty name.
    if (folder.empty()) return -1;
    // The names are compared without case, so "C:\Trle" and "c:\TRLE" match the same slot; the
    // first match wins.
    for (int i = 0; i < FolderCount(settings); ++i)
        if (platform::EqualsNoCase(settings.TrleFolders[static_cast<size_t>(i)].Value(), folder)) return i;
    return -1;
}

void RemoveTrleFolderSlot(ProgramSettings& settings, int slot) {
    const int count = FolderCount(settings);
    // A slot outside the list is ignored, so the -1 of FindTrleFolderSlot can be passed straight
    // in.
    if (slot < 0 || slot >= count) return;
    // Later slots move down one: removing slot 1 of 4 copies slot 2 to 1 and slot 3 to 2, then
    // clears slot 3 and sets the count to 3.
    for (int i = slot; i + 1 < count; ++i)
        settings.TrleFolders[static_cast<size_t>(i)] = settings.TrleFolders[static_cast<size_t>(i + 1)];
    settings.TrleFolders[static_cast<size_t>(count - 1)].Clear();
    settings.TrleFolderCount = count - 1;
}

// Moves every my_*.txt of the folder into a new backup folder and returns its path, or "" when
// there was no such file or the backup folder could not be made. Files that could not be moved are
// appended to failed; the log line is written whenever the backup folder was made, even when some
// files failed.
std::string BackUpMyFiles(std::string_view folder, std::vector<std::string>& failed) {
    long count = 0;
    const PathList files = ListFiles(folder, "my_*.txt", count);
    if (files.empty()) return {};
    // A new folder for every change, so that no earlier backup is replaced.
    std::string backup;
    // The first number that names neither a folder nor a file is taken: with _1 and _2 present, _3
    // is used.
    for (int n = 1;; ++n) {
        backup = JoinPath(folder, std::string(kBackupFolderPrefix) + std::to_string(n));
        if (!FolderExists(backup) && !FileExists(backup)) break;
    }
    // Without the backup folder nothing is moved, and every file is reported as failed.
    if (!MakeFolder(backup)) {
        failed.insert(failed.end(), files.begin(), files.end());
        return {};
    }
    for (const std::string& file : files) {
        // Copied first and removed only once the copy is complete: a failure loses nothing.
        if (!CopyFileToFolder(file, backup) || !RemoveFile(file)) failed.push_back(file);
    }
    WriteProgramLog("The files my_*.txt of " + std::string(folder) + " have been moved into " + backup);
    return backup;
}

// Copies the *.txt files of LANG_<language> in the program folder: the two files named below go to
// the level-editor folder, the others to the program folder. A failed copy is only logged; the
// result is false only for a language name that is not plain.
bool CopyLanguageFiles(std::string_view language, std::string_view trleFolder) {
    // The name comes from a file: it may only name a folder of its own.
    if (!IsPlainLanguageName(language)) return false;
    const std::string program = platform::ProgramFolder();
    const std::string source = JoinPath(program, "LANG_" + std::string(language));
    long count = 0;
    for (const std::string& file : ListFiles(source, "*.txt", count)) {
        const std::string name = GetFileName(file);
        const bool ofTrleFolder = platform::EqualsNoCase(name, "my_help_ButtonsWindow.txt") ||
                                  platform::EqualsNoCase(name, "my_qv_constants.txt");
        // Without a level-editor folder those two files are skipped, while the rest are still
        // copied.
        if (ofTrleFolder && trleFolder.empty()) continue; // no folder to put it in
        const std::string target = ofTrleFolder ? std::string(trleFolder) : program;
        if (!CopyFileToFolder(file, target)) WriteProgramLog("Cann't copy " + file + " into " + target);
    }
    return true;
}

// One row per tool-path button: the button, the label that shows the path, the dialog's title and
// filter, and the settings field. The handlers pick rows by their index, so the order must stay: 0
// WadMerger, 1 StrPix, 2 MetaSequoia, 3 TrViewer, 4 ZarnakPatcher, 5 the WMV encoder.
const std::vector<ToolPathRow>& ToolPathRows() {
    static const std::vector<ToolPathRow> rows = {
        {"Pul_SfogliaWadMerger", "Label_Path_WadMerger", "Select WadMerger program",
         "Wad Merger Program|*.exe", &ProgramSettings::WadMergerPath},
        {"Pul_SfogliaStrPix", "Label_PathStrPix", "Select StrPix program", "StrPix Program|*.exe",
         &ProgramSettings::StrPixPath},
        {"Pul_SfogliaMetaSequoia", "Label_PathMetaSequoia", "Select MetaSequoia program",
         "Metasequoia Program|*.exe", &ProgramSettings::MetaSequoiaPath},
        {"Pul_SfogliaTrViewer", "Label_PathTrViewer", "Select TrViewer program", "TrViewer Program|*.exe",
         &ProgramSettings::TrViewerPath},
        {"Pul_Sfoglia_ZarnakPatcher", "Label_ZarnakPatcher", "Select ZarnakPatcher program",
         "ZarnakPatcher Program|*.exe", &ProgramSettings::PatcherPath},
        {"Pul_ScegliWmvEncoder", "Label_PathWmvEncoder", "Select Wmv Encoder program",
         "WM8EUTIL.exe|*.exe;wm8eutil", &ProgramSettings::WmvEncoderPath},
    };
    return rows;
}

// ---- the controller ----

SettingsTab* SettingsTab::Attach(Principale& window) {
    // The window is the tab's QObject parent and deletes it along with itself.
    return new SettingsTab(window);
}

SettingsTab::SettingsTab(Principale& window) : QObject(&window), window_(window) {
    setObjectName("SettingsTab");
    Combo_DirTrle = FindCombo(window, {"Combo_DirTrle"});
    Combo_ListLingueTavrel = FindCombo(window, {"Combo_ListLingueTavrel", "Combo_UiLanguage"});
    Check_MantieniDavanti = qobject_cast<QCheckBox*>(window.Control("Check_MantieniDavanti"));

    if (Combo_DirTrle) SetClickHandler(Combo_DirTrle, [this] { Combo_DirTrle_Click(); });
    if (Combo_ListLingueTavrel)
        SetClickHandler(Combo_ListLingueTavrel, [this] { Combo_ListLingueTavrel_Click(); });
    if (Check_MantieniDavanti)
        SetClickHandler(Check_MantieniDavanti, [this] { Check_MantieniDavanti_Click(); });

    // Connects a button found by name to a member handler; a name the window has no button for is
    // skipped without error.
    const auto connectButton = [this](const char* name, void (SettingsTab::*handler)()) {
        if (auto* button = qobject_cast<QPushButton*>(window_.Control(name)))
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    connectButton("Pul_AddNewTrle", &SettingsTab::Pul_AddNewTrle_Click);
    connectButton("Pul_RemoveTrle", &SettingsTab::Pul_RemoveTrle_Click);
    connectButton("Pul_SfogliaWadMerger", &SettingsTab::Pul_SfogliaWadMerger_Click);
    connectButton("Pul_SfogliaStrPix", &SettingsTab::Pul_SfogliaStrPix_Click);
    connectButton("Pul_SfogliaMetaSequoia", &SettingsTab::Pul_SfogliaMetaSequoia_Click);
    connectButton("Pul_SfogliaTrViewer", &SettingsTab::Pul_SfogliaTrViewer_Click);
    connectButton("Pul_Sfoglia_ZarnakPatcher", &SettingsTab::Pul_Sfoglia_ZarnakPatcher_Click);
    connectButton("Pul_ScegliWmvEncoder", &SettingsTab::Pul_ScegliWmvEncoder_Click);
    connectButton("Pul_CambiaVersione", &SettingsTab::Pul_CambiaVersione_Click);

    // Every tool-path label and the version label get the green style; a label the window lacks is
    // skipped.
    for (const ToolPathRow& row : ToolPathRows())
        if (QLabel* label = PathLabel(row)) label->setStyleSheet(kPathLabelStyle);
    if (auto* version = qobject_cast<QLabel*>(window.Control("Label_VersioneNow")))
        version->setStyleSheet(kPathLabelStyle);

    // Start-up and the folder loader fill the lists through these.
    StartupHooks& hooks = State().Hooks;
    // The hooks capture this, which is why the destructor clears all three: no hook may call into
    // a destroyed tab.
    hooks.FillTrleFolderCombo = [this] { FillTrleFolderCombo(); };
    hooks.ShowTrleFolderList = [this] { ShowTrleFolderList(); };
    hooks.FillUiLanguageCombo = [this] { FillUiLanguageCombo(); };
}

SettingsTab::~SettingsTab() {
    StartupHooks& hooks = State().Hooks;
    hooks.FillTrleFolderCombo = nullptr;
    hooks.ShowTrleFolderList = nullptr;
    hooks.FillUiLanguageCombo = nullptr;
}

QLabel* SettingsTab::PathLabel(const ToolPathRow& row) const {
    return qobject_cast<QLabel*>(window_.Control(row.label));
}

// True when the step may go on: there is no save hook (only logged) or the save succeeded.
// Otherwise the user is told the step was not taken and false comes back; step and stays fill the
// message, as "The level-editor folder" and "on C:\Trle".
bool SettingsTab::SaveScriptFirst(std::string_view step, std::string_view stays) {
    if (!SaveEditorFile) {
        WriteProgramLog("Nothing to do for: save the script file");
        return true;
    }
    if (SaveEditorFile()) return true;
    // The step would leave the editor's text behind unsaved: it is not taken.
    platform::Ui().Message(std::string(step) +
                               " has not been changed, since the script in the editor could not be "
                               "saved.\r\nTavrel stays " +
                               std::string(stays) + ", and the editor keeps your changes.",
                           platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
}

// When the window refuses the restart, the reason it gives is shown and false comes back; the
// caller must then put back whatever choice its control shows.
bool SettingsTab::MayEndFirst(std::string_view step) {
    std::string why;
    // The language and the version changes both end in Kelbrin starting Tavrel again.
    if (window_.MayEndProgram(ProgramEnd::Restart, why)) return true;
    platform::Ui().Message(std::string(step) + " has not been changed, because " + why +
                               ".\r\nTavrel stays open, and the editor and the tool windows keep your work.",
                           platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return false;
}

// ---- the folder list ----

void SettingsTab::RefillFolderCombo() {
    // Each entry carries its slot number as data, and the handlers read the slot from that data
    // rather than from the entry's position.
    if (!Combo_DirTrle) return;
    const ProgramSettings& settings = State().Settings;
    Combo_DirTrle->clear();
    for (int i = 0; i < FolderCount(settings); ++i)
        Combo_DirTrle->addItem(UiQString(settings.TrleFolders[static_cast<size_t>(i)].Value()), i);
}

void SettingsTab::FillTrleFolderCombo() {
    RefillFolderCombo();
    const ProgramSettings& settings = State().Settings;
    // The stored index is selected only when it names an existing slot; otherwise this call
    // selects nothing itself.
    if (Combo_DirTrle && settings.CurrentTrleIndex >= 0 && settings.CurrentTrleIndex < FolderCount(settings))
        SelectListIndex(Combo_DirTrle, settings.CurrentTrleIndex);
}

void SettingsTab::ShowTrleFolderList() {
    RefillFolderCombo();
    const int32_t current = State().Settings.CurrentTrleIndex;
    // The index is set directly: an index past the end of the list becomes -1, so no entry is
    // chosen.
    if (Combo_DirTrle) Combo_DirTrle->setCurrentIndex(current < Combo_DirTrle->count() ? current : -1);
}

void SettingsTab::Combo_DirTrle_Click() {
    // A command-line build works on its script's folder: filling the list must not switch away.
    if (!Combo_DirTrle || State().Options.BuildMode) return;
    const int entry = Combo_DirTrle->currentIndex();
    // -1 comes when no entry is chosen, as after the list was cleared.
    if (entry < 0) return;
    TavrelState& state = State();
    ProgramSettings& settings = state.Settings;
    const int slot = Combo_DirTrle->itemData(entry).toInt();
    // The slot is checked against the clamped count before it indexes the folder array.
    if (slot < 0 || slot >= FolderCount(settings)) return;
    const std::string folder = settings.TrleFolders[static_cast<size_t>(slot)].Value();

    if (FolderExists(folder)) {
        // Choosing the folder that is already loaded does nothing, whatever the case of its
        // letters.
        if (platform::EqualsNoCase(folder, state.LoadedTrleFolder)) return;
        if (!SaveScriptFirst("The level-editor folder", "on " + state.LoadedTrleFolder)) {
            // The loaded folder stays current, whatever chose the other one (the add and remove
            // buttons make their folder current before they select it).
            const int loaded = FindTrleFolderSlot(settings, state.LoadedTrleFolder);
            settings.CurrentTrleFolder.Set(state.LoadedTrleFolder);
            settings.CurrentTrleIndex = loaded;
            SelectListIndex(Combo_DirTrle, loaded);
            return;
        }
        std::string previous = state.LoadedTrleFolder;
        CheckTrleSubfolders(folder, previous);
        settings.CurrentTrleFolder = settings.TrleFolders[static_cast<size_t>(slot)];
        settings.CurrentTrleIndex = slot;
        // Only after the script was saved and the subfolders checked do the current folder, its
        // index and the work folders change: C:\Trle gives C:\Trle\Temp_Files and
        // C:\Trle\TEMP_LOGs, each made when missing.
        state.TrleTempFolder = JoinPath(folder, "Temp_Files");
        state.TrleLogFolder = JoinPath(folder, "TEMP_LOGs");
        if (!FolderExists(state.TrleTempFolder)) MakeFolder(state.TrleTempFolder);
        if (!FolderExists(state.TrleLogFolder)) MakeFolder(state.TrleLogFolder);
        // Loaded last, once the settings name the new folder and its work folders exist.
        LoadTrleFolderData();
        return;
    }

    platform::Ui().Message("ERROR: the folder [" + folder +
                               "] doesn't exist in this computer\r\nPlease select "
                               "another folder",
                           platform::MsgButtons::Ok);
    // A folder that no longer exists is dropped from the list once the user has been told.
    RemoveTrleFolderSlot(settings, slot);
    RefillFolderCombo();
    // The loaded folder stays current. When the vanished folder was the loaded one, no entry is
    // chosen and no slot is current until the user picks one.
    const int loaded = FindTrleFolderSlot(settings, state.LoadedTrleFolder);
    settings.CurrentTrleIndex = loaded;
    if (loaded >= 0) SelectListIndex(Combo_DirTrle, loaded);
}

void SettingsTab::Pul_AddNewTrle_Click() {
    // The list is filled again only when a folder was added.
    if (!AddTrleFolder()) return;
    FillTrleFolderCombo();
}

void SettingsTab::Pul_RemoveTrle_Click() {
    if (!Combo_DirTrle) return;
    const int entry = Combo_DirTrle->currentIndex();
    ProgramSettings& settings = State().Settings;
    // With no entry chosen the slot is -1, which the check below turns into the message.
    const int slot = entry < 0 ? -1 : Combo_DirTrle->itemData(entry).toInt();
    if (slot < 0 || slot >= FolderCount(settings)) {
        platform::Ui().Message("No trle folder to remove", platform::MsgButtons::Ok);
        return;
    }
    const std::string folder = settings.TrleFolders[static_cast<size_t>(slot)].Value();
    // The question is interface text 305 with the folder in it; any answer but Yes leaves the list
    // as it is.
    if (platform::Ui().Message(GetUiText(305, folder), platform::MsgButtons::YesNo,
                               platform::MsgIcon::Question) != platform::MsgResult::Yes)
        return;
    RemoveTrleFolderSlot(settings, slot);
    // The first remaining folder becomes current, whichever one was removed.
    settings.CurrentTrleIndex = FolderCount(settings) > 0 ? 0 : -1;
    FillTrleFolderCombo();
}

// ---- tool paths ----

bool SettingsTab::ChooseToolPath(const ToolPathRow& row, std::string_view startFolder, std::string& path) {
    platform::FileDialogRequest request;
    request.title = row.title;
    request.filter = row.filter;
    request.filterIndex = 1;
    request.initialFolder = std::string(startFolder);
    request.fileName.clear();
    // The path is cleared first, so a cancelled dialog leaves it empty, and an empty answer counts
    // as no choice.
    path.clear();
    return platform::Ui().OpenFileDialog(request, path) && !path.empty();
}

void SettingsTab::SetToolPath(const ToolPathRow& row, std::string_view path) {
    // A path too long for its field is refused and reported by StoreSettingsText; the label then
    // keeps showing the old path.
    if (!StoreSettingsText(State().Settings.*row.setting, path)) return;
    if (QLabel* label = PathLabel(row)) label->setText(UiQString(path));
}

// row indexes ToolPathRows; these dialogs start in "c:".
void SettingsTab::BrowseToolPath(size_t row) {
    const ToolPathRow& tool = ToolPathRows()[row];
    std::string path;
    if (ChooseToolPath(tool, "c:", path)) SetToolPath(tool, path);
}

void SettingsTab::Pul_SfogliaWadMerger_Click() {
    BrowseToolPath(0);
}

void SettingsTab::Pul_SfogliaStrPix_Click() {
    BrowseToolPath(1);
}

void SettingsTab::Pul_SfogliaMetaSequoia_Click() {
    BrowseToolPath(2);
}

void SettingsTab::Pul_Sfoglia_ZarnakPatcher_Click() {
    // Row 4 is ZarnakPatcher; row 3, TrViewer, has a handler of its own below.
    BrowseToolPath(4);
}

void SettingsTab::Pul_ScegliWmvEncoder_Click() {
    const ToolPathRow& tool = ToolPathRows()[5];
    std::string path;
    // Unlike the other tools, the encoder's dialog starts in the Program Files folder.
    if (ChooseToolPath(tool, GetSpecialFolder(CSIDL_PROGRAM_FILES), path)) SetToolPath(tool, path);
}

void SettingsTab::Pul_SfogliaTrViewer_Click() {
    const ToolPathRow& tool = ToolPathRows()[3];
    std::string chosen;
    if (!ChooseToolPath(tool, "c:", chosen)) return;
    // A newer TrViewer in the level-editor folder's tools folder is offered in place of the
    // chosen one. It goes beside the chosen program under its own name, so a program of the
    // user's with another name is never overwritten.
    const std::string newer =
        JoinPath(JoinPath(State().Settings.CurrentTrleFolder.Value(), "tools"), "TrViewer.exe");
    // Offered only when the tools folder's TrViewer.exe is strictly newer than the chosen file and
    // the user agrees to interface text 298; a chosen file whose time can't be read counts as 0,
    // so any newer file with a readable time wins.
    if (FileExists(newer) && ModifiedTime(newer) > ModifiedTime(chosen) &&
        platform::AgreesToLoseWork(GetUiText(298), platform::MsgIcon::Question)) {
        const std::string target = JoinPath(GetFileFolder(chosen), "TrViewer.exe");
        // After a successful copy the stored path is the copy; after a failed one the user's own
        // choice is stored.
        if (CopyFileOverwrite(newer, target)) {
            chosen = target;
            platform::Ui().Message(GetUiText(299), platform::MsgButtons::Ok);
        } else {
            platform::Ui().Message("Error trying to copy file: " + newer + "\r\nTO: " + target,
                                   platform::MsgButtons::Ok, platform::MsgIcon::Error);
        }
    }
    SetToolPath(tool, chosen);
}

// ---- keep on top ----

void SettingsTab::Check_MantieniDavanti_Click() {
    if (!Check_MantieniDavanti) return;
    ProgramSettings& settings = State().Settings;
    // The choice is kept in OptionFlags for the settings, and the window is put above or back
    // among the others at once.
    if (Check_MantieniDavanti->isChecked()) {
        settings.OptionFlags |= kOptionAlwaysOnTop;
        SetTopMost(&window_);
    } else {
        settings.OptionFlags &= ~kOptionAlwaysOnTop;
        ClearTopMost(&window_);
    }
}

// ---- UI language ----

void SettingsTab::FillUiLanguageCombo() {
    // Entries carry their index in UiLanguageList as data, and the stored index is selected
    // afterwards.
    if (!Combo_ListLingueTavrel) return;
    const UiLanguageState& languages = State().UiLanguages;
    Combo_ListLingueTavrel->clear();
    for (size_t i = 0; i < languages.UiLanguageList.size(); ++i)
        Combo_ListLingueTavrel->addItem(UiQString(languages.UiLanguageList[i]), static_cast<int>(i));
    SelectListIndex(Combo_ListLingueTavrel, languages.UiLanguageIndex);
}

void SettingsTab::Combo_ListLingueTavrel_Click() {
    if (!Combo_ListLingueTavrel) return;
    const int entry = Combo_ListLingueTavrel->currentIndex();
    if (entry < 0) return;
    TavrelState& state = State();
    UiLanguageState& languages = state.UiLanguages;
    const int chosen = Combo_ListLingueTavrel->itemData(entry).toInt();
    // Choosing the current language again does nothing. Each refusal below puts the list back on
    // the current language before anything has changed.
    if (chosen == languages.UiLanguageIndex) return;
    if (chosen < 0 || static_cast<size_t>(chosen) >= languages.UiLanguageList.size()) return;

    // Without Kelbrin nothing would start Tavrel again after it closes.
    if (!FileExists(KelbrinPath())) {
        ReportMissingKelbrin();
        SelectListIndex(Combo_ListLingueTavrel, languages.UiLanguageIndex);
        return;
    }
    // Interface text 579 asks before the restart; any answer but Ok leaves the language as it is.
    if (platform::Ui().Message(GetUiText(579), platform::MsgButtons::OkCancel, platform::MsgIcon::Question) !=
        platform::MsgResult::Ok) {
        SelectListIndex(Combo_ListLingueTavrel, languages.UiLanguageIndex);
        return;
    }
    // The restart ends Tavrel as its close box does: asked before any file changes.
    if (!MayEndFirst("The language of Tavrel")) {
        SelectListIndex(Combo_ListLingueTavrel, languages.UiLanguageIndex);
        return;
    }
    // From here on the change is taken: the index is set before any file moves, and nothing below
    // puts it back.
    languages.UiLanguageIndex = chosen;

    // The active translation and the user's other my_ files make way for the new language; they
    // are kept in a backup folder beside them.
    const std::string trleFolder = state.Settings.CurrentTrleFolder.Value();
    std::vector<std::string> failed;
    // The program folder is backed up first, then the level-editor folder when one is set; the
    // failures of both are gathered and each file gets its own message, interface text 781.
    BackUpMyFiles(platform::ProgramFolder(), failed);
    if (!trleFolder.empty()) BackUpMyFiles(trleFolder, failed);
    for (const std::string& file : failed)
        platform::Ui().Message(GetUiText(781, file), platform::MsgButtons::Ok);

    // For entry 0 no language files are copied, so only the backups hold the my_ files that were
    // moved.
    if (chosen > 0) CopyLanguageFiles(languages.UiLanguageList[static_cast<size_t>(chosen)], trleFolder);
    RestartThroughKelbrin(*window_.Timer_ChiudiProgramma);
}

// ---- version change ----

void SettingsTab::Pul_CambiaVersione_Click() {
    const std::string kelbrin = KelbrinPath();
    if (!FileExists(kelbrin)) {
        ReportMissingKelbrin();
        return;
    }
    std::string folder;
    // Nothing happens without a version chooser, when it is cancelled or when it gives an empty
    // folder.
    if (!ChooseVersion || !ChooseVersion(folder) || folder.empty()) return;
    if (!MayEndFirst("The version")) return;
    // Kelbrin receives the chosen folder in its short form, as its only argument.
    folder = GetShortPath(folder);
    // The unload writes the settings file that Kelbrin reads.
    window_.UnloadMainWindow();
    OpenWithShell(kelbrin, std::vector<std::string>{folder}, false, "");
}

} // namespace tavrel
