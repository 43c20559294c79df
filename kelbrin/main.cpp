#include "kelbrin/principale.h"
#include "platform/qt/qt_ui_services.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kelbrin");
    platform::InstallDesktopServices();
    kelbrin::Principale window;
    window.show();
    return QApplication::exec();
}
