/*
 * Replaces the icon held inside a recognized tomb4 executable with a 32x32 or 64x64 picture.
 * BuildIconMask turns a chosen transparent colour into a one-bit mask. WriteExeIcon checks the
 * build and the sizes, converts the picture to 256 colours and patches the colour table, pixel
 * rows and mask in place at fixed offsets, keeping one backup of the executable from before its
 * first replacement. The dialog checks the chosen executable with CheckIconTarget, which also
 * sizes the picture. A click on the picture picks the transparent colour. Replacing builds the
 * mask and goes through ReplaceExeIcon, which reports errors and any backup left under its work
 * name.
 */
#include "tavrel/tools/wad/dialog_icona.h"

#include "platform/atomic_file.h"
#include "platform/in_place_patch.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/wad/wad_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Each write ends where the next begins: 0xC0330 + 1024 table bytes = 0xC0730. The mask's offset
// depends on the side and is chosen in WriteExeIcon.
constexpr uint64_t kColourTableAt = 0xC0330;
constexpr uint64_t kPixelsAt = 0xC0730;

// The icon side of a build: 32, 64, or 0 for kinds that are refused.
int IconSide(int kind) {
    // For example, kind 3 gives 32, kind 4 gives 64, and kind 5 gives 0.
    return kind == 1 || kind == 3 ? 32 : kind == 2 || kind == 4 ? 64 : 0;
}

// The packed value holds red in its low byte, green in the next and blue in the third, so 0x0000FF
// gives pure red.
QRgb ToQRgb(uint32_t rgb) {
    return qRgb(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff));
}

} // namespace

// Bits run from the bottom row up, left to right, most significant bit first, and a pixel equal to
// the transparent colour sets its bit. A trailing group of fewer than 8 bits is dropped. A 32x32
// picture gives 1024 bits, which is 128 bytes.
std::string BuildIconMask(const QImage& picture, uint32_t transparent) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Alpha is masked off on both sides, so only red, green and blue are compared.
    const QRgb key = ToQRgb(transparent) & 0xFFFFFF;
    std::string mask;
    uint8_t byte = 0;
    int bits = 0;
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            byte = uint8_t(byte << 1 | ((image.pixel(x, y) & 0xFFFFFF) == key ? 1 : 0));
            if (++bits == 8) {
                mask += char(byte);
                byte = 0;
                bits = 0;
            }
        }
    return mask;
}

bool WriteExeIcon(std::string_view path, const QImage& picture, std::string mask, std::string& error,
                  std::string* backup) {
    std::string text, bytes;
    if (!platform::ReadFileBytes(path, bytes, &error)) return false;
    // The build is identified from the bytes just read, so the checks and the patch see the same
    // content.
    const int side = IconSide(IdentifyTomb4Bytes(bytes, text));
    if (side == 0) {
        error = "the executable is not a build whose icon can be replaced";
        return false;
    }
    if (picture.width() != side || picture.height() != side) {
        error = "the picture is not " + std::to_string(side) + "x" + std::to_string(side) + " pixels";
        return false;
    }
    const size_t pixels = size_t(side) * size_t(side);
    // An empty mask means no transparent pixel: all bits are zero, one byte per 8 pixels, for
    // example 512 bytes for 64x64.
    if (mask.empty()) mask.assign(pixels / 8, '\0');
    if (mask.size() != pixels / 8) {
        error = "the transparency mask does not match the picture";
        return false;
    }
    // The mask follows the pixel rows directly: 0xC0730 + 32*32 = 0xC0B30 and 0xC0730 + 64*64 =
    // 0xC1730. Checking the mask's end against the file size therefore bounds every write.
    const uint64_t maskAt = side == 32 ? 0xC0B30 : 0xC1730;
    if (maskAt + mask.size() > bytes.size()) {
        error = "the icon lies outside the file";
        return false;
    }
    // The system's 256-colour conversion stands for the one the icon had.
    const QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    // Each entry takes 4 bytes in the order blue, green, red, with the fourth byte left zero.
    // Entries past the converted palette stay all zero.
    std::string table(1024, '\0');
    const QList<QRgb> colours = indexed.colorTable();
    for (qsizetype i = 0; i < colours.size() && i < 256; ++i) {
        table[size_t(i) * 4] = char(qBlue(colours[i]));
        table[size_t(i) * 4 + 1] = char(qGreen(colours[i]));
        table[size_t(i) * 4 + 2] = char(qRed(colours[i]));
    }
    // The rows are stored bottom row first with one index byte per pixel. Only side bytes are
    // taken from each scan line, so any line padding is left out.
    std::string rows;
    for (int y = side - 1; y >= 0; --y)
        rows.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), size_t(side));

    // One backup: the executable as it was before its first replacement. A later replacement
    // keeps it as it is, or the user's own executable would be kept nowhere after two of them.
    // The first copy is made under a work name and takes the backup's name only once the icon is
    // written, so a failed write leaves no new file behind. A copy found under the work name is
    // the backup of an earlier replacement that could not give it its name: it is never written
    // over, and takes the name as soon as it can.
    const std::string kept = IconBackupPath(path);
    const std::string copy = RemoveExtension(kept) + ".tmp";
    const bool named = FileExists(kept);
    // A backup under either name means an earlier replacement already kept the original, so no new
    // copy is made.
    const bool firstReplacement = !named && !FileExists(copy);
    if (firstReplacement && !platform::CopyFileAtomic(path, copy, &error)) {
        // A partly written copy is removed, so it is never taken later for a backup.
        RemoveFile(copy);
        error = "cann't make the backup copy " + copy + ": " + error;
        return false;
    }
    platform::InPlacePatch patch;
    patch.expectedLength = bytes.size();
    patch.writes = {{kColourTableAt, table}, {kPixelsAt, rows}, {maskAt, mask}};
    if (!platform::PatchFileInPlace(path, patch, &error)) {
        // A backup already existed, so it is left as it is. If it still has only its work name,
        // the caller is told where it lies.
        if (!firstReplacement) {
            if (backup && !named) *backup = copy;
            return false;
        }
        // The copy is dropped only when the executable still holds what it held.
        std::string now;
        // If the executable cannot be read back or has changed, the copy stays as the only known
        // copy of the original.
        if (platform::ReadFileBytes(path, now) && now == bytes)
            RemoveFile(copy);
        else if (backup)
            *backup = copy;
        return false;
    }
    // The icon is written: a copy that cannot take the backup's name stays under its work name.
    const bool hasName = named || platform::MoveFileAtomic(copy, kept);
    if (backup) *backup = hasName ? kept : copy;
    return true;
}

std::string IconBackupPath(std::string_view path) {
    return JoinPath(GetFileFolder(path), GetBareFileName(path) + "_icon_backup.exe");
}

// Builds a non-modal window whose button and label texts come from the UI text table. The picture
// starts at 32x32 until CheckIconTarget resizes it.
Dialog_Icona::Dialog_Icona(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Icona");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle("Icon Replacer");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Pul_Tomb4Path = WithObjectName(new QPushButton(this), "Pul_Tomb4Path");
    Label_NomeTomb4 = MakeWadLabel(this, "Label_NomeTomb4");
    top->addWidget(Pul_Tomb4Path);
    Label_NomeTomb4->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(Label_NomeTomb4, 1);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->addWidget(WithObjectName(new QLabel("Size Icona: ", this), "Label1"), 0, 0);
    Label_Size = WithObjectName(new QLabel(this), "Label_Size");
    grid->addWidget(Label_Size, 0, 1);
    Pul_LoadBmp = WithObjectName(new QPushButton(this), "Pul_LoadBmp");
    grid->addWidget(Pul_LoadBmp, 1, 0, Qt::AlignTop);
    Picture_Icona = WithObjectName(new PictureBox(this, 32, 32), "Picture_Icona");
    grid->addWidget(Picture_Icona, 1, 1, Qt::AlignTop | Qt::AlignLeft);
    auto* label2 = WithObjectName(new QLabel(this), "Label2");
    grid->addWidget(label2, 2, 0, 1, 3);
    Opt_NoTrasparenza = WithObjectName(new QRadioButton(this), "Opt_NoTrasparenza");
    grid->addWidget(Opt_NoTrasparenza, 3, 0, 1, 3);
    Opt_TransparentColor = WithObjectName(new QRadioButton(this), "Opt_TransparentColor");
    Label_Colore = WithObjectName(new QLabel(this), "Label_Colore");
    Label_Colore->setFixedSize(40, 20);
    Label_Colore->setAutoFillBackground(true);
    Label_Colore->setFrameShape(QFrame::Box);
    grid->addWidget(Opt_TransparentColor, 4, 0);
    grid->addWidget(Label_Colore, 4, 1, Qt::AlignLeft);
    auto* label3 = WithObjectName(new QLabel(this), "Label3");
    grid->addWidget(label3, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    Pul_ReplaceIcona = WithObjectName(new QPushButton(this), "Pul_ReplaceIcona");
    Pul_Cancel = WithObjectName(new QPushButton(this), "Pul_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(Pul_ReplaceIcona);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);

    // A click on the picture picks the transparent colour.
    Picture_Icona->OnMouseDown = [this](int x, int y) { Picture_Icona_MouseDown(x, y); };
    connect(Pul_Tomb4Path, &QPushButton::clicked, this, [this] { Pul_Tomb4Path_Click(); });
    connect(Pul_LoadBmp, &QPushButton::clicked, this, [this] { Pul_LoadBmp_Click(); });
    connect(Pul_ReplaceIcona, &QPushButton::clicked, this, [this] { Pul_ReplaceIcona_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { close(); });

    ApplyUiFont(this);
    Pul_Tomb4Path->setText(UiQString(GetUiText(47)));
    Pul_LoadBmp->setText(UiQString(GetUiText(48)));
    label2->setText(UiQString(GetUiText(49)));
    Opt_NoTrasparenza->setText(UiQString(GetUiText(50)));
    Opt_TransparentColor->setText(UiQString(GetUiText(51)));
    label3->setText(UiQString(GetUiText(52)));
    Pul_ReplaceIcona->setText(UiQString(GetUiText(53)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    Label_Colore->setStyleSheet("background-color: #ffffff");
    resize(520, 300);
}

// Starts from tomb4.exe in the current TRLE folder with no transparency, and drops any mask built
// before.
void Dialog_Icona::ImpostaValori() {
    Label_NomeTomb4->setText(UiQString(JoinPath(State().Settings.CurrentTrleFolder.Value(), "tomb4.exe")));
    SetChecked(Opt_NoTrasparenza, true);
    CheckIconTarget();
    IconMask.clear();
}

void Dialog_Icona::CheckIconTarget() {
    const std::string path = platform::FromQString(Label_NomeTomb4->text());
    // A missing file only gives a message: the label keeps the path and the picture keeps its
    // size.
    if (!FileExists(path)) {
        platform::Ui().Message("Cann't find tomb4.exe: " + path, platform::MsgButtons::Ok);
        return;
    }
    std::string text;
    const int side = IconSide(IdentifyTomb4Exe(path, text));
    // The label is cleared, so a later replace sees an empty path and refuses.
    if (side == 0) {
        platform::Ui().Message("ERROR: cann't recognize a valid zarnak tomb4 executable",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
        Label_NomeTomb4->clear();
        return;
    }
    Label_Size->setText(QString::number(side) + "x" + QString::number(side));
    // The picture is resized to match the icon, so a loaded image fits the size WriteExeIcon
    // demands.
    Picture_Icona->SetPixelSize(side, side);
}

void Dialog_Icona::Pul_Tomb4Path_Click() {
    platform::FileDialogRequest request;
    request.title = "Choose tomb4.exe file to modify";
    request.initialFolder = State().Settings.CurrentTrleFolder.Value();
    request.filter = "Executable files (*.exe)|*.exe";
    std::string path;
    // A cancelled dialog or an empty answer keeps the current executable.
    if (!platform::Ui().OpenFileDialog(request, path) || path.empty()) return;
    Label_NomeTomb4->setText(UiQString(path));
    CheckIconTarget();
}

void Dialog_Icona::Pul_LoadBmp_Click() {
    LoadImageIntoPicture(*Picture_Icona, true);
}

void Dialog_Icona::Picture_Icona_MouseDown(int x, int y) {
    const QRgb c = Picture_Icona->Image().pixel(x, y);
    // The colour is packed the way ToQRgb unpacks it, so BuildIconMask compares against this very
    // pixel colour.
    TransparentColor = uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
    Label_Colore->setStyleSheet(QString("background-color: %1").arg(QColor(c).name()));
    SetChecked(Opt_TransparentColor, true);
}

void Dialog_Icona::Pul_ReplaceIcona_Click() {
    // The mask is rebuilt from the current picture on each replace, so it never lags behind a
    // newly loaded image.
    if (Opt_NoTrasparenza->isChecked())
        IconMask.clear();
    else
        IconMask = BuildIconMask(Picture_Icona->Image(), TransparentColor);
    // The window stays open after a failure so the user can change the choice and try again.
    if (ReplaceExeIcon(platform::FromQString(Label_NomeTomb4->text()))) close();
}

bool Dialog_Icona::ReplaceExeIcon(const std::string& path) {
    std::string text;
    // The file is identified again because it may have been swapped or altered since it was
    // chosen.
    if (path.empty() || !FileExists(path) || IconSide(IdentifyTomb4Exe(path, text)) == 0) {
        platform::Ui().Message("Cann't recognize icona data in exe file: " + path, platform::MsgButtons::Ok);
        return false;
    }
    std::string error, backup;
    const bool written = WriteExeIcon(path, Picture_Icona->Image(), IconMask, error, &backup);
    if (!written)
        platform::Ui().Message("ERROR: cannot write the icon into " + path + ": " + error,
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
    // A backup that could not take its name is still the user's own executable: say where it is.
    if (!backup.empty() && backup != IconBackupPath(path))
        platform::Ui().Message("The executable as it was before its first icon replacement is kept as " +
                                   backup,
                               platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    return written;
}

} // namespace tavrel
