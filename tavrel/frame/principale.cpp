#include "tavrel/frame/principale.h"

#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/formats/version_snapshots.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/dialog_progresso.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/old_updates.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/unsaved_work.h"

#include "shared/widgets/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {

constexpr int Px(int twips) {
    return TwipsToPixels(twips);
}
constexpr int Twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// What the window's border and title take beyond its client area, so that the layout rules
// work on the window's outer size.
constexpr int kBorderWidth = 8;
constexpr int kBorderHeight = 30;

struct TabDesign {
    const char* caption;
    std::string_view tag;
    const char* toolTip;
};

constexpr TabDesign kTabs[] = {
    {"Script", "SCRIPT_TAG", "Edit and compile script.txt file"},
    {"Strings", "STRINGS_TAG", "Edit strings used by script filles: english.txt, german.txt ..."},
    {"Reference", "REFERENCE_TAG", "Show reference list for sounds, objects and more ..."},
    {"Settings", "SETTINGS_TAG", "Edit settings of Tavrel program"},
    {"Plugins", "PLUGIN_TAG", "Setttings for Zarnak plugins"},
    {"Tools", "TOOLS_TAG", "Some utilities for level builders"},
    {"Tools2", "TOOLS2_TAG", "Other tools"},
    {"Tools3", "TOOLS3_TAG", nullptr},
    {"Updates", "UPDATES_TAG", "Check and download for new updates"},
};

QFrame* MakeFrame(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setGeometry(Px(left), Px(top), Px(width), Px(height));
    return frame;
}

int NonNegative(int value) {
    return std::max(0, value);
}

} // namespace

Principale::Principale(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Principale");
    setWindowTitle(QStringLiteral(" Tavrel 1.5"));
    BuildControls();
    resize(Px(16620) - kBorderWidth, Px(8115) - kBorderHeight);
}

Principale::~Principale() {
    if (ownsFolderComboHook_) State().Hooks.FillTrleFolderCombo = nullptr;
}

void Principale::BuildControls() {
    auto* central = new QWidget(this);
    central->setObjectName("Central");
    setCentralWidget(central);

    TabStrip1 = new QTabWidget(central);
    TabStrip1->setObjectName("TabStrip1");
    TabStrip1->setGeometry(Px(60), Px(135), Px(16395), Px(7530));
    for (const TabDesign& tab : kTabs) {
        const int i = TabStrip1->addTab(new QWidget, QString::fromLatin1(tab.caption));
        TabStrip1->tabBar()->setTabData(
            i, QString::fromLatin1(tab.tag.data(), static_cast<int>(tab.tag.size())));
        if (tab.toolTip) TabStrip1->setTabToolTip(i, QString::fromLatin1(tab.toolTip));
    }

    Frame_Script = MakeFrame(central, "Frame_Script", 180, 480, 16020, 7035);
    Frame_Strings = MakeFrame(central, "Frame_Strings", 120, 540, 14685, 6135);
    Frame_Reference = MakeFrame(central, "Frame_Reference", 225, 495, 13125, 7380);
    Frame_Settings = MakeFrame(central, "Frame_Settings", 150, 480, 14625, 7155);
    Frame_Plugins = new QGroupBox(QStringLiteral("Plugins"), central);
    Frame_Plugins->setObjectName("Frame_Plugins");
    Frame_Plugins->setGeometry(Px(240), Px(600), Px(14655), Px(7035));
    Frame_Tools = MakeFrame(central, "Frame_Tools", 180, 570, 9930, 7080);
    Frame_Tools2 = MakeFrame(central, "Frame_Tools2", 240, 540, 10410, 6855);
    Frame_Tools3 = MakeFrame(central, "Frame_Tools3", 240, 480, 10455, 6975);
    Frame_Updates = MakeFrame(central, "Frame_Updates", 180, 540, 16050, 6990);

    for (QWidget* frame : Frames()) frameRects_.push_back(frame->geometry());
    // The page moves and changes its size whenever the tab strip lays itself out, which a hidden
    // window does only once it is shown.
    TabStrip1->widget(0)->parentWidget()->installEventFilter(this);

    BuildScriptFrame();
    BuildSettingsFrame();
    BuildToolFrames();
    BuildUpdatesFrame();

    // The frames lie over the tab strip's client area; only the Script tab's shows at first.
    for (QWidget* frame : Frames()) {
        frame->raise();
        frame->setVisible(frame == Frame_Script);
    }
    connect(TabStrip1, &QTabWidget::currentChanged, this, [this] { TabStrip1_Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer_ChiudiProgramma = new QTimer(Frame_Settings);
    Timer_ChiudiProgramma->setObjectName("Timer_ChiudiProgramma");
    Timer_ChiudiProgramma->setInterval(100);
    connect(Timer_ChiudiProgramma, &QTimer::timeout, this, [this] { Timer_ChiudiProgramma_Timer(); });
}

std::vector<QWidget*> Principale::Frames() const {
    return {Frame_Script, Frame_Strings, Frame_Reference, Frame_Settings, Frame_Plugins,
            Frame_Tools,  Frame_Tools2,  Frame_Tools3,    Frame_Updates};
}

QWidget* Principale::FrameOfTag(std::string_view tag) const {
    const std::vector<QWidget*> frames = Frames();
    for (size_t i = 0; i < frames.size(); ++i)
        if (platform::EqualsNoCase(kTabs[i].tag, tag)) return frames[i];
    return nullptr;
}

QWidget* Principale::Control(std::string_view name) const {
    return findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
}

bool Principale::HostTabContent(std::string_view tag, QWidget* content, std::function<void()> setTexts) {
    QWidget* frame = FrameOfTag(tag);
    if (!frame || !content) return false;
    auto* layout = qobject_cast<QBoxLayout*>(frame->layout());
    if (!layout) {
        layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // The content takes the room that a spacer kept for it, above whatever the frame holds of
    // its own (the Script tab's program buttons).
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
    layout->insertWidget(0, content, 1);
    content->show();
    std::erase_if(hosted_, [frame](const HostedContent& h) { return h.frame == frame; });
    hosted_.push_back({frame, content, std::move(setTexts)});
    return true;
}

QWidget* Principale::TabContent(std::string_view tag) const {
    QWidget* frame = FrameOfTag(tag);
    for (const HostedContent& h : hosted_)
        if (h.frame == frame) return h.content;
    return nullptr;
}

std::string Principale::CurrentTabTag() const {
    const int i = TabStrip1->currentIndex();
    return i < 0 ? std::string() : TabStrip1->tabBar()->tabData(i).toString().toStdString();
}

bool Principale::SelectTab(std::string_view tag) {
    for (int i = 0; i < TabStrip1->count(); ++i) {
        if (!platform::EqualsNoCase(TabStrip1->tabBar()->tabData(i).toString().toStdString(), tag)) continue;
        if (TabStrip1->currentIndex() == i)
            TabStrip1_Click();
        else
            TabStrip1->setCurrentIndex(i); // runs TabStrip1_Click
        return true;
    }
    return false;
}

// ---- load and unload ----

class Principale::BusyScope {
  public:
    explicit BusyScope(Principale& window) : window_(window) { ++window_.busy_; }
    ~BusyScope() {
        if (--window_.busy_ == 0 && window_.endRequested_) window_.UnloadMainWindow();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Principale& window_;
};

void Principale::RequestEnd() {
    if (busy_ > 0) {
        endRequested_ = true;
        return;
    }
    UnloadMainWindow();
}

void Principale::Form_Load() {
    BusyScope busy(*this);
    TavrelState& state = State();
    loaded_ = true;
    if (!state.InitialisationDone) SettleMessageBoxSwitch(); // before anything could ask
    if (!state.Hooks.FillTrleFolderCombo) {
        state.Hooks.FillTrleFolderCombo = [this] { FillTrleFolderCombo(); };
        ownsFolderComboHook_ = true;
    }
    LoadOldUpdates();
    Frame_AutomaticUpdates->setFixedHeight(Px(3195));
    state.ProgramTempFolder = JoinPath(platform::ProgramFolder(), "Temp_Files");
    if (!FolderExists(state.ProgramTempFolder)) MakeFolder(state.ProgramTempFolder);

    state.Options.BuildMode = false;
    if (!state.InitialisationDone) {
        state.Options.BuildMode = IsBuildCommandLine(state.CommandLine);
        HideMainWindow();
        if (InitialiseProgram(*this) == InitialiseResult::Ended) return;
        if (state.Hooks.ResetScriptUndo)
            state.Hooks.ResetScriptUndo();
        else
            WriteProgramLog("Nothing to do for: script undo");
    }
    SetMainWindowTexts();

    const std::vector<std::string> plugins =
        state.Hooks.PluginNames ? state.Hooks.PluginNames() : std::vector<std::string>{};
    const std::string logo = JoinPath(platform::ProgramFolder(), "def_plugin_logo.jpg");
    if (plugins.empty() && FileExists(logo) && state.Hooks.ShowDefaultPluginLogo)
        state.Hooks.ShowDefaultPluginLogo(logo);
}

void Principale::Form_Unload() {
    if (!loaded_) return; // never loaded: nothing of the program's to save
    SaveOldUpdates();
    TerminateProgram();
    // The user gave the tool windows' work up when asked (or an end request ended the program).
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) {
            if (auto* work = dynamic_cast<UnsavedWork*>(window)) work->DropUnsavedWork();
            window->close();
        }
    CloseProgress();
}

void Principale::UnloadMainWindow() {
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    Timer_ChiudiProgramma->stop();
    Form_Unload();
    hide();
    emit ProgramEnded();
}

bool Principale::MayEndProgram(ProgramEnd end, std::string& why) {
    why.clear();
    if (unloaded_) return true;
    // Unsaved work in an open tool window is lost only when its window agrees, and a changed
    // script only when its editor saved it or the user gave it up; one refusal keeps the program
    // open, and every window keeps its work.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* work = dynamic_cast<UnsavedWork*>(window);
        if (window != this && window->isVisible() && work && !work->MayLoseUnsavedWork()) {
            why = "the window \"" + TrimBlanks(platform::FromQString(window->windowTitle())) +
                  "\" keeps its unsaved work";
            return false;
        }
    }
    const auto& mayLoseScriptEdits = State().Hooks.MayLoseScriptEdits;
    return !mayLoseScriptEdits || mayLoseScriptEdits(end, why);
}

void Principale::closeEvent(QCloseEvent* event) {
    // An end request is refused here too (every question gives its close box's answer): its own
    // end follows, and saves nothing.
    std::string why;
    if (!MayEndProgram(ProgramEnd::Close, why)) {
        // Cancel and a failed save spoke for themselves; a No about another program's change
        // was an answer about that file, not about the close.
        const auto& refusedOverwrite = State().Hooks.IsScriptOverwriteRefusal;
        if (refusedOverwrite && refusedOverwrite(why))
            platform::Ui().Message("Tavrel has not been closed, because " + why + ".",
                                   platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        event->ignore();
        return;
    }
    UnloadMainWindow();
    event->accept();
}

// ---- timers ----

void Principale::Timer1_Timer() {
    BusyScope busy(*this);
    Timer1->stop();
    RunCommandLineBuild(*this);
}

void Principale::Timer_ChiudiProgramma_Timer() {
    Timer_ChiudiProgramma->stop();
    UnloadMainWindow();
}

// ---- layout ----

void Principale::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Principale::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) Form_Resize();
}

bool Principale::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) FitFramesToPage();
    return QMainWindow::eventFilter(watched, event);
}

void Principale::Form_Resize() {
    if (isMinimized()) return;
    const int w = Twips(width() + kBorderWidth);
    const int h = Twips(height() + kBorderHeight);
    TabStrip1->resize(Px(NonNegative(w - 300)), Px(NonNegative(h - 800)));
    const int tw = Twips(TabStrip1->width());
    const int th = Twips(TabStrip1->height());
    const std::string tag = CurrentTabTag();
    const std::vector<QWidget*> frames = Frames();
    const auto rectOf = [&](QWidget* frame) -> QRect& {
        return frameRects_[static_cast<size_t>(std::find(frames.begin(), frames.end(), frame) - frames.begin())];
    };
    const auto setWidth = [&](QWidget* frame, int twips) { rectOf(frame).setWidth(Px(NonNegative(twips))); };
    const auto setHeight = [&](QWidget* frame, int twips) { rectOf(frame).setHeight(Px(NonNegative(twips))); };

    // The stretching tabs' frames follow the tab strip; the content of each fills its frame, and
    // there the list or the editor takes whatever room the fixed strips leave.
    if (platform::EqualsNoCase(tag, "SCRIPT_TAG")) {
        setWidth(Frame_Script, tw - 150);
        setHeight(Frame_Script, th - 500);
    } else if (platform::EqualsNoCase(tag, "STRINGS_TAG")) {
        setWidth(Frame_Strings, tw - 200);
        setHeight(Frame_Strings, th - 600);
    } else if (platform::EqualsNoCase(tag, "REFERENCE_TAG")) {
        setWidth(Frame_Reference, tw - 200);
        setHeight(Frame_Reference, th - 600);
    }
    FitFramesToPage();
}

void Principale::FitFramesToPage() {
    // The frames lie over the page, never past it: a frame of a fixed design size on a window
    // smaller than the design, or one placed for a lower tab row than this style draws, would
    // otherwise show its controls over the page's border and beyond the window.
    const QWidget* stack = TabStrip1->widget(0)->parentWidget();
    // A frame cut at the page keeps a small margin there, so that its own border still shows.
    const QRect page =
        QRect(stack->mapTo(centralWidget(), QPoint(0, 0)), stack->size()).adjusted(0, 0, -Px(90), -Px(90));
    const std::vector<QWidget*> frames = Frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        QRect fitted = frameRects_[i] & page;
        if (fitted.isEmpty()) fitted = QRect(frameRects_[i].topLeft(), QSize(0, 0));
        if (frames[i]->geometry() != fitted) frames[i]->setGeometry(fitted);
    }
}

void Principale::TabStrip1_Click() {
    for (QWidget* frame : Frames()) frame->hide();
    const std::string tag = CurrentTabTag();
    if (QWidget* frame = FrameOfTag(tag)) {
        frame->show();
        frame->raise();
    }
    if (platform::EqualsNoCase(tag, "SCRIPT_TAG")) {
        if (QWidget* editor = Control("Text_Script")) editor->setFocus();
    } else if (platform::EqualsNoCase(tag, "STRINGS_TAG")) {
        // Showing the Strings tab reads the shown language again (it may have changed on disk).
        auto* sections = findChild<QComboBox*>(QStringLiteral("Combo_SezioneStringhe"));
        auto* languages = findChild<QComboBox*>(QStringLiteral("Combo_Language"));
        if (sections && sections->currentIndex() < 0 && sections->count() > 0) SelectListIndex(sections, 0);
        if (languages && languages->count() > 0)
            SelectListIndex(languages, std::max(0, languages->currentIndex()));
    }
    Form_Resize();
}

// ---- versions ----

void Principale::LeggeVersioni() {
    TavrelState& state = State();
    state.InstalledProgramVersion.clear();
    state.InstalledEngineVersion.clear();
    const std::string program = platform::ProgramFolder();
    const std::string older = JoinPath(program, "velquin.exe");
    // The running program's own version: the program folder may be another folder
    // (TAVREL_PROGRAM_FOLDER) without a copy of the program.
    const std::string file = FileExists(older) ? older : platform::RunningProgramPath();
    state.InstalledProgramVersion = GetNormalizedFileVersion(file);
    Label_VersionTavrelNow->setText(UiQString(state.InstalledProgramVersion));
    state.InstalledEngineVersion =
        GetNormalizedFileVersion(JoinPath(state.Settings.CurrentTrleFolder.Value(), "morvesk.dll"));
    Label_VersioneDllNow->setText(UiQString(state.InstalledEngineVersion));
    Label_VersioneNow->setText(UiQString("Current version: Morvesk.dll=" + state.InstalledEngineVersion +
                                         "      Tavrel.exe=" + state.InstalledProgramVersion));
}

void Principale::FillTrleFolderCombo() {
    const ProgramSettings& settings = State().Settings;
    Combo_DirTrle->clear();
    const int32_t count = std::clamp(settings.TrleFolderCount, 0, kMaxTrleFolders);
    for (int32_t i = 0; i < count; ++i)
        Combo_DirTrle->addItem(UiQString(settings.TrleFolders[static_cast<size_t>(i)].Value()), i);
    if (settings.CurrentTrleIndex >= 0 && settings.CurrentTrleIndex < count)
        SelectListIndex(Combo_DirTrle, settings.CurrentTrleIndex);
}

// ---- StartupWindow ----

void Principale::ShowMainWindow() {
    show();
    KeepOnScreen(this); // the design size is wider than a small screen
}

void Principale::HideMainWindow() {
    hide();
}

void Principale::SetKeepOnTop(bool onTop) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) show(); // changing a window flag hides the window
    SetChecked(Check_MantieniDavanti, onTop);
}

void Principale::SetToolPathLabels(const std::vector<std::string>& paths) {
    for (size_t i = 0; i < paths.size() && i < ToolPathLabels.size(); ++i)
        ToolPathLabels[i]->setText(UiQString(paths[i]));
}

void Principale::ApplyWindowFont() {
    ApplyUiFont(this);
}

void Principale::StartBuildTimer() {
    Timer1->start();
}

void Principale::ShowStep(std::string_view text) {
    ShowProgress(text);
}

void Principale::SetStepFraction(double fraction) {
    if (Dialog_Progresso* progress = ProgressWindow())
        progress->ProgressBar1->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
}

void Principale::CloseSteps() {
    CloseProgress();
}

} // namespace tavrel
