#include "platform/deferred_messages.h"

namespace platform {

DeferredMessages::DeferredMessages() : previous_(&Ui()) {
    restore_ = SetUi(this);
}

DeferredMessages::~DeferredMessages() {
    Release();
}

void DeferredMessages::Release() {
    if (!installed_) return;
    installed_ = false;
    // Only the services installed before come back: another set installed meanwhile stays.
    if (&Ui() == this) SetUi(restore_);
    std::vector<Notice> held;
    held.swap(held_);
    for (const Notice& notice : held)
        previous_->Message(notice.text, MsgButtons::Ok, notice.icon, notice.title, 1);
}

MsgResult DeferredMessages::Message(std::string_view text, MsgButtons buttons, MsgIcon icon,
                                    std::string_view title, int defaultButton) {
    if (buttons != MsgButtons::Ok) return previous_->Message(text, buttons, icon, title, defaultButton);
    held_.push_back({std::string(text), icon, std::string(title)});
    return MsgResult::Ok;
}

bool DeferredMessages::ChooseSaveFile(const FileDialogRequest& request, std::string& path, int* filterIndex) {
    // The save dialog of the services installed before, with their own handling of the extension.
    return previous_->SaveFileDialog(request, path, filterIndex);
}

} // namespace platform
