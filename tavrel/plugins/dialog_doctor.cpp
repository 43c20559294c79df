/*
 * A modal window that runs the doctor's analysis of a project and shows its report. The
 * constructor builds the controls, then captions them, then fixes the size. Start hands
 * RunDoctorAnalysis a DoctorView whose two callbacks drive the status label and the progress bar,
 * and keeps the result in report_ with its CR LF line ends. While analysing_ is set, Quit, Escape
 * and the close box are all refused, because the analysis lets the event loop run. Save writes
 * report_ unchanged to the desktop, and its button is enabled only once an analysis has finished.
 */
#include "tavrel/plugins/dialog_doctor.h"

#include "platform/atomic_file.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/doctor_report.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// The report is a table of fixed-width columns.
QFont ReportFont() {
    // Courier New with the TypeWriter hint, so Qt falls back to another fixed-pitch font where
    // Courier New is missing.
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(8.25);
    fixed.setBold(true);
    return fixed;
}

} // namespace

// BuildControls must come before Form_Load, which sets texts on the widgets it creates;
// setFixedSize(sizeHint()) comes last so that the size fits the captions.
Dialog_Doctor::Dialog_Doctor(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Doctor");
    // A fixed tool window without minimise and maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("  QV Doctor");
    setModal(true);
    BuildControls();
    Form_Load();
    setFixedSize(sizeHint());
}

void Dialog_Doctor::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    Label_Info = WithObjectName(new QLabel(this), "Label_Info");
    Label_Info->setFrameShape(QFrame::Panel);
    Label_Info->setFrameShadow(QFrame::Sunken);
    Label_Info->setMinimumHeight(22);
    ProgressBar1 = WithObjectName(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(14);
    layout->addWidget(Label_Info);
    layout->addWidget(ProgressBar1);

    auto* project = new QHBoxLayout;
    Label1 = WithObjectName(new QLabel(this), "Label1");
    Label_NomePrj = WithObjectName(new QLabel(this), "Label_NomePrj");
    Label_NomePrj->setFrameShape(QFrame::Panel);
    Label_NomePrj->setFrameShadow(QFrame::Sunken);
    Label_NomePrj->setAutoFillBackground(true);
    QPalette green = Label_NomePrj->palette();
    green.setColor(QPalette::Window, QColor(0, 64, 0));
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label_NomePrj->setPalette(green);
    Label_NomePrj->setMinimumHeight(22);
    Pul_SfogliaPrj = WithObjectName(new QPushButton(this), "Pul_SfogliaPrj");
    project->addWidget(Label1);
    project->addWidget(Label_NomePrj, 1);
    project->addWidget(Pul_SfogliaPrj);
    layout->addLayout(project);

    Text_Responso = WithObjectName(new QPlainTextEdit(this), "Text_Responso");
    Text_Responso->setReadOnly(true);
    Text_Responso->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_Responso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const QFont fixed = ReportFont();
    Text_Responso->setFont(fixed);
    // Tab stops are eight spaces wide, so tabs in the report line up with its fixed-width columns.
    Text_Responso->setTabStopDistance(QFontMetrics(fixed).horizontalAdvance(QString(8, ' ')));
    QPalette cyan = Text_Responso->palette();
    cyan.setColor(QPalette::Base, QColor(0, 255, 255));
    cyan.setColor(QPalette::Text, QColor(0, 0, 0));
    Text_Responso->setPalette(cyan);
    // The report's lines are 98 characters wide.
    const int lineWidth = QFontMetrics(fixed).horizontalAdvance(QString(100, 'M'));
    Text_Responso->setMinimumSize(lineWidth + 30, 420);
    layout->addWidget(Text_Responso, 1);

    auto* buttons = new QHBoxLayout;
    Pul_SalvaDesktop = WithObjectName(new QPushButton(this), "Pul_SalvaDesktop");
    Pul_Start = WithObjectName(new QPushButton(this), "Pul_Start");
    Pul_Quit = WithObjectName(new QPushButton(this), "Pul_Quit");
    buttons->addWidget(Pul_SalvaDesktop);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Start);
    buttons->addWidget(Pul_Quit);
    layout->addLayout(buttons);

    connect(Pul_SfogliaPrj, &QPushButton::clicked, this, &Dialog_Doctor::Pul_SfogliaPrj_Click);
    connect(Pul_Start, &QPushButton::clicked, this, &Dialog_Doctor::Pul_Start_Click);
    connect(Pul_SalvaDesktop, &QPushButton::clicked, this, &Dialog_Doctor::Pul_SalvaDesktop_Click);
    connect(Pul_Quit, &QPushButton::clicked, this, &Dialog_Doctor::Pul_Quit_Click);
}

void Dialog_Doctor::Form_Load() {
    ApplyUiFont(this);
    // The report keeps its fixed-pitch font whatever the UI language's fonts are.
    Text_Responso->setFont(ReportFont());
    Label1->setText(UiQString(GetUiText(54)));
    Label_NomePrj->setText(UiQString(GetUiText(55)));
    Pul_SalvaDesktop->setText(UiQString(GetUiText(56)));
    Pul_Start->setText(UiQString(GetUiText(57)));
    Pul_Quit->setText(UiQString(GetUiText(58)));
    Pul_SfogliaPrj->setText(UiQString(GetUiText(59)));
    // Until an analysis has run, report_ is empty, so the save stays off.
    Pul_SalvaDesktop->setEnabled(false);
}

void Dialog_Doctor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring is done after the base class has shown the window, so the window's final size is
    // used.
    CentreOnScreen(this);
}

void Dialog_Doctor::ShowStatus(std::string_view text) {
    Label_Info->setText(platform::ToQString(text));
    // The label is painted at once rather than at the next pass of the event loop, which the
    // analysis reaches only now and then.
    Label_Info->repaint();
}

void Dialog_Doctor::Pul_SfogliaPrj_Click() {
    platform::FileDialogRequest request;
    request.title = "Select the project file to analyse";
    // The folder is the trimmed game folder setting plus "\maps". A cancelled dialog or an empty
    // path leaves the label as it was.
    request.initialFolder = TrimBlanks(State().Settings.CurrentTrleFolder.Value()) + "\\maps";
    request.filter = "Project Files (*.prj)|*.prj";
    std::string path;
    if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return;
    Label_NomePrj->setText(platform::ToQString(path));
}

void Dialog_Doctor::Pul_Start_Click() {
    // The flag and the enabled state both guard against re-entry: DoEvents below, and the analysis
    // itself, can deliver queued clicks to this slot.
    if (analysing_ || !Pul_Start->isEnabled()) return;
    analysing_ = true;
    Pul_Start->setEnabled(false);
    Pul_Quit->setEnabled(false);
    Pul_SalvaDesktop->setEnabled(false);
    // Lets the disabled buttons be painted before the long call starts.
    platform::Ui().DoEvents();

    DoctorInputs inputs = CurrentDoctorInputs();
    // The project is whatever the label shows, which is its initial caption when nothing was
    // chosen with Browse.
    inputs.ChosenProject = platform::FromQString(Label_NomePrj->text());
    DoctorView view;
    view.SetStatus = [this](std::string_view status) { ShowStatus(status); };
    view.SetProgress = [this](double total, double part) { SetProgressBar(ProgressBar1, total, part); };
    report_ = RunDoctorAnalysis(inputs, view);

    // Only the display gets LF line ends; report_ keeps CR LF for the save.
    Text_Responso->setPlainText(platform::ToQString(ReplaceText(report_, "\r\n", "\n")));
    ShowStatus("Analyse has been completed");
    ProgressBar1->setValue(0);
    // Another analysis may follow, of the same project or of one chosen with Browse meanwhile.
    Pul_Start->setEnabled(true);
    Pul_Quit->setEnabled(true);
    Pul_SalvaDesktop->setEnabled(true);
    analysing_ = false;
}

void Dialog_Doctor::Pul_SalvaDesktop_Click() {
    const std::string desktop = GetSpecialFolder(CSIDL_DESKTOPDIRECTORY);
    const std::string path = JoinPath(desktop, kDoctorResponseName);
    std::string error;
    if (desktop.empty()) error = "the desktop folder is unknown";
    // A desktop folder that the user's settings name need not exist yet.
    else if (!MakeFolder(desktop))
        error = "cann't create the desktop folder \"" + desktop + "\"";
    // The atomic write is tried only when the desktop folder is known and exists, so `error` holds
    // exactly one reason.
    if (error.empty() && platform::WriteFileAtomic(path, report_, &error)) {
        platform::Ui().Message("Saved response in: \"" + path + "\"", platform::MsgButtons::Ok);
        return;
    }
    // A failed save is never shown as saved.
    platform::Ui().Message("ERROR: cann't save the response in: \"" + path + "\"\r\n" + error,
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

void Dialog_Doctor::Pul_Quit_Click() {
    // Quit does nothing during an analysis; done() bypasses reject(), so it needs its own check.
    if (analysing_) return;
    done(QDialog::Rejected);
}

void Dialog_Doctor::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open when its close box is used mid-analysis.
    if (analysing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Dialog_Doctor::reject() {
    if (!analysing_) QDialog::reject();
}

} // namespace tavrel
