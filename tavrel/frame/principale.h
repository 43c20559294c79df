#pragma once
// Tavrel's main window: a tab strip of nine tabs with one frame per tab lying over its client
// area; switching tabs hides eight frames and shows the ninth. The window is the start-up
// object: its load handler runs the program's initialisation, its unload handler ends the
// program. The frames are containers that the editors, tools and plug-in parts fill.
#include "tavrel/frame/startup.h"

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tavrel {

// A control of the main window whose caption or tool tip is a UI text.
struct MainWindowText {
    enum class Kind { Caption, ToolTip, CaptionWithDots };
    const char* name;
    int number;
    Kind kind = Kind::Caption;
};
std::span<const MainWindowText> MainWindowTexts();

// A UI text as a control shows it (its line breaks as new lines).
QString DisplayText(int number);

class Principale : public QMainWindow, public StartupWindow {
    Q_OBJECT
  public:
    explicit Principale(QWidget* parent = nullptr);
    ~Principale() override;

    // ---- events of the design ----
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void TabStrip1_Click();
    void Timer1_Timer();
    void Timer_ChiudiProgramma_Timer();

    // Gives every caption, tool tip and tab caption its UI text.
    void SetMainWindowTexts();
    // Shows the installed versions of the program and of the engine library.
    void LeggeVersioni() override;

    // Selects the tab with this Tag (letter case ignored) as a click would; false when none has it.
    bool SelectTab(std::string_view tag);
    // The Tag of the selected tab.
    std::string CurrentTabTag() const;
    // The frame of a Tag; nullptr for an unknown Tag.
    QWidget* FrameOfTag(std::string_view tag) const;
    // A control of the window by its name; nullptr when there is none.
    QWidget* Control(std::string_view name) const;

    // Puts the content of a tab (the Script, Strings, Reference, Plugins tabs are widgets of
    // their own) into the frame of its Tag, where it fills the frame and follows its size.
    // `setTexts` gives the content its captions: SetMainWindowTexts calls it every time.
    // False for an unknown Tag.
    bool HostTabContent(std::string_view tag, QWidget* content, std::function<void()> setTexts = {});
    // The content hosted in the frame of a Tag; nullptr when none.
    QWidget* TabContent(std::string_view tag) const;

    // True once the unload handler ran: the program is ending.
    bool Unloaded() const { return unloaded_; }
    // An end request from outside (SIGTERM): the window is unloaded as if its user had closed
    // it, once the start-up or the command-line build in progress has returned.
    void RequestEnd();

    // ---- StartupWindow ----
    void ShowMainWindow() override;
    void HideMainWindow() override;
    void UnloadMainWindow() override;
    // May Tavrel end (close, or restart through Kelbrin) now? Asks what the close box asks: every
    // open tool window with unsaved work (as its Quit asks), then a changed script (save, discard
    // or cancel). Nothing is given up yet; the unload that follows does that. The close box and
    // every end or restart that Tavrel makes itself ask this first, before anything of theirs
    // changes; only an end request does not. False keeps Tavrel open, and `why` then says why,
    // for the message of the step that is not taken.
    bool MayEndProgram(ProgramEnd end, std::string& why) override;
    void SetKeepOnTop(bool onTop) override;
    void SetToolPathLabels(const std::vector<std::string>& paths) override;
    void ApplyWindowFont() override;
    void StartBuildTimer() override;
    void ShowStep(std::string_view text) override;
    void SetStepFraction(double fraction) override;
    void CloseSteps() override;

    // ---- the tab strip and the frames ----
    QTabWidget* TabStrip1 = nullptr;
    QFrame* Frame_Script = nullptr;
    QFrame* Frame_Strings = nullptr;
    QFrame* Frame_Reference = nullptr;
    QFrame* Frame_Settings = nullptr;
    QGroupBox* Frame_Plugins = nullptr;
    QFrame* Frame_Tools = nullptr;
    QFrame* Frame_Tools2 = nullptr;
    QFrame* Frame_Tools3 = nullptr;
    QFrame* Frame_Updates = nullptr;

    // Settings tab
    QComboBox* Combo_DirTrle = nullptr;
    QCheckBox* Check_MantieniDavanti = nullptr;
    QLabel* Label_VersioneNow = nullptr;
    QComboBox* Combo_ListLingueTavrel = nullptr;
    std::vector<QLabel*> ToolPathLabels; // Wad Merger, StrPix, Metasequoia, TrViewer, patcher, WMV
    // Updates tab
    QGroupBox* Frame_AutomaticUpdates = nullptr;
    QLabel* Label_VersionTavrelNow = nullptr;
    QLabel* Label_VersioneDllNow = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer_ChiudiProgramma = nullptr;

  signals:
    // The unload handler ran: the program ends.
    void ProgramEnded();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildScriptFrame();
    void BuildSettingsFrame();
    void BuildToolFrames();
    void BuildUpdatesFrame();
    void FillTrleFolderCombo();
    std::vector<QWidget*> Frames() const;
    // Shows each frame where the design and the resize rules put it, cut to the tab strip's page.
    void FitFramesToPage();

    // The place of each frame (in the order of Frames()) by the design and the resize rules.
    std::vector<QRect> frameRects_;

    struct HostedContent {
        QWidget* frame;
        QWidget* content;
        std::function<void()> setTexts;
    };
    std::vector<HostedContent> hosted_;

    bool loaded_ = false;
    bool unloaded_ = false;
    int busy_ = 0;              // Form_Load or Timer1_Timer in progress
    bool endRequested_ = false; // an end request waits for them
    // Counts a load or build in progress; the last one to return runs a waiting end request.
    class BusyScope;
    bool ownsFolderComboHook_ = false; // the folder list is this window's own until the Settings tab takes it
};

} // namespace tavrel
