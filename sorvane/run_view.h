#pragma once
// What a conversion shows while it runs: the status line and the progress bar. The window
// implements it; runs without a window use the silent one.
#include <string_view>

namespace sorvane {

class RunView {
  public:
    virtual ~RunView() = default;
    // Puts the text into the status line and repaints it at once.
    virtual void ShowInfo(std::string_view text) = 0;
    // 0 to 100.
    virtual void ShowProgress(int percent) = 0;
};

class SilentRunView : public RunView {
  public:
    void ShowInfo(std::string_view) override {}
    void ShowProgress(int) override {}
};

} // namespace sorvane
