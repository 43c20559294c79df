#pragma once
// A scripted UiServices for tests: it records every message and dialog and answers from queues
// the test fills. An empty queue gives the default answer (messages) or a cancel (dialogs).
// A scripted answer that the box has no button for is the script's fault: no user can give it.
#include "platform/ui_services.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FakeUi : public UiServices {
  public:
    struct Shown {
        std::string kind; // "message", "input", "open", "save", "folder", "font", "color"
        std::string text; // the message text, prompt or dialog title
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        std::string title;
    };

    // Installs itself as Ui() for its lifetime and puts back the previous services after.
    FakeUi();
    ~FakeUi() override;
    FakeUi(const FakeUi&) = delete;
    FakeUi& operator=(const FakeUi&) = delete;

    std::vector<Shown> shown;
    std::deque<MsgResult> messageAnswers;
    std::deque<std::string> inputAnswers;        // each answer given by an InputBox, OK pressed
    std::vector<std::string> inputDefaults;      // the text each InputBox offered, in order
    std::deque<std::string> fileAnswers;         // open and save dialogs; "" stands for Cancel
    std::vector<FileDialogRequest> fileRequests; // every open and save dialog's request, in order
    std::vector<std::string> fileStartPaths;     // where each of them opens (DialogStartPath)
    std::deque<std::string> folderAnswers;       // "" stands for Cancel
    std::deque<FontChoice> fontAnswers;
    std::deque<uint32_t> colorAnswers;
    std::string clipboard;
    // An unanswered message gets the answer of its close box (Escape, the title bar) instead of
    // its default button.
    bool closeUnanswered = false;
    // When set, an unanswered message whose box offers this answer gets it: a user who answers
    // every question so. Boxes without it (notices with only OK) get their default.
    std::optional<MsgResult> everyQuestion;
    int beeps = 0;
    int doEventsCalls = 0;
    // The text of every stoppable wait shown, in order.
    std::vector<std::string> waits;
    // What the user does at each stoppable wait, in order: Stop presses Stop as soon as it shows;
    // LetRun waits for it to end. Without an answer left the wait is let run, and ends as one that
    // nobody watches: when what it waits for comes, or after its unattended limit.
    enum class WaitAnswer { Stop, LetRun };
    std::deque<WaitAnswer> waitAnswers;
    // For a test of what must come without a wait: a stoppable wait then goes to the fault handler
    // (which fails the test) and ends as stopped.
    bool waitIsFault = false;

    // The texts of the messages shown, in order.
    std::vector<std::string> Messages() const;
    bool ShowedMessageContaining(std::string_view part) const;

    // Gives the next scripted answer. One that the box does not offer goes to the fault handler
    // and the box gives its close answer instead.
    MsgResult Message(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title,
                      int defaultButton) override;

    // Where a scripted answer that the box does not offer is reported, with a text that names
    // both. The test mains make it a failure of the running test; by default, as in the fuzz
    // targets, it is written to standard error and the process aborts. Returns the previous.
    using FaultHandler = void (*)(const std::string& fault);
    static FaultHandler SetFaultHandler(FaultHandler handler);
    bool InputBox(std::string_view prompt, std::string_view title, std::string& value) override;
    bool OpenFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) override;
    bool FolderDialog(std::string_view title, std::string_view startFolder, std::string& folder) override;
    bool FontDialog(FontChoice& font) override;
    bool ColorDialog(uint32_t& rgb, std::string_view title) override;
    void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }
    std::string ClipboardText() override { return clipboard; }
    void ClearClipboard() override { clipboard.clear(); }
    void Beep() override { ++beeps; }
    void DoEvents() override { ++doEventsCalls; }
    WaitEnd WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) override;

  protected:
    // Save answers are given as the user would type them; the services add the extension.
    bool ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) override;

  private:
    UiServices* previous_ = nullptr;
};

} // namespace platform
