#include "tavrel/frame/frame_message.h"

#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <string>

namespace tavrel {

namespace {
constexpr std::string_view kApplicationTitle = "Tavrel";
}

bool MessageBoxesSuppressed() {
    return State().Options.NoMsgBox;
}

void ShowFrameMessage(std::string_view text, platform::MsgIcon icon) {
    if (MessageBoxesSuppressed()) {
        WriteProgramLog(text);
        return;
    }
    platform::Ui().Message(text, platform::MsgButtons::Ok, icon, kApplicationTitle);
}

platform::MsgResult AskFrameQuestion(std::string_view text, platform::MsgButtons buttons,
                                     platform::MsgIcon icon, platform::MsgResult whenSuppressed) {
    if (MessageBoxesSuppressed()) {
        WriteProgramLog(std::string(text) + "\r\n(no message box in this run: answered " +
                        (whenSuppressed == platform::MsgResult::Yes ? "Yes" : "No") + ")");
        return whenSuppressed;
    }
    return platform::Ui().Message(text, buttons, icon, kApplicationTitle);
}

} // namespace tavrel
