// The controls of the main window's frames and the table of their UI texts.
#include "platform/text_compare.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include "shared/widgets/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace tavrel {

namespace {

// Sizes in this file are written in twips and pass through TwipsToPixels here, so Px(555) in
// IconButton and Px(2700) in AddTool scale together with every other size that goes through the
// same conversion.
constexpr int Px(int twips) {
    return TwipsToPixels(twips);
}

// The object name is what findChild looks up, both in SetMainWindowTexts and in the lookups after
// the build steps, so a name must match its entry in kControlTexts exactly and should be unique in
// the whole window, because findChild on the window returns only one match.
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The caption given here is only a placeholder: SetMainWindowTexts replaces it for every name
// listed in kControlTexts, so only buttons missing from that table keep it.
QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    return Named(new QPushButton(QString::fromLatin1(text), parent), name);
}

QLabel* Label(QWidget* parent, const char* name, const char* text, bool wrap = false) {
    QLabel* label = Named(new QLabel(QString::fromLatin1(text), parent), name);
    label->setWordWrap(wrap);
    return label;
}

// The icon comes from the parent's style, so it follows the style the parent has when the button
// is made; the button is a fixed square of Px(555) on both sides and never grows with the strip.
QPushButton* IconButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    QPushButton* button = Named(new QPushButton(parent), name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(Px(555), Px(555));
    return button;
}

// A row of controls, left to right, in a strip.
QHBoxLayout* Row(QWidget* strip) {
    // Two pixels of margin above and below, none at the sides; BuildScriptFrame widens these for
    // its own strip.
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);
    return row;
}

// A tool button with its description to its right.
void AddTool(QGridLayout* grid, QWidget* parent, const char* button, const char* label, const char* caption) {
    // Each call appends one row below the rows the grid already has, so the order of calls is the
    // order of the tools from top to bottom.
    const int row = grid->rowCount();
    QPushButton* b = Button(parent, button, caption);
    b->setMinimumWidth(Px(2700));
    b->setMinimumHeight(Px(495));
    grid->addWidget(b, row, 0, Qt::AlignTop);
    // The description starts empty and word-wrapped, with a minimum width, so the long UI text
    // that SetMainWindowTexts puts in it breaks into lines instead of widening the frame.
    QLabel* l = Label(parent, label, "", true);
    l->setMinimumWidth(Px(6000));
    grid->addWidget(l, row, 1);
}

using TextKind = MainWindowText::Kind;

// Every control whose text comes from the UI text table.
constexpr MainWindowText kControlTexts[] = {
    // Script: the build commands and the program buttons (the editor's own controls take their
    // texts from the editor)
    {"Pul_CompilaScript", 148},
    {"Pul_ShowLastScriptErrors", 150},
    {"Pul_ShowLogScript", 151},
    {"Pul_Vev2Od", 152, TextKind::ToolTip},
    {"Pul_Tomb4", 153, TextKind::ToolTip},
    {"Pul_Qvlt", 154, TextKind::ToolTip},
    {"Pul_ShowTrle", 155, TextKind::ToolTip},
    {"Pul_StartWad", 156, TextKind::ToolTip},
    {"Pul_StartStrPix", 157, TextKind::ToolTip},
    {"Pul_StartMetasequioa", 158, TextKind::ToolTip},
    {"Pul_AvviaTrvier", 159, TextKind::ToolTip},
    // The Strings and Reference tabs give their controls their texts themselves.
    // Settings
    {"Label3", 544},
    {"Pul_AddNewTrle", 545},
    {"Pul_RemoveTrle", 546},
    {"Pul_SfogliaWadMerger", 547},
    {"Pul_SfogliaStrPix", 548},
    {"Pul_SfogliaMetaSequoia", 549},
    {"Pul_SfogliaTrViewer", 550},
    {"Check_MantieniDavanti", 95},
    {"Pul_CambiaVersione", 94},
    {"Label21", 96},
    {"Label29", 578},
    {"Label30", 380},
    {"Label31", 381},
    // Plugins (the Plugins tab's content names its controls the same way)
    {"Label_CurrentPlugin", 605},
    {"Pul_PluginInfo", 606},
    {"Pul_PluginRimuovi", 607},
    {"Pul_PuginAggiungiNuovo", 608},
    // Tools
    {"Pul_SearchAnimazioni", 97},
    {"Label4", 98},
    {"Pul_FormattaSprite", 99},
    {"Label6", 100},
    {"Pul_EditSprite", 101},
    {"Label7", 102},
    {"Pul_IconaPusher", 103},
    {"Label8", 104},
    {"Pul_ShowFontEditor", 105},
    {"Label5", 106},
    {"Pul_ConvertiText", 107},
    {"Label9", 108},
    {"Pul_GetFrameScreen", 109},
    {"Label18", 110},
    {"Pul_SuoniWav", 111},
    {"Label19", 112},
    // Tools2
    {"Pul_WmvEncoder", 113},
    {"Label20", 114},
    {"Pul_MostraOggetti", 115},
    {"Label23", 116},
    {"Pul_Doctor", 117},
    {"Label25", 118},
    {"Pul_RemapSkin", 119},
    {"Label26", 120},
    {"Pul_TexturizeDxfFile", 121},
    {"Label27", 122},
    {"Pul_OcbCalculator", 383},
    {"Label_OcbCalc", 384},
    {"Pul_Fast3d", 483},
    {"Label_Fast3d", 482},
    // Tools3
    {"Pul_AudioConverter", 603},
    {"Label_InfoAudioConverter", 602},
    {"Pul_AnimationEditor", 625},
    {"Label_InfoAnimationEditor", 626},
    {"Pul_MetaCabinet", 657},
    {"Label_InfoMetaCabinet", 658},
    // Updates
    {"Pul_CheckUpdates", 123},
    {"Pul_ShowWarnings", 648},
    {"Frame_AutomaticUpdates", 225},
    {"Label13", 226},
    {"Label14", 227},
    {"Label15", 228},
    {"Label16", 229},
    {"Label17", 229},
    {"Label28", 380},
    {"Label_Traduzione", 381},
    {"Pul_Url_Qv", 221},
    {"Label10", 220},
    {"Pul_UrlMirror", 219},
    {"Label11", 222},
    {"Pul_Donazioni", 223},
    {"Label22", 224},
};

// Ties a tab's Tag, held as the tab's data, to the UI text of its caption.
struct TabText {
    std::string_view tag;
    int number;
};

// Tags are compared without regard to letter case, so a tab whose data is "script_tag" still gets
// text 436.
constexpr TabText kTabTexts[] = {
    {"SCRIPT_TAG", 436},   {"STRINGS_TAG", 437}, {"REFERENCE_TAG", 438},
    {"SETTINGS_TAG", 439}, {"TOOLS_TAG", 440},   {"TOOLS2_TAG", 441},
    {"UPDATES_TAG", 442},  {"TOOLS3_TAG", 601},  {"PLUGIN_TAG", 609},
};

} // namespace

// Only Windows line ends are changed: "A\r\nB" becomes "A\nB", while a lone "\r" stays as it is.
QString DisplayText(int number) {
    QString text = UiQString(GetUiText(number));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The span covers the whole constant table, which lives as long as the program, so callers may
// keep it.
std::span<const MainWindowText> MainWindowTexts() {
    return kControlTexts;
}

// The frame's layout places a stretch above the strip, so the strip stays at the bottom of the
// frame and an editor added later can take the space the stretch leaves.
void Principale::BuildScriptFrame() {
    // The editor goes above this strip when it is hosted; the strip keeps the build commands
    // (which then move into the editor's command row) and the buttons that start programs.
    auto* strip = new QWidget(Frame_Script);
    QHBoxLayout* row = Row(strip);
    // Replaces the margins that Row gives, leaving room at the sides and below the buttons.
    row->setContentsMargins(4, 2, 4, 4);
    // The three build commands come first, in this order, before the icon buttons.
    for (const auto& [name, text] : {std::pair{"Pul_CompilaScript", "Build"},
                                     {"Pul_ShowLastScriptErrors", "Show Errors"},
                                     {"Pul_ShowLogScript", "Show Log"}})
        row->addWidget(Button(strip, name, text));

    // The icon buttons have no captions; their tool tips come from kControlTexts or from the two
    // lines after the loop.
    struct Icon {
        const char* name;
        QStyle::StandardPixmap pixmap;
    };
    const Icon icons[] = {
        {"Pul_Vev2Od", QStyle::SP_BrowserReload},
        {"Pul_Tomb4", QStyle::SP_MediaPlay},
        {"Pul_Qvlt", QStyle::SP_FileDialogDetailedView},
        {"Pul_ShowTrle", QStyle::SP_DirOpenIcon},
        {"Pul_StartWad", QStyle::SP_DriveHDIcon},
        {"Pul_StartStrPix", QStyle::SP_FileDialogContentsView},
        {"Pul_StartMetasequioa", QStyle::SP_DesktopIcon},
        {"Pul_AvviaTrvier", QStyle::SP_ComputerIcon},
        {"Pul_StartDunmoral", QStyle::SP_MessageBoxInformation},
        {"Pul_StartZarnakPatcher", QStyle::SP_DialogApplyButton},
    };
    // The stretch after the last icon keeps every button packed to the left however wide the frame
    // gets.
    for (const Icon& icon : icons) row->addWidget(IconButton(strip, icon.name, icon.pixmap));
    row->addStretch(1);
    // These two buttons have no entry in kControlTexts, so their English tool tips are set here
    // and SetMainWindowTexts never changes them; the lookup dereferences its result at once, so
    // these names must stay the same as in the icons array.
    strip->findChild<QPushButton*>("Pul_StartZarnakPatcher")
        ->setToolTip(QStringLiteral("Start ZarnakPatcher program"));
    strip->findChild<QPushButton*>("Pul_StartDunmoral")->setToolTip(QStringLiteral("Start Dunmoral program"));

    // The layout is built after the strip so that the strip is added below the stretch.
    auto* layout = new QVBoxLayout(Frame_Script);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1); // gives way to the editor when it comes
    layout->addWidget(strip);
}

// Rows, traced through the code below: 0 folder list, 1 folder buttons, 2 to 7 the six tools, 8
// the check box across both columns, 9 the version button with Label21, 10 the current version, 11
// the language list, 12 the translator line, and 13 an empty row that takes the extra height.
void Principale::BuildSettingsFrame() {
    auto* grid = new QGridLayout(Frame_Settings);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(5);
    grid->addWidget(Label(Frame_Settings, "Label3", "Trle path:"), 0, 0);
    Combo_DirTrle = Named(new QComboBox(Frame_Settings), "Combo_DirTrle");
    grid->addWidget(Combo_DirTrle, 0, 1);
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(Button(Frame_Settings, "Pul_AddNewTrle", "Add Trle Folder"));
    folderButtons->addWidget(Button(Frame_Settings, "Pul_RemoveTrle", "Remove Folder"));
    folderButtons->addStretch(1);
    grid->addLayout(folderButtons, 1, 1);

    // Each pair is a browse button and the label that shows its path; the labels go into
    // ToolPathLabels in this order, so index 0 is the first pair and index 5 the last.
    const std::pair<const char*, const char*> tools[] = {
        {"Pul_SfogliaWadMerger", "Label_Path_WadMerger"},
        {"Pul_SfogliaStrPix", "Label_PathStrPix"},
        {"Pul_SfogliaMetaSequoia", "Label_PathMetaSequoia"},
        {"Pul_SfogliaTrViewer", "Label_PathTrViewer"},
        {"Pul_Sfoglia_ZarnakPatcher", "Label_ZarnakPatcher"},
        {"Pul_ScegliWmvEncoder", "Label_PathWmvEncoder"},
    };
    // Rows 0 and 1 are already taken by the folder list and its buttons.
    int row = 2;
    for (const auto& [button, label] : tools) {
        QPushButton* b = Button(Frame_Settings, button, "");
        b->setMinimumWidth(Px(2400));
        grid->addWidget(b, row, 0);
        QLabel* path = Label(Frame_Settings, label, "");
        // A panel frame and mouse selection let the user see and copy a path even while it is
        // empty or long.
        path->setFrameShape(QFrame::StyledPanel);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(path, row, 1);
        ToolPathLabels.push_back(path);
        ++row;
    }
    // These two buttons are not in kControlTexts, so their English captions are set here once;
    // findChild searches the whole window, so Frame_Settings must already be inside the window
    // when this runs, otherwise the pointer is null.
    findChild<QPushButton*>("Pul_Sfoglia_ZarnakPatcher")->setText(QStringLiteral("Zarnak Patcher path"));
    findChild<QPushButton*>("Pul_ScegliWmvEncoder")->setText(QStringLiteral("Wmv Encoder path"));

    Check_MantieniDavanti = Named(new QCheckBox(Frame_Settings), "Check_MantieniDavanti");
    // The check box spans columns 0 and 1, and its caption comes from text 95.
    grid->addWidget(Check_MantieniDavanti, row++, 0, 1, 2);
    grid->addWidget(Button(Frame_Settings, "Pul_CambiaVersione", "Change Version"), row, 0, Qt::AlignTop);
    grid->addWidget(Label(Frame_Settings, "Label21", "", true), row++, 1);
    Label_VersioneNow = Label(Frame_Settings, "Label_VersioneNow", "");
    grid->addWidget(Label_VersioneNow, row++, 1);
    grid->addWidget(Label(Frame_Settings, "Label29", "Show Tavrel in :"), row, 0);
    Combo_ListLingueTavrel = Named(new QComboBox(Frame_Settings), "Combo_ListLingueTavrel");
    grid->addWidget(Combo_ListLingueTavrel, row++, 1, Qt::AlignLeft);
    auto* translator = new QHBoxLayout;
    translator->setSpacing(6);
    translator->addWidget(Label(Frame_Settings, "Label30", "English translation by"));
    translator->addWidget(Label(Frame_Settings, "Label31", ""));
    translator->addStretch(1);
    grid->addLayout(translator, row++, 1);
    // Column 1 takes the extra width, so the lists and the path labels grow with the window while
    // the buttons in column 0 keep their width.
    grid->setColumnStretch(1, 1);
    // With row at 13 after the translator line, this empty row takes the extra height, and the
    // controls stay at the top.
    grid->setRowStretch(row, 1);
}

void Principale::BuildToolFrames() {
    // Every tool frame gets the same grid, with the wrapped descriptions in column 1 taking the
    // extra width.
    const auto toolGrid = [](QWidget* frame) {
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(8);
        grid->setColumnStretch(1, 1);
        return grid;
    };
    QGridLayout* grid = toolGrid(Frame_Tools);
    for (const auto& [button, label, caption] :
         {std::tuple{"Pul_SearchAnimazioni", "Label4", "Animation Watcher"},
          {"Pul_FormattaSprite", "Label6", "Format Sprite Slot"},
          {"Pul_EditSprite", "Label7", "Sprite Editor"},
          {"Pul_IconaPusher", "Label8", "Icon Replacer"},
          {"Pul_ShowFontEditor", "Label5", "QV Font Editor"},
          {"Pul_ConvertiText", "Label9", "Convert texts to new format"},
          {"Pul_GetFrameScreen", "Label18", "Get Screen Frames"},
          {"Pul_SuoniWav", "Label19", "Change Track Names"}})
        AddTool(grid, Frame_Tools, button, label, caption);
    // An empty stretch row below the last tool keeps the rows at the top instead of spread across
    // the frame's height.
    grid->setRowStretch(grid->rowCount(), 1);

    grid = toolGrid(Frame_Tools2);
    for (const auto& [button, label, caption] : {std::tuple{"Pul_WmvEncoder", "Label20", "WMV Encoder"},
                                                 {"Pul_MostraOggetti", "Label23", "Object Manager"},
                                                 {"Pul_Doctor", "Label25", "QV Doctor"},
                                                 {"Pul_RemapSkin", "Label26", "Remap Lara Skin"},
                                                 {"Pul_TexturizeDxfFile", "Label27", "Texturize DXF File"},
                                                 {"Pul_OcbCalculator", "Label_OcbCalc", "OCB Calculator"},
                                                 {"Pul_Fast3d", "Label_Fast3d", "Fast 3D"}})
        AddTool(grid, Frame_Tools2, button, label, caption);
    grid->setRowStretch(grid->rowCount(), 1);

    grid = toolGrid(Frame_Tools3);
    for (const auto& [button, label, caption] :
         {std::tuple{"Pul_AudioConverter", "Label_InfoAudioConverter", "Audio Converter"},
          {"Pul_AnimationEditor", "Label_InfoAnimationEditor", "Animation Fixer"},
          {"Pul_MetaCabinet", "Label_InfoMetaCabinet", "Create MetaTrCabinet"}})
        AddTool(grid, Frame_Tools3, button, label, caption);
    grid->setRowStretch(grid->rowCount(), 1);
}

// Laid out in three columns: the update buttons, the list of updates, which takes the extra width,
// and the Automatic updates box, with the links and the translator line across all three columns
// below.
void Principale::BuildUpdatesFrame() {
    auto* grid = new QGridLayout(Frame_Updates);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(6);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button(Frame_Updates, "Pul_CheckUpdates", "Check for available Updates"));
    // No entry in kControlTexts names this button, so it keeps its English caption.
    buttons->addWidget(Button(Frame_Updates, "Pul_CheckSelUpdated", "Check Selected Update"));
    buttons->addWidget(Button(Frame_Updates, "Pul_ShowWarnings", "Show Old Notices"));
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 0);
    auto* list = new QVBoxLayout;
    list->addWidget(Label(Frame_Updates, "Label32", "DONE  UP-ID   Date of Update"));
    auto* updates = Named(new QListWidget(Frame_Updates), "List_Updates");
    // Its rows are columns of blanks and fixed widths under the heading.
    QFont fixed("Courier New");
    // The typewriter hint asks Qt for some other fixed-pitch font if the named one is missing, so
    // the list's columns still line up under the heading.
    fixed.setStyleHint(QFont::TypeWriter);
    updates->setFont(fixed);
    list->addWidget(updates);
    grid->addLayout(list, 0, 1);

    Frame_AutomaticUpdates =
        Named(new QGroupBox(QStringLiteral("Automatic updates"), Frame_Updates), "Frame_AutomaticUpdates");
    auto* versions = new QGridLayout(Frame_AutomaticUpdates);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label14", "Current"), 0, 1);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label15", "On Line"), 0, 2);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label13", "Tavrel.exe"), 1, 0);
    Label_VersionTavrelNow = Label(Frame_AutomaticUpdates, "Label_VersionTavrelNow", "");
    versions->addWidget(Label_VersionTavrelNow, 1, 1);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label_VersionTavrelOnLine", ""), 1, 2);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label16", "versions"), 1, 3);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label12", "Morvesk.dll"), 2, 0);
    Label_VersioneDllNow = Label(Frame_AutomaticUpdates, "Label_VersioneDllNow", "");
    versions->addWidget(Label_VersioneDllNow, 2, 1);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label_VersionDll_OnLine", ""), 2, 2);
    versions->addWidget(Label(Frame_AutomaticUpdates, "Label17", "versions"), 2, 3);
    // The progress of the update check's downloads; server texts are shown as they are.
    QLabel* downloadInfo = Label(Frame_AutomaticUpdates, "Label_DownloadInfo", "");
    // Plain text format keeps markup in a server's message from being rendered as rich text.
    downloadInfo->setTextFormat(Qt::PlainText);
    // Columns 0 to 3 hold the version table, and column 4 takes the extra width, so this label and
    // the progress bar below span all five columns.
    versions->addWidget(downloadInfo, 3, 0, 1, 5);
    versions->addWidget(Named(new QProgressBar(Frame_AutomaticUpdates), "ProgrBar_Download"), 4, 0, 1, 5);
    versions->setColumnStretch(4, 1);
    grid->addWidget(Frame_AutomaticUpdates, 0, 2, Qt::AlignTop);

    auto* links = new QGridLayout;
    links->setHorizontalSpacing(10);
    int row = 0;
    for (const auto& [button, label] :
         {std::pair{"Pul_Url_Qv", "Label10"}, {"Pul_UrlMirror", "Label11"}, {"Pul_Donazioni", "Label22"}}) {
        // The link buttons start without captions; texts 221, 219 and 223 fill them, and their
        // wrapped labels get 220, 222 and 224.
        QPushButton* b = Button(Frame_Updates, button, "");
        b->setMinimumWidth(Px(3000));
        links->addWidget(b, row, 0, Qt::AlignTop);
        links->addWidget(Label(Frame_Updates, label, "", true), row++, 1);
    }
    // The manual download link appears once an update's information names its file.
    QLabel* manual =
        Label(Frame_Updates, "Label_Info_DownloadManuale", "Link for manual download and updating:");
    auto* link = Named(new QLineEdit(Frame_Updates), "Testo_LinkDownload");
    // Both start hidden, yet they already have their places in the grid.
    manual->setVisible(false);
    link->setVisible(false);
    links->addWidget(manual, row, 0);
    links->addWidget(link, row++, 1);
    auto* translator = new QHBoxLayout;
    translator->setSpacing(6);
    translator->addWidget(Label(Frame_Updates, "Label28", "English translation by"));
    translator->addWidget(Label(Frame_Updates, "Label_Traduzione", ""));
    translator->addStretch(1);
    links->addLayout(translator, row, 1);
    links->setColumnStretch(1, 1);
    grid->addLayout(links, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Row 0, with the buttons, the list and the box, takes the extra height; the links row stays
    // at its natural size.
    grid->setRowStretch(0, 1);
}

// Tabs are matched by the Tag in their data, not by their place, so the order of the tab strip
// does not matter here.
void Principale::SetMainWindowTexts() {
    // Tab captions by Tag; a Tag without a text keeps its caption, marked.
    QTabBar* bar = TabStrip1->tabBar();
    // A tab whose Tag matches no entry gets the suffix only once: "Foo" becomes "Foo
    // Undocumented", and a second call leaves it unchanged because of the endsWith check.
    for (int i = 0; i < bar->count(); ++i) {
        const std::string tag = bar->tabData(i).toString().toStdString();
        int number = -1;
        // The loop goes on after a match, so if two entries ever share a Tag, ignoring case, the
        // later one wins.
        for (const TabText& t : kTabTexts)
            if (platform::EqualsNoCase(t.tag, tag)) number = t.number;
        if (number >= 0)
            bar->setTabText(i, DisplayText(number));
        else if (!bar->tabText(i).endsWith(QStringLiteral(" Undocumented")))
            bar->setTabText(i, bar->tabText(i) + QStringLiteral(" Undocumented"));
    }
    // Text numbers may repeat: Label16 and Label17 both show text 229, and Label28 and Label30
    // both show 380.
    for (const MainWindowText& entry : kControlTexts) {
        QWidget* control = findChild<QWidget*>(QString::fromLatin1(entry.name));
        // Contents hosted later are found by the same names once they are inside the window, so
        // calling this again after HostTabContent fills them too.
        if (!control) continue; // a tab whose content is not in this window yet
        const QString text = DisplayText(entry.number);
        switch (entry.kind) {
        case TextKind::Caption:
            SetCaption(control, text);
            break;
        case TextKind::ToolTip:
            control->setToolTip(text);
            break;
        // The dots are appended after the UI text has been loaded.
        case TextKind::CaptionWithDots:
            SetCaption(control, text + QStringLiteral(" [...]"));
            break;
        }
    }
    // The tabs that are widgets of their own give their controls their texts (the Reference tab
    // also its category names) themselves.
    for (const HostedContent& content : hosted_)
        if (content.setTexts) content.setTexts();
}

} // namespace tavrel
