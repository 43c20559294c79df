#pragma once
// The run window of the audio converter: set up with the files, the target folder and the
// target layout, it starts the run by itself at its timer's first tick, shows the status line
// and two bars, serves Stop between files and closes itself when the run ends.
#include "tavrel/tools/media/conversion_run.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavrel {

class Dialog_ConvertiMp3 : public QDialog {
    Q_OBJECT
  public:
    Dialog_ConvertiMp3(AudioConverters& tools, WavConverterFunction converter, QWidget* parent = nullptr);

    void ImpostaValori(const std::vector<std::string>& vetNomi, int32_t nNomi,
                       const std::string& dirDestinazione, int32_t tipoAudio);

    // Read by the opener after the window has closed.
    bool ExitValue = false;
    std::string MexErrore;

    // ---- events ----
    void Timer1_Timer();
    void Pul_Stop_Click();

    // ---- controls ----
    QLabel* Label_Info = nullptr;
    QProgressBar* ProgressBar_Singolo = nullptr;
    QProgressBar* ProgrBar_Tutti1 = nullptr;
    QPushButton* Pul_Stop = nullptr;
    QTimer* Timer1 = nullptr;

    const ConversionRun& Run() const { return run_; }
    ConversionRun& Run() { return run_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void Unload();

    ConversionRun run_;
    bool StartPending = true;
    bool StopPressed = false;
    bool unloading_ = false;
};

} // namespace tavrel
