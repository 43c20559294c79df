#pragma once
// The Script tab's editor: the edit box Text_Script with the info box, the syntax hint label,
// search and replace, the markbook buttons and the Save, Undo and Reload buttons. The main
// window puts it into its script frame. All editing logic lives in ScriptEditorModel; this
// widget maps the box's keys, edits and caret moves onto it and shows what it changes.
#include "tavrel/editors/script_editor_model.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tavrel {

// The edit box: hands its keys and clicks to the tab before its own handling.
class ScriptTextBox : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit ScriptTextBox(QWidget* parent = nullptr);
    // Decides whether the box's own handling of a key follows; set by the tab.
    std::function<bool(QKeyEvent*)> KeyDown;
    std::function<void(bool ctrlHeld)> Click;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class ScriptTab : public QWidget, private ScriptEditorView {
    Q_OBJECT
  public:
    explicit ScriptTab(QWidget* parent = nullptr);
    ~ScriptTab() override;

    ScriptEditorModel& Model() { return model_; }

    // Captions and tool tips from the UI texts (again after a change of UI language).
    void SetTexts();

    // Set by the script-file side of the tab: the Save button and the reload of the program
    // (true when the start completed; one that stopped short left the editor as it was).
    std::function<void()> SaveEditorFile;
    std::function<bool()> ReloadProgram;

    // Controls (their names are also their object names).
    ScriptTextBox* Text_Script = nullptr;
    QPushButton* Pul_OnlyTab = nullptr;
    QWidget* Frame_ComandiScript = nullptr;
    QPlainTextEdit* Text_Info_Script = nullptr;
    QLabel* Label_InfoToolTip = nullptr;
    QLineEdit* Text_SearchScript = nullptr;
    QPushButton* Pul_SearchScript = nullptr;
    QPushButton* Pul_SearchScriptPrevious = nullptr;
    QPushButton* Pul_SearchScriptNext = nullptr;
    QLineEdit* Text_Replace = nullptr;
    QPushButton* Pul_Replace = nullptr;
    QCheckBox* Check_All = nullptr;
    QLabel* Label_MarkBook = nullptr;
    QToolButton* Pul_Mark_metti = nullptr;
    QToolButton* Pul_Mark_Dopo = nullptr;
    QToolButton* Pul_Mark_Cancella = nullptr;
    QPushButton* Pul_SaveScript = nullptr;
    QPushButton* Pul_Undo = nullptr;
    QPushButton* Pul_Reload = nullptr;
    // Room at the end of the button row for the commands that other parts add (Build ...).
    QHBoxLayout* CommandRow = nullptr;

    // Handlers, one per user action.
    void Pul_SearchScript_Click();
    void Pul_SearchScriptNext_Click();
    void Pul_SearchScriptPrevious_Click();
    void Pul_Replace_Click();
    void Pul_Mark_metti_Click();
    void Pul_Mark_Dopo_Click();
    void Pul_Mark_Cancella_Click();
    void Pul_Undo_Click();
    void Pul_SaveScript_Click();
    void Pul_Reload_Click();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Text_Script_KeyDown(QKeyEvent* event);
    void Text_Script_Click(bool ctrlHeld);
    void Text_Script_Change();
    void Text_Script_SelChange();
    void OnContentsChange(int position, int removed, int added);
    void TakeSearchBoxes();
    void ApplyColours(int32_t first, int32_t last);

    // ScriptEditorView
    void TextReplaced(int32_t start, std::string_view removed, std::string_view inserted,
                      EditOrigin origin) override;
    void LinesRecoloured(int32_t first, int32_t last) override;
    void SelectionMoved() override;
    void InfoChanged() override;
    void FocusTo(EditorFocus target) override;

    ScriptEditorModel model_;
    int syncing_ = 0;         // the widget is being changed from the model
    bool inQtEdit_ = false;   // inside the document's own change notification
    int32_t dirtyFirst_ = -1; // lines to recolour once the document's edit is over
    int32_t dirtyLast_ = -1;
    int32_t fixStart_ = -1; // editor range whose characters the editor had to replace
    int32_t fixLength_ = 0;
};

} // namespace tavrel
