/*
 * The Qt widget of the Reference tab: it builds the controls, connects them to handlers and puts
 * the rows of a ReferenceList on screen. Choosing a category in the combo refills list_ from the
 * program state and then shows or enables the controls that ReferenceControlsFor allows. The
 * widget's row positions match list_'s, so each button handler passes SelectedRow straight to
 * list_. Sound preview is guarded by a replaceable availability check and a flag that blocks
 * re-entry.
 */
#include "tavrel/editors/reference_tab.h"

#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/startup_hooks.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tavrel {
namespace {

// A list row for display: line breaks inside a row show as blanks, so each row stays one line.
QString RowForDisplay(const std::string& row) {
    // CR and LF each become a blank, so a CR LF shows as two blanks.
    std::string shown = row;
    std::replace(shown.begin(), shown.end(), '\r', ' ');
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return platform::ToQString(shown);
}

// aplay on the search path and a sound card.
bool SystemSoundOutputAvailable(std::string& why) {
    // Each directory on PATH is checked for a regular file named "aplay", stopping at the first
    // one found; empty entries are skipped, and an unset PATH means no player.
    bool player = false;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    while (!player && !dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        // The last directory has no colon after it, so the remaining text becomes empty and the
        // loop ends.
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        std::error_code ec;
        if (!dir.empty() && std::filesystem::is_regular_file(std::filesystem::path(dir) / "aplay", ec))
            player = true;
    }
    if (!player) {
        why = "no sound player (aplay) is installed";
        return false;
    }
    std::error_code ec;
    // Only the device directory is checked; whether it holds a usable card is not tested.
    if (!std::filesystem::is_directory("/dev/snd", ec)) {
        why = "no sound device was found";
        return false;
    }
    return true;
}

} // namespace

ReferenceTab::ReferenceTab(QWidget* parent)
    : QWidget(parent), SoundOutputAvailable(SystemSoundOutputAvailable) {
    setObjectName("Frame_Reference");
    BuildControls();
    ApplyUiFont(this);
}

void ReferenceTab::BuildControls() {
    // A fixed-pitch font lets the blank-padded columns of the row formats line up.
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSizeF(9);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label_Show = new QLabel("Show:", this);
    Label_Show->setObjectName("Label_Show");
    Combo_ShowReference = new QComboBox(this);
    Combo_ShowReference->setObjectName("Combo_ShowReference");
    Combo_ShowReference->setMinimumWidth(220);
    top->addWidget(Label_Show);
    top->addWidget(Combo_ShowReference);
    top->addStretch(1);
    layout->addLayout(top);

    List_Reference = new QListWidget(this);
    List_Reference->setObjectName("List_Reference");
    List_Reference->setFont(fixed);
    // All rows have the same height, which lets the list lay out long categories quickly.
    List_Reference->setUniformItemSizes(true);
    List_Reference->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(List_Reference, 1);

    Frame_ComandiReference = new QFrame(this);
    Frame_ComandiReference->setObjectName("Frame_ComandiReference");
    auto* commands = new QVBoxLayout(Frame_ComandiReference);
    commands->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    auto* buttonRow = new QHBoxLayout;
    commands->addLayout(searchRow);
    commands->addLayout(buttonRow);
    // Each button is parented to the command frame and gets an object name for lookup.
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), Frame_ComandiReference);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Pul_FindReference = button("Pul_FindReference", "Find");
    Pul_FindReference->setDefault(true);
    Text_SearchReference = new QLineEdit(Frame_ComandiReference);
    Text_SearchReference->setObjectName("Text_SearchReference");
    Pul_PreviousReference = button("Pul_PreviousReference", "<");
    Pul_NextReference = button("Pul_NextReference", ">");
    Pul_PreviousReference->setFixedWidth(32);
    Pul_NextReference->setFixedWidth(32);
    Check_SearchInDescription = new QCheckBox("Search also in descriptions", Frame_ComandiReference);
    Check_SearchInDescription->setObjectName("Check_SearchInDescription");
    searchRow->addWidget(Pul_FindReference);
    searchRow->addWidget(Text_SearchReference, 1);
    searchRow->addWidget(Pul_PreviousReference);
    searchRow->addWidget(Pul_NextReference);
    searchRow->addWidget(Check_SearchInDescription);

    Pul_CopyIdReference = button("Pul_CopyIdReference", "Copy Value  in clipboard");
    Pul_CopyNameReference = button("Pul_CopyNameReference", "Copy Name in clipboard");
    Pul_EspandeInfoRef = button("Pul_EspandeInfoRef", "Expand Info");
    Pul_OutputListReference = button("Pul_OutputListReference", "Output list in txt file");
    Pul_SoundPreview = button("Pul_SoundPreview", "SoundPreview");
    // The preview button is shown only for a category with SoundPreview, and the call in
    // FillReferenceList decides that.
    Pul_SoundPreview->setVisible(false);
    for (QPushButton* b : {Pul_CopyIdReference, Pul_CopyNameReference, Pul_EspandeInfoRef,
                           Pul_OutputListReference, Pul_SoundPreview}) {
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch(1);
    layout->addWidget(Frame_ComandiReference);

    Text_InfoReference = new QTextEdit(this);
    Text_InfoReference->setObjectName("Text_InfoReference");
    Text_InfoReference->setReadOnly(true);
    Text_InfoReference->setFont(fixed);
    Text_InfoReference->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_InfoReference->setLineWrapMode(QTextEdit::WidgetWidth);
    Text_InfoReference->setMinimumHeight(110);
    Text_InfoReference->setMaximumHeight(160);
    // Green on dark green; the selection (a search's find) stays visible without the focus.
    QPalette palette = Text_InfoReference->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(0, 64, 0));
        palette.setColor(group, QPalette::Text, QColor(0, 255, 0));
        palette.setColor(group, QPalette::Highlight, QColor(0, 160, 0));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    Text_InfoReference->setPalette(palette);
    // The box starts hidden; InfoShown shows it, and the click and Expand Info handlers check that
    // it is visible.
    Text_InfoReference->setVisible(false);
    layout->addWidget(Text_InfoReference);

    SetClickHandler(Combo_ShowReference, [this] { Combo_ShowReference_Click(); });
    SetClickHandler(List_Reference, [this] { List_Reference_Click(); });
    connect(Pul_CopyIdReference, &QPushButton::clicked, this, [this] { Pul_CopyIdReference_Click(); });
    connect(Pul_CopyNameReference, &QPushButton::clicked, this, [this] { Pul_CopyNameReference_Click(); });
    connect(Pul_EspandeInfoRef, &QPushButton::clicked, this, [this] { Pul_EspandeInfoRef_Click(); });
    connect(Pul_OutputListReference, &QPushButton::clicked, this,
            [this] { Pul_OutputListReference_Click(); });
    connect(Pul_FindReference, &QPushButton::clicked, this, [this] { Pul_FindReference_Click(); });
    connect(Pul_NextReference, &QPushButton::clicked, this, [this] { Pul_NextReference_Click(); });
    connect(Pul_PreviousReference, &QPushButton::clicked, this, [this] { Pul_PreviousReference_Click(); });
    connect(Pul_SoundPreview, &QPushButton::clicked, this, [this] { Pul_SoundPreview_Click(); });
    // Enter in the search box searches from the top, just like Find.
    connect(Text_SearchReference, &QLineEdit::returnPressed, this, [this] { Pul_FindReference_Click(); });
    // The combo is still empty at this point, so this fill runs with category -1: no rows, and
    // every optional control is off.
    FillReferenceList();
}

void ReferenceTab::SetTexts() {
    Label_Show->setText(UiQString(GetUiText(125)));
    Pul_FindReference->setText(UiQString(GetUiText(126)));
    Pul_SoundPreview->setText(UiQString(GetUiText(127)));
    Pul_OutputListReference->setText(UiQString(GetUiText(128)));
    Pul_CopyIdReference->setText(UiQString(GetUiText(129)));
    Pul_CopyNameReference->setText(UiQString(GetUiText(130)));
    Pul_EspandeInfoRef->setText(UiQString(GetUiText(131)));
    Check_SearchInDescription->setText(UiQString(GetUiText(627)));

    // The combo keeps its entries sorted by text, so its first entry is the alphabetically first.
    std::vector<std::pair<std::string, int32_t>> names;
    // Each caption is paired with its category number, so the combo's item data still names the
    // category after the sort by text.
    for (int32_t k = 0; k < kReferenceCategoryCount; ++k)
        names.emplace_back(GetUiText(kReferenceCaptionText + k), k);
    // A stable sort keeps equal captions in category order.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return platform::CompareText(a.first, b.first) < 0;
    });
    Combo_ShowReference->clear();
    for (const auto& [name, k] : names) Combo_ShowReference->addItem(UiQString(name), QVariant(k));
    SelectListIndex(Combo_ShowReference, 0);
}

void ReferenceTab::Refresh() {
    // With no entries, or none selected, the texts and the combo are built anew; otherwise the
    // current category is refilled.
    if (Combo_ShowReference->count() == 0 || Combo_ShowReference->currentIndex() < 0) {
        SetTexts();
        return;
    }
    Combo_ShowReference_Click();
}

bool ReferenceTab::ChooseCategory(int32_t category) {
    // The search is by item data, because a category's position in the combo follows its caption.
    const int index = Combo_ShowReference->findData(QVariant(category));
    if (index < 0) return false;
    return SelectListIndex(Combo_ShowReference, index);
}

void ReferenceTab::SelectRow(int32_t row) {
    SelectListIndex(List_Reference, row);
}

void ReferenceTab::SetListExtent(int pixels) {
    SetListHorizontalExtent(List_Reference, pixels);
}

void ReferenceTab::InstallHooks(StartupHooks& hooks) {
    // The hook captures this widget and lets other code set the list's horizontal extent.
    hooks.SetReferenceListExtent = [this](int pixels) { SetListExtent(pixels); };
}

int32_t ReferenceTab::SelectedRow() const {
    // A current row that is not selected counts as no selection, so the handlers then say that
    // nothing is selected.
    const int row = List_Reference->currentRow();
    if (row < 0 || List_Reference->currentItem() == nullptr || !List_Reference->currentItem()->isSelected())
        return -1;
    return row;
}

void ReferenceTab::FillReferenceList() {
    List_Reference->clear();
    Text_InfoReference->clear();
    // The category comes from the item data and is -1 when the combo has nothing selected.
    const int32_t category =
        Combo_ShowReference->currentIndex() < 0 ? -1 : Combo_ShowReference->currentData().toInt();
    // The list is filled before the controls are set, and the controls follow the stored category.
    list_.Fill(category, State());
    const ReferenceControls controls = ReferenceControlsFor(category);
    Text_InfoReference->setVisible(controls.InfoShown);
    Pul_EspandeInfoRef->setVisible(controls.InfoShown);
    Pul_CopyIdReference->setEnabled(controls.CopyValue);
    Pul_CopyNameReference->setEnabled(controls.CopyName);
    Pul_SoundPreview->setVisible(controls.SoundPreview);

    // Repainting is paused while the rows are added one by one.
    List_Reference->setUpdatesEnabled(false);
    for (const ReferenceRow& row : list_.Rows()) {
        auto* item = new QListWidgetItem(RowForDisplay(row.Text));
        // Rows are added in list_ order, so a widget row index is also a list_ index; ItemData
        // goes along in the user role.
        item->setData(Qt::UserRole, QVariant(row.ItemData));
        List_Reference->addItem(item);
    }
    List_Reference->setUpdatesEnabled(true);
}

void ReferenceTab::Combo_ShowReference_Click() {
    FillReferenceList();
}

void ReferenceTab::List_Reference_Click() {
    // isVisibleTo checks the box against this widget, so it holds whether or not the tab itself is
    // on screen.
    if (!Text_InfoReference->isVisibleTo(this)) return;
    std::string shown = list_.Description(SelectedRow());
    // The box breaks lines at LF; a CR before it would show as a stray character.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    Text_InfoReference->setPlainText(platform::ToQString(shown));
}

void ReferenceTab::CopyToClipboard(const std::string& text) {
    // The clipboard is cleared, the text is set, and a beep confirms the copy.
    platform::Ui().ClearClipboard();
    platform::Ui().SetClipboardText(text);
    platform::Ui().Beep();
}

void ReferenceTab::Pul_CopyIdReference_Click() {
    const int32_t row = SelectedRow();
    if (row < 0) {
        platform::Ui().Message("No item selected", platform::MsgButtons::Ok);
        return;
    }
    std::string text;
    // In a category without a value, nothing is copied and no message is shown.
    if (list_.ValueText(row, text)) CopyToClipboard(text);
}

void ReferenceTab::Pul_CopyNameReference_Click() {
    const int32_t row = SelectedRow();
    if (row < 0) {
        platform::Ui().Message("No item selected", platform::MsgButtons::Ok);
        return;
    }
    // In a category without names, the empty text is copied.
    CopyToClipboard(list_.NameText(row));
}

void ReferenceTab::WriteAndOpen(const std::string& fileName, const std::string& text) {
    WriteTempFileAndOpen(fileName, text);
}

void ReferenceTab::Pul_EspandeInfoRef_Click() {
    const int32_t row = SelectedRow();
    // Works only with a selected row in a category that shows info; it writes the row's
    // description to the temporary file that ExpandInfoFileName names.
    if (!Text_InfoReference->isVisibleTo(this) || row < 0) return;
    WriteAndOpen(list_.ExpandInfoFileName(row), list_.Description(row));
}

void ReferenceTab::Pul_OutputListReference_Click() {
    const std::string caption = platform::FromQString(Combo_ShowReference->currentText());
    // The file name comes from the combo caption with characters that are unfit for a file name
    // turned into blanks.
    WriteAndOpen("List_" + BlankFileNameChars(caption) + ".txt", list_.ListExportText());
}

void ReferenceTab::Pul_FindReference_Click() {
    SearchReferenceList(SearchDirection::FromTop);
}
void ReferenceTab::Pul_NextReference_Click() {
    SearchReferenceList(SearchDirection::Forward);
}
void ReferenceTab::Pul_PreviousReference_Click() {
    SearchReferenceList(SearchDirection::Backward);
}

void ReferenceTab::SearchReferenceList(SearchDirection direction) {
    // The text is trimmed before the check, so a search box holding only blanks counts as empty.
    const std::string searchText = TrimBlanks(platform::FromQString(Text_SearchReference->text()));
    if (searchText.empty()) {
        platform::Ui().Message(
            "No text to search. You have to type the text to search in white box at right of [Find] button",
            platform::MsgButtons::Ok);
        return;
    }
    const int32_t found =
        list_.Search(searchText, SelectedRow(), direction, Check_SearchInDescription->isChecked());
    if (found < 0) {
        platform::Ui().Beep();
        return;
    }
    SelectListIndex(List_Reference, found);
    // Selecting a row does not scroll to it, so the found row is scrolled into view.
    List_Reference->scrollToItem(List_Reference->item(found));
    const int32_t category = list_.Category();
    // These are the categories that can search descriptions; the match is then selected in the
    // description box.
    if (category == kRefNewCommands || category == kRefOldCommands || category == kRefConstants ||
        category == kRefOcbList) {
        // Positions in the box count characters of its text as shown.
        const std::string shown = platform::FromQString(Text_InfoReference->toPlainText());
        size_t start = 0;
        size_t length = 0;
        if (FindSearchSelection(shown, searchText, start, length)) {
            QTextCursor cursor = Text_InfoReference->textCursor();
            // The first call sets the anchor and the second moves the cursor while keeping it,
            // which selects length characters from start.
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
            Text_InfoReference->setTextCursor(cursor);
        }
    }
}

void ReferenceTab::Pul_SoundPreview_Click() {
    const int32_t row = SelectedRow();
    if (row < 0) {
        platform::Ui().Message("No sound selected", platform::MsgButtons::Ok);
        return;
    }
    const SoundRecord* sound = list_.Sound(row);
    // A missing sound record and a record without samples get the same message.
    if (sound == nullptr || sound->SampleCount() == 0) {
        platform::Ui().Message("No real sound linked with this item", platform::MsgButtons::Ok);
        return;
    }
    // The flag stops a second preview while one is already playing.
    if (playing_) return;
    std::string why;
    // When no output is found, the reason goes only to the program log and the user sees no
    // message.
    if (SoundOutputAvailable && !SoundOutputAvailable(why)) {
        WriteProgramLog("Sound preview of " + sound->Name + " not played: " + why);
        return;
    }
    playing_ = true;
    const std::vector<std::string> samples = sound->SamplePaths;
    // Each sample path is played in order.
    for (const std::string& sample : samples) PlayWaveFile(sample, false);
    playing_ = false;
}

} // namespace tavrel
