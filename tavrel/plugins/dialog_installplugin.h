#pragma once
// The installer's window: the source of the plug-in package is a folder, a ZIP archive or a RAR
// archive. An archive is unpacked, flat, into <program>\zip_decompress or rar_decompress first.
//
// The opener calls ImpostaValori, shows the window modal and reads ExitValue and PluginName.
#include <QDialog>
#include <string>

class QPushButton;

namespace tavrel {

class Dialog_InstallPlugin : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_InstallPlugin(QWidget* parent = nullptr);

    // True once a plug-in was installed; PluginName is then its name.
    bool ExitValue = false;
    std::string PluginName;
    // The folder the package is installed from.
    std::string SourceFolder;

    void ImpostaValori();

    // User actions. The window closes after an installation, Abort, a cancelled archive choice
    // and a failed unpacking; after another failure it stays open for another try.
    void Pul_InstallFromZip_Click();
    void Pul_InstallFromRar_Click();
    void Pul_InstallFromFolder_Click();
    void Pul_Abort_Click();

    QPushButton* Pul_InstallFromZip = nullptr;
    QPushButton* Pul_InstallFromRar = nullptr;
    QPushButton* Pul_InstallFromFolder = nullptr;
    QPushButton* Pul_Abort = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void InstallFromArchive(bool rar);
    void Install();
};

// Shows the installer modal over `parent`; true with the installed plug-in's name.
bool RunInstallPluginDialog(QWidget* parent, std::string& pluginName);

} // namespace tavrel
