#pragma once
// The real UiServices: Qt dialogs, the system clipboard and the event loop.
#include "platform/ui_services.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class QtUi : public UiServices {
  public:
    MsgResult Message(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title,
                      int defaultButton) override;
    bool InputBox(std::string_view prompt, std::string_view title, std::string& value) override;
    bool OpenFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) override;
    bool FolderDialog(std::string_view title, std::string_view startFolder, std::string& folder) override;
    bool FontDialog(FontChoice& font) override;
    bool ColorDialog(uint32_t& rgb, std::string_view title) override;
    void SetClipboardText(std::string_view text) override;
    std::string ClipboardText() override;
    void ClearClipboard() override;
    void Beep() override;
    void DoEvents() override;
    void WaitForEvents() override;
    // A box that names what is waited for, with a busy bar and a Stop button (Escape and the close
    // box stop too). It takes the input of the program's windows while it lasts; they stay painted.
    WaitEnd WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) override;

  protected:
    bool ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) override;
};

// Turns a filter of the programs ("Text (*.txt)|*.txt|All|*.*") into Qt's form.
QString ToQtFilter(std::string_view filter, QStringList* each = nullptr);

// Installs QtUi as the process's UiServices and the event loop as its ExitWatcher, and makes
// SIGTERM and SIGINT close every window through the normal close path (so a program ends as if
// its user had closed it). From the end request on (end_request.h) every message box, open or
// still to come, gives its close answer (CloseAnswer), every dialog is cancelled and nothing is
// started.
void InstallDesktopServices();

// Called first thing in main: an end request (SIGTERM, SIGINT) that comes before
// InstallDesktopServices is kept and handled by it, instead of killing the program half-started.
void CatchEndRequests();

// A program whose end must run its own routine (saving what it keeps) names it here: on an end
// request `end` runs once the windows were asked to close. Without a handler every window is
// asked to close (again, while one refuses) and the program quits when none is left open.
void SetEndRequestHandler(std::function<void()> end);

} // namespace platform
