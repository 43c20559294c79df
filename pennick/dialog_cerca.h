#pragma once
// The find window. In its text mode it finds and replaces in the editor's document and stays
// open beside it; in its file mode (modal) it searches the files of a folder and hands back
// the file chosen in its list.
#include "pennick/find_files.h"
#include "pennick/pennick_state.h"
#include "pennick/search_engine.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace pennick {

class TextFileEdit;

class Dialog_Cerca : public QDialog {
    Q_OBJECT
  public:
    // `editor` is the document searched in text mode; it may be null in file mode.
    Dialog_Cerca(SearchSettings& settings, TextFileEdit* editor, QWidget* parent = nullptr);

    // Sets the window up before it is shown: the texts, the folder and file type of the file
    // search, and the mode (`TestFiles` true for the file search).
    void ImpostaValori(std::string_view MexPerFind, std::string_view MexPerReplace,
                       std::string_view BufFolder, int IndiceExt, bool TestFiles);

    // One search with the mode of the list. Text mode: selects the match in the editor (or says
    // it found nothing) and gives false. File mode: true when file `fileIndex` matches.
    bool SearchEngine(bool fromStart, bool forward, int fileIndex);
    void FindFromTheBox(bool fromStart, bool forward);
    void SetSearchBusy();
    void SetSearchIdle();
    bool IsSearching() const { return busy_; }
    bool IsFileMode() const { return fileMode_; }

    // The folder picker of "Choose Folder" (the folder-only picker unless replaced): true, with
    // the folder, when one was chosen.
    void SetFolderPicker(std::function<bool(std::string& folder)> picker) {
        folderPicker_ = std::move(picker);
    }

    // User actions.
    void Pul_Find_Click();
    void Pul_CercaDopo_Click();
    void Pul_CercaPrima_Click();
    void Pul_Replace_Click();
    void Pul_ReplaceAll_Click();
    void Pul_Scambia_Click();
    void Pul_Break_Click();
    void Pul_Chiudi_Click();
    void Pul_BrowseFolder_Click();
    void List_Files_DblClick();

    // Results of the file search, read after the window closed.
    bool ExitValue = false;
    std::string NuovoFile;

    bool BreakRequested = false;
    SearchZone LastZone;
    std::vector<std::string> CandidateFiles;
    std::vector<std::string> FoundFiles;
    int FoundCount = 0;

    QLabel* Label1 = nullptr;
    QComboBox* Combo_TipoRicerca = nullptr;
    QPushButton* Pul_Find = nullptr;
    QLineEdit* Text_Find = nullptr;
    QFrame* Frame_Replace = nullptr;
    QPushButton* Pul_CercaPrima = nullptr;
    QPushButton* Pul_CercaDopo = nullptr;
    QPushButton* Pul_Scambia = nullptr;
    QPushButton* Pul_Replace = nullptr;
    QLineEdit* Text_Replace = nullptr;
    QPushButton* Pul_ReplaceAll = nullptr;
    QLabel* Label_Perc = nullptr;
    QFrame* Frame_FindFiles = nullptr;
    QPushButton* Pul_BrowseFolder = nullptr;
    QLabel* Label_PathFolder = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo_FileType = nullptr;
    QCheckBox* Check_SubFolder = nullptr;
    QCheckBox* Check_Unicode = nullptr;
    QCheckBox* Check_FindSoloNome = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label_PercAllFiles = nullptr;
    QListWidget* List_Files = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Pul_Break = nullptr;
    QLabel* Label_Info = nullptr;
    QPushButton* Pul_Chiudi = nullptr;

  public slots:
    void done(int result) override;
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void FitToMode();
    void FindFiles();
    void ShowInfo(const std::string& text);
    SearchHooks Hooks(QLabel* progressLabel);

    SearchSettings& settings_;
    TextFileEdit* editor_ = nullptr;
    bool fileMode_ = false;
    bool busy_ = false;
    std::function<bool(std::string&)> folderPicker_;
    // The file search of the last Find, kept for the files after the first.
    std::optional<FileSearcher> fileSearcher_;
};

} // namespace pennick
