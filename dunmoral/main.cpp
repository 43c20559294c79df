#include "dunmoral/principale.h"
#include "platform/qt/qt_ui_services.h"

#include <QApplication>
#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dunmoral");
    platform::InstallDesktopServices();
    dunmoral::Principale window;
    window.show();

    // The log goes into the folder the program was started in.
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (ec) folder = ".";
    std::string error;
    if (!window.StartLogging(folder, error)) {
        // Without its channel the window has nothing to show: it ends quietly, as designed.
        std::fprintf(stderr, "dunmoral: %s\n", error.c_str());
        return 0;
    }
    return QApplication::exec();
}
