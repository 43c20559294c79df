#pragma once
// Every message box, question, input box, file, folder, font and colour dialog, the clipboard,
// the beep and the yield to the event loop go through this one seam. The programs install the
// Qt implementation (platform/qt/qt_ui_services.h); tests install FakeUi (fake_ui.h), which
// records what was shown and gives scripted answers, so no test ever blocks. The same seam
// serves the "-NoMsgBox" mode of the command-line build.
// Texts are Windows-1252 byte strings, as everywhere in the programs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Error, Question, Warning, Information };
enum class MsgResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct FontChoice {
    std::string name;
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int charset = 0;
};

struct FileDialogRequest {
    std::string title;
    // Filters as "Description|pattern;pattern|Description|pattern", e.g. "Text (*.txt)|*.txt".
    std::string filter;
    int filterIndex = 1; // 1-based, as the programs keep it
    std::string initialFolder;
    std::string fileName;         // proposed name
    bool mustExist = true;        // open dialogs
    bool confirmOverwrite = true; // save dialogs
};

// A wait for something outside the program that its user may stop (a save that waits for another
// program to let go of the file).
struct StoppableWait {
    std::string text;  // what is waited for, and for what
    std::string title; // "" for the program's name
    // How long the wait may last where nobody can stop it (no windows): then it stops by itself.
    std::chrono::milliseconds unattended{20000};
};
enum class WaitEnd {
    Done,     // what was waited for came
    Stopped,  // the user stopped the wait (or the program is ending)
    TimedOut, // nobody watched, and the unattended limit passed
};

class UiServices {
  public:
    virtual ~UiServices() = default;

    // A modal message; `defaultButton` is 1, 2 or 3 (the first, second, third button).
    virtual MsgResult Message(std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                              MsgIcon icon = MsgIcon::None, std::string_view title = {},
                              int defaultButton = 1) = 0;
    // False when cancelled; `value` then keeps its text.
    virtual bool InputBox(std::string_view prompt, std::string_view title, std::string& value) = 0;
    // False when cancelled. `path` receives the chosen file; `filterIndex` the filter used.
    virtual bool OpenFileDialog(const FileDialogRequest& request, std::string& path,
                                int* filterIndex = nullptr) = 0;
    // The same for a file to write. A typed name without an extension gets the one of the filter
    // used (see WithFilterExtension), whatever dialog the services show.
    bool SaveFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex = nullptr);
    virtual bool FolderDialog(std::string_view title, std::string_view startFolder, std::string& folder) = 0;
    virtual bool FontDialog(FontChoice& font) = 0;
    // Colours are RGB with red in the low byte.
    virtual bool ColorDialog(uint32_t& rgb, std::string_view title) = 0;

    virtual void SetClipboardText(std::string_view text) = 0;
    virtual std::string ClipboardText() = 0;
    virtual void ClearClipboard() = 0;
    virtual void Beep() = 0;
    // Lets pending window events run once (long work calls it between steps).
    virtual void DoEvents() = 0;
    // Sleeps until at least one window event arrives, then handles what is pending (a wait for
    // the user). Without a real event loop it only lets pending events run.
    virtual void WaitForEvents() { DoEvents(); }
    // Waits until `done` says true, asking it every few milliseconds; once it said true the wait
    // ends with Done. The window services show `wait.text` with a Stop button meanwhile, keep the
    // windows painted, and take no other input; Stop ends the wait with Stopped. Call it from the
    // window thread only. Without windows the wait runs until `done` or until
    // `wait.unattended` has passed (TimedOut). Every set of services says how it waits: one that
    // stands in for another passes the wait on to it, else the windows freeze with nothing shown.
    virtual WaitEnd WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) = 0;

  protected:
    // The wait that nobody can stop: until `done` says true, or until `wait.unattended` has passed.
    static WaitEnd WaitUnwatched(const StoppableWait& wait, const std::function<bool()>& done);
    // The save dialog itself: the name as it was chosen, and the filter used.
    virtual bool ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) = 0;
};

// Where a file dialog for `request` opens, as a native path: the proposed file in its own folder.
// A proposed name that holds a folder of its own (a full path, or a path below `initialFolder`)
// opens in that folder, whatever `initialFolder` says; a bare name opens in `initialFolder`.
std::string DialogStartPath(std::string_view initialFolder, std::string_view fileName);

// The extension (".bmp") of the first pattern of filter `filterIndex` (1-based; the first filter
// when out of range), "" when that pattern names no single extension ("*.*", "*").
std::string FilterExtension(std::string_view filter, int filterIndex);
// `path` with FilterExtension added when its file name has no "." of its own.
std::string WithFilterExtension(std::string_view path, std::string_view filter, int filterIndex);

// The services of this process. Until a program installs its own, a silent set answers:
// messages go to standard error and get their default answer, dialogs are cancelled.
UiServices& Ui();
// Installs `services` (not owned; nullptr goes back to the silent set). Returns the previous.
UiServices* SetUi(UiServices* services);

// A Yes/No question whose Yes gives up the user's work: unsaved changes, or a file the user has
// that would be replaced or deleted. No is its default, so Return, Escape and the close box keep
// the work. True only for Yes.
bool AgreesToLoseWork(std::string_view text, MsgIcon icon = MsgIcon::None, std::string_view title = {});

// The answer a message box gives when nobody can click it: its default button.
MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton);

// The answer of a box closed without a choice (its close box, Escape, the end of the program):
// the one that changes nothing. Cancel where the box has one, else No; Abort of Abort, Retry,
// Ignore (it stops, where Ignore would go on and Retry try again); Ok of an Ok-only box.
MsgResult CloseAnswer(MsgButtons buttons);

// The answer's button as the box labels it ("OK", "Cancel", "Yes", ...), for what the programs
// and tests write about an answer.
const char* AnswerName(MsgResult answer);

// A message that no box shows (no window services, or the program is ending), on standard
// error so that it is not lost.
void WriteUnshownMessage(std::string_view text, std::string_view title);

} // namespace platform
