#pragma once
// The one progress window of Tavrel: a small tool window with a step text and a progress bar,
// shown while the program starts up and during other long steps.
#include <QDialog>
#include <string_view>

class QLabel;
class QProgressBar;

namespace tavrel {

class Dialog_Progresso : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Progresso(QWidget* parent = nullptr);

    QLabel* Label_Info = nullptr;         // the current step text
    QProgressBar* ProgressBar1 = nullptr; // 0 to 100, set by the callers
};

// The loaded progress window, or nullptr when it is not loaded.
Dialog_Progresso* ProgressWindow();

// Shows the progress window with the step text (loading it first when needed) and lets it
// paint before the caller goes on. Nothing is shown in a command-line build.
void ShowProgress(std::string_view stepText);
// Unloads the progress window; harmless when it is not loaded.
void CloseProgress();

} // namespace tavrel
