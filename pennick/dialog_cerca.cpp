/*
 * A find dialog with two modes: find and replace in the editor's text, or search the files of a
 * folder for a text. ImpostaValori sets the values and the mode, and FitToMode shows the frame for
 * that mode, then sizes and places the window. The buttons lead to SearchEngine, which reads the
 * search mode from the combo and searches either the editor's text, selecting the hit, or one
 * entry of CandidateFiles. SetSearchBusy and SetSearchIdle bracket each search: while busy_ is
 * set, the buttons are disabled and closing only sets BreakRequested, which the search hooks
 * return after serving events.
 */
#include "pennick/dialog_cerca.h"

#include "pennick/editor_text.h"
#include "pennick/find_files.h"
#include "pennick/text_file_edit.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/controls.h"
#include "shared/widgets/dialog_getdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pennick {

namespace {

using platform::FromQString;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::ToQString;
using platform::Ui;

// The designed sizes are those of the whole window, caption and borders included.
constexpr int kFrameWidthPixels = 6;
constexpr int kFrameHeightPixels = 26;
// The designed width in twips. FitToMode scales it by the font, turns it into pixels by dividing
// by kTwipsPerPixel, and then takes off the frame.
constexpr int kWidthTwips = 4425;
constexpr int kTextModeHeightTwips = 3840;
constexpr int kFileModeHeightTwips = 6375;

// Auto-default is turned off so that a focused button does not take the Enter key; only Pul_Find
// is made the default button.
QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A sunken panel whose minimum height is one font line plus 6 pixels, so the text fits inside the
// frame.
QLabel* MakeBorderLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumHeight(label->fontMetrics().height() + 6);
    return label;
}

} // namespace

// The folder picker is stored as a function and Pul_BrowseFolder_Click calls it through
// folderPicker_. It returns false and leaves the folder untouched when the picker's ExitValue is
// false.
Dialog_Cerca::Dialog_Cerca(SearchSettings& settings, TextFileEdit* editor, QWidget* parent)
    : QDialog(parent), settings_(settings), editor_(editor) {
    BuildControls();
    folderPicker_ = [this](std::string& folder) {
        Dialog_GetDir picker(Dialog_GetDir::Variant::Pennick, this);
        picker.exec();
        if (!picker.ExitValue) return false;
        folder = picker.PathDir;
        return true;
    };
}

void Dialog_Cerca::BuildControls() {
    setObjectName("Dialog_Cerca");
    // A tool window whose caption carries only the title and the close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel("Search Mode:", this);
    Label1->setObjectName("Label1");
    Combo_TipoRicerca = new QComboBox(this);
    Combo_TipoRicerca->setObjectName("Combo_TipoRicerca");
    Pul_Find = MakeButton("Pul_Find", "Find", this);
    Pul_Find->setDefault(true);
    Text_Find = new QLineEdit(this);
    Text_Find->setObjectName("Text_Find");
    // The filter lets a mouse release select the whole entry (see eventFilter).
    Text_Find->installEventFilter(this);

    Frame_Replace = new QFrame(this);
    Frame_Replace->setObjectName("Frame_Replace");
    Pul_CercaPrima = MakeButton("Pul_CercaPrima", "<", Frame_Replace);
    Pul_CercaDopo = MakeButton("Pul_CercaDopo", ">", Frame_Replace);
    Pul_Scambia = MakeButton("Pul_Scambia", "Swap ", Frame_Replace);
    Pul_Replace = MakeButton("Pul_Replace", "Replace", Frame_Replace);
    Text_Replace = new QLineEdit(Frame_Replace);
    Text_Replace->setObjectName("Text_Replace");
    Text_Replace->installEventFilter(this);
    Pul_ReplaceAll = MakeButton("Pul_ReplaceAll", "Rep. ALL", Frame_Replace);
    Label_Perc = MakeBorderLabel("Label_Perc", Frame_Replace);
    Label_Perc->setAlignment(Qt::AlignCenter);
    Label_Perc->setText("100 %");
    auto* replaceLayout = new QGridLayout(Frame_Replace);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(Pul_CercaPrima, 0, 0);
    replaceLayout->addWidget(Pul_CercaDopo, 0, 1);
    replaceLayout->addWidget(Pul_Scambia, 0, 2);
    replaceLayout->addWidget(Label_Perc, 0, 3);
    replaceLayout->addWidget(Text_Replace, 1, 0, 1, 3);
    replaceLayout->addWidget(Pul_Replace, 1, 3);
    replaceLayout->addWidget(Pul_ReplaceAll, 2, 3);
    replaceLayout->setColumnStretch(2, 1);
    // The arrow buttons get a width of twice their hint height, so they stay narrow beside the
    // stretched Swap column.
    for (QPushButton* button : {Pul_CercaPrima, Pul_CercaDopo})
        button->setFixedWidth(button->sizeHint().height() * 2);

    Frame_FindFiles = new QFrame(this);
    Frame_FindFiles->setObjectName("Frame_FindFiles");
    Pul_BrowseFolder = MakeButton("Pul_BrowseFolder", "Choose Folder", Frame_FindFiles);
    Label_PathFolder = MakeBorderLabel("Label_PathFolder", Frame_FindFiles);
    // A label paints the palette's Window colour only when it fills its background.
    Label_PathFolder->setAutoFillBackground(true);
    QPalette green = Label_PathFolder->palette();
    green.setColor(QPalette::Window, QColor(0, 64, 0));
    green.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label_PathFolder->setPalette(green);
    Label_PathFolder->setMinimumWidth(10);
    Label2 = new QLabel("File to parse:", Frame_FindFiles);
    Label2->setObjectName("Label2");
    Combo_FileType = new QComboBox(Frame_FindFiles);
    Combo_FileType->setObjectName("Combo_FileType");
    Check_SubFolder = new QCheckBox("Search in sub-folders, too", Frame_FindFiles);
    Check_SubFolder->setObjectName("Check_SubFolder");
    Check_Unicode = new QCheckBox("Unicode text", Frame_FindFiles);
    Check_Unicode->setObjectName("Check_Unicode");
    Check_FindSoloNome = new QCheckBox("Find only in file names", Frame_FindFiles);
    Check_FindSoloNome->setObjectName("Check_FindSoloNome");
    ProgressBar1 = new QProgressBar(Frame_FindFiles);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(ProgressBar1->fontMetrics().height());
    Label_PercAllFiles = MakeBorderLabel("Label_PercAllFiles", Frame_FindFiles);
    Label_PercAllFiles->setAlignment(Qt::AlignCenter);
    // Hidden until a folder search runs; it then shows the percent done within the current file,
    // through the hooks.
    Label_PercAllFiles->hide();
    List_Files = new QListWidget(Frame_FindFiles);
    List_Files->setObjectName("List_Files");
    QFont courier("Courier New", 9);
    courier.setStyleHint(QFont::TypeWriter);
    List_Files->setFont(courier);
    Label3 = new QLabel("Double click on a file of the list to load it in the editor", Frame_FindFiles);
    Label3->setObjectName("Label3");
    Label3->setWordWrap(true);
    auto* filesLayout = new QGridLayout(Frame_FindFiles);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(Pul_BrowseFolder, 0, 0);
    filesLayout->addWidget(Label_PathFolder, 0, 1);
    filesLayout->addWidget(Label2, 1, 0);
    filesLayout->addWidget(Combo_FileType, 1, 1);
    filesLayout->addWidget(Check_SubFolder, 2, 0, 1, 2);
    filesLayout->addWidget(Check_Unicode, 3, 0, 1, 2);
    filesLayout->addWidget(Check_FindSoloNome, 4, 0, 1, 2);
    filesLayout->addWidget(ProgressBar1, 5, 0, 1, 2);
    filesLayout->addWidget(Label_PercAllFiles, 6, 0, 1, 2);
    filesLayout->addWidget(List_Files, 7, 0, 1, 2);
    filesLayout->addWidget(Label3, 8, 0, 1, 2);
    filesLayout->setColumnStretch(1, 1);
    filesLayout->setRowStretch(7, 1);

    Pul_Break = MakeButton("Pul_Break", "Break", this);
    Label_Info = MakeBorderLabel("Label_Info", this);
    Pul_Chiudi = MakeButton("Pul_Chiudi", "Cancel", this);

    auto* layout = new QVBoxLayout(this);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(Label1);
    modeRow->addWidget(Combo_TipoRicerca, 1);
    layout->addLayout(modeRow);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(Text_Find, 1);
    findRow->addWidget(Pul_Find);
    layout->addLayout(findRow);
    layout->addWidget(Frame_Replace);
    // Frame_FindFiles takes stretch 1; the stretch item added after it gets its factor from
    // FitToMode.
    layout->addWidget(Frame_FindFiles, 1);
    // Spare height goes to the file list, or below the replace controls when it is hidden.
    layout->addStretch(0);
    layout->addWidget(Label_Info);
    Label_Info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(Pul_Break);
    bottomRow->addStretch(1);
    bottomRow->addWidget(Pul_Chiudi);
    layout->addLayout(bottomRow);

    // The lambdas drop the checked argument of clicked, so each handler takes no parameters.
    connect(Pul_Find, &QPushButton::clicked, this, [this] { Pul_Find_Click(); });
    connect(Pul_CercaDopo, &QPushButton::clicked, this, [this] { Pul_CercaDopo_Click(); });
    connect(Pul_CercaPrima, &QPushButton::clicked, this, [this] { Pul_CercaPrima_Click(); });
    connect(Pul_Replace, &QPushButton::clicked, this, [this] { Pul_Replace_Click(); });
    connect(Pul_ReplaceAll, &QPushButton::clicked, this, [this] { Pul_ReplaceAll_Click(); });
    connect(Pul_Scambia, &QPushButton::clicked, this, [this] { Pul_Scambia_Click(); });
    connect(Pul_Break, &QPushButton::clicked, this, [this] { Pul_Break_Click(); });
    connect(Pul_Chiudi, &QPushButton::clicked, this, [this] { Pul_Chiudi_Click(); });
    connect(Pul_BrowseFolder, &QPushButton::clicked, this, [this] { Pul_BrowseFolder_Click(); });
    connect(List_Files, &QListWidget::itemDoubleClicked, this, [this] { List_Files_DblClick(); });
}

// To be called before the dialog is shown. It resets FoundCount and ExitValue, picks the mode from
// TestFiles, and clears the Break request left from any earlier use.
void Dialog_Cerca::ImpostaValori(std::string_view MexPerFind, std::string_view MexPerReplace,
                                 std::string_view BufFolder, int IndiceExt, bool TestFiles) {
    FoundCount = 0;
    Text_Find->setText(ToQString(MexPerFind));
    Text_Replace->setText(ToQString(MexPerReplace));
    Text_Find->selectAll();
    ExitValue = false;
    fileMode_ = TestFiles;

    if (fileMode_) {
        setWindowTitle(" Find Files in folder");
        Label_PathFolder->setText(ToQString(BufFolder));
        Combo_FileType->clear();
        // The combo is cleared first, so a repeated call does not list each type twice.
        for (const FileType& type : kFileTypes) Combo_FileType->addItem(ToQString(type.caption));
        // An out-of-range index is clamped: a negative index picks the first type, and a too-large
        // one picks the last.
        Combo_FileType->setCurrentIndex(std::clamp(IndiceExt, 0, static_cast<int>(kFileTypes.size()) - 1));
    } else {
        setWindowTitle(" Find and Replace");
    }
    FitToMode();

    Combo_TipoRicerca->clear();
    Combo_TipoRicerca->addItem("Exact matching", kExactMatching);
    Combo_TipoRicerca->addItem("Near: All Words, same order (slow)", kNearSameOrder);
    Combo_TipoRicerca->addItem("Near: All Words, any order (very slow)", kNearAnyOrder);
    // The stored mode minus one is used as the row and clamped to the three rows. A mode of 0
    // selects the first row and a mode of 5 selects the third.
    Combo_TipoRicerca->setCurrentIndex(std::clamp(settings_.SearchMode - 1, 0, 2));
    BreakRequested = false;
    SetSearchIdle();
}

void Dialog_Cerca::FitToMode() {
    Frame_FindFiles->setVisible(fileMode_);
    Frame_Replace->setVisible(!fileMode_);
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The stretch item sits just after Frame_FindFiles. It gets factor 1 only in text mode, so
    // spare height goes below the replace controls there and to the file list in file mode.
    box->setStretch(box->indexOf(Frame_FindFiles) + 1, fileMode_ ? 0 : 1);
    const int heightTwips = fileMode_ ? kFileModeHeightTwips : kTextModeHeightTwips;
    // The sizes were made for an 8-point font with 13-pixel lines: a larger font grows them,
    // and the controls never get less than they need.
    const double scale = std::max(1.0, fontMetrics().height() / 13.0);
    // The layout is activated so that the minimum size reflects the frames just shown or hidden.
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    // With a 26-pixel line the scale is 2, so the twips width is doubled before the frame is taken
    // off. An 11-pixel line keeps the scale at 1.
    const int width = static_cast<int>(kWidthTwips * scale / kTwipsPerPixel) - kFrameWidthPixels;
    const int height = static_cast<int>(heightTwips * scale / kTwipsPerPixel) - kFrameHeightPixels;
    // The size is fixed, so the user cannot resize the window; the minimum the layout needs always
    // wins over the designed size.
    setFixedSize(std::max(width, least.width()), std::max(height, least.height()));

    const QScreen* screen = this->screen();
    // Without a screen the window keeps its size but is not moved.
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    if (fileMode_) {
        move(available.center() - QPoint(this->width() / 2, this->height() / 2));
    } else {
        const int top = parentWidget() ? parentWidget()->window()->frameGeometry().top() : available.top();
        // In text mode the window goes to the right edge of the available area, level with the top
        // of the parent's window. It leaves a gap of the frame width plus 200 twips in pixels.
        move(available.right() - (this->width() + kFrameWidthPixels) - 200 / kTwipsPerPixel, top);
    }
}

// Pul_Chiudi is disabled along with the search buttons, so Break is the only enabled button.
// Pul_BrowseFolder and the list check busy_ themselves.
void Dialog_Cerca::SetSearchBusy() {
    busy_ = true;
    Pul_Break->setEnabled(true);
    for (QPushButton* button :
         {Pul_CercaDopo, Pul_Chiudi, Pul_CercaPrima, Pul_Find, Pul_Replace, Pul_ReplaceAll, Pul_Scambia}) {
        button->setEnabled(false);
    }
    // The text searched must stay as it is while the search lets events through.
    if (editor_) editor_->setReadOnly(true);
}

// BreakRequested is cleared, so a Break pressed at the end of one search does not stop the next
// one. Label_Perc returns to its resting text of 100 %.
void Dialog_Cerca::SetSearchIdle() {
    Pul_Break->setEnabled(false);
    for (QPushButton* button :
         {Pul_CercaDopo, Pul_Chiudi, Pul_CercaPrima, Pul_Find, Pul_Replace, Pul_ReplaceAll, Pul_Scambia}) {
        button->setEnabled(true);
    }
    if (editor_) editor_->setReadOnly(false);
    Label_Perc->setText("100 %");
    BreakRequested = false;
    busy_ = false;
}

// serveEvents processes pending events so that a Break click can run, then returns BreakRequested
// so the search can stop. showProgress writes the percent into the given label: Label_Perc for the
// editor and Label_PercAllFiles for files.
SearchHooks Dialog_Cerca::Hooks(QLabel* progressLabel) {
    SearchHooks hooks;
    hooks.serveEvents = [this] {
        Ui().DoEvents();
        return BreakRequested;
    };
    hooks.showProgress = [progressLabel](int percent) {
        progressLabel->setText(QString::number(percent) + " %");
    };
    return hooks;
}

// Returns true only in file mode, when the file at fileIndex holds the text. In text mode the
// result is the selection, and the return value is false in every case.
bool Dialog_Cerca::SearchEngine(bool fromStart, bool forward, int fileIndex) {
    // The combo row's data, not the row number, becomes the stored search mode.
    settings_.SearchMode = Combo_TipoRicerca->currentData().toInt();
    if (fileMode_) {
        // An index outside CandidateFiles returns false without searching.
        if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= CandidateFiles.size()) return false;
        LastZone = {};
        FileSearchOptions options;
        options.mode = settings_.SearchMode;
        options.namesOnly = Check_FindSoloNome->isChecked();
        options.unicode = Check_Unicode->isChecked();
        // The searcher is kept while SearchesFor accepts the same text and options, so one folder
        // scan builds it once; otherwise a new one is put in its place.
        if (!fileSearcher_ || !fileSearcher_->SearchesFor(settings_.LastFindText, options))
            fileSearcher_.emplace(settings_.LastFindText, options);
        const SearchHit hit =
            fileSearcher_->Search(CandidateFiles[static_cast<size_t>(fileIndex)], Hooks(Label_PercAllFiles));
        return hit.found;
    }
    if (!editor_) return false;

    // Search positions start at 1, while the editor's selection starts at 0.
    long start = 1;
    if (fromStart) {
        // A search from the start also clears the zone kept between searches.
        LastZone = {};
    } else if (forward) {
        // Example: a selection at 0-based 10 with length 5 gives start 16, which is the 1-based
        // position of the first character after it.
        start = editor_->SelStart() + editor_->SelLength() + 1;
    } else {
        // Going backward, a 0-based SelStart of 10 is the 1-based position of the character just
        // before the selection. A start of 0 means nothing lies before it.
        start = editor_->SelStart();
        if (start < 1) {
            Ui().Message("Not Found");
            return false;
        }
    }
    const SearchHit hit = SearchText(editor_->Text(), settings_.LastFindText, settings_.SearchMode, start,
                                     forward, false, LastZone, Hooks(Label_Perc));
    // A search stopped by Break ends with no message.
    if (hit.stopped) return false;
    if (!hit.found) {
        Ui().Message("Not found");
        return false;
    }
    // Example: a hit with start 16 and end 21 gives SetSelection(15, 5).
    editor_->SetSelection(hit.start - 1, hit.end - hit.start);
    return false;
}

// Reads the text to find from its box and runs one search with it.
void Dialog_Cerca::FindFromTheBox(bool fromStart, bool forward) {
    settings_.LastFindText = FromQString(Text_Find->text());
    if (settings_.LastFindText.empty()) {
        Ui().Message("Missing text to find");
        return;
    }
    SetSearchBusy();
    // The file index is ignored in text mode.
    SearchEngine(fromStart, forward, 0);
    SetSearchIdle();
}

void Dialog_Cerca::Pul_Find_Click() {
    if (busy_) return;
    if (fileMode_) {
        // In file mode, Find runs the whole folder search instead of a text search.
        FindFiles();
        return;
    }
    FindFromTheBox(true, true);
}

void Dialog_Cerca::Pul_CercaDopo_Click() {
    if (busy_) return;
    FindFromTheBox(false, true);
}

void Dialog_Cerca::Pul_CercaPrima_Click() {
    if (busy_) return;
    FindFromTheBox(false, false);
}

// The selection is replaced only when it equals the find text without regard to case, which is
// normally after a Find has selected it.
void Dialog_Cerca::Pul_Replace_Click() {
    if (busy_ || !editor_) return;
    settings_.LastFindText = FromQString(Text_Find->text());
    if (settings_.LastFindText.empty()) {
        Ui().Message("Missing text to find");
        return;
    }
    if (!platform::EqualsNoCase(editor_->SelText(), settings_.LastFindText)) {
        Ui().Message("No more selected text to replace. Perform another Find operation");
        return;
    }
    // The search goes on after the replacement: what was put in is never searched again.
    editor_->ReplaceSelection(FromQString(Text_Replace->text()));
    Pul_CercaDopo_Click();
}

// The caret and the text are read before the confirmation; the search mode in the combo is not
// used here.
void Dialog_Cerca::Pul_ReplaceAll_Click() {
    if (busy_ || !editor_) return;
    settings_.LastFindText = FromQString(Text_Find->text());
    if (settings_.LastFindText.empty()) {
        Ui().Message("Nessun testo da cercare");
        return;
    }
    settings_.LastReplaceText = FromQString(Text_Replace->text());
    const long caret = editor_->SelStart();
    const std::string text = editor_->Text();
    if (Ui().Message("Are you sure to wish an ALL Find and Replace?", MsgButtons::YesNo, MsgIcon::Question) !=
        MsgResult::Yes) {
        return;
    }
    editor_->SetText(ReplaceNoCase(text, settings_.LastFindText, settings_.LastReplaceText));
    // The caret goes back to the same offset, which falls elsewhere in the text if replacements
    // before it changed its length.
    editor_->SetCaret(caret);
}

// Only LastReplaceText is stored; LastFindText is read from its box at the next search.
void Dialog_Cerca::Pul_Scambia_Click() {
    const QString find = Text_Find->text();
    Text_Find->setText(Text_Replace->text());
    Text_Replace->setText(find);
    settings_.LastReplaceText = FromQString(find);
}

// The flag is seen through serveEvents during a search, and by FindFiles after each file.
void Dialog_Cerca::Pul_Break_Click() {
    BreakRequested = true;
}

void Dialog_Cerca::Pul_Chiudi_Click() {
    ExitValue = false;
    reject();
}

// The label changes only when the picker returns a folder.
void Dialog_Cerca::Pul_BrowseFolder_Click() {
    if (busy_) return;
    std::string folder;
    if (folderPicker_ && folderPicker_(folder)) Label_PathFolder->setText(ToQString(folder));
}

// repaint draws the label at once, since the search loop does not return to the event loop between
// files.
void Dialog_Cerca::ShowInfo(const std::string& text) {
    Label_Info->setText(ToQString(text));
    Label_Info->repaint();
}

void Dialog_Cerca::FindFiles() {
    settings_.LastFindText = FromQString(Text_Find->text());
    if (settings_.LastFindText.empty()) {
        Ui().Message("Missing text to find");
        return;
    }
    BreakRequested = false;
    List_Files->clear();
    FoundFiles.clear();

    std::string folder = FromQString(Label_PathFolder->text());
    // A missing folder opens the picker. If the folder is still missing afterward, the search ends
    // without a message.
    if (!FolderExists(folder)) {
        Pul_BrowseFolder_Click();
        folder = FromQString(Label_PathFolder->text());
        if (!FolderExists(folder)) return;
    }

    // An empty combo gives index -1, which becomes the first type.
    const int typeIndex = std::max(0, Combo_FileType->currentIndex());
    std::string extension(kFileTypes[static_cast<size_t>(typeIndex)].extension);
    // The box starts with ".". Cancelling clears the answer, so the check below rejects it and
    // shows the message.
    if (typeIndex == kCustomExtensionIndex) {
        std::string answer = ".";
        if (!Ui().InputBox("Type the extension for file to parse\r\n\r\nExamples:  .bin  .cpp  .asm",
                           "Choose custom extension", answer)) {
            answer.clear();
        }
        if (!IsValidCustomExtension(answer)) {
            Ui().Message("Unvalid extension: missing the beginning '.' character");
            return;
        }
        extension = answer;
    }

    // The scan serves events at each folder: nothing may start another search meanwhile.
    SetSearchBusy();
    if (Check_SubFolder->isChecked()) ShowInfo("Scan Folder ...");
    CandidateFiles = CollectCandidateFiles(folder, extension, Check_SubFolder->isChecked());
    ShowInfo("");
    // The controls are restored before the message, so the dialog is usable once the message is
    // closed.
    if (CandidateFiles.empty()) {
        SetSearchIdle();
        Ui().Message("ERROR: there is no file of [" + FromQString(Combo_FileType->currentText()) +
                     "] type in folder: " + folder);
        return;
    }

    FoundCount = 0;
    // Cancel is hidden during the run; closing the window still goes through reject, which only
    // requests a Break.
    Pul_Chiudi->hide();
    Label_PercAllFiles->show();
    const int total = static_cast<int>(CandidateFiles.size());
    // A file that could not be read was not searched: it is named, with the reason, and not
    // counted among the files searched.
    std::vector<std::string> unread;
    for (int i = 0; i < total; ++i) {
        const std::string& path = CandidateFiles[static_cast<size_t>(i)];
        ShowInfo(GetFileName(path));
        // The bar shows i + 1 of total, so the last file fills it.
        SetProgressBar(ProgressBar1, total, i + 1);
        // fromStart is true, so each file is searched with a cleared zone.
        if (SearchEngine(true, true, i)) {
            List_Files->addItem(ToQString(ListedPath(path, folder)));
            List_Files->repaint();
            FoundFiles.push_back(path);
            ++FoundCount;
        } else if (fileSearcher_ && !fileSearcher_->ReadProblem().empty()) {
            unread.push_back(ListedPath(path, folder) + ": " + fileSearcher_->ReadProblem());
        }
        // The loop stops after the current file is finished, and the flag is cleared for the next
        // run.
        if (BreakRequested) {
            BreakRequested = false;
            break;
        }
    }
    Pul_Chiudi->show();
    Label_PercAllFiles->hide();
    // Example: 50 candidate files with 3 unread give "Found n / 47 files, 3 could not be read".
    const int searched = total - static_cast<int>(unread.size());
    ShowInfo("Found " + std::to_string(FoundCount) + " / " + std::to_string(searched) + " files" +
             (unread.empty() ? "" : ", " + std::to_string(unread.size()) + " could not be read"));
    ProgressBar1->setValue(0);
    if (!unread.empty()) {
        std::string text = List_Files->count() == 0 ? "No file found\r\n\r\n" : "";
        text += unread.size() == 1 ? "This file could not be read and was not searched:"
                                   : "These files could not be read and were not searched:";
        constexpr size_t kNamed = 20; // a box the screen holds
        for (size_t k = 0; k < unread.size() && k < kNamed; ++k) text += "\r\n" + unread[k];
        // Example: 25 unread files name the first 20 and end with "and 5 more".
        if (unread.size() > kNamed) text += "\r\nand " + std::to_string(unread.size() - kNamed) + " more";
        Ui().Message(text, MsgButtons::Ok, MsgIcon::Warning);
    } else if (List_Files->count() == 0) {
        Ui().Message("No file found");
    }
    SetSearchIdle();
}

void Dialog_Cerca::List_Files_DblClick() {
    // The list grows while a search runs; a choice waits for its end.
    if (busy_) return;
    const int index = List_Files->currentRow();
    // Rows match FoundFiles by index, since both are cleared together and filled together.
    if (index < 0 || static_cast<size_t>(index) >= FoundFiles.size()) return;
    const std::string path = FoundFiles[static_cast<size_t>(index)];
    // The .doc extension is compared without regard to case. Yes opens the file through the shell,
    // Cancel or closing the box does nothing, and No loads the file in the editor.
    if (platform::EqualsNoCase(GetExtension(path), ".doc")) {
        const MsgResult answer =
            Ui().Message("A Word file cann't loaded fine in Pennick, do you want open the file \"" +
                             GetFileName(path) + "\" using the Word Program?",
                         MsgButtons::YesNoCancel, MsgIcon::Question);
        if (answer == MsgResult::Yes) {
            OpenWithShell(path, "", false, "");
            return;
        }
        if (answer != MsgResult::No) return;
    }
    // The caller reads NuovoFile after an accepted exit.
    NuovoFile = path;
    ExitValue = true;
    accept();
}

// Cancel, Escape and the close button all lead here.
void Dialog_Cerca::reject() {
    // A running search keeps the window: closing it asks the search to stop instead.
    if (busy_) {
        BreakRequested = true;
        return;
    }
    ExitValue = false;
    QDialog::reject();
}

// Runs on every exit. In file mode the folder is stored only if it exists, and the file type is
// always stored, with -1 turned into 0.
void Dialog_Cerca::done(int result) {
    if (fileMode_) {
        const std::string folder = FromQString(Label_PathFolder->text());
        if (FolderExists(folder)) settings_.LastSearchFolder = folder;
        settings_.LastFileTypeIndex = std::max(0, Combo_FileType->currentIndex());
    }
    QDialog::done(result);
}

// Selecting the whole entry on mouse release lets one click and typing replace the entry; the
// event is then passed on.
bool Dialog_Cerca::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Text_Find) Text_Find->selectAll();
        if (watched == Text_Replace) Text_Replace->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pennick
