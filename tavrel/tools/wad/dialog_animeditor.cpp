/*
 * The animation fixer window: it lists the animations of the program state's MainWad in one of
 * three views (problematic ones, those of one slot, all of them), lets one animation's data be
 * edited in eight boxes, moves meshes from one slot to another, saves, and exports the list as a
 * text file. A combo or list choice runs its Click handler, which rebuilds the list through
 * ShowList and FixerList. A row's data goes through FixerBoxTexts into the boxes and into shown_,
 * and UpdateAnimation later gets both the typed and the shown texts. Because the watcher shares
 * MainWad, wad_ remembers the load the list came from, and ListStillLoaded must pass before any
 * edit. Every way out of the window first goes through AskBeforeLeavingFixer.
 */
#include "tavrel/tools/wad/dialog_animeditor.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/tools/wad/wad_controls.h"
#include "tavrel/tools/wad/wad_reader.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Shown when an edit is refused because ListStillLoaded found MainWad read again; by then the list
// has already been rebuilt from the new load.
constexpr const char* kWadReloadedElsewhere = "ERROR: the wad file was read again by the animation watcher "
                                              "since this list was made: nothing was changed. "
                                              "The list now shows the wad as it is";

// Every control gets an object name, and this helper sets it together with the parent and the
// caption.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// The visible text of a combo, used as the slot name given to FixerList and ReassignMeshes and in
// the header of the exported list.
std::string ComboText(const QComboBox* combo) {
    return platform::FromQString(combo->currentText());
}

} // namespace

// A modeless window with minimize and close boxes, built row by row from the top; the data frame
// stays hidden until a row is chosen.
Dialog_AnimEditor::Dialog_AnimEditor(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_AnimEditor");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle("  Animation Fixer");
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    Pul_ChooseWad = Button(this, "Pul_ChooseWad", "Choose Wad");
    Label_Wad_File = MakeWadLabel(this, "Label_Wad_File");
    top->addWidget(Pul_ChooseWad);
    top->addWidget(Label_Wad_File, 1);
    layout->addLayout(top);

    auto* view = new QHBoxLayout;
    Combo_TipoAnimShow = new QComboBox(this);
    Combo_TipoAnimShow->setObjectName("Combo_TipoAnimShow");
    Combo_Slot = new QComboBox(this);
    Combo_Slot->setObjectName("Combo_Slot");
    Combo_Slot->setMinimumWidth(260);
    view->addWidget(Combo_TipoAnimShow, 1);
    view->addWidget(Combo_Slot, 1);
    layout->addLayout(view);

    Label_Header = new QLabel(kFixerHeader, this);
    Label_Header->setObjectName("Label_Header");
    Label_Header->setFont(FixedPitchFont());
    layout->addWidget(Label_Header);
    List_Anim = new QListWidget(this);
    List_Anim->setObjectName("List_Anim");
    List_Anim->setFont(FixedPitchFont());
    List_Anim->setMinimumHeight(260);
    layout->addWidget(List_Anim, 1);

    auto* listRow = new QHBoxLayout;
    Pul_ShowList = Button(this, "Pul_ShowList", "Export List");
    Pul_ReassignMesh = Button(this, "Pul_ReassignMesh", "Reassign Meshes got from --->");
    Combo_Slot2 = new QComboBox(this);
    Combo_Slot2->setObjectName("Combo_Slot2");
    Combo_Slot2->setMinimumWidth(260);
    listRow->addWidget(Pul_ShowList);
    listRow->addStretch(1);
    listRow->addWidget(Pul_ReassignMesh);
    listRow->addWidget(Combo_Slot2);
    layout->addLayout(listRow);

    Frame_Animation = new QGroupBox(" Data of Animation: ", this);
    Frame_Animation->setObjectName("Frame_Animation");
    auto* grid = new QGridLayout(Frame_Animation);
    // The names, labels and box pointers are matched by index, in the same order as Boxes(), so
    // that index k of shown_ and of the typed texts is the same field.
    const char* names[8] = {"Text_NextAnim", "Text_StateId", "Text_FStart",    "Text_FEnd",
                            "Text_Speed",    "Text_Accel",   "Text_SpeedSide", "Text_AccelSide"};
    const char* labels[8] = {
        "Next Anim:", "State-Id:", "FStart:", "FEnd:", "Speed:", "Accel:", "SpeedSide:", "AccelSide:"};
    QLineEdit** boxes[8] = {&Text_NextAnim, &Text_StateId, &Text_FStart,    &Text_FEnd,
                            &Text_Speed,    &Text_Accel,   &Text_SpeedSide, &Text_AccelSide};
    for (int k = 0; k < 8; ++k) {
        *boxes[k] = new QLineEdit(Frame_Animation);
        (*boxes[k])->setObjectName(names[k]);
        (*boxes[k])->setMaximumWidth(110);
        // Four fields per row, each as a label and box pair: for k = 5 (Accel), row 5/4 = 1, label
        // column (5%4)*2 = 2, box column 3. The Update button sits in column 8 and spans both
        // rows.
        grid->addWidget(new QLabel(labels[k], Frame_Animation), k / 4, (k % 4) * 2);
        grid->addWidget(*boxes[k], k / 4, (k % 4) * 2 + 1);
    }
    Pul_UpdateChangesAnim = Button(Frame_Animation, "Pul_UpdateChangesAnim", "Update Changes");
    grid->addWidget(Pul_UpdateChangesAnim, 0, 8, 2, 1);
    layout->addWidget(Frame_Animation);
    Frame_Animation->hide();

    auto* bottom = new QHBoxLayout;
    Pul_SaveAndQuit = Button(this, "Pul_SaveAndQuit", "Save Wad and Quit");
    Pul_Cancel = Button(this, "Pul_Cancel", "Cancel");
    bottom->addStretch(1);
    bottom->addWidget(Pul_SaveAndQuit);
    bottom->addWidget(Pul_Cancel);
    layout->addLayout(bottom);

    // The combos and the list use SetClickHandler, while the buttons connect their clicked signal.
    SetClickHandler(Combo_TipoAnimShow, [this] { Combo_TipoAnimShow_Click(); });
    SetClickHandler(Combo_Slot, [this] { Combo_Slot_Click(); });
    SetClickHandler(List_Anim, [this] { List_Anim_Click(); });
    connect(Pul_ChooseWad, &QPushButton::clicked, this, [this] { Pul_ChooseWad_Click(); });
    connect(Pul_SaveAndQuit, &QPushButton::clicked, this, [this] { Pul_SaveAndQuit_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { Pul_Cancel_Click(); });
    connect(Pul_UpdateChangesAnim, &QPushButton::clicked, this, [this] { Pul_UpdateChangesAnim_Click(); });
    connect(Pul_ReassignMesh, &QPushButton::clicked, this, [this] { Pul_ReassignMesh_Click(); });
    connect(Pul_ShowList, &QPushButton::clicked, this, [this] { Pul_ShowList_Click(); });

    ApplyUiFont(this);
    resize(960, 640);
}

// This order must match the arrays in the constructor, because shown_ and FixerBoxes are indexed
// the same way.
std::array<QLineEdit*, 8> Dialog_AnimEditor::Boxes() const {
    return {Text_NextAnim, Text_StateId, Text_FStart,    Text_FEnd,
            Text_Speed,    Text_Accel,   Text_SpeedSide, Text_AccelSide};
}

void Dialog_AnimEditor::ImpostaValori() {
    WadRecord& wad = State().MainWad;
    // The flags belong to the edits in the main wad: set-up asks before it forgets them.
    if (AskBeforeLeavingFixer(wad, platform::FromQString(Label_Wad_File->text())))
        wad.MeshPointersChanged = wad.AnimationsChanged = false;
    Combo_TipoAnimShow->clear();
    Combo_TipoAnimShow->addItem("Show Problematic Animations", 0);
    Combo_TipoAnimShow->addItem("Show all animations for item with slot ---->", 1);
    Combo_TipoAnimShow->addItem("Show all animations", 2);
    Combo_TipoAnimShow->setCurrentIndex(0);
    List_Anim->clear();
    wad_.Forget();
    Label_Wad_File->clear();
    Frame_Animation->hide();
    // View 0 is selected just above, and the slot controls belong only to view 1, so they start
    // hidden.
    const bool typeOne = false;
    Combo_Slot->setVisible(typeOne);
    Pul_ReassignMesh->setVisible(typeOne);
    Combo_Slot2->setVisible(typeOne);
    // Without the slot list both slot combos stay empty, and ShowList then returns at once because
    // Combo_Slot has no current index.
    const ObjectsEnum* slotList = FindObjectTypes();
    if (!slotList) {
        platform::Ui().Message("INTERNAL ERROR: cann't find 'object_types' in objects.h file",
                               platform::MsgButtons::Ok);
        return;
    }
    FillSlotCombo(Combo_Slot, *slotList);
    FillSlotCombo(Combo_Slot2, *slotList);
    Combo_Slot->setCurrentIndex(0);
    Combo_Slot2->setCurrentIndex(0);
    // A wad read before (here or by the watcher) is named only above its own list: an empty
    // list of problems under its name would read as "no problems".
    if (wad.WadPath.empty()) return;
    Label_Wad_File->setText(platform::ToQString(wad.WadPath));
    // The argument -1 matches no animation, so no row is selected.
    ShowList(-1);
}

// The item data (0, 1 or 2) of the chosen view, or -1 when the combo has no current item, for
// example right after a clear.
int Dialog_AnimEditor::ViewType() const {
    const int index = Combo_TipoAnimShow->currentIndex();
    return index < 0 ? -1 : Combo_TipoAnimShow->itemData(index).toInt();
}

// The animation number is stored in each row's UserRole. It is -1 when there is no current row or
// the current row is not selected.
int32_t Dialog_AnimEditor::SelectedAnimation() const {
    const QListWidgetItem* item = List_Anim->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

// The list needs a view and a current slot entry even in views 0 and 2, because the slot is always
// passed to FixerList. `keep` selects the row of that animation again; if several rows carry it,
// the last one wins.
void Dialog_AnimEditor::ShowList(int32_t keep) {
    const int type = ViewType();
    if (type < 0 || Combo_Slot->currentIndex() < 0) return;
    List_Anim->clear();
    const WadRecord& wad = State().MainWad;
    // This records the load now shown, so ListStillLoaded can later tell whether MainWad was read
    // again.
    wad_.Remember(wad);
    const int32_t slot = Combo_Slot->itemData(Combo_Slot->currentIndex()).toInt();
    int keepRow = -1;
    for (const FixerLineItem& line : FixerList(wad, type, slot, ComboText(Combo_Slot))) {
        auto* item = new QListWidgetItem(platform::ToQString(line.Text), List_Anim);
        item->setData(Qt::UserRole, line.Animation);
        if (line.Animation == keep) keepRow = List_Anim->count() - 1;
    }
    if (keepRow >= 0) SelectListIndex(List_Anim, keepRow);
}

// When the record no longer matches, the list and the frame are dropped and the list is rebuilt
// with no selection. The false return tells callers to stop.
bool Dialog_AnimEditor::ListStillLoaded() {
    const WadRecord& wad = State().MainWad;
    if (wad_.Holds(wad)) return true;
    wad_.Forget();
    Frame_Animation->hide();
    List_Anim->clear();
    Label_Wad_File->setText(platform::ToQString(wad.WadPath));
    if (!wad.Animations.empty()) ShowList(-1);
    return false;
}

// When ReadWadAnimations returns false, the label and the list are left as they were; only the
// frame has been hidden.
void Dialog_AnimEditor::Pul_ChooseWad_Click() {
    WadRecord& wad = State().MainWad;
    if (!AskBeforeLeavingFixer(wad, platform::FromQString(Label_Wad_File->text()))) return;
    Frame_Animation->hide();
    std::string path;
    if (!ReadWadAnimations(path, wad)) return;
    Label_Wad_File->setText(platform::ToQString(path));
    ShowList(-1);
}

// With no unsaved changes the window closes without writing anything.
void Dialog_AnimEditor::Pul_SaveAndQuit_Click() {
    WadRecord& wad = State().MainWad;
    // A failed save keeps the window and the edits.
    if (wad.HasUnsavedChanges() && !SaveFixerChanges(wad)) return;
    close();
}

void Dialog_AnimEditor::Pul_Cancel_Click() {
    if (!AskBeforeLeavingFixer(State().MainWad, platform::FromQString(Label_Wad_File->text()))) return;
    close();
}

// The answer comes from MayLeaveFixerEdits, given the wad named in the label.
bool Dialog_AnimEditor::MayLoseUnsavedWork() {
    return MayLeaveFixerEdits(State().MainWad, platform::FromQString(Label_Wad_File->text()));
}

// Clears both change flags without writing the wad; the edited values stay in the record.
void Dialog_AnimEditor::DropUnsavedWork() {
    WadRecord& wad = State().MainWad;
    wad.MeshPointersChanged = wad.AnimationsChanged = false;
}

// QDialog::reject runs only when AskBeforeLeavingFixer allows leaving.
void Dialog_AnimEditor::reject() {
    // The close box and Escape ask as Cancel does.
    if (AskBeforeLeavingFixer(State().MainWad, platform::FromQString(Label_Wad_File->text())))
        QDialog::reject();
}

// Does nothing until a wad with animations is loaded. The slot controls are shown only for view 1,
// the one view filtered by slot.
void Dialog_AnimEditor::Combo_TipoAnimShow_Click() {
    if (ViewType() < 0 || State().MainWad.Animations.empty()) return;
    Pul_ReassignMesh->hide();
    Combo_Slot2->hide();
    const bool typeOne = ViewType() == 1;
    Combo_Slot->setVisible(typeOne);
    Pul_ReassignMesh->setVisible(typeOne);
    Combo_Slot2->setVisible(typeOne);
    Frame_Animation->hide();
    ShowList(-1);
}

// Ignored while the combo is hidden, that is outside view 1.
void Dialog_AnimEditor::Combo_Slot_Click() {
    if (Combo_Slot->currentIndex() < 0 || Combo_Slot->isHidden() || State().MainWad.Animations.empty())
        return;
    Frame_Animation->hide();
    ShowList(-1);
}

// The load check comes first, so a row from an earlier load is never read against the new one. A
// number outside the animation table hides the frame.
void Dialog_AnimEditor::List_Anim_Click() {
    if (!ListStillLoaded()) return;
    const int32_t animation = SelectedAnimation();
    const WadRecord& wad = State().MainWad;
    if (animation < 0 || animation >= static_cast<int32_t>(wad.Animations.size())) {
        Frame_Animation->hide();
        return;
    }
    Frame_Animation->setTitle(platform::ToQString(" Data of #Animation " + std::to_string(animation) + " "));
    // shown_ keeps the texts as they were displayed, so that UpdateAnimation can compare them with
    // what is typed.
    shown_ = FixerBoxTexts(wad, animation);
    const auto boxes = Boxes();
    for (size_t k = 0; k < boxes.size(); ++k) boxes[k]->setText(platform::ToQString(shown_[k]));
    Frame_Animation->show();
}

void Dialog_AnimEditor::Pul_UpdateChangesAnim_Click() {
    // This must be read before ListStillLoaded, which clears the list and its selection when the
    // wad was reloaded.
    const int32_t animation = SelectedAnimation();
    if (animation < 0) return;
    if (!ListStillLoaded()) {
        platform::Ui().Message(kWadReloadedElsewhere, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    FixerBoxes typed;
    const auto boxes = Boxes();
    for (size_t k = 0; k < boxes.size(); ++k) typed[k] = platform::FromQString(boxes[k]->text());
    if (!UpdateAnimation(State().MainWad, animation, typed, shown_)) return;
    // The list is rebuilt and the edited animation's row selected again, if the view still lists
    // it.
    ShowList(animation);
}

void Dialog_AnimEditor::Pul_ReassignMesh_Click() {
    if (Combo_Slot->currentIndex() < 0 || Combo_Slot2->currentIndex() < 0) return;
    if (!ListStillLoaded()) {
        platform::Ui().Message(kWadReloadedElsewhere, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    // Both slot numbers and names are passed; the list is not rebuilt afterwards.
    ReassignMeshes(State().MainWad, Combo_Slot->itemData(Combo_Slot->currentIndex()).toInt(),
                   ComboText(Combo_Slot), Combo_Slot2->itemData(Combo_Slot2->currentIndex()).toInt(),
                   ComboText(Combo_Slot2));
}

void Dialog_AnimEditor::Pul_ShowList_Click() {
    const std::string wadPath = platform::FromQString(Label_Wad_File->text());
    // Export needs the wad named in the label to exist as a file.
    if (!FileExists(wadPath)) return;
    const std::string header = platform::FromQString(Label_Header->text());
    // The rule is a row of dashes as long as the header; a 40-character header gives 40 dashes
    // under it and at the end.
    const std::string rule(header.size(), '-');
    std::string text = "Wad File: " + GetFileName(wadPath) + "\r\n" + ComboText(Combo_TipoAnimShow);
    // isVisibleTo reflects the combo's own setVisible state (view 1) even while the window itself
    // is hidden.
    if (Combo_Slot->isVisibleTo(this)) text += "  " + ComboText(Combo_Slot);
    text += "\r\n\r\n" + header + "\r\n" + rule + "\r\n";
    for (int row = 0; row < List_Anim->count(); ++row)
        text += platform::FromQString(List_Anim->item(row)->text()) + "\r\n";
    text += rule;
    // The same file name is used each time, so every export replaces the previous one.
    const std::string path = JoinPath(State().ProgramTempFolder, "Report_Animations.txt");
    if (!WriteTextFile(path, text)) {
        platform::Ui().Message("ERROR: cann't write the file: " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    // LastReport is set only after a successful write; the file is then opened with the shell.
    LastReport = path;
    OpenWithShell(path, std::vector<std::string>{}, false, "");
}

} // namespace tavrel
