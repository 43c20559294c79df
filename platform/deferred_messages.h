#pragma once
// Holds back the plain notices (OK-only message boxes) shown while a change to files is under
// way, so that they appear only once the change has finished or been taken back: a box never
// shows a half-done state to the user. Questions and dialogs still go through at once.
#include "platform/ui_services.h"

#include <string>
#include <vector>

namespace platform {

class DeferredMessages : public UiServices {
  public:
    // Installs itself as Ui() until Release() or its end, which show what it held back.
    DeferredMessages();
    ~DeferredMessages() override;
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;

    // Puts back the previous services and shows the notices held back, in their order.
    void Release();

    MsgResult Message(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title,
                      int defaultButton) override;
    bool InputBox(std::string_view prompt, std::string_view title, std::string& value) override {
        return previous_->InputBox(prompt, title, value);
    }
    bool OpenFileDialog(const FileDialogRequest& request, std::string& path, int* filterIndex) override {
        return previous_->OpenFileDialog(request, path, filterIndex);
    }
    bool FolderDialog(std::string_view title, std::string_view startFolder, std::string& folder) override {
        return previous_->FolderDialog(title, startFolder, folder);
    }
    bool FontDialog(FontChoice& font) override { return previous_->FontDialog(font); }
    bool ColorDialog(uint32_t& rgb, std::string_view title) override {
        return previous_->ColorDialog(rgb, title);
    }
    void SetClipboardText(std::string_view text) override { previous_->SetClipboardText(text); }
    std::string ClipboardText() override { return previous_->ClipboardText(); }
    void ClearClipboard() override { previous_->ClearClipboard(); }
    void Beep() override { previous_->Beep(); }
    void DoEvents() override { previous_->DoEvents(); }
    void WaitForEvents() override { previous_->WaitForEvents(); }
    // A wait is no notice: it shows at once, as the services before show it.
    WaitEnd WaitUntil(const StoppableWait& wait, const std::function<bool()>& done) override {
        return previous_->WaitUntil(wait, done);
    }

  protected:
    bool ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) override;

  private:
    struct Notice {
        std::string text;
        MsgIcon icon;
        std::string title;
    };
    UiServices* previous_;
    UiServices* restore_ = nullptr; // what Ui() was set to, nullptr for the silent set
    bool installed_ = true;
    std::vector<Notice> held_;
};

} // namespace platform
