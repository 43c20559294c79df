#pragma once
// The small modal picker of the animation watcher's command search: one drop-down list of
// values, OK and Cancel. The opener calls ImpostaValori, shows it modal and reads ExitValue,
// ValoreNumerico and ValoreTesto.
#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavrel {

class Dialog_Select : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Select(QWidget* parent = nullptr);

    bool ExitValue = false;
    int32_t ValoreNumerico = 0;
    std::string ValoreTesto;

    // Kind 1: the animation commands; any other kind leaves the list empty.
    void ImpostaValori(int tipoValore);
    void Pul_Ok_Click();
    void Pul_Cancel_Click();

    QLabel* Label_NomeValore = nullptr;
    QComboBox* Combo_Valori = nullptr;
    QPushButton* Pul_Ok = nullptr;
    QPushButton* Pul_Cancel = nullptr;
};

} // namespace tavrel
