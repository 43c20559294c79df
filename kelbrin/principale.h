#pragma once
// Kelbrin's main window: a small tool window that shows the step of the restore and its
// progress. The user operates nothing in it; Kelbrin speaks through message boxes and the
// folder and file picker. In restart mode it stays hidden.
#include "kelbrin/version_restore.h"

#include <QMainWindow>
#include <string>
#include <string_view>

class QLabel;
class QProgressBar;
class QTimer;

namespace kelbrin {

class Principale : public QMainWindow {
    Q_OBJECT
  public:
    explicit Principale(QWidget* parent = nullptr);

    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The values of this run.
    VersionRestore& Restore() { return restore_; }
    bool RestartMode() const { return restore_.RestartMode; }

    // The load with Kelbrin's command line (its one argument).
    void Form_Load(std::string_view commandLine);
    // The timer: the restart after the wait, or the restore run; either ends the run.
    void Timer1_Timer();

  signals:
    // The window has unloaded: the program ends.
    void RunEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The end of the run: the unload (log written, Tavrel started) and the end of the program.
    void EndOfRun();
    void Form_Unload();
    bool AskPath(std::string_view caption, std::string_view startFolder, bool fileMode, std::string_view mask,
                 std::string& chosen);

    VersionRestore restore_;
    bool loaded_ = false;
    bool busy_ = false; // inside the load or the timer
    bool runEnded_ = false;
    bool closingOurselves_ = false;
    bool sessionEnding_ = false; // closed by the system, not by the run
};

} // namespace kelbrin
