/*
 * Restarts Tavrel by handing off to the Kelbrin program. RestartTavrel first asks the main window
 * whether the program may end. RestartThroughKelbrin then saves the settings, starts Kelbrin with
 * the restart argument and arms the window's close timer. Any failure along the way leaves Tavrel
 * running and returns false.
 */
#include "tavrel/frame/kelbrin_restart.h"

#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/program_settings.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <QTimer>
#include <string_view>
#include <vector>

namespace tavrel {

namespace {

constexpr std::string_view kRestartArgument = "#RESTART#";
constexpr std::string_view kKelbrinProgramName = "kelbrin";

} // namespace

std::string KelbrinPath() {
    return JoinPath(platform::ProgramFolder(), kKelbrinProgramName);
}

void ReportMissingKelbrin() {
    platform::Ui().Message(
        "INTERNAL ERROR: I cann't find the utilty Kelbrin.exe\r\nYou should install the Zarnak "
        "FULL INSTALLER to be sure to have all files correctly installed",
        platform::MsgButtons::Ok);
}

bool RestartThroughKelbrin(QTimer& closeTimer) {
    const std::string kelbrin = KelbrinPath();
    if (!FileExists(kelbrin)) {
        ReportMissingKelbrin();
        return false;
    }
    // The restarted Tavrel reads the settings as they are now.
    std::string error;
    // A failed write is logged only when it brings an error text; the restart goes on either way.
    if (!WriteProgramSettings(State().Settings, SettingsFilePath(), nullptr, &error) && !error.empty())
        WriteProgramLog(error);
    if (!OpenWithShell(kelbrin, std::vector<std::string>{std::string(kRestartArgument)}, false,
                       platform::ProgramFolder())) {
        platform::Ui().Message("ERROR: cann't start " + kelbrin, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return false;
    }
    // The timer starts only after Kelbrin is running, so Tavrel is not closed while no restart is
    // under way.
    closeTimer.start();
    return true;
}

bool RestartTavrel(Principale& window, std::string& why) {
    if (!window.MayEndProgram(ProgramEnd::Restart, why)) return false;
    // A missing or failed Kelbrin has already been shown to the user; `why` gets a short reason
    // for the caller's own message.
    if (RestartThroughKelbrin(*window.Timer_ChiudiProgramma)) return true;
    why = "Kelbrin could not be started";
    return false;
}

} // namespace tavrel
