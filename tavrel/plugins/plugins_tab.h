#pragma once
// The content of the Plugins tab: the list of installed plug-ins with the Properties, Uninstall
// and Install buttons, and the selected plug-in's short and long information, its logo and its
// buttons. The main window hosts it in its plug-ins frame and calls Fill once the plug-in table
// is loaded (and again after an installation or removal).
#include "shared/file_stamp.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavrel {

class PluginsTab : public QWidget {
    Q_OBJECT
  public:
    explicit PluginsTab(QWidget* parent = nullptr);

    // Refills the list from the plug-in table (item data = table index) and selects the plug-in
    // named by the setting CurrentPluginName, which shows it. With an empty table the default
    // logo is shown.
    void Fill();

    // User actions.
    bool SelectPluginEntry(int position); // selects a list entry (-1: none) and runs its Click
    void Combo_PluginNow_Click();
    void Pul_PluginButton1_Click(int index);
    void Pul_PuginAggiungiNuovo_Click();
    void Pul_PluginRimuovi_Click();
    void Pul_PluginInfo_Click();

    // Set by the program. The installer's window shown modal (true with the installed
    // plug-in's name; unset, the real window is shown), the script editor's quiet save (false
    // when its file could not be saved), the editor's text after script.txt was rewritten (path
    // and new text), and the restart through Kelbrin, which first asks what the close box asks
    // (false with the reason when Tavrel stays open).
    std::function<bool(std::string& pluginName)> ShowInstallDialog;
    std::function<bool()> SaveEditorFile;
    std::function<void(const std::string& path, const std::string& text, const FileStamp& written)>
        ScriptFileRewritten;
    std::function<bool(std::string& why)> RestartTavrel;

    // The table index of the selected entry; -1 when none is selected.
    int32_t SelectedPluginIndex() const;

    QLabel* Label_CurrentPlugin = nullptr;
    QComboBox* Combo_PluginNow = nullptr;
    QPushButton* Pul_PluginInfo = nullptr;
    QPushButton* Pul_PluginRimuovi = nullptr;
    QPushButton* Pul_PuginAggiungiNuovo = nullptr;
    QLabel* Label_Plugin_ShortInfo = nullptr;
    QPlainTextEdit* Text_Plugin = nullptr;
    std::array<QPushButton*, 8> Pul_PluginButton1{};
    QLabel* Image_Plugin = nullptr;

  private:
    void HidePluginControls();
    // Loads the picture into Image_Plugin and shows it; False when it cannot be read.
    bool ShowLogo(const std::string& path);
};

} // namespace tavrel
