/*
 * Builds and runs the Strings tab, which lists one section of a language file and lets the user
 * edit, add, delete, renumber, search and export its strings. Choosing a language reads the file
 * into BuildState().CurrentLanguage and keeps its path in loadedPath_. ShowListaStringhe copies
 * that record to shownFile_ and fills the list with items keyed by string index. Update, delete
 * and block move first pass EnsureShownLanguage and RecordStillShown, so they act on the file
 * shown. They then redraw and save, and a failed save reads the file again through
 * TakeBackUnsavedChange. The startup side fills the language list through the hook that
 * InstallHooks sets.
 */
#include "tavrel/editors/strings_tab.h"

#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/builder/binary_strings.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/script_parser.h"
#include "tavrel/editors/old_coding.h"
#include "tavrel/editors/strings_tab_logic.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/startup_hooks.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavrel {
namespace {

// The caption of every input box and message of the block move, so they read as one dialog.
constexpr std::string_view kBlockTitle = "Reposition string block";

// Fetches a UI text by its number and turns every '>' into a space before it is shown.
QString ShownText(int number) {
    std::string text = GetUiText(number);
    for (char& c : text) {
        if (c == '>') c = ' ';
    }
    return UiQString(text);
}

} // namespace

StringsTab::StringsTab(QWidget* parent) : QWidget(parent) {
    setObjectName("StringsTab");
    BuildControls();
    SetTexts();
    ApplyUiFont(this);
}

void StringsTab::BuildControls() {
    // Bold 12-point Courier New with a monospace hint, used by the list and the edit box.
    QFont fixed("Courier New", 12);
    fixed.setBold(true);
    fixed.setStyleHint(QFont::Monospace);

    // named sets the object name and returns the same widget, so creating, naming and storing a
    // control fit in one expression. button does this for a push button whose caption SetTexts
    // later replaces, except for the < and > buttons.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    const auto button = [&](QWidget* parent, const char* name, const char* caption) {
        return named(new QPushButton(QString::fromLatin1(caption), parent), name);
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    Label1 = named(new QLabel("Language:", this), "Label1");
    Combo_Language = named(new QComboBox(this), "Combo_Language");
    Combo_Language->setMinimumWidth(160);
    Label2 = named(new QLabel("Section:", this), "Label2");
    Combo_SezioneStringhe = named(new QComboBox(this), "Combo_SezioneStringhe");
    Combo_SezioneStringhe->setMinimumWidth(160);
    Text_Info_Strings = named(new QLabel(this), "Text_Info_Strings");
    Text_Info_Strings->setTextFormat(Qt::PlainText);
    Text_Info_Strings->setWordWrap(true);
    Text_Info_Strings->setFocusPolicy(Qt::NoFocus);
    Text_Info_Strings->setStyleSheet("QLabel { color: #00ff00; background-color: #004000; padding: 2px; }");
    Text_Info_Strings->hide(); // an empty note would stand as a bare coloured bar
    top->addWidget(Label1);
    top->addWidget(Combo_Language);
    top->addSpacing(12);
    top->addWidget(Label2);
    top->addWidget(Combo_SezioneStringhe);
    top->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(Text_Info_Strings);

    List_Stringhe = named(new QListWidget(this), "List_Stringhe");
    List_Stringhe->setFont(fixed);
    List_Stringhe->setUniformItemSizes(true);
    // Stretch 3 against the edit box's 1 gives the list three quarters of the spare height.
    layout->addWidget(List_Stringhe, 3);

    Frame_ComandiCercaLingue = named(new QFrame(this), "Frame_ComandiCercaLingue");
    auto* searchRow = new QHBoxLayout(Frame_ComandiCercaLingue);
    searchRow->setContentsMargins(0, 0, 0, 0);
    Pul_Find_String = button(Frame_ComandiCercaLingue, "Pul_Find_String", "Find");
    Text_Search_String = named(new QLineEdit(Frame_ComandiCercaLingue), "Text_Search_String");
    Pul_PreviousString = button(Frame_ComandiCercaLingue, "Pul_PreviousString", "<");
    Pul_NextString = button(Frame_ComandiCercaLingue, "Pul_NextString", ">");
    Pul_PreviousString->setFixedWidth(32);
    Pul_NextString->setFixedWidth(32);
    Pul_CopyIndexString = button(Frame_ComandiCercaLingue, "Pul_CopyIndexString", "Copy Index");
    Pul_OutputStirnggs =
        button(Frame_ComandiCercaLingue, "Pul_OutputStirnggs", "Export above list in a text  file");
    Pul_CreaBinaryString = button(Frame_ComandiCercaLingue, "Pul_CreaBinaryString", "Import Binay String");
    Pul_RilocaQVStrings = button(Frame_ComandiCercaLingue, "Pul_RilocaQVStrings", "Reposition string block");
    // Import is enabled by a list click; reposition is enabled only while the ExtraQV section is
    // shown.
    Pul_CreaBinaryString->setEnabled(false);
    Pul_RilocaQVStrings->setEnabled(false);
    searchRow->addWidget(Pul_Find_String);
    searchRow->addWidget(Text_Search_String, 1);
    searchRow->addWidget(Pul_PreviousString);
    searchRow->addWidget(Pul_NextString);
    for (QPushButton* b :
         {Pul_CopyIndexString, Pul_OutputStirnggs, Pul_CreaBinaryString, Pul_RilocaQVStrings})
        searchRow->addWidget(b);
    layout->addWidget(Frame_ComandiCercaLingue);

    Text_EditString = named(new QPlainTextEdit(this), "Text_EditString");
    Text_EditString->setFont(fixed);
    Text_EditString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_EditString->setMinimumHeight(70);
    layout->addWidget(Text_EditString, 1);

    Frame_ComandiUpdateStringhe = named(new QFrame(this), "Frame_ComandiUpdateStringhe");
    auto* updateRow = new QHBoxLayout(Frame_ComandiUpdateStringhe);
    updateRow->setContentsMargins(0, 0, 0, 0);
    Pul_UpdateString = button(Frame_ComandiUpdateStringhe, "Pul_UpdateString", "Update");
    Pul_AppendNewString = button(Frame_ComandiUpdateStringhe, "Pul_AppendNewString", "Add new Extra String");
    Pul_DeleteString = button(Frame_ComandiUpdateStringhe, "Pul_DeleteString", "Remove Extra String");
    Pul_ApriStringaEsterna = button(Frame_ComandiUpdateStringhe, "Pul_ApriStringaEsterna", "Open [...]");
    // Only UpdateExternalStringButton enables it, and only when the selected line carries a file
    // reference.
    Pul_ApriStringaEsterna->setEnabled(false);
    Label24 =
        named(new QLabel("Main Language (to copy in TRLE folder)", Frame_ComandiUpdateStringhe), "Label24");
    // On one line it alone would make the tab wider than a screen of 1024 shown at 120 dots per inch.
    Label24->setWordWrap(true);
    Combo_LinguaTrle = named(new QComboBox(Frame_ComandiUpdateStringhe), "Combo_LinguaTrle");
    // As wide as a long language file name it would squeeze the label beside it to a column.
    Combo_LinguaTrle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo_LinguaTrle->setMinimumContentsLength(20);
    Combo_LinguaTrle->setMinimumWidth(120);
    for (QPushButton* b : {Pul_UpdateString, Pul_AppendNewString, Pul_DeleteString, Pul_ApriStringaEsterna})
        updateRow->addWidget(b);
    // The room left goes to the label, which then reads on one line beside the combo.
    Label24->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateRow->addWidget(Label24, 1);
    updateRow->addWidget(Combo_LinguaTrle);
    layout->addWidget(Frame_ComandiUpdateStringhe);

    // The combos and the list react through SetClickHandler; each button's clicked signal calls
    // its handler through a member pointer.
    SetClickHandler(Combo_Language, [this] { Combo_Language_Click(); });
    SetClickHandler(Combo_LinguaTrle, [this] { Combo_LinguaTrle_Click(); });
    SetClickHandler(Combo_SezioneStringhe, [this] { Combo_SezioneStringhe_Click(); });
    SetClickHandler(List_Stringhe, [this] { List_Stringhe_Click(); });
    const auto connectButton = [this](QPushButton* b, void (StringsTab::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    connectButton(Pul_Find_String, &StringsTab::Pul_Find_String_Click);
    connectButton(Pul_PreviousString, &StringsTab::Pul_PreviousString_Click);
    connectButton(Pul_NextString, &StringsTab::Pul_NextString_Click);
    connectButton(Pul_CopyIndexString, &StringsTab::Pul_CopyIndexString_Click);
    connectButton(Pul_OutputStirnggs, &StringsTab::Pul_OutputStirnggs_Click);
    connectButton(Pul_CreaBinaryString, &StringsTab::Pul_CreaBinaryString_Click);
    connectButton(Pul_RilocaQVStrings, &StringsTab::Pul_RilocaQVStrings_Click);
    connectButton(Pul_UpdateString, &StringsTab::Pul_UpdateString_Click);
    connectButton(Pul_AppendNewString, &StringsTab::Pul_AppendNewString_Click);
    connectButton(Pul_DeleteString, &StringsTab::Pul_DeleteString_Click);
    connectButton(Pul_ApriStringaEsterna, &StringsTab::Pul_ApriStringaEsterna_Click);
}

void StringsTab::SetTexts() {
    Label1->setText(ShownText(141));
    Label2->setText(ShownText(142));
    Pul_Find_String->setText(ShownText(126));
    Pul_CopyIndexString->setText(ShownText(135));
    Pul_OutputStirnggs->setText(ShownText(128));
    Pul_CreaBinaryString->setText(ShownText(580));
    Pul_RilocaQVStrings->setText(ShownText(663));
    Pul_UpdateString->setText(ShownText(136));
    Pul_AppendNewString->setText(ShownText(137));
    Pul_DeleteString->setText(ShownText(138));
    Label24->setText(ShownText(140));
    // The external-file button is captioned there because its caption also carries the selected
    // line's reference.
    UpdateExternalStringButton();
}

void StringsTab::InstallHooks(StartupHooks& hooks) {
    // LoadLanguageList is not run on construction; it runs when the startup side calls this hook.
    hooks.LoadLanguageList = [this] { LoadLanguageList(); };
}

// ---- helpers ----

std::string StringsTab::TrleFolder() const {
    // An empty result means no level-editor folder is set; LoadLanguageList then skips the .dat
    // check.
    return TrimBlanks(State().Settings.CurrentTrleFolder.Value());
}

std::string StringsTab::ScriptFolder() const {
    return JoinPath(TrleFolder(), "script");
}

void StringsTab::SetInfo(const std::string& text) {
    // A file name is one long word to the line breaker: the note would be as wide as the name and
    // push the tab past the screen. Invisible break chances after its separators (and every 30
    // letters of a word without one) let it wrap.
    const QString plain = platform::ToQString(text);
    // Example: "my_file.txt" gets a break chance after "_" and after "."; a 60-letter word gets
    // one after the 30th and the 60th letter. run restarts at each space, where a line can already
    // break.
    QString shown;
    int run = 0;
    for (const QChar c : plain) {
        shown += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run > 0 && (QStringView(u"_/\\.-").contains(c) || run % 30 == 0)) shown += QChar(0x200B);
    }
    Text_Info_Strings->setText(shown);
    // Visibility follows the text as given, so SetInfo({}) hides the bar again.
    Text_Info_Strings->setVisible(!plain.isEmpty());
}

bool StringsTab::SelectedKey(int32_t& key) const {
    const QListWidgetItem* item = List_Stringhe->currentItem();
    // A current item that is not selected does not count, so no handler acts on an unselected row.
    if (item == nullptr || !item->isSelected()) return false;
    // The key is the string index stored under UserRole by ShowListaStringhe, not the row number.
    key = item->data(Qt::UserRole).toInt();
    return true;
}

std::string StringsTab::SelectedLineText() const {
    const QListWidgetItem* item = List_Stringhe->currentItem();
    if (item == nullptr || !item->isSelected()) return {};
    return platform::FromQString(item->text());
}

std::vector<std::string> StringsTab::ListLines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(List_Stringhe->count()));
    for (int i = 0; i < List_Stringhe->count(); ++i)
        lines.push_back(platform::FromQString(List_Stringhe->item(i)->text()));
    return lines;
}

// This is the reverse of SetEditBoxText: each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
std::string StringsTab::EditBoxText() const {
    std::string text = platform::FromQString(Text_EditString->toPlainText());
    std::string withBreaks;
    withBreaks.reserve(text.size());
    for (char c : text) {
        if (c == '\n') withBreaks += '\r';
        withBreaks += c;
    }
    return withBreaks;
}

void StringsTab::SetEditBoxText(const std::string& text) {
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    Text_EditString->setPlainText(platform::ToQString(plain));
}

bool StringsTab::EnsureShownLanguage() {
    // No file is shown, because none was chosen or the last read failed, so every edit is refused.
    if (loadedPath_.empty()) return false;
    if (BuildState().CurrentLanguage.FilePath == loadedPath_) return true;
    // A build or the old-coding conversion read another file meanwhile: an edit must change the
    // shown file, never the record of another one.
    if (ReadLanguageTxt(loadedPath_)) return true;
    ShowFailedRead();
    return false;
}

ChosenString StringsTab::ChosenFromList(int32_t key) const {
    // The string is described from shownFile_, the copy taken when the list was filled, so it can
    // be found again after the file is read anew.
    return DescribeChosenString(shownFile_, shownSectionIndex_, extraSectionShown_, key);
}

bool StringsTab::RecordStillShown(const ChosenString& chosen, const std::string& typed) {
    // The lines the current record would list are compared with those of the copy shown. Any
    // difference means the record changed since the list was filled. The edit is then refused, and
    // the list is redrawn with the typed text kept.
    if (BuildStringListLines(BuildState().CurrentLanguage, shownSectionIndex_, extraSectionShown_) ==
        BuildStringListLines(shownFile_, shownSectionIndex_, extraSectionShown_))
        return true;
    ShowChangeToMakeAgain(chosen, typed);
    return false;
}

void StringsTab::TakeBackUnsavedChange(const ChosenString& chosen, const std::string& typed) {
    // The record goes back to the file as it stands, so that no later save or build works from a
    // change the file does not hold.
    if (loadedPath_.empty()) return;
    if (!ReadLanguageTxt(loadedPath_)) {
        ShowFailedRead();
        return;
    }
    ShowChangeToMakeAgain(chosen, typed);
}

void StringsTab::ShowChangeToMakeAgain(const ChosenString& chosen, const std::string& typed) {
    // Another program may have added or removed strings above: a selection kept by its place
    // would put the user's next change on another string.
    const int32_t key =
        FindChosenString(BuildState().CurrentLanguage, shownSectionIndex_, extraSectionShown_, chosen);
    selectedStringKey_ = key;
    ShowListaStringhe();
    if (!typed.empty()) SetEditBoxText(typed);
    const std::string file = GetFileName(loadedPath_);
    // The longer note applies only when a described string was given and no string of the re-read
    // file matches it.
    if (chosen.Valid && key < 0)
        SetInfo("Not saved: " + file + " was read again as it stands, and none of its strings is the one " +
                "you changed as it was: select it and make your change again.");
    else
        SetInfo("Not saved: " + file + " was read again as it stands: make your change again.");
}

void StringsTab::ShowFailedRead() {
    // With loadedPath_ cleared, EnsureShownLanguage refuses every edit until a language is read
    // again. The note shows the last build message, or hides when there is none.
    loadedPath_.clear();
    List_Stringhe->clear();
    Text_EditString->clear();
    UpdateExternalStringButton();
    const auto& messages = BuildState().BuildMessageList;
    SetInfo(messages.empty() ? std::string() : messages.back().Text);
}

// ---- the language list ----

void StringsTab::LoadLanguageList() {
    languagePaths_.clear();
    shownLanguageIndex_ = 0;
    shownSectionIndex_ = 0;
    // ScriptPath, when set, names the script file; otherwise it is script.txt in the script folder
    // of the level-editor folder.
    const std::string script = TrimBlanks(ScriptPath ? ScriptPath() : JoinPath(ScriptFolder(), "script.txt"));
    const std::string folder = GetFileFolder(script);
    std::vector<std::string> refused;
    std::string problem;
    if (!ListLanguagePaths(script, languagePaths_, refused, &problem)) {
        // Without a problem text the message names the script path, and the combos are not
        // refilled.
        platform::Ui().Message(problem.empty() ? "Don't find script file in: " + script : problem);
        return;
    }
    // Each refused name gets its own warning, and the other languages still load.
    for (const std::string& name : refused)
        platform::Ui().Message(GetUiText(765, name), platform::MsgButtons::Ok, platform::MsgIcon::Warning);

    Combo_Language->clear();
    if (languagePaths_.empty())
        platform::Ui().Message(
            "ERROR: cann't find any language file (like 'english.txt', 'german.txt') in folder: " + folder);

    Combo_SezioneStringhe->clear();
    // The item data is the section index, which Combo_SezioneStringhe_Click stores as
    // shownSectionIndex_.
    for (size_t i = 0; i < LanguageSectionNames.size(); ++i)
        Combo_SezioneStringhe->addItem(platform::ToQString(LanguageSectionNames[i]), static_cast<int>(i));
    // The first section is the one shown; no language is selected yet, so nothing is listed.
    SelectListIndex(Combo_SezioneStringhe, 0);

    for (size_t i = 0; i < languagePaths_.size(); ++i)
        Combo_Language->addItem(platform::ToQString(GetBareFileName(languagePaths_[i])), static_cast<int>(i));

    Combo_LinguaTrle->clear();
    int english = -1;
    bool selected = false;
    for (size_t i = 0; i < languagePaths_.size(); ++i) {
        const std::string bare = GetBareFileName(languagePaths_[i]);
        Combo_LinguaTrle->addItem(platform::ToQString(bare), static_cast<int>(i));
        const int index = Combo_LinguaTrle->count() - 1;
        // english keeps the first entry whose bare name is "english" in any letter case.
        if (english < 0 && platform::EqualsNoCase(bare, "english")) english = index;
        // The selection deletes the other languages' .dat files, so the first language that
        // still has one keeps it.
        if (!TrleFolder().empty() && FileExists(JoinPath(TrleFolder(), bare + ".dat"))) {
            SelectListIndex(Combo_LinguaTrle, index);
            selected = true;
        }
    }
    // If no language has a .dat file, English is chosen, or the first entry when there is no
    // English.
    if (!selected && Combo_LinguaTrle->count() > 0)
        SelectListIndex(Combo_LinguaTrle, english >= 0 ? english : 0);

    // Picks the entry whose data is 0, that is, the first language path.
    SelectComboByItemData(Combo_Language, 0);
}

void StringsTab::Combo_Language_Click() {
    const int entry = Combo_Language->currentIndex();
    if (entry < 0) return;
    // The index is checked against languagePaths_, since the combo data indexes that vector.
    const int index = Combo_Language->itemData(entry).toInt();
    if (index < 0 || index >= static_cast<int>(languagePaths_.size())) return;
    const std::string& path = languagePaths_[static_cast<size_t>(index)];
    if (!FileExists(path)) {
        platform::Ui().Message("Cann't find file: " + path);
        return;
    }
    shownLanguageIndex_ = index;
    SetInfo({});
    // Read under the name the folder holds, which the questions and messages about it then use.
    if (ReadLanguageTxt(PathAsSpelledOnDisk(path))) {
        // loadedPath_ is taken from the record, so it holds the same path that EnsureShownLanguage
        // later compares.
        loadedPath_ = BuildState().CurrentLanguage.FilePath;
        ShowListaStringhe();
    } else {
        ShowFailedRead();
    }
}

void StringsTab::Combo_LinguaTrle_Click() {
    if (Combo_LinguaTrle->currentIndex() < 0 || languagePaths_.empty()) return;
    const std::string main = TrimBlanks(platform::FromQString(Combo_LinguaTrle->currentText()));
    // The choice is kept in the build state, then applied to the level-editor folder together with
    // the bare names of all listed languages.
    BuildState().SelectedMainLanguage = main;
    std::vector<std::string> languages;
    for (const std::string& path : languagePaths_) languages.push_back(GetBareFileName(path));
    ApplyMainLanguage(TrleFolder(), main, languages);
}

void StringsTab::Combo_SezioneStringhe_Click() {
    const int entry = Combo_SezioneStringhe->currentIndex();
    if (entry < 0) return;
    SetInfo({});
    shownSectionIndex_ = Combo_SezioneStringhe->itemData(entry).toInt();
    // Only the ExtraQV section, matched in any letter case, allows adding, removing and
    // repositioning strings.
    extraSectionShown_ =
        platform::EqualsNoCase(platform::FromQString(Combo_SezioneStringhe->currentText()), "[ExtraQV]");
    Pul_AppendNewString->setEnabled(extraSectionShown_);
    Pul_DeleteString->setEnabled(extraSectionShown_);
    Pul_RilocaQVStrings->setEnabled(extraSectionShown_);
    Text_EditString->clear();
    // With no language chosen the section changes but nothing is listed.
    if (Combo_Language->currentIndex() >= 0) ShowListaStringhe();
}

void StringsTab::ShowListaStringhe() {
    Text_EditString->clear();
    List_Stringhe->clear();
    if (!EnsureShownLanguage()) {
        UpdateExternalStringButton();
        return;
    }
    shownFile_ = BuildState().CurrentLanguage;
    // selectRow takes the first item whose key equals selectedStringKey_, so a selection survives
    // a redraw as long as its key is still listed.
    int selectRow = -1;
    for (const StringListLine& line :
         BuildStringListLines(BuildState().CurrentLanguage, shownSectionIndex_, extraSectionShown_)) {
        // The key is set before the item joins the list: the list is told of the item once.
        auto* item = new QListWidgetItem(platform::ToQString(line.Text));
        item->setData(Qt::UserRole, line.Key);
        List_Stringhe->addItem(item);
        if (selectRow < 0 && line.Key == selectedStringKey_) selectRow = List_Stringhe->count() - 1;
    }
    if (selectRow >= 0) {
        SelectListIndex(List_Stringhe, selectRow);
        List_Stringhe->scrollToItem(List_Stringhe->item(selectRow));
    } else {
        // With no row to select, the external-file button is reset to its empty caption here.
        UpdateExternalStringButton();
    }
}

void StringsTab::List_Stringhe_Click() {
    int32_t key = 0;
    if (!SelectedKey(key)) {
        // Import is enabled on any list click, with or without a selection.
        Pul_CreaBinaryString->setEnabled(true);
        return;
    }
    UpdateExternalStringButton();
    Pul_CreaBinaryString->setEnabled(true);
    selectedStringKey_ = key;
    if (!EnsureShownLanguage()) return;
    const LanguageFile& language = BuildState().CurrentLanguage;
    if (extraSectionShown_) {
        // Extra strings are found by their key; standard strings use the key as an index. A
        // standard key outside the table leaves the edit box unchanged.
        const int32_t slot = FindExtraString(language, key);
        if (slot < 0) {
            platform::Ui().Message("INTERNAL ERROR: cann't find extra string with index=" +
                                   std::to_string(key));
            return;
        }
        SetEditBoxText(ExtraEditText(language.ExtraStrings[static_cast<size_t>(slot)]));
    } else if (key >= 0 && key < static_cast<int32_t>(language.Strings.size())) {
        SetEditBoxText(StoredToEditText(language.Strings[static_cast<size_t>(key)]));
    }
}

void StringsTab::UpdateExternalStringButton() {
    const std::string base = GetUiText(139);
    // Example: with no reference the caption ends in "[...]" and the button is disabled.
    const std::string reference = ExternalFileReference(SelectedLineText());
    Pul_ApriStringaEsterna->setText(UiQString(base + " [" + (reference.empty() ? "..." : reference) + "]"));
    Pul_ApriStringaEsterna->setEnabled(!reference.empty());
}

void StringsTab::Pul_ApriStringaEsterna_Click() {
    const std::string reference = ExternalFileReference(SelectedLineText());
    if (reference.empty()) return;
    const std::string name = ExternalFileName(reference);
    if (name.empty()) {
        // The message shows the reference without its first character.
        platform::Ui().Message(GetUiText(764, reference.substr(1)), platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return;
    }
    OpenWithShell(JoinPath(ScriptFolder(), name), std::vector<std::string>(), false, std::string_view());
}

// ---- changes ----

void StringsTab::Pul_UpdateString_Click() {
    int32_t oldKey = 0;
    if (!SelectedKey(oldKey)) {
        platform::Ui().Message("No string selected to update");
        return;
    }
    // The typed text and the string's description are taken before EnsureShownLanguage, which may
    // read the file again and redraw the list.
    const std::string editText = EditBoxText();
    const ChosenString chosen = ChosenFromList(oldKey);
    if (!EnsureShownLanguage() || !RecordStillShown(chosen, editText)) return;
    LanguageFile& language = BuildState().CurrentLanguage;
    std::string error;
    if (extraSectionShown_) {
        int32_t newKey = oldKey;
        // An update of an extra string can give it a new key; selecting newKey keeps the edited
        // string selected after the redraw.
        if (!UpdateExtraString(language, oldKey, editText, newKey, error)) {
            platform::Ui().Message(error);
            return;
        }
        selectedStringKey_ = newKey;
    } else if (!UpdateStandardString(language, oldKey, editText, error)) {
        platform::Ui().Message(error);
        return;
    }
    ShowListaStringhe();
    // The save follows the redraw. If it fails, the file is read again and the typed text is put
    // back for another try.
    if (!SaveLanguageTxt()) TakeBackUnsavedChange(chosen, editText);
}

void StringsTab::Pul_AppendNewString_Click() {
    // Unlike update and remove, no save follows here; the new string lives only in the record
    // until a later save.
    if (!extraSectionShown_ || !EnsureShownLanguage()) return;
    int32_t id = 0;
    std::string error;
    if (!AppendExtraString(BuildState().CurrentLanguage, id, error)) {
        platform::Ui().Message(error, platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    selectedStringKey_ = id;
    ShowListaStringhe();
    // The caret goes to the end of the new string's text so typing continues after it.
    Text_EditString->moveCursor(QTextCursor::End);
    Text_EditString->setFocus();
}

void StringsTab::Pul_DeleteString_Click() {
    int32_t id = 0;
    if (!SelectedKey(id)) {
        platform::Ui().Message("No string selected");
        return;
    }
    const ChosenString chosen = ChosenFromList(id);
    if (!extraSectionShown_ || !EnsureShownLanguage() || !RecordStillShown(chosen, {})) return;
    std::string error;
    if (!DeleteExtraString(BuildState().CurrentLanguage, id, error)) {
        platform::Ui().Message(error);
        return;
    }
    // The selection moves to the key one below the removed one. ShowListaStringhe selects it only
    // if that key is still listed.
    --selectedStringKey_;
    ShowListaStringhe();
    if (!SaveLanguageTxt()) TakeBackUnsavedChange(chosen, {});
}

void StringsTab::Pul_RilocaQVStrings_Click() {
    using platform::MsgButtons;
    using platform::MsgIcon;
    if (!extraSectionShown_) return;
    // It returns false on cancel, on an empty answer or on a non-number, and any of these ends the
    // whole move.
    const auto ask = [](const std::string& prompt, std::string answer, int32_t& number) {
        if (!platform::Ui().InputBox(prompt, kBlockTitle, answer)) return false;
        answer = TrimBlanks(answer);
        if (answer.empty()) return false;
        if (!ParseTypedNumber(answer, number)) {
            platform::Ui().Message("Invalid decimal number", MsgButtons::Ok, MsgIcon::Error, kBlockTitle);
            return false;
        }
        return true;
    };
    int32_t key = 0;
    const bool selected = SelectedKey(key);
    const ChosenString chosen = selected ? ChosenFromList(key) : ChosenString{};
    int32_t first = 0, last = 0, newFirst = 0;
    if (!ask("You can change indices of a block of contiguous strings, moving them to another base index, "
             "preserving the sorting and relative difference between strings of first block\r\n\r\n"
             "Type first index of block to move",
             selected ? std::to_string(key) : std::string(), first))
        return;
    if (!ask("Type the index of last string of the block to reposition", {}, last)) return;
    if (!ask("Type the new index for first qv string (with index = " + std::to_string(first) + ")", {},
             newFirst))
        return;
    // The shown file is checked after all three prompts, just before the record changes.
    if (!EnsureShownLanguage() || !RecordStillShown(chosen, {})) return;
    std::string error;
    bool severe = false;
    if (!MoveExtraStringBlock(BuildState().CurrentLanguage, first, last, newFirst, error, severe)) {
        // The move reports severe failures with an error icon and other refusals with none.
        platform::Ui().Message(error, MsgButtons::Ok, severe ? MsgIcon::Error : MsgIcon::None, kBlockTitle);
        return;
    }
    ShowListaStringhe();
    if (!SaveLanguageTxt()) {
        TakeBackUnsavedChange(chosen, {});
        return;
    }
    platform::Ui().Message("Changed indices of required block of strings", MsgButtons::Ok, MsgIcon::None,
                           kBlockTitle);
}

void StringsTab::Pul_CreaBinaryString_Click() {
    using platform::MsgResult;
    if (platform::Ui().Message(GetUiText(581), platform::MsgButtons::OkCancel) == MsgResult::Cancel) return;
    platform::FileDialogRequest request;
    request.title = GetUiText(582);
    request.filter = "Rich Text files (*.rtf)|*.rtf|Words documents (*.doc)|*.doc";
    request.initialFolder = ScriptFolder();
    std::string document;
    if (!platform::Ui().OpenFileDialog(request, document) || document.empty()) return;
    const std::string binary = CreateBinaryString(document);
    // An empty conversion ends silently; the selection is checked only after that.
    if (binary.empty()) return;
    int32_t key = 0;
    if (!SelectedKey(key)) return;

    std::string toStore = binary;
    std::string typed;
    // An empty or cancelled name stores the binary text itself. A name writes it to that file in
    // the script folder, and the string stores "@" and the file name.
    platform::Ui().InputBox(GetUiText(585), {}, typed);
    typed = TrimBlanks(typed);
    if (!typed.empty()) {
        const std::string name = BinaryStringFileName(typed);
        if (!IsPlainFileName(name)) {
            platform::Ui().Message(GetUiText(764, typed), platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return;
        }
        const std::string path = JoinPath(ScriptFolder(), name);
        if (!WriteTextFile(path, binary)) {
            platform::Ui().Message(GetUiText(740, path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
            return;
        }
        toStore = "@" + name;
    }
    // In the extra section the edit text starts with the key and ": ", the form the update path
    // reads. The update then saves as usual.
    SetEditBoxText(extraSectionShown_ ? std::to_string(key) + ": " + toStore : toStore);
    Pul_UpdateString_Click();
}

// ---- copy, search, export ----

void StringsTab::Pul_CopyIndexString_Click() {
    int32_t key = 0;
    if (!SelectedKey(key)) return;
    platform::Ui().SetClipboardText(CopyIndexText(extraSectionShown_, key));
    SetInfo("Copied in clipboard index of current string");
    platform::Ui().Beep();
}

void StringsTab::SearchStringList(bool fromStart, bool forward) {
    SetInfo({});
    const std::string text = TrimBlanks(platform::FromQString(Text_Search_String->text()));
    if (text.empty()) {
        platform::Ui().Message(
            "No text to search. You have to type the text to search in white box at right of [Find] button");
        return;
    }
    int32_t key = 0;
    // The search starts from the selected row, or from -1 when no row is selected.
    const int selected = SelectedKey(key) ? List_Stringhe->currentRow() : -1;
    const int32_t found = SearchStringLines(ListLines(), text, selected, fromStart, forward);
    if (found < 0) {
        SetInfo("Not found");
        platform::Ui().Beep();
        return;
    }
    SelectListIndex(List_Stringhe, found);
    List_Stringhe->scrollToItem(List_Stringhe->item(found));
}

void StringsTab::Pul_Find_String_Click() {
    SearchStringList(true, true);
}
void StringsTab::Pul_NextString_Click() {
    SearchStringList(false, true);
}
void StringsTab::Pul_PreviousString_Click() {
    SearchStringList(false, false);
}

void StringsTab::Pul_OutputStirnggs_Click() {
    std::string folder = TrimBlanks(State().TrleTempFolder);
    // Without a temp folder in the state, Temp_Files in the level-editor folder is used, created
    // if missing.
    if (folder.empty()) folder = JoinPath(TrleFolder(), "Temp_Files");
    if (!FolderExists(folder)) MakeFolder(folder);
    const std::string path =
        JoinPath(folder, StringsExportFileName(platform::FromQString(Combo_Language->currentText()),
                                               platform::FromQString(Combo_SezioneStringhe->currentText())));
    if (!WriteTextFile(path, StringsExportText(ListLines()))) {
        platform::Ui().Message(GetUiText(740, path), platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    // The written list is opened with the shell, but only after a successful write.
    OpenWithShell(path, std::vector<std::string>(), false, std::string_view());
}

// ---- the tab shown again, the old coding ----

void StringsTab::Reselect() {
    // The section combo is set to its own entry again first (or to the first entry if none is
    // chosen), then the language combo.
    if (Combo_SezioneStringhe->currentIndex() >= 0)
        SelectListIndex(Combo_SezioneStringhe, Combo_SezioneStringhe->currentIndex());
    else if (Combo_SezioneStringhe->count() > 0)
        SelectListIndex(Combo_SezioneStringhe, 0);
    if (Combo_Language->currentIndex() >= 0) SelectListIndex(Combo_Language, Combo_Language->currentIndex());
}

void StringsTab::ConvertTextsToNewFormat() {
    // After the conversion the current language entry is selected again.
    ConvertLanguageFilesToAnsi(languagePaths_, [this] {
        if (Combo_Language->currentIndex() >= 0)
            SelectListIndex(Combo_Language, Combo_Language->currentIndex());
    });
}

} // namespace tavrel
