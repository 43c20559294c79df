#pragma once
// Pennick's main window: one text document in the edit control `text_file`, the menus of its
// commands, the recent files and the find window.
#include "pennick/editing_commands.h"
#include "pennick/markbooks.h"
#include "pennick/pennick_state.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;

namespace pennick {

class Dialog_Cerca;
class TextFileEdit;

class Principale : public QMainWindow {
    Q_OBJECT
  public:
    // Starts with the document that the command-line text names, or a new one.
    explicit Principale(std::string_view commandLine = {}, QWidget* parent = nullptr);
    ~Principale() override;

    // The document.
    bool AskSaveChanges();
    // False when nothing was saved (dialog cancelled, or the file could not be written).
    bool SaveDocument(bool saveAs);
    void ShowDocumentCaption();
    // Opens a file as the new document; false, with a message, when it cannot be read.
    bool OpenDocument(const std::string& path);
    void AddRecentFile(const std::string& path);
    void BuildRecentFileMenu();

    // File menu.
    void mnu_LoadFile_Click();
    void mnu_Salva_Click();
    void mnu_SalvaConNome_Click();
    void mnu_Esci_Click();
    void mnu_ListaOldFile_Click(int index);
    // Edit menu.
    void mnu_Copia_Click();
    void mnu_AggiungiAppunti_Click();
    void mnu_Taglia_Click();
    void mnu_TagliaRiga_Click();
    void mnu_Incolla_Click();
    void mnu_Tab_Add_Click();
    void mnu_TabMeno_Click();
    void mnu_Stampa_Click();
    void mnu_SelezionaTutto_Click();
    void mnu_Undo_Click();
    void mnu_Redo_Click();
    // Filter menu.
    void mnu_TogliReturn_Click();
    void mnu_MettiReturn_Click();
    // Find menu.
    void mnu_Cerca_Click();
    void mnu_ReplaceSelezione_Click();
    void mnu_FindFiles_Click();
    void mnu_AddSegnalibro_Click();
    void mnu_ClearMarkBooks_Click();
    void mnu_TrovaDifferenze_Click();
    void Menu_CercaSegnalibro_Click();
    // Tools menu.
    void mnu_EstraiColonna_Click();
    void mnu_AggiungiColMemoria_Click();
    void mnu_AggiungiColAppunti_Click();
    // The always-on-top switch.
    void mnu_SempreDavanti_Click();

    const std::string& CurrentDocumentPath() const { return currentDocumentPath_; }
    bool DocumentChanged() const { return documentChanged_; }
    PennickState& State() { return state_; }
    MarkbookList& Markbooks() { return markbooks_; }
    const ColumnMemory& Columns() const { return columnMemory_; }
    std::string CompareDocumentPath;
    // The find window while it is open.
    Dialog_Cerca* FindWindow() const;

    // Where "Print selected text" sends its text and font (the default printer unless
    // replaced).
    void SetPrintSink(std::function<void(const std::string& text, const QFont& font)> sink) {
        printSink_ = std::move(sink);
    }
    // Set up each file-mode find window before it is shown (tests drive it from here).
    void SetFindFilesSetup(std::function<void(Dialog_Cerca&)> setup) { findFilesSetup_ = std::move(setup); }

    TextFileEdit* text_file = nullptr;
    QMenu* mnu_File = nullptr;
    QAction* mnu_LoadFile = nullptr;
    QAction* mnu_Salva = nullptr;
    QAction* mnu_SalvaConNome = nullptr;
    QAction* mnu_Esci = nullptr;
    QAction* mnu_Sbarra = nullptr;
    std::vector<QAction*> mnu_ListaOldFile;
    QMenu* mnu_Edit = nullptr;
    QAction* mnu_Copia = nullptr;
    QAction* mnu_AggiungiAppunti = nullptr;
    QAction* mnu_Taglia = nullptr;
    QAction* mnu_TagliaRiga = nullptr;
    QAction* mnu_Incolla = nullptr;
    QMenu* mnu_Tab = nullptr;
    QAction* mnu_Tab_Add = nullptr;
    QAction* mnu_TabMeno = nullptr;
    QAction* mnu_Stampa = nullptr;
    QAction* mnu_SelezionaTutto = nullptr;
    QAction* mnu_Undo = nullptr;
    QAction* mnu_Redo = nullptr;
    QMenu* mnu_Filtri = nullptr;
    QAction* mnu_TogliReturn = nullptr;
    QAction* mnu_MettiReturn = nullptr;
    QMenu* mnu_Trova = nullptr;
    QAction* mnu_Cerca = nullptr;
    QAction* mnu_ReplaceSelezione = nullptr;
    QAction* mnu_FindFiles = nullptr;
    QAction* mnu_AddSegnalibro = nullptr;
    QAction* mnu_ClearMarkBooks = nullptr;
    QAction* mnu_TrovaDifferenze = nullptr;
    QAction* Menu_CercaSegnalibro = nullptr;
    QMenu* mnu_Prospetti = nullptr;
    QAction* mnu_EstraiColonna = nullptr;
    QAction* mnu_AggiungiColMemoria = nullptr;
    QAction* mnu_AggiungiColAppunti = nullptr;
    QMenu* mnu_Davanti = nullptr;
    QAction* mnu_SempreDavanti = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenus();
    QAction* AddCommand(QMenu* menu, const char* name, const char* caption, void (Principale::*handler)(),
                        const QKeySequence& shortcut = {});
    void StartUp(std::string_view commandLine);
    // Puts the bytes of a file just read into the editor and keeps them for a save that comes
    // before any edit.
    void TakeLoadedText(const std::string& bytes);
    // A file with NUL bytes or mixed line ends does not keep all its bytes once edited: the user
    // is told when it opens.
    void WarnAboutOpenedFile(const std::string& path, const std::string& bytes);
    void OnTextChanged();
    // Runs a command on the editor, then gives the focus back to it.
    void RunOnEditor(const std::function<void(EditorText&)>& command);
    bool SearchRunning() const;
    void Unload();

    PennickState state_;
    std::string currentDocumentPath_;
    bool documentChanged_ = false;
    // The bytes as the file held them, while the document has not been edited since: the
    // editor's own text has every line end as CR LF and the characters it can show, so only
    // these give the file back byte for byte.
    std::string loadedBytes_;
    bool unedited_ = false;
    // How the lines of the loaded file end; an edited document is saved with them.
    LineEnds lineEnds_ = LineEnds::None;
    MarkbookList markbooks_;
    ColumnMemory columnMemory_;
    QPointer<Dialog_Cerca> findWindow_;
    bool quitting_ = false;
    bool unloaded_ = false;
    std::function<void(const std::string&, const QFont&)> printSink_;
    std::function<void(Dialog_Cerca&)> findFilesSetup_;
};

} // namespace pennick
