#pragma once
// The message box of the desktop services. It is a standard box while it fits the screen and
// shows its whole text. A text too large for the screen, or with a word wider than the box, is
// shown in a read-only text area in place of the box's label: the area wraps every line, also one
// without a blank, and scrolls, so that the box, with its frame and its buttons, stays on the
// screen. Either way it stays a QMessageBox: same buttons, answers, Escape and close box, and
// text() gives the whole text.
#include <QMessageBox>

class QLabel;
class QTextEdit;

namespace platform {

class FittingMessageBox : public QMessageBox {
  public:
    explicit FittingMessageBox(QWidget* owner) : QMessageBox(owner) {}

  protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Where the box may go: the available area of its screen, less the frame to come.
    QRect Room() const;
    // QMessageBox's own label of the text.
    QLabel* Label() const;
    // Shows the text in the text area, in the label's place; false when the box has no label.
    bool ShowTextArea();
    void FitTextArea();

    QTextEdit* area_ = nullptr;
};

} // namespace platform
