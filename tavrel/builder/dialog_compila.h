#pragma once
// The build log window: a black list of white bold lines that follows the build, and the Esc
// key that ends the wait of a command-line build.
#include "tavrel/builder/build_context.h"

#include <QDialog>

#include <string>
#include <string_view>

class QListWidget;

namespace tavrel {

class Dialog_Compila : public QDialog, public BuildLogView {
    Q_OBJECT
  public:
    explicit Dialog_Compila(QWidget* parent = nullptr);
    ~Dialog_Compila() override;

    QListWidget* List_Log = nullptr;

    void AddLogLine(std::string_view text, bool replaceLast) override;
    // Esc sets EscPressed; other keys do nothing.
    void Form_KeyDown(int key);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    // Scrolls to the last line and repaints the list: once an event-loop turn, however many
    // lines came.
    void ShowLastLine();
    // Widens every line for `text` when it is the longest so far; true then.
    bool Widen(std::string_view text);
    // Lays the text that replaces the last line into the list.
    void ApplyPendingLast();
    QSize LineSize() const;
    bool showLastPending_ = false;
    // The newest text of the last line, not yet in the list: a line replaced again before the
    // list is next painted was never seen, so only the last text of an event-loop turn is laid
    // into the list.
    std::string pendingLast_;
    bool lastPending_ = false;
    bool pendingWider_ = false; // the pending text widened every line
    qsizetype widestLength_ = 0; // characters of the longest line so far
    int widestPixels_ = 0;
};

// The build log window while it is loaded, else nullptr.
Dialog_Compila* BuildWindow();

// Shows the build log window (loading it first), clears it, writes its banner and caption and
// lets it paint. Without a running application (a headless build) the log is kept in text only.
void OpenBuildWindow();

// Unloads the build log window; harmless when it is not loaded.
void CloseBuildWindow();

} // namespace tavrel
