#pragma once
// The capture window of the object catalogue: it starts the level viewer TrViewer, waits as a
// narrow strip at the bottom left of the screen while the user brings an object into view,
// captures it as a thumbnail and then grows so that the user can fill in the new record. Each
// capture becomes a new record at the end of the state's ObjectTable; the window also steps
// through, searches, removes and sorts the records and deletes thumbnails no record names.
// The database file is saved by the manager window, not here.
#include "platform/process.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tavrel {

class Dialog_AddObject : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog_AddObject(QWidget* parent = nullptr);
    // Ends the level viewer it started when Quit did not (the program ends with the window open).
    ~Dialog_AddObject() override;

    // Starts TrViewer (`NomeTrViewer`) and opens the window on a new record; the opener then
    // shows it modal.
    void ImpostaValori(const std::string& NomeTrViewer, const std::string& DirImages);

    // User actions.
    void Pul_Cattura_Click();
    void Pul_NewOggetto_Click();
    void Pul_OggettoPrima_Click();
    void Pul_OggettoDopo_Click();
    void Label_NumeroOggetto_DblClick();
    void Pul_Find_Click();
    void Pul_FindPrima_Click();
    void Pul_FindDopo_Click();
    void Pul_EliminaOggetto_Click();
    void Pul_RemoveImmaginiNonUsate_Click();
    void Pul_Ordina_Click();
    void Pul_Ok_Click();

    // Window state.
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    std::string ImageFolder;
    int32_t CurrentIndex = -1;
    std::string CurrentImageName;
    std::string SearchText;
    std::unique_ptr<platform::ChildProcess> ViewerProcess;

    bool Expanded() const { return expanded_; }

    QPushButton* Pul_Cattura = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* Text_NomeOggetto = nullptr;
    QLineEdit* Text_FileTr4 = nullptr;
    QComboBox* Combo_TipoOggetto = nullptr;
    QLineEdit* Text_LevelName = nullptr;
    QPlainTextEdit* Text_Note = nullptr;
    QPushButton* Pul_NewOggetto = nullptr;
    QLabel* Label_NumeroOggetto = nullptr;
    QPushButton* Pul_OggettoPrima = nullptr;
    QPushButton* Pul_OggettoDopo = nullptr;
    QPushButton* Pul_Find = nullptr;
    QPushButton* Pul_FindPrima = nullptr;
    QPushButton* Pul_FindDopo = nullptr;
    QPushButton* Pul_EliminaOggetto = nullptr;
    QPushButton* Pul_RemoveImmaginiNonUsate = nullptr;
    QPushButton* Pul_Ordina = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label_Info = nullptr;
    QPushButton* Pul_Ok = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // the close box, Alt+F4 and Escape: Quit

  private:
    void BuildControls();
    bool StoreCurrentRecord();
    void ShowRecord();
    // Shows the first record from `from` in steps of `step` (1 or -1) that holds SearchText.
    void FindRecordText(int32_t from, int step);
    void SortByObjectName();
    void SetCaptureLayout(bool expanded);
    void ShowPicture(const std::string& path);
    void CloseWindow();

    bool expanded_ = false;
};

} // namespace tavrel
