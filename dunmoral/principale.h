#pragma once
#include "dunmoral/log_channel.h"
#include "dunmoral/log_lines.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSocketNotifier;

namespace dunmoral {

// Dunmoral's window: it stays on top of the others, takes the engine's records as their
// notices arrive, shows the newest lines and appends every line to dunmoral.txt. When the
// lines cannot be stored, a status line under the edit box says so once, with the reason, and
// says again when they are stored once more.
class Principale : public QMainWindow {
    Q_OBJECT
  public:
    explicit Principale(QWidget* parent = nullptr);
    ~Principale() override;

    // Start-up, once the window is shown: starts a new log in `logFolder` (native path) in
    // place of the log of the previous run, and opens the channel. False, with the reason, when
    // the channel cannot be set up; the program then ends.
    bool StartLogging(const std::string& logFolder, std::string& error);
    bool StartLogging(const std::string& logFolder, const ChannelNames& names, std::string& error);

    // One notice: the record at `offset` is read now; a notice outside the block, or whose
    // text has no end inside it, is dropped.
    void HandleNotice(uint32_t offset);
    // The line of one record: logged, and shown unless the cursor rests over the window.
    void TakeEngineRecord(int8_t indent, std::string_view text);

    // Menu commands
    void Menu_ShowRepeats_Click();
    void Menu_Exit_Click();
    void Menu_About_Click();
    void Menu_LastLog_Click();

    // Fits the edit box to the window and sets how many lines the ring keeps.
    void Form_Resize();
    // True when the mouse cursor is over the window, frame and caption included.
    bool IsCursorInWindow() const;

    const LogState& State() const { return state_; }
    const std::string& LogFilePath() const { return logFilePath_; }

    // Millisecond tick count (tests give a clock of their own).
    void SetTickSource(std::function<uint32_t()> ticks) { ticks_ = std::move(ticks); }

    QPlainTextEdit* LogEdit = nullptr;
    QLabel* Label_LogStatus = nullptr; // in the status bar, shown once there is something to say
    QAction* Menu_ShowRepeats = nullptr;
    QAction* Menu_Exit = nullptr;
    QAction* Menu_About = nullptr;
    QAction* Menu_LastLog = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnNoticesReady();
    // Appends the line to the log, starting the log first where that failed until now, and
    // says in the status line when storing stops or works again.
    void StoreLine(const std::string& line);
    void ShowLogStatus(const std::string& text, const std::string& reason);

    LogState state_;
    LogReceiver receiver_;
    QSocketNotifier* noticeNotifier_ = nullptr;
    std::string logFilePath_;
    bool logStarted_ = false; // the log of this run was started (the old one emptied)
    bool logStored_ = true;   // the last line reached the log
    std::string logFailure_;  // the reason given in the status line
    std::function<uint32_t()> ticks_;
};

} // namespace dunmoral
