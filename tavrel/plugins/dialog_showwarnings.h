#pragma once
// The notices window: browses, searches and saves the notices kept from the update checks.
// The opener calls ImpostaValori with the index shown first and shows the window modal.
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tavrel {

class Dialog_ShowWarnings : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ShowWarnings(QWidget* parent = nullptr);

    void ImpostaValori(int32_t indiceSel);
    int32_t IndiceSel() const { return indiceSel_; }

    // User actions.
    void Pul_Inizio_Click();
    void Pul_Prima_Click();
    void Pul_Dopo_Click();
    void Pul_Fine_Click();
    void Pul_Find_Click();
    void Pul_CercaDopo_Click();
    void Pul_CercaPrima_Click();
    void Pul_Save_Click();
    void Pul_Chiudi_Click();

    QPlainTextEdit* Text_Warning = nullptr;
    QLabel* Label_NomeData = nullptr;
    QLabel* Label_Date = nullptr;
    QLabel* Label_SelNow = nullptr;
    QPushButton* Pul_Inizio = nullptr;
    QPushButton* Pul_Prima = nullptr;
    QPushButton* Pul_Dopo = nullptr;
    QPushButton* Pul_Fine = nullptr;
    QLineEdit* Text_Find = nullptr;
    QPushButton* Pul_Find = nullptr;
    QPushButton* Pul_CercaPrima = nullptr;
    QPushButton* Pul_CercaDopo = nullptr;
    QPushButton* Pul_Save = nullptr;
    QPushButton* Pul_Chiudi = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Show(int32_t index);
    // The first notice from `from` stepping by `step` whose text holds the search text.
    void Search(int32_t from, int32_t step);

    int32_t indiceSel_ = 0;
};

// The name proposed for saving a notice: "Warning_" + its date + ".txt", with the characters a
// file name cannot hold replaced by "_".
std::string WarningFileName(std::string_view date);

// Pul_ShowWarnings of the Updates tab: the window on the first notice, or UI text 655 when no
// notice is kept.
void ShowOldNotices(QWidget* parent);

} // namespace tavrel
