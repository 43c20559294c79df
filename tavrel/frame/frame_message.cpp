/*
 * Routes the frame's messages and questions either to a real box through platform::Ui() or, while
 * the NoMsgBox option is set, to ReportUnattended with a preset answer. SuppressAllMessageBoxes
 * goes further by installing LoggedMessagesUi as the process-wide UI. That UI logs each message
 * and returns its default answer, cancels every dialog, and passes clipboard and event calls on to
 * the UI it replaced.
 */
#include "tavrel/frame/frame_message.h"

#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

#include <string>

namespace tavrel {

namespace {
constexpr std::string_view kApplicationTitle = "Tavrel";

class LoggedMessagesUi : public platform::UiServices {
  public:
    explicit LoggedMessagesUi(platform::UiServices& previous) : previous_(previous) {}

    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon,
                                std::string_view, int defaultButton) override {
        // The text is reported, not shown, and the answer comes from platform::DefaultAnswer for
        // the buttons and default index the caller passed, so the caller carries on without a
        // click.
        ReportUnattended(text);
        return platform::DefaultAnswer(buttons, defaultButton);
    }
    bool InputBox(std::string_view prompt, std::string_view, std::string&) override {
        WriteProgramLog(std::string(prompt) + "\r\n(no input box in this run: cancelled)");
        return false;
    }
    bool OpenFileDialog(const platform::FileDialogRequest&, std::string&, int*) override { return false; }
    bool FolderDialog(std::string_view, std::string_view, std::string&) override { return false; }
    bool FontDialog(platform::FontChoice&) override { return false; }
    bool ColorDialog(uint32_t&, std::string_view) override { return false; }
    void SetClipboardText(std::string_view text) override { previous_.SetClipboardText(text); }
    std::string ClipboardText() override { return previous_.ClipboardText(); }
    void ClearClipboard() override { previous_.ClearClipboard(); }
    void Beep() override {}
    void DoEvents() override { previous_.DoEvents(); }
    void WaitForEvents() override { previous_.WaitForEvents(); }
    // No box in this run: the wait is logged and ends by itself at its limit, as where no window is.
    platform::WaitEnd WaitUntil(const platform::StoppableWait& wait,
                                const std::function<bool()>& done) override {
        // A wait whose condition already holds returns at once and leaves no log entry.
        if (done()) return platform::WaitEnd::Done;
        ReportUnattended(wait.text);
        return WaitUnwatched(wait, done);
    }

  protected:
    bool ChooseSaveFile(const platform::FileDialogRequest&, std::string&, int*) override { return false; }

  private:
    platform::UiServices& previous_;
};
} // namespace

bool MessageBoxesSuppressed() {
    return State().Options.NoMsgBox;
}

void ShowFrameMessage(std::string_view text, platform::MsgIcon icon) {
    if (MessageBoxesSuppressed()) {
        ReportUnattended(text);
        return;
    }
    // The title is always kApplicationTitle; only the text and the icon come from the caller.
    platform::Ui().Message(text, platform::MsgButtons::Ok, icon, kApplicationTitle);
}

platform::MsgResult AskFrameQuestion(std::string_view text, platform::MsgButtons buttons,
                                     platform::MsgIcon icon, platform::MsgResult whenSuppressed,
                                     int defaultButton) {
    if (MessageBoxesSuppressed()) {
        // The log line names the preset answer: "Yes" for MsgResult::Yes and "No" for any other
        // result.
        ReportUnattended(std::string(text) + "\r\n(no message box in this run: answered " +
                         (whenSuppressed == platform::MsgResult::Yes ? "Yes" : "No") + ")");
        return whenSuppressed;
    }
    return platform::Ui().Message(text, buttons, icon, kApplicationTitle, defaultButton);
}

void SuppressAllMessageBoxes() {
    // Lives to the end of the process: a command-line build ends the program.
    static LoggedMessagesUi* logged = nullptr;
    // Later calls return here, so the UI is wrapped only once and previous_ never refers to
    // another LoggedMessagesUi.
    if (logged) return;
    // The wrapper keeps a reference to the UI in place at this moment and forwards clipboard and
    // event calls to it.
    logged = new LoggedMessagesUi(platform::Ui());
    platform::SetUi(logged);
}

} // namespace tavrel
