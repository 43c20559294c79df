/*
 * Starts the Qt application, installs the desktop services, then shows the main window and runs
 * the event loop.
 */
#include "platform/qt/qt_ui_services.h"
#include "sorvane/principale.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvane");
    platform::InstallDesktopServices();
    sorvane::Principale window;
    window.show();
    return QApplication::exec();
}
