#include "tavrel/app/tavrel_program.h"

#include "platform/heap_pages.h"
#include "platform/qt/qt_ui_services.h"
#include "platform/system_info.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"

#include <QApplication>
#include <QTimer>

namespace tavrel {

int RunTavrel(int argc, char* argv[], const std::function<void(Principale&)>& started) {
    platform::PreferLargeHeapPages();
    platform::CatchEndRequests();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tavrel");
    // The main window's unload handler ends the program, also while the window is hidden (a
    // command-line build, the fatal start-up paths).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::InstallDesktopServices();
    State().CommandLine = platform::RebuildCommandLine(argc, argv);

    Principale window;
    InstallTavrelParts(window);
    platform::SetEndRequestHandler([&window] { window.RequestEnd(); });
    // Once the unload handler ran nothing may keep the program: every event loop ends, also
    // those of modal windows and message boxes still open (a window that refused to close).
    QObject::connect(
        &window, &Principale::ProgramEnded, &app, [] { QApplication::exit(0); }, Qt::QueuedConnection);
    if (started) started(window);
    QTimer::singleShot(0, &window, [&window] { window.Form_Load(); });
    QApplication::exec();
    // 0 when a command-line build completed (or after a normal run); see ExitStatus.
    return State().Options.ExitCode;
}

} // namespace tavrel
