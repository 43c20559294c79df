#pragma once
// The WMV encoder window: the source AVI and its scan, the target, the encoding settings with
// their forecast, and the encoding run of the encoder utility with its progress, Stop and report.
// A modeless tool window; its job (EncodingJob) is also edited by Dialog_AdvancedEncoding.
#include "tavrel/tools/media/encoder_utility.h"
#include "tavrel/tools/media/encoding_job.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavrel {

class Dialog_Encode : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_Encode(QWidget* parent = nullptr);
    ~Dialog_Encode() override;

    // The set-up: true when the window may be shown.
    bool ImpostaValori(bool encodeInWmv);

    bool CollectEncodingJob();
    void UpdatePrevisions();
    void ShowTargetInfo(const std::string& path, bool fixDuration);
    bool AskFrameSize(int32_t& width, int32_t& height);
    void FillFrameSizeList();
    void FillFrameRateList();
    // True while an encoding runs.
    bool Running() const { return running_; }

    // ---- events ----
    void Pul_Browse_Click();
    void Pul_SfogliaWmv_Click();
    void Pul_ShowAvi_Click();
    void Pul_ShowWmv_Click();
    void Pul_AddFrameSize_Click();
    void Pul_RemoveFrameSize_Click();
    void Pul_Change_Click();
    void Combo_FrameSize_Click();
    void Combo_FrameRate_Click();
    void Pul_ValoriConsigliati_Click();
    void Pul_Advanced_Click();
    void Pul_Encode_Click();
    void Pul_Stop_Click();
    void Pul_ShowLastReport_Click();
    void Pul_Help_Click();
    void Pul_Close_Click();

    // ---- state ----
    EncodingJob Job;
    EncoderRun Run;
    MovieInfo SourceInfo;
    MovieInfo TargetInfo;
    std::string LastReport;
    bool EncodingStarted = false;
    EncodingJob LastJob;
    bool EncodeInWmv = true;

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* Text_PathFilmato = nullptr;
    QPushButton* Pul_Browse = nullptr;
    QToolButton* Pul_ShowAvi = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label_SizeAvi = nullptr;
    QLabel* Label_InfoSource = nullptr;
    QGroupBox* Frame_Target = nullptr;
    QLineEdit* Text_PathWmv = nullptr;
    QPushButton* Pul_SfogliaWmv = nullptr;
    QToolButton* Pul_ShowWmv = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label_SizeWmv = nullptr;
    QLabel* Label_InfoTarget = nullptr;
    QGroupBox* Frame_Encode = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo_FrameSize = nullptr;
    QPushButton* Pul_AddFrameSize = nullptr;
    QPushButton* Pul_RemoveFrameSize = nullptr;
    QPushButton* Pul_Change = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo_BitRate = nullptr;
    QLabel* Label_Audio = nullptr;
    QComboBox* Combo_AudioSettings = nullptr;
    QLabel* Label_EncodMethod = nullptr;
    QComboBox* Combo_StepEncoding = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo_FrameRate = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label_Previsioni = nullptr;
    QPushButton* Pul_ShowLastReport = nullptr;
    QPushButton* Pul_Advanced = nullptr;
    QPushButton* Pul_ValoriConsigliati = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label_Info = nullptr;
    QPushButton* Pul_Encode = nullptr;
    QPushButton* Pul_Stop = nullptr;
    QPushButton* Pul_Help = nullptr;
    QPushButton* Pul_Close = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void ApplyCaptions();
    bool SourceChosen() const;
    void PlayMovie(const std::string& path);
    // Ends a run at once, from Stop's cycle or from closing the window: the utility's whole
    // group ends, the partial movie goes and a movie the run was to replace stays as it was.
    void EndRunNow();
    void ShowRunning(bool running);
    void BackToIdle();

    std::unique_ptr<StatusLabel> infoLabel_;
    std::unique_ptr<platform::ChildProcess> child_;
    // The name the utility writes the new movie to, beside the target, until it is complete.
    std::string partial_;
    bool running_ = false;
    bool closing_ = false;
};

} // namespace tavrel
