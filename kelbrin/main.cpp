#include "kelbrin/principale.h"
#include "platform/paths.h"
#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelbrin");
    platform::InstallDesktopServices();

    // Tavrel hands over one argument: "#RESTART#" or the snapshot folder to restore. Anything
    // else is a wrong command line.
    const std::string commandLine = argc == 2 ? platform::ProgramPath(argv[1]) : std::string();

    kelbrin::Principale window;
    QObject::connect(&window, &kelbrin::Principale::RunEnded, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // The window is there for the messages of the load; restart mode never shows it.
    if (!kelbrin::IsRestartCommand(commandLine)) window.show();
    QTimer::singleShot(0, &window, [&window, commandLine] { window.Form_Load(commandLine); });
    return QApplication::exec();
}
