// The commands of the Edit, Filter, Find and Tools menus of the main window.
#include "pennick/compare.h"
#include "pennick/dialog_cerca.h"
#include "pennick/dialog_progress.h"
#include "pennick/principale.h"
#include "pennick/text_file_edit.h"
#include "platform/program_folder.h"
#include "shared/path_text.h"
#include "shared/widgets/controls.h"

#include <QAction>
#include <QFont>

namespace pennick {

// Every menu command below goes through here, so the editor gets the keyboard focus back after the
// menu or the toolbar took it, and typing goes on in the document.
void Principale::RunOnEditor(const std::function<void(EditorText&)>& command) {
    command(*text_file);
    text_file->setFocus();
}

void Principale::mnu_Copia_Click() {
    RunOnEditor(CopySelection);
}
void Principale::mnu_AggiungiAppunti_Click() {
    RunOnEditor(AddSelectionToClipboard);
}
void Principale::mnu_Taglia_Click() {
    RunOnEditor(CutSelection);
}
void Principale::mnu_TagliaRiga_Click() {
    RunOnEditor(CutCurrentLine);
}
void Principale::mnu_Incolla_Click() {
    RunOnEditor(PasteClipboard);
}
void Principale::mnu_Tab_Add_Click() {
    RunOnEditor(AddTabulation);
}
void Principale::mnu_TabMeno_Click() {
    RunOnEditor(ReduceTabulation);
}
void Principale::mnu_SelezionaTutto_Click() {
    RunOnEditor(SelectAllText);
}
void Principale::mnu_TogliReturn_Click() {
    RunOnEditor(ToggleReturnsToMarks);
}
void Principale::mnu_MettiReturn_Click() {
    RunOnEditor(RestoreReturnsFromMarks);
}
void Principale::mnu_ReplaceSelezione_Click() {
    RunOnEditor(ReplaceInSelection);
}

// Nothing is printed when PreparePrint returns false or no print sink is set; the font keeps the
// editor's family but is always 10 points, whatever size the editor shows.
void Principale::mnu_Stampa_Click() {
    std::string text;
    if (PreparePrint(*text_file, text) && printSink_) printSink_(text, QFont(text_file->font().family(), 10));
}

// Undo and redo go through the program's own ring in state_.Undo, because the edit control's
// built-in undo is turned off.
void Principale::mnu_Undo_Click() {
    RunOnEditor([this](EditorText& editor) { state_.Undo.Undo(editor); });
}

void Principale::mnu_Redo_Click() {
    RunOnEditor([this](EditorText& editor) { state_.Undo.Redo(editor); });
}

void Principale::mnu_AddSegnalibro_Click() {
    RunOnEditor([this](EditorText& editor) { PlaceMarkbook(editor, markbooks_); });
}

void Principale::mnu_ClearMarkBooks_Click() {
    RunOnEditor([this](EditorText& editor) { ClearMarkbooks(editor, markbooks_); });
}

void Principale::Menu_CercaSegnalibro_Click() {
    RunOnEditor([this](EditorText& editor) { GoToNextMarkbook(editor, markbooks_); });
}

// The progress window lives on the stack for the whole comparison, and the lambda captures it by
// reference, so the pointer passed in stays valid until CompareDocuments returns; the other file
// is whatever CompareDocumentPath holds at that moment.
void Principale::mnu_TrovaDifferenze_Click() {
    Dialog_Progress progress(this);
    RunOnEditor(
        [&](EditorText& editor) { CompareDocuments(editor, markbooks_, CompareDocumentPath, &progress); });
}

void Principale::mnu_EstraiColonna_Click() {
    RunOnEditor(
        [this](EditorText& editor) { ExtractColumn(editor, columnMemory_, platform::ProgramFolder()); });
}

void Principale::mnu_AggiungiColMemoria_Click() {
    RunOnEditor([this](EditorText& editor) { AddColumnFromMemory(editor, columnMemory_); });
}

void Principale::mnu_AggiungiColAppunti_Click() {
    RunOnEditor([this](EditorText& editor) { AddColumnFromClipboard(editor, columnMemory_); });
}

// Does nothing while a search is running. A selection becomes the text to find: it is trimmed of
// blanks and reselected from the same start at the trimmed length, so "abc  " (5 characters)
// becomes a 3-character selection.
void Principale::mnu_Cerca_Click() {
    if (SearchRunning()) return;
    std::string find = state_.Search.LastFindText;
    if (text_file->SelLength() > 0) {
        find = TrimBlanks(text_file->SelText());
        text_file->SetSelection(text_file->SelStart(), static_cast<long>(find.size()));
    }
    // A single find window is reused. WA_DeleteOnClose destroys it when it is closed, and the
    // QPointer then reads null, so the next call builds a new one.
    if (!findWindow_) {
        findWindow_ = new Dialog_Cerca(state_.Search, text_file, this);
        findWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // No folder, file type 0 and false: the window searches the document only, unlike the file
    // mode that mnu_FindFiles_Click asks for with true.
    findWindow_->ImpostaValori(find, state_.Search.LastReplaceText, "", 0, false);
    findWindow_->show();
    SetTopMost(findWindow_);
}

// A modeless find window still open is closed first, because the file search runs as a modal
// dialog on the stack.
void Principale::mnu_FindFiles_Click() {
    if (SearchRunning()) return;
    if (findWindow_) findWindow_->close();
    // The modal window must not hide behind a main window kept on top.
    const bool onTop = mnu_SempreDavanti->isChecked();
    if (onTop) ClearTopMost(this);
    Dialog_Cerca dialog(state_.Search, text_file, this);
    dialog.ImpostaValori(state_.Search.LastFindText, state_.Search.LastReplaceText,
                         state_.Search.LastSearchFolder, state_.Search.LastFileTypeIndex, true);
    // The setup hook runs after the values are in and before exec, so it can fill in or drive the
    // dialog.
    if (findFilesSetup_) findFilesSetup_(dialog);
    dialog.exec();
    if (onTop) SetTopMost(this);
    // The chosen file opens only when the dialog ended with a file and the user did not cancel the
    // question about unsaved changes.
    if (dialog.ExitValue && AskSaveChanges()) OpenDocument(dialog.NuovoFile);
}

} // namespace pennick
