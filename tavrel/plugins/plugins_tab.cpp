/*
 * Lists the installed plug-ins of the shared plug-in table in a combo sorted by name, and shows
 * the chosen one's short and long info, its logo and up to kPluginButtonSlots command buttons.
 * Each combo entry carries its table index as item data, so every handler maps the selection back
 * through State().Plugins.Table.At rather than trusting the combo position. Choosing an entry
 * saves its name in the settings, and Fill selects that name again the next time the list is
 * rebuilt. A command button either opens a document through the shell, or fills Swap.bin when its
 * argument asks for it, writes the data-path file and then starts the plug-in's program.
 */
#include "tavrel/plugins/plugins_tab.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/qt/picture_file.h"
#include "platform/qt/qt_text.h"
#include "platform/shell.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/plugin_message.h"
#include "tavrel/plugins/plugin_table.h"
#include "tavrel/plugins/swap_exchange.h"
#include "tavrel/plugins/swap_file.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrel {

namespace {

// Hidden controls keep their place, so the tab does not jump from one plug-in to the next.
void KeepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// Record texts may break lines with CR LF or a bare CR, and both become LF; CR LF must go first,
// or "a\r\nb" would turn into "a\n\nb" with an empty line, while in this order "a\r\nb\rc" becomes
// "a\nb\nc".
QString DisplayText(const std::string& text) {
    QString shown = platform::ToQString(text);
    shown.replace("\r\n", "\n");
    shown.replace('\r', '\n');
    return shown;
}

} // namespace

// Three rows: label, combo and the info, remove and add buttons on top; the short-info panel; then
// the long-info text (stretch 11) beside the button grid and logo (stretch 9).
PluginsTab::PluginsTab(QWidget* parent) : QWidget(parent) {
    setObjectName("PluginsTab");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    Label_CurrentPlugin = new QLabel(this);
    Label_CurrentPlugin->setObjectName("Label_CurrentPlugin");
    Combo_PluginNow = new QComboBox(this);
    Combo_PluginNow->setObjectName("Combo_PluginNow");
    Combo_PluginNow->setMinimumWidth(260);
    Combo_PluginNow->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Any selection goes through Combo_PluginNow_Click, which redraws every plug-in control from
    // the chosen record.
    SetClickHandler(Combo_PluginNow, [this] { Combo_PluginNow_Click(); });
    Pul_PluginInfo = new QPushButton(this);
    Pul_PluginInfo->setObjectName("Pul_PluginInfo");
    Pul_PluginRimuovi = new QPushButton(this);
    Pul_PluginRimuovi->setObjectName("Pul_PluginRimuovi");
    Pul_PuginAggiungiNuovo = new QPushButton(this);
    Pul_PuginAggiungiNuovo->setObjectName("Pul_PuginAggiungiNuovo");
    connect(Pul_PluginInfo, &QPushButton::clicked, this, &PluginsTab::Pul_PluginInfo_Click);
    connect(Pul_PluginRimuovi, &QPushButton::clicked, this, &PluginsTab::Pul_PluginRimuovi_Click);
    connect(Pul_PuginAggiungiNuovo, &QPushButton::clicked, this, &PluginsTab::Pul_PuginAggiungiNuovo_Click);
    top->addWidget(Label_CurrentPlugin);
    top->addWidget(Combo_PluginNow);
    top->addStretch(1);
    top->addWidget(Pul_PluginInfo);
    top->addWidget(Pul_PluginRimuovi);
    top->addWidget(Pul_PuginAggiungiNuovo);
    layout->addLayout(top);

    Label_Plugin_ShortInfo = new QLabel(this);
    Label_Plugin_ShortInfo->setObjectName("Label_Plugin_ShortInfo");
    Label_Plugin_ShortInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label_Plugin_ShortInfo->setAlignment(Qt::AlignCenter);
    Label_Plugin_ShortInfo->setMinimumHeight(28);
    KeepPlaceWhenHidden(Label_Plugin_ShortInfo);
    layout->addWidget(Label_Plugin_ShortInfo);

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    Text_Plugin = new QPlainTextEdit(this);
    Text_Plugin->setObjectName("Text_Plugin");
    Text_Plugin->setReadOnly(true);
    Text_Plugin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setBold(true);
    Text_Plugin->setFont(fixed);
    Text_Plugin->setStyleSheet("QPlainTextEdit#Text_Plugin { color: rgb(224, 224, 255); "
                               "background-color: rgb(0, 0, 128); }");
    KeepPlaceWhenHidden(Text_Plugin);
    body->addWidget(Text_Plugin, 11);

    auto* right = new QVBoxLayout;
    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    // Each lambda captures its own slot number k, so Pul_PluginButton1_Click learns which of the
    // slots was pressed.
    for (int k = 0; k < kPluginButtonSlots; ++k) {
        auto* button = new QPushButton("Command1", this);
        button->setObjectName(QString("Pul_PluginButton1_%1").arg(k));
        button->setMinimumHeight(30);
        KeepPlaceWhenHidden(button);
        // 0-3 down the left column, 4-7 down the right one.
        buttons->addWidget(button, k % 4, k / 4);
        connect(button, &QPushButton::clicked, this, [this, k] { Pul_PluginButton1_Click(k); });
        Pul_PluginButton1[static_cast<size_t>(k)] = button;
    }
    right->addLayout(buttons);
    Image_Plugin = new QLabel(this);
    Image_Plugin->setObjectName("Image_Plugin");
    Image_Plugin->setScaledContents(true);
    Image_Plugin->setMinimumSize(200, 120);
    Image_Plugin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    KeepPlaceWhenHidden(Image_Plugin);
    right->addWidget(Image_Plugin, 1);
    body->addLayout(right, 9);
    layout->addLayout(body, 1);

    Label_CurrentPlugin->setText(UiQString(GetUiText(605)));
    Pul_PluginInfo->setText(UiQString(GetUiText(606)));
    Pul_PluginRimuovi->setText(UiQString(GetUiText(607)));
    Pul_PuginAggiungiNuovo->setText(UiQString(GetUiText(608)));
    ApplyUiFont(this);
    // Nothing of a plug-in shows until an entry is selected.
    HidePluginControls();
}

// Clearing the pixmap, not only hiding it, keeps the previous plug-in's logo from coming back when
// the next one has no readable logo.
void PluginsTab::HidePluginControls() {
    Image_Plugin->hide();
    Image_Plugin->clear();
    Text_Plugin->hide();
    Label_Plugin_ShortInfo->hide();
    for (QPushButton* button : Pul_PluginButton1) button->hide();
}

// False, with the logo left hidden, when the file is missing or is no readable picture; true only
// after the logo is shown.
bool PluginsTab::ShowLogo(const std::string& path) {
    if (!FileExists(path)) return false;
    // A file that is no readable picture leaves the logo hidden.
    const QImage picture = platform::ReadPictureFile(path);
    if (picture.isNull()) return false;
    Image_Plugin->setPixmap(QPixmap::fromImage(picture));
    Image_Plugin->show();
    return true;
}

// Rebuilds the combo from the table by insertion: each name goes before the first entry that sorts
// after it. For Zeta (index 0) then Alpha (index 1), Alpha stops at position 0, giving Alpha(1),
// Zeta(0); equal names compare <= 0, so ties keep table order.
void PluginsTab::Fill() {
    const PluginTable& table = State().Plugins.Table;
    Combo_PluginNow->clear();
    HidePluginControls();
    // The list is sorted by name, so its positions differ from the table indices.
    for (int32_t index = 0; index < table.PluginCount(); ++index) {
        const std::string& name = table.Records[static_cast<size_t>(index)].Name;
        int position = 0;
        while (position < Combo_PluginNow->count() &&
               platform::CompareText(table.Records[Combo_PluginNow->itemData(position).toUInt()].Name,
                                     name) <= 0)
            ++position;
        Combo_PluginNow->insertItem(position, platform::ToQString(name), index);
    }
    // With no selection set first, a saved name that matches no plug-in leaves the combo empty and
    // the controls hidden.
    Combo_PluginNow->setCurrentIndex(-1);

    // The saved name is trimmed of blanks and compared without case, and only the first matching
    // entry is selected.
    const std::string current = TrimBlanks(State().Settings.CurrentPluginName.Value());
    for (int position = 0; position < Combo_PluginNow->count(); ++position) {
        const PluginRecord* record = table.At(Combo_PluginNow->itemData(position).toInt());
        if (record && platform::EqualsNoCase(record->Name, current)) {
            SelectPluginEntry(position);
            break;
        }
    }
    // With no plug-in at all, the image area shows the default logo instead.
    if (table.PluginCount() == 0) ShowLogo(DefaultPluginLogoPath());
}

bool PluginsTab::SelectPluginEntry(int position) {
    return SelectListIndex(Combo_PluginNow, position);
}

// -1 both when no entry is selected and when the entry's stored index names no record in the table
// any more, for example after the table changed without a new Fill.
int32_t PluginsTab::SelectedPluginIndex() const {
    const int position = Combo_PluginNow->currentIndex();
    if (position < 0) return -1;
    const int32_t index = Combo_PluginNow->itemData(position).toInt();
    return State().Plugins.Table.At(index) ? index : -1;
}

void PluginsTab::Combo_PluginNow_Click() {
    // Hiding every control first means a record with fewer buttons, no long info or no logo leaves
    // none of the previous plug-in's controls visible.
    HidePluginControls();
    const PluginRecord* record = State().Plugins.Table.At(SelectedPluginIndex());
    if (!record) return;

    Text_Plugin->setPlainText(DisplayText(record->LongInfo));
    Text_Plugin->setVisible(!record->LongInfo.empty());
    Label_Plugin_ShortInfo->setText(DisplayText(record->ShortInfo));
    Label_Plugin_ShortInfo->show();
    ShowLogo(record->LogoPath);
    // A record with more buttons than there are slots shows only the first kPluginButtonSlots of
    // them.
    const int shown = std::min(record->ButtonCount(), kPluginButtonSlots);
    for (int k = 0; k < shown; ++k) {
        QPushButton* button = Pul_PluginButton1[static_cast<size_t>(k)];
        button->setText(DisplayText(record->Buttons[static_cast<size_t>(k)].Caption));
        button->show();
    }
    // Saving the name is what lets Fill select this plug-in again after a rebuild.
    State().Settings.CurrentPluginName.Set(record->Name);
}

void PluginsTab::Pul_PluginButton1_Click(int index) {
    const PluginRecord* record = State().Plugins.Table.At(SelectedPluginIndex());
    // A hidden slot or a stale selection does nothing; the slot is checked against this record's
    // own button count.
    if (!record || index < 0 || index >= record->ButtonCount()) return;
    const PluginButton& button = record->Buttons[static_cast<size_t>(index)];
    if (!button.IsDocument()) {
        // The swap file first: a refusal of it leaves every file as it was.
        if (ArgumentAsksForSwap(button.Argument)) {
            // A Windows program sends its message to the relay's window; it must exist first.
            const uint32_t mainWindow = platform::IsWindowsProgram(button.Program) ? PluginRelayWindow() : 0;
            // Swap.bin lies beside the plug-in program and receives the selected table index and
            // the relay window (0 for a program that is not a Windows one); a non-empty result is
            // the refusal text.
            if (const std::string refusal = FillSwapRecord(
                    JoinPath(GetFileFolder(button.Program), "Swap.bin"), SelectedPluginIndex(), mainWindow);
                !refusal.empty()) {
                platform::Ui().Message(
                    refusal + "\r\nThe plugin program was not started: nothing has been changed.",
                    platform::MsgButtons::Ok, platform::MsgIcon::Error);
                return;
            }
        }
        // Only programs get the data-path file, and only once the swap record, when asked for, was
        // filled.
        WriteDataPathFile(button.Program);
    }
    // The argument text becomes an argument list; no shell ever sees it.
    const bool started =
        button.IsDocument()
            ? OpenWithShell(button.Argument, "", false, GetFileFolder(button.Argument))
            : OpenWithShell(button.Program, button.Argument, false, GetFileFolder(button.Program));
    // A document that could not be opened the shell reports itself, with the reason.
    const std::string& target = button.IsDocument() ? button.Argument : button.Program;
    // Besides that, a failed start is reported here only for a target that is a runnable file; for
    // other targets nothing is shown here.
    if (!started && platform::IsRunnableFile(target)) {
        platform::Ui().Message("Cann't open file: " + target, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
    }
}

} // namespace tavrel
