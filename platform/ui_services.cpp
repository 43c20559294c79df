/*
 * Routes every dialog, message, clipboard call and wait of the programs through one installed
 * UiServices. When none is installed, a silent set writes messages to standard error, gives
 * default answers and cancels dialogs. SetUi swaps the process-wide pointer and returns the old
 * one, which FakeUi's constructor and destructor use to install and restore themselves.
 * SaveFileDialog wraps each implementation's ChooseSaveFile and appends the filter's extension.
 * FakeUi records each request and takes its answers from scripted queues, and it reports an answer
 * the box cannot give to a replaceable fault handler, which aborts by default.
 */
#include "platform/ui_services.h"

#include "platform/fake_ui.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace platform {
namespace {

class SilentUi : public UiServices {
  public:
    MsgResult Message(std::string_view text, MsgButtons buttons, MsgIcon, std::string_view title,
                      int defaultButton) override {
        // With nobody to click, the text goes to standard error and the box returns its default
        // button: YesNo with defaultButton 2 gives No.
        WriteUnshownMessage(text, title);
        return DefaultAnswer(buttons, defaultButton);
    }
    bool InputBox(std::string_view, std::string_view, std::string&) override { return false; }
    bool OpenFileDialog(const FileDialogRequest&, std::string&, int*) override { return false; }
    bool FolderDialog(std::string_view, std::string_view, std::string&) override { return false; }
    bool FontDialog(FontChoice&) override { return false; }
    bool ColorDialog(uint32_t&, std::string_view) override { return false; }
    // The clipboard lives only in this object, so text set here can be read back within the
    // process.
    void SetClipboardText(std::string_view text) override { clip_ = std::string(text); }
    std::string ClipboardText() override { return clip_; }
    void ClearClipboard() override { clip_.clear(); }
    void Beep() override {}
    void DoEvents() override {}
    // Nobody can stop it: the text goes where the messages go, and the wait has its limit.
    WaitEnd WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) override {
        // Asking done first means a wait that is already over prints nothing.
        if (done()) return WaitEnd::Done;
        WriteUnshownMessage(wait.text, wait.title);
        return WaitUnwatched(wait, done);
    }

  protected:
    bool ChooseSaveFile(const FileDialogRequest&, std::string&, int*) override { return false; }

  private:
    std::string clip_;
};

SilentUi& Silent() {
    // Built on first use; Ui() returns it whenever nothing is installed.
    static SilentUi silent;
    return silent;
}

UiServices*& Current() {
    static UiServices* current = nullptr;
    return current;
}

} // namespace

UiServices& Ui() {
    return Current() ? *Current() : Silent();
}

WaitEnd UiServices::WaitUnwatched(const StoppableWait& wait, const std::function<bool()>& done) {
    // The deadline is fixed once. done is asked before the clock, so a result that arrives just at
    // the limit still counts as Done, and an unattended of zero asks done once.
    const auto until = std::chrono::steady_clock::now() + wait.unattended;
    for (;;) {
        if (done()) return WaitEnd::Done;
        if (std::chrono::steady_clock::now() >= until) return WaitEnd::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string DialogStartPath(std::string_view initialFolder, std::string_view fileName) {
    // A leading slash or backslash, or a drive such as "C:", marks a full path that ignores
    // initialFolder; ("C:\data", "a.txt") joins to C:\data\a.txt before NativePath.
    const bool absolute = fileName.starts_with('/') || fileName.starts_with('\\') ||
                          (fileName.size() >= 2 && fileName[1] == ':');
    if (fileName.empty()) return NativePath(initialFolder);
    if (absolute || initialFolder.empty()) return NativePath(fileName);
    return NativePath(std::string(initialFolder) + "\\" + std::string(fileName));
}

bool UiServices::SaveFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    // The dialog works on copies, so `path` and `*filterIndex` stay unchanged on cancel, and an
    // empty chosen name gets no extension.
    std::string chosen = path;
    int used = request.filterIndex;
    if (!ChooseSaveFile(request, chosen, &used)) return false;
    path = chosen.empty() ? chosen : WithFilterExtension(chosen, request.filter, used);
    if (filterIndex) *filterIndex = used;
    return true;
}

std::string FilterExtension(std::string_view filter, int filterIndex) {
    // "Description|patterns|Description|patterns": the patterns of each filter follow its text.
    std::vector<std::string_view> parts;
    // Splits on every '|'. An empty filter still yields one part, which means zero filters and
    // gives "".
    for (size_t start = 0;;) {
        const size_t bar = filter.find('|', start);
        parts.push_back(
            filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // An odd last part without patterns is dropped by this division.
    const size_t filters = parts.size() / 2;
    if (filters == 0) return {};
    // The 1-based index becomes 0-based, and an index out of range, 0 or negative uses the first
    // filter. With "Text|*.txt;*.log|All|*.*", index 1 gives ".txt", and index 2 takes "*.*",
    // whose "*" after "*." makes it return "".
    const size_t k = filterIndex >= 1 && size_t(filterIndex) <= filters ? size_t(filterIndex) - 1 : 0;
    std::string_view pattern = parts[2 * k + 1];
    pattern = pattern.substr(0, pattern.find(';'));
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
    if (!pattern.starts_with("*.") || pattern.size() == 2 ||
        pattern.substr(2).find_first_of("*?.[]") != std::string_view::npos)
        return {};
    // Dropping the leading '*' keeps the dot: "*.bmp" gives ".bmp".
    return std::string(pattern.substr(1));
}

std::string WithFilterExtension(std::string_view path, std::string_view filter, int filterIndex) {
    const size_t nameStart = path.find_last_of("/\\");
    const std::string_view name = path.substr(nameStart == std::string_view::npos ? 0 : nameStart + 1);
    // Only the part after the last slash or backslash counts, so "dir.v2/report" still gets the
    // extension. A name that is empty or already holds a dot is returned unchanged.
    if (name.empty() || name.find('.') != std::string_view::npos) return std::string(path);
    return std::string(path) + FilterExtension(filter, filterIndex);
}

UiServices* SetUi(UiServices* services) {
    UiServices* previous = Current();
    // No ownership is taken; the caller keeps `services` alive while it is installed.
    Current() = services;
    return previous;
}

bool AgreesToLoseWork(std::string_view text, MsgIcon icon, std::string_view title) {
    // Button 2 of a Yes/No box is No, so a default answer keeps the work.
    return Ui().Message(text, MsgButtons::YesNo, icon, title, 2) == MsgResult::Yes;
}

MsgResult DefaultAnswer(MsgButtons buttons, int defaultButton) {
    // Buttons count from 1, and anything below 1 or past the box's last button falls back to the
    // first: YesNo with 3 gives Yes, and YesNoCancel with 3 gives Cancel.
    const int k = defaultButton < 1 ? 0 : defaultButton - 1;
    auto pick = [k](std::initializer_list<MsgResult> list) {
        const auto* it = list.begin();
        return static_cast<size_t>(k) < list.size() ? it[k] : it[0];
    };
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::OkCancel:
        return pick({MsgResult::Ok, MsgResult::Cancel});
    case MsgButtons::AbortRetryIgnore:
        return pick({MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore});
    case MsgButtons::YesNoCancel:
        return pick({MsgResult::Yes, MsgResult::No, MsgResult::Cancel});
    case MsgButtons::YesNo:
        return pick({MsgResult::Yes, MsgResult::No});
    case MsgButtons::RetryCancel:
        return pick({MsgResult::Retry, MsgResult::Cancel});
    }
    // Reached only for a value outside the named buttons.
    return MsgResult::Ok;
}

MsgResult CloseAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::AbortRetryIgnore:
        return MsgResult::Abort;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

const char* AnswerName(MsgResult answer) {
    switch (answer) {
    case MsgResult::Ok:
        return "OK";
    case MsgResult::Cancel:
        return "Cancel";
    case MsgResult::Abort:
        return "Abort";
    case MsgResult::Retry:
        return "Retry";
    case MsgResult::Ignore:
        return "Ignore";
    case MsgResult::Yes:
        return "Yes";
    case MsgResult::No:
        return "No";
    }
    return "?";
}

void WriteUnshownMessage(std::string_view text, std::string_view title) {
    const std::string line =
        Cp1252ToUtf8(title.empty() ? text : std::string(title) + ": " + std::string(text));
    std::fprintf(stderr, "%s\n", line.c_str());
}

// ---- FakeUi ----

namespace {

const char* ButtonsName(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return "OK";
    case MsgButtons::OkCancel:
        return "OK, Cancel";
    case MsgButtons::AbortRetryIgnore:
        return "Abort, Retry, Ignore";
    case MsgButtons::YesNoCancel:
        return "Yes, No, Cancel";
    case MsgButtons::YesNo:
        return "Yes, No";
    case MsgButtons::RetryCancel:
        return "Retry, Cancel";
    }
    return "?";
}

// True when one of the box's buttons gives `answer`; the close box gives one of them too.
bool Offers(MsgButtons buttons, MsgResult answer) {
    // DefaultAnswer falls back to the first button past the end, so YesNo yields Yes, No, Yes and
    // never Cancel.
    for (int button = 1; button <= 3; ++button) {
        if (DefaultAnswer(buttons, button) == answer) return true;
    }
    return false;
}

[[noreturn]] void AbortOnFault(const std::string& fault) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
}

FakeUi::FaultHandler& Handler() {
    // The handler is function-local so that it exists before any test replaces it; every fault
    // report goes through it.
    static FakeUi::FaultHandler handler = AbortOnFault;
    return handler;
}

} // namespace

FakeUi::FaultHandler FakeUi::SetFaultHandler(FaultHandler handler) {
    const FaultHandler previous = Handler();
    // A null handler restores the aborting default, and the previous handler is returned so the
    // caller can restore it.
    Handler() = handler ? handler : AbortOnFault;
    return previous;
}

FakeUi::FakeUi() {
    // Installs itself immediately and keeps what was there for the destructor, so fakes destroyed
    // in reverse order unwind correctly.
    previous_ = SetUi(this);
}

FakeUi::~FakeUi() {
    SetUi(previous_);
}

std::vector<std::string> FakeUi::Messages() const {
    std::vector<std::string> out;
    for (const auto& s : shown) {
        if (s.kind == "message") out.push_back(s.text);
    }
    return out;
}

bool FakeUi::ShowedMessageContaining(std::string_view part) const {
    for (const auto& s : shown) {
        if (s.kind == "message" && s.text.find(part) != std::string::npos) return true;
    }
    return false;
}

MsgResult FakeUi::Message(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title,
                          int defaultButton) {
    // Every box is recorded before it is answered, whether or not a scripted answer exists.
    shown.push_back({"message", std::string(text), buttons, icon, std::string(title)});
    if (messageAnswers.empty()) {
        // With the queue empty, everyQuestion wins when this box offers it. Otherwise
        // closeUnanswered picks the close answer over the default button, so YesNoCancel gives
        // Cancel instead of Yes.
        if (everyQuestion && Offers(buttons, *everyQuestion)) return *everyQuestion;
        return closeUnanswered ? CloseAnswer(buttons) : DefaultAnswer(buttons, defaultButton);
    }
    const MsgResult r = messageAnswers.front();
    // The scripted answer is used up even when the box cannot give it.
    messageAnswers.pop_front();
    if (Offers(buttons, r)) return r;
    Handler()(std::string("The test answers ") + AnswerName(r) + " to a box of " + ButtonsName(buttons) +
              ", which has no such button: \"" + std::string(text) + "\"");
    // Reached only when the fault handler returns; the box then behaves as if it were closed.
    return CloseAnswer(buttons);
}

WaitEnd FakeUi::WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) {
    waits.push_back(wait.text);
    // A forbidden wait is reported and stopped without asking done.
    if (waitIsFault) {
        Handler()("A wait was shown where none may be: \"" + wait.text + "\"");
        return WaitEnd::Stopped;
    }
    // Without a scripted answer the wait really runs, polling done until it is true or
    // wait.unattended passes.
    const WaitAnswer answer = waitAnswers.empty() ? WaitAnswer::LetRun : waitAnswers.front();
    if (!waitAnswers.empty()) waitAnswers.pop_front();
    if (answer == WaitAnswer::Stop) return WaitEnd::Stopped;
    return WaitUnwatched(wait, done);
}

bool FakeUi::InputBox(std::string_view prompt, std::string_view title, std::string& value) {
    shown.push_back({"input", std::string(prompt), MsgButtons::OkCancel, MsgIcon::None, std::string(title)});
    // The caller's value is recorded before any answer overwrites it; with the queue empty the
    // input is cancelled and value is kept.
    inputDefaults.push_back(value);
    if (inputAnswers.empty()) return false;
    value = inputAnswers.front();
    inputAnswers.pop_front();
    return true;
}

bool FakeUi::OpenFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    shown.push_back({"open", request.title, MsgButtons::OkCancel, MsgIcon::None, request.title});
    fileRequests.push_back(request);
    fileStartPaths.push_back(DialogStartPath(request.initialFolder, request.fileName));
    if (fileAnswers.empty()) return false;
    const std::string answer = fileAnswers.front();
    fileAnswers.pop_front();
    // An empty scripted answer stands for Cancel and is consumed like any other answer; the filter
    // index reported is always the one requested.
    if (answer.empty()) return false;
    path = answer;
    if (filterIndex) *filterIndex = request.filterIndex;
    return true;
}

bool FakeUi::ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    shown.push_back({"save", request.title, MsgButtons::OkCancel, MsgIcon::None, request.title});
    fileRequests.push_back(request);
    fileStartPaths.push_back(DialogStartPath(request.initialFolder, request.fileName));
    if (fileAnswers.empty()) return false;
    const std::string answer = fileAnswers.front();
    fileAnswers.pop_front();
    // Uses the same queue as OpenFileDialog; SaveFileDialog then adds the filter's extension to
    // the answer.
    if (answer.empty()) return false;
    path = answer;
    if (filterIndex) *filterIndex = request.filterIndex;
    return true;
}

bool FakeUi::FolderDialog(std::string_view title, std::string_view, std::string& folder) {
    shown.push_back({"folder", std::string(title), MsgButtons::OkCancel, MsgIcon::None, std::string(title)});
    if (folderAnswers.empty()) return false;
    const std::string answer = folderAnswers.front();
    folderAnswers.pop_front();
    if (answer.empty()) return false;
    folder = answer;
    return true;
}

bool FakeUi::FontDialog(FontChoice& font) {
    shown.push_back({"font", font.name, MsgButtons::OkCancel, MsgIcon::None, {}});
    if (fontAnswers.empty()) return false;
    // Unlike file and folder answers, any queued font or colour is accepted, because no empty
    // value means Cancel here.
    font = fontAnswers.front();
    fontAnswers.pop_front();
    return true;
}

bool FakeUi::ColorDialog(uint32_t& rgb, std::string_view title) {
    shown.push_back({"color", std::string(title), MsgButtons::OkCancel, MsgIcon::None, {}});
    if (colorAnswers.empty()) return false;
    rgb = colorAnswers.front();
    colorAnswers.pop_front();
    return true;
}

} // namespace platform
