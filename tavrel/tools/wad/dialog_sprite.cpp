/*
 * Two non-modal windows that work on the shared SWD record in State(). Dialog_Sprite formats a
 * sprite slot, or adds textures to it, and writes the file at once. Dialog_EditorSprite lists a
 * slot's textures, shows one, exports it as a 24-bit BMP, imports a picture into it and saves the
 * file. Each window remembers in swd_ the record it loaded and refuses to act once State().Swd has
 * been replaced by another load. The editor also takes the shared State().View by becoming its
 * Holder, marks it unsaved after an import, and releases it on Quit, on reject and on destruction.
 * The calls must come in order: wad first, then slot, then texture.
 */
#include "tavrel/tools/wad/dialog_sprite.h"

#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/sprite_slots.h"
#include "tavrel/tools/wad/swd_file.h"
#include "tavrel/tools/wad/wad_controls.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

constexpr auto kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;

// Stores each slot's position in Slots as item data, so later lookups read the data and never
// parse the list text.
void FillSlots(QComboBox* combo) {
    combo->clear();
    const SwdRecord& swd = State().Swd;
    for (size_t i = 0; i < swd.Slots.size(); ++i)
        combo->addItem(UiQString(SlotListLine(swd.Slots[i])), int(i));
}

void Error(const std::string& text) {
    platform::Ui().Message(text, platform::MsgButtons::Ok, platform::MsgIcon::Error);
}

} // namespace

// ---- formatter ----

Dialog_Sprite::Dialog_Sprite(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Sprite");
    setWindowFlags(kWindowFlags);
    setWindowTitle(" Format Sprite Slot");
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    Pul_ScegliWad = WithObjectName(new QPushButton(this), "Pul_ScegliWad");
    Label_NomeWad = MakeWadLabel(this, "Label_NomeWad");
    top->addWidget(Pul_ScegliWad);
    top->addWidget(Label_NomeWad, 1);
    layout->addLayout(top);

    Label_InfoAboutWad = WithObjectName(new QLabel(this), "Label_InfoAboutWad");
    Label_Sprite_Info = WithObjectName(new QLabel(this), "Label_Sprite_Info");
    Label_Sprite_Info->setWordWrap(true);
    Label_Sprite_Info->setFrameShape(QFrame::Panel);
    Label_Sprite_Info->setFrameShadow(QFrame::Sunken);
    Label_Sprite_Info->setMinimumHeight(44);
    layout->addWidget(Label_InfoAboutWad);
    layout->addWidget(Label_Sprite_Info);

    auto* grid = new QGridLayout;
    Label_SpriteSlot = WithObjectName(new QLabel(this), "Label_SpriteSlot");
    Combo_Sprites = WithObjectName(new QComboBox(this), "Combo_Sprites");
    Combo_Sprites->setMinimumWidth(320);
    grid->addWidget(Label_SpriteSlot, 0, 0);
    grid->addWidget(Combo_Sprites, 0, 1, 1, 2);
    Label_WorkingMode = WithObjectName(new QLabel("Working mode: ", this), "Label_WorkingMode");
    Opt_Add_Textures = WithObjectName(new QRadioButton(this), "Opt_Add_Textures");
    Opt_Format_SpriteSlot = WithObjectName(new QRadioButton(this), "Opt_Format_SpriteSlot");
    grid->addWidget(Label_WorkingMode, 1, 0);
    grid->addWidget(Opt_Add_Textures, 1, 1, 1, 2);
    grid->addWidget(Opt_Format_SpriteSlot, 2, 1, 1, 2);
    label_AmountNewTex = WithObjectName(new QLabel(this), "label_AmountNewTex");
    Text_TotTextures = WithObjectName(new QLineEdit(this), "Text_TotTextures");
    Label4 = WithObjectName(new QLabel(this), "Label4");
    Text_SizeX = WithObjectName(new QLineEdit(this), "Text_SizeX");
    Label3 = WithObjectName(new QLabel(this), "Label3");
    Text_SizeY = WithObjectName(new QLineEdit(this), "Text_SizeY");
    int row = 3;
    for (auto [label, box] : {std::pair{label_AmountNewTex, Text_TotTextures}, std::pair{Label4, Text_SizeX},
                              std::pair{Label3, Text_SizeY}}) {
        box->setMaximumWidth(80);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    Pul_FormatSprite = WithObjectName(new QPushButton(this), "Pul_FormatSprite");
    Pul_Cancel = WithObjectName(new QPushButton(this), "Pul_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(Pul_FormatSprite);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);

    connect(Pul_ScegliWad, &QPushButton::clicked, this, [this] { Pul_ScegliWad_Click(); });
    connect(Pul_FormatSprite, &QPushButton::clicked, this, [this] { Pul_FormatSprite_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { close(); });

    ApplyUiFont(this);
    Pul_ScegliWad->setText(UiQString(GetUiText(29)));
    Label_InfoAboutWad->setText(UiQString(GetUiText(659)));
    Label_SpriteSlot->setText(UiQString(GetUiText(660)));
    Opt_Add_Textures->setText(UiQString(GetUiText(661)));
    Opt_Format_SpriteSlot->setText(UiQString(GetUiText(662)));
    label_AmountNewTex->setText(UiQString(GetUiText(182)));
    Label4->setText(UiQString(GetUiText(183)));
    Label3->setText(UiQString(GetUiText(184)));
    Pul_FormatSprite->setText(UiQString(GetUiText(185)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    resize(640, 320);
}

// Defaults are 32 x 32 with 10 textures in add mode. Only the slot list is cleared; the wad label
// keeps any earlier path.
void Dialog_Sprite::ImpostaValori() {
    Text_SizeX->setText("32");
    Text_SizeY->setText("32");
    Text_TotTextures->setText("10");
    SetChecked(Opt_Add_Textures, true);
    Combo_Sprites->clear();
}

void Dialog_Sprite::Pul_ScegliWad_Click() {
    // An empty path means nothing was loaded. Only the info text is cleared; the slot list and the
    // wad label keep what they showed.
    const std::string path = ReadSwdFile(false);
    if (path.empty()) {
        Label_Sprite_Info->clear();
        return;
    }
    // Holds compares against the record remembered here, so any later load into State().Swd is
    // detected before the file is touched.
    swd_.Remember(State().Swd);
    FillSlots(Combo_Sprites);
    SelectListIndex(Combo_Sprites, 0);
    Label_Sprite_Info->setText(UiQString(SwdInfoText(State().Swd)));
    Label_NomeWad->setText(UiQString(path));
}

void Dialog_Sprite::Pul_FormatSprite_Click() {
    const std::string path = platform::FromQString(Label_NomeWad->text());
    if (path.empty()) {
        Error("ERROR: before click on [Format] you have to choose the wad file on that to work");
        return;
    }
    // A path that no longer names a file stops the format here.
    if (!FileExists(path)) return;
    if (Combo_Sprites->currentIndex() < 0) {
        Error("You have to select the sprite slot to modify");
        return;
    }
    const int slot = Combo_Sprites->itemData(Combo_Sprites->currentIndex()).toInt();
    SwdRecord& swd = State().Swd;
    // Since the wad was chosen, another tool may have loaded a different file into State().Swd.
    // Formatting it under this path would write the wrong record.
    if (!swd_.Holds(swd)) {
        Error(kSwdRecordReplaced);
        return;
    }
    SpriteFormat format;
    format.add = Opt_Add_Textures->isChecked();
    if (!format.add && swd.SlotCount > 1) {
        Error("Error: if you choose FORMAT mode, it's necessary that current wad had ONLY ONE sprite slot, "
              "while in "
              "this wad there are " +
              std::to_string(swd.SlotCount) + " slots");
        return;
    }
    if (!ReadNumberFromTextBox(Text_SizeX, format.width)) return;
    bool large = false;
    // A width of 129 or more needs confirmation, and once confirmed `large` also lifts the 128
    // limit on the height. For example, width 200 with height 200 is accepted after Yes, while
    // width 64 with height 200 is refused.
    if (format.width >= 129) {
        if (platform::Ui().Message(
                "WARNING: when the size of texture is bigger than 128, wad merger could have some "
                "problem to handle the wad files\r\nDo you want continue, anyway?",
                platform::MsgButtons::YesNo) != platform::MsgResult::Yes)
            return;
        large = true;
    }
    if (!ReadNumberFromTextBox(Text_SizeY, format.height)) return;
    if (format.height > 128 && !large) {
        platform::Ui().Message("ERROR: the max size for texture is 128 pixels", platform::MsgButtons::Ok);
        return;
    }
    if (!ReadNumberFromTextBox(Text_TotTextures, format.count)) return;
    // Zero or a negative count is refused; at least one texture is needed.
    if (format.count <= 0) {
        platform::Ui().Message("ERROR: the number of texture to create have to be greather or even than 1 ",
                               platform::MsgButtons::Ok);
        return;
    }
    // The format runs on a copy, so a refusal from FormatSpriteSlot leaves the shared record
    // untouched.
    SwdRecord formatted = swd;
    std::string refusal;
    if (!FormatSpriteSlot(formatted, slot, format, refusal)) {
        Error(refusal);
        return;
    }
    // The record changes only with the file: a failed write leaves both as they were.
    std::swap(swd, formatted);
    std::string error;
    // WriteSwdFile takes only the path and writes State().Swd, so the formatted copy must already
    // be in place. On failure the second swap brings back the original.
    if (!WriteSwdFile(path, &error)) {
        std::swap(swd, formatted);
        Error("ERROR: cann't write the swd file: " + path + ": " + error);
        return;
    }
    platform::Ui().Message("Saved new formatted sprite in wad file: " + path, platform::MsgButtons::Ok);
    close();
}

// ---- editor ----

Dialog_EditorSprite::Dialog_EditorSprite(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_EditorSprite");
    setWindowFlags(kWindowFlags);
    setWindowTitle(" Sprite Editor");
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    Pul_ScegliWad = WithObjectName(new QPushButton("Wad", this), "Pul_ScegliWad");
    Label_NomeWad = MakeWadLabel(this, "Label_NomeWad");
    top->addWidget(Pul_ScegliWad);
    top->addWidget(Label_NomeWad, 1);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    Combo_Sprites = WithObjectName(new QComboBox(this), "Combo_Sprites");
    Combo_Texture = WithObjectName(new QComboBox(this), "Combo_Texture");
    Combo_Sprites->setMinimumWidth(320);
    grid->addWidget(WithObjectName(new QLabel("Sprite:", this), "Label1"), 0, 0);
    grid->addWidget(Combo_Sprites, 0, 1);
    grid->addWidget(WithObjectName(new QLabel("Texture:", this), "Label2"), 1, 0);
    grid->addWidget(Combo_Texture, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* middle = new QHBoxLayout;
    // The picture takes the texture's size inside a frame that holds the largest texture.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFixedSize(260, 260);
    // A 256 x 256 picture placed 2 pixels in sits inside the 260 x 260 sunken frame.
    Picture1 = WithObjectName(new PictureBox(frame, 256, 256), "Picture1");
    Picture1->move(2, 2);
    middle->addWidget(frame, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    Pul_ExportTexture = WithObjectName(new QPushButton(this), "Pul_ExportTexture");
    Pul_ImportTexture = WithObjectName(new QPushButton(this), "Pul_ImportTexture");
    Pul_SalvaWad = WithObjectName(new QPushButton(this), "Pul_SalvaWad");
    Pul_Chiudi = WithObjectName(new QPushButton(this), "Pul_Chiudi");
    for (QPushButton* b : {Pul_ExportTexture, Pul_ImportTexture, Pul_SalvaWad, Pul_Chiudi})
        b->setMinimumWidth(150);
    for (QPushButton* b : {Pul_ExportTexture, Pul_ImportTexture, Pul_SalvaWad}) side->addWidget(b);
    side->addStretch(1);
    side->addWidget(Pul_Chiudi);
    middle->addLayout(side);
    middle->addStretch(1);
    layout->addLayout(middle, 1);

    // The two lists drive the chain: choosing a slot refills the textures, and choosing a texture
    // shows it.
    SetClickHandler(Combo_Sprites, [this] { Combo_Sprites_Click(); });
    SetClickHandler(Combo_Texture, [this] { Combo_Texture_Click(); });
    connect(Pul_ScegliWad, &QPushButton::clicked, this, [this] { Pul_ScegliWad_Click(); });
    connect(Pul_ExportTexture, &QPushButton::clicked, this, [this] { Pul_ExportTexture_Click(); });
    connect(Pul_ImportTexture, &QPushButton::clicked, this, [this] { Pul_ImportTexture_Click(); });
    connect(Pul_SalvaWad, &QPushButton::clicked, this, [this] { Pul_SalvaWad_Click(); });
    connect(Pul_Chiudi, &QPushButton::clicked, this, [this] { Pul_Chiudi_Click(); });

    ApplyUiFont(this);
    Pul_ExportTexture->setText(UiQString(GetUiText(160)));
    Pul_ImportTexture->setText(UiQString(GetUiText(161)));
    Pul_SalvaWad->setText(UiQString(GetUiText(46)));
    Pul_Chiudi->setText(UiQString(GetUiText(58)));
    resize(520, 360);
}

// Releases the view even when the window is destroyed without passing through Quit or reject.
Dialog_EditorSprite::~Dialog_EditorSprite() {
    LetViewGo();
}

void Dialog_EditorSprite::ImpostaValori() {
    TextureView& view = State().View;
    // The font editor's file and unsaved changes stay while it holds them.
    if (view.Holder != nullptr && view.Holder != this) return;
    // Reached only when nobody holds the view, or this editor does. Slot, texture, path and size
    // are forgotten, and the view is let go.
    view.SlotIndex = -1;
    view.TextureIndex = -1;
    view.SwdPath.clear();
    view.Width = view.Height = 0;
    view.Unsaved = false;
    view.Holder = nullptr;
}

void Dialog_EditorSprite::Pul_ScegliWad_Click() {
    TextureView& view = State().View;
    // The unsaved flag belongs to the shared view. Loading another file would discard those
    // changes, so the user is asked first.
    if (view.Unsaved &&
        !platform::AgreesToLoseWork("WARNING: you have not yet saved the changes applied on "
                                    "previous wad file. Are you sure to want lose last changes?"))
        return;
    const std::string path = ReadSwdFile(false);
    // A cancelled load changes nothing: the view, the holder and the lists stay as they were.
    if (path.empty()) return;
    swd_.Remember(State().Swd);
    view.Unsaved = false;
    // Taking the view here is what lets ImpostaValori and ReleaseView recognise this window as its
    // owner.
    view.Holder = this;
    Label_NomeWad->setText(UiQString(path));
    view.SwdPath = path;
    FillSlots(Combo_Sprites);
    SelectListIndex(Combo_Sprites, 0);
}

// Gives true while State().Swd is still the record this window loaded. If nothing was loaded, or
// the loss was already reported, it gives false with no message. Otherwise it forgets the record,
// empties both lists and the shown picture, and reports the loss once; later calls then return
// false quietly.
bool Dialog_EditorSprite::SwdStillLoaded() {
    if (swd_.Holds(State().Swd)) return true;
    if (!swd_.Loaded()) return false;
    swd_.Forget();
    Combo_Texture->clear();
    Combo_Sprites->clear();
    shown_ = QImage();
    Error(kSwdRecordReplaced);
    return false;
}

void Dialog_EditorSprite::Combo_Sprites_Click() {
    if (Combo_Sprites->currentIndex() < 0 || !SwdStillLoaded()) return;
    const SwdRecord& swd = State().Swd;
    TextureView& view = State().View;
    view.SlotIndex = Combo_Sprites->itemData(Combo_Sprites->currentIndex()).toInt();
    Combo_Texture->clear();
    // A stored index past the end of Slots leaves the texture list empty.
    if (size_t(view.SlotIndex) >= swd.Slots.size()) return;
    const SwdSequence& slot = swd.Slots[size_t(view.SlotIndex)];
    // The slot keeps its texture count negated. For example, FirstTexture 4 with NegatedCount -3
    // gives textures 4, 5 and 6, which requires TextureCount of at least 7.
    const int32_t count = -int32_t(slot.NegatedCount);
    if (slot.FirstTexture < 0 || count < 0 || slot.FirstTexture + count > swd.TextureCount) {
        Error("ERROR: the textures of the sprite slot lie outside the texture table of the file");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const SwdTexture& t = swd.Textures[size_t(slot.FirstTexture + i)];
        // The label numbers textures within the slot from 0, while the item data keeps the
        // absolute index into Textures.
        Combo_Texture->addItem("Texture " + QString::number(i) + " :  (" + QString::number(t.Width()) +
                                   " x " + QString::number(t.Height()) + ")",
                               slot.FirstTexture + i);
    }
    SelectListIndex(Combo_Texture, 0);
}

void Dialog_EditorSprite::Combo_Texture_Click() {
    if (Combo_Texture->currentIndex() < 0 || !SwdStillLoaded()) return;
    TextureView& view = State().View;
    // The index comes from item data, which Combo_Sprites_Click only stores after checking it
    // against TextureCount.
    view.TextureIndex = Combo_Texture->itemData(Combo_Texture->currentIndex()).toInt();
    const SwdTexture& t = State().Swd.Textures[size_t(view.TextureIndex)];
    view.Width = t.Width();
    view.Height = t.Height();
    view.XOffset = view.YOffset = 0;
    // shown_ changes only when the texture was displayed, so a failed display leaves the previous
    // picture available for export.
    if (ShowSwdTexture(*Picture1)) shown_ = Picture1->Image();
}

void Dialog_EditorSprite::Pul_ExportTexture_Click() {
    // The export writes shown_, the last picture displayed, not the texture as it stands in the
    // record.
    if (State().View.SlotIndex < 0 || shown_.isNull()) return;
    platform::FileDialogRequest request;
    request.title = "Save bitamp of current texture";
    request.initialFolder = GetFileFolder(platform::FromQString(Label_NomeWad->text()));
    request.filter = "Bitmap (24bits)|*.bmp";
    std::string path;
    if (!platform::Ui().SaveFileDialog(request, path) || path.empty()) return;
    // Rows are packed top first with no padding, three bytes per pixel in RGB888 order. The file
    // layout itself is left to WriteBmp24File.
    const QImage rgb = shown_.convertToFormat(QImage::Format_RGB888);
    std::string bytes;
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
    std::string error;
    if (!WriteBmp24File(path, rgb.width(), rgb.height(), 24, bytes, int32_t(bytes.size()), &error)) {
        Error("ERROR: cann't write the file: " + path + ": " + error);
        return;
    }
    platform::Ui().Message("Saved texture in: \r\n\r\n" + path, platform::MsgButtons::Ok);
}

void Dialog_EditorSprite::Pul_ImportTexture_Click() {
    if (State().View.SlotIndex < 0 || State().View.TextureIndex < 0 || !SwdStillLoaded()) return;
    if (!LoadImageIntoPicture(*Picture1, false)) return;
    // The view is marked unsaved, with this window as holder, only when the picture actually went
    // into the texture.
    if (StorePictureInTexture(*Picture1, true)) MarkUnsaved(State().View, this);
}

void Dialog_EditorSprite::Pul_SalvaWad_Click() {
    TextureView& view = State().View;
    if (!SwdStillLoaded()) return;
    platform::FileDialogRequest request;
    request.title = "Save SWD file";
    request.filter = "File SWD|*.swd";
    request.initialFolder = GetFileFolder(view.SwdPath);
    request.fileName = view.SwdPath;
    std::string path;
    // The target may differ from SwdPath, and SwdPath is not updated to it.
    if (!platform::Ui().SaveFileDialog(request, path) || path.empty()) return;
    // The label takes the new path before the write, so after a failed write it shows the path
    // that failed.
    Label_NomeWad->setText(UiQString(path));
    std::string error;
    if (!WriteSwdFile(path, &error)) {
        Error("ERROR: cann't write the swd file: " + path + ": " + error);
        return;
    }
    // Unsaved is cleared only after a successful write.
    view.Unsaved = false;
}

void Dialog_EditorSprite::Pul_Chiudi_Click() {
    if (!MayLoseUnsavedWork()) return;
    LetViewGo();
    close();
}

bool Dialog_EditorSprite::MayLoseUnsavedWork() {
    // The question is passed as a callback, so MayLoseViewChanges decides whether asking is needed
    // for this holder.
    return MayLoseViewChanges(State().View, this, [] {
        return platform::AgreesToLoseWork(
            "WARNING: you have not saved the WAD file.\r\nDo you want really lose the last changes?");
    });
}

void Dialog_EditorSprite::reject() {
    // The close box and Escape ask as Quit does.
    if (!MayLoseUnsavedWork()) return;
    LetViewGo();
    QDialog::reject();
}

// Releasing goes through ReleaseView with this window as the claimed holder.
void Dialog_EditorSprite::LetViewGo() {
    ReleaseView(State().View, this);
}

} // namespace tavrel
