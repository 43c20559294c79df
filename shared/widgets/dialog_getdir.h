#pragma once
// The folder-and-file picker: a small modal window that walks a drive list and a folder list
// to a folder, or to a file in a folder, and can create a new folder on the way.
//
// The opener creates it, calls ImpostaValori, may set its caption, shows it modal (exec) and
// then reads ExitValue and PathDir.
//
// The drives are the root "/" and the drive letters of the wine prefix ("c:" ...). A folder
// reached from "/" is written the Linux way ("/home/me/trle"), one on a drive letter the
// Windows way ("C:\TRLE"); the root of a drive comes back as "C:".
#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class Dialog_GetDir : public QDialog {
    Q_OBJECT
  public:
    // Kelbrin's full form (file mode, new folder); the folder-only forms that Pennick (no new
    // folder, Esc cancels) and Sorvane (with new folder) carry.
    enum class Variant { Kelbrin, Pennick, Sorvane };

    explicit Dialog_GetDir(Variant variant = Variant::Kelbrin, QWidget* parent = nullptr);

    // True after OK; False after Cancel, the close box or the set-up.
    bool ExitValue = false;
    // The chosen folder or file after OK; "" after Cancel.
    std::string PathDir;

    // Start folder ("" for the current folder), file mode, file mask ("*.exe", "*").
    void ImpostaValori(std::string_view Percorso, bool TestFile, std::string_view Maschera);
    // The folder-only set-up.
    void ImpostaValori(std::string_view Percorso);

    void RefreshFileList();
    static std::string CollapseBackslashes(std::string_view path);

    // Dir1's path: the folder open in the folder list.
    const std::string& DirPath() const { return dirPath_; }
    // The drives offered: "/" first, then the letters of the wine prefix that exist ("c:").
    static std::vector<std::string> ListDrives();

    // User actions.
    bool ChooseDrive(int index);            // a choice in Drive1
    bool OpenFolder(std::string_view path); // a double-click on a folder of Dir1
    bool ChooseFile(int index);             // a click on an entry of List_Files
    void Drive1_Change();
    void Dir1_Change();
    void Dir1_DblClick(QTreeWidgetItem* item);
    void List_Files_Click();
    void List_Files_DblClick();
    void Pul_NuovaCartella_Click();
    void Pul_Ok_Click();
    void Pul_Cancel_Click();

    QComboBox* Drive1 = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* Dir1 = nullptr;
    QLabel* Label_File = nullptr;
    QListWidget* List_Files = nullptr;
    QLineEdit* Text_Path = nullptr;
    QLineEdit* Text_PathDir = nullptr;
    QPushButton* Pul_NuovaCartella = nullptr;
    QPushButton* Pul_Ok = nullptr;     // "OKButton" in the folder-only forms
    QPushButton* Pul_Cancel = nullptr; // "CancelButton" in the folder-only forms

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void ApplyLayout();
    // Shows `path` (already resolved) in Dir1 and selects its drive in Drive1; no events.
    void ShowFolder(const std::string& path);
    void ScrollToOpenFolder();
    bool SelectDriveOf(const std::string& path);

    Variant variant_;
    bool testFile_ = false;
    std::string mask_ = "*";
    std::string dirPath_;
    std::string driveRoot_;
};
