/*
 * Builds the notices window over the notice list held in the shared State, and lets the user page
 * through it, search it and save a notice. Every navigation and search ends in Show, which clamps
 * the requested index to the list, stores it in indiceSel_ and refreshes the text, the date and
 * the "n / count" label. The buttons compute their targets from indiceSel_, so Show's clamp is
 * what keeps each target in range. Search scans from a start index in one direction and stops at
 * the first case-insensitive match. ShowOldNotices opens the window modally on the first notice,
 * or shows a message when none is kept.
 */
#include "tavrel/plugins/dialog_showwarnings.h"

#include "platform/qt/qt_text.h"
#include "platform/system_info.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/notices.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Returns a reference into State, not a copy, so every call sees the list as State holds it at
// that moment.
const std::vector<Notice>& Notices() {
    return State().Notices.Notices;
}
int32_t NoticeCount() {
    return static_cast<int32_t>(Notices().size());
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // With autoDefault off, pressing Enter does not trigger a button just because it has focus.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Dates and notices come from the update server: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Only the date part can change, since the prefix and suffix hold no forbidden characters. Control
// characters (below 32) and the characters Windows forbids in file names become '_': a date
// "a/b:c" gives "Warning_a_b_c.txt", and an empty date gives "Warning_.txt".
std::string WarningFileName(std::string_view date) {
    std::string name = "Warning_" + std::string(date) + ".txt";
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 ||
            std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

Dialog_ShowWarnings::Dialog_ShowWarnings(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_ShowWarnings");
    // A fixed tool window, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    Label_NomeData = MakeLabel(this, "Label_NomeData");
    Label_Date = MakeLabel(this, "Label_Date");
    QFont bold = Label_Date->font();
    bold.setBold(true);
    Label_Date->setFont(bold);
    Label_SelNow = MakeLabel(this, "Label_SelNow");
    top->addWidget(Label_NomeData);
    top->addWidget(Label_Date, 1);
    top->addWidget(Label_SelNow);
    layout->addLayout(top);

    Text_Warning = new QPlainTextEdit(this);
    Text_Warning->setObjectName("Text_Warning");
    Text_Warning->setReadOnly(true);
    Text_Warning->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Text_Warning, 1);

    // Two rows, so that the search box never squeezes the buttons beside it.
    auto* browse = new QHBoxLayout;
    Pul_Inizio = MakeButton(this, "Pul_Inizio", "|<");
    Pul_Prima = MakeButton(this, "Pul_Prima", "<");
    Pul_Dopo = MakeButton(this, "Pul_Dopo", ">");
    Pul_Fine = MakeButton(this, "Pul_Fine", ">|");
    // The four paging buttons share one narrow fixed width.
    for (QPushButton* b : {Pul_Inizio, Pul_Prima, Pul_Dopo, Pul_Fine}) {
        b->setFixedWidth(34);
        browse->addWidget(b);
    }
    browse->addStretch(1);
    Pul_Save = MakeButton(this, "Pul_Save", "");
    Pul_Chiudi = MakeButton(this, "Pul_Chiudi", "");
    browse->addWidget(Pul_Save);
    browse->addWidget(Pul_Chiudi);
    layout->addLayout(browse);

    auto* search = new QHBoxLayout;
    Pul_Find = MakeButton(this, "Pul_Find", "");
    Pul_CercaPrima = MakeButton(this, "Pul_CercaPrima", "<");
    Pul_CercaDopo = MakeButton(this, "Pul_CercaDopo", ">");
    Pul_CercaPrima->setFixedWidth(28);
    Pul_CercaDopo->setFixedWidth(28);
    Text_Find = new QLineEdit(this);
    Text_Find->setObjectName("Text_Find");
    Text_Find->setMinimumWidth(150);
    search->addWidget(Pul_Find);
    search->addWidget(Pul_CercaPrima);
    search->addWidget(Text_Find, 1);
    search->addWidget(Pul_CercaDopo);
    layout->addLayout(search);

    connect(Pul_Inizio, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Inizio_Click);
    connect(Pul_Prima, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Prima_Click);
    connect(Pul_Dopo, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Dopo_Click);
    connect(Pul_Fine, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Fine_Click);
    connect(Pul_Find, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Find_Click);
    connect(Pul_CercaPrima, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_CercaPrima_Click);
    connect(Pul_CercaDopo, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_CercaDopo_Click);
    connect(Pul_Save, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Save_Click);
    connect(Pul_Chiudi, &QPushButton::clicked, this, &Dialog_ShowWarnings::Pul_Chiudi_Click);

    // The load: texts and the UI font.
    setWindowTitle(UiQString(GetUiText(649)));
    Pul_Find->setText(UiQString(GetUiText(650)));
    Label_NomeData->setText(UiQString(GetUiText(651)));
    Pul_Save->setText(UiQString(GetUiText(652)));
    Pul_Chiudi->setText(UiQString(GetUiText(653)));
    ApplyUiFont(this);
    // A larger font widens the buttons: the window grows with them.
    setFixedSize(QSize(620, 400).expandedTo(minimumSizeHint()));
}

void Dialog_ShowWarnings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring runs after the base showEvent, each time the window is shown.
    CentreOnScreen(this);
}

void Dialog_ShowWarnings::ImpostaValori(int32_t indiceSel) {
    // Forwards to Show, so an out-of-range start index is clamped rather than rejected.
    Show(indiceSel);
}

void Dialog_ShowWarnings::Show(int32_t index) {
    const int32_t count = NoticeCount();
    // With 5 notices, index 7 becomes 4 and -2 becomes 0. With none, indiceSel_ is pinned to 0, so
    // later steps never index an empty list.
    indiceSel_ = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    if (count == 0) {
        Text_Warning->clear();
        Label_Date->clear();
        Label_SelNow->setText("0 / 0");
        return;
    }
    const Notice& notice = Notices()[static_cast<size_t>(indiceSel_)];
    Text_Warning->setPlainText(platform::ToQString(notice.Text));
    Label_Date->setText(platform::ToQString(notice.Date));
    // The label is 1-based: the third of five notices reads "3 / 5".
    Label_SelNow->setText(QString::number(indiceSel_ + 1) + " / " + QString::number(count));
}

void Dialog_ShowWarnings::Pul_Inizio_Click() {
    Show(0);
}
void Dialog_ShowWarnings::Pul_Prima_Click() {
    // std::max keeps the request at 0 on the first notice. Pul_Dopo needs no such guard because
    // Show clamps the upper end, so on the last notice it stays there.
    Show(std::max(indiceSel_ - 1, 0));
}
void Dialog_ShowWarnings::Pul_Dopo_Click() {
    Show(indiceSel_ + 1);
}
void Dialog_ShowWarnings::Pul_Fine_Click() {
    // With no notices this asks for -1, which Show turns into the empty state.
    Show(NoticeCount() - 1);
}

void Dialog_ShowWarnings::Search(int32_t from, int32_t step) {
    const std::string needle = platform::FromQString(Text_Find->text());
    // An empty search text is refused with a message before any scan starts.
    if (needle.empty()) {
        platform::Ui().Message(
            "You have to type some text to find (in at right textbox), before clicking this button.");
        return;
    }
    // The scan stops at either end without wrapping: CercaDopo on the last notice starts at count
    // and finds nothing, and CercaPrima on the first starts at -1. NoticeCount is re-read at each
    // step.
    for (int32_t i = from; i >= 0 && i < NoticeCount(); i += step) {
        // The first match in the scan direction goes through Show, which also moves indiceSel_, so
        // the next Cerca click continues past it.
        if (platform::FindNoCase(Notices()[static_cast<size_t>(i)].Text, needle) != std::string::npos) {
            Show(i);
            return;
        }
    }
    platform::Ui().Message("Not found");
}

void Dialog_ShowWarnings::Pul_Find_Click() {
    Search(0, 1);
}
void Dialog_ShowWarnings::Pul_CercaDopo_Click() {
    // Starting one past the shown notice lets repeated clicks walk through successive matches
    // instead of finding the current one again.
    Search(indiceSel_ + 1, 1);
}
void Dialog_ShowWarnings::Pul_CercaPrima_Click() {
    Search(indiceSel_ - 1, -1);
}

void Dialog_ShowWarnings::Pul_Save_Click() {
    platform::FileDialogRequest request;
    request.title = "Save current Warning";
    // The proposed name comes from the date label as displayed, so it follows the shown notice;
    // with no notice the label is empty and the name is "Warning_.txt".
    request.fileName = WarningFileName(platform::FromQString(Label_Date->text()));
    request.initialFolder = platform::DesktopFolderPath();
    request.filter = "Text Files (*.txt)|*.txt";
    request.mustExist = false;
    std::string path;
    // A cancelled save dialog returns without writing anything.
    if (!platform::Ui().SaveFileDialog(request, path)) return;
    const std::string text =
        NoticeCount() == 0 ? std::string() : Notices()[static_cast<size_t>(indiceSel_)].Text;
    if (!WriteTextFile(path, text))
        platform::Ui().Message("Cannot save the notice in " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
}

void Dialog_ShowWarnings::Pul_Chiudi_Click() {
    close();
}

void ShowOldNotices(QWidget* parent) {
    // The count is checked before the window is built, so an empty list never opens it;
    // ImpostaValori(0) then shows the first notice.
    if (NoticeCount() == 0) {
        platform::Ui().Message(GetUiText(655));
        return;
    }
    Dialog_ShowWarnings dialog(parent);
    dialog.ImpostaValori(0);
    dialog.exec();
}

} // namespace tavrel
