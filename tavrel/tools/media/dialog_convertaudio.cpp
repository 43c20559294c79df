/*
 * Converts audio files in three directions: wav to wav, wav to mp3 and mp3 to wav. ImpostaValori
 * must run before the window is shown: it sets the direction, empties or creates the work folder
 * under the program folder, and shows either the wav-format frame or the mp3 frame. Sources are
 * never converted in place; AddAudioFile and AddAudioFolder copy them into the work folder through
 * CopyToWork, which records each copy's identity and origin in origins_. Pul_Converti_Click passes
 * that record to the Dialog_ConvertiMp3 run and reports the files whose copy a later file of the
 * same name replaced. Dialog_ScegliConvAudio is the chooser that opens the window in one direction
 * and closes when it returns.
 */
#include "tavrel/tools/media/dialog_convertaudio.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/system_queries.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/dialog_convertimp3.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

void ShowError(const std::string& text) {
    platform::Ui().Message(text, MsgButtons::Ok, MsgIcon::Error);
}

// Any answer other than No counts as yes, so a dialog closed another way also goes on.
bool AskYesNo(const std::string& text) {
    return platform::Ui().Message(text, MsgButtons::YesNo) != MsgResult::No;
}

// repaint paints at once, so the text shows before the synchronous copy that usually follows keeps
// the event loop busy.
void SetStatus(QLabel* label, const std::string& text) {
    if (!label) return;
    label->setText(platform::ToQString(text));
    label->repaint();
}

// Repaints the whole window at once after a file or folder dialog closes, before the blocking copy
// starts.
void RedrawWindowOf(QWidget* control) {
    if (control && control->window()) control->window()->repaint();
}

// The folder the file dialog opens first: the user's audio folder, "c:\" until one is known.
std::string AudioSourceFolder() {
    // A setting of only blanks counts as unset and also yields "c:\".
    const std::string folder = TrimBlanks(State().Settings.AudioSourceFolder.Value());
    return folder.empty() ? std::string("c:\\") : folder;
}

// Names longer than the width are kept whole, not cut; with width 17, "a.wav" (5 chars) gets 12
// spaces.
std::string PadRight(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// True when `folder` is `outer` or lies inside it, by the folders themselves: through a link or
// another spelling too.
bool IsInside(std::string_view folder, std::string_view outer) {
    // An outer folder that does not exist has an empty identity, so nothing can lie inside it.
    const platform::FileIdentity base = platform::IdentityOf(outer);
    if (base.Empty()) return false;
    std::string path = platform::NativePath(folder);
    // realpath resolves links and spellings; if it fails, for example because the target does not
    // exist yet, the unresolved path is walked as it is.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    // Walks up the parents, comparing each one's identity with the outer folder's. "/a/b" is
    // tried, then "/a", then "/".
    while (!path.empty()) {
        if (platform::IdentityOf(platform::ProgramPath(path)) == base) return true;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") break;
        // A slash at index 0 means the parent is the root, so one character is kept instead of an
        // empty string.
        path.resize(slash == 0 ? 1 : slash);
    }
    return false;
}

// Copies a file into the work folder under its own name, keeping where the copy came from. A
// name that differs only in case from a work file's is a file of its own, as on the user's disk:
// its copy is made under its name exactly, never over the other one.
bool CopyToWork(const std::string& file, std::string_view workFolder, WorkCopyOrigins* origins) {
    const std::string name = GetFileName(file);
    const std::string copy = JoinPath(workFolder, name);
    // The exact path, spelled byte for byte from the name converted from cp1252, used to tell
    // whether this very name already exists.
    const std::string exact = platform::NativePath(workFolder) + "/" + platform::Cp1252ToUtf8(name);
    struct stat st {};
    const bool existed = lstat(exact.c_str(), &st) == 0;
    bool madeName = false;
    // No file has exactly this name, yet the resolved copy path finds one, so a file of another
    // case would be overwritten. An empty file with the exact name is created first. O_EXCL makes
    // creation fail rather than reuse any existing entry.
    if (!existed && !platform::IdentityOf(copy).Empty()) {
        // The path resolver reuses an existing name of another case: the name is made first.
        const int fd = open(exact.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        close(fd);
        madeName = true;
    }
    // Only an existing file of exactly this name is overwritten. Its identity is looked up in the
    // record below; with a new name it stays empty.
    const platform::FileIdentity before = existed ? platform::IdentityOf(copy) : platform::FileIdentity{};
    if (!CopyFileOverwrite(file, copy)) {
        // The empty placeholder is removed so a failed copy leaves no stray file in the list.
        if (madeName) unlink(exact.c_str());
        return false;
    }
    if (!origins) return true;
    const platform::FileIdentity origin = platform::IdentityOf(file);
    // Searches newest first for the record of the copy just overwritten. An empty `before` matches
    // nothing, because nothing was overwritten.
    const auto earlier =
        std::find_if(origins->copies.rbegin(), origins->copies.rend(),
                     [&before](const WorkCopy& made) { return !before.Empty() && made.copy == before; });
    // Taking the same file twice loses nothing. Only a copy from a different origin is noted as
    // not converted.
    if (earlier != origins->copies.rend() && earlier->origin != origin)
        origins->replaced.emplace_back(earlier->origin, "'" + earlier->path + "' was not converted: '" +
                                                            file + "', taken after it, has the same name");
    // The identity is read after the copy, so it is that of the file now in the work folder.
    origins->copies.push_back({platform::IdentityOf(copy), origin, file});
    return true;
}

// A line of the sorted file list: in text order, as the rest of the programs sort names.
class TextOrderItem : public QListWidgetItem {
  public:
    using QListWidgetItem::QListWidgetItem;
    // With sorting enabled on the list, this comparison decides the row order, so rows no longer
    // follow WorkFiles order.
    bool operator<(const QListWidgetItem& other) const override {
        return platform::LessText(platform::FromQString(text()), platform::FromQString(other.text()));
    }
};

QComboBox* DropDown(QWidget* parent, const char* name) {
    auto* box = WithObjectName(new QComboBox(parent), name);
    box->setMinimumWidth(110);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Dialog_ConvertAudio

Dialog_ConvertAudio::Dialog_ConvertAudio(QWidget* parent, WavConverterFunction converter)
    : QDialog(parent), converter_(std::move(converter)) {
    setObjectName("Dialog_ConvertAudio");
    // A title bar with only the close button and no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("  Audio Converter");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    Frame_Files = WithObjectName(new QGroupBox(this), "Frame_Files");
    auto* files = new QGridLayout(Frame_Files);
    List_Files = WithObjectName(new QListWidget(Frame_Files), "List_Files");
    // Items are sorted as they are added, through TextOrderItem. Each row therefore carries its
    // WorkFiles index, because row order and index differ.
    List_Files->setSortingEnabled(true);
    // Fixed-pitch font, so the names padded by PadRight line up with the format column.
    List_Files->setFont(QFont("Courier New", 9));
    // The list takes what height the window has; at its least the window fits a small screen.
    List_Files->setMinimumSize(430, 110);
    Label_Size = WithObjectName(new QLabel(Frame_Files), "Label_Size");
    Label2 =
        WithObjectName(new QLabel("Note: dblclick to open/start  files in list box", Frame_Files), "Label2");
    Pul_AddFolder = WithObjectName(new QPushButton("add from folder", Frame_Files), "Pul_AddFolder");
    Pul_AddFile = WithObjectName(new QPushButton("add from file", Frame_Files), "Pul_AddFile");
    Pul_Remove = WithObjectName(new QPushButton("remove file", Frame_Files), "Pul_Remove");
    ProgressBar1 = WithObjectName(new QProgressBar(Frame_Files), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Pul_AddFolder);
    buttons->addWidget(Pul_AddFile);
    buttons->addWidget(Pul_Remove);
    buttons->addStretch();
    files->addWidget(List_Files, 0, 0);
    files->addLayout(buttons, 0, 1);
    auto* notes = new QHBoxLayout;
    notes->addWidget(Label_Size, 1);
    notes->addWidget(Label2);
    files->addLayout(notes, 1, 0, 1, 2);
    files->addWidget(ProgressBar1, 2, 0, 1, 2);
    // The list's row, and the frame at the next line, take any extra height of the window.
    files->setRowStretch(0, 1);
    layout->addWidget(Frame_Files, 1);

    Frame_NomeDirOut = WithObjectName(new QGroupBox(this), "Frame_NomeDirOut");
    auto* dirOut = new QHBoxLayout(Frame_NomeDirOut);
    Label_DirOut = WithObjectName(new QLabel(Frame_NomeDirOut), "Label_DirOut");
    Label_DirOut->setFrameShape(QFrame::Panel);
    Label_DirOut->setFrameShadow(QFrame::Sunken);
    Label_DirOut->setMinimumWidth(430);
    Pul_SfogliaDirOut = WithObjectName(new QPushButton("Browse", Frame_NomeDirOut), "Pul_SfogliaDirOut");
    dirOut->addWidget(Label_DirOut, 1);
    dirOut->addWidget(Pul_SfogliaDirOut);
    layout->addWidget(Frame_NomeDirOut);

    Frame1_Outputwav =
        WithObjectName(new QGroupBox(" Select format for target wav files ", this), "Frame1_Outputwav");
    auto* wav = new QVBoxLayout(Frame1_Outputwav);
    wav->setSpacing(2);
    Opt_Wav4bit = WithObjectName(
        new QRadioButton(" 44100 Hz 4 bit stereo (Compatible with [audio] folder )", Frame1_Outputwav),
        "Opt_Wav4bit");
    Opt_22050_mono = WithObjectName(
        new QRadioButton(" 22050 Hz 16 bit mono (Compatible with [sound\\samples] folder)", Frame1_Outputwav),
        "Opt_22050_mono");
    Opt_StandardWav = WithObjectName(
        new QRadioButton(" 44100 Hz 16 bit stereo (Not compatible with Tomb Raider", Frame1_Outputwav),
        "Opt_StandardWav");
    Label1 = WithObjectName(
        new QLabel("but useful for intermediate step before mp3 encoding)", Frame1_Outputwav), "Label1");
    // Indents the continuation line under the text of the radio button above it.
    Label1->setContentsMargins(26, 0, 0, 0);
    wav->addWidget(Opt_Wav4bit);
    wav->addWidget(Opt_22050_mono);
    wav->addWidget(Opt_StandardWav);
    wav->addWidget(Label1);
    layout->addWidget(Frame1_Outputwav);

    Frame_RateMp3 = WithObjectName(new QGroupBox(" Mp3 encode settings   ", this), "Frame_RateMp3");
    auto* mp3 = new QGridLayout(Frame_RateMp3);
    Combo_BitRate = DropDown(Frame_RateMp3, "Combo_BitRate");
    Combo_Canali = DropDown(Frame_RateMp3, "Combo_Canali");
    Combo_Frequenza = DropDown(Frame_RateMp3, "Combo_Frequenza");
    // The three settings share a row.
    mp3->addWidget(new QLabel("Kbits rate :", Frame_RateMp3), 0, 0);
    mp3->addWidget(Combo_BitRate, 0, 1);
    mp3->addWidget(new QLabel("Channels :", Frame_RateMp3), 0, 2);
    mp3->addWidget(Combo_Canali, 0, 3);
    mp3->addWidget(new QLabel("Frequency :", Frame_RateMp3), 0, 4);
    mp3->addWidget(Combo_Frequenza, 0, 5);
    auto* estimate = new QHBoxLayout;
    Label_InfoMp3 = WithObjectName(new QLabel(Frame_RateMp3), "Label_InfoMp3");
    Label_InfoMp3->setStyleSheet("QLabel { font-weight: bold; }");
    estimate->addWidget(new QLabel("New size of Mp3 (rough estimate)", Frame_RateMp3));
    estimate->addWidget(Label_InfoMp3);
    estimate->addWidget(new QLabel(" of source WAV", Frame_RateMp3));
    estimate->addStretch();
    Pul_Restore = WithObjectName(new QPushButton("Restore default settings", Frame_RateMp3), "Pul_Restore");
    estimate->addWidget(Pul_Restore);
    mp3->addLayout(estimate, 1, 0, 1, 6);
    mp3->setColumnStretch(5, 1);
    layout->addWidget(Frame_RateMp3);

    Label_Info = WithObjectName(new QLabel(this), "Label_Info");
    Label_Info->setMinimumHeight(18);
    layout->addWidget(Label_Info);
    auto* bottom = new QHBoxLayout;
    Pul_Converti = WithObjectName(new QPushButton("Convert", this), "Pul_Converti");
    Pul_Cancel = WithObjectName(new QPushButton("Cancel", this), "Pul_Cancel");
    bottom->addStretch();
    bottom->addWidget(Pul_Converti);
    bottom->addWidget(Pul_Cancel);
    layout->addLayout(bottom);

    connect(Pul_AddFile, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_AddFile_Click);
    connect(Pul_AddFolder, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_AddFolder_Click);
    connect(List_Files, &QListWidget::itemDoubleClicked, this, &Dialog_ConvertAudio::List_Files_DblClick);
    connect(Pul_Remove, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_Remove_Click);
    connect(Pul_SfogliaDirOut, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_SfogliaDirOut_Click);
    // The size estimate is refreshed through this handler rather than a Qt signal of the combo.
    SetClickHandler(Combo_BitRate, [this] { Combo_BitRate_Click(); });
    connect(Pul_Restore, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_Restore_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_Cancel_Click);
    connect(Pul_Converti, &QPushButton::clicked, this, &Dialog_ConvertAudio::Pul_Converti_Click);
    ApplyUiFont(this);
}

void Dialog_ConvertAudio::ImpostaValori(bool testSorgentiInMp3, bool testDestInMp3) {
    TestSorgentiInMp3 = testSorgentiInMp3;
    TestDestInMp3 = testDestInMp3;
    // The work folder is always the same one under the program folder. Files left from an earlier
    // session are deleted, so the list starts empty.
    WorkFolder = JoinPath(platform::ProgramFolder(), "_audio_temp");
    if (FolderExists(WorkFolder))
        DeleteFolderFiles(WorkFolder, "*");
    else
        MakeFolder(WorkFolder);

    Pul_Converti->setText("Convert");
    Pul_AddFile->setEnabled(true);
    Pul_AddFolder->setEnabled(true);
    // The 4-bit option is the default target. Pul_Converti_Click uses the ADPCM type when neither
    // other option is checked.
    SetChecked(Opt_Wav4bit, true);
    Label_DirOut->setText("");

    if (TestSorgentiInMp3) {
        SourceExtension = ".mp3";
        Frame_Files->setTitle(" Select mp3 files to decode");
    } else {
        SourceExtension = ".wav";
        Frame_Files->setTitle(TestDestInMp3 ? " Select wav files to encode" : " Select wav files to convert");
    }
    if (TestDestInMp3) {
        Frame_NomeDirOut->setTitle(" Choose target folder where save mp3 files ");
        Frame1_Outputwav->hide();
        // The mp3 combos are refilled, which also resets them to their defaults each time the
        // window is set up.
        FillMp3Combos(*this);
        Frame_RateMp3->show();
    } else {
        Frame_NomeDirOut->setTitle(" Choose target folder where save converted wav files ");
        Frame1_Outputwav->show();
        Frame_RateMp3->hide();
    }
    // With the folder just emptied, this shows an empty list and disables Convert.
    RefreshFileList();
    // The least size follows the frame shown; the list grows with the window.
    resize(sizeHint());
    CentreOnScreen(this);
}

void Dialog_ConvertAudio::RefreshFileList() {
    // WorkFiles is rebuilt from the folder on disk, not kept in step by hand, so removals and run
    // results always show.
    WorkFiles.clear();
    uint64_t total = 0;
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(WorkFolder, entries);
    for (const platform::DirEntry& entry : entries) {
        // Folders and links are left out, so only plain files are listed and converted.
        if (entry.isFolder || entry.isSymlink) continue;
        WorkFiles.push_back(JoinPath(WorkFolder, entry.name));
        total += entry.size;
    }
    WorkFileCount = static_cast<int32_t>(WorkFiles.size());

    List_Files->clear();
    for (size_t i = 0; i < WorkFiles.size(); ++i) {
        const std::string& path = WorkFiles[i];
        std::string line = PadRight(GetFileName(path), 17) + " ";
        if (platform::EndsWithNoCase(path, ".wav")) {
            WavHead head;
            // Its result is not used; IsWavFile on the header it filled decides the label.
            IsStandardWav(path, head);
            if (IsWavFile(head))
                line += std::to_string(head.SampleRate) + "Hz " + ChannelName(head.Channels) + " " +
                        std::to_string(head.BitsPerSample) + " bits";
            else
                line += "---- not a WAV file ----";
        } else {
            // Any file not ending in .wav is labelled MP3 without reading it.
            line += "---- MP3 ----";
        }
        auto* item = new TextOrderItem(platform::ToQString(line));
        // Stores the WorkFiles index, since sorting moves the row.
        item->setData(Qt::UserRole, static_cast<int>(i));
        List_Files->addItem(item);
    }
    // Convert is enabled only while the work folder holds at least one file.
    Pul_Converti->setEnabled(WorkFileCount != 0);
    Label_Size->setText(platform::ToQString(std::to_string(WorkFileCount) + " files (" +
                                            SizeToText(static_cast<double>(total), false) + ")"));
}

std::string Dialog_ConvertAudio::SelectedWorkFile() const {
    const QListWidgetItem* item = List_Files->currentItem();
    // The current item can remain after the selection is cleared, so it must also be selected.
    // Otherwise the result is an empty string, as it is for an index outside WorkFiles.
    if (!item || !item->isSelected()) return {};
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < static_cast<int>(WorkFiles.size()) ? WorkFiles[static_cast<size_t>(index)]
                                                                    : std::string();
}

void Dialog_ConvertAudio::Pul_AddFile_Click() {
    // AddAudioFile returns true even when the copy failed, so the list is re-read unless the user
    // cancelled.
    if (AddAudioFile(WorkFolder, Label_Info, true, SourceExtension, &origins_)) RefreshFileList();
}

void Dialog_ConvertAudio::Pul_AddFolder_Click() {
    if (AddAudioFolder(WorkFolder, ProgressBar1, Label_Info, SourceExtension, "", &origins_))
        RefreshFileList();
}

void Dialog_ConvertAudio::List_Files_DblClick() {
    const std::string file = SelectedWorkFile();
    // Opens the work copy, not the user's original.
    if (!file.empty()) OpenWithShell(file, "", false, GetFileFolder(file));
}

void Dialog_ConvertAudio::Pul_Remove_Click() {
    const std::string file = SelectedWorkFile();
    if (file.empty()) {
        ShowError("No file selected");
        return;
    }
    if (!AskYesNo("Are you sure to remove file: " + GetFileName(file) + " ?")) return;
    // Deletes only the work copy. Its record in origins_ stays.
    RemoveFile(file);
    RefreshFileList();
}

void Dialog_ConvertAudio::Pul_SfogliaDirOut_Click() {
    const std::string folder = ChooseFolder("Select target folder where to copy audio files");
    // A cancelled choice keeps the earlier target.
    if (!folder.empty()) Label_DirOut->setText(platform::ToQString(folder));
}

void Dialog_ConvertAudio::Combo_BitRate_Click() {
    ShowMp3SizeEstimate(*this);
}

void Dialog_ConvertAudio::Pul_Restore_Click() {
    FillMp3Combos(*this);
}

void Dialog_ConvertAudio::RemoveWorkFolder() {
    SetStatus(Label_Info, "Removing files from temp folder...");
    // The whole folder goes; ImpostaValori creates it again the next time the window is set up.
    RemoveFolder(WorkFolder);
}

void Dialog_ConvertAudio::Pul_Cancel_Click() {
    RemoveWorkFolder();
    ExitValue = false;
    reject();
}

// Checks run in order: a target is set, files exist, and the target is outside the work folder.
// Then the target type is chosen, the run is given the origins, and the notes and results are
// reported.
void Dialog_ConvertAudio::Pul_Converti_Click() {
    const std::string target = TrimBlanks(platform::FromQString(Label_DirOut->text()));
    if (target.empty()) {
        ShowError("Please, set target folder");
        return;
    }
    if (WorkFileCount == 0) {
        ShowError("No audio files to convert");
        return;
    }
    // The work folder is emptied and removed by this window: results must never land there.
    if (IsInside(target, WorkFolder)) {
        ShowError("The target folder cannot be the converter's work folder or a folder inside it");
        return;
    }
    int32_t tipoAudio = kTargetAdpcm;
    if (TestDestInMp3) {
        // Copies the combos into Tools, which the run receives below.
        ReadMp3Settings(*this);
        tipoAudio = kTargetMp3;
    } else if (Opt_22050_mono->isChecked()) {
        tipoAudio = kTargetMono22k;
    } else if (Opt_StandardWav->isChecked()) {
        tipoAudio = kTargetStereo16;
    }
    // The file each work copy was made from; the latest copy of a name counts. A file whose copy
    // a later one of its name replaced is the user's all the same.
    std::vector<platform::FileIdentity> origins;
    // One entry per work file, at the same index. A file with no record, or with an empty
    // identity, gets an empty FileIdentity.
    for (const std::string& file : WorkFiles) {
        const platform::FileIdentity copy = platform::IdentityOf(file);
        const auto made =
            std::find_if(origins_.copies.rbegin(), origins_.copies.rend(),
                         [&copy](const WorkCopy& entry) { return !copy.Empty() && entry.copy == copy; });
        origins.push_back(made == origins_.copies.rend() ? platform::FileIdentity{} : made->origin);
    }
    std::vector<platform::FileIdentity> added;
    // Every origin ever taken in this window, including those whose copy was replaced.
    for (const WorkCopy& entry : origins_.copies) added.push_back(entry.origin);
    // Files taken whose copy a later one of their name replaced, and that are not in the list again,
    // are named once.
    std::vector<std::string> notes;
    std::vector<platform::FileIdentity> named;
    for (const auto& [file, note] : origins_.replaced) {
        // A replaced file whose origin is again behind a current work copy will still be
        // converted, so it is not named. Each origin is named at most once.
        if (std::find(origins.begin(), origins.end(), file) != origins.end() ||
            std::find(named.begin(), named.end(), file) != named.end())
            continue;
        named.push_back(file);
        notes.push_back(note);
    }
    // Cleared so the same notes do not come back on the next run. The copy records stay.
    origins_.replaced.clear();
    Dialog_ConvertiMp3 run(Tools, converter_, this);
    run.ImpostaValori(WorkFiles, WorkFileCount, target, tipoAudio);
    run.Run().ProtectOrigins(std::move(origins), std::move(added));
    // Blocks until the run window closes.
    run.exec();

    // Files cut short, skipped or given up are told first, whatever became of the run.
    notes.insert(notes.end(), run.Run().Notes().begin(), run.Run().Notes().end());
    if (!notes.empty()) {
        std::string report = "Not every file was converted in full:";
        for (const std::string& note : notes) report += "\r\n\r\n" + note;
        platform::Ui().Message(report, MsgButtons::Ok, MsgIcon::Warning);
    }
    if (run.ExitValue) {
        // A file given up after a failed step, or skipped, has no new result to listen to.
        if (WorkFileCount == 1 && run.Run().FailedFiles() == 0 && run.Run().SkippedFiles() == 0) {
            // The result keeps the work file's name with the target's extension: "intro.wav" with
            // an mp3 target becomes "intro.mp3" in the target folder.
            const std::string name =
                ReplaceExtension(GetFileName(WorkFiles[0]), TestDestInMp3 ? ".mp3" : ".wav");
            const std::string result = JoinPath(target, name);
            // The result may still be missing, so no file is opened unless it exists.
            if (FileExists(result) &&
                platform::Ui().Message("Audio convertion complete\r\nDo you want listen audio file '" + name +
                                           "' ?",
                                       MsgButtons::YesNo) == MsgResult::Yes)
                OpenWithShell(result, "", false, GetFileFolder(result));
        }
        // Staying keeps the work folder, so more runs can be made, and falls through to re-read
        // the list.
        if (AskYesNo("Do you want exit from Audio Converter tool?")) {
            RemoveWorkFolder();
            ExitValue = true;
            accept();
            return;
        }
    } else if (!run.MexErrore.empty()) {
        // The run's error text is shown only when the run did not end with success.
        ShowError("Failed conversion: " + run.MexErrore);
    }
    // The list is re-read from the work folder whatever the run did.
    RefreshFileList();
}

// ---------------------------------------------------------------------------------------------
// The general module's procedures

void FillMp3Combos(Dialog_ConvertAudio& window) {
    // Each combo is cleared before being filled, so calling this again restores the defaults
    // rather than adding entries twice.
    const auto fill = [](QComboBox* box, std::initializer_list<const char*> entries, int defaultIndex) {
        box->clear();
        for (const char* entry : entries) box->addItem(entry);
        SelectListIndex(box, defaultIndex);
    };
    // Index 9 selects "24".
    fill(window.Combo_BitRate, {"128", "112", "96", "80", "64", "56", "48", "40", "32", "24", "16", "8"}, 9);
    // Index 1 selects "mono".
    fill(window.Combo_Canali, {"stereo", "mono"}, 1);
    // Index 0 selects "Automatic", which ReadMp3Settings turns into no resampling.
    fill(window.Combo_Frequenza, {"Automatic", "44100", "32000", "22050", "16000", "12000", "11025", "8000"},
         0);
}

void ShowMp3SizeEstimate(Dialog_ConvertAudio& window) {
    // With no bit rate selected, the label is left as it was.
    if (window.Combo_BitRate->currentIndex() < 0) return;
    const double rate = window.Combo_BitRate->currentText().toDouble();
    char text[32];
    // The estimate is the bit rate over 128, times 36 percent: 128 gives 36.00, and 24 gives 6.75.
    std::snprintf(text, sizeof text, "%.2f", rate * 36 / 128);
    std::string other;
    // The dot from snprintf is replaced by the separator GetDecimalSeparator returns.
    window.Label_InfoMp3->setText(
        platform::ToQString(ReplaceText(text, ".", GetDecimalSeparator(other)) + " %"));
}

void ReadMp3Settings(Dialog_ConvertAudio& window) {
    // Text that is not a number, such as an empty combo, gives 0.
    window.Tools.Mp3BitRate = window.Combo_BitRate->currentText().toInt();
    window.Tools.Mp3Channels =
        platform::EqualsNoCase(platform::FromQString(window.Combo_Canali->currentText()), "mono") ? 1 : 2;
    window.Tools.Mp3Resample =
        window.Combo_Frequenza->currentIndex() <= 0 ? 0 : window.Combo_Frequenza->currentText().toInt();
}

bool AddAudioFile(std::string_view targetFolder, QLabel* statusLabel, bool setDialogText,
                  std::string_view extension, WorkCopyOrigins* origins) {
    platform::FileDialogRequest request;
    // Without setDialogText, the dialog keeps the request's default title and filter.
    if (setDialogText) {
        request.title = "Select a " + std::string(extension) + " file to convert";
        request.filter = "Audio files (*" + std::string(extension) + ")|*" + std::string(extension);
    }
    request.initialFolder = AudioSourceFolder();
    std::string chosen;
    if (!platform::Ui().OpenFileDialog(request, chosen)) return false;
    RedrawWindowOf(statusLabel);
    // The source folder is stored only while the setting still reads "c:\" (in any case), so the
    // first file chosen fixes it and later choices do not change it.
    if (platform::EqualsNoCase(AudioSourceFolder(), "c:\\"))
        State().Settings.AudioSourceFolder.Set(GetFileFolder(chosen));
    SetStatus(statusLabel, "File copy in progress...");
    // A failed copy is reported, yet the result stays true, because the user did not cancel.
    if (!CopyToWork(chosen, targetFolder, origins)) ShowError("Error while copying file: " + chosen);
    SetStatus(statusLabel, "");
    return true;
}

bool AddAudioFolder(std::string_view targetFolder, QProgressBar* progressBar, QLabel* statusLabel,
                    std::string_view extension, std::string_view sourceFolder, WorkCopyOrigins* origins) {
    std::string source(sourceFolder);
    // A given source folder skips the folder chooser; an empty one asks, and a cancelled choice
    // returns false.
    if (source.empty()) {
        source = ChooseFolder("Select source folder");
        if (source.empty()) return false;
    }
    RedrawWindowOf(progressBar);
    SetStatus(statusLabel, "Copying files in progress...");

    long count = 0;
    // Only the count of subfolders is used, to decide whether to ask.
    ListSubfolders(source, count);
    bool withSubfolders = false;
    if (count > 0)
        withSubfolders = AskYesNo("In folder \"" + source + "\" there are also sub folders.\r\n" +
                                  "Would you like copy files also from all subfolders?");
    std::vector<std::string> files;
    if (withSubfolders) {
        FolderScan scan;
        ScanFolderTree(source, scan);
        // The tree scan lists every file, so the extension is filtered here, ignoring case.
        for (const std::string& file : scan.ScannedFiles)
            if (platform::EndsWithNoCase(file, extension)) files.push_back(file);
    } else {
        // Without subfolders, only the source folder's own files matching the pattern are taken;
        // `count` is reused for the call's count.
        files = ListFiles(source, "*" + std::string(extension), count);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        // Each failure is reported on its own and the rest are still copied. Files of the same
        // name found in different subfolders replace one another's copy, and CopyToWork records
        // this.
        if (!CopyToWork(files[i], targetFolder, origins))
            ShowError("Error in copying file [" + files[i] + "] in folder [" + std::string(targetFolder) +
                      "]");
        if (progressBar)
            SetProgressBar(progressBar, static_cast<double>(files.size()), static_cast<double>(i + 1));
    }
    SetStatus(statusLabel, "");
    // The bar is reset to empty once all files are copied.
    if (progressBar) progressBar->setValue(0);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dialog_ScegliConvAudio

Dialog_ScegliConvAudio::Dialog_ScegliConvAudio(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ScegliConvAudio");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("                   Choose audio converter tool");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    Pul_ConvWav2Wav =
        WithObjectName(new QPushButton("Wav->Wav  (Change wav format)", this), "Pul_ConvWav2Wav");
    Pul_ConvWav2Mp3 =
        WithObjectName(new QPushButton("Wav->Mp3 (From wav file to Mp3 file)", this), "Pul_ConvWav2Mp3");
    Pul_ConvMp32Wav =
        WithObjectName(new QPushButton("Mp3->Wav (From mp3 file to wav file)", this), "Pul_ConvMp32Wav");
    for (QPushButton* button : {Pul_ConvWav2Wav, Pul_ConvWav2Mp3, Pul_ConvMp32Wav}) {
        button->setMinimumSize(300, 32);
        layout->addWidget(button);
    }
    connect(Pul_ConvWav2Wav, &QPushButton::clicked, this, &Dialog_ScegliConvAudio::Pul_ConvWav2Wav_Click);
    connect(Pul_ConvWav2Mp3, &QPushButton::clicked, this, &Dialog_ScegliConvAudio::Pul_ConvWav2Mp3_Click);
    connect(Pul_ConvMp32Wav, &QPushButton::clicked, this, &Dialog_ScegliConvAudio::Pul_ConvMp32Wav_Click);
    ApplyUiFont(this);
    // The chooser's size is fixed to what its three buttons need.
    setFixedSize(sizeHint());
    CentreOnScreen(this);
}

void Dialog_ScegliConvAudio::OpenConverter(bool sourcesMp3, bool targetMp3) {
    // Uses the default WAV converter and blocks until the converter window closes; the chooser
    // then closes whatever the converter's result.
    Dialog_ConvertAudio converter(this);
    converter.ImpostaValori(sourcesMp3, targetMp3);
    converter.exec();
    accept();
}

void Dialog_ScegliConvAudio::Pul_ConvWav2Wav_Click() {
    // Wav sources, wav target.
    OpenConverter(false, false);
}
void Dialog_ScegliConvAudio::Pul_ConvWav2Mp3_Click() {
    // Wav sources, mp3 target.
    OpenConverter(false, true);
}
void Dialog_ScegliConvAudio::Pul_ConvMp32Wav_Click() {
    // Mp3 sources, wav target.
    OpenConverter(true, false);
}

} // namespace tavrel
