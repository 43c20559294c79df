/*
 * Builds the version chooser's window and drives one pass through it. ImpostaValori makes sure the
 * Versions folder and the base snapshot exist, then fills the list with display lines whose item
 * data is an index into VersionFolderList, and clears the history pane. A click on a line maps
 * that index back to a folder through SelectedFolder and shows the folder's history.
 * Pul_CambiaVersione_Click refuses an empty selection and the installed snapshot; otherwise it
 * stores PathVersion, sets ExitValue and accepts. ChooseVersionFolder runs this sequence modally
 * and copies PathVersion out only when ExitValue is true.
 */
#include "tavrel/plugins/dialog_scegliversione.h"

#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/frame/version_setup.h"
#include "tavrel/plugins/version_choice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Label1's spaced column heads and the list lines share this bold monospace font, so the heads can
// line up over the columns. TypeWriter asks Qt for a fixed-pitch fallback when Courier New is
// absent.
QFont FixedBoldFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    return font;
}

} // namespace

Dialog_ScegliVersione::Dialog_ScegliVersione(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ScegliVersione");
    // A fixed tool window, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    Label1 = new QLabel("Dll_Version    Velquin   Dll_Date", this);
    Label1->setObjectName("Label1");
    Label1->setFont(FixedBoldFont());
    layout->addWidget(Label1);

    List_Versioni = new QListWidget(this);
    List_Versioni->setObjectName("List_Versioni");
    List_Versioni->setFont(FixedBoldFont());
    List_Versioni->setMinimumHeight(140);
    layout->addWidget(List_Versioni, 1);
    SetClickHandler(List_Versioni, [this] { List_Versioni_Click(); });

    Text_History = new QPlainTextEdit(this);
    Text_History->setObjectName("Text_History");
    Text_History->setReadOnly(true);
    Text_History->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_History->setMinimumHeight(140);
    Text_History->setStyleSheet("QPlainTextEdit#Text_History { color: rgb(128, 255, 128); "
                                "background-color: rgb(0, 80, 0); }");
    layout->addWidget(Text_History, 1);

    auto* buttons = new QHBoxLayout;
    Pul_CambiaVersione = new QPushButton(this);
    Pul_CambiaVersione->setObjectName("Pul_CambiaVersione");
    Pul_Cancel = new QPushButton(this);
    Pul_Cancel->setObjectName("Pul_Cancel");
    buttons->addStretch(1);
    buttons->addWidget(Pul_CambiaVersione);
    buttons->addWidget(Pul_Cancel);
    layout->addLayout(buttons);
    connect(Pul_CambiaVersione, &QPushButton::clicked, this,
            &Dialog_ScegliVersione::Pul_CambiaVersione_Click);
    connect(Pul_Cancel, &QPushButton::clicked, this, &Dialog_ScegliVersione::Pul_Cancel_Click);

    // The load: texts and the UI font.
    setWindowTitle(UiQString(GetUiText(349)));
    Pul_CambiaVersione->setText(UiQString(GetUiText(94)));
    Pul_Cancel->setText(UiQString(GetUiText(145)));
    ApplyUiFont(this);
    // The size stays 460 by 440 whatever font ApplyUiFont has just applied.
    setFixedSize(460, 440);
}

void Dialog_ScegliVersione::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring runs after the base showEvent, each time the window is shown.
    CentreOnScreen(this);
}

void Dialog_ScegliVersione::ImpostaValori() {
    // ExitValue is reset first, so a window reused after an earlier choice reports false unless a
    // new choice is made.
    ExitValue = false;
    const std::string versions = VersionsFolderPath();
    MakeFolder(versions);
    // An empty path or a missing folder for the current TRLE folder's installed snapshot makes
    // CreateBaseVersionFolder run before the listing is taken.
    const std::string installed = InstalledSnapshotFolder(State().Settings.CurrentTrleFolder.Value());
    if (installed.empty() || !FolderExists(installed)) CreateBaseVersionFolder();

    long count = 0;
    // VersionFolderList keeps ListSubfolders' order, while the display order comes from
    // MakeSnapshotLines. A line's row and its folder index can therefore differ, which is why each
    // item carries FolderIndex.
    VersionFolderList = ListSubfolders(versions, count);
    List_Versioni->clear();
    // In version order: 1.5.0.9 before 1.5.0.10.
    for (const SnapshotLine& line : MakeSnapshotLines(VersionFolderList)) {
        auto* item = new QListWidgetItem(platform::ToQString(line.Text), List_Versioni);
        // Qt::UserRole holds the index into VersionFolderList; SelectedFolder reads it back and
        // bounds-checks it.
        item->setData(Qt::UserRole, line.FolderIndex);
    }
    Text_History->clear();
}

bool Dialog_ScegliVersione::SelectVersion(int row) {
    return SelectListIndex(List_Versioni, row);
}

std::string Dialog_ScegliVersione::SelectedFolder() const {
    const QListWidgetItem* item = List_Versioni->currentItem();
    // A current item that is not selected counts as no choice and yields an empty string.
    if (!item || !item->isSelected()) return {};
    const int index = item->data(Qt::UserRole).toInt();
    // An index outside VersionFolderList, such as -1 or a value equal to its size, also yields an
    // empty string instead of an element.
    if (index < 0 || static_cast<size_t>(index) >= VersionFolderList.size()) return {};
    return VersionFolderList[static_cast<size_t>(index)];
}

void Dialog_ScegliVersione::List_Versioni_Click() {
    const std::string folder = SelectedFolder();
    // With no selection the pane is emptied, so it never keeps the history of a line that is no
    // longer chosen.
    if (folder.empty()) {
        Text_History->clear();
        return;
    }
    Text_History->setPlainText(platform::ToQString(ReadSnapshotHistory(folder)));
}

void Dialog_ScegliVersione::Pul_CambiaVersione_Click() {
    const std::string folder = SelectedFolder();
    if (folder.empty()) {
        platform::Ui().Message("No version selected", platform::MsgButtons::Ok);
        return;
    }
    const std::string installed = InstalledSnapshotFolder(State().Settings.CurrentTrleFolder.Value());
    // The comparison ignores case. An empty installed path matches nothing, so the current-version
    // refusal is skipped.
    if (!installed.empty() && platform::EqualsNoCase(folder, installed)) {
        platform::Ui().Message("You chose the CURRENT version. You can not choose the current version like "
                               "it was a change of version",
                               platform::MsgButtons::Ok);
        return;
    }
    // PathVersion is stored before accept, so the opener can read it after exec returns.
    PathVersion = folder;
    ExitValue = true;
    accept();
}

void Dialog_ScegliVersione::Pul_Cancel_Click() {
    // Cancel and the window's close button both end in reject. ExitValue is false either way: here
    // explicitly, otherwise from ImpostaValori's reset.
    ExitValue = false;
    reject();
}

bool ChooseVersionFolder(QWidget* parent, std::string& snapshotFolder) {
    Dialog_ScegliVersione dialog(parent);
    dialog.ImpostaValori();
    dialog.exec();
    // exec's own result is ignored and ExitValue decides; on false, snapshotFolder is left
    // untouched.
    if (!dialog.ExitValue) return false;
    snapshotFolder = dialog.PathVersion;
    return true;
}

} // namespace tavrel
