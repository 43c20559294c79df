/*
 * Offers three sources for a plug-in installation, a ZIP archive, a RAR archive or a folder, plus
 * an abort button. RunInstallPluginDialog first resets ExitValue and PluginName, runs the dialog
 * modally, then reads them back. A folder choice becomes SourceFolder directly. An archive is
 * first unpacked into its own folder under the program folder. Install passes SourceFolder to
 * InstallPluginFiles, reports what the installation kept apart or left to other plug-ins, and only
 * on success sets ExitValue and accepts.
 */
#include "tavrel/plugins/dialog_installplugin.h"

#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/system_queries.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_install.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

Dialog_InstallPlugin::Dialog_InstallPlugin(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_InstallPlugin");
    // A fixed tool window, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    // The buttons are added to the vertical layout in the order they are made, so the calls below
    // set their top-to-bottom order.
    const auto addButton = [this, layout](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->setMinimumHeight(34);
        layout->addWidget(button);
        return button;
    };
    Pul_InstallFromZip = addButton("Pul_InstallFromZip");
    Pul_InstallFromRar = addButton("Pul_InstallFromRar");
    Pul_InstallFromFolder = addButton("Pul_InstallFromFolder");
    layout->addSpacing(8);
    Pul_Abort = addButton("Pul_Abort");
    connect(Pul_InstallFromZip, &QPushButton::clicked, this, &Dialog_InstallPlugin::Pul_InstallFromZip_Click);
    connect(Pul_InstallFromRar, &QPushButton::clicked, this, &Dialog_InstallPlugin::Pul_InstallFromRar_Click);
    connect(Pul_InstallFromFolder, &QPushButton::clicked, this,
            &Dialog_InstallPlugin::Pul_InstallFromFolder_Click);
    connect(Pul_Abort, &QPushButton::clicked, this, &Dialog_InstallPlugin::Pul_Abort_Click);

    // The load: the UI font and the captions.
    ApplyUiFont(this);
    setWindowTitle(UiQString(GetUiText(610)));
    Pul_InstallFromZip->setText(UiQString(GetUiText(611)));
    Pul_InstallFromRar->setText(UiQString(GetUiText(612)));
    Pul_InstallFromFolder->setText(UiQString(GetUiText(613)));
    Pul_Abort->setText(UiQString(GetUiText(614)));
    // The fixed size is set after the captions, whatever their length in the UI language.
    setFixedSize(380, 210);
}

void Dialog_InstallPlugin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

void Dialog_InstallPlugin::ImpostaValori() {
    // Without this reset, ExitValue and PluginName could carry old values; they become true and
    // filled only when Install succeeds.
    ExitValue = false;
    PluginName.clear();
}

void Dialog_InstallPlugin::Pul_Abort_Click() {
    ExitValue = false;
    reject();
}

void Dialog_InstallPlugin::Pul_InstallFromFolder_Click() {
    const std::string folder = ChooseFolder("Select folder with plugin files to install");
    // A cancelled folder choice leaves the dialog open for another choice, while a cancelled
    // archive choice closes it.
    if (folder.empty()) return;
    SourceFolder = folder;
    Install();
}

void Dialog_InstallPlugin::Pul_InstallFromZip_Click() {
    InstallFromArchive(false);
}

void Dialog_InstallPlugin::Pul_InstallFromRar_Click() {
    InstallFromArchive(true);
}

void Dialog_InstallPlugin::InstallFromArchive(bool rar) {
    platform::FileDialogRequest request;
    request.initialFolder = GetSpecialFolder(CSIDL_DESKTOPDIRECTORY);
    request.filter = rar ? "Rar. files|*.rar" : "ZIP. files|*.zip";
    std::string archive;
    // Cancelling the archive choice closes the whole dialog, with ExitValue left false.
    if (!platform::Ui().OpenFileDialog(request, archive) || archive.empty()) {
        reject();
        return;
    }
    // Each archive kind has one fixed unpack folder, so an earlier unpack is overwritten.
    SourceFolder = JoinPath(platform::ProgramFolder(), rar ? "rar_decompress" : "zip_decompress");
    // Every file of the archive lands directly in the source folder, emptied first.
    const bool unpacked = rar ? UnrarArchive(archive, SourceFolder, true, false)
                              : UnzipArchive(archive, SourceFolder, true, true);
    // A failed unpack is reported and closes the dialog without installing.
    if (!unpacked) {
        platform::Ui().Message(
            std::string(rar ? "Error decompressing rar file: " : "Error decompressing zip file: ") + archive,
            platform::MsgButtons::Ok, platform::MsgIcon::Error);
        reject();
        return;
    }
    Install();
}

void Dialog_InstallPlugin::Install() {
    const InstallResult result = InstallPluginFiles(SourceFolder);
    // A failed installation returns with the dialog still open and ExitValue false.
    if (!result.Installed) return;
    // What the installation kept of files that were not the plug-in's is named before the restart.
    if (!result.KeptApart.empty())
        platform::Ui().Message(DescribeKeptAtInstallation(result.PluginName, result.KeptApart),
                               platform::MsgButtons::Ok, platform::MsgIcon::Information);
    if (!result.LeftToOthers.empty()) {
        std::string text = "The update of the plugin " + result.PluginName +
                           " left these files as other plugins placed them:";
        for (const std::string& file : result.LeftToOthers) text += "\r\n\t" + file;
        platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }
    // This is the only place ExitValue becomes true.
    ExitValue = true;
    PluginName = result.PluginName;
    accept();
}

bool RunInstallPluginDialog(QWidget* parent, std::string& pluginName) {
    Dialog_InstallPlugin dialog(parent);
    dialog.ImpostaValori();
    // The return value of exec is ignored: a dialog closed by its close box or by reject leaves
    // ExitValue false, so the call returns false.
    dialog.exec();
    if (!dialog.ExitValue) return false;
    pluginName = dialog.PluginName;
    return true;
}

} // namespace tavrel
