#pragma once
// The doctor's window: the project to analyse (chosen, or found by the analysis), the start of
// the one analysis that each opening allows, the report, and its save on the desktop.
//
// States: ready (only the save disabled), analysing (start, quit and save disabled; the window
// cannot be closed either, since the analysis yields to the event loop), done (quit and save
// enabled, start stays disabled).
#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Dialog_Doctor : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Doctor(QWidget* parent = nullptr);

    // User actions.
    void Pul_SfogliaPrj_Click();
    void Pul_Start_Click();
    void Pul_SalvaDesktop_Click();
    void Pul_Quit_Click();
    // Escape: refused while the analysis runs, as the close box is.
    void reject() override;

    // The report shown, as the analysis wrote it (CR LF line ends).
    const std::string& Report() const { return report_; }
    bool Analysing() const { return analysing_; }

    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label_NomePrj = nullptr;
    QPushButton* Pul_SfogliaPrj = nullptr;
    QPlainTextEdit* Text_Responso = nullptr;
    QPushButton* Pul_SalvaDesktop = nullptr;
    QPushButton* Pul_Start = nullptr;
    QPushButton* Pul_Quit = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void Form_Load();
    void ShowStatus(std::string_view text);

    std::string report_;
    bool analysing_ = false;
};

} // namespace tavrel
