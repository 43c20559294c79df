/*
 * Browses and edits the object-image catalogue held in State().Objects. ImpostaValori finds the
 * database file (the saved setting, else the default in the program folder), loads it and lists
 * every record. FoundList holds the absolute record indices of the current result, FoundPosition
 * points into it and FoundCount is its size; ShowCurrentObject shows the record they select, and
 * every navigation, search and edit handler ends by calling it. Edits go straight into the shared
 * table and set Modified, which saving, quitting, cancelling and loading another database consult.
 * Adding objects hides this window and the main one while Dialog_AddObject runs, so exec()
 * restarts the modal loop.
 */
#include "tavrel/tools/level/dialog_mostraoggetti.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/qt/picture_file.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/dialog_addobject.h"
#include "tavrel/tools/level/object_html.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

namespace tavrel {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// The records of the tables (spare entries past the count are no part of a table).
bool SameRecords(const ObjectTable& a, const ObjectTable& b) {
    // Clamps the count to the stored records, so a count of -3 gives no records and a count of 10
    // over 8 stored records gives 8.
    const auto used = [](const ObjectTable& t) {
        const size_t n = std::min(static_cast<size_t>(std::max(t.count, 0)), t.records.size());
        return std::span<const ObjectImageRecord>(t.records.data(), n);
    };
    // ranges::equal compares the lengths first, so an appended record alone makes the tables
    // differ even if the earlier records are unchanged.
    return std::ranges::equal(used(a), used(b));
}

// Side lengths of the square picture in its normal and double-clicked sizes. PictureEnlarged tells
// them apart by width, so kEnlargedSide must stay larger than kPictureSide.
constexpr int kPictureSide = TwipsToPixels(2400);
constexpr int kEnlargedSide = TwipsToPixels(3165);

std::string Text(const QLineEdit* box) {
    return platform::FromQString(box->text());
}

// Line breaks as the catalogue keeps them (CR LF) and as the text box shows them (LF).
std::string StoredRemarks(const QPlainTextEdit* box) {
    // Converts the box's LF to CR LF, so "a\nb" typed in the box is stored as "a\r\nb";
    // ShownRemarks does the reverse when a record is shown.
    return ReplaceText(platform::FromQString(box->toPlainText()), "\n", "\r\n");
}
QString ShownRemarks(std::string_view remarks) {
    return platform::ToQString(ReplaceText(remarks, "\r\n", "\n"));
}

// Gives the path, image-name and position labels the same boxed green-on-dark-green look.
void Style(QLabel* label, bool centred) {
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    label->setStyleSheet("QLabel { color: rgb(0, 255, 0); background-color: rgb(0, 64, 0); padding: 2px; }");
    if (centred) label->setAlignment(Qt::AlignCenter);
}

void Yellow(QPushButton* button) {
    button->setStyleSheet(
        "QPushButton { background-color: rgb(255, 255, 0); color: black; font-weight: bold; "
        "padding: 3px 8px; }");
}

} // namespace

// BuildControls must come before ApplyCaptions, because captions are found through the uiText
// property of controls that already exist.
Dialog_MostraOggetti::Dialog_MostraOggetti(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_MostraOggetti");
    // No control box: the window closes through its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(" Object Images Manager");
    BuildControls();
    ApplyUiFont(this);
    ApplyCaptions();
    // Opens at its least size, which fits a small screen; taller, the remarks show more.
    resize(minimumSizeHint());
}

// The number is kept as the uiText property, so ApplyCaptions later replaces the built-in caption
// with the matching UI text.
QLabel* Dialog_MostraOggetti::AddLabel(int number, const char* name, const char* caption) {
    auto* label = WithObjectName(new QLabel(caption, this), name);
    label->setProperty("uiText", number);
    return label;
}

// Creates every control and layout. The button helper gives uiText only when its number is above
// 0, so the arrow buttons keep their built-in captions; each click calls the given member handler
// on this dialog.
void Dialog_MostraOggetti::BuildControls() {
    const auto button = [this](const char* name, const char* caption, int uiText,
                               void (Dialog_MostraOggetti::*handler)()) {
        auto* b = WithObjectName(new QPushButton(caption, this), name);
        if (uiText > 0) b->setProperty("uiText", uiText);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    const auto line = [this](const char* name) { return WithObjectName(new QLineEdit(this), name); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    Label_PathDatabase = WithObjectName(new QLabel(this), "Label_PathDatabase");
    Style(Label_PathDatabase, false);
    Label_PathDatabase->setMinimumWidth(520);
    Pul_SfogliaDatabase =
        button("Pul_SfogliaDatabase", "Change", 59, &Dialog_MostraOggetti::Pul_SfogliaDatabase_Click);
    top->addWidget(Label_PathDatabase, 1);
    top->addWidget(Pul_SfogliaDatabase);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* pictureColumn = new QVBoxLayout;
    auto* pictureArea = new QWidget(this);
    // The area is fixed at the enlarged size, so growing the picture never changes the layout
    // around it. Image1 has no layout and is placed by PlacePicture.
    pictureArea->setFixedSize(kEnlargedSide + 4, kEnlargedSide + 4);
    Image1 = WithObjectName(new QLabel(pictureArea), "Image1");
    Image1->setScaledContents(true);
    Image1->setFrameShape(QFrame::Box);
    // Double-clicks on the picture reach eventFilter, which toggles its size.
    Image1->installEventFilter(this);
    PlacePicture(false);
    pictureColumn->addWidget(pictureArea);
    Label_NameImage = WithObjectName(new QLabel(this), "Label_NameImage");
    Style(Label_NameImage, true);
    pictureColumn->addWidget(Label_NameImage);
    Pul_NomeImage = button("Pul_NomeImage", "Image Name", 166, &Dialog_MostraOggetti::Pul_NomeImage_Click);
    pictureColumn->addWidget(Pul_NomeImage);
    pictureColumn->addStretch();
    middle->addLayout(pictureColumn);

    auto* fields = new QGridLayout;
    Text_LevelFile = line("Text_LevelFile");
    Text_LevelName = line("Text_LevelName");
    Combo_OggettoTipo = WithObjectName(new QComboBox(this), "Combo_OggettoTipo");
    Text_ObjectName = line("Text_ObjectName");
    Text_Descrizione = WithObjectName(new QPlainTextEdit(this), "Text_Descrizione");
    Text_Descrizione->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_Descrizione->setMinimumSize(330, 60);
    fields->addWidget(AddLabel(162, "Label1", "Level File:"), 0, 0);
    fields->addWidget(Text_LevelFile, 0, 1);
    fields->addWidget(AddLabel(163, "Label2", "Level Name:"), 1, 0);
    fields->addWidget(Text_LevelName, 1, 1);
    fields->addWidget(AddLabel(164, "Label3", "Object Type:"), 2, 0);
    fields->addWidget(Combo_OggettoTipo, 2, 1);
    fields->addWidget(AddLabel(165, "Label4", "Object Name:"), 3, 0);
    fields->addWidget(Text_ObjectName, 3, 1);
    fields->addWidget(AddLabel(231, "Label5", "Remarks:"), 4, 0, Qt::AlignTop);
    fields->addWidget(Text_Descrizione, 4, 1);
    auto* recordButtons = new QHBoxLayout;
    Pul_Aggiorna = button("Pul_Aggiorna", "Update values", 167, &Dialog_MostraOggetti::Pul_Aggiorna_Click);
    Pul_DeleteRecord =
        button("Pul_DeleteRecord", "Delete This Object", 168, &Dialog_MostraOggetti::Pul_DeleteRecord_Click);
    recordButtons->addWidget(Pul_Aggiorna);
    recordButtons->addWidget(Pul_DeleteRecord);
    fields->addLayout(recordButtons, 5, 1);
    fields->setRowStretch(4, 1);
    middle->addLayout(fields, 1);
    layout->addLayout(middle, 1);

    auto* navigation = new QHBoxLayout;
    Pul_Primo = button("Pul_Primo", "|<", 0, &Dialog_MostraOggetti::Pul_Primo_Click);
    Pul_CercaPrimo = button("Pul_CercaPrimo", "<", 0, &Dialog_MostraOggetti::Pul_CercaPrimo_Click);
    Label_TrovatoNow = WithObjectName(new QLabel(this), "Label_TrovatoNow");
    Style(Label_TrovatoNow, true);
    Pul_CercaDopo = button("Pul_CercaDopo", ">", 0, &Dialog_MostraOggetti::Pul_CercaDopo_Click);
    Pul_Ultimo = button("Pul_Ultimo", ">|", 0, &Dialog_MostraOggetti::Pul_Ultimo_Click);
    Pul_Goto = button("Pul_Goto", "Goto Abs Index", 169, &Dialog_MostraOggetti::Pul_Goto_Click);
    for (QPushButton* b : {Pul_Primo, Pul_CercaPrimo, Pul_CercaDopo, Pul_Ultimo, Pul_Goto}) Yellow(b);
    navigation->addWidget(Pul_Primo);
    navigation->addWidget(Pul_CercaPrimo);
    navigation->addWidget(Label_TrovatoNow, 1);
    navigation->addWidget(Pul_CercaDopo);
    navigation->addWidget(Pul_Ultimo);
    navigation->addWidget(Pul_Goto);
    layout->addLayout(navigation);

    Frame_Cerca = WithObjectName(new QGroupBox(" Search Parameters ", this), "Frame_Cerca");
    Frame_Cerca->setProperty("uiText", 170);
    auto* search = new QGridLayout(Frame_Cerca);
    Text_CercaLevelName = line("Text_CercaLevelName");
    Text_CercaLevelFile = line("Text_CercaLevelFile");
    Text_CercaObjectName = line("Text_CercaObjectName");
    Combo_CercaObjectType = WithObjectName(new QComboBox(this), "Combo_CercaObjectType");
    Text_CercaDescrizione = line("Text_CercaDescrizione");
    search->addWidget(AddLabel(171, "Label7", "Level Name:"), 0, 0);
    search->addWidget(Text_CercaLevelName, 0, 1);
    search->addWidget(AddLabel(172, "Label6", "Tr4 Level File:"), 0, 2);
    search->addWidget(Text_CercaLevelFile, 0, 3);
    search->addWidget(AddLabel(173, "Label8", "Object Name:"), 1, 0);
    search->addWidget(Text_CercaObjectName, 1, 1);
    search->addWidget(AddLabel(174, "Label9", "Object Type:"), 1, 2);
    search->addWidget(Combo_CercaObjectType, 1, 3);
    search->addWidget(AddLabel(175, "Label10", "Remarks: "), 2, 0);
    search->addWidget(Text_CercaDescrizione, 2, 1, 1, 3);
    auto* searchButtons = new QVBoxLayout;
    Pul_FindObjects =
        button("Pul_FindObjects", "Find Objects", 176, &Dialog_MostraOggetti::Pul_FindObjects_Click);
    Pul_TrovaTutti =
        button("Pul_TrovaTutti", "Find All Objects", 177, &Dialog_MostraOggetti::Pul_TrovaTutti_Click);
    Pul_AzzeraParametri = button("Pul_AzzeraParametri", "Clear Search Parameters", 178,
                                 &Dialog_MostraOggetti::Pul_AzzeraParametri_Click);
    searchButtons->addWidget(Pul_FindObjects);
    searchButtons->addWidget(Pul_TrovaTutti);
    searchButtons->addWidget(Pul_AzzeraParametri);
    // The search buttons beside the fields, one a row, leave the window a row shorter.
    search->addLayout(searchButtons, 0, 4, 3, 1);
    layout->addWidget(Frame_Cerca);

    ProgressBar1 = WithObjectName(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(14);
    layout->addWidget(ProgressBar1);

    auto* bottom = new QHBoxLayout;
    Pul_QuitAndSave =
        button("Pul_QuitAndSave", "Save and Quit", 179, &Dialog_MostraOggetti::Pul_QuitAndSave_Click);
    Pul_AddNewObjects =
        button("Pul_AddNewObjects", "Add New Objects", 230, &Dialog_MostraOggetti::Pul_AddNewObjects_Click);
    Pul_CreaHtmlTable =
        button("Pul_CreaHtmlTable", "Create HTML Table", 180, &Dialog_MostraOggetti::Pul_CreaHtmlTable_Click);
    Pul_Cancel = button("Pul_Cancel", "Cancel", 145, &Dialog_MostraOggetti::Pul_Cancel_Click);
    for (QPushButton* b : {Pul_QuitAndSave, Pul_AddNewObjects, Pul_CreaHtmlTable, Pul_Cancel})
        bottom->addWidget(b);
    layout->addLayout(bottom);
}

// Replaces the caption of each child control that has a uiText property with the UI text of that
// number. Controls without the property keep their caption.
void Dialog_MostraOggetti::ApplyCaptions() {
    for (QWidget* control : findChildren<QWidget*>()) {
        const QVariant number = control->property("uiText");
        if (!number.isValid()) continue;
        SetCaption(control, UiQString(GetUiText(number.toInt())));
    }
}

// Both combos get the four object types, with item data equal to the type number. The search combo
// also gets "All Types" with data -1 and starts on it. Clearing first keeps repeated calls from
// adding the items twice.
void Dialog_MostraOggetti::FillTypeCombos() {
    for (QComboBox* box : {Combo_OggettoTipo, Combo_CercaObjectType}) {
        box->clear();
        for (int i = 0; i < 4; ++i) box->addItem(platform::ToQString(kObjectTypeNames[i]), i);
    }
    Combo_CercaObjectType->addItem("All Types", -1);
    Combo_CercaObjectType->setCurrentIndex(Combo_CercaObjectType->count() - 1);
}

// The label is the only record of which file is open, so saving always goes to the path shown
// there.
std::string Dialog_MostraOggetti::DatabasePath() const {
    return platform::FromQString(Label_PathDatabase->text());
}

bool Dialog_MostraOggetti::PictureEnlarged() const {
    return Image1->width() > kPictureSide;
}

// Returns false, after a message, when neither the saved path nor the default database exists, or
// when loading fails. The setting is updated to the chosen path before the load is tried.
bool Dialog_MostraOggetti::ImpostaValori() {
    Modified = false;
    ProgramSettings& settings = State().Settings;
    std::string path = TrimNulls(settings.ObjectDatabasePath.Value());
    if (!FileExists(path)) {
        path = JoinPath(platform::ProgramFolder(), kDefaultObjectDatabaseName);
        if (!FileExists(path)) {
            platform::Ui().Message(
                "WARNING: it's missing in Tavrel folder the default object database: " + path +
                    "\r\nYou need to download and install the Ulmaran Zarnak Full Installer to use "
                    "the Object Images manager",
                MsgButtons::Ok, MsgIcon::Error);
            return false;
        }
    }
    Label_PathDatabase->setText(platform::ToQString(path));
    settings.ObjectDatabasePath.Set(path);
    FillTypeCombos();
    std::string error;
    if (!LoadObjectDatabase(path, State().Objects, &error)) {
        platform::Ui().Message("Error trying to load object database: " + path, MsgButtons::Ok,
                               MsgIcon::Error);
        return false;
    }
    // Shows every record, starting from the first.
    ShowAllObjects();
    CentreOnScreen(this);
    return true;
}

// Makes FoundList the identity list, so a table of 3 records gives {0, 1, 2} with position 0. A
// negative count gives an empty list.
void Dialog_MostraOggetti::ShowAllObjects() {
    const int32_t count = State().Objects.count;
    FoundList.resize(static_cast<size_t>(std::max(0, count)));
    for (int32_t i = 0; i < count; ++i) FoundList[static_cast<size_t>(i)] = i;
    FoundCount = static_cast<int32_t>(FoundList.size());
    FoundPosition = 0;
    ShowCurrentObject();
}

void Dialog_MostraOggetti::ShowCurrentObject() {
    const ObjectTable& table = State().Objects;
    // Covers both an empty list and a position left past the end after a deletion.
    if (FoundPosition < 0 || FoundPosition >= FoundCount) {
        // An empty list shows an empty form.
        Label_TrovatoNow->setText("Found (0 / 0)");
        Image1->clear();
        for (QLineEdit* box : {Text_LevelFile, Text_LevelName, Text_ObjectName}) box->clear();
        Text_Descrizione->clear();
        Label_NameImage->clear();
        return;
    }
    const int32_t index = FoundList[static_cast<size_t>(FoundPosition)];
    // A found index outside the table only shows a message and leaves the form as it was.
    if (index < 0 || index >= table.count) {
        platform::Ui().Message("ERROR trying to show data for Object with abs index = " +
                                   std::to_string(index) + "\r\nError mexage: the index is outside the table",
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    const ObjectImageRecord& record = table.records[static_cast<size_t>(index)];
    Label_TrovatoNow->setText(platform::ToQString("Found (" + std::to_string(FoundPosition + 1) + " / " +
                                                  std::to_string(FoundCount) +
                                                  ")  Abs=" + std::to_string(index)));
    // Only the file name is kept, so the picture is always looked up in the image folder, whatever
    // folder the record names.
    const std::string name = GetFileName(record.ImageFile);
    const std::string picture = ObjectImagePath(ImageFolder(), name);
    QImage image;
    // An empty path, a missing file or an unreadable picture all leave a null image, which clears
    // the picture and shows a message on every visit to that record.
    if (!picture.empty() && FileExists(picture)) image = platform::ReadPictureFile(picture);
    if (!image.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(image));
    } else {
        Image1->clear();
        platform::Ui().Message("ERROR cann't find the image file for current object. Image path not found: " +
                                   (picture.empty() ? JoinPath(ImageFolder(), name) : picture),
                               MsgButtons::Ok, MsgIcon::None);
    }
    Text_LevelFile->setText(platform::ToQString(record.Tr4File));
    Text_LevelName->setText(platform::ToQString(record.LevelName));
    Text_Descrizione->setPlainText(ShownRemarks(record.Remarks));
    Text_ObjectName->setText(platform::ToQString(record.ObjectName));
    Label_NameImage->setText(platform::ToQString(name));
    SelectComboByItemData(Combo_OggettoTipo, record.ObjectType);
}

// The four navigation handlers keep FoundPosition within 0 to FoundCount - 1.
void Dialog_MostraOggetti::Pul_Primo_Click() {
    if (FoundCount == 0) return;
    FoundPosition = 0;
    ShowCurrentObject();
}

void Dialog_MostraOggetti::Pul_CercaPrimo_Click() {
    if (FoundPosition <= 0) return;
    --FoundPosition;
    ShowCurrentObject();
}

void Dialog_MostraOggetti::Pul_CercaDopo_Click() {
    // With FoundCount 5 and position 4, 4 + 1 >= 5, so the last entry stays shown.
    if (FoundPosition + 1 >= FoundCount) return;
    ++FoundPosition;
    ShowCurrentObject();
}

void Dialog_MostraOggetti::Pul_Ultimo_Click() {
    if (FoundCount == 0) return;
    FoundPosition = FoundCount - 1;
    ShowCurrentObject();
}

// A fresh ObjectSearch each time keeps earlier criteria from carrying over. The type filter is the
// combo's item data, -1 for "All Types". With no hit, a message is shown and the full list
// returns.
void Dialog_MostraOggetti::Pul_FindObjects_Click() {
    Search = ObjectSearch{};
    Search.RemarkWords = SplitSearchWords(Text(Text_CercaDescrizione));
    Search.Tr4FileWords = SplitSearchWords(Text(Text_CercaLevelFile));
    Search.LevelNameWords = SplitSearchWords(Text(Text_CercaLevelName));
    Search.ObjectNameWords = SplitSearchWords(Text(Text_CercaObjectName));
    if (Combo_CercaObjectType->currentIndex() >= 0)
        Search.TypeFilter = Combo_CercaObjectType->currentData().toInt();
    FoundList = FindObjectRecords(State().Objects, Search, [this](double total, double part) {
        SetProgressBar(ProgressBar1, total, part);
    });
    FoundCount = static_cast<int32_t>(FoundList.size());
    if (FoundCount > 0) {
        FoundPosition = 0;
        ShowCurrentObject();
    } else {
        platform::Ui().Message("No object found");
        ShowAllObjects();
    }
    // Sets the bar back to part 0 of total 1 once the search is done.
    SetProgressBar(ProgressBar1, 1, 0);
}

void Dialog_MostraOggetti::Pul_TrovaTutti_Click() {
    ShowAllObjects();
}

// Only clears the fields and reselects "All Types"; the current list stays until the next search.
void Dialog_MostraOggetti::Pul_AzzeraParametri_Click() {
    for (QLineEdit* box :
         {Text_CercaLevelName, Text_CercaLevelFile, Text_CercaObjectName, Text_CercaDescrizione})
        box->clear();
    SelectComboByItemData(Combo_CercaObjectType, -1);
}

// Writes the form's text fields and type back into the record at the current position; the image
// name is changed only through Pul_NomeImage. Modified is set even when nothing differs.
void Dialog_MostraOggetti::Pul_Aggiorna_Click() {
    if (FoundPosition < 0 || FoundPosition >= FoundCount) return;
    ObjectTable& table = State().Objects;
    const int32_t index = FoundList[static_cast<size_t>(FoundPosition)];
    if (index < 0 || index >= table.count) return;
    ObjectImageRecord& record = table.records[static_cast<size_t>(index)];
    record.LevelName = Text(Text_LevelName);
    record.ObjectName = Text(Text_ObjectName);
    record.Remarks = StoredRemarks(Text_Descrizione);
    if (Combo_OggettoTipo->currentIndex() >= 0) record.ObjectType = Combo_OggettoTipo->currentData().toInt();
    record.Tr4File = Text(Text_LevelFile);
    Modified = true;
}

// FoundCount is read again from FoundList afterwards, since the deletion may shorten the list.
// ShowCurrentObject then shows the empty form if the position is past the end.
void Dialog_MostraOggetti::Pul_DeleteRecord_Click() {
    if (FoundCount == 0) return;
    if (!platform::AgreesToLoseWork("Do you want delete this object?", MsgIcon::Question)) return;
    DeleteFoundObject(State().Objects, FoundList, FoundPosition);
    FoundCount = static_cast<int32_t>(FoundList.size());
    Modified = true;
    ShowCurrentObject();
}

// Cancelling the input box or leaving it blank does nothing.
void Dialog_MostraOggetti::Pul_Goto_Click() {
    std::string answer = "0";
    if (!platform::Ui().InputBox(
            "Type the number of object to view\r\nThe number is the absolute index you see in "
            "dark green row below the image infront of 'Abs='",
            "Goto Index", answer) ||
        TrimBlanks(answer).empty())
        return;
    double number = 0;
    if (!ReadDecimalNumber(TrimBlanks(answer), number)) {
        platform::Ui().Message("Not valid decimal number", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // Rounds half to even, so 2.5 becomes 2 and 3.5 becomes 4.
    number = RoundHalfEven(number);
    // With an empty table the upper bound is -1, so even 0 is out of range.
    if (number < 0 || number > State().Objects.count - 1) {
        platform::Ui().Message("Index is out of the range", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    const auto index = static_cast<int32_t>(number);
    // An index already in the found list keeps the list and only moves to it. Otherwise the list
    // becomes that one index, and Find All Objects brings the rest back.
    const auto at = std::find(FoundList.begin(), FoundList.end(), index);
    if (at != FoundList.end()) {
        FoundPosition = static_cast<int32_t>(at - FoundList.begin());
    } else {
        FoundList = {index};
        FoundCount = 1;
        FoundPosition = 0;
    }
    ShowCurrentObject();
}

// A picture already in the image folder is referenced by its name. One from elsewhere is copied
// into the folder under a free numbered "ObjImage" name. Modified is set before the copy, so it
// stays set even if the copy fails.
void Dialog_MostraOggetti::Pul_NomeImage_Click() {
    if (FoundPosition < 0 || FoundPosition >= FoundCount) return;
    platform::FileDialogRequest request;
    request.title = "Select an image";
    request.filter = "Images|*.jpg;*.jpeg;*.gif;*.bmp";
    request.initialFolder = ImageFolder();
    std::string chosen;
    if (!platform::Ui().OpenFileDialog(request, chosen)) return;
    Modified = true;
    ObjectImageRecord& record =
        State().Objects.records[static_cast<size_t>(FoundList[static_cast<size_t>(FoundPosition)])];
    const std::string folder = ImageFolder();
    // The folders are compared as native paths and without regard to case.
    if (platform::EqualsNoCase(platform::NativePath(GetFileFolder(chosen)), platform::NativePath(folder))) {
        record.ImageFile = GetFileName(chosen);
    } else {
        const std::string target = GetFreeNumberedName(folder, "ObjImage", GetExtension(chosen));
        if (CopyFileOverwrite(chosen, target))
            record.ImageFile = GetFileName(target);
        else
            platform::Ui().Message("ERROR: cann't copy the image into the folder: " + folder, MsgButtons::Ok,
                                   MsgIcon::Error);
    }
    ShowCurrentObject();
}

// Clears Modified only after a successful save. On failure it returns false so callers can stay
// open with the changes kept.
bool Dialog_MostraOggetti::SaveOpenDatabase() {
    std::string error;
    if (!SaveObjectDatabase(DatabasePath(), State().Objects, &error)) {
        platform::Ui().Message("Error trying to save object database: " + DatabasePath() + "\r\n" + error,
                               MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    Modified = false;
    return true;
}

// A failed save stops the load, so the unsaved table is not replaced. Cancelling the file dialog
// also leaves the current database. After a failed load the label keeps the old path.
void Dialog_MostraOggetti::Pul_SfogliaDatabase_Click() {
    if (Modified) {
        // No gives the changes up; Cancel (Escape, the close box) keeps them and loads nothing.
        const MsgResult answer = platform::Ui().Message(
            "Before loading another database do you want save the changes on current database?",
            MsgButtons::YesNoCancel, MsgIcon::Question);
        if (answer == MsgResult::Cancel) return;
        if (answer == MsgResult::Yes && !SaveOpenDatabase()) return; // an unsaved table is not replaced
    }
    platform::FileDialogRequest request;
    request.title = "Select a Object Database";
    request.filter = "Object Database (.od)|*.od";
    std::string chosen;
    if (!platform::Ui().OpenFileDialog(request, chosen)) return;
    if (LoadObjectDatabase(chosen, State().Objects)) {
        Label_PathDatabase->setText(platform::ToQString(chosen));
    } else {
        platform::Ui().Message("Error trying to load object database: " + chosen, MsgButtons::Ok,
                               MsgIcon::Error);
    }
    ShowAllObjects();
}

// Hiding the dialog ends QDialog::exec's loop. Pul_AddNewObjects sets steppedAside_ before hiding,
// so the loop runs again. The flag is reset on each pass, so a real accept or reject ends it, and
// the result of that last pass is returned.
int Dialog_MostraOggetti::exec() {
    int result = 0;
    do {
        steppedAside_ = false;
        result = QDialog::exec();
    } while (steppedAside_);
    return result;
}

// When the viewer path in the settings names no existing file, asks with UI text 317 and lets the
// user pick the program, storing it in the settings. Cancelling either step adds nothing.
void Dialog_MostraOggetti::Pul_AddNewObjects_Click() {
    ProgramSettings& settings = State().Settings;
    std::string viewer = TrimBlanks(TrimNulls(settings.TrViewerPath.Value()));
    if (!FileExists(viewer)) {
        if (platform::Ui().Message(GetUiText(317), MsgButtons::OkCancel, MsgIcon::Question) != MsgResult::Ok)
            return;
        platform::FileDialogRequest request;
        request.title = "Select TrViewer program";
        request.filter = "Executable files|*.exe";
        if (!platform::Ui().OpenFileDialog(request, viewer)) return;
        settings.TrViewerPath.Set(viewer);
    }
    // The viewer gets the whole screen: the main window and this one step aside. Hiding ends
    // this window's modal loop, which exec() then runs again.
    QWidget* main = parentWidget();
    if (main != nullptr) main->hide();
    steppedAside_ = true;
    hide();
    // A full copy of the table, taken before the capture session, for comparison afterwards.
    const ObjectTable before = State().Objects;
    {
        // The inner scope destroys the capture window before the tables are compared and the
        // windows shown again.
        Dialog_AddObject capture(this);
        capture.ImpostaValori(viewer, ImageFolder());
        capture.exec();
    }
    // A session that kept nothing leaves nothing to save or to ask about.
    if (!SameRecords(before, State().Objects)) Modified = true;
    if (main != nullptr) main->show();
    show();
    // The list is rebuilt from the whole table, so records added by the capture session can be
    // reached.
    ShowAllObjects();
}

// The table holds only the current found list, not the whole catalogue. Cancelling the title box
// gives an empty title, and the description is optional.
void Dialog_MostraOggetti::Pul_CreaHtmlTable_Click() {
    auto& ui = platform::Ui();
    if (FoundCount == 0) {
        ui.Message("No found objects to put in Table");
        return;
    }
    if (ui.Message("Do you want create an html table with the " + std::to_string(FoundCount) +
                       " found objects?\r\n\r\nNote: if you want insert ALL objects in the table you have to "
                       "click on "
                       "button [Find All Objects]",
                   MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    ui.Message(
        "Now you have to choose the location where saving the table. It's strongly raccomandate to choose an "
        "EMPTY new folder because in that folder will be copied also all images used by table.");
    platform::FileDialogRequest request;
    request.title = "Save Object Table";
    request.filter = "Html files|*.html;*.htm";
    request.initialFolder = "c:";
    std::string path;
    if (!ui.SaveFileDialog(request, path)) return;
    std::string title = GetBareFileName(path);
    if (!ui.InputBox("Title of the table", "Title for table", title)) title.clear();
    std::string description;
    if (!ui.InputBox(
            "Type the (optional) description for the table.\r\nIf you wish you can type some rows to "
            "introduce this table",
            "Description", description))
        description.clear();
    // The same layout is passed to CopyObjectHtmlPictures after the page is written, which copies
    // the pictures into the page's folder.
    HtmlTableLayout layout = ObjectHtmlTableLayout(title);
    const auto progress = [this](double total, double part) { SetProgressBar(ProgressBar1, total, part); };
    if (!BuildObjectHtmlTable(path, State().Objects, FoundList, FoundCount, description, layout, progress)) {
        ui.Message("Error trying to save table in: " + path);
        return;
    }
    CopyObjectHtmlPictures(layout, ImageFolder(), GetFileFolder(path), progress);
    SetProgressBar(ProgressBar1, 1, 0);
    if (ui.Message("Created table " + GetFileName(path) + "\r\n\r\nDo you want watch now the table?",
                   MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
        OpenWithShell(path, std::vector<std::string>{}, false, GetFileFolder(path));
}

// Saves only when something changed. A failed save keeps the window open.
void Dialog_MostraOggetti::Pul_QuitAndSave_Click() {
    if (Modified && !SaveOpenDatabase()) return; // stays open so that nothing is lost
    accept();
}

// Asks with UI text 318 only when there are unsaved changes. It calls QDialog::reject directly,
// because this class's reject calls back here and would loop.
void Dialog_MostraOggetti::Pul_Cancel_Click() {
    if (Modified && !platform::AgreesToLoseWork(GetUiText(318), MsgIcon::Question)) return;
    QDialog::reject();
}

// Escape and the window's close request go through the same unsaved-changes question as the Cancel
// button.
void Dialog_MostraOggetti::reject() {
    Pul_Cancel_Click();
}

// Switches between the two picture sizes on each double-click.
void Dialog_MostraOggetti::Image1_DblClick() {
    PlacePicture(!PictureEnlarged());
}

// The picture grows from the middle of its area towards its edges.
void Dialog_MostraOggetti::PlacePicture(bool enlarged) {
    const int side = enlarged ? kEnlargedSide : kPictureSide;
    // With the enlarged side the margin is always (E + 4 - E) / 2 = 2; the normal side gets the
    // wider margin that centres it in the area.
    const int margin = (kEnlargedSide + 4 - side) / 2;
    Image1->setGeometry(margin, margin, side, side);
}

// Handles double-clicks on the picture here and stops them; all other events go to the base class.
bool Dialog_MostraOggetti::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1_DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrel
