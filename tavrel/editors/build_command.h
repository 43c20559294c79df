#pragma once
// The Script tab's file and build commands: the editor's files (open, save, include keys, F1),
// the syntax hint under the caret, and the Build, Show Errors and Show Log commands.
#include "tavrel/editors/script_files.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QTimer;

namespace tavrel {

class ScriptTab;
struct StartupHooks;

class ScriptCommands : public QObject {
    Q_OBJECT
  public:
    // Hangs the file operations on the tab's keys and buttons and the syntax hint on its caret.
    // The object is a child of the tab and lives as long as it.
    explicit ScriptCommands(ScriptTab& tab);
    ~ScriptCommands() override;

    ScriptFiles& Files() { return files_; }

    // Start-up's hooks of the script editor: open a file, clear the markbooks (and put them back
    // when the start stops short), restart the undo ring, and the question about a changed file
    // when the main window closes.
    void InstallStartupHooks(StartupHooks& hooks);

    // The three build buttons: new ones in the tab's command row, or the window's own.
    void AddBuildButtons();
    void ConnectBuildButtons(QPushButton* build, QPushButton* showErrors, QPushButton* showLog);
    void SetTexts();
    QPushButton* Pul_CompilaScript = nullptr;
    QPushButton* Pul_ShowLastScriptErrors = nullptr;
    QPushButton* Pul_ShowLogScript = nullptr;

    // The Strings tab's shown language, kept across a build (which reads the languages anew).
    std::function<int32_t()> ShownLanguageIndex;
    std::function<void(int32_t)> SelectLanguage;
    // Opens a document with the desktop (Show Log); the shell's "open" unless replaced.
    std::function<bool(const std::string&)> OpenDocument;

    // ---- commands ----
    void CompilaScript();
    bool CheckPluginDeclarations();
    void Pul_CompilaScript_Click();
    void Pul_ShowLastScriptErrors_Click();
    void Pul_ShowLogScript_Click();
    // The hint for the caret as it stands now (the caret's moves ask for it a moment later).
    void ShowSyntaxTip();

  private:
    void ScheduleSyntaxTip();

    ScriptTab& tab_;
    ScriptFiles files_;
    StartupHooks* installedIn_ = nullptr; // the hooks that point at this object
    QTimer* tipTimer_ = nullptr;
    bool building_ = false;
    // What start-up's last clear of the markbooks took away (the red lines and the selection),
    // and from which text.
    std::string clearedText_;
    std::vector<bool> clearedMarkbooks_;
    int32_t clearedSelStart_ = 0;
    int32_t clearedSelLength_ = 0;
};

// Creates the commands of a Script tab (owned by the tab) and installs start-up's hooks of the
// script editor in the program's state.
ScriptCommands& InstallScriptFileHooks(ScriptTab& tab);

} // namespace tavrel
