/*
 * Connects the main window's launch buttons to handlers that start outside programs or open the
 * level-editor folder. Folder programs are looked up below the current level-editor folder, and a
 * missing one is reported together with that folder. Path programs take their path from
 * ProgramSettings; when the file is absent, they call the Settings tab's browse handler once
 * before giving up. Each click handler passes a fixed index into its table, so reordering a table
 * changes what a button starts. Started programs minimise the main window, while the log window
 * and the folder leave it as it is.
 */
#include "tavrel/frame/launch_buttons.h"

#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QEvent>
#include <QPushButton>

namespace tavrel {

namespace {

constexpr std::string_view kDunmoralProgramName = "dunmoral";

// Read again on every click, so a folder changed in the Settings tab takes effect at once.
std::string TrleFolder() {
    return State().Settings.CurrentTrleFolder.Value();
}

} // namespace

const std::vector<FolderProgram>& FolderPrograms() {
    // Indexes 0, 1 and 2 are the ones passed by Pul_Vev2Od_Click, Pul_Tomb4_Click and
    // Pul_Qvlt_Click.
    static const std::vector<FolderProgram> programs = {
        {"Pul_Vev2Od", "brindlow.exe", "ERROR: the program Brindlow.exe is missing in current trle folder: "},
        {"Pul_Tomb4", "tomb4.exe", "ERROR: the program Tomb4.exe is missing in current trle folder: "},
        {"Pul_Qvlt", "QVLT.exe", "ERROR: the program QVLT.exe is missing in current trle folder: "},
    };
    return programs;
}

const std::vector<PathProgram>& PathPrograms() {
    // Indexes 0 to 4 match the five StartPathProgram calls below. The TrViewer entry has no
    // message, so a path still missing after browsing ends that click with nothing shown.
    static const std::vector<PathProgram> programs = {
        {"Pul_StartWad", &ProgramSettings::WadMergerPath, &SettingsTab::Pul_SfogliaWadMerger_Click,
         "It has not been select the path of Wad Merger program"},
        {"Pul_StartStrPix", &ProgramSettings::StrPixPath, &SettingsTab::Pul_SfogliaStrPix_Click,
         "It has not been yet selected the path of StrPix program"},
        {"Pul_StartMetasequioa", &ProgramSettings::MetaSequoiaPath,
         &SettingsTab::Pul_SfogliaMetaSequoia_Click,
         "It has not been yet selected the path of Meta-Sequoia program"},
        {"Pul_AvviaTrvier", &ProgramSettings::TrViewerPath, &SettingsTab::Pul_SfogliaTrViewer_Click, nullptr},
        {"Pul_StartZarnakPatcher", &ProgramSettings::PatcherPath,
         &SettingsTab::Pul_Sfoglia_ZarnakPatcher_Click,
         "It has not been yet selected the path of ZarnakPatcher program"},
    };
    return programs;
}

std::string FindDunmoral(std::string_view trleFolder, std::string& lookedFor) {
    // The tools path is filled in before any check so the caller's message can name it; an empty
    // folder goes straight to the program folder.
    lookedFor = JoinPath(JoinPath(trleFolder, "tools"), kDunmoralProgramName);
    if (!trleFolder.empty() && FileExists(lookedFor)) return lookedFor;
    // The build puts all five programs together in the program folder.
    const std::string own = JoinPath(platform::ProgramFolder(), kDunmoralProgramName);
    return FileExists(own) ? own : std::string();
}

LaunchButtons* LaunchButtons::Attach(Principale& window, SettingsTab& settings) {
    // The QObject parent is the window, which deletes the controller; the caller need not keep the
    // pointer.
    return new LaunchButtons(window, settings);
}

LaunchButtons::LaunchButtons(Principale& window, SettingsTab& settings)
    : QObject(&window), window_(window), settings_(settings) {
    setObjectName("LaunchButtons");
    const auto connectButton = [this](const char* name, void (LaunchButtons::*handler)()) {
        // A name that finds no QPushButton is skipped, leaving that button unconnected instead of
        // failing.
        if (auto* button = qobject_cast<QPushButton*>(window_.Control(name)))
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    connectButton("Pul_Vev2Od", &LaunchButtons::Pul_Vev2Od_Click);
    connectButton("Pul_Tomb4", &LaunchButtons::Pul_Tomb4_Click);
    connectButton("Pul_Qvlt", &LaunchButtons::Pul_Qvlt_Click);
    connectButton("Pul_StartDunmoral", &LaunchButtons::Pul_StartDunmoral_Click);
    connectButton("Pul_ShowTrle", &LaunchButtons::Pul_ShowTrle_Click);
    connectButton("Pul_StartWad", &LaunchButtons::Pul_StartWad_Click);
    connectButton("Pul_StartStrPix", &LaunchButtons::Pul_StartStrPix_Click);
    connectButton("Pul_StartMetasequioa", &LaunchButtons::Pul_StartMetasequioa_Click);
    connectButton("Pul_AvviaTrvier", &LaunchButtons::Pul_AvviaTrvier_Click);
    connectButton("Pul_StartZarnakPatcher", &LaunchButtons::Pul_StartZarnakPatcher_Click);
}

void LaunchButtons::Open(std::string_view target) {
    OpenWithShell(target, std::vector<std::string>{}, false, "");
}

void LaunchButtons::Minimise() {
    // Adding the flag to the current state keeps the other state bits, so a maximised window comes
    // back maximised.
    window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
}

void LaunchButtons::StartFolderProgram(size_t index) {
    const FolderProgram& program = FolderPrograms()[index];
    const std::string folder = TrleFolder();
    const std::string path = JoinPath(folder, program.file);
    if (!FileExists(path)) {
        // The message is the table text with the folder appended, e.g. "ERROR: the program
        // Tomb4.exe is missing in current trle folder: " followed by the folder path.
        platform::Ui().Message(std::string(program.missing) + folder, platform::MsgButtons::Ok);
        return;
    }
    Open(path);
    Minimise();
}

void LaunchButtons::StartPathProgram(size_t index) {
    const PathProgram& program = PathPrograms()[index];
    // A function rather than a stored string: the path must be read again after browsing, because
    // the Settings tab handler may have stored a new one in State().Settings.
    const auto path = [&program] { return (State().Settings.*program.setting).Value(); };
    if (!FileExists(path())) {
        (settings_.*program.browse)();
        if (!FileExists(path())) {
            if (program.missing) platform::Ui().Message(program.missing, platform::MsgButtons::Ok);
            return;
        }
    }
    Open(path());
    Minimise();
}

void LaunchButtons::Pul_Vev2Od_Click() {
    StartFolderProgram(0);
}

void LaunchButtons::Pul_Tomb4_Click() {
    StartFolderProgram(1);
}

void LaunchButtons::Pul_Qvlt_Click() {
    StartFolderProgram(2);
}

void LaunchButtons::Pul_StartDunmoral_Click() {
    std::string lookedFor;
    const std::string program = FindDunmoral(TrleFolder(), lookedFor);
    if (program.empty()) {
        platform::Ui().Message("ERROR: the program Dunmoral.exe is missing in trle\\tools folder: " +
                                   lookedFor,
                               platform::MsgButtons::Ok);
        return;
    }
    Open(program); // the main window stays as it is
}

void LaunchButtons::Pul_ShowTrle_Click() {
    Open(TrleFolder()); // the file manager; the main window stays as it is
}

void LaunchButtons::Pul_StartWad_Click() {
    StartPathProgram(0);
}

void LaunchButtons::Pul_StartStrPix_Click() {
    StartPathProgram(1);
}

void LaunchButtons::Pul_StartMetasequioa_Click() {
    StartPathProgram(2);
}

void LaunchButtons::Pul_AvviaTrvier_Click() {
    StartPathProgram(3);
}

void LaunchButtons::Pul_StartZarnakPatcher_Click() {
    StartPathProgram(4);
}

} // namespace tavrel
