#pragma once
// The version chooser: lists the snapshots of the program's Versions folder with their engine
// library and program versions, shows the history of the chosen one and hands the chosen folder
// back to its opener, which then has Kelbrin restore it.
//
// The opener calls ImpostaValori, shows the window modal and reads ExitValue and PathVersion.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tavrel {

class Dialog_ScegliVersione : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_ScegliVersione(QWidget* parent = nullptr);

    // True after a valid choice; PathVersion is then the full path of the chosen snapshot.
    bool ExitValue = false;
    std::string PathVersion;
    // The snapshot folders as listed, by index (the item data of the list's lines).
    std::vector<std::string> VersionFolderList;

    // Makes the Versions folder and the base snapshot when missing, and fills the list.
    void ImpostaValori();

    // User actions.
    bool SelectVersion(int row); // selects a line (-1: none) and runs List_Versioni_Click
    void List_Versioni_Click();
    void Pul_CambiaVersione_Click();
    void Pul_Cancel_Click();

    QLabel* Label1 = nullptr;
    QListWidget* List_Versioni = nullptr;
    QPlainTextEdit* Text_History = nullptr;
    QPushButton* Pul_CambiaVersione = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The folder of the selected line; "" with no selection.
    std::string SelectedFolder() const;
};

// Shows the chooser modal over `parent`; true with the chosen snapshot folder, false after
// Cancel (the Settings tab's ChooseVersion).
bool ChooseVersionFolder(QWidget* parent, std::string& snapshotFolder);

} // namespace tavrel
