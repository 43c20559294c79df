/*
 * A modal folder chooser with three layouts picked by `Variant` (Kelbrin, Pennick, Sorvane);
 * Kelbrin can also pick a file matching a mask. The constructor builds the controls and shows the
 * current folder; a caller then sets the start folder, file mode and mask through ImpostaValori
 * and reads PathDir and ExitValue once the dialog ends. Every move to another folder, whether from
 * the drive box, a double-click in the tree, a new folder or OpenFolder, goes through
 * ResolveFolder and then ShowFolder. ShowFolder rebuilds the tree and sets dirPath_ and
 * driveRoot_, which the handlers and OK then read. The drive box's handler goes through
 * SetClickHandler, so ChooseDrive and ChooseFile run the same handlers a user's click does.
 */
#include "shared/widgets/dialog_getdir.h"

#include "platform/paths.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"

#include "shared/widgets/controls.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace {

using platform::FromQString;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::ToQString;

// Each tree item keeps its full folder path in this role; Dir1_DblClick reads it back to open that
// folder.
constexpr int kPathRole = Qt::UserRole;
// Subtracted only from the height in ApplyLayout; the width is used whole.
constexpr int kTitleBarPixels = 30; // the window sizes below include the frame

// The folder list: the open folders from the root down, then the subfolders. Nothing in it
// folds or unfolds, so it draws no branch marks.
class FolderTree : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    // An empty override draws no branch lines or expand marks; ShowFolder expands every item
    // itself.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

// Both separators count, because a path can be in drive-letter form with "\" or in Linux form with
// "/".
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Only the first two characters are checked: "c:" and "C:\x" pass, "/c:" does not.
bool IsDriveLetterPath(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Following links, as opening a folder does: the drive letters are links into the system.
bool OpensAsFolder(std::string_view path) {
    // ::stat follows symbolic links, unlike lstat, so a link to a folder counts as a folder. An
    // empty native path counts as none.
    const std::string native = platform::NativePath(path);
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // An error, or an empty or relative result, gives "/", so the caller always gets an absolute
    // start.
    if (ec || cwd.empty() || !cwd.is_absolute()) return "/";
    return platform::ProgramPath(cwd.string());
}

// A folder written the way of its root: "\" below a drive letter, "/" below "/".
std::string JoinFolder(std::string_view folder, std::string_view name) {
    // For example, ("C:\Work", "a") gives "C:\Work\a", ("/home", "a") gives "/home/a", and ("/",
    // "a") gives "/a", because a trailing separator is reused.
    const char separator = IsDriveLetterPath(folder) ? '\\' : '/';
    std::string path(folder);
    if (path.empty() || !IsSeparator(path.back())) path += separator;
    return path + std::string(name);
}

// The folder as Dir1 shows it: its root ("C:\" or "/"), then the names as the file system
// stores them, "." and ".." taken out. False when it is not an existing folder.
bool ResolveFolder(std::string_view path, std::string& resolved) {
    if (path.empty()) return false;
    std::string text(path);
    std::string root;
    size_t i = 0;
    if (IsDriveLetterPath(text)) {
        // The root is built upper-case with its backslash, and i = 2 skips "C:", so a bare "C:"
        // resolves to "C:\".
        root = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), ':', '\\'};
        i = 2;
    } else {
        if (!IsSeparator(text[0])) text = CurrentFolder() + "/" + text; // relative to the current folder
        root = "/";
        i = 1;
    }
    std::vector<std::string> parts;
    // Splits on either separator. ".." drops the previous name but never climbs above the root, so
    // "/a/../../b" leaves only {"b"}.
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && !IsSeparator(text[j])) ++j;
        const std::string part = text.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // Each prefix is checked in turn, so a single missing step fails the whole path.
    if (!OpensAsFolder(root)) return false;
    std::string current = root;
    for (const std::string& part : parts) {
        const std::string candidate = JoinFolder(current, part);
        if (!OpensAsFolder(candidate)) return false;
        // The resolver finds the name without regard to case; show it as it is stored.
        const std::string native = platform::NativePath(candidate);
        // Takes the last name of the native path, after its last '/', or the whole text when there
        // is none, so the stored spelling replaces the typed one.
        current = JoinFolder(current, platform::ProgramPath(native.substr(native.find_last_of('/') + 1)));
    }
    // `resolved` is written only on success; on failure the caller's string keeps its old value.
    resolved = current;
    return true;
}

// "C:\\" for a path on drive C, "/" for a Linux path.
std::string DriveRoot(std::string_view path) {
    if (!IsDriveLetterPath(path)) return "/";
    return {static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))), ':', '\\'};
}

// A new folder's name must be one plain name: no separators, no drive, no wildcards, nothing
// that would leave the folder shown.
bool IsPlainFolderName(std::string_view name) {
    // Rejects empty, "." and "..", any control character below 0x20, and each of the listed
    // characters.
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
    }
    return true;
}

} // namespace

Dialog_GetDir::Dialog_GetDir(Variant variant, QWidget* parent) : QDialog(parent), variant_(variant) {
    BuildControls();
    // Shown without a set-up, the window opens on the current folder.
    std::string start;
    // If even the current folder fails to resolve, "/" is shown without being checked.
    if (!ResolveFolder(CurrentFolder(), start)) start = "/";
    ShowFolder(start);
    // testFile_ is still false here, so RefreshFileList also just writes dirPath_ into the path
    // box.
    if (variant_ == Variant::Kelbrin) {
        RefreshFileList();
    } else {
        Text_Path->setText(ToQString(dirPath_));
    }
    // Runs last, since it measures the layout with every control in place.
    ApplyLayout();
}

void Dialog_GetDir::BuildControls() {
    setObjectName("Dialog_GetDir");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    if (variant_ == Variant::Pennick) setWindowTitle(" Choose a folder");

    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    // Each entry shows the drive text and keeps its root ("/" or "C:\") as item data;
    // SelectDriveOf compares roots against that data.
    for (const std::string& drive : ListDrives()) {
        Drive1->addItem(ToQString(drive), ToQString(DriveRoot(drive)));
    }
    // Registered through SetClickHandler, so ChooseDrive runs Drive1_Change as the user's choice
    // does. SelectDriveOf's setCurrentIndex runs no handler, so ShowFolder never loops back here.
    SetClickHandler(Drive1, [this] { Drive1_Change(); });

    Label1 = new QLabel("Folder:", this);
    Label1->setObjectName("Label1");

    Dir1 = new FolderTree(this);
    Dir1->setObjectName("Dir1");
    Dir1->setHeaderHidden(true);
    Dir1->setRootIsDecorated(false);
    Dir1->setItemsExpandable(false);
    Dir1->setExpandsOnDoubleClick(false);
    Dir1->setIndentation(14);
    Dir1->setMinimumHeight(110);
    // Double-click or Enter opens a folder; a single click only marks it.
    connect(Dir1, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { Dir1_DblClick(item); });

    Label_File = new QLabel("File:", this);
    Label_File->setObjectName("Label_File");

    List_Files = new QListWidget(this);
    List_Files->setObjectName("List_Files");
    List_Files->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    List_Files->setMinimumHeight(110);
    // The handler runs for the user's selections and for ChooseFile; clearing and refilling the
    // list runs none.
    SetClickHandler(List_Files, [this] { List_Files_Click(); });
    connect(List_Files, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { List_Files_DblClick(); });

    Text_Path = new QLineEdit(this);
    Text_Path->setObjectName("Text_Path");
    Text_Path->setReadOnly(true);
    QPalette green = Text_Path->palette();
    green.setColor(QPalette::Base, QColor(0, 64, 0));
    green.setColor(QPalette::Text, QColor(192, 255, 192));
    Text_Path->setPalette(green);
    // Watched by eventFilter, which moves the focus away from the box.
    Text_Path->installEventFilter(this);

    Pul_NuovaCartella = new QPushButton("New Folder ->", this);
    Pul_NuovaCartella->setObjectName("Pul_NuovaCartella");
    connect(Pul_NuovaCartella, &QPushButton::clicked, this, [this] { Pul_NuovaCartella_Click(); });
    Text_PathDir = new QLineEdit(this);
    Text_PathDir->setObjectName("Text_PathDir");

    const bool kelbrin = variant_ == Variant::Kelbrin;
    Pul_Ok = new QPushButton("OK", this);
    // Object names differ by variant.
    Pul_Ok->setObjectName(kelbrin ? "Pul_Ok" : "OKButton");
    connect(Pul_Ok, &QPushButton::clicked, this, [this] { Pul_Ok_Click(); });
    Pul_Cancel = new QPushButton("Cancel", this);
    Pul_Cancel->setObjectName(kelbrin ? "Pul_Cancel" : "CancelButton");
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { Pul_Cancel_Click(); });
    // Enter in the name box must not press a button of its own accord.
    for (QPushButton* button : {Pul_NuovaCartella, Pul_Ok, Pul_Cancel}) button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Drive1);
    layout->addWidget(Label1);
    layout->addWidget(Dir1, 3);
    layout->addWidget(Label_File);
    layout->addWidget(List_Files, 2);
    layout->addWidget(Text_Path);
    auto* newFolderRow = new QHBoxLayout;
    newFolderRow->addWidget(Pul_NuovaCartella);
    newFolderRow->addWidget(Text_PathDir, 1);
    layout->addLayout(newFolderRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Pul_Ok);
    buttonRow->addWidget(Pul_Cancel);
    layout->addLayout(buttonRow);
}

void Dialog_GetDir::ApplyLayout() {
    // The file list appears only for Kelbrin in file mode.
    const bool fileMode = variant_ == Variant::Kelbrin && testFile_;
    Label_File->setVisible(fileMode);
    List_Files->setVisible(fileMode);
    const bool newFolder = variant_ != Variant::Pennick;
    Pul_NuovaCartella->setVisible(newFolder);
    Text_PathDir->setVisible(newFolder);

    // Sizes are in twips. At scale 1 the default gives 5865 / 15 = 391 by 4015 / 15 - 30 = 237
    // pixels, or 416 - 30 = 386 high in file mode, each raised to the layout's least size.
    int widthTwips = 5865;
    int heightTwips = fileMode ? 6240 : 4015;
    if (variant_ == Variant::Pennick) {
        widthTwips = 6030;
        heightTwips = 4860;
    } else if (variant_ == Variant::Sorvane) {
        widthTwips = 5910;
        heightTwips = 4860;
    }
    // The sizes were made for an 8-point system font with 13-pixel lines: grow them with a
    // larger font, and never squeeze the controls below their least size.
    const double scale = std::max(1.0, fontMetrics().height() / 13.0);
    // Activated first so that totalMinimumSize reflects which controls ApplyLayout has just shown
    // or hidden.
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    setFixedSize(
        std::max(static_cast<int>(widthTwips * scale / kTwipsPerPixel), least.width()),
        std::max(static_cast<int>((heightTwips * scale) / kTwipsPerPixel) - kTitleBarPixels, least.height()));
}

std::vector<std::string> Dialog_GetDir::ListDrives() {
    // "/" is always offered, and first; the drive letters follow from the dosdevices folder under
    // WinePrefix().
    std::vector<std::string> drives{"/"};
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(platform::ProgramPath(platform::WinePrefix() + "/dosdevices"), entries);
    for (const platform::DirEntry& e : entries) {
        // "c:" and the like; "c::" names the raw device, not a drive.
        if (e.name.size() == 2 && IsDriveLetterPath(e.name)) drives.push_back(platform::FoldCaseText(e.name));
    }
    return drives;
}

// Matching ignores case. driveRoot_ and the box change only on a match; a root not offered gives
// False and leaves both as they were.
bool Dialog_GetDir::SelectDriveOf(const std::string& path) {
    const std::string root = DriveRoot(path);
    for (int k = 0; k < Drive1->count(); ++k) {
        if (platform::EqualsNoCase(FromQString(Drive1->itemData(k).toString()), root)) {
            Drive1->setCurrentIndex(k);
            driveRoot_ = root;
            return true;
        }
    }
    return false;
}

void Dialog_GetDir::ShowFolder(const std::string& path) {
    // dirPath_ is set before anything else, so the handlers that follow read the new folder.
    dirPath_ = path;
    // The result is ignored: a path whose drive is not offered still shows, with the box
    // unchanged.
    SelectDriveOf(path);
    Dir1->clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The open folders from the root down to this one, then its subfolders.
    const std::string root = DriveRoot(path);
    // The root item shows "/" as it is, and a drive root through FoldCaseText, while its path role
    // keeps the root as DriveRoot gives it.
    auto* item =
        new QTreeWidgetItem(Dir1, QStringList(ToQString(root == "/" ? root : platform::FoldCaseText(root))));
    item->setData(0, kPathRole, ToQString(root));
    item->setIcon(0, openIcon);
    std::string walked = root;
    size_t i = root.size();
    // Each name after the root becomes an open child of the previous one: "C:\a\b" gives C: > a >
    // b.
    while (i < path.size()) {
        size_t j = i;
        while (j < path.size() && !IsSeparator(path[j])) ++j;
        const std::string name = path.substr(i, j - i);
        i = j + 1;
        if (name.empty()) continue;
        walked = JoinFolder(walked, name);
        auto* child = new QTreeWidgetItem(item, QStringList(ToQString(name)));
        child->setData(0, kPathRole, ToQString(walked));
        child->setIcon(0, openIcon);
        item->setExpanded(true);
        item = child;
    }
    // An unreadable folder opens with no subfolders; links are never followed.
    std::vector<platform::DirEntry> entries;
    // The result is not checked; a failed listing leaves `entries` empty.
    platform::ListFolder(path, entries);
    for (const platform::DirEntry& e : entries) {
        // Files and hidden folders are left out.
        if (!e.isFolder || e.isHidden) continue;
        auto* child = new QTreeWidgetItem(item, QStringList(ToQString(e.name)));
        child->setData(0, kPathRole, ToQString(JoinFolder(path, e.name)));
        child->setIcon(0, closedIcon);
    }
    item->setExpanded(true);
    // The open folder becomes the current item, which ScrollToOpenFolder looks for.
    Dir1->setCurrentItem(item);
    ScrollToOpenFolder();
}

void Dialog_GetDir::ScrollToOpenFolder() {
    QTreeWidgetItem* open = Dir1->currentItem();
    if (!open) return;
    // As many subfolders in sight as fit, and the open folder always.
    if (open->childCount() > 0) Dir1->scrollToItem(open->child(open->childCount() - 1));
    Dir1->scrollToItem(open);
}

void Dialog_GetDir::ImpostaValori(std::string_view Percorso, bool TestFile, std::string_view Maschera) {
    // File mode is only ever on for Kelbrin, whatever TestFile says.
    testFile_ = variant_ == Variant::Kelbrin && TestFile;
    mask_ = std::string(Maschera);
    // Until OK or Cancel, ExitValue is False and PathDir holds the start path as given.
    ExitValue = false;
    PathDir = std::string(Percorso);

    std::string start = Percorso.empty() ? CurrentFolder() : std::string(Percorso);
    std::string resolved;
    // A start folder that does not exist, or whose drive is not offered, falls back to the
    // current folder without a message, and that to "/": the fall-back ends there.
    if (!ResolveFolder(start, resolved) || (DriveRoot(resolved) != "/" && !SelectDriveOf(resolved))) {
        start = CurrentFolder();
        // If the current folder fails too, both the shown text and the folder become "/".
        if (!ResolveFolder(start, resolved)) start = resolved = "/";
    }
    ShowFolder(resolved);
    ApplyLayout();
    if (variant_ == Variant::Kelbrin) {
        RefreshFileList();
    } else {
        // The box shows `start`, the text as given or the current folder after a fall-back, rather
        // than the resolved form.
        Text_Path->setText(ToQString(start));
    }
}

void Dialog_GetDir::ImpostaValori(std::string_view Percorso) {
    ImpostaValori(Percorso, false, "*");
}

void Dialog_GetDir::RefreshFileList() {
    // Outside file mode the path box holds the folder itself.
    if (!testFile_) {
        Text_Path->setText(ToQString(dirPath_));
        return;
    }
    std::string folder = dirPath_;
    // A trailing backslash is dropped for the listing: "C:\" becomes "C:", while "/" stays.
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(folder, entries);
    std::vector<std::string> names;
    for (const platform::DirEntry& e : entries) {
        // Only plain files that are not symbolic links and that match mask_ are listed.
        if (!e.isFolder && !e.isSymlink && platform::MatchPattern(e.name, mask_)) names.push_back(e.name);
    }
    std::stable_sort(names.begin(), names.end(), platform::LessText);
    List_Files->clear();
    for (const std::string& name : names) List_Files->addItem(ToQString(name));
    // The path box stays empty until a file is selected.
    Text_Path->clear();
}

// In each pair of backslashes the second is dropped: "C:\\x" gives "C:\x", and a run of three
// becomes two.
std::string Dialog_GetDir::CollapseBackslashes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        out += path[i];
        if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '\\') ++i;
    }
    return out;
}

// False for an index outside the box; otherwise Drive1_Change runs even when that entry is already
// selected.
bool Dialog_GetDir::ChooseDrive(int index) {
    return SelectListIndex(Drive1, index);
}

bool Dialog_GetDir::OpenFolder(std::string_view path) {
    std::string resolved;
    if (!ResolveFolder(path, resolved)) return false;
    // The same folder gives True without redrawing the tree or running Dir1_Change.
    if (resolved == dirPath_) return true;
    ShowFolder(resolved);
    Dir1_Change();
    return true;
}

bool Dialog_GetDir::ChooseFile(int index) {
    return SelectListIndex(List_Files, index);
}

void Dialog_GetDir::Drive1_Change() {
    const std::string root = FromQString(Drive1->currentData().toString());
    // Returns when there is no root or it is the drive already shown; this matters because
    // SelectListIndex runs the handler even for the entry already selected.
    if (root.empty() || platform::EqualsNoCase(root, driveRoot_)) return;
    // Kept so that a drive that is not ready can put the old folder back.
    const std::string remembered = dirPath_;
    std::string resolved;
    std::vector<platform::DirEntry> entries;
    // A drive counts as ready only when its root resolves and can be listed.
    if (ResolveFolder(root, resolved) && platform::ListFolder(resolved, entries)) {
        ShowFolder(resolved);
        Dir1_Change();
        return;
    }
    platform::Ui().Message(variant_ == Variant::Pennick ? "Drive not ready!" : "Unit not ready",
                           MsgButtons::Ok, MsgIcon::Error);
    // ShowFolder also puts the drive box back on the old drive through SelectDriveOf.
    ShowFolder(remembered);
}

void Dialog_GetDir::Dir1_Change() {
    if (variant_ == Variant::Kelbrin) {
        RefreshFileList();
    } else {
        Text_Path->setText(ToQString(dirPath_));
    }
}

void Dialog_GetDir::Dir1_DblClick(QTreeWidgetItem* item) {
    if (!item) return;
    OpenFolder(FromQString(item->data(0, kPathRole).toString()));
}

void Dialog_GetDir::List_Files_Click() {
    const QListWidgetItem* item = List_Files->currentItem();
    // With no selected entry the path box is cleared, so in file mode the file name is gone.
    if (!item || !item->isSelected()) {
        Text_Path->clear();
        return;
    }
    // The full path of the chosen file.
    Text_Path->setText(ToQString(JoinFolder(dirPath_, FromQString(item->text()))));
}

void Dialog_GetDir::List_Files_DblClick() {
    Pul_Ok_Click();
}

void Dialog_GetDir::Pul_NuovaCartella_Click() {
    const std::string typed = FromQString(Text_PathDir->text());
    const std::string name = TrimBlanks(typed);
    if (name.empty()) {
        platform::Ui().Message("Before clicking this button you must type name for new folder",
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (!IsPlainFolderName(name)) {
        platform::Ui().Message(
            "'" + name + "' cannot be the name of a folder: type one name without \\ / : * ? \" < > |",
            MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // Built on the folder shown, with doubled backslashes collapsed.
    const std::string path = CollapseBackslashes(JoinFolder(dirPath_, name));
    platform::DirEntry existing;
    // Anything StatPath finds at the path, file or folder, blocks the name.
    if (platform::StatPath(path, existing)) {
        platform::Ui().Message("Folder \"" + path + "\" already exits", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The folder must also open as one after it is made; otherwise it counts as a failure.
    if (!MakeFolder(path) || !OpensAsFolder(path)) {
        platform::Ui().Message("Cannot create the folder \"" + path + "\"", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // Reopens at the new folder, keeping file mode and mask, but ImpostaValori also resets
    // ExitValue and sets PathDir to the new path.
    ImpostaValori(path, testFile_, mask_);
}

void Dialog_GetDir::Pul_Ok_Click() {
    std::string chosen = dirPath_;
    if (testFile_) {
        const std::string file = FromQString(Text_Path->text());
        // In file mode, OK does nothing unless the path box names an existing file.
        if (!FileExists(file)) return;
        chosen = file;
    } else if (chosen.size() <= 3) {
        // The root of a drive comes back as "C:".
        const size_t pair = chosen.find(":\\");
        // "C:\" becomes "C:"; "/" has no ":\" and stays as it is.
        if (pair != std::string::npos) chosen.erase(pair + 1, 1);
    }
    PathDir = chosen;
    ExitValue = true;
    // done() ends exec() with Accepted; PathDir and ExitValue are set before it.
    done(QDialog::Accepted);
}

void Dialog_GetDir::Pul_Cancel_Click() {
    // Cancel always leaves PathDir empty and ExitValue False.
    PathDir.clear();
    ExitValue = false;
    done(QDialog::Rejected);
}

bool Dialog_GetDir::eventFilter(QObject* watched, QEvent* event) {
    // The read-only path box hands its focus on, so it is never edited.
    if (watched == Text_Path && event->type() == QEvent::FocusIn && Pul_NuovaCartella->isVisibleTo(this)) {
        Pul_NuovaCartella->setFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void Dialog_GetDir::keyPressEvent(QKeyEvent* event) {
    // For Kelbrin and Sorvane, Esc is swallowed and does nothing, so it never reaches QDialog's
    // own reject.
    if (event->key() == Qt::Key_Escape) {
        // Only Pennick's form has a Cancel button that Esc presses.
        if (variant_ == Variant::Pennick) Pul_Cancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog_GetDir::showEvent(QShowEvent* event) {
    // The base class goes first, so frameGeometry already holds the shown window's frame.
    QDialog::showEvent(event);
    // The frame, title bar included, is centred on the available area of the dialog's own screen.
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The list has its size only now.
    ScrollToOpenFolder();
}
