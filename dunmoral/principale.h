#pragma once
#include "dunmoral/log_channel.h"
#include "dunmoral/log_lines.h"

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QAction;
class QPlainTextEdit;
class QSocketNotifier;

namespace dunmoral {

// Dunmoral's window: it stays on top of the others, takes the engine's records as their
// notices arrive, shows the newest lines and appends every line to dunmoral.txt.
class Principale : public QMainWindow {
    Q_OBJECT
  public:
    explicit Principale(QWidget* parent = nullptr);
    ~Principale() override;

    // Start-up, once the window is shown: deletes the log of the previous run in `logFolder`
    // (native path) and opens the channel. False, with the reason, when the channel cannot be
    // set up; the program then ends.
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
    QAction* Menu_ShowRepeats = nullptr;
    QAction* Menu_Exit = nullptr;
    QAction* Menu_About = nullptr;
    QAction* Menu_LastLog = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnNoticesReady();

    LogState state_;
    LogReceiver receiver_;
    QSocketNotifier* noticeNotifier_ = nullptr;
    std::string logFilePath_;
    std::function<uint32_t()> ticks_;
};

} // namespace dunmoral
