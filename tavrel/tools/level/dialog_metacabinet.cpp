/*
 * Builds the meta-cabinet window and turns its controls into the CabinetHeader kept in Header,
 * which is written into a .mtcab file. ImpostaValori sets the start state: the import ticks from
 * the CabinetImportOptions table, the on-error choice, and the help text from the program folder.
 * Create chooses a meta tr4 and a save name, may copy the tr4 into data\CAB_COPY, then fills
 * Header and passes it to CreateCabinetFile with callbacks that drive the label and the bar. Edit
 * reads an existing header back into the controls and enables Update, which recomputes the flags
 * and rewrites that header; the two paths switch which of Create and Update is enabled.
 */
#include "tavrel/tools/level/dialog_metacabinet.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/program_settings.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Shown when the help file is missing; the file says the same at more length.
constexpr std::string_view kBuiltInInstructions =
    "INSTRUCTIONS\r\n"
    "\r\n"
    "1) Load, with the [tr4 file] button, the meta tr4: the tr4 file whose geometry you reworked with\r\n"
    "   the Meta2tr program.\r\n"
    "\r\n"
    "2) In the frame of the data to import, tick the data that the future tr4 files, built from your\r\n"
    "   QVLT project, have to keep from the meta tr4.\r\n"
    "   Data ticked there may no longer be changed in QVLT: when it is, the new tr4 no longer fits the\r\n"
    "   cabinet, and the cabinet is skipped. The room geometry is always kept, so do not add rooms to\r\n"
    "   the project, or change them, in QVLT.\r\n"
    "   Some further data of the meta tr4 is kept in any case: the animation ranges of the textures,\r\n"
    "   which are bound to the texture map.\r\n"
    "\r\n"
    "3) Press [Create .mtcab file].\r\n"
    "\r\n"
    "4) Save the cabinet in the folder of the wad files from which the tr4 was built, with their\r\n"
    "   name: for wad files named level.* the cabinet is level.mtcab.\r\n"
    "\r\n"
    "[Edit old .mtcab] only serves to read and change the settings of an existing cabinet.\r\n";

// Asked before creating when no .wad file with the cabinet's name lies beside it; answering No
// stops the creation.
constexpr std::string_view kWadNameWarning =
    "Warning: the name you chose is not the same of wad files used to build some level.\r\n"
    "If the name is different, Brindlow will be not able to bind the cabinet file with a given set of "
    "wad files\r\n"
    "Do you want going on, anyway?";

// The typewriter hint lets Qt pick another fixed-pitch family when Courier New is not installed.
QFont FixedPitchFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Used for the help file, which lives in the program folder.
std::string ProgramFolderFile(std::string_view name) {
    return JoinPath(platform::ProgramFolder(), name);
}

// The file's date and time of last change; 0 when it cannot be read.
double FileDate(std::string_view path) {
    // The change time is turned by ToOleDate into the double that the header and OleDateText use;
    // a path that cannot be read from gives 0.
    platform::DirEntry entry;
    return platform::StatPath(path, entry) ? ToOleDate(entry.modified) : 0;
}

// Returns the pointer it was given, so that creating, naming and storing a control fit in one
// expression.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(name);
    return control;
}

} // namespace

const std::array<CabinetImportOption, kCabinetImportOptionCount>& CabinetImportOptions() {
    // Each entry holds its bit, the check box's object name, its caption and whether it starts
    // ticked. The bits are distinct single bits from 0x0001 to 0x2000, so ComputeCabinetFlags ORs
    // the ticked ones together and Edit tests each one with &. For example, Doors, Collisions and
    // Animated Textures give 0x0001 | 0x0002 | 0x0200 = 0x0203. The order also sets each box's
    // place in the grid.
    static const std::array<CabinetImportOption, kCabinetImportOptionCount> options = {{
        {0x0001, "Check_Doors", "Doors (portals: links between rooms)", true},
        {0x0002, "Check_Collisions", "Room Collisions", true},
        {0x0004, "Check_StaticItems", "Static Item Instances (position and amount for any room)", false},
        {0x0008, "Check_Liights", "Lights (all lights effect applied in rooms)", false},
        {0x0010, "Check_CameraPositions", "Camera Instances (positions and amount)", false},
        {0x0020, "Check_ObjectMesh", "Object Meshes and pointers (from wad file)", false},
        {0x0040, "Check_StaticSlots", "Static Slots (from wad file)", false},
        {0x0080, "Check_MoveableSlots", "Moveable Slots (from wad file)", false},
        {0x0100, "Check_FlyByCamera", "Fly-by Camera instances (position and amount)", false},
        {0x0200, "Check_AnimatedTexture", "Data about Animated Textures (not maps, animation data)", true},
        {0x0400, "Check_AnimSlot", "Moveable Animation (from wad file)", false},
        {0x0800, "Check_BoxZoneOverlaps", "Boxes and Overlaps", true},
        {0x1000, "Check_SpriteTailsAndSequence", "Sprite Tails and Sequences", true},
        {0x2000, "Check_RoomPosition", "3d Room Position", true},
    }};
    // Built once on the first call and shared by every caller.
    return options;
}

Dialog_MetaCabinet::Dialog_MetaCabinet(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_MetaCabinet");
    // A dialog, not in the taskbar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle("  MetaTr-Cabinet management");
    BuildControls();
    ApplyUiFont(this);
    // Opens at its least size, which fits a small screen; taller, the instructions show more.
    resize(minimumSizeHint());
}

void Dialog_MetaCabinet::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    // The instructions take what height the window has; the window then fits a small screen.
    Text_Help = Named(new QPlainTextEdit(this), "Text_Help");
    Text_Help->setReadOnly(true);
    Text_Help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_Help->setFont(FixedPitchFont());
    Text_Help->setMinimumHeight(120);
    // The built-in text is shown until ImpostaValori loads the help file. Its CRLF line ends
    // become LF for the edit box, and Export turns them back into CRLF.
    Text_Help->setPlainText(platform::ToQString(ReplaceText(kBuiltInInstructions, "\r\n", "\n")));
    // Stretch 1 makes the instructions the only part that takes extra height.
    layout->addWidget(Text_Help, 1);

    auto* fileGrid = new QGridLayout;
    fileGrid->setVerticalSpacing(4);
    // Column 1 (the paths) gets three times the spare width that column 3 (the dates) gets.
    fileGrid->setColumnStretch(1, 3);
    fileGrid->setColumnStretch(3, 1);
    Pul_ExportInstrucitons = Named(new QPushButton("Export Instructions", this), "Pul_ExportInstrucitons");
    Pul_LoadTr4File = Named(new QPushButton("tr4 file", this), "Pul_LoadTr4File");
    Label_Tr4MetaFile = Named(new QLabel(this), "Label_Tr4MetaFile");
    Label_DateTr4 = Named(new QLabel(this), "Label_DateTr4");
    Label_MtCabFile = Named(new QLabel(this), "Label_MtCabFile");
    Label_DateCabinet = Named(new QLabel(this), "Label_DateCabinet");
    for (QLabel* label : {Label_Tr4MetaFile, Label_MtCabFile}) {
        label->setFrameShape(QFrame::StyledPanel);
        label->setMinimumWidth(460);
    }
    // Each file's date beside its path.
    fileGrid->addWidget(Pul_LoadTr4File, 0, 0);
    fileGrid->addWidget(Label_Tr4MetaFile, 0, 1);
    fileGrid->addWidget(new QLabel("Meta Tr4 Date:", this), 0, 2, Qt::AlignRight);
    fileGrid->addWidget(Label_DateTr4, 0, 3);
    fileGrid->addWidget(new QLabel(".mtcab path:", this), 1, 0, Qt::AlignRight);
    fileGrid->addWidget(Label_MtCabFile, 1, 1);
    fileGrid->addWidget(new QLabel("Cabinet Date:", this), 1, 2, Qt::AlignRight);
    fileGrid->addWidget(Label_DateCabinet, 1, 3);
    layout->addLayout(fileGrid);

    Frame_Settings =
        Named(new QGroupBox("Importing Settings: Data to import from .mtcab file, to new tr4 file "
                            "(Note: as default it will be imported: room geometry and all texture "
                            "maps )",
                            this),
              "Frame_Settings");
    auto* checks = new QGridLayout(Frame_Settings);
    checks->setContentsMargins(9, 4, 9, 4);
    checks->setVerticalSpacing(0);
    const auto& options = CabinetImportOptions();
    for (size_t i = 0; i < options.size(); ++i) {
        // importChecks_[i] belongs to options[i] by index, and ComputeCabinetFlags, ImpostaValori
        // and Edit all rely on that. Entry i goes to row i % 7 and column i / 7; for example,
        // entry 9 (Animated Textures) lands in row 2, column 1.
        importChecks_[i] = Named(new QCheckBox(options[i].Caption, Frame_Settings), options[i].Name);
        const int row = static_cast<int>(i % 7);
        const int column = static_cast<int>(i / 7);
        checks->addWidget(importChecks_[i], row, column);
    }
    layout->addWidget(Frame_Settings);

    Frame1 = Named(new QGroupBox("General Settings", this), "Frame1");
    auto* general = new QGridLayout(Frame1);
    general->setContentsMargins(9, 4, 9, 4);
    general->setVerticalSpacing(0);
    Opt_OnError_MsgBox =
        Named(new QRadioButton("Prompt with Message Box to choose action to perform", Frame1),
              "Opt_OnError_MsgBox");
    Opt_OnError_WarnAndUse =
        Named(new QRadioButton("Show warning message in vev2od log and try anyway to use cabinet", Frame1),
              "Opt_OnError_WarnAndUse");
    Opt_OnError_WarnAndSkip =
        Named(new QRadioButton("Show warning message in vev2od log and skip the usage of cabinet", Frame1),
              "Opt_OnError_WarnAndSkip");
    Check_CreateLog =
        Named(new QCheckBox("Create a log file trle\\data\\log_LevelName.txt with infos about meta cab "
                            "importing (created by Brindlow program, for debugging)",
                            Frame1),
              "Check_CreateLog");
    Check_SalvaMetaTr4Originale =
        Named(new QCheckBox(
                  "On creation of cabinet, create a copy of original meta tr4 file to preserve it, moving "
                  "the copy to TRLE\\DATA\\CAB_COPY  subfolder (Suggested)",
                  Frame1),
              "Check_SalvaMetaTr4Originale");
    // The three choices share two rows, the question beside the first.
    general->addWidget(new QLabel("If new (qvlt) tr4 appears uncompatible with current cabinet:", Frame1), 0,
                       0);
    // The radio buttons share Frame1 as parent, so Qt keeps at most one of the three checked.
    general->addWidget(Opt_OnError_MsgBox, 0, 1);
    general->addWidget(Opt_OnError_WarnAndUse, 1, 0);
    general->addWidget(Opt_OnError_WarnAndSkip, 1, 1);
    general->addWidget(Check_CreateLog, 2, 0, 1, 2);
    general->addWidget(Check_SalvaMetaTr4Originale, 3, 0, 1, 2);
    layout->addWidget(Frame1);

    Label_Info = Named(new QLabel(this), "Label_Info");
    Label_Info->setFrameShape(QFrame::StyledPanel);
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    // The bar runs from 0 to 100 and starts empty.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* progress = new QHBoxLayout;
    progress->addWidget(Label_Info, 2);
    progress->addWidget(ProgressBar1, 1);
    layout->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    Pul_Crea_MetaCabinet = Named(new QPushButton("Create .mtcab file", this), "Pul_Crea_MetaCabinet");
    Pul_EditMetaCabinet = Named(new QPushButton("Edit old .mtcab file", this), "Pul_EditMetaCabinet");
    Pul_UpdateCab = Named(new QPushButton("Update .mtcab file", this), "Pul_UpdateCab");
    Pul_Annulla = Named(new QPushButton("Quit", this), "Pul_Annulla");
    for (QPushButton* button : {Pul_Crea_MetaCabinet, Pul_EditMetaCabinet, Pul_UpdateCab})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(Pul_ExportInstrucitons);
    buttons->addWidget(Pul_Annulla);
    layout->addLayout(buttons);

    connect(Pul_ExportInstrucitons, &QPushButton::clicked, this,
            &Dialog_MetaCabinet::Pul_ExportInstrucitons_Click);
    connect(Pul_LoadTr4File, &QPushButton::clicked, this, &Dialog_MetaCabinet::Pul_LoadTr4File_Click);
    connect(Pul_Crea_MetaCabinet, &QPushButton::clicked, this,
            &Dialog_MetaCabinet::Pul_Crea_MetaCabinet_Click);
    connect(Pul_EditMetaCabinet, &QPushButton::clicked, this, &Dialog_MetaCabinet::Pul_EditMetaCabinet_Click);
    connect(Pul_UpdateCab, &QPushButton::clicked, this, &Dialog_MetaCabinet::Pul_UpdateCab_Click);
    connect(Pul_Annulla, &QPushButton::clicked, this, &Dialog_MetaCabinet::Pul_Annulla_Click);
}

void Dialog_MetaCabinet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the primary screen's free area once the window's size is known; with no screen it
    // stays where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

std::string Dialog_MetaCabinet::TrleFolder() {
    // The TRLE folder from the settings, with surrounding blanks trimmed; the data, graphics\wads
    // and CAB_COPY folders are built on it.
    return TrimBlanks(State().Settings.CurrentTrleFolder.Value());
}

std::string Dialog_MetaCabinet::LabelText(const QLabel* label) const {
    return platform::FromQString(label->text());
}

void Dialog_MetaCabinet::SetLabelText(QLabel* label, std::string_view text) {
    label->setText(platform::ToQString(text));
}

// The steps run inside one click without serving the event loop: the label and the bar are
// repainted at each one so that they show it.
void Dialog_MetaCabinet::ShowStep(std::string_view text) {
    SetLabelText(Label_Info, text);
    Label_Info->repaint();
}

void Dialog_MetaCabinet::ImpostaValori() {
    // The start state: Create and Edit are on, and Update stays off until Edit has loaded a
    // cabinet.
    Pul_Crea_MetaCabinet->setEnabled(true);
    Pul_EditMetaCabinet->setEnabled(true);
    Pul_UpdateCab->setEnabled(false);
    const auto& options = CabinetImportOptions();
    // Every import tick is reset to its table default.
    for (size_t i = 0; i < options.size(); ++i) SetChecked(importChecks_[i], options[i].SetAtStart);
    SetChecked(Check_CreateLog, false);
    // Warn-and-skip is the default choice on error; the log is off, and keeping a copy of the meta
    // tr4 is on.
    SetChecked(Opt_OnError_WarnAndSkip, true);
    SetChecked(Check_SalvaMetaTr4Originale, true);

    // When the help file exists it replaces the built-in text; when it is missing, a message is
    // shown and the built-in text stays.
    const std::string help = ProgramFolderFile(kCabinetHelpFileName);
    if (FileExists(help)) {
        Text_Help->setPlainText(platform::ToQString(ReplaceText(ReadWholeFile(help), "\r\n", "\n")));
    } else {
        platform::Ui().Message(
            "Error: not found help file: \"" + help +
                "\"\r\nTry to perform an update to fix this problem. Now this tool will show "
                "only a short help file",
            platform::MsgButtons::Ok);
    }
}

void Dialog_MetaCabinet::ComputeCabinetFlags() {
    // The OR of the bits of every ticked option.
    uint32_t import = 0;
    const auto& options = CabinetImportOptions();
    for (size_t i = 0; i < options.size(); ++i)
        if (importChecks_[i]->isChecked()) import |= options[i].Bit;
    // The first checked of warn-and-use, warn-and-skip and message box decides; with none checked
    // the value is 0. The log bit is then added on top of that choice.
    uint32_t onError = 0;
    if (Opt_OnError_WarnAndUse->isChecked())
        onError = kOnErrorWarnAndUse;
    else if (Opt_OnError_WarnAndSkip->isChecked())
        onError = kOnErrorWarnAndSkip;
    else if (Opt_OnError_MsgBox->isChecked())
        onError = kOnErrorMsgBox;
    if (Check_CreateLog->isChecked()) onError += kOnErrorCreateLog;
    // Only these two fields of Header are written here.
    Header.ImportFlags = import;
    Header.OnErrorFlags = onError;
}

void Dialog_MetaCabinet::Pul_LoadTr4File_Click() {
    platform::FileDialogRequest request;
    request.title = "Select tr4 file (containing meta2tr geometry)";
    request.filter = "Tr4 Files|*.tr4";
    request.initialFolder = JoinPath(TrleFolder(), "data");
    std::string chosen;
    // A cancelled dialog leaves the label as it was.
    if (!platform::Ui().OpenFileDialog(request, chosen)) return;
    SetLabelText(Label_Tr4MetaFile, chosen);
}

void Dialog_MetaCabinet::Pul_Crea_MetaCabinet_Click() {
    // The path is taken from the label. When it is not an existing file the chooser opens, and
    // when it still names none the creation stops.
    std::string meta = LabelText(Label_Tr4MetaFile);
    if (!FileExists(meta)) {
        Pul_LoadTr4File_Click();
        meta = LabelText(Label_Tr4MetaFile);
        if (!FileExists(meta)) return;
    }

    platform::FileDialogRequest request;
    request.title = "Save cabinet file";
    // The save dialog proposes a name taken from the meta tr4's file name and opens in the wads
    // folder.
    request.fileName = GetBareFileName(meta);
    request.filter = "Meta Cabinet Files (*.mtcab)|*.mtcab";
    request.initialFolder = JoinPath(JoinPath(TrleFolder(), "graphics"), "wads");
    std::string cabinet;
    if (!platform::Ui().SaveFileDialog(request, cabinet)) return;

    // The converter finds a cabinet by the name of the wad files it belongs to.
    if (!FileExists(ReplaceExtension(cabinet, ".wad")) &&
        platform::Ui().Message(kWadNameWarning, platform::MsgButtons::YesNo) == platform::MsgResult::No)
        return;

    // The cabinet date shows the time of creation. MetaTr4Date is read before any copy is made, so
    // it is the change time of the file the user chose.
    SetLabelText(Label_DateCabinet, OleDateText(NowAsOleDate()));
    SetLabelText(Label_MtCabFile, cabinet);
    Header.MetaTr4Date = FileDate(meta);
    // The fixed header size goes into every new cabinet.
    Header.HeaderSize = kCabinetHeaderSize;

    // The copy goes into <TRLE>\data\CAB_COPY, which is created when missing. It is skipped when
    // the chosen file already is that copy (names compared ignoring case); on success, both the
    // header and the label point at the copy.
    if (Check_SalvaMetaTr4Originale->isChecked()) {
        const std::string copyFolder = JoinPath(JoinPath(TrleFolder(), "data"), "CAB_COPY");
        if (!FolderExists(copyFolder)) MakeFolder(copyFolder);
        const std::string copy = JoinPath(copyFolder, GetFileName(meta));
        // A failed copy is passed over: the chosen file serves.
        if (!platform::EqualsNoCase(copy, meta) && CopyFileOverwrite(meta, copy)) {
            meta = copy;
            SetLabelText(Label_Tr4MetaFile, meta);
        }
    }

    // The label shows the date recorded in the header, not the change time of the copy.
    SetLabelText(Label_DateTr4, OleDateText(Header.MetaTr4Date));
    Header.MetaTr4Path = meta;
    ComputeCabinetFlags();
    // Update stays off, because it applies only to a cabinet loaded by Edit.
    Pul_UpdateCab->setEnabled(false);

    Tr4Io io;
    // Each step's text is shown and painted at once, and progress arrives as a fraction measured
    // against 1.0.
    io.Step = [this](std::string_view text) { ShowStep(text); };
    io.Progress = [this](double fraction) { SetProgressBar(ProgressBar1, 1.0, fraction); };
    // When creation fails the click ends here, with the label showing the last step that was
    // reached.
    if (!CreateCabinetFile(cabinet, Header, io)) return;

    ShowStep("Created cabinet file: " + cabinet);
    // The bar is emptied once creation has succeeded.
    ProgressBar1->setValue(0);
    platform::Ui().Message("Created successfully cabinet file: " + cabinet, platform::MsgButtons::Ok);
}

void Dialog_MetaCabinet::Pul_EditMetaCabinet_Click() {
    platform::FileDialogRequest request;
    request.title = "Select cabinet file to edit";
    request.filter = "Meta Cabinet files (*.mtcab)|*.mtcab";
    request.initialFolder = JoinPath(JoinPath(TrleFolder(), "graphics"), "wads");
    std::string cabinet;
    if (!platform::Ui().OpenFileDialog(request, cabinet)) return;

    // Only a cabinet is edited: anything else would have its first bytes overwritten by Update.
    CabinetHeader read;
    std::string error;
    // The reader's error text is shown, and Header stays unchanged.
    if (!ReadCabinetHeader(cabinet, read, error)) {
        platform::Ui().Message("Error: the file \"" + cabinet +
                                   "\" is not a cabinet file that can be edited: " + error,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    // Header is replaced only after a successful read; the cabinet date shown is the file's change
    // time.
    SetLabelText(Label_DateCabinet, OleDateText(FileDate(cabinet)));
    Header = read;

    // Edit mode: Update is on and Create is off until an update succeeds.
    Pul_UpdateCab->setEnabled(true);
    Pul_Crea_MetaCabinet->setEnabled(false);
    // Unticked first, so the log box ends ticked only when the cabinet's log bit is set.
    SetChecked(Check_CreateLog, false);

    SetLabelText(Label_DateTr4, OleDateText(Header.MetaTr4Date));
    SetLabelText(Label_Tr4MetaFile, TrimBlanks(Header.MetaTr4Path));
    ShowStep("Loaded cabinet file: " + cabinet);
    SetLabelText(Label_MtCabFile, cabinet);

    // In this order, so that the last bit set decides; with none of the three the choice stays.
    if (Header.OnErrorFlags & kOnErrorWarnAndUse) SetChecked(Opt_OnError_WarnAndUse, true);
    if (Header.OnErrorFlags & kOnErrorMsgBox) SetChecked(Opt_OnError_MsgBox, true);
    if (Header.OnErrorFlags & kOnErrorWarnAndSkip) SetChecked(Opt_OnError_WarnAndSkip, true);
    if (Header.OnErrorFlags & kOnErrorCreateLog) SetChecked(Check_CreateLog, true);

    const auto& options = CabinetImportOptions();
    // Each import tick is set from its own bit of the loaded flags.
    for (size_t i = 0; i < options.size(); ++i)
        SetChecked(importChecks_[i], (Header.ImportFlags & options[i].Bit) != 0);
}

void Dialog_MetaCabinet::Pul_UpdateCab_Click() {
    // Only the flags are recomputed from the controls; every other field of Header stays as Edit
    // loaded it, and the file is the one named in the label.
    ComputeCabinetFlags();
    const std::string cabinet = LabelText(Label_MtCabFile);
    std::string error;
    // On failure the window stays in edit mode, so the update can be tried again.
    if (!UpdateCabinetHeader(cabinet, Header, error)) {
        platform::Ui().Message("Error: the cabinet file \"" + cabinet + "\" has not been updated: " + error,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    platform::Ui().Message("Meta Cabinet file [" + GetFileName(cabinet) + "] has been updated",
                           platform::MsgButtons::Ok);
    // After a successful update the buttons return to the create state.
    Pul_UpdateCab->setEnabled(false);
    Pul_Crea_MetaCabinet->setEnabled(true);
}

void Dialog_MetaCabinet::Pul_ExportInstrucitons_Click() {
    const std::string help = ProgramFolderFile(kCabinetHelpFileName);
    // The edit box's text, with LF turned back into CRLF, overwrites the help file in the program
    // folder; the file is opened only when the write succeeds.
    const std::string text = ReplaceText(platform::FromQString(Text_Help->toPlainText()), "\n", "\r\n");
    if (!WriteTextFile(help, text)) {
        platform::Ui().Message("Error: the instructions could not be written into \"" + help + "\"",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    OpenWithShell(help, "", false, GetFileFolder(help));
}

void Dialog_MetaCabinet::Pul_Annulla_Click() {
    // Closes the window through the dialog's reject path.
    reject();
}

} // namespace tavrel
