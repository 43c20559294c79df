/*
 * Renames the wav files in one audio folder, through three buttons that each call a track_renamer
 * function on AudioFolder() and then report its counts. The constructor lays out the controls and
 * Form_Load replaces their captions with numbered UI texts. ImpostaValori points the folder label
 * at the current level-editor folder's audio folder and loads the Chronicles track-name table. If
 * that load fails, the table is left empty and tableError_ holds the reason, which the remap
 * button shows in place of running. Each operation feeds SetProgress as it goes and lists in a
 * warning any files it left with their old names.
 */
#include "tavrel/tools/media/dialog_convertnomeaudio.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/media/track_renamer.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;

// Returns the same control it was given, so a widget can be created and named in one expression.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(name);
    return control;
}

// Every report in this window is a message box with a single OK button.
void Show(const std::string& text, MsgIcon icon = MsgIcon::None) { platform::Ui().Message(text, MsgButtons::Ok, icon); }

} // namespace

Dialog_ConvertNomeAudio::Dialog_ConvertNomeAudio(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ConvertNomeAudio");
    // A fixed tool window without minimise and maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // This caption is a placeholder; Form_Load replaces it with UI text 6.
    setWindowTitle(" Rename Adio tracks - Long Names Management");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    Label1 = Named(new QLabel("All operations will be performed in this audio folder:", this), "Label1");
    Label_Dir = Named(new QLabel(this), "Label_Dir");
    Label_Dir->setFrameShape(QFrame::Box);
    Label_Dir->setMinimumWidth(520);
    Label_Dir->setMargin(4);
    Label_Dir->setStyleSheet("QLabel { color: #00e000; background-color: #004000; }");
    // The path can be selected and copied but not edited: only Browse and ImpostaValori change it.
    Label_Dir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Pul_Sfoglia = Named(new QPushButton("Browse", this), "Pul_Sfoglia");
    Label2 = Named(new QLabel("Operations to Perform:", this), "Label2");
    Pul_Tomb4_Short2Long = Named(
        new QPushButton("Convert TRLE audio tracks from SHORT format to LONG name format", this), "Pul_Tomb4_Short2Long");
    Pul_RestoreTracce = Named(
        new QPushButton("Restore: Convert TRLE audio tracks from LONG format to SHORT name format", this),
        "Pul_RestoreTracce");
    Pul_ConvertTomb5 = Named(
        new QPushButton("Remap The Chronicles audio tracks to numbered trle audio  tracks", this), "Pul_ConvertTomb5");
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Pul_Esci = Named(new QPushButton("Quit", this), "Pul_Esci");

    layout->addWidget(Label1);
    layout->addWidget(Label_Dir);
    layout->addWidget(Pul_Sfoglia, 0, Qt::AlignRight);
    layout->addSpacing(8);
    layout->addWidget(Label2);
    layout->addWidget(Pul_Tomb4_Short2Long);
    layout->addWidget(Pul_RestoreTracce);
    layout->addWidget(Pul_ConvertTomb5);
    layout->addSpacing(8);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Pul_Esci, 0, Qt::AlignRight);

    connect(Pul_Sfoglia, &QPushButton::clicked, this, &Dialog_ConvertNomeAudio::Pul_Sfoglia_Click);
    connect(Pul_Tomb4_Short2Long, &QPushButton::clicked, this, &Dialog_ConvertNomeAudio::Pul_Tomb4_Short2Long_Click);
    connect(Pul_RestoreTracce, &QPushButton::clicked, this, &Dialog_ConvertNomeAudio::Pul_RestoreTracce_Click);
    connect(Pul_ConvertTomb5, &QPushButton::clicked, this, &Dialog_ConvertNomeAudio::Pul_ConvertTomb5_Click);
    connect(Pul_Esci, &QPushButton::clicked, this, &Dialog_ConvertNomeAudio::Pul_Esci_Click);
    // Captions are set before the size is fixed, so the fixed size fits the translated texts and
    // the UI font.
    Form_Load();
    setFixedSize(sizeHint());
}

void Dialog_ConvertNomeAudio::Form_Load() {
    ApplyUiFont(this);
    setWindowTitle(UiQString(GetUiText(6)));
    Label1->setText(UiQString(GetUiText(1)));
    Pul_Sfoglia->setText(UiQString(GetUiText(59)));
    Label2->setText(UiQString(GetUiText(2)));
    Pul_Tomb4_Short2Long->setText(UiQString(GetUiText(3)));
    Pul_RestoreTracce->setText(UiQString(GetUiText(4)));
    Pul_ConvertTomb5->setText(UiQString(GetUiText(5)));
    Pul_Esci->setText(UiQString(GetUiText(58)));
}

void Dialog_ConvertNomeAudio::ImpostaValori() {
    Label_Dir->setText(
        platform::ToQString(JoinPath(TrimBlanks(State().Settings.CurrentTrleFolder.Value()), "audio")));
    chroniclesTrackNames_.clear();
    // A failed load can leave some names behind; clearing them makes an empty table the one sign
    // of failure that Pul_ConvertTomb5_Click tests.
    if (!LoadChroniclesTrackNames(chroniclesTrackNames_, tableError_)) chroniclesTrackNames_.clear();
}

// Every operation acts on whatever the label shows, so Browse changes the target of all of them.
std::string Dialog_ConvertNomeAudio::AudioFolder() const { return platform::FromQString(Label_Dir->text()); }

void Dialog_ConvertNomeAudio::SetProgress(size_t index, size_t total) {
    // The renamer passes a zero-based index, and index + 1 turns it into a count of files done:
    // index 9 of 10 reports 10 of 10.
    SetProgressBar(ProgressBar1, static_cast<double>(total), static_cast<double>(index + 1));
}

void Dialog_ConvertNomeAudio::ReportSkipped(const std::vector<std::string>& skipped) {
    // When no file was skipped, no box is shown.
    if (skipped.empty()) return;
    std::string text = "These files kept their names, because the new name is already taken or the file could "
                       "not be renamed:";
    // Each skipped name goes on its own line beneath the heading.
    for (const std::string& name : skipped) text += "\r\n" + name;
    Show(text, MsgIcon::Warning);
}

void Dialog_ConvertNomeAudio::Pul_Sfoglia_Click() {
    const std::string folder = ChooseFolder("Select a folder with audio track to convert");
    // A cancelled folder choice returns an empty string and leaves the current folder as it is.
    if (!folder.empty()) Label_Dir->setText(platform::ToQString(folder));
}

void Dialog_ConvertNomeAudio::Pul_Tomb4_Short2Long_Click() {
    const std::string folder = AudioFolder();
    const RenameReport report = ShortToLongNames(folder, [this](size_t i, size_t n) { SetProgress(i, n); });
    // With no wav file in the folder, only the warning is shown and the summary is skipped.
    if (report.files == 0) {
        Show("WARNING: in current folder there is NO wav file");
        return;
    }
    // found counts the short-named tracks, and renamed counts those that actually got a long name;
    // the difference is listed by ReportSkipped.
    Show("Found " + std::to_string(report.found) + " short audio tracks\r\nRenamed " + std::to_string(report.renamed) +
         " audio track in long format name");
    ReportSkipped(report.skipped);
}

void Dialog_ConvertNomeAudio::Pul_RestoreTracce_Click() {
    const RenameReport report = RestoreShortNames(AudioFolder(), [this](size_t i, size_t n) { SetProgress(i, n); });
    // The bar is emptied after the run so that it does not keep showing the last file.
    ProgressBar1->setValue(0);
    Show("Found " + std::to_string(report.files) + " audio tracks\r\nRestored " + std::to_string(report.renamed) +
         " audio tracks to short format");
    ReportSkipped(report.skipped);
}

void Dialog_ConvertNomeAudio::Pul_ConvertTomb5_Click() {
    // The answer box opens with 120 already filled in.
    std::string answer = "120";
    // A cancelled box or an empty answer leaves without a message.
    if (!platform::Ui().InputBox("The Tr Chronciles audio track will start from number:", "Start number for Tr5 wav",
                                 answer) ||
        answer.empty())
        return;
    int32_t start = 0;
    if (!ReadRoundedNumber(answer, start)) {
        Show("No valid number");
        return;
    }
    // 112 is the lowest start allowed; the message gives the reason: lower numbers would overlap
    // the old tomb4 tracks.
    if (start < 112) {
        Show("You cann't choose a track number less than 112 because otherwise the tr5 tracks will be overlapped to "
             "old tomb4 audio tracks",
             MsgIcon::Error);
        return;
    }
    // An empty table means that ImpostaValori could not load it, and the reason left by that load
    // is shown in place of running the remap.
    if (chroniclesTrackNames_.empty()) {
        Show(tableError_, MsgIcon::Error);
        return;
    }
    // Tracks are numbered from start upward through the loaded name table; an answer of 120 makes
    // 120 the first number.
    const RenameReport report = RemapChroniclesTracks(AudioFolder(), chroniclesTrackNames_, start,
                                                      [this](size_t i, size_t n) { SetProgress(i, n); });
    ProgressBar1->setValue(0);
    Show("Remaped " + std::to_string(report.renamed) + " Chronicles audio tracks, from track number: " +
         std::to_string(start));
    ReportSkipped(report.skipped);
}

// The window has no closeEvent override, so Quit closes it at once.
void Dialog_ConvertNomeAudio::Pul_Esci_Click() { close(); }

} // namespace tavrel
