/*
 * The animation watcher window builds its controls, reads the main and second wads into the shared
 * state, and shows one of nine views (0 to 8) made by the view functions. Each view line carries
 * item data that a click on the line uses. ImpostaValori fills the slot lists, the view captions
 * and the number form, and only then sets ready_; until that happens, the combo handlers show
 * nothing. ShowView is the one path that asks for a view's inputs, builds its list and shows it,
 * and busy_ keeps it from starting again while a view or a folder walk runs. main_ and second_
 * record which wad loads the shown list came from, so a later click can tell that the list is out
 * of date.
 */
#include "tavrel/tools/wad/dialog_animazioniwad.h"

#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/anim_fixer.h"
#include "tavrel/tools/wad/dialog_select.h"
#include "tavrel/tools/wad/wad_controls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// MeshTreeEditor shows this after ListStillLoaded has already cleared the list and rebuilt it from
// the wad as it now is.
constexpr const char* kWadReloadedElsewhere = "ERROR: the wad file was read again by the animation fixer "
                                              "since this list was made: nothing was changed. "
                                              "The list now shows the wad as it is";

// Clears the busy flag when a walk or a view ends, however it ends.
struct BusyScope {
    // The flag is set in the constructor and cleared in the destructor, so every early return in
    // ShowView (a refused input, a wad that was not read, bad command arguments) still frees the
    // window for clicks.
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    bool& flag_;
};

// A label's text as a std::string, used for the two wad paths the labels hold.
std::string Text(const QLabel* label) {
    return platform::FromQString(label->text());
}

} // namespace

// Builds the controls from top to bottom and wires their handlers; no wad is read here, because
// that is left to ImpostaValori.
Dialog_AnimazioniWad::Dialog_AnimazioniWad(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_AnimazioniWad");
    // CustomizeWindowHint limits the frame to the hints listed: a title, a close button and a
    // minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle("  Animation Watcher");
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* files = new QGridLayout;
    Label_NomeWad = MakeWadLabel(this, "Label_NomeWad");
    Pul_ScegliFile = new QPushButton(this);
    Pul_ScegliFile->setObjectName("Pul_ScegliFile");
    Label_WadSecondario = MakeWadLabel(this, "Label_WadSecondario");
    Pul_ScegliWad2 = new QPushButton(this);
    Pul_ScegliWad2->setObjectName("Pul_ScegliWad2");
    files->addWidget(new QLabel("Main wad:", this), 0, 0);
    files->addWidget(Label_NomeWad, 0, 1);
    files->addWidget(Pul_ScegliFile, 0, 2);
    files->addWidget(new QLabel("Second wad:", this), 1, 0);
    files->addWidget(Label_WadSecondario, 1, 1);
    files->addWidget(Pul_ScegliWad2, 1, 2);
    files->setColumnStretch(1, 1);
    layout->addLayout(files);

    auto* slotList = new QHBoxLayout;
    Combo_Slot = new QComboBox(this);
    Combo_Slot->setObjectName("Combo_Slot");
    Combo_Slot2 = new QComboBox(this);
    Combo_Slot2->setObjectName("Combo_Slot2");
    Label_LastSearch = new QLabel(this);
    Label_LastSearch->setObjectName("Label_LastSearch");
    // Shows the last searched state, animation, slot name or command, depending on the view.
    Label_LastSearch->setMinimumWidth(120);
    Label_LastSearch->setFrameShape(QFrame::Panel);
    Label_LastSearch->setFrameShadow(QFrame::Sunken);
    slotList->addWidget(new QLabel("Slot:", this));
    slotList->addWidget(Combo_Slot, 1);
    slotList->addWidget(new QLabel("Second slot:", this));
    slotList->addWidget(Combo_Slot2, 1);
    slotList->addWidget(new QLabel("Last search:", this));
    slotList->addWidget(Label_LastSearch);
    layout->addLayout(slotList);

    auto* views = new QHBoxLayout;
    Combo_Show = new QComboBox(this);
    Combo_Show->setObjectName("Combo_Show");
    Combo_Show->setMinimumWidth(340);
    Pul_Refresh = new QPushButton("Refresh", this);
    Pul_Refresh->setObjectName("Pul_Refresh");
    Combo_FormatoNumeri = new QComboBox(this);
    Combo_FormatoNumeri->setObjectName("Combo_FormatoNumeri");
    views->addWidget(new QLabel("Show:", this));
    views->addWidget(Combo_Show, 1);
    views->addWidget(Pul_Refresh);
    views->addWidget(Combo_FormatoNumeri);
    layout->addLayout(views);

    Label_Testata = new QLabel(this);
    Label_Testata->setObjectName("Label_Testata");
    // The fixed-pitch font keeps the columns of the list lines under the header's column titles.
    Label_Testata->setFont(FixedPitchFont());
    layout->addWidget(Label_Testata);
    List_Animazioni = new QListWidget(this);
    List_Animazioni->setObjectName("List_Animazioni");
    List_Animazioni->setFont(FixedPitchFont());
    // The two lists give way first: the rows above and between them follow the fonts, which may be
    // taller than ours, and the window's least height must leave room on a 600-pixel screen.
    List_Animazioni->setMinimumHeight(150);
    // Stretch 2 against Text_Info's 1 gives the list two thirds of any extra height.
    layout->addWidget(List_Animazioni, 2);

    auto* find = new QHBoxLayout;
    Pul_FindReference = new QPushButton(this);
    Pul_FindReference->setObjectName("Pul_FindReference");
    Text_SearchReference = new QLineEdit(this);
    Text_SearchReference->setObjectName("Text_SearchReference");
    Pul_PreviousReference = new QPushButton("<", this);
    Pul_PreviousReference->setObjectName("Pul_PreviousReference");
    Pul_NextReference = new QPushButton(">", this);
    Pul_NextReference->setObjectName("Pul_NextReference");
    Pul_CopiaLinea = new QPushButton(this);
    Pul_CopiaLinea->setObjectName("Pul_CopiaLinea");
    Command1 = new QPushButton(this);
    Command1->setObjectName("Command1");
    for (QPushButton* b : {Pul_PreviousReference, Pul_NextReference}) b->setFixedWidth(32);
    find->addWidget(Pul_FindReference);
    find->addWidget(Text_SearchReference, 1);
    find->addWidget(Pul_PreviousReference);
    find->addWidget(Pul_NextReference);
    find->addSpacing(12);
    find->addWidget(Pul_CopiaLinea);
    find->addWidget(Command1);
    layout->addLayout(find);

    Text_Info = new QPlainTextEdit(this);
    Text_Info->setObjectName("Text_Info");
    Text_Info->setFont(FixedPitchFont());
    Text_Info->setReadOnly(true);
    Text_Info->setMinimumHeight(100);
    layout->addWidget(Text_Info, 1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    // The combos and the list react through SetClickHandler, and the buttons react through their
    // clicked signal.
    SetClickHandler(Combo_Show, [this] { Combo_Show_Click(); });
    SetClickHandler(Combo_Slot, [this] { Combo_Slot_Click(); });
    SetClickHandler(Combo_Slot2, [this] { Combo_Slot2_Click(); });
    SetClickHandler(Combo_FormatoNumeri, [this] { Combo_FormatoNumeri_Click(); });
    SetClickHandler(List_Animazioni, [this] { List_Animazioni_Click(); });
    connect(Pul_Refresh, &QPushButton::clicked, this, [this] { Pul_Refresh_Click(); });
    connect(Pul_ScegliFile, &QPushButton::clicked, this, [this] { Pul_ScegliFile_Click(); });
    connect(Pul_ScegliWad2, &QPushButton::clicked, this, [this] { Pul_ScegliWad2_Click(); });
    connect(Pul_FindReference, &QPushButton::clicked, this, [this] { Pul_FindReference_Click(); });
    connect(Pul_NextReference, &QPushButton::clicked, this, [this] { Pul_NextReference_Click(); });
    connect(Pul_PreviousReference, &QPushButton::clicked, this, [this] { Pul_PreviousReference_Click(); });
    connect(Pul_CopiaLinea, &QPushButton::clicked, this, [this] { Pul_CopiaLinea_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The window takes F9 before its controls.
    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this, nullptr, nullptr, Qt::WindowShortcut);
    // F9 opens the mesh-tree editor from anywhere in the window.
    connect(f9, &QShortcut::activated, this, [this] { MeshTreeEditor(); });

    // Picks the command type for view 7 in the selection dialog. A cancel returns false, so
    // AskInputs stops and view 7 is not shown. AskInputs also checks that this is set before
    // calling it.
    ChooseCommand = [this](int32_t& type, std::string& name) {
        Dialog_Select select(this);
        select.ImpostaValori(1);
        select.exec();
        if (!select.ExitValue) return false;
        type = select.ValoreNumerico;
        name = select.ValoreTesto;
        return true;
    };

    // The load: the UI font and the captions.
    ApplyUiFont(this);
    // Both choose-file buttons share UI text 59.
    Pul_ScegliFile->setText(UiQString(GetUiText(59)));
    Pul_ScegliWad2->setText(UiQString(GetUiText(59)));
    Pul_FindReference->setText(UiQString(GetUiText(126)));
    Pul_CopiaLinea->setText(UiQString(GetUiText(186)));
    Command1->setText(UiQString(GetUiText(187)));
    resize(820, 720);
}

// Does nothing while a view runs. ready_ stays false while the lists are filled, so the selection
// changes made below show no view.
void Dialog_AnimazioniWad::ImpostaValori() {
    if (busy_) return;
    ready_ = false;
    TavrelState& state = State();
    Combo_Show->clear();
    // A read that would replace the fixer's unsaved edits asks first; Cancel keeps the main wad.
    // Each opening starts from the remembered wads. Until it is read again the main wad holds no
    // file, and what it held before is gone with its load number: the fixer may list it.
    const bool mayReplace = AskBeforeLeavingFixer(state.MainWad, state.MainWad.WadPath);
    // Only an allowed read forgets the main wad. After a Cancel, the fixer's wad and its edits
    // stay loaded and are shown.
    if (mayReplace) ForgetWad(state.MainWad);
    // An empty path makes EnsureSecondWad read the second wad again from its label when view 8 is
    // next shown.
    state.SecWad.WadPath.clear();

    const ObjectsEnum* slotList = FindObjectTypes();
    // Without object_types the window stays not ready: Combo_Show is empty and Refresh and the
    // number-form combo do nothing.
    if (!slotList) {
        platform::Ui().Message("INTERNAL ERROR: cann't find 'object_types' in objects.h file",
                               platform::MsgButtons::Ok);
        return;
    }
    const std::string main = TrimNulls(state.Settings.WatcherWadPath.Value());
    Label_NomeWad->clear();
    // Three cases. If the read is allowed and the remembered file exists, the wad is read and the
    // label shows the path it was read from. If the read is not allowed, the label shows the kept
    // wad. Otherwise the label stays empty and EnsureMainWad reads later with an empty path.
    if (mayReplace && !main.empty() && FileExists(main)) {
        Label_NomeWad->setText(platform::ToQString(main));
        std::string path = main;
        if (ReadWadAnimations(path, state.MainWad))
            Label_NomeWad->setText(platform::ToQString(state.MainWad.WadPath));
    } else if (!mayReplace) {
        Label_NomeWad->setText(platform::ToQString(state.MainWad.WadPath));
    }
    main_.Remember(state.MainWad); // the wad the label shows, read here or kept for the fixer
    const std::string second = TrimNulls(state.Settings.WatcherSecondWadPath.Value());
    // The remembered second wad is only shown here, not read; EnsureSecondWad reads it when view 8
    // needs it.
    Label_WadSecondario->setText(!second.empty() && FileExists(second) ? platform::ToQString(second)
                                                                       : QString());

    FillSlotCombo(Combo_Slot, *slotList);
    FillSlotCombo(Combo_Slot2, *slotList);
    // ready_ is still false, so Combo_Slot_Click can only set slot_ and slotName_ here and shows
    // no view.
    SelectListIndex(Combo_Slot, 0);

    // The views in caption order, by view number.
    std::vector<std::pair<std::string, int>> captions;
    // UI texts 80 to 88 are the captions of views 0 to 8. They are sorted into text order while
    // each item keeps its view number as data, and stable_sort keeps equal captions in view order.
    for (int v = 0; v <= 8; ++v) captions.emplace_back(GetUiText(80 + v), v);
    std::stable_sort(captions.begin(), captions.end(),
                     [](const auto& a, const auto& b) { return platform::LessText(a.first, b.first); });
    for (const auto& [caption, v] : captions) Combo_Show->addItem(UiQString(caption), v);
    Combo_FormatoNumeri->clear();
    Combo_FormatoNumeri->addItem("Decimal Numbers", 0);
    Combo_FormatoNumeri->addItem("Hex Numbers", 1);
    Combo_FormatoNumeri->setCurrentIndex(0);
    // ready_ is set before view 0 is selected, so the Combo_Show handler is free to show it.
    ready_ = true;
    SelectView(0);
}

void Dialog_AnimazioniWad::SelectView(int view) {
    SelectComboByItemData(Combo_Show, view);
}

// Index 1 is hexadecimal because the items are added in that order when the window is set up.
NumberBase Dialog_AnimazioniWad::Base() const {
    return Combo_FormatoNumeri->currentIndex() == 1 ? NumberBase::Hex : NumberBase::Decimal;
}

// Appended to the prompts that read numbers, so a typed number is read in the current form.
std::string Dialog_AnimazioniWad::HexNote() const {
    return Base() == NumberBase::Hex ? "\r\n(Type hexadecimale numbers)" : "";
}

// The first absolute animation of the selected slot in the main wad. AnimationText uses it to
// place an animation within its slot.
int32_t Dialog_AnimazioniWad::SlotFirst() const {
    return GetSlotRange(State().MainWad, slot_).First;
}

// Asks before replacing the fixer's unsaved edits. On success it records the new load in main_, so
// lists built before the read are seen as out of date.
bool Dialog_AnimazioniWad::ReadMainWad(std::string path) {
    TavrelState& state = State();
    if (!AskBeforeLeavingFixer(state.MainWad, state.MainWad.WadPath)) return false;
    if (!ReadWadAnimations(path, state.MainWad)) return false;
    main_.Remember(state.MainWad);
    Label_NomeWad->setText(platform::ToQString(path));
    return true;
}

// Reads only when no main wad is loaded; the empty path goes to ReadWadAnimations as it is.
bool Dialog_AnimazioniWad::EnsureMainWad() {
    return !State().MainWad.WadPath.empty() || ReadMainWad("");
}

// The label's path is used only if that file exists; otherwise the read is given an empty path.
// The label then shows the path as the read leaves it.
bool Dialog_AnimazioniWad::EnsureSecondWad() {
    WadRecord& second = State().SecWad;
    if (!second.WadPath.empty()) return true;
    std::string path = Text(Label_WadSecondario);
    if (!FileExists(path)) path.clear();
    if (!ReadWadAnimations(path, second)) return false;
    Label_WadSecondario->setText(platform::ToQString(path));
    return true;
}

// The item data is the view number, because the captions are sorted and the combo index does not
// match the view.
void Dialog_AnimazioniWad::Combo_Show_Click() {
    if (busy_ || !ready_) return;
    const int index = Combo_Show->currentIndex();
    if (index < 0) return;
    view_ = Combo_Show->itemData(index).toInt();
    ShowView(true);
}

void Dialog_AnimazioniWad::Pul_Refresh_Click() {
    if (busy_ || !ready_) return;
    ShowView(true);
}

// Only views 4, 5 and 7 ask for inputs, and every other view returns true. A Cancel, a blank
// answer or a number that does not parse returns false and keeps the previous inputs.
bool Dialog_AnimazioniWad::AskInputs() {
    platform::UiServices& ui = platform::Ui();
    if (view_ == 4) {
        std::string answer = std::to_string(searchedState_);
        if (!ui.InputBox(GetUiText(91) + HexNote(), GetUiText(92), answer) || TrimBlanks(answer).empty())
            return false;
        int32_t state = 0;
        if (!ReadWatcherNumber(answer, Base(), state)) return false;
        searchedState_ = state;
        // Yes also lists the animations whose state changes lead to the searched state.
        searchStateChanges_ =
            ui.Message(GetUiText(93), platform::MsgButtons::YesNo) == platform::MsgResult::Yes;
    } else if (view_ == 5) {
        // The last searched animation is offered as the default, padded to width 3 in the current
        // form.
        std::string answer = NumberText(searchedAnimation_, 3, Base());
        if (!ui.InputBox("Insert ABS number of animation to search" + HexNote(),
                         "Search animation in all wads", answer) ||
            TrimBlanks(answer).empty())
            return false;
        int32_t animation = 0;
        if (!ReadWatcherNumber(answer, Base(), animation)) return false;
        searchedAnimation_ = animation;
    } else if (view_ == 7) {
        int32_t type = 0;
        std::string name;
        if (!ChooseCommand || !ChooseCommand(type, name)) return false;
        std::string arguments;
        // The arguments are kept as text and parsed at each show, so a later change of number form
        // reads them in the new form.
        if (!ui.InputBox(GetUiText(89) + HexNote(), GetUiText(90), arguments)) return false;
        // The command and its arguments are stored only after both answers have been given.
        commandType_ = type;
        commandName_ = name;
        commandArguments_ = arguments;
    }
    return true;
}

// ask is false for a slot change, a change of number form, and a rebuild after a reread; those
// shows reuse the last inputs.
void Dialog_AnimazioniWad::ShowView(bool ask) {
    if (busy_) return;
    BusyScope busy(busy_);
    // Every view works on the main wad; the folder walks need its folder too.
    if (!EnsureMainWad()) return;
    if (ask && !AskInputs()) return;
    TavrelState& state = State();
    WadRecord& main = state.MainWad;
    const NumberBase base = Base();
    switch (view_) {
    case 0:
    case 3:
        // View 3 passes missing as true, so it lists the slot's missing animations instead of its
        // present ones.
        Show(SlotAnimationsView(main, slot_, slotName_, view_ == 3, base));
        break;
    case 1:
    case 2:
        // If object_types cannot be found, the previous list stays on screen.
        if (const ObjectsEnum* slotList = FindObjectTypes())
            Show(SlotsView(main, slotList->Members, view_ == 1, base));
        break;
    case 4:
        // The label shows the searched state in decimal, whatever the number form.
        Label_LastSearch->setText(QString::number(searchedState_));
        Show(StateView(main, slot_, searchedState_, searchStateChanges_, base));
        break;
    case 5: {
        Label_LastSearch->setText(QString::number(searchedAnimation_));
        // The list is cleared before the walk, so old lines are not on screen while the progress
        // bar moves.
        List_Animazioni->clear();
        WalkHooks hooks{
            [this](long total, long done) { SetProgressBar(ProgressBar1, double(total), double(done)); },
            [this](const std::string& path) { Label_WadSecondario->setText(platform::ToQString(path)); }};
        // SecWad is the walk's work record, so after the walk the second wad is whatever the walk
        // read last. Because the hook also writes each compared path into the label, closing the
        // window saves that path as the second wad.
        Show(SearchFolderView(main, searchedAnimation_, slot_, slot2_, state.SecWad, base, hooks));
        // The bar is reset once the walk has finished.
        ProgressBar1->setValue(0);
        break;
    }
    case 6: {
        Label_LastSearch->setText(platform::ToQString(slotName_));
        List_Animazioni->clear();
        WalkHooks hooks{
            [this](long total, long done) { SetProgressBar(ProgressBar1, double(total), double(done)); }, {}};
        Show(SlotInFolderView(main, slot_, slotName_, state.SecWad, hooks));
        ProgressBar1->setValue(0);
        break;
    }
    case 7: {
        Label_LastSearch->setText(platform::ToQString(commandName_ + " " + commandArguments_));
        std::vector<int32_t> arguments;
        // Bad arguments end the view here, after the parser's message, and the previous list stays
        // on screen.
        if (!ReadCommandArguments(commandArguments_, base, arguments)) return;
        Show(CommandView(main, slot_, commandType_, arguments, base));
        break;
    }
    case 8:
        // View 8 needs the second wad and reads it from the label's path if it is not loaded.
        if (!EnsureSecondWad()) return;
        Label_LastSearch->clear();
        // searchedAnimation_ receives the last compared absolute index; it is left unchanged when
        // no animation was compared.
        Show(CompareSlotsView(main, slot_, state.SecWad, slot2_, base, searchedAnimation_));
        break;
    default:
        break;
    }
}

// Records which loads of the wads the new list comes from before showing it.
void Dialog_AnimazioniWad::Show(const ViewList& list) {
    main_.Remember(State().MainWad);
    // Only the comparison's lines come from the second wad (the walks' lines are plain text).
    if (view_ == 8)
        second_.Remember(State().SecWad);
    else
        second_.Forget();
    Label_Testata->setText(platform::ToQString(list.Header));
    List_Animazioni->clear();
    for (const ViewLine& line : list.Lines) {
        auto* item = new QListWidgetItem(platform::ToQString(line.Text), List_Animazioni);
        // The item data is kept in UserRole, where List_Animazioni_Click reads it.
        item->setData(Qt::UserRole, line.ItemData);
    }
}

// Returns true while main_ still holds the current main wad and second_ either holds nothing or
// still holds the second wad. Otherwise it forgets both loads, clears the list and the info text,
// and rebuilds the current view without asking. It then returns false, so the caller drops the
// click that was made on the old list.
bool Dialog_AnimazioniWad::ListStillLoaded() {
    const WadRecord& main = State().MainWad;
    if (main_.Holds(main) && (!second_.Loaded() || second_.Holds(State().SecWad))) return true;
    main_.Forget();
    second_.Forget();
    List_Animazioni->clear();
    Text_Info->clear();
    Label_NomeWad->setText(platform::ToQString(main.WadPath));
    if (!main.WadPath.empty()) ShowView(false);
    return false;
}

void Dialog_AnimazioniWad::Combo_Slot_Click() {
    if (busy_) return;
    const int index = Combo_Slot->currentIndex();
    if (index < 0) return;
    slot_ = Combo_Slot->itemData(index).toInt();
    // The slot name is taken only when the slot index is within object_types; otherwise the
    // previous name is kept.
    if (const ObjectsEnum* slotList = FindObjectTypes(); slotList && size_t(slot_) < slotList->Members.size())
        slotName_ = slotList->Members[size_t(slot_)];
    // The second slot follows the main slot's combo position, and the user can change it
    // afterwards.
    SelectListIndex(Combo_Slot2, index);
    if (ready_) ShowView(false);
}

void Dialog_AnimazioniWad::Combo_Slot2_Click() {
    if (busy_) return;
    const int index = Combo_Slot2->currentIndex();
    // A second-slot change shows nothing; slot2_ is used the next time view 5 or 8 is shown.
    if (index >= 0) slot2_ = Combo_Slot2->itemData(index).toInt();
}

void Dialog_AnimazioniWad::Combo_FormatoNumeri_Click() {
    if (busy_ || !ready_) return;
    ShowView(false);
}

void Dialog_AnimazioniWad::List_Animazioni_Click() {
    if (busy_) return;
    const QListWidgetItem* item = List_Animazioni->currentItem();
    // The item is not read after a false result, because ListStillLoaded has cleared or rebuilt
    // the list by then.
    if (!item || !ListStillLoaded()) return;
    const int32_t itemData = item->data(Qt::UserRole).toInt();
    WadRecord& main = State().MainWad;
    switch (view_) {
    case 0:
    case 3:
    case 4:
    case 7:
        // In these views the item data is an absolute animation index, and it also becomes the
        // default for view 5's prompt.
        searchedAnimation_ = itemData;
        Text_Info->setPlainText(platform::ToQString(AnimationText(main, itemData, SlotFirst(), Base())));
        break;
    case 8:
        // A view-8 line whose item data is -1 names no animation, so clicking it shows nothing.
        if (itemData == -1) return;
        searchedAnimation_ = itemData;
        Text_Info->setPlainText(
            platform::ToQString(CompareText(main, itemData, slot_, State().SecWad, slot2_, Base())));
        break;
    default:
        // Views 1, 2, 5 and 6 show the clicked line's text as it is.
        Text_Info->setPlainText(item->text());
        break;
    }
}

void Dialog_AnimazioniWad::Pul_ScegliFile_Click() {
    if (busy_) return;
    // After the main wad is read again, the current view is shown with its last inputs.
    if (ReadMainWad("")) ShowView(false);
}

void Dialog_AnimazioniWad::Pul_ScegliWad2_Click() {
    if (busy_) return;
    std::string path;
    // The new second wad does not refresh the list; view 8 uses it the next time it is shown.
    if (ReadWadAnimations(path, State().SecWad)) Label_WadSecondario->setText(platform::ToQString(path));
}

// Searches from row `from` in the direction of `step`, one row at a time, for a line that contains
// the typed text in any case, and stops at the first or last row without wrapping. For example,
// with row 5 selected, Next searches rows 6 upward and Previous searches rows 4 down to 0. It
// beeps when nothing is found.
void Dialog_AnimazioniWad::Find(int from, int step) {
    const std::string wanted = TrimBlanks(platform::FromQString(Text_SearchReference->text()));
    if (wanted.empty()) {
        platform::Ui().Message(
            "No text to search. You have to type the text to search in white box at right of "
            "[Find] button",
            platform::MsgButtons::Ok);
        return;
    }
    // Without a selected line every button starts at the top.
    if (List_Animazioni->currentRow() < 0 || !List_Animazioni->currentItem()->isSelected()) {
        from = 0;
        step = 1;
    }
    for (int row = from; row >= 0 && row < List_Animazioni->count(); row += step) {
        if (platform::FindNoCase(platform::FromQString(List_Animazioni->item(row)->text()), wanted) !=
            std::string::npos) {
            SelectListIndex(List_Animazioni, row);
            return;
        }
    }
    platform::Ui().Beep();
}

void Dialog_AnimazioniWad::Pul_FindReference_Click() {
    Find(0, 1);
}

void Dialog_AnimazioniWad::Pul_NextReference_Click() {
    Find(List_Animazioni->currentRow() + 1, 1);
}

void Dialog_AnimazioniWad::Pul_PreviousReference_Click() {
    Find(List_Animazioni->currentRow() - 1, -1);
}

// The beep confirms that the line was copied to the clipboard.
void Dialog_AnimazioniWad::Pul_CopiaLinea_Click() {
    const QListWidgetItem* item = List_Animazioni->currentItem();
    if (!item || !item->isSelected()) {
        platform::Ui().Message("No selected line", platform::MsgButtons::Ok);
        return;
    }
    platform::Ui().ClearClipboard();
    platform::Ui().SetClipboardText(platform::FromQString(item->text()));
    platform::Ui().Beep();
}

// Writes the list as it is on screen (the header label and each line's text, with item data 0) to
// a file in the program's temp folder, named after the view and the current searches.
// LastOutputList is set only once the file has been written, and then the file is opened through
// the shell.
void Dialog_AnimazioniWad::Command1_Click() {
    if (busy_) return;
    ViewList list{platform::FromQString(Label_Testata->text()), {}};
    for (int row = 0; row < List_Animazioni->count(); ++row)
        list.Lines.push_back({platform::FromQString(List_Animazioni->item(row)->text()), 0});
    OutputNames names;
    names.SlotName = slotName_;
    names.State = searchedState_;
    names.Animation = searchedAnimation_;
    names.MainWadPath = State().MainWad.WadPath;
    names.SecondWadPath = State().SecWad.WadPath;
    names.CommandName = commandName_;
    const std::string path = JoinPath(State().ProgramTempFolder, OutputListFileName(view_, names));
    if (!WriteTextFile(path, OutputListText(list))) {
        platform::Ui().Message("ERROR: cann't write the file: " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    LastOutputList = path;
    OpenWithShell(path, std::vector<std::string>{}, false, "");
}

// Edits the main wad's mesh-tree words in groups of four, starting at the typed index. The field
// picks the offset within each group: X is 1, Y is 2, Z is 3, and F or any other text is 0. For
// example, a first index of 10 with field Y edits words 12, 16, 20 and so on, for meshes 0, 1, 2
// and so on.
void Dialog_AnimazioniWad::MeshTreeEditor() {
    WadRecord& main = State().MainWad;
    if (busy_ || main.WadPath.empty() || main.AnimationCount < 1) return;
    platform::UiServices& ui = platform::Ui();
    // This is checked before any prompt, so no edit goes to a wad the list no longer matches.
    if (!main_.Holds(main)) {
        ListStillLoaded();
        ui.Message(kWadReloadedElsewhere, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    std::string answer;
    if (!ui.InputBox("Type index of first tree mesh to modify", "Change tree mesh data", answer) ||
        TrimBlanks(answer).empty())
        return;
    double first = 0;
    if (!ReadDecimalNumber(TrimBlanks(answer), first)) {
        ui.Message("Non valid numeric value", platform::MsgButtons::Ok);
        return;
    }
    std::string field = "Y";
    if (!ui.InputBox(
            "Insert the value you want change for any tree mesh record\r\nYou can type [F] (Flags)  [X] "
            "(OffX)  [Y] (OffY)  [Z] (OffZ)",
            "Field to modify", field))
        return;
    field = TrimBlanks(field);
    if (field.empty()) return;
    const int offset = platform::EqualsNoCase(field, "X")   ? 1
                       : platform::EqualsNoCase(field, "Y") ? 2
                       : platform::EqualsNoCase(field, "Z") ? 3
                                                            : 0;
    // The typed index is rounded to the nearest whole number before the words are stepped through.
    const auto a = static_cast<int64_t>(std::nearbyint(first));
    for (int64_t m = 0;; ++m) {
        const int64_t i = a + 4 * m + offset;
        // Going past the last word is how the loop normally ends; the message shows the valid
        // range.
        if (i < 0 || i >= static_cast<int64_t>(main.MeshTreeWords.size())) {
            ui.Message("The index " + std::to_string(i) +
                           " is outside the mesh-tree words of this wad (0 to " +
                           std::to_string(int64_t(main.MeshTreeWords.size()) - 1) + ")",
                       platform::MsgButtons::Ok);
            return;
        }
        std::string value = std::to_string(main.MeshTreeWords[size_t(i)]);
        if (!ui.InputBox("Type [" + field + "] value for mesh " + std::to_string(m), "Change " + field,
                         value) ||
            TrimBlanks(value).empty())
            return;
        double typed = 0;
        // The range check runs before the cast, so the converted value fits in an int32_t.
        if (!ReadDecimalNumber(TrimBlanks(value), typed) || typed < INT32_MIN || typed > INT32_MAX) {
            ui.Message("ERROR: not numeric value", platform::MsgButtons::Ok);
            return;
        }
        const auto number = static_cast<int32_t>(std::nearbyint(typed));
        // Only changed values are written, and a failed write ends the editing.
        if (number != main.MeshTreeWords[size_t(i)] && !WriteMeshTreeWord(main, int32_t(i), number)) return;
    }
}

// Saves the paths the labels show, which ImpostaValori reads the next time the window opens.
void Dialog_AnimazioniWad::closeEvent(QCloseEvent* event) {
    ProgramSettings& settings = State().Settings;
    settings.WatcherWadPath.Set(Text(Label_NomeWad));
    settings.WatcherSecondWadPath.Set(Text(Label_WadSecondario));
    QDialog::closeEvent(event);
}

} // namespace tavrel
