/*
 * Starts Qt, installs the desktop services, opens the main window with the rebuilt command line
 * and runs the event loop.
 */
#include "pennick/principale.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/system_info.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pennick");
    platform::InstallDesktopServices();
    pennick::Principale window(platform::RebuildCommandLine(argc, argv));
    window.show();
    return QApplication::exec();
}
