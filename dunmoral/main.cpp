#include "dunmoral/principale.h"
#include "platform/qt/qt_ui_services.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dunmoral");
    platform::InstallDesktopServices();
    dunmoral::Principale window;
    window.show();
    return QApplication::exec();
}
