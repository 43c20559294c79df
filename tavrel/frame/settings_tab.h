#pragma once
// The Settings tab of the main window: the list of level-editor folders, the paths of the
// outside programs, keep-on-top, the engine version and the UI language. Everything chosen here
// lives in the settings record and reaches the settings file when the program ends; the version
// and language changes end the program and hand over to Kelbrin, which starts Tavrel again.
//
// The tab's controls belong to the main window; this controller finds them by name, connects
// their handlers and holds their logic.
#include "shared/formats/program_settings.h"
#include "tavrel/frame/kelbrin_restart.h"

#include <QObject>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

namespace tavrel {

class Principale;

// ---- the logic, apart from the window ----

// The slot of `folder` in the list (text comparison); -1 when it is not listed.
int FindTrleFolderSlot(const ProgramSettings& settings, std::string_view folder);
// Drops slot `slot` from the list: the slots after it move down one place.
void RemoveTrleFolderSlot(ProgramSettings& settings, int slot);

// Moves every "my_*.txt" file of `folder` (letter case ignored) into a new backup folder
// beside them ("Backup_my_files_<n>"), so that a change of UI language never destroys the
// user's files. Returns the backup folder, or "" when there was nothing to move. A file that
// cannot be moved is left where it is and named in `failed`.
std::string BackUpMyFiles(std::string_view folder, std::vector<std::string>& failed);

// Copies the translation files of <program>\LANG_<language> into place: the level-editor
// folder's two (my_help_ButtonsWindow.txt, my_qv_constants.txt) there, every other one into
// the program folder. False when the language name cannot be a folder name.
bool CopyLanguageFiles(std::string_view language, std::string_view trleFolder);

// One row of tool paths: the button, its label, the dialog it shows and the setting it fills.
struct ToolPathRow {
    const char* button;
    const char* label;
    const char* title;
    const char* filter;
    PathText ProgramSettings::*setting;
};
// The six rows in their order on the tab.
const std::vector<ToolPathRow>& ToolPathRows();

// ---- the controller ----

class SettingsTab : public QObject {
    Q_OBJECT
  public:
    // Binds to the window's Settings tab and connects its handlers; the window owns the
    // controller. Call it once, before the window's load handler runs, so that start-up fills
    // the folder and language lists through it.
    static SettingsTab* Attach(Principale& window);
    ~SettingsTab() override;

    // The script editor's quiet save; set by the part that holds the editor. False only when a
    // file was to be saved and could not be (the user was told). Unset, there is no script to save.
    std::function<bool()> SaveEditorFile;
    // Shows the version chooser modal; true with the chosen snapshot folder, false after Cancel.
    // The chooser lives with the plug-ins part, which the program sets here; unset, the version
    // change does nothing.
    std::function<bool(std::string& snapshotFolder)> ChooseVersion;

    // ---- handlers of the tab's controls ----
    void Combo_DirTrle_Click();
    void Pul_AddNewTrle_Click();
    void Pul_RemoveTrle_Click();
    void Pul_SfogliaWadMerger_Click();
    void Pul_SfogliaStrPix_Click();
    void Pul_SfogliaMetaSequoia_Click();
    void Pul_SfogliaTrViewer_Click();
    void Pul_Sfoglia_ZarnakPatcher_Click();
    void Pul_ScegliWmvEncoder_Click();
    void Check_MantieniDavanti_Click();
    void Combo_ListLingueTavrel_Click();
    void Pul_CambiaVersione_Click();

    // Refills the folder list from the settings and selects the current slot (which runs its
    // click handler); start-up and the folder loader call it.
    void FillTrleFolderCombo();
    // The same list with the current slot shown, without switching to it (its folder may be gone).
    void ShowTrleFolderList();
    // Refills the UI language list and selects the current language.
    void FillUiLanguageCombo();

    QComboBox* Combo_DirTrle = nullptr;
    QComboBox* Combo_ListLingueTavrel = nullptr;
    QCheckBox* Check_MantieniDavanti = nullptr;

  private:
    explicit SettingsTab(Principale& window);
    // Refills the folder list without selecting anything.
    void RefillFolderCombo();
    // Shows the file dialog of a tool row; true with the chosen path.
    bool ChooseToolPath(const ToolPathRow& row, std::string_view startFolder, std::string& path);
    // Shows and stores a chosen path.
    void SetToolPath(const ToolPathRow& row, std::string_view path);
    void BrowseToolPath(size_t row);
    QLabel* PathLabel(const ToolPathRow& row) const;
    // Saves the script in the editor before a step that leaves it. False, after telling the user
    // that `step` ("The level-editor folder") was not taken and where Tavrel `stays` ("on
    // <folder>"), when the save failed.
    bool SaveScriptFirst(std::string_view step, std::string_view stays);
    // Before a step that ends Tavrel for Kelbrin to start it again changes anything: asks what the
    // close box asks, for a restart. False, after telling the user that `step` was not taken and
    // why, when Tavrel is to stay open.
    bool MayEndFirst(std::string_view step);

    Principale& window_;
};

} // namespace tavrel
