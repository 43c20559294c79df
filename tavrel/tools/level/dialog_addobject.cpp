/*
 * A tool window for building the object-image database while a viewer program runs beside it.
 * ImpostaValori starts the viewer, fills the type list and opens a fresh record. Capturing grabs
 * the screen, crops a thumbnail, saves it as a JPEG and expands the window to show the form.
 * Records live in the shared State().Objects table; CurrentIndex is the record in the form, and
 * each move first writes the form back through StoreCurrentRecord, which blocks the move when the
 * image, name or type is missing. Quit and the window's close both end in Pul_Ok_Click, which
 * drops an unnamed last record and stops the viewer.
 */
#include "tavrel/tools/level/dialog_addobject.h"

#include "platform/paths.h"
#include "platform/qt/picture_file.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/screen_grab.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/object_capture.h"
#include "tavrel/tools/level/object_database.h"

#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace tavrel {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// The window is a strip 181 pixels wide: compact, it shows the capture button only.
constexpr int kWindowWidth = TwipsToPixels(2715);
// Just tall enough for the capture button, which spans 6 to 34.
constexpr int kCompactHeight = 40;
// Ends just below the Quit button, which spans 550 to 576.
constexpr int kExpandedHeight = 580;
constexpr int kMargin = 8;
// The width each full-width control gets inside the two margins.
constexpr int kInner = kWindowWidth - 2 * kMargin;
constexpr int kLabelWidth = 52;

// The records belong to the shared program state, so edits here change the database in place.
ObjectTable& Table() {
    return State().Objects;
}

std::string Text(const QLineEdit* box) {
    return platform::FromQString(box->text());
}

// No bounds check. Every caller first checks CurrentIndex against the table count.
ObjectImageRecord& RecordAt(int32_t index) {
    return Table().records[static_cast<size_t>(index)];
}

} // namespace

Dialog_AddObject::Dialog_AddObject(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_AddObject");
    // A tool window without control box that stays above the viewer.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setWindowTitle("  Add new Object");
    BuildControls();
    ApplyUiFont(this);
    Pul_Ok->setText(UiQString(GetUiText(58)));
    // The window opens as the compact capture strip.
    SetCaptureLayout(false);
}

Dialog_AddObject::~Dialog_AddObject() {
    // Ends the viewer when the dialog is destroyed without going through CloseWindow.
    if (ViewerProcess) ViewerProcess->Terminate(0);
}

void Dialog_AddObject::BuildControls() {
    // Each button calls its handler through a member pointer, so all clicks share one connect
    // pattern. All positions are fixed pixel coordinates.
    const auto button = [this](const char* name, const char* caption, void (Dialog_AddObject::*handler)(),
                               int x, int y, int w, int h) {
        auto* b = WithObjectName(new QPushButton(caption, this), name);
        b->setGeometry(x, y, w, h);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    const auto label = [this](const char* name, const char* caption, int y) {
        auto* l = WithObjectName(new QLabel(caption, this), name);
        l->setGeometry(kMargin, y, kLabelWidth, 22);
        return l;
    };
    const auto line = [this](const char* name, int y) {
        auto* box = WithObjectName(new QLineEdit(this), name);
        box->setGeometry(kMargin + kLabelWidth, y, kInner - kLabelWidth, 22);
        return box;
    };
    // Two buttons side by side with a 4-pixel gap. With kInner 165, each is 80 wide.
    constexpr int half = (kInner - 4) / 2;
    constexpr int arrow = 26;

    Pul_Cattura =
        button("Pul_Cattura", "Capture Image", &Dialog_AddObject::Pul_Cattura_Click, kMargin, 6, kInner, 28);
    Image1 = WithObjectName(new QLabel(this), "Image1");
    // The label is centred and 2 pixels larger than the thumbnail, leaving room for its box frame.
    Image1->setGeometry((kWindowWidth - kThumbnailSide) / 2 - 1, 40, kThumbnailSide + 2, kThumbnailSide + 2);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop); // not stretched

    label("Label2", "Object:", 208);
    Text_NomeOggetto = line("Text_NomeOggetto", 208);
    label("Label1", "Tr4 file:", 234);
    Text_FileTr4 = line("Text_FileTr4", 234);
    label("Label3", "Type:", 260);
    Combo_TipoOggetto = WithObjectName(new QComboBox(this), "Combo_TipoOggetto");
    Combo_TipoOggetto->setGeometry(kMargin + kLabelWidth, 260, kInner - kLabelWidth, 22);
    label("Label5", "Level:", 286);
    Text_LevelName = line("Text_LevelName", 286);
    label("Label4", "Note:", 312);
    Text_Note = WithObjectName(new QPlainTextEdit(this), "Text_Note");
    Text_Note->setGeometry(kMargin + kLabelWidth, 312, kInner - kLabelWidth, 56);
    Text_Note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Pul_NewOggetto = button("Pul_NewOggetto", "Add another Image", &Dialog_AddObject::Pul_NewOggetto_Click,
                            kMargin, 374, kInner, 26);
    Pul_NewOggetto->setStyleSheet(
        "QPushButton { background-color: rgb(255, 255, 0); color: black; font-weight: bold; }");
    Pul_OggettoPrima =
        button("Pul_OggettoPrima", "<", &Dialog_AddObject::Pul_OggettoPrima_Click, kMargin, 406, arrow, 24);
    Label_NumeroOggetto = WithObjectName(new QLabel(this), "Label_NumeroOggetto");
    Label_NumeroOggetto->setGeometry(kMargin + arrow + 2, 406, kInner - 2 * arrow - 4, 24);
    Label_NumeroOggetto->setAlignment(Qt::AlignCenter);
    Label_NumeroOggetto->setAutoFillBackground(true);
    Label_NumeroOggetto->setStyleSheet(
        "QLabel { color: rgb(128, 255, 128); background-color: rgb(0, 64, 0); }");
    // A QLabel emits no double-click signal, so the double click reaches
    // Label_NumeroOggetto_DblClick through eventFilter.
    Label_NumeroOggetto->installEventFilter(this);
    Pul_OggettoDopo = button("Pul_OggettoDopo", ">", &Dialog_AddObject::Pul_OggettoDopo_Click,
                             kWindowWidth - kMargin - arrow, 406, arrow, 24);
    Pul_FindPrima =
        button("Pul_FindPrima", "<", &Dialog_AddObject::Pul_FindPrima_Click, kMargin, 434, arrow, 24);
    Pul_Find = button("Pul_Find", "Find", &Dialog_AddObject::Pul_Find_Click, kMargin + arrow + 2, 434,
                      kInner - 2 * arrow - 4, 24);
    Pul_FindDopo = button("Pul_FindDopo", ">", &Dialog_AddObject::Pul_FindDopo_Click,
                          kWindowWidth - kMargin - arrow, 434, arrow, 24);
    Pul_EliminaOggetto = button("Pul_EliminaOggetto", "Remove", &Dialog_AddObject::Pul_EliminaOggetto_Click,
                                kMargin, 462, half, 24);
    Pul_Ordina =
        button("Pul_Ordina", "Sort", &Dialog_AddObject::Pul_Ordina_Click, kMargin + half + 4, 462, half, 24);
    Pul_RemoveImmaginiNonUsate =
        button("Pul_RemoveImmaginiNonUsate", "Del aloof images",
               &Dialog_AddObject::Pul_RemoveImmaginiNonUsate_Click, kMargin, 490, kInner, 24);
    ProgressBar1 = WithObjectName(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setGeometry(kMargin, 518, kInner, 10);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label_Info = WithObjectName(new QLabel(this), "Label_Info");
    Label_Info->setGeometry(kMargin, 530, kInner, 18);
    Pul_Ok = button("Pul_Ok", "Quit", &Dialog_AddObject::Pul_Ok_Click, kMargin, 550, kInner, 26);
}

void Dialog_AddObject::SetCaptureLayout(bool expanded) {
    expanded_ = expanded;
    // Only the height changes. The width stays fixed, and setFixedSize stops the user from
    // resizing.
    const int height = expanded ? kExpandedHeight : kCompactHeight;
    setFixedSize(kWindowWidth, height);
    // The compact strip keeps its place 120 device pixels above the screen's bottom, where the
    // grab looks; windows are placed in logical pixels.
    const double ratio = std::max(platform::CurrentScreen().DevicePixelRatio(), 1.0);
    // The ratio is at least 1, so the division never raises the value. For example, ScreenHeight
    // 2160 with ratio 2 gives (2160 - 120) / 2 = 1020.
    const int top = expanded ? 100 : static_cast<int>((ScreenHeight - 120) / ratio);
    move(TwipsToPixels(50), std::max(0, top));
}

void Dialog_AddObject::ImpostaValori(const std::string& NomeTrViewer, const std::string& DirImages) {
    SearchText.clear();
    // The screen size is read here because capturing later derives its area from these values.
    GetScreenSize(ScreenWidth, ScreenHeight);
    ImageFolder = DirImages;
    Combo_TipoOggetto->clear();
    // Each item's data, 0 to 3, is the type number that StoreCurrentRecord saves into ObjectType.
    for (int i = 0; i < 4; ++i) Combo_TipoOggetto->addItem(platform::ToQString(kObjectTypeNames[i]), i);
    CurrentImageName.clear();
    SetTopMost(this);
    // The viewer starts in its own folder; the user maximises it.
    ViewerProcess = OpenWithShellEx(NomeTrViewer, std::string_view(), false);
    // A viewer that fails to start doesn't stop the dialog. The failure only shows in the info
    // line.
    if (!ViewerProcess) Label_Info->setText(platform::ToQString("TrViewer did not start: " + NomeTrViewer));
    // With CurrentIndex at -1, the store step of Pul_NewOggetto_Click does nothing, and a new
    // record is appended after the existing ones.
    CurrentIndex = -1;
    Pul_NewOggetto_Click();
}

void Dialog_AddObject::ShowPicture(const std::string& path) {
    QImage image;
    // An empty path or an unreadable file clears the picture rather than leaving the previous one
    // shown.
    if (!path.empty() && FileExists(path)) image = platform::ReadPictureFile(path);
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
}

bool Dialog_AddObject::StoreCurrentRecord() {
    // Returns true with nothing stored when no record is current. Returning false stops the
    // caller's move, so the user stays on the record to fix it.
    if (CurrentIndex < 0 || Table().count <= 0 || CurrentIndex >= Table().count) return true;
    if (CurrentImageName.empty()) {
        platform::Ui().Message("Missing image for current object", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    ObjectImageRecord& record = RecordAt(CurrentIndex);
    // ImageFile and LevelName are written before the name check, so a rejected store has already
    // updated these two fields.
    record.ImageFile = GetFileName(CurrentImageName);
    record.LevelName = Text(Text_LevelName);
    const std::string name = TrimBlanks(Text(Text_NomeOggetto));
    if (name.empty()) {
        platform::Ui().Message("Missing Name for current object", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    record.ObjectName = name;
    // The edit box uses "\n". Records keep "\r\n", and ShowRecord converts them back.
    record.Remarks = TrimBlanks(ReplaceText(platform::FromQString(Text_Note->toPlainText()), "\n", "\r\n"));
    record.Tr4File = TrimBlanks(Text(Text_FileTr4));
    if (Combo_TipoOggetto->currentIndex() < 0) {
        platform::Ui().Message("Missing Type Object", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // Saves the item's data, not its row, so the type number doesn't depend on the list order.
    record.ObjectType = Combo_TipoOggetto->currentData().toInt();
    return true;
}

void Dialog_AddObject::ShowRecord() {
    if (CurrentIndex < 0 || CurrentIndex >= Table().count) return;
    const ObjectImageRecord& record = RecordAt(CurrentIndex);
    Label_NumeroOggetto->setText(platform::ToQString("(" + std::to_string(CurrentIndex + 1) + " / " +
                                                     std::to_string(Table().count) + ")"));
    Text_FileTr4->setText(platform::ToQString(record.Tr4File));
    Text_LevelName->setText(platform::ToQString(record.LevelName));
    Text_NomeOggetto->setText(platform::ToQString(record.ObjectName));
    Text_Note->setPlainText(platform::ToQString(ReplaceText(record.Remarks, "\r\n", "\n")));
    const std::string name = GetFileName(record.ImageFile);
    // A blank ImageFile shows no picture. CurrentImageName still takes the file-name part, so the
    // next store writes the same name back.
    ShowPicture(TrimBlanks(record.ImageFile).empty() ? std::string() : ObjectImagePath(ImageFolder, name));
    CurrentImageName = name;
    SelectComboByItemData(Combo_TipoOggetto, record.ObjectType);
}

void Dialog_AddObject::Pul_NewOggetto_Click() {
    if (!StoreCurrentRecord()) return;
    ObjectTable& table = Table();
    // The count is clamped at 0. For example, count 3 resizes records to 4, puts the new record at
    // index 3 and sets count to 4.
    const int32_t count = std::max(table.count, 0);
    table.records.resize(static_cast<size_t>(count) + 1);
    ObjectImageRecord fresh;
    if (count > 0) {
        // A series from one level needs its fields typed once.
        const ObjectImageRecord& before = table.records[static_cast<size_t>(count) - 1];
        fresh.LevelName = before.LevelName;
        fresh.Tr4File = before.Tr4File;
        fresh.ObjectType = before.ObjectType;
        fresh.Remarks = before.Remarks;
    }
    table.records[static_cast<size_t>(count)] = fresh;
    CurrentIndex = count;
    table.count = count + 1;
    ShowRecord();
    // The window shrinks back to the strip, ready to capture the new record's image.
    SetCaptureLayout(false);
}

void Dialog_AddObject::Pul_Cattura_Click() {
    QImage screen;
    std::string error;
    QImage thumbnail;
    if (!platform::CurrentScreen().Grab(screen, error)) {
        platform::Ui().Message("Error: no image captured\r\nThe screen cannot be read: " + error,
                               MsgButtons::Ok, MsgIcon::Error);
    } else if (!CropToThumbnail(screen, GetCaptureArea(ScreenWidth, ScreenHeight), thumbnail)) {
        platform::Ui().Message("Error: no image captured", MsgButtons::Ok, MsgIcon::Error);
    } else {
        // CurrentImageName changes only when the JPEG saves, so a failed save keeps the previous
        // image on the record.
        const std::string target = NextObjectImageName(ImageFolder);
        if (SaveJpeg(thumbnail, target, kThumbnailQuality, error)) {
            ShowPicture(target);
            CurrentImageName = GetFileName(target);
        } else {
            platform::Ui().Message("Error converting image in jpg format: " + target + "\r\n" + error,
                                   MsgButtons::Ok, MsgIcon::Error);
        }
    }
    // The form expands after every outcome, failures included, so the record stays editable.
    SetCaptureLayout(true);
}

void Dialog_AddObject::Pul_OggettoPrima_Click() {
    if (CurrentIndex - 1 >= 0 && StoreCurrentRecord()) {
        --CurrentIndex;
        ShowRecord();
    }
}

void Dialog_AddObject::Pul_OggettoDopo_Click() {
    if (CurrentIndex + 1 < Table().count && StoreCurrentRecord()) {
        ++CurrentIndex;
        ShowRecord();
    }
}

void Dialog_AddObject::Label_NumeroOggetto_DblClick() {
    std::string answer = "1";
    if (!platform::Ui().InputBox("Set index number for Object to show", "Show Object record ...", answer) ||
        answer.empty())
        return;
    int32_t number = 0;
    if (!ReadRoundedNumber(answer, number)) {
        platform::Ui().Message("You must type a number", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The typed number counts from 1. For example, "3" shows index 2, while "0" or anything above
    // count is refused.
    const int64_t index = static_cast<int64_t>(number) - 1;
    if (index < 0 || index >= Table().count) {
        platform::Ui().Message("Index not valid: valid range is 1-" + std::to_string(Table().count));
        return;
    }
    // The form is stored only after the number is accepted, so a refused entry never validates or
    // changes the current record.
    if (!StoreCurrentRecord()) return;
    CurrentIndex = static_cast<int32_t>(index);
    ShowRecord();
}

// Walks from `from` in steps of `step` until either end of the table. The first record with
// SearchText, ignoring case, in any of its five text fields becomes current. A start past either
// end goes straight to "Not found".
void Dialog_AddObject::FindRecordText(int32_t from, int step) {
    const ObjectTable& table = Table();
    for (int32_t i = from; i >= 0 && i < table.count; i += step) {
        const ObjectImageRecord& r = table.records[static_cast<size_t>(i)];
        for (const std::string* field : {&r.ImageFile, &r.LevelName, &r.ObjectName, &r.Remarks, &r.Tr4File}) {
            if (platform::FindNoCase(*field, SearchText) == std::string_view::npos) continue;
            CurrentIndex = i;
            ShowRecord();
            return;
        }
    }
    platform::Ui().Message("Not found");
}

void Dialog_AddObject::Pul_Find_Click() {
    if (!StoreCurrentRecord()) return;
    std::string answer;
    if (!platform::Ui().InputBox("Type text to search", "Find object with text ...", answer) ||
        answer.empty())
        return;
    SearchText = answer;
    FindRecordText(0, 1);
}

void Dialog_AddObject::Pul_FindDopo_Click() {
    if (!StoreCurrentRecord()) return;
    // Continues past the current record using the text from the last Find, so the current record
    // itself is skipped.
    FindRecordText(CurrentIndex + 1, 1);
}

void Dialog_AddObject::Pul_FindPrima_Click() {
    if (!StoreCurrentRecord()) return;
    FindRecordText(CurrentIndex - 1, -1);
}

void Dialog_AddObject::Pul_EliminaOggetto_Click() {
    ObjectTable& table = Table();
    if (CurrentIndex < 0 || CurrentIndex >= table.count) return;
    if (!platform::AgreesToLoseWork("Remove current object?", MsgIcon::Question)) return;
    // Removing the image file is a second, separate question. Declining it leaves the file for
    // "Del aloof images" to collect.
    const std::string picture = ObjectImagePath(ImageFolder, CurrentImageName);
    if (!CurrentImageName.empty() && !picture.empty() && FileExists(picture) &&
        platform::AgreesToLoseWork("Do you want remove image file: " + picture, MsgIcon::Question))
        RemoveFile(picture);
    // With one record, it stays in the table: only the form is emptied, and the stored record
    // keeps its values until the next store.
    if (table.count == 1) {
        // The only record stays, with an empty form.
        for (QLineEdit* box : {Text_NomeOggetto, Text_FileTr4, Text_LevelName}) box->clear();
        Text_Note->clear();
        Image1->clear();
        CurrentImageName.clear();
        Combo_TipoOggetto->setCurrentIndex(-1);
        return;
    }
    table.records.erase(table.records.begin() + CurrentIndex);
    --table.count;
    // After removal, the previous record is shown. Removing index 0 shows the new first record.
    CurrentIndex = std::max(CurrentIndex - 1, 0);
    ShowRecord();
}

void Dialog_AddObject::SortByObjectName() {
    Label_Info->setText("Sorting in progress...");
    Label_Info->repaint();
    ObjectTable& table = Table();
    const int32_t count = table.count;
    // An exchange sort. Pass i swaps the smallest remaining name into position i, so equal names
    // may change order. With fewer than two records, no pass runs.
    for (int32_t i = 0; i <= count - 2; ++i) {
        // Progress uses count - 2 as its maximum, which is the index of the last pass.
        SetProgressBar(ProgressBar1, count - 2, i);
        for (int32_t j = i + 1; j <= count - 1; ++j) {
            auto& a = table.records[static_cast<size_t>(i)];
            auto& b = table.records[static_cast<size_t>(j)];
            if (platform::CompareText(a.ObjectName, b.ObjectName) > 0) std::swap(a, b);
        }
    }
    ProgressBar1->setValue(0);
    ProgressBar1->repaint();
    Label_Info->clear();
}

void Dialog_AddObject::Pul_Ordina_Click() {
    if (platform::Ui().Message("Do you want sort the Database by object name field?", MsgButtons::YesNo,
                               MsgIcon::Question) != MsgResult::Yes)
        return;
    SortByObjectName();
    ShowRecord();
}

void Dialog_AddObject::Pul_RemoveImmaginiNonUsate_Click() {
    if (!platform::AgreesToLoseWork("Do you want remove all images in folder '" + ImageFolder +
                                        "' NOT used by current database?",
                                    MsgIcon::Question))
        return;
    long total = 0;
    // Only files matching "ObjImage*" are candidates. total comes from the listing and serves as
    // the progress maximum.
    const PathList files = ListFiles(ImageFolder, "ObjImage*", total);
    Label_Info->setText("Removing allof images...");
    Label_Info->repaint();
    const ObjectTable& table = Table();
    long removed = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        SetProgressBar(ProgressBar1, static_cast<double>(total), static_cast<double>(k + 1));
        const std::string name = GetFileName(files[k]);
        // The thumbnail of the record in the form counts as named, stored or not.
        bool named = platform::EqualsNoCase(name, CurrentImageName);
        for (int32_t i = 0; i < table.count && !named; ++i)
            named =
                platform::EqualsNoCase(name, GetFileName(table.records[static_cast<size_t>(i)].ImageFile));
        // The shown count includes only files that RemoveFile actually deleted.
        if (!named && RemoveFile(files[k])) ++removed;
    }
    platform::Ui().Message("Removed " + std::to_string(removed) + " images");
    Label_Info->clear();
    ProgressBar1->setValue(0);
}

void Dialog_AddObject::Pul_Ok_Click() {
    ObjectTable& table = Table();
    // Only an exactly empty name box counts as an abandoned new record, which is dropped without
    // checks. A name of blanks goes to StoreCurrentRecord, which rejects it and keeps the window
    // open.
    if (table.count > 0 && CurrentIndex == table.count - 1 && Text(Text_NomeOggetto).empty()) {
        --table.count; // the new record nobody named
        table.records.resize(static_cast<size_t>(table.count));
    } else if (!StoreCurrentRecord()) {
        return;
    }
    CloseWindow();
}

void Dialog_AddObject::CloseWindow() {
    if (ViewerProcess) ViewerProcess->Terminate(0);
    ViewerProcess.reset();
    // The viewer is ended and released before the dialog closes, so the destructor finds nothing
    // left to end.
    accept();
}

// Escape and the title-bar close take the Quit path, so closing can be refused when the record is
// incomplete.
void Dialog_AddObject::reject() {
    Pul_Ok_Click();
}

bool Dialog_AddObject::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label_NumeroOggetto && event->type() == QEvent::MouseButtonDblClick) {
        Label_NumeroOggetto_DblClick();
        // The double click is consumed here and doesn't reach the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrel
