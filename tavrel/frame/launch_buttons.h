#pragma once
// The main window's launch buttons: the ten icon buttons of the Script tab that start the
// outside programs of level building (the game, its converter and room editor, the log window,
// the level-editor folder itself and the five programs whose paths the Settings tab keeps), and
// the tool buttons of the Tools tabs.
//
// Every start goes through the shell's "open" with no parameters and is not waited for: Windows
// programs run through wine, the folder opens in the file manager, the log window is one of our
// own programs.
#include "shared/formats/program_settings.h"

#include <QObject>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class Principale;
class SettingsTab;

// A program of the level-editor folder that a button starts.
struct FolderProgram {
    const char* button;
    const char* file;    // below the level-editor folder
    const char* missing; // the message when it is missing, before the folder's path
};
const std::vector<FolderProgram>& FolderPrograms();

// A program whose path the Settings tab keeps.
struct PathProgram {
    const char* button;
    PathText ProgramSettings::*setting;
    void (SettingsTab::*browse)();
    const char* missing; // nullptr: a missing path ends the click silently
};
const std::vector<PathProgram>& PathPrograms();

// Our log window: in the level-editor folder's tools folder when it stands there, else in the
// program folder. `lookedFor` receives the tools folder's path, which a missing program's
// message names. "" when neither exists.
std::string FindDunmoral(std::string_view trleFolder, std::string& lookedFor);

class LaunchButtons : public QObject {
    Q_OBJECT
  public:
    // Connects the window's launch buttons; the window owns the controller. The path buttons
    // ask for a missing path through the Settings tab.
    static LaunchButtons* Attach(Principale& window, SettingsTab& settings);

    void Pul_Vev2Od_Click();
    void Pul_Tomb4_Click();
    void Pul_Qvlt_Click();
    void Pul_StartDunmoral_Click();
    void Pul_ShowTrle_Click();
    void Pul_StartWad_Click();
    void Pul_StartStrPix_Click();
    void Pul_StartMetasequioa_Click();
    void Pul_AvviaTrvier_Click();
    void Pul_StartZarnakPatcher_Click();

  private:
    LaunchButtons(Principale& window, SettingsTab& settings);
    void StartFolderProgram(size_t index);
    void StartPathProgram(size_t index);
    // Starts a program or opens a folder, in its own folder; not waited for, result ignored.
    static void Open(std::string_view target);
    void Minimise();

    Principale& window_;
    SettingsTab& settings_;
};

} // namespace tavrel
