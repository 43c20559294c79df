// Tavrel as its program runs it, driven into the state that TAVREL_TEST_STATE names (a modal
// window, a nested one, a message box). Once that state's window is up, the file that
// TAVREL_TEST_READY names is written: the test then sends its end request. The plug-in states
// install the package of the folder that TAVREL_TEST_PACKAGE names.
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "tavrel/app/tavrel_program.h"
#include "tavrel/editors/script_tab.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/plugin_install.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tavrel/tools/level/dialog_addobject.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tavrel/tools/level/object_database.h"
#include "tests/support/hermetic_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using tavrel::Principale;

// One step: once the window of class `over` is the modal one (nullptr: none, the main window
// shown), `act` runs on it.
struct Step {
    const char* over;
    std::function<void(Principale&, QWidget*)> act;
};

struct StateRoute {
    const char* name;
    std::vector<Step> steps;
    const char* ready;               // the class of the modal window that shows the state
    const char* readyText = nullptr; // a part of its text (a message box), when given
};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void OpenObjectManager(Principale& window, QWidget*) {
    // A catalogue of one record in the program folder, where the manager looks first.
    tavrel::ObjectTable table;
    table.records.push_back({"ObjImage1.jpg", "Torch", "tut1.tr4", "Tutorial", 1, ""});
    table.count = 1;
    const std::string database = JoinPath(platform::ProgramFolder(), tavrel::kDefaultObjectDatabaseName);
    tavrel::SaveObjectDatabase(database, table);
    QDir().mkpath(QString::fromStdString(tavrel::ObjectImageFolder(database)));
    QImage(16, 16, QImage::Format_RGB32)
        .save(QString::fromStdString(
            tavrel::ObjectImagePath(tavrel::ObjectImageFolder(database), "ObjImage1.jpg")));
    // The level viewer stand-in tells who it is and waits to be ended.
    const std::string viewer = JoinPath(platform::ProgramFolder(), "trviewer");
    std::ofstream(viewer) << "#!/bin/sh\necho $$ > '" << viewer << ".pid'\nexec sleep 120\n";
    chmod(viewer.c_str(), 0755);
    tavrel::State().Settings.TrViewerPath.Set(viewer);
    qobject_cast<QAbstractButton*>(window.Control("Pul_MostraOggetti"))->click();
}

void StartCapture(Principale&, QWidget* manager) {
    static_cast<tavrel::Dialog_MostraOggetti*>(manager)->Pul_AddNewObjects_Click();
}

tavrel::PluginsTab& Plugins(Principale& window) {
    return *static_cast<tavrel::PluginsTab*>(window.TabContent("PLUGIN_TAG"));
}

// The installer's window, answered at once with the package of the test.
bool InstallTestPackage(std::string& name) {
    const tavrel::InstallResult installed = tavrel::InstallPluginFiles(Env("TAVREL_TEST_PACKAGE"));
    if (!installed.Installed) {
        std::fprintf(stderr, "the test package was not installed\n");
        std::exit(91);
    }
    name = installed.PluginName;
    return true;
}

void InstallThroughTheTab(Principale& window, QWidget*) {
    Plugins(window).ShowInstallDialog = InstallTestPackage;
    Plugins(window).Pul_PuginAggiungiNuovo_Click();
}

void UninstallThroughTheTab(Principale& window, QWidget*) {
    std::string name;
    InstallTestPackage(name);
    tavrel::State().Settings.CurrentPluginName.Set(name);
    tavrel::LoadPluginRecord(name);
    Plugins(window).Fill(); // selects it
    Plugins(window).Pul_PluginRimuovi_Click();
}

// Types at the start of the script in the editor, and leaves it unsaved.
void ChangeTheScript(Principale& window, QWidget*) {
    auto* script = static_cast<tavrel::ScriptTab*>(window.TabContent("SCRIPT_TAG"));
    script->Model().SetSelection(0, 0);
    script->Model().SetSelText("; typed, not saved\r\n");
}

const std::vector<StateRoute>& Routes() {
    static const std::vector<StateRoute> routes = {
        {"message box",
         {{nullptr,
           [](Principale&, QWidget*) {
               platform::Ui().Message("Go on?", platform::MsgButtons::YesNo, platform::MsgIcon::Question);
           }}},
         "QMessageBox"},
        {"object manager", {{nullptr, OpenObjectManager}}, "tavrel::Dialog_MostraOggetti"},
        {"object manager, its file dialog",
         {{nullptr, OpenObjectManager},
          {"tavrel::Dialog_MostraOggetti",
           [](Principale&, QWidget* manager) {
               static_cast<tavrel::Dialog_MostraOggetti*>(manager)->Pul_SfogliaDatabase_Click();
           }}},
         "QFileDialog"},
        {"capture strip",
         {{nullptr, OpenObjectManager}, {"tavrel::Dialog_MostraOggetti", StartCapture}},
         "tavrel::Dialog_AddObject"},
        {"capture strip, its record number box",
         {{nullptr, OpenObjectManager},
          {"tavrel::Dialog_MostraOggetti", StartCapture},
          {"tavrel::Dialog_AddObject",
           [](Principale&, QWidget* strip) {
               static_cast<tavrel::Dialog_AddObject*>(strip)->Label_NumeroOggetto_DblClick();
           }}},
         "QInputDialog"},
        {"old coding question",
         {{nullptr,
           [](Principale& window, QWidget*) {
               qobject_cast<QAbstractButton*>(window.Control("Pul_ConvertiText"))->click();
           }}},
         "QMessageBox",
         "[ExtraQV]"},
        {"plug-in uninstall question",
         {{nullptr, UninstallThroughTheTab}},
         "QMessageBox",
         "Uninstall the plugin"},
        {"plug-in restart question", {{nullptr, InstallThroughTheTab}}, "QMessageBox", "Restart Tavrel now?"},
        {"changed script", {{nullptr, ChangeTheScript}}, nullptr},
        {"changed script, its close question",
         {{nullptr, ChangeTheScript}, {nullptr, [](Principale& window, QWidget*) { window.close(); }}},
         "QMessageBox",
         "has been changed"},
    };
    return routes;
}

bool IsModal(const char* className, const char* text = nullptr) {
    QWidget* modal = QApplication::activeModalWidget();
    if (className == nullptr) return modal == nullptr;
    if (modal == nullptr || !modal->isVisible() || !modal->inherits(className)) return false;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    return text == nullptr || (box != nullptr && box->text().contains(QString::fromUtf8(text)));
}

void Drive(Principale& window) {
    const std::string name = Env("TAVREL_TEST_STATE");
    const StateRoute* route = nullptr;
    for (const StateRoute& r : Routes())
        if (name == r.name) route = &r;
    if (route == nullptr) {
        std::fprintf(stderr, "unknown state: %s\n", name.c_str());
        std::exit(90);
    }
    // Polled: each step runs from a timer of its own, since it may not return (a modal window).
    auto* poll = new QTimer(&window);
    auto next = std::make_shared<size_t>(0);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, next, route, &window] {
        if (!window.isVisible() && *next == 0) return; // still starting
        if (*next < route->steps.size()) {
            const Step& step = route->steps[*next];
            if (!IsModal(step.over)) return;
            ++*next;
            QWidget* over = QApplication::activeModalWidget();
            QTimer::singleShot(0, &window, [&window, &step, over] { step.act(window, over); });
            return;
        }
        if (!IsModal(route->ready, route->readyText)) return;
        poll->stop();
        std::ofstream(Env("TAVREL_TEST_READY")) << route->name;
    });
    poll->start(100);
}

} // namespace

int main(int argc, char* argv[]) {
    // Started by a test, in the home folders that the test gave it.
    testing_support::RequireTemporaryHome(testing_support::HomeMaker::StartingTest);
    return tavrel::RunTavrel(argc, argv, Drive);
}
