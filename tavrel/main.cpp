#include "platform/heap_pages.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/system_info.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    platform::PreferLargeHeapPages();
    platform::CatchEndRequests();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tavrel");
    // The main window's unload handler ends the program, also while the window is hidden (a
    // command-line build, the fatal start-up paths).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallDesktopServices();
    tavrel::State().CommandLine = platform::RebuildCommandLine(argc, argv);

    tavrel::Principale window;
    tavrel::InstallTavrelParts(window);
    platform::SetEndRequestHandler([&window] { window.RequestEnd(); });
    QObject::connect(&window, &tavrel::Principale::ProgramEnded, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(0, &window, [&window] { window.Form_Load(); });
    QApplication::exec();
    // 0 when a command-line build completed (or after a normal run); see ExitStatus.
    return tavrel::State().Options.ExitCode;
}
