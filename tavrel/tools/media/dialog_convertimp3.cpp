/*
 * Shows the progress of an audio conversion that a ConversionRun performs, and closes itself when
 * the run ends. The constructor builds a status line, a per-file bar, an overall bar and Stop,
 * then starts a repeating 1.5 s timer. ImpostaValori hands the file list, target folder and type
 * to the run. The first timer tick then builds a ConversionRunView of callbacks that write the
 * label and bars and read StopPressed, runs the whole conversion inside that tick, copies
 * ExitValue and MexErrore, and calls Unload. Close requests and Escape are refused until Unload
 * sets unloading_.
 */
#include "tavrel/tools/media/dialog_convertimp3.h"

#include "platform/qt/qt_text.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/ui_font.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrel {

Dialog_ConvertiMp3::Dialog_ConvertiMp3(AudioConverters& tools, WavConverterFunction converter,
                                       QWidget* parent)
    : QDialog(parent), run_(tools, std::move(converter)) {
    setObjectName("Dialog_ConvertiMp3");
    // A fixed window without a close box: the run closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(" Audio conversion in progress");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    Label_Info = WithObjectName(new QLabel(this), "Label_Info");
    Label_Info->setFrameShape(QFrame::Box);
    Label_Info->setMargin(4);
    Label_Info->setMinimumWidth(560);
    Label_Info->setMinimumHeight(36);
    Label_Info->setWordWrap(true);
    Label_Info->setStyleSheet("QLabel { color: #00e000; background-color: #004000; }");
    ProgressBar_Singolo = WithObjectName(new QProgressBar(this), "ProgressBar_Singolo");
    ProgrBar_Tutti1 = WithObjectName(new QProgressBar(this), "ProgrBar_Tutti1");
    for (QProgressBar* bar : {ProgressBar_Singolo, ProgrBar_Tutti1}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    Pul_Stop = WithObjectName(new QPushButton("Stop", this), "Pul_Stop");
    layout->addWidget(Label_Info);
    layout->addWidget(ProgressBar_Singolo);
    layout->addWidget(ProgrBar_Tutti1);
    layout->addWidget(Pul_Stop, 0, Qt::AlignHCenter);
    connect(Pul_Stop, &QPushButton::clicked, this, &Dialog_ConvertiMp3::Pul_Stop_Click);

    ApplyUiFont(this);
    // The size is fixed only after ApplyUiFont, so the hint already reflects the font that is
    // applied.
    setFixedSize(sizeHint());
    CentreOnScreen(this);

    // The run starts at the first tick, once the window is on the screen.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The timer repeats, but only its first tick acts: Timer1_Timer clears StartPending before the
    // run starts, so any later tick returns at once.
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, &Dialog_ConvertiMp3::Timer1_Timer);
    Timer1->start();
}

void Dialog_ConvertiMp3::ImpostaValori(const std::vector<std::string>& vetNomi, int32_t nNomi,
                                       const std::string& dirDestinazione, int32_t tipoAudio) {
    run_.ImpostaValori(vetNomi, nNomi, dirDestinazione, tipoAudio);
    // Clears a Stop left over from an earlier set-up, so the new run does not begin already
    // stopped.
    StopPressed = false;
    Label_Info->setText("Preparing to convert...");
}

void Dialog_ConvertiMp3::Timer1_Timer() {
    // The run happens inside this tick, so a tick that arrives while it is working finds
    // StartPending false and returns instead of starting a second run.
    if (!StartPending) return;
    StartPending = false;
    StopPressed = false;
    ConversionRunView view;
    view.SetStatus = [this](const std::string& text) {
        Label_Info->setText(platform::ToQString(text));
        // repaint paints at once; the event loop is busy inside RunConversion and would not
        // otherwise show the new text.
        Label_Info->repaint();
    };
    view.SetOverall = [this](int32_t total, int32_t done) { SetProgressBar(ProgrBar_Tutti1, total, done); };
    // The per-file tool writes to the same status line as the run.
    view.Tool.SetStatus = view.SetStatus;
    view.Tool.SetProgress = [this](int value) { ProgressBar_Singolo->setValue(value); };
    // The run learns of Stop only by calling this, which reads the flag that Pul_Stop_Click sets.
    view.StopPressed = [this] { return StopPressed; };
    run_.RunConversion(view);
    // The results are copied before Unload so that the opener can read them from the window once
    // exec returns.
    ExitValue = run_.ExitValue;
    MexErrore = run_.MexErrore;
    Unload();
}

void Dialog_ConvertiMp3::Pul_Stop_Click() {
    StopPressed = true;
}

void Dialog_ConvertiMp3::Unload() {
    // Set before done() so that closeEvent and reject, which refuse while it is false, let the
    // close through.
    unloading_ = true;
    Timer1->stop();
    // The dialog result is Accepted whether or not the conversion succeeded; the outcome is
    // reported only through ExitValue and MexErrore.
    done(QDialog::Accepted);
    hide();
}

void Dialog_ConvertiMp3::closeEvent(QCloseEvent* event) {
    // Without unloading_ the close box and Alt+F4 are ignored, so only Unload can close the window
    // while a run is pending or active.
    if (unloading_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Escape closes nothing while the run works.
void Dialog_ConvertiMp3::reject() {
    if (unloading_) QDialog::reject();
}

} // namespace tavrel
