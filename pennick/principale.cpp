/*
 * Runs the editor's main window: it builds the menus, wires each command to its handler and loads
 * the file named on the command line. The text lives in the TextFileEdit; beside it the window
 * keeps the loaded bytes and their line ends, the path, the changed and unedited flags, and in
 * state_ the recent files, search settings and undo ring. Files come in through TakeLoadedText and
 * go out through SaveDocument, which writes the loaded bytes back as they were when nothing was
 * edited. Closing passes through closeEvent, which waits for a running search and asks about
 * unsaved changes before Unload saves the recent list.
 */
#include "pennick/principale.h"

#include "pennick/dialog_cerca.h"
#include "pennick/document.h"
#include "pennick/text_file_edit.h"
#include "platform/atomic_file.h"
#include "platform/end_request.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/controls.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace pennick {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::ToQString;
using platform::Ui;

// A path as a menu caption: "&" would otherwise mark a shortcut letter.
QString MenuCaption(const std::string& text) {
    // For example "R&D.txt" becomes "R&&D.txt", which the menu shows as "R&D.txt".
    return ToQString(text).replace("&", "&&");
}

void PrintOnDefaultPrinter(const std::string& text, const QFont& font) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer nothing is printed and nothing is said.
    if (info.isNull()) return;
    QPrinter printer(info);
    QTextDocument document;
    document.setDefaultFont(font);
    document.setPlainText(ToQString(text));
    document.print(&printer);
}

} // namespace

// StartUp comes last: the menus it fills and the Changed connection that its load fires into must
// already exist.
Principale::Principale(std::string_view commandLine, QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    text_file = new TextFileEdit(this);
    // The editor never gets smaller than 500 x 400 twips, however small the window.
    text_file->setMinimumSize(500 / kTwipsPerPixel, 400 / kTwipsPerPixel);
    setCentralWidget(text_file);
    BuildMenus();
    // Like the minimum, the starting size is given in twips and divided down to pixels.
    resize(12870 / kTwipsPerPixel, 5550 / kTwipsPerPixel);

    connect(text_file, &TextFileEdit::Changed, this, [this] { OnTextChanged(); });
    connect(text_file, &TextFileEdit::DoubleClicked, this, [this] { SelectWordAtCaret(*text_file); });
    text_file->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text_file, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnu_Edit->popup(text_file->viewport()->mapToGlobal(at)); });
    // The filter lets the menu shortcuts win over the edit control; see eventFilter.
    text_file->installEventFilter(this);
    // Printing goes through printSink_, which starts out sending the text to the default printer.
    printSink_ = PrintOnDefaultPrinter;

    StartUp(commandLine);
}

Principale::~Principale() = default;

// Adds one menu command: the object name identifies the action, a shortcut is set only when one is
// given, and triggering calls the handler on this window through the member pointer. The action is
// returned so the caller can keep it in its field.
QAction* Principale::AddCommand(QMenu* menu, const char* name, const char* caption,
                                void (Principale::*handler)(), const QKeySequence& shortcut) {
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
}

// Builds the menu bar in its on-screen order. The File menu ends with the separator and the
// recent-file entries, so entries that BuildRecentFileMenu adds later land at its end.
void Principale::BuildMenus() {
    QMenuBar* bar = menuBar();
    mnu_File = bar->addMenu("File");
    mnu_File->setObjectName("mnu_File");
    mnu_LoadFile = AddCommand(mnu_File, "mnu_LoadFile", "Load ", &Principale::mnu_LoadFile_Click);
    mnu_Salva = AddCommand(mnu_File, "mnu_Salva", "Save", &Principale::mnu_Salva_Click);
    mnu_SalvaConNome =
        AddCommand(mnu_File, "mnu_SalvaConNome", "Save as ...", &Principale::mnu_SalvaConNome_Click);
    mnu_Esci = AddCommand(mnu_File, "mnu_Esci", "Quit", &Principale::mnu_Esci_Click);
    mnu_Sbarra = mnu_File->addSeparator();
    mnu_Sbarra->setObjectName("mnu_Sbarra");
    // Entry 0 of the recent files always exists; it is hidden while the list is empty.
    auto* first = mnu_File->addAction(QString());
    first->setObjectName("mnu_ListaOldFile");
    // Entry 0 is bound to index 0; later entries are made with their own index.
    connect(first, &QAction::triggered, this, [this] { mnu_ListaOldFile_Click(0); });
    mnu_ListaOldFile.push_back(first);

    mnu_Edit = bar->addMenu("Edit");
    mnu_Edit->setObjectName("mnu_Edit");
    mnu_Copia = AddCommand(mnu_Edit, "mnu_Copia", "Copy", &Principale::mnu_Copia_Click);
    mnu_AggiungiAppunti = AddCommand(mnu_Edit, "mnu_AggiungiAppunti", "Add in clipboard",
                                     &Principale::mnu_AggiungiAppunti_Click);
    mnu_Taglia = AddCommand(mnu_Edit, "mnu_Taglia", "Cut", &Principale::mnu_Taglia_Click);
    mnu_TagliaRiga = AddCommand(mnu_Edit, "mnu_TagliaRiga", "Cut current line",
                                &Principale::mnu_TagliaRiga_Click, QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnu_Incolla = AddCommand(mnu_Edit, "mnu_Incolla", "Paste", &Principale::mnu_Incolla_Click);
    mnu_Tab = mnu_Edit->addMenu("Tab");
    mnu_Tab->setObjectName("mnu_Tab");
    mnu_Tab_Add = AddCommand(mnu_Tab, "mnu_Tab_Add", "Add Tabulation", &Principale::mnu_Tab_Add_Click,
                             QKeySequence(Qt::CTRL | Qt::Key_T));
    mnu_TabMeno = AddCommand(mnu_Tab, "mnu_TabMeno", "Reduce tabulation", &Principale::mnu_TabMeno_Click);
    mnu_Stampa = AddCommand(mnu_Edit, "mnu_Stampa", "Print selected text", &Principale::mnu_Stampa_Click);
    mnu_SelezionaTutto =
        AddCommand(mnu_Edit, "mnu_SelezionaTutto", "Select All", &Principale::mnu_SelezionaTutto_Click);
    mnu_Undo = AddCommand(mnu_Edit, "mnu_Undo", "Undo", &Principale::mnu_Undo_Click,
                          QKeySequence(Qt::CTRL | Qt::Key_U));
    mnu_Redo = AddCommand(mnu_Edit, "mnu_Redo", "Redo", &Principale::mnu_Redo_Click,
                          QKeySequence(Qt::CTRL | Qt::Key_R));

    mnu_Filtri = bar->addMenu("Filter");
    mnu_Filtri->setObjectName("mnu_Filtri");
    mnu_TogliReturn = AddCommand(mnu_Filtri, "mnu_TogliReturn", "Toggle Returns and put \">\" characters",
                                 &Principale::mnu_TogliReturn_Click, QKeySequence(Qt::Key_F9));
    mnu_MettiReturn = AddCommand(mnu_Filtri, "mnu_MettiReturn", "Toggle \">\" characters and restore Returns",
                                 &Principale::mnu_MettiReturn_Click);

    mnu_Trova = bar->addMenu("Find");
    mnu_Trova->setObjectName("mnu_Trova");
    mnu_Cerca = AddCommand(mnu_Trova, "mnu_Cerca", "Find and/or Replace", &Principale::mnu_Cerca_Click,
                           QKeySequence(Qt::CTRL | Qt::Key_F));
    mnu_ReplaceSelezione = AddCommand(mnu_Trova, "mnu_ReplaceSelezione", "Find and Replace in Selected Text",
                                      &Principale::mnu_ReplaceSelezione_Click);
    mnu_FindFiles =
        AddCommand(mnu_Trova, "mnu_FindFiles", "Find files in folder ...", &Principale::mnu_FindFiles_Click);
    mnu_AddSegnalibro = AddCommand(mnu_Trova, "mnu_AddSegnalibro", "Place a markbook in current line",
                                   &Principale::mnu_AddSegnalibro_Click, QKeySequence(Qt::Key_F8));
    mnu_ClearMarkBooks = AddCommand(mnu_Trova, "mnu_ClearMarkBooks", "Clear all MarkBooks",
                                    &Principale::mnu_ClearMarkBooks_Click);
    mnu_TrovaDifferenze = AddCommand(mnu_Trova, "mnu_TrovaDifferenze",
                                     "Find difference between current document and other document ...",
                                     &Principale::mnu_TrovaDifferenze_Click);
    Menu_CercaSegnalibro =
        AddCommand(mnu_Trova, "Menu_CercaSegnalibro", "Go to next markbook",
                   &Principale::Menu_CercaSegnalibro_Click, QKeySequence(Qt::CTRL | Qt::Key_G));

    mnu_Prospetti = bar->addMenu("Tools");
    mnu_Prospetti->setObjectName("mnu_Prospetti");
    mnu_EstraiColonna = AddCommand(mnu_Prospetti, "mnu_EstraiColonna", "Estract a column from selected text",
                                   &Principale::mnu_EstraiColonna_Click);
    mnu_AggiungiColMemoria =
        AddCommand(mnu_Prospetti, "mnu_AggiungiColMemoria", "Add column from inner memory",
                   &Principale::mnu_AggiungiColMemoria_Click);
    mnu_AggiungiColAppunti = AddCommand(mnu_Prospetti, "mnu_AggiungiColAppunti", "Add column from clipboard",
                                        &Principale::mnu_AggiungiColAppunti_Click);

    // The title itself shows the on-top state; mnu_SempreDavanti_Click rewrites it.
    mnu_Davanti = bar->addMenu("OverTheTop=No");
    mnu_Davanti->setObjectName("mnu_Davanti");
    mnu_SempreDavanti =
        AddCommand(mnu_Davanti, "mnu_SempreDavanti", "The window of Pennick always over the top",
                   &Principale::mnu_SempreDavanti_Click, QKeySequence(Qt::Key_F12));
    // Checkable so that the menu can show the on-top state.
    mnu_SempreDavanti->setCheckable(true);
}

// Runs once from the constructor: recent files and their menu first, then the per-document state
// is emptied, then the file on the command line is loaded when it exists.
void Principale::StartUp(std::string_view commandLine) {
    state_.Search.SearchMode = kExactMatching;
    state_.RecentFiles = LoadRecentFiles(platform::ProgramFolder());
    CompareDocumentPath.clear();
    BuildRecentFileMenu();

    const std::string path = PathFromCommandLine(commandLine);
    columnMemory_.clear();
    state_.Search.LastReplaceText.clear();
    markbooks_.Clear();
    // The undo ring is reset before the load, so the loaded text starts a fresh history.
    state_.Undo.Reset();

    // The untitled path stands until a file is read.
    currentDocumentPath_ = UntitledPath(platform::ProgramFolder());
    // When no file exists at the path, the untitled document stays.
    if (FileExists(path)) {
        std::string bytes;
        std::string error;
        // A file that cannot be read is not taken as empty: saving would then wipe it.
        if (platform::ReadFileBytes(path, bytes, &error)) {
            TakeLoadedText(bytes);
            currentDocumentPath_ = path;
            AddRecentFile(path);
        } else {
            Ui().Message("The file: \"" + path + "\" cannot be read: " + error, MsgButtons::Ok,
                         MsgIcon::Error);
        }
    }
    ShowDocumentCaption();
    // The load's Changed signal set documentChanged_; a freshly loaded or untitled document starts
    // unchanged.
    documentChanged_ = false;
    // The warning looks at the bytes as they were read.
    if (unedited_) WarnAboutOpenedFile(path, loadedBytes_);
}

// Takes in a file's bytes: the editor text first, whose change signal clears unedited_, then the
// raw bytes and their line ends, which SaveDocument uses to write the file back.
void Principale::TakeLoadedText(const std::string& bytes) {
    text_file->SetText(bytes);
    loadedBytes_ = bytes;
    lineEnds_ = LineEndsOf(bytes);
    unedited_ = true; // after the change that the load itself fires
}

void Principale::WarnAboutOpenedFile(const std::string& path, const std::string& bytes) {
    // An empty warning means there is nothing to say.
    const std::string warning = OpenedFileWarning(path, bytes);
    if (!warning.empty()) Ui().Message(warning, MsgButtons::Ok, MsgIcon::Warning);
}

void Principale::ShowDocumentCaption() {
    setWindowTitle(ToQString(DocumentCaption(currentDocumentPath_)));
}

// Runs on every change of the editor text. While the undo ring is putting back a text, no snapshot
// is taken, so undo and redo do not record their own changes.
void Principale::OnTextChanged() {
    documentChanged_ = true;
    unedited_ = false;
    if (!state_.Undo.RestoringText()) state_.Undo.Snapshot(text_file->Text(), text_file->SelStart());
}

// Returns whether the caller may drop the document: true when it is unchanged, when the answer is
// No, or when the save succeeds; false on Cancel or on a failed save.
bool Principale::AskSaveChanges() {
    if (!documentChanged_) return true;
    const MsgResult answer =
        Ui().Message("Current Document " + currentDocumentPath_ + " has been changed. Do you want save it?",
                     MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MsgResult::Cancel) return false;
    // The document is given up only once it is safe: a cancelled or failed save keeps it.
    if (answer == MsgResult::Yes) return SaveDocument(false);
    return true;
}

// Writes the document to its path, or to a chosen one when saveAs is set or the path still needs a
// name. Returns false when the dialog is cancelled or the write fails; only a successful write
// changes the path and clears the changed flag.
bool Principale::SaveDocument(bool saveAs) {
    if (NeedsFileName(currentDocumentPath_)) saveAs = true;
    std::string target = currentDocumentPath_;
    if (saveAs) {
        platform::FileDialogRequest request;
        request.title = "Save document";
        request.filter = "Text files (*.txt)|*.txt|All files|*.*";
        request.initialFolder = GetFileFolder(currentDocumentPath_);
        request.fileName = GetBareFileName(currentDocumentPath_);
        std::string chosen;
        if (!Ui().SaveFileDialog(request, chosen) || chosen.empty()) return false;
        target = chosen;
    }
    std::string error;
    // A document that was not edited goes back to disk exactly as it was read; an edited one
    // with the line ends of its file, so that the lines not edited keep their bytes.
    const std::string bytes = unedited_ ? loadedBytes_ : WithLineEnds(text_file->Text(), lineEnds_);
    if (!platform::WriteFileAtomic(target, bytes, &error)) {
        Ui().Message("ERROR: the document has not been saved in the file: \"" + target + "\"\r\n" + error,
                     MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    currentDocumentPath_ = target;
    ShowDocumentCaption();
    documentChanged_ = false;
    return true;
}

bool Principale::OpenDocument(const std::string& path) {
    std::string bytes;
    std::string error;
    if (!platform::ReadFileBytes(path, bytes, &error)) {
        Ui().Message("The file: \"" + path + "\" cannot be read: " + error, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // The reset comes only after a successful read, so a failed read keeps the old document's
    // history, and before the load, so the loaded text starts the new one.
    state_.Undo.Reset();
    currentDocumentPath_ = path;
    TakeLoadedText(bytes);
    ShowDocumentCaption();
    AddRecentFile(path);
    documentChanged_ = false;
    // The warning comes last, once the document is fully taken in.
    WarnAboutOpenedFile(path, bytes);
    return true;
}

void Principale::AddRecentFile(const std::string& path) {
    // The menu is rebuilt only when the list reports a change.
    if (pennick::AddRecentFile(state_.RecentFiles, path)) BuildRecentFileMenu();
}

// Brings the recent-file entries in line with the list: existing actions are reused, missing ones
// are made, the surplus is deleted down to one, and entry 0 is hidden while the list is empty.
void Principale::BuildRecentFileMenu() {
    const int count = state_.RecentFiles.count;
    mnu_Sbarra->setVisible(count > 0);
    for (int i = 0; i < count; ++i) {
        if (static_cast<size_t>(i) >= mnu_ListaOldFile.size()) {
            auto* entry = mnu_File->addAction(QString());
            entry->setObjectName("mnu_ListaOldFile");
            // The index is captured by value, so each action opens its own entry.
            connect(entry, &QAction::triggered, this, [this, i] { mnu_ListaOldFile_Click(i); });
            mnu_ListaOldFile.push_back(entry);
        }
        mnu_ListaOldFile[static_cast<size_t>(i)]->setText(MenuCaption(state_.RecentFiles.Entry(i)));
        mnu_ListaOldFile[static_cast<size_t>(i)]->setVisible(true);
    }
    // For example, 5 actions and 3 files delete two; 0 files keep entry 0.
    while (mnu_ListaOldFile.size() > static_cast<size_t>(std::max(count, 1))) {
        // Deleting the action also takes it off the menu.
        delete mnu_ListaOldFile.back();
        mnu_ListaOldFile.pop_back();
    }
    if (count == 0) mnu_ListaOldFile[0]->setVisible(false);
}

void Principale::mnu_LoadFile_Click() {
    if (!AskSaveChanges()) return;
    platform::FileDialogRequest request;
    request.title = "Load text file";
    request.filter = "Text Files (*.txt)|*.txt|All files|*.*";
    request.initialFolder = GetFileFolder(currentDocumentPath_);
    std::string chosen;
    // A cancelled dialog keeps the current document.
    if (!Ui().OpenFileDialog(request, chosen) || chosen.empty()) return;
    OpenDocument(chosen);
}

void Principale::mnu_Salva_Click() {
    SaveDocument(false);
}

void Principale::mnu_SalvaConNome_Click() {
    SaveDocument(true);
    AddRecentFile(currentDocumentPath_);
}

void Principale::mnu_Esci_Click() {
    if (!AskSaveChanges()) return;
    // quitting_ tells closeEvent that the question has already been asked; it is cleared again
    // when the close is refused.
    quitting_ = true;
    if (!close()) quitting_ = false;
}

void Principale::mnu_ListaOldFile_Click(int index) {
    // An index outside the list does nothing.
    if (index < 0 || index >= state_.RecentFiles.count) return;
    if (!AskSaveChanges()) return;
    const std::string path = state_.RecentFiles.Entry(index);
    // A missing file is reported and the current document stays.
    if (!FileExists(path)) {
        Ui().Message("The file: \"" + path + "\" is missing", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    OpenDocument(path);
}

void Principale::mnu_SempreDavanti_Click() {
    // The check mark is set here from the state, also when the menu has already flipped it.
    const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    mnu_SempreDavanti->setChecked(!wasOnTop);
    mnu_Davanti->setTitle(wasOnTop ? "OverTheTop=No" : "OverTheTop=Yes");
    if (wasOnTop) {
        ClearTopMost(this);
    } else {
        SetTopMost(this);
    }
}

Dialog_Cerca* Principale::FindWindow() const {
    return findWindow_;
}

// True only while a find window exists and reports a search in progress.
bool Principale::SearchRunning() const {
    return findWindow_ && findWindow_->IsSearching();
}

void Principale::closeEvent(QCloseEvent* event) {
    // A search that serves events is still on the stack: it has to end first.
    if (SearchRunning()) {
        // The search is asked to break and the close is refused; the user has to close again once
        // it has ended.
        findWindow_->BreakRequested = true;
        quitting_ = false;
        event->ignore();
        return;
    }
    // An end from outside (the session ends) leaves nobody to answer: the document is given up
    // unsaved, as it stands on disk, and the program's own end runs.
    if (!quitting_ && !platform::EndRequested() && !AskSaveChanges()) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void Principale::Unload() {
    // Guarded so that the list is saved and the find window closed only once, however many closes
    // arrive.
    if (unloaded_) return;
    unloaded_ = true;
    // Another instance may have saved its own list meanwhile: its newest entries are kept.
    SaveRecentFiles(platform::ProgramFolder(), state_.RecentFiles);
    // The find window goes with the main window.
    if (findWindow_) findWindow_->close();
}

bool Principale::eventFilter(QObject* watched, QEvent* event) {
    // The edit control claims some keys of the menu commands (Ctrl+U, Ctrl+Y...) for itself;
    // the menu command wins.
    if (watched == text_file && event->type() == QEvent::ShortcutOverride) {
        // The pressed keys as one sequence, to compare with the actions' shortcuts.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : findChildren<QAction*>()) {
            // Returning true keeps the event from the control, so it cannot claim the keys and the
            // action's shortcut fires.
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
        }
    }
    // Every other event goes on as usual.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace pennick
