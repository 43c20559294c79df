#pragma once
// The advanced options of a WMV encoding: title, image quality, key-frame distance, codec,
// buffering time, preprocessing filter, further utility options and a time interval. A modal
// dialog over the encoder window's job, which it changes only when the user confirms.
#include "tavrel/tools/media/encoding_job.h"

#include <QDialog>
#include <array>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrel {

class Dialog_AdvancedEncoding : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_AdvancedEncoding(EncodingJob& job, QWidget* parent = nullptr);

    void ImpostaValori();
    bool ExitValue() const { return exitValue_; }
    bool ValidateAdvancedOptions();

    // ---- events ----
    void Pul_Ok_Click();
    void Pul_Cancel_Click();
    void Pul_Help_Click();
    void Check_AttivaIntervallo_Click();

    // ---- controls ----
    QLabel* Label2 = nullptr;
    QLineEdit* Text_NomeFilmato = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo_ImageQuality = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Combo_KeyFrame = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* Combo_CodecVersione = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text_Buffering = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* Combo_Filtro = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Text_ExtraOpzioni = nullptr;
    QCheckBox* Check_AttivaIntervallo = nullptr;
    QLineEdit* Text_StartMs = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* Text_EndMs = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* Pul_Ok = nullptr;
    QPushButton* Pul_Cancel = nullptr;
    QPushButton* Pul_Help = nullptr;

  private:
    void BuildControls();
    void ApplyCaptions();

    EncodingJob& job_;
    bool exitValue_ = false;
};

// The preprocessing filters by number, as the list shows them.
const std::array<std::string_view, 6>& PreprocessingFilterNames();

} // namespace tavrel
