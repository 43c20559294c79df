/*
 * Drives one skin remapping run from a modal window. The constructor lays out and labels the
 * controls, and ImpostaValori resets the state's manual hair settings and RemapWad and refills the
 * fixed lists. Browse parses a wad into a separate record and only on success replaces
 * State().RemapWad, recomputes the remapper's chains and placements, and fills the slot lists.
 * Start snapshots the controls into RemapOptions and hands them, with status, progress and
 * manual-hair callbacks, to SkinRemapper::Run, then writes the possibly changed options back into
 * the controls. After a completed run the wad must be browsed again before another start.
 */
#include "tavrel/tools/mesh/dialog_remapskin.h"

#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/mesh/dialog_hairmanuall.h"
#include "tavrel/tools/wad/wad_controls.h"
#include "tavrel/tools/wad/wad_reader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrel {

namespace {

// Gives the item data of the current line, which FillMoveableCombo sets to the moveable's index,
// or -1 when no line is selected, for example after a wad whose list matched no slot.
int32_t SelectedData(const QComboBox* box) {
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

} // namespace

void FillMoveableCombo(QComboBox* box, const WadRecord& wad, int32_t slot) {
    box->clear();
    int selected = -1;
    for (size_t i = 0; i < wad.Moveables.size(); ++i) {
        box->addItem(UiQString(GetObjectSlotName(wad.Moveables[i].ObjectId)), int(i));
        if (wad.Moveables[i].ObjectId == slot) selected = int(i);
    }
    box->setCurrentIndex(selected);
}

Dialog_RemapSkin::Dialog_RemapSkin(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_RemapSkin");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(" Remapping of Lara's Skin object");
    // The remapper is created once, with the state's RemapWad, ManualHair and Placements, before
    // any control exists; ImpostaValori and the browse step later change that state rather than
    // the remapper.
    remapper_ = std::make_unique<SkinRemapper>(State().RemapWad, State().ManualHair, State().Placements);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(WithObjectName(new QLabel("WAD", this), "Label1"));
    Label_NomeWad = MakeWadLabel(this, "Label_NomeWad");
    Label_NomeWad->setStyleSheet(
        "QLabel { color: #00ff00; background-color: #004000; border: 1px solid gray; }");
    Label_NomeWad->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(Label_NomeWad, 1);
    Pul_SfogliaWad = WithObjectName(new QPushButton("Browse", this), "Pul_SfogliaWad");
    top->addWidget(Pul_SfogliaWad);
    layout->addLayout(top);
    auto* skin = new QHBoxLayout;
    auto* label2 = WithObjectName(new QLabel("LARA SKIN to remap is in slot:", this), "Label2");
    skin->addWidget(label2);
    Combo_LaraSkin = WithObjectName(new QComboBox(this), "Combo_LaraSkin");
    skin->addWidget(Combo_LaraSkin, 1);
    layout->addLayout(skin);

    // The window fits a 600-pixel screen: controls that can share a row do, so the rows that
    // follow the font stay few.
    Frame_Hair = WithObjectName(new QGroupBox(" Hair Settings ", this), "Frame_Hair");
    auto* hair = new QGridLayout(Frame_Hair);
    hair->addWidget(WithObjectName(new QLabel("Slot with Hair:", Frame_Hair), "Label8"), 0, 0);
    Combo_HairSlot = WithObjectName(new QComboBox(Frame_Hair), "Combo_HairSlot");
    hair->addWidget(Combo_HairSlot, 0, 1);
    auto* label4 = WithObjectName(new QLabel("Hair type to remap:", Frame_Hair), "Label4");
    hair->addWidget(label4, 0, 2);
    Combo_TipoHair = WithObjectName(new QComboBox(Frame_Hair), "Combo_TipoHair");
    hair->addWidget(Combo_TipoHair, 0, 3);
    Check_HairHoleGiaOk = WithObjectName(new QCheckBox(Frame_Hair), "Check_HairHoleGiaOk");
    hair->addWidget(Check_HairHoleGiaOk, 1, 0, 1, 4);
    auto* label5 = WithObjectName(new QLabel(Frame_Hair), "Label5");
    // One bold copy of the label's default font, reused below for both method radio buttons so the
    // two method headings look alike.
    QFont bold = label5->font();
    bold.setBold(true);
    label5->setFont(bold);
    hair->addWidget(label5, 2, 0, 1, 4);
    Opt_Automatic = WithObjectName(new QRadioButton(Frame_Hair), "Opt_Automatic");
    Opt_Automatic->setFont(bold);
    hair->addWidget(Opt_Automatic, 3, 0, 1, 4);
    auto* label6 = WithObjectName(new QLabel(Frame_Hair), "Label6");
    label6->setWordWrap(true);
    hair->addWidget(label6, 4, 0, 1, 4);
    Check_AlignHair = WithObjectName(new QCheckBox(Frame_Hair), "Check_AlignHair");
    hair->addWidget(Check_AlignHair, 5, 0, 1, 4);
    Opt_ManualHair = WithObjectName(new QRadioButton(Frame_Hair), "Opt_ManualHair");
    Opt_ManualHair->setFont(bold);
    hair->addWidget(Opt_ManualHair, 6, 0, 1, 4);
    auto* label7 = WithObjectName(new QLabel(Frame_Hair), "Label7");
    label7->setWordWrap(true);
    hair->addWidget(label7, 7, 0, 1, 4);
    Pul_SetHairHole = WithObjectName(new QPushButton(Frame_Hair), "Pul_SetHairHole");
    hair->addWidget(Pul_SetHairHole, 8, 0);
    Label_InfoHairData = MakeWadLabel(Frame_Hair, "Label_InfoHairData");
    // Copies the style sheet set on the wad label, so it depends on that label being styled first.
    Label_InfoHairData->setStyleSheet(Label_NomeWad->styleSheet());
    hair->addWidget(Label_InfoHairData, 8, 1, 1, 3);
    // Column 1 takes the spare width, so the hair slot list and the hair vertex summary grow with
    // the window.
    hair->setColumnStretch(1, 1);
    layout->addWidget(Frame_Hair);

    Frame1 = WithObjectName(new QGroupBox(" General Settings  ", this), "Frame1");
    auto* general = new QGridLayout(Frame1);
    Check_RemapLaraJoint = WithObjectName(new QCheckBox(Frame1), "Check_RemapLaraJoint");
    Combo_LaraSwapJoint = WithObjectName(new QComboBox(Frame1), "Combo_LaraSwapJoint");
    general->addWidget(Check_RemapLaraJoint, 0, 0);
    general->addWidget(Combo_LaraSwapJoint, 0, 1);
    Check_RemapLaraScream = WithObjectName(new QCheckBox(Frame1), "Check_RemapLaraScream");
    Combo_SlotLaraScream = WithObjectName(new QComboBox(Frame1), "Combo_SlotLaraScream");
    general->addWidget(Check_RemapLaraScream, 1, 0);
    general->addWidget(Combo_SlotLaraScream, 1, 1);
    auto* label3 = WithObjectName(new QLabel(Frame1), "Label3");
    Combo_Tollerance = WithObjectName(new QComboBox(Frame1), "Combo_Tollerance");
    general->addWidget(label3, 2, 0);
    general->addWidget(Combo_Tollerance, 2, 1);
    Check_DebugMode = WithObjectName(new QCheckBox(Frame1), "Check_DebugMode");
    general->addWidget(Check_DebugMode, 3, 0);
    Check_Backup = WithObjectName(new QCheckBox(Frame1), "Check_Backup");
    general->addWidget(Check_Backup, 3, 1);
    general->setColumnStretch(1, 1);
    layout->addWidget(Frame1);

    Label_InfoOperazione = WithObjectName(new QLabel(this), "Label_InfoOperazione");
    Label_InfoOperazione->setFrameShape(QFrame::Box);
    ProgrBar_Operazione = WithObjectName(new QProgressBar(this), "ProgrBar_Operazione");
    auto* progress = new QHBoxLayout;
    progress->addWidget(Label_InfoOperazione, 2);
    progress->addWidget(ProgrBar_Operazione, 1);
    layout->addLayout(progress);
    auto* buttons = new QHBoxLayout;
    Pul_Start = WithObjectName(new QPushButton(this), "Pul_Start");
    Pul_ShowRefImage = WithObjectName(new QPushButton(this), "Pul_ShowRefImage");
    Pul_Help = WithObjectName(new QPushButton(this), "Pul_Help");
    Pul_ShowLog = WithObjectName(new QPushButton(this), "Pul_ShowLog");
    Pul_Cancel = WithObjectName(new QPushButton(this), "Pul_Cancel");
    for (QPushButton* b : {Pul_Start, Pul_ShowRefImage, Pul_Help, Pul_ShowLog}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);

    connect(Pul_SfogliaWad, &QPushButton::clicked, this, [this] { Pul_SfogliaWad_Click(); });
    connect(Pul_Start, &QPushButton::clicked, this, [this] { Pul_Start_Click(); });
    connect(Pul_ShowLog, &QPushButton::clicked, this, [this] { Pul_ShowLog_Click(); });
    connect(Pul_ShowRefImage, &QPushButton::clicked, this, [this] { Pul_ShowRefImage_Click(); });
    connect(Pul_SetHairHole, &QPushButton::clicked, this, [this] { Pul_SetHairHole_Click(); });
    connect(Pul_Help, &QPushButton::clicked, this, [this] { Pul_Help_Click(); });
    // Cancel only closes; nothing reaches the wad file unless a run happened.
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { close(); });
    // Choosing a swap joint slot ticks its remap check through Combo_LaraSwapJoint_Click.
    SetClickHandler(Combo_LaraSwapJoint, [this] { Combo_LaraSwapJoint_Click(); });

    // The load.
    ApplyUiFont(this);
    Pul_SfogliaWad->setText(UiQString(GetUiText(59)));
    label2->setText(UiQString(GetUiText(62)));
    Frame_Hair->setTitle(UiQString(GetUiText(63)));
    label4->setText(UiQString(GetUiText(64)));
    Check_HairHoleGiaOk->setText(UiQString(GetUiText(8)));
    label5->setText(UiQString(GetUiText(65)));
    Opt_Automatic->setText(UiQString(GetUiText(66)));
    label6->setText(UiQString(GetUiText(9)));
    Check_AlignHair->setText(UiQString(GetUiText(68)));
    Opt_ManualHair->setText(UiQString(GetUiText(67)));
    label7->setText(UiQString(GetUiText(10)));
    Pul_SetHairHole->setText(UiQString(GetUiText(69)));
    Frame1->setTitle(UiQString(GetUiText(70)));
    Check_RemapLaraJoint->setText(UiQString(GetUiText(71)));
    Check_RemapLaraScream->setText(UiQString(GetUiText(72)));
    label3->setText(UiQString(GetUiText(75)));
    Check_DebugMode->setText(UiQString(GetUiText(73)));
    Check_Backup->setText(UiQString(GetUiText(74)));
    Pul_Start->setText(UiQString(GetUiText(76)));
    Pul_ShowRefImage->setText(UiQString(GetUiText(77)));
    Pul_Help->setText(UiQString(GetUiText(144)));
    Pul_ShowLog->setText(UiQString(GetUiText(314)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    // Wide enough for each note on one line, and only as tall as its rows need at that width: the
    // window fits a 600-pixel screen.
    const int width = 760;
    // If heightForWidth gives -1, as it does when the layout has no height-for-width rows,
    // std::max falls back to the minimum hint height.
    resize(width, std::max(minimumSizeHint().height(), heightForWidth(width)));
}

Dialog_RemapSkin::~Dialog_RemapSkin() = default;

// Must run before the window is shown. It leaves Start and the log button disabled and loadedPath_
// empty, so Start does nothing until a wad loads.
void Dialog_RemapSkin::ImpostaValori() {
    remapper_->ResetChains();
    ManualHairSettings& hair = State().ManualHair;
    hair.HairType = 0;
    hair.ManualHairSet = false;
    hair.PairCount = 0;
    State().RemapWad = WadRecord{};
    loadedPath_.clear();
    SetChecked(Opt_Automatic, true);
    Pul_ShowLog->setEnabled(false);
    Pul_Start->setEnabled(false);
    SetChecked(Check_Backup, true);
    Combo_Tollerance->clear();
    for (int i = 1; i <= 48; ++i)
        Combo_Tollerance->addItem("-" + QString::number(i) + " / +" + QString::number(i), i);
    Combo_Tollerance->setCurrentIndex(7);
    Combo_TipoHair->clear();
    // Line order must match the hair type values: ApplyOptions and Pul_SetHairHole_Click select
    // the line by HairType and HairTypeIndex, and ReadOptions reads the line index back.
    Combo_TipoHair->addItem(UiQString(GetUiText(78)), 0);
    Combo_TipoHair->addItem(UiQString(GetUiText(79)), 1);
    Combo_TipoHair->setCurrentIndex(0);
    remapper_->ResetRemapLog();
    CentreOnScreen(this);
}

void Dialog_RemapSkin::SetStatus(const std::string& text) {
    Label_InfoOperazione->setText(UiQString(text));
    // repaint() paints the label at once, so the text shows even while a long step keeps the event
    // loop from running.
    Label_InfoOperazione->repaint();
}

void Dialog_RemapSkin::Pul_SfogliaWad_Click(const std::string& given) {
    // The run works on the loaded wad while the window stays alive: no other wad meanwhile.
    if (running_) return;
    // A non-empty path skips the file dialog.
    std::string path = given;
    if (path.empty()) {
        platform::FileDialogRequest request;
        request.title = "Select Wad file";
        request.filter = "Wad Files (*.wad)|*.wad";
        // Starts in the trimmed current folder setting followed by \graphics\wads.
        request.initialFolder = TrimBlanks(State().Settings.CurrentTrleFolder.Value()) + "\\graphics\\wads";
        // Cancelling or an empty answer returns before anything changes.
        if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return;
    }
    SetStatus("Loading wad file in progress...");
    // Read apart: a failed load leaves the wad loaded before, and the buttons, as they were.
    WadRecord fresh;
    const WadParse result = ParseWadFile(path, WadForm::Full, fresh);
    if (result != WadParse::Ok) {
        SetStatus("Error on loading wad");
        // Only WrongVersion gets the version reason; any other failure code gets the damaged-file
        // text.
        const char* reason = result == WadParse::WrongVersion ? "it is not a wad file of version 129 or 130"
                                                              : "the file is damaged or cut short";
        platform::Ui().Message("Error trying to load: " + path + "\r\n" + reason, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    State().RemapWad = std::move(fresh);
    loadedPath_ = path;
    SetStatus("Loaded wad file: " + GetFileName(path));
    Label_NomeWad->setText(UiQString(path));
    // Start is enabled here only, after a successful parse; a completed run disables it again.
    Pul_Start->setEnabled(true);
    // When the offsets cannot be computed, the chains go back to the reset state that
    // ImpostaValori also sets.
    if (!remapper_->ComputeChainOffsets()) remapper_->ResetChains();
    remapper_->FillPlacementTable();
    const WadRecord& wad = State().RemapWad;
    FillMoveableCombo(Combo_LaraSkin, wad, 8);
    FillMoveableCombo(Combo_SlotLaraScream, wad, 10);
    FillMoveableCombo(Combo_HairSlot, wad, 30);
    // The swap joint list passes -1, so it stays unselected unless some moveable has ObjectId -1.
    FillMoveableCombo(Combo_LaraSwapJoint, wad, -1);
}

void Dialog_RemapSkin::Combo_LaraSwapJoint_Click() {
    // Picking a slot also ticks the remap check, so a chosen swap joint is remapped without a
    // second click.
    SetChecked(Check_RemapLaraJoint, true);
}

// Snapshot of the controls. The slot lists give moveable indices, or -1 when empty, through
// SelectedData.
RemapOptions Dialog_RemapSkin::ReadOptions() const {
    RemapOptions o;
    o.HairHoleAlreadyOk = Check_HairHoleGiaOk->isChecked();
    o.ManualMethod = Opt_ManualHair->isChecked();
    // std::max maps an empty list's -1 to hair type 0.
    o.HairTypeIndex = std::max(0, Combo_TipoHair->currentIndex());
    o.HairTypeText = platform::FromQString(Combo_TipoHair->currentText());
    // The tolerance is the item data, not the line index; with nothing selected it falls back to
    // 8.
    o.Tolerance = Combo_Tollerance->currentIndex() < 0 ? 8 : Combo_Tollerance->currentData().toInt();
    o.SkinMoveable = SelectedData(Combo_LaraSkin);
    o.HairMoveable = SelectedData(Combo_HairSlot);
    o.ScreamMoveable = SelectedData(Combo_SlotLaraScream);
    o.SwapJointMoveable = SelectedData(Combo_LaraSwapJoint);
    o.RemapScream = Check_RemapLaraScream->isChecked();
    o.RemapSwapJoint = Check_RemapLaraJoint->isChecked();
    o.AlignHair = Check_AlignHair->isChecked();
    o.DebugMode = Check_DebugMode->isChecked();
    o.Backup = Check_Backup->isChecked();
    return o;
}

// Writes back what Run may have changed in the options. A false ManualMethod leaves the radio
// buttons as they are.
void Dialog_RemapSkin::ApplyOptions(const RemapOptions& o) {
    if (o.ManualMethod) SetChecked(Opt_ManualHair, true);
    SetChecked(Check_AlignHair, o.AlignHair);
    Combo_TipoHair->setCurrentIndex(o.HairTypeIndex);
}

void Dialog_RemapSkin::Pul_Start_Click() {
    // Only a wad that loaded successfully is remapped and written.
    if (running_ || loadedPath_.empty()) return;
    // While set, a second start and a new browse are refused, since the status callback pumps
    // events through DoEvents during Run.
    running_ = true;
    // The callbacks capture this and are only called by Run, which returns before this method
    // does.
    remapper_->Callbacks.Status = [this](const std::string& text) {
        SetStatus(text);
        platform::Ui().DoEvents();
    };
    remapper_->Callbacks.Progress = [this](int32_t total, int32_t part) {
        SetProgressBar(ProgrBar_Operazione, total, part);
    };
    // When the run needs the manual hair vertices, it opens the same tools as the button, then
    // rereads every control, so the run goes on with what the tools set there.
    remapper_->Callbacks.OpenManualHairTools = [this](RemapOptions& options) {
        Pul_SetHairHole_Click();
        options = ReadOptions();
    };
    RemapOptions options = ReadOptions();
    const RemapOutcome outcome = remapper_->Run(options, loadedPath_);
    // Applied even when the run did not go through, so the controls show the options Run left.
    ApplyOptions(options);
    running_ = false;
    // A run that did not go through keeps loadedPath_ and Start enabled, so it can be tried again
    // on the same wad.
    if (!outcome.Ran) return;
    ProgrBar_Operazione->setValue(0);
    Pul_Start->setEnabled(false);
    Pul_ShowLog->setEnabled(true);
    // The model in memory has been changed: the wad must be loaded again before another run.
    loadedPath_.clear();
}

void Dialog_RemapSkin::Pul_ShowLog_Click() {
    // The log file goes in TrleLogFolder when that is set, else in TEMP_LOGs under the current
    // folder setting.
    const std::string path = JoinPath(State().TrleLogFolder.empty()
                                          ? JoinPath(State().Settings.CurrentTrleFolder.Value(), "TEMP_LOGs")
                                          : State().TrleLogFolder,
                                      "RemappingSkinLog.txt");
    WriteTextFileAndOpen(path, remapper_->ComposeLogFile());
}

void Dialog_RemapSkin::Pul_ShowRefImage_Click() {
    // When the hook is set, it replaces the modal picture window.
    if (RunReferenceImage) {
        RunReferenceImage();
        return;
    }
    Dialog_ShowImage picture(this);
    picture.exec();
}

void Dialog_RemapSkin::Pul_SetHairHole_Click() {
    // A wad with no meshes, which includes none loaded, gets an error box instead of the tools.
    if (State().RemapWad.MeshCount == 0) {
        platform::Ui().Message(GetUiText(315), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    bool confirmed = false;
    if (RunManualHairTools) {
        confirmed = RunManualHairTools();
    } else {
        Dialog_HairManuall tools(this);
        tools.ImpostaValori();
        tools.exec();
        // The modal tools report confirmation through ExitValue once exec() returns.
        confirmed = tools.ExitValue;
    }
    if (!confirmed) return;
    const ManualHairSettings& hair = State().ManualHair;
    std::string info;
    // Bounded by both PairCount and the vector size. Three pairs with head vertices 12, 40 and 7
    // give "A=12 B=40 C=7".
    for (int32_t k = 0; k < hair.PairCount && k < int32_t(hair.HairPairs.size()); ++k)
        info += (info.empty() ? "" : " ") + std::string(1, char('A' + k)) + "=" +
                std::to_string(hair.HairPairs[size_t(k)].HeadVertex);
    Label_InfoHairData->setText(UiQString(info));
    // A confirmed choice switches to the manual method, unticks alignment and makes the hair type
    // list follow the tools.
    SetChecked(Opt_ManualHair, true);
    SetChecked(Check_AlignHair, false);
    Combo_TipoHair->setCurrentIndex(hair.HairType);
}

void Dialog_RemapSkin::Pul_Help_Click() {
    const std::string folder = platform::ProgramFolder();
    // A my_help_remap_skin.txt in the program folder takes precedence over help_remap_skin.txt.
    std::string path = JoinPath(folder, "my_help_remap_skin.txt");
    if (!FileExists(path)) path = JoinPath(folder, "help_remap_skin.txt");
    if (!FileExists(path)) {
        platform::Ui().Message("ERROR: missing file \"help_remap_skin.txt\" in Tavrel folder",
                               platform::MsgButtons::Ok);
        return;
    }
    OpenWithShell(path, std::vector<std::string>{}, false, "");
}

} // namespace tavrel
