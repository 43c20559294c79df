#pragma once
// The Object Images Manager: browses, searches and edits the object-image catalogue (the
// state's ObjectTable), one found record at a time, exports the found records as an HTML page
// and saves the database when it closes. The opener calls ImpostaValori and shows the window
// modal only when that returns true; each opening is a new window and reloads the table.
#include "tavrel/tools/level/object_database.h"

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Dialog_MostraOggetti : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_MostraOggetti(QWidget* parent = nullptr);

    bool ImpostaValori();
    // Runs the window modal until Save and Quit or Cancel closes it, also across the capture
    // window, for which it steps aside.
    int exec() override;

    // User actions.
    void Pul_Primo_Click();
    void Pul_CercaPrimo_Click();
    void Pul_CercaDopo_Click();
    void Pul_Ultimo_Click();
    void Pul_Goto_Click();
    void Pul_FindObjects_Click();
    void Pul_TrovaTutti_Click();
    void Pul_AzzeraParametri_Click();
    void Pul_Aggiorna_Click();
    void Pul_DeleteRecord_Click();
    void Pul_NomeImage_Click();
    void Pul_SfogliaDatabase_Click();
    void Pul_AddNewObjects_Click();
    void Pul_CreaHtmlTable_Click();
    void Pul_QuitAndSave_Click();
    void Pul_Cancel_Click();
    void Image1_DblClick();

    // Window state.
    bool Modified = false;
    std::vector<int32_t> FoundList; // absolute indices of the found records, in table order
    int32_t FoundCount = 0;
    int32_t FoundPosition = 0;
    ObjectSearch Search;

    std::string DatabasePath() const;
    std::string ImageFolder() const { return ObjectImageFolder(DatabasePath()); }
    bool PictureEnlarged() const;

    QLabel* Label_PathDatabase = nullptr;
    QPushButton* Pul_SfogliaDatabase = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label_NameImage = nullptr;
    QPushButton* Pul_NomeImage = nullptr;
    QLineEdit* Text_LevelFile = nullptr;
    QLineEdit* Text_LevelName = nullptr;
    QComboBox* Combo_OggettoTipo = nullptr;
    QLineEdit* Text_ObjectName = nullptr;
    QPlainTextEdit* Text_Descrizione = nullptr;
    QPushButton* Pul_Aggiorna = nullptr;
    QPushButton* Pul_DeleteRecord = nullptr;
    QLabel* Label_TrovatoNow = nullptr;
    QPushButton* Pul_Primo = nullptr;
    QPushButton* Pul_CercaPrimo = nullptr;
    QPushButton* Pul_CercaDopo = nullptr;
    QPushButton* Pul_Ultimo = nullptr;
    QPushButton* Pul_Goto = nullptr;
    QGroupBox* Frame_Cerca = nullptr;
    QLineEdit* Text_CercaLevelName = nullptr;
    QLineEdit* Text_CercaLevelFile = nullptr;
    QLineEdit* Text_CercaObjectName = nullptr;
    QComboBox* Combo_CercaObjectType = nullptr;
    QLineEdit* Text_CercaDescrizione = nullptr;
    QPushButton* Pul_FindObjects = nullptr;
    QPushButton* Pul_TrovaTutti = nullptr;
    QPushButton* Pul_AzzeraParametri = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Pul_QuitAndSave = nullptr;
    QPushButton* Pul_AddNewObjects = nullptr;
    QPushButton* Pul_CreaHtmlTable = nullptr;
    QPushButton* Pul_Cancel = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // Escape: the window has no close box, and Cancel asks first

  private:
    void BuildControls();
    void ApplyCaptions();
    void FillTypeCombos();
    void PlacePicture(bool enlarged);
    void ShowAllObjects();
    void ShowCurrentObject();
    bool SaveOpenDatabase();
    QLabel* AddLabel(int number, const char* name, const char* caption);

    bool steppedAside_ = false;
};

} // namespace tavrel
