/*
 * Builds Sorvane's fixed-size window and sends its buttons and alignment lists to the project and
 * conversion routines, which work on the shared state_. The constructor lays out the source and
 * target frames, connects clicks and list changes to the handlers, fills the lists and then
 * freezes the window's size. Loading and converting set busy_ while they run, so a click let
 * through by DoEvents in ShowInfo meanwhile is ignored. The window is also the RunView that
 * ConvertProject reports to through ShowInfo and ShowProgress.
 */
#include "sorvane/principale.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace sorvane {
namespace {

// Returns the same pointer with its type kept, so a new widget can be named and stored in one
// expression.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The sunken green-on-dark display used for the project and map paths.
QLabel* PathLabel(const char* name) {
    auto* label = Named(new QLabel, name);
    label->setStyleSheet("QLabel { color: #00ff00; background-color: #004000; padding: 2px; }");
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // A long path must not widen the fixed window: it is cut, and shown whole as a tooltip.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // One text line plus 8 pixels leaves room for the padding and the sunken frame.
    label->setMinimumHeight(label->fontMetrics().height() + 8);
    return label;
}

} // namespace

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle("Sorvane - texture map converter of the Zarnak tools");
    // Only a title and a close button: the window has no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The widgets made with new are owned through Qt's parents once they sit in the layouts and
    // the central widget.
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);

    Frame1 = Named(new QGroupBox(" Original Source Data "), "Frame1");
    auto* source = new QGridLayout(Frame1);
    Pul_LoadProject = Named(new QPushButton("Project File"), "Pul_LoadProject");
    Label_Project = PathLabel("Label_Project");
    Label3 = Named(new QLabel("Tga Texture Map"), "Label3");
    Label_Mappa_TGA = PathLabel("Label_Mappa_TGA");
    Combo_SrcSize = Named(new QComboBox, "Combo_SrcSize");
    Label2 = Named(new QLabel("(Texture alignment used in original project)"), "Label2");
    Label_InfoMap = Named(new QLabel, "Label_InfoMap");
    source->addWidget(Pul_LoadProject, 0, 0);
    source->addWidget(Label_Project, 0, 1, 1, 2);
    source->addWidget(Label3, 1, 0);
    source->addWidget(Label_Mappa_TGA, 1, 1, 1, 2);
    source->addWidget(Combo_SrcSize, 2, 0);
    source->addWidget(Label2, 2, 1, 1, 2);
    source->addWidget(Label_InfoMap, 3, 0, 1, 3);
    // Column 2 takes the spare width, so the path labels stretch and the buttons keep their size.
    source->setColumnStretch(2, 1);
    outer->addWidget(Frame1);

    Frame2 = Named(new QGroupBox(" Target Data "), "Frame2");
    auto* target = new QGridLayout(Frame2);
    Combo_TargetSize = Named(new QComboBox, "Combo_TargetSize");
    Label4 = Named(new QLabel("(Texture alignment to force in new project)"), "Label4");
    Label_InfoOutMap = Named(new QLabel, "Label_InfoOutMap");
    target->addWidget(Combo_TargetSize, 0, 0);
    target->addWidget(Label4, 0, 1);
    target->addWidget(Label_InfoOutMap, 1, 0, 1, 2);
    target->setColumnStretch(1, 1);
    outer->addWidget(Frame2);

    Check_SearchBinary =
        Named(new QCheckBox("My computer uses extended character set (asian, arabic, russian etc.)"),
              "Check_SearchBinary");
    outer->addWidget(Check_SearchBinary);
    Label_Info = Named(new QLabel, "Label_Info");
    Label_Info->setFrameShape(QFrame::Panel);
    Label_Info->setFrameShadow(QFrame::Sunken);
    Label_Info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Label_Info->setMinimumHeight(Label_Info->fontMetrics().height() + 8);
    outer->addWidget(Label_Info);
    ProgressBar1 = Named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    outer->addWidget(ProgressBar1);

    auto* buttons = new QHBoxLayout;
    Pul_StartConversion = Named(new QPushButton("Start Conversion"), "Pul_StartConversion");
    Pul_ShowLog = Named(new QPushButton("Log"), "Pul_ShowLog");
    Pul_RiparaV50 = Named(new QPushButton("Repair v50 project"), "Pul_RiparaV50");
    Pul_Cancel = Named(new QPushButton("Close"), "Pul_Cancel");
    buttons->addWidget(Pul_StartConversion);
    buttons->addWidget(Pul_ShowLog);
    buttons->addWidget(Pul_RiparaV50);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Cancel);
    outer->addLayout(buttons);
    setCentralWidget(central);

    connect(Pul_LoadProject, &QPushButton::clicked, this, &Principale::Pul_LoadProject_Click);
    connect(Pul_StartConversion, &QPushButton::clicked, this, &Principale::Pul_StartConversion_Click);
    connect(Pul_RiparaV50, &QPushButton::clicked, this, &Principale::Pul_RiparaV50_Click);
    connect(Pul_ShowLog, &QPushButton::clicked, this, &Principale::Pul_ShowLog_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Principale::Pul_Cancel_Click);
    // Selecting an entry, by the user or from code, runs the list's Click handler.
    connect(Combo_SrcSize, &QComboBox::currentIndexChanged, this, &Principale::Combo_SrcSize_Click);
    connect(Combo_TargetSize, &QComboBox::currentIndexChanged, this, &Principale::Combo_TargetSize_Click);

    // The lists are filled before their size hints are measured below.
    FillAlignmentLists();
    // Both lists as wide as the project button, so the two frames line up.
    const int listWidth = std::max(Pul_LoadProject->sizeHint().width(), Combo_SrcSize->sizeHint().width());
    Combo_SrcSize->setFixedWidth(listWidth);
    Combo_TargetSize->setFixedWidth(listWidth);
    // The source frame's first column holds both the project button and the "Tga Texture Map"
    // label, so the target frame's first column is made at least as wide for the frames to line
    // up.
    target->setColumnMinimumWidth(0, std::max(listWidth, Label3->sizeHint().width()));
    setMinimumWidth(560);
    // The layout first takes its natural size; that size, at least 560 wide, is then fixed.
    adjustSize();
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

// The blockers hold until the function returns, so clearing and refilling raise no
// currentIndexChanged; the two Click handlers are therefore called by hand. Each entry's data is
// its alignment, read back by SourceAlignment and TargetAlignment. The source list starts at the
// first entry and the target list at the second.
void Principale::FillAlignmentLists() {
    const QSignalBlocker blockSource(Combo_SrcSize);
    const QSignalBlocker blockTarget(Combo_TargetSize);
    Combo_SrcSize->clear();
    Combo_TargetSize->clear();
    for (const int a : kAlignments) {
        const QString text = QString::number(a) + "x" + QString::number(a);
        Combo_SrcSize->addItem(text, a);
        Combo_TargetSize->addItem(text, a);
    }
    Combo_SrcSize->setCurrentIndex(0);
    Combo_SrcSize_Click();
    Combo_TargetSize->setCurrentIndex(1);
    Combo_TargetSize_Click();
}

int Principale::SourceAlignment() const {
    return Combo_SrcSize->currentData().toInt();
}
int Principale::TargetAlignment() const {
    return Combo_TargetSize->currentData().toInt();
}

void Principale::Combo_SrcSize_Click() {
    UpdateMapInfo();
}
void Principale::Combo_TargetSize_Click() {
    UpdateMapInfo();
}

// The source text is always refreshed; the target text only while the target list has a selection.
void Principale::UpdateMapInfo() {
    const int a = SourceAlignment();
    Label_InfoMap->setText(platform::ToQString(SourceMapInfo(state_, a)));
    if (Combo_TargetSize->currentIndex() >= 0) {
        Label_InfoOutMap->setText(platform::ToQString(TargetMapInfo(state_, a, TargetAlignment())));
    }
}

// The labels can cut a long path, so each tooltip carries the full text.
void Principale::ShowPaths() {
    Label_Project->setText(platform::ToQString(state_.projectPath));
    Label_Project->setToolTip(Label_Project->text());
    Label_Mappa_TGA->setText(platform::ToQString(state_.mapPath));
    Label_Mappa_TGA->setToolTip(Label_Mappa_TGA->text());
}

// busy_ also covers this handler, so a conversion's DoEvents cannot start a load halfway through
// one.
void Principale::Pul_LoadProject_Click() {
    if (busy_) return;
    busy_ = true;
    LoadProject(state_);
    ShowPaths();
    UpdateMapInfo();
    busy_ = false;
}

// The request is taken from the lists and the check box as they stand now; busy_ is cleared only
// after ConvertProject returns.
void Principale::RunConversion(bool repair) {
    if (busy_) return;
    busy_ = true;
    ConversionRequest request;
    request.sourceAlignment = SourceAlignment();
    request.targetAlignment = TargetAlignment();
    request.byteSearch = Check_SearchBinary->isChecked();
    request.repair = repair;
    ConvertProject(state_, request, *this);
    busy_ = false;
}

void Principale::Pul_StartConversion_Click() {
    RunConversion(false);
}

void Principale::Pul_RiparaV50_Click() {
    // Tested before asking, so no confirmation is shown while a conversion runs; RunConversion
    // tests again.
    if (busy_) return;
    if (ConfirmRepair()) RunConversion(true);
}

void Principale::Pul_ShowLog_Click() {
    ShowLog(state_);
}

void Principale::Pul_Cancel_Click() {
    close();
}

// repaint draws the text at once, and DoEvents lets queued events run in the middle of a
// conversion; the busy_ checks exist for this.
void Principale::ShowInfo(std::string_view text) {
    Label_Info->setText(platform::ToQString(text));
    Label_Info->repaint();
    platform::Ui().DoEvents();
}

void Principale::ShowProgress(int percent) {
    // The bar is set only when the value changes.
    if (ProgressBar1->value() != percent) ProgressBar1->setValue(percent);
}

} // namespace sorvane
