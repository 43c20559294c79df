/*
 * Encodes an AVI movie into a WMV movie by running an external encoder utility, from a non-modal
 * tool window. ImpostaValori fills the audio, bit rate, frame size, frame rate and step lists from
 * the settings. Browse scans the source into SourceInfo. Every list change rebuilds Job through
 * CollectEncodingJob and shows a size and quality forecast. Encode asks for a target and starts
 * the utility on a temporary file beside it, then loops: it waits up to 200 ms, measures the file
 * against the forecast, pumps events and checks Stop; the target is replaced only by a finished
 * movie. running_, child_ and partial_ hold the live run; EndRunNow kills the child and removes
 * the partial file, and Stop, Quit, closing and the destructor all call it.
 */
#include "tavrel/tools/media/dialog_encode.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/temp_files.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/media/dialog_advancedencoding.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/stat.h>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Colours travel as one packed integer with red in the low byte, green in the next and blue in the
// third: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
QColor ToQColor(uint32_t rgb) {
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

// Packs a colour back into the layout that ToQColor reads; alpha is dropped.
uint32_t ToRgb(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// The window's status line as the encoder services see it.
class QLabelStatus final : public StatusLabel {
  public:
    // The label is only referred to here; the dialog owns it, so this object must not outlive the
    // dialog.
    explicit QLabelStatus(QLabel* label) : label_(label) {}
    void ShowCaption(std::string_view text) override {
        label_->setText(UiQString(text));
        // Paints at once, because during an encoding the thread reaches the event loop only at
        // each DoEvents.
        label_->repaint();
    }
    LabelColours Colours() const override {
        const QPalette p = label_->palette();
        // Returns the colours as Back, then Fore, taken from the Window and WindowText roles that
        // SetColours writes.
        return {ToRgb(p.color(QPalette::Window)), ToRgb(p.color(QPalette::WindowText))};
    }
    void SetColours(LabelColours colours) override {
        QPalette p = label_->palette();
        p.setColor(QPalette::Window, ToQColor(colours.Back));
        p.setColor(QPalette::WindowText, ToQColor(colours.Fore));
        // A QLabel does not paint its Window colour unless it fills its own background, so the
        // swapped colours would not show without this.
        label_->setAutoFillBackground(true);
        label_->setPalette(p);
        label_->repaint();
    }

  private:
    QLabel* label_;
};

// Kept as a named constant because Pul_Encode_Click compares the reason against it to choose a
// message.
constexpr std::string_view kNoMovie = "the encoder utility wrote no movie";

// Why a run that ended by itself gave no movie to keep; "" when it finished. Only a utility that
// exited with status 0, reported no error and left a movie has finished: one that failed or was
// killed may have written a part that looks like a movie.
std::string UnfinishedReason(std::optional<int> status, std::optional<int> signal, bool reportedError,
                             bool movieWritten) {
    // The signal is checked first: a process ended by a signal has no exit status to read. For
    // signal 9 the text reads "signal 9 (SIGKILL)"; when no abbreviation is known, only the number
    // is shown.
    if (signal) {
        const char* name = sigabbrev_np(*signal);
        return "the encoder utility was ended by signal " + std::to_string(*signal) +
               (name ? " (SIG" + std::string(name) + ")" : std::string());
    }
    // A missing exit status counts as -1, so an end whose status could not be read is treated as a
    // failure.
    if (status.value_or(-1) != 0)
        return "the encoder utility ended with status " + std::to_string(status.value_or(-1));
    if (reportedError) return "the encoder utility reported an error";
    if (!movieWritten) return std::string(kNoMovie);
    return {};
}

ProgramSettings& Settings() {
    return State().Settings;
}

std::string EncoderPath() {
    return TrimBlanks(Settings().WmvEncoderPath.Value());
}

std::string Text(const QLineEdit* box) {
    return platform::FromQString(box->text());
}

// The item data of the chosen entry; `none` without a choice.
int32_t ChosenData(const QComboBox* box, int32_t none) {
    // Returns none when the list is empty or has no selection; otherwise it returns the data
    // stored with the entry, not its position.
    return box->currentIndex() < 0 ? none : box->currentData().toInt();
}

void AddEntry(QComboBox* box, const std::string& text, int32_t data) {
    box->addItem(UiQString(text), data);
}

// Selects the first entry with this item data without running its Click handler.
void ShowEntryWithData(QComboBox* box, int32_t data) {
    // findData returns -1 when no entry has this data, and index -1 leaves the list without a
    // selection.
    box->setCurrentIndex(box->findData(data));
}

// Two paths that name one file, once links and case are resolved.
bool SameFile(const std::string& a, const std::string& b) {
    // When the first path has an empty identity the two never match, so a target that does not
    // exist yet never counts as the source.
    const platform::FileIdentity id = platform::IdentityOf(a);
    return !id.Empty() && id == platform::IdentityOf(b);
}

// Selects a stored list position. One outside the list (a settings file written elsewhere, a
// list shortened by hand) would leave the list without a choice and Encode without a job: the
// design's position is taken instead, and the log says so.
void SelectStoredPosition(QComboBox* box, int32_t stored, int32_t design, std::string_view what) {
    const int count = box->count();
    if (stored >= 0 && stored < count) {
        box->setCurrentIndex(stored);
        return;
    }
    // Example: with a stored position of 12, a list of 5 entries and a design position of 6, the
    // clamp to 0..4 uses position 4; an empty list gets no selection at all.
    const int used = std::clamp(design, 0, std::max(count - 1, 0));
    WriteProgramLog("WMV encoder: the stored " + std::string(what) + " position " + std::to_string(stored) +
                    " lies outside its list of " + std::to_string(count) + " entries; position " +
                    std::to_string(used) + " is used");
    box->setCurrentIndex(count > 0 ? used : -1);
}

double FileLength(const std::string& path) {
    platform::DirEntry entry;
    // Returns -1 when the path cannot be read, as before the utility has created it; the encode
    // loop then keeps its last length.
    return platform::StatPath(path, entry) ? static_cast<double>(entry.size) : -1;
}

} // namespace

Dialog_Encode::Dialog_Encode(QWidget* parent) : QDialog(parent) {
    setObjectName("Dialog_Encode");
    // A fixed tool window, not in the task bar; the main window stays usable.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setWindowTitle(" Encoding AVI Video in WMV format");
    BuildControls();
    // Created only after BuildControls, because it needs Label_Info; Run reports its status
    // through this object.
    infoLabel_ = std::make_unique<QLabelStatus>(Label_Info);
    Run.Label = infoLabel_.get();
    ApplyUiFont(this);
    ApplyCaptions();
    setFixedSize(sizeHint());
}

Dialog_Encode::~Dialog_Encode() {
    // A window destroyed during a run first kills the utility and removes its partial file.
    if (running_) EndRunNow();
}

void Dialog_Encode::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // A fixed-pitch font for the movie descriptions, with TypeWriter as the fallback hint when
    // Courier New is missing.
    QFont infoFont("Courier New");
    infoFont.setPointSizeF(9.75);
    infoFont.setBold(true);
    infoFont.setStyleHint(QFont::TypeWriter);

    // Builds the same row twice, for the source and for the target, and hands each control back
    // through its reference parameter so the members are set.
    const auto movieGroup = [&](QGroupBox*& frame, const char* frameName, const char* caption,
                                QLineEdit*& path, const char* pathName, QPushButton*& browse,
                                const char* browseName, QToolButton*& play, const char* playName,
                                QLabel*& sizeCaption, const char* sizeCaptionName, QLabel*& size,
                                const char* sizeName, QLabel*& info, const char* infoName) {
        frame = WithObjectName(new QGroupBox(caption, this), frameName);
        auto* grid = new QGridLayout(frame);
        path = WithObjectName(new QLineEdit(frame), pathName);
        path->setReadOnly(true);
        path->setMinimumWidth(520);
        path->setToolTip("Double click to show this movie");
        // eventFilter turns a double click on the path into playing the movie and moves the focus
        // away from the box.
        path->installEventFilter(this);
        browse = WithObjectName(new QPushButton("Browse", frame), browseName);
        play = WithObjectName(new QToolButton(frame), playName);
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        play->setToolTip("Play the Video");
        sizeCaption = WithObjectName(new QLabel("File Size : ", frame), sizeCaptionName);
        size = WithObjectName(new QLabel(frame), sizeName);
        size->setMinimumWidth(90);
        info = WithObjectName(new QLabel(frame), infoName);
        info->setFont(infoFont);
        // The description is one long line: it wraps at its blanks onto a second one.
        info->setWordWrap(true);
        // Room for two text lines plus a small margin, so the wrapped description is not clipped.
        info->setMinimumHeight(info->fontMetrics().height() * 2 + 4);
        info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(path, 0, 0);
        grid->addWidget(browse, 0, 1);
        grid->addWidget(play, 0, 2);
        grid->addWidget(sizeCaption, 0, 3);
        grid->addWidget(size, 0, 4);
        grid->addWidget(info, 1, 0, 1, 5);
        layout->addWidget(frame);
    };
    movieGroup(Frame1, "Frame1", " Source AVI movie ", Text_PathFilmato, "Text_PathFilmato", Pul_Browse,
               "Pul_Browse", Pul_ShowAvi, "Pul_ShowAvi", Label7, "Label7", Label_SizeAvi, "Label_SizeAvi",
               Label_InfoSource, "Label_InfoSource");
    movieGroup(Frame_Target, "Frame_Target", " Target WMV movie ", Text_PathWmv, "Text_PathWmv",
               Pul_SfogliaWmv, "Pul_SfogliaWmv", Pul_ShowWmv, "Pul_ShowWmv", Label8, "Label8", Label_SizeWmv,
               "Label_SizeWmv", Label_InfoTarget, "Label_InfoTarget");

    Frame_Encode = WithObjectName(new QGroupBox(" Encoding settings ", this), "Frame_Encode");
    auto* grid = new QGridLayout(Frame_Encode);
    // Every settings list is a child of the settings group, so disabling that group during a run
    // disables all of them.
    const auto combo = [this](const char* name) {
        auto* box = WithObjectName(new QComboBox(Frame_Encode), name);
        box->setMinimumWidth(220);
        return box;
    };
    Label1 = WithObjectName(new QLabel("Frame size", Frame_Encode), "Label1");
    Combo_FrameSize = combo("Combo_FrameSize");
    Pul_AddFrameSize = WithObjectName(new QPushButton("Add", Frame_Encode), "Pul_AddFrameSize");
    Pul_RemoveFrameSize = WithObjectName(new QPushButton("Remove", Frame_Encode), "Pul_RemoveFrameSize");
    Pul_Change = WithObjectName(new QPushButton("Change", Frame_Encode), "Pul_Change");
    Label2 = WithObjectName(new QLabel("Bit Rate", Frame_Encode), "Label2");
    Combo_BitRate = combo("Combo_BitRate");
    Label_Audio = WithObjectName(new QLabel("Audio Settings", Frame_Encode), "Label_Audio");
    Combo_AudioSettings = combo("Combo_AudioSettings");
    Label_EncodMethod = WithObjectName(new QLabel("Encoding method", Frame_Encode), "Label_EncodMethod");
    Combo_StepEncoding = combo("Combo_StepEncoding");
    Label3 = WithObjectName(new QLabel("Frame Rate", Frame_Encode), "Label3");
    Combo_FrameRate = combo("Combo_FrameRate");
    Label5 = WithObjectName(new QLabel("Previsions", Frame_Encode), "Label5");
    Label_Previsioni = WithObjectName(new QLabel(Frame_Encode), "Label_Previsioni");
    Label_Previsioni->setFrameShape(QFrame::StyledPanel);
    Label_Previsioni->setMinimumWidth(420);
    auto* sizeButtons = new QHBoxLayout;
    sizeButtons->addWidget(Pul_AddFrameSize);
    sizeButtons->addWidget(Pul_RemoveFrameSize);
    sizeButtons->addWidget(Pul_Change);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Combo_FrameSize, 0, 1);
    grid->addLayout(sizeButtons, 0, 2, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Combo_BitRate, 1, 1);
    grid->addWidget(Label_Audio, 1, 2);
    grid->addWidget(Combo_AudioSettings, 1, 3);
    grid->addWidget(Label_EncodMethod, 2, 0);
    grid->addWidget(Combo_StepEncoding, 2, 1);
    grid->addWidget(Label3, 2, 2);
    grid->addWidget(Combo_FrameRate, 2, 3);
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(Label_Previsioni, 3, 1, 1, 3);
    layout->addWidget(Frame_Encode);

    auto* options = new QHBoxLayout;
    Pul_ShowLastReport =
        WithObjectName(new QPushButton("Show last encoding report", this), "Pul_ShowLastReport");
    Pul_Advanced = WithObjectName(new QPushButton("Set advanced options", this), "Pul_Advanced");
    Pul_ValoriConsigliati =
        WithObjectName(new QPushButton("Set Suggested values", this), "Pul_ValoriConsigliati");
    options->addWidget(Pul_ShowLastReport);
    options->addWidget(Pul_Advanced);
    options->addWidget(Pul_ValoriConsigliati);
    layout->addLayout(options);

    ProgressBar1 = WithObjectName(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    Label_Info = WithObjectName(new QLabel(this), "Label_Info");
    Label_Info->setFrameShape(QFrame::StyledPanel);
    Label_Info->setMinimumHeight(Label_Info->fontMetrics().height() + 6);
    layout->addWidget(Label_Info);

    auto* buttons = new QHBoxLayout;
    Pul_Encode = WithObjectName(new QPushButton("Encode", this), "Pul_Encode");
    Pul_Encode->setEnabled(false);
    Pul_Stop = WithObjectName(new QPushButton("Stop", this), "Pul_Stop");
    Pul_Help = WithObjectName(new QPushButton("Help", this), "Pul_Help");
    Pul_Close = WithObjectName(new QPushButton("Quit", this), "Pul_Close");
    for (QPushButton* b : {Pul_Encode, Pul_Stop, Pul_Help, Pul_Close}) {
        // Buttons with autoDefault off do not become the default button when they take the focus,
        // so Enter does not start an encoding or quit.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Connects a button to a member handler through a pointer-to-member, so each connection fits
    // on one line.
    const auto on = [this](QAbstractButton* button, void (Dialog_Encode::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(Pul_Browse, &Dialog_Encode::Pul_Browse_Click);
    on(Pul_SfogliaWmv, &Dialog_Encode::Pul_SfogliaWmv_Click);
    on(Pul_ShowAvi, &Dialog_Encode::Pul_ShowAvi_Click);
    on(Pul_ShowWmv, &Dialog_Encode::Pul_ShowWmv_Click);
    on(Pul_AddFrameSize, &Dialog_Encode::Pul_AddFrameSize_Click);
    on(Pul_RemoveFrameSize, &Dialog_Encode::Pul_RemoveFrameSize_Click);
    on(Pul_Change, &Dialog_Encode::Pul_Change_Click);
    on(Pul_ValoriConsigliati, &Dialog_Encode::Pul_ValoriConsigliati_Click);
    on(Pul_Advanced, &Dialog_Encode::Pul_Advanced_Click);
    on(Pul_Encode, &Dialog_Encode::Pul_Encode_Click);
    on(Pul_Stop, &Dialog_Encode::Pul_Stop_Click);
    on(Pul_ShowLastReport, &Dialog_Encode::Pul_ShowLastReport_Click);
    on(Pul_Help, &Dialog_Encode::Pul_Help_Click);
    on(Pul_Close, &Dialog_Encode::Pul_Close_Click);
    // These three lists only change the forecast; the frame size and frame rate lists also warn
    // when the choice exceeds the source.
    for (QComboBox* box : {Combo_AudioSettings, Combo_BitRate, Combo_StepEncoding})
        SetClickHandler(box, [this] { UpdatePrevisions(); });
    SetClickHandler(Combo_FrameSize, [this] { Combo_FrameSize_Click(); });
    SetClickHandler(Combo_FrameRate, [this] { Combo_FrameRate_Click(); });
}

void Dialog_Encode::ApplyCaptions() {
    // Replaces the literal captions set in BuildControls with numbered UI texts; the two Browse
    // buttons share text 59.
    setWindowTitle(UiQString(GetUiText(218)));
    const auto text = [](auto* control, int32_t number) { control->setText(UiQString(GetUiText(number))); };
    Frame1->setTitle(UiQString(GetUiText(201)));
    Frame_Target->setTitle(UiQString(GetUiText(202)));
    Frame_Encode->setTitle(UiQString(GetUiText(204)));
    text(Pul_Browse, 59);
    text(Pul_SfogliaWmv, 59);
    text(Label7, 203);
    text(Label8, 203);
    text(Label1, 205);
    text(Pul_AddFrameSize, 211);
    text(Pul_RemoveFrameSize, 212);
    text(Pul_Change, 213);
    text(Label2, 206);
    text(Label_EncodMethod, 208);
    text(Label3, 209);
    text(Label5, 210);
    text(Pul_ShowLastReport, 214);
    text(Pul_Advanced, 215);
    text(Pul_ValoriConsigliati, 216);
    text(Pul_Encode, 217);
    text(Pul_Help, 144);
    text(Pul_Close, 58);
}

bool Dialog_Encode::SourceChosen() const {
    // A source counts as chosen as soon as its path box is not empty; Browse fills the box only
    // after the scan.
    return !Text_PathFilmato->text().isEmpty();
}

// ---- set-up ----

bool Dialog_Encode::ImpostaValori(bool encodeInWmv) {
    try {
        ProgramSettings& s = Settings();
        // Without the encoder utility nothing is set up and false is returned, before any field or
        // list is touched.
        if (!FileExists(EncoderPath())) return false;
        EncodeInWmv = encodeInWmv;
        // Overrides the caption that ApplyCaptions took from UI text 202.
        Frame_Target->setTitle(" Target WMV Video ");
        EncodingStarted = false;
        LastReport.clear();
        // No report yet: nothing to show.
        Pul_ShowLastReport->setEnabled(false);
        // Job is loaded with its advanced part from the settings before the lists are filled, so
        // the forecast at the end sees it.
        LoadAdvancedJobPart(Job, s);
        Pul_Stop->setEnabled(false);

        Combo_AudioSettings->clear();
        // Each audio entry keeps its profile index as data, so position and data match for the
        // profiles; "<NO AUDIO>" comes last with data -1.
        for (size_t i = 0; i < AudioProfileNames.size(); ++i)
            AddEntry(Combo_AudioSettings, std::string(AudioProfileNames[i]), static_cast<int32_t>(i));
        AddEntry(Combo_AudioSettings, "<NO AUDIO>", -1);
        // The design positions are 6 for audio, 2 for the bit rate and 1 for the encoding method.
        SelectStoredPosition(Combo_AudioSettings, s.Encoder.AudioProfileIndex, 6, "audio setting");

        Combo_BitRate->clear();
        // The stored count is clamped to the list size, so a larger count in the settings cannot
        // read past the rate array.
        const int32_t rates = std::clamp(s.Encoder.BitRateCount, 0, kEncoderListSize);
        for (int32_t i = 0; i < rates; ++i) {
            const int32_t rate = s.Encoder.BitRates[static_cast<size_t>(i)];
            // The entry's data is the rate in bps itself, so CollectEncodingJob reads the rate
            // from it; the position is kept separately as BitRateIndex.
            AddEntry(Combo_BitRate, FormatThousands(rate) + " bps", rate);
        }
        SelectStoredPosition(Combo_BitRate, s.Encoder.BitRateIndex, 2, "bit rate");

        FillFrameSizeList();
        // The frame rate list follows SourceInfo, so it selects the source's rate only once a
        // source has been scanned.
        FillFrameRateList();

        Combo_StepEncoding->clear();
        AddEntry(Combo_StepEncoding, "Single Step", 0);
        AddEntry(Combo_StepEncoding, "Double Step", 1);
        SelectStoredPosition(Combo_StepEncoding, s.Encoder.StepEncodingIndex, 1, "encoding method");
        // With no source yet this only clears the forecast.
        UpdatePrevisions();
        return true;
    } catch (const std::exception& e) {
        platform::Ui().Message(std::string("Error in ImpostaValori() of Dialog_Encode: ") + e.what(),
                               MsgButtons::Ok);
        return false;
    }
}

void Dialog_Encode::FillFrameSizeList() {
    const EncoderSettings& e = Settings().Encoder;
    Combo_FrameSize->clear();
    const int32_t count = std::clamp(e.FrameSizeCount, 0, kEncoderListSize);
    for (int32_t i = 0; i < count; ++i) {
        const auto k = static_cast<size_t>(i);
        // Each size entry keeps its slot number as data, for example "640 X 480" with data 0;
        // "<SOURCE>" has data -1 and is always present.
        AddEntry(Combo_FrameSize,
                 std::to_string(e.FrameWidths[k]) + " X " + std::to_string(e.FrameHeights[k]), i);
    }
    AddEntry(Combo_FrameSize, "<SOURCE>", -1);
    // A stored choice with no entry, such as slot 5 when only 3 sizes exist, is logged and
    // replaced by <SOURCE>; -1 is always found.
    if (Combo_FrameSize->findData(e.FrameSizeChoice) < 0) {
        WriteProgramLog("WMV encoder: the stored frame size position " + std::to_string(e.FrameSizeChoice) +
                        " lies outside its list of " + std::to_string(count) +
                        " frame sizes; <SOURCE> is used");
        ShowEntryWithData(Combo_FrameSize, -1);
        return;
    }
    ShowEntryWithData(Combo_FrameSize, e.FrameSizeChoice);
}

void Dialog_Encode::FillFrameRateList() {
    Combo_FrameRate->clear();
    // Rates run from 1 to 30 fps, with each entry's data equal to its rate.
    for (int32_t fps = 1; fps <= 30; ++fps) AddEntry(Combo_FrameRate, std::to_string(fps) + " fps", fps);
    const int found = Combo_FrameRate->findData(SourceInfo.FrameRate);
    // A source rate outside 1..30, such as 0 before any scan or 60, selects the last entry, 30
    // fps.
    Combo_FrameRate->setCurrentIndex(found >= 0 ? found : Combo_FrameRate->count() - 1);
}

// ---- the job and its forecast ----

bool Dialog_Encode::CollectEncodingJob() {
    if (!SourceChosen()) {
        platform::Ui().Message("Missing AVI source file to encode", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    // Lists without a choice are only met half-way through a set-up.
    if (Combo_StepEncoding->currentIndex() < 0 || Combo_BitRate->currentIndex() < 0 ||
        Combo_FrameRate->currentIndex() < 0 || Combo_FrameSize->currentIndex() < 0)
        return false;
    const EncoderSettings& e = Settings().Encoder;
    Job.SourcePath = Text(Text_PathFilmato);
    Job.AudioIndex = ChosenData(Combo_AudioSettings, -1);
    // No audio sends code "0"; otherwise the code is taken at the list position, clamped to 0..8,
    // which is also the profile index because the profiles were added in order.
    Job.AudioCode = Job.AudioIndex == -1 ? "0"
                                         : std::string(AudioProfileCodes[static_cast<size_t>(
                                               std::clamp<int>(Combo_AudioSettings->currentIndex(), 0, 8))]);
    Job.StepMode = ChosenData(Combo_StepEncoding, 0);
    // BitRateIndex keeps the list position and VideoBitRate the bps value stored in that entry.
    Job.BitRateIndex = Combo_BitRate->currentIndex();
    Job.VideoBitRate = ChosenData(Combo_BitRate, 0);
    Job.OutputFrameRate = ChosenData(Combo_FrameRate, 30);
    Job.FrameSizeIndex = ChosenData(Combo_FrameSize, -1);
    // <SOURCE> (-1), or any data outside the slots, encodes at the source's own frame size.
    if (Job.FrameSizeIndex < 0 || Job.FrameSizeIndex >= kEncoderListSize) {
        Job.OutputWidth = SourceInfo.FrameWidth;
        Job.OutputHeight = SourceInfo.FrameHeight;
    } else {
        Job.OutputWidth = e.FrameWidths[static_cast<size_t>(Job.FrameSizeIndex)];
        Job.OutputHeight = e.FrameHeights[static_cast<size_t>(Job.FrameSizeIndex)];
    }
    // A zero side is refused here, for example <SOURCE> with a source whose scan found no frame
    // size.
    if (Job.OutputWidth == 0 || Job.OutputHeight == 0) {
        platform::Ui().Message("Invalid frame size (=0)", MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    return true;
}

void Dialog_Encode::UpdatePrevisions() {
    if (!SourceChosen()) {
        Label_Previsioni->clear();
        return;
    }
    // A job that cannot be collected leaves the previous forecast on screen; CollectEncodingJob
    // has already shown any error.
    if (!CollectEncodingJob()) return;
    const Forecast f =
        PredictEncoding(Job, SourceInfo, Combo_AudioSettings->currentIndex(), Settings().Encoder);
    // The forecast size is kept in Job because the encode loop fills the bar against it.
    Job.PredictedSize = f.PredictedSize;
    Label_Previsioni->setText(
        UiQString(GetUiText(336, SizeToText(f.PredictedSize, false), std::to_string(f.Quality))));
}

// ---- lists ----

void Dialog_Encode::Combo_FrameRate_Click() {
    if (Combo_FrameRate->currentIndex() < 0) return;
    // Asking for more frames per second than the source has shows UI text 334, but the choice
    // stays.
    if (SourceChosen() && ChosenData(Combo_FrameRate, 0) > SourceInfo.FrameRate)
        platform::Ui().Message(GetUiText(334), MsgButtons::Ok);
    UpdatePrevisions();
}

void Dialog_Encode::Combo_FrameSize_Click() {
    if (SourceChosen()) {
        if (Combo_FrameSize->currentIndex() < 0) return;
        const int32_t at = ChosenData(Combo_FrameSize, -1);
        const EncoderSettings& e = Settings().Encoder;
        // The warning needs both sides larger than the source; <SOURCE> never triggers it.
        if (at >= 0 && at < kEncoderListSize &&
            e.FrameWidths[static_cast<size_t>(at)] > SourceInfo.FrameWidth &&
            e.FrameHeights[static_cast<size_t>(at)] > SourceInfo.FrameHeight)
            platform::Ui().Message(GetUiText(334), MsgButtons::Ok);
    }
    UpdatePrevisions();
}

bool Dialog_Encode::AskFrameSize(int32_t& width, int32_t& height) {
    // A non-zero width means that an existing pair is being changed: the prompts read as a change
    // and start from the current values.
    const bool change = width != 0;
    const auto ask = [change](const char* insert, const char* changing, int32_t current, int32_t& value) {
        const std::string prompt = change ? changing : insert;
        std::string answer = change ? std::to_string(current) : std::string();
        if (!platform::Ui().InputBox(prompt, prompt, answer)) return false;
        // Empty input is taken as a cancel and gives no message; a non-numeric or out-of-range
        // side is reported before giving up.
        switch (ReadFrameSide(answer, value)) {
        case FrameSideAnswer::Empty:
            return false;
        case FrameSideAnswer::NotNumeric:
            platform::Ui().Message("You must insert a numeric value (number of pixel)", MsgButtons::Ok,
                                   MsgIcon::Error);
            return false;
        case FrameSideAnswer::OutOfRange:
            platform::Ui().Message("The frame size must be from " + std::to_string(kMinFrameSide) + " to " +
                                       std::to_string(kMaxFrameSide) + " pixels",
                                   MsgButtons::Ok, MsgIcon::Error);
            return false;
        case FrameSideAnswer::Ok:
            return true;
        }
        // Reached only for a value that none of the cases lists, which is refused.
        return false;
    };
    int32_t w = 0;
    int32_t h = 0;
    // Both sides are asked before either is written back, so a cancel at the height leaves width
    // and height as they were.
    if (!ask("Insert new frame witdth value", "Change current frame witdth value", width, w)) return false;
    if (!ask("Insert new frame height value", "Change current frame height value", height, h)) return false;
    width = w;
    height = h;
    return true;
}

void Dialog_Encode::Pul_AddFrameSize_Click() {
    EncoderSettings& e = Settings().Encoder;
    // The stored pairs are capped at kEncoderListSize, and a full list refuses before asking
    // anything.
    if (e.FrameSizeCount >= kEncoderListSize) {
        platform::Ui().Message(
            "Too frame size values stored. You can keep only 16 different frame size couples. If "
            "you wish insert new frame size couple, you must remove or change an old value",
            MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!AskFrameSize(width, height)) return;
    // InsertFrameSize returns the slot that the new pair took, and that entry is selected in the
    // refilled list.
    const int32_t at = InsertFrameSize(e, width, height);
    FillFrameSizeList();
    ShowEntryWithData(Combo_FrameSize, at);
}

void Dialog_Encode::Pul_Change_Click() {
    // -1 stands for <SOURCE> and also for a list with no selection; both are refused.
    const int32_t at = ChosenData(Combo_FrameSize, -1);
    if (at == -1) {
        platform::Ui().Message("you cannot change <SOURCE> frame size, this is a default value",
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    EncoderSettings& e = Settings().Encoder;
    int32_t width = e.FrameWidths[static_cast<size_t>(at)];
    int32_t height = e.FrameHeights[static_cast<size_t>(at)];
    if (!AskFrameSize(width, height)) return;
    // A change is a delete followed by an insert, so the pair can move to another slot; now holds
    // where it ended up.
    DeleteFrameSize(e, at);
    const int32_t now = InsertFrameSize(e, width, height);
    FillFrameSizeList();
    ShowEntryWithData(Combo_FrameSize, now);
}

void Dialog_Encode::Pul_RemoveFrameSize_Click() {
    // With nothing selected, a click does nothing.
    if (Combo_FrameSize->currentIndex() < 0) return;
    const int32_t at = ChosenData(Combo_FrameSize, -1);
    if (at == -1) {
        platform::Ui().Message("You cann't remove <SOURCE> frame size, this is not a real value",
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    DeleteFrameSize(Settings().Encoder, at);
    // The refill selects the stored FrameSizeChoice, or <SOURCE> when that slot no longer exists.
    FillFrameSizeList();
}

// ---- source and target ----

void Dialog_Encode::Pul_Browse_Click() {
    ProgramSettings& s = Settings();
    platform::FileDialogRequest request;
    request.title = "Select AVI source movie";
    request.initialFolder = TrimBlanks(s.AviSourceFolder.Value());
    request.filter = "AVI movies (*.avi)|*.avi";
    std::string chosen;
    if (!platform::Ui().OpenFileDialog(request, chosen) || chosen.empty()) return;
    // The folder of the chosen movie becomes the starting folder for the next source and target
    // dialogs.
    StoreSettingsText(s.AviSourceFolder, GetFileFolder(chosen));
    LastReport.clear();
    // A new source makes the last report stale and blocks Encode until the scan and the lists are
    // in place.
    Pul_ShowLastReport->setEnabled(false);
    Pul_Encode->setEnabled(false);
    if (running_) {
        // The encoding's own output files and its run record stay as they are.
        EncoderRun beside;
        // The run keeps going while the new source is scanned; only Run's fields are spared, by
        // scanning with this separate record.
        beside.WorkFileStem = "scan";
        ScanMovieFile(chosen, SourceInfo, beside, infoLabel_.get(), EncoderPath());
    } else {
        ScanMovieFile(chosen, SourceInfo, Run, infoLabel_.get(), EncoderPath());
    }
    Text_PathFilmato->setText(UiQString(chosen));
    // The target of another source is no proposal for this one: Encode proposes one named
    // after the new source.
    Text_PathWmv->clear();
    Label_InfoTarget->clear();
    Label_SizeWmv->clear();
    TargetInfo = MovieInfo{};
    // A source with audio that is not 16-bit is reported with UI text 328, and the source is still
    // taken.
    if (SourceInfo.HasAudio && SourceInfo.BitsPerSample != 16)
        platform::Ui().Message(GetUiText(328), MsgButtons::Ok, MsgIcon::Error);
    Label_SizeAvi->setText(UiQString(SizeToText(SourceInfo.MovieFileSize, false)));
    Label_InfoSource->setText(UiQString(DescribeMovieInfo(SourceInfo)));
    if (SourceInfo.HasAudio) {
        Combo_AudioSettings->setEnabled(true);
        // When the list stood on "<NO AUDIO>" from a silent source, the stored profile position,
        // clamped to 0..8, is selected again.
        if (ChosenData(Combo_AudioSettings, -1) == -1)
            Combo_AudioSettings->setCurrentIndex(std::clamp(s.Encoder.AudioProfileIndex, 0, 8));
    } else {
        // A silent source is forced to "<NO AUDIO>", and the list is locked so the job cannot ask
        // for audio.
        ShowEntryWithData(Combo_AudioSettings, -1);
        Combo_AudioSettings->setEnabled(false);
    }
    // Rebuilt so that the frame rate list selects the new source's rate.
    FillFrameRateList();
    UpdatePrevisions();
    // Encode becomes usable only outside a run; during a run, the end of the run enables it again
    // through BackToIdle.
    Pul_Encode->setEnabled(!running_);
}

void Dialog_Encode::Pul_SfogliaWmv_Click() {
    ProgramSettings& s = Settings();
    platform::FileDialogRequest request;
    request.title = "Select WMV target file name";
    // The target dialog also starts in the source folder and stores the chosen folder there.
    request.initialFolder = TrimBlanks(s.AviSourceFolder.Value());
    request.filter = "Movies (*.WMV)|*.WMV";
    request.mustExist = false;
    std::string chosen;
    if (!platform::Ui().SaveFileDialog(request, chosen) || chosen.empty()) return;
    StoreSettingsText(s.AviSourceFolder, GetFileFolder(chosen));
    // An existing movie is scanned and its details shown; a new name only goes into the box.
    if (FileExists(chosen)) {
        ShowTargetInfo(chosen, true);
        return;
    }
    Label_InfoTarget->clear();
    Label_SizeWmv->clear();
    Text_PathWmv->setText(UiQString(chosen));
}

void Dialog_Encode::ShowTargetInfo(const std::string& path, bool fixDuration) {
    // The scan runs the utility through Run with UI text 332 as its status; on failure the box
    // keeps its previous path and UI text 333 is shown.
    if (!RunUtilityScan(path, Run, infoLabel_.get(), EncoderPath(), GetUiText(332))) {
        platform::Ui().Message(GetUiText(333), MsgButtons::Ok, MsgIcon::Error);
        RestoreStatusLabelColours(Run);
        return;
    }
    ParseMovieInfo(Run.CapturedOutput, path, TargetInfo);
    Text_PathWmv->setText(UiQString(path));
    Label_SizeWmv->setText(UiQString(SizeToText(TargetInfo.MovieFileSize, false)));
    // When the scan reports no duration, one is computed from the job and the source.
    if (fixDuration && TargetInfo.DurationMs == 0) TargetInfo.DurationMs = EncodedDurationMs(Job, SourceInfo);
    Label_InfoTarget->setText(UiQString(DescribeMovieInfo(TargetInfo)));
}

void Dialog_Encode::PlayMovie(const std::string& path) {
    if (path.empty() || !FileExists(path)) {
        platform::Ui().Message("Missing movie file to play", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The movie is opened with the desktop's default program for its type.
    OpenWithShell(path, std::vector<std::string>{}, false, "");
}

void Dialog_Encode::Pul_ShowAvi_Click() {
    PlayMovie(Text(Text_PathFilmato));
}

void Dialog_Encode::Pul_ShowWmv_Click() {
    PlayMovie(Text(Text_PathWmv));
}

bool Dialog_Encode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text_PathFilmato || watched == Text_PathWmv) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            PlayMovie(Text(static_cast<QLineEdit*>(watched)));
            // Returning true consumes the double click, so the box does not also select a word.
            return true;
        }
        // The path boxes are never edited: the focus goes on to the settings.
        if (event->type() == QEvent::FocusIn) {
            // The focus goes to the audio list, or to the frame size list when the audio list is
            // locked; if that one is disabled too, as during a run, the focus stays.
            QWidget* next = Combo_AudioSettings->isEnabled() ? static_cast<QWidget*>(Combo_AudioSettings)
                                                             : static_cast<QWidget*>(Combo_FrameSize);
            if (next->isEnabled()) next->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- buttons ----

void Dialog_Encode::Pul_ValoriConsigliati_Click() {
    EncoderSettings& e = Settings().Encoder;
    // The suggested values are written into the settings and ImpostaValori refills every list from
    // them: <SOURCE> size, bit rate position 3, audio position 6 and double step.
    e.FrameSizeChoice = -1;
    e.BitRateIndex = 3;
    e.FrameRate = 20;
    e.AudioProfileIndex = 6;
    e.StepEncodingIndex = 1;
    if (SourceChosen()) {
        e.FrameRate = SourceInfo.FrameRate;
        // With a source, its own frame rate is suggested, and audio position 0 when it has no
        // audio.
        if (!SourceInfo.HasAudio) e.AudioProfileIndex = 0;
    }
    ImpostaValori(EncodeInWmv);
}

void Dialog_Encode::Pul_Advanced_Click() {
    if (!SourceChosen()) {
        platform::Ui().Message(GetUiText(327), MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The advanced window works on this Job; the forecast is refreshed only when that window
    // reports a confirmed change.
    Dialog_AdvancedEncoding advanced(Job, this);
    advanced.ImpostaValori();
    advanced.exec();
    if (advanced.ExitValue()) UpdatePrevisions();
}

void Dialog_Encode::Pul_ShowLastReport_Click() {
    // The report is the utility's captured output from the last run, written to a temporary file
    // and opened.
    WriteTempFileAndOpen("encoding_report.txt", LastReport);
}

void Dialog_Encode::Pul_Help_Click() {
    const std::string folder = platform::ProgramFolder();
    std::string help = JoinPath(folder, "my_help_wmv_encoder.txt");
    // A help file of the user's own, "my_help_wmv_encoder.txt", takes precedence over the default
    // one.
    if (!FileExists(help)) help = JoinPath(folder, "help_wmv_encoder.txt");
    OpenWithShell(help, std::vector<std::string>{}, false, "");
}

void Dialog_Encode::Pul_Close_Click() {
    if (running_) EndRunNow();
    // Preferences are stored from the job that was last encoded, and only when an encoding started
    // since the last set-up.
    if (EncodingStarted) StorePreferencesFromJob(LastJob, Settings());
    close();
}

void Dialog_Encode::closeEvent(QCloseEvent* event) {
    // The title bar's close box also ends a live run first, so no utility or partial file outlives
    // the window.
    if (running_) EndRunNow();
    QDialog::closeEvent(event);
}

// ---- the encoding run ----

void Dialog_Encode::Pul_Stop_Click() {
    // Only a request: the encode loop reads it after each event pass and ends the run itself.
    Run.StopRequested = true;
}

void Dialog_Encode::ShowRunning(bool running) {
    // During a run only the source group, Stop, Help and Quit stay live: the settings, the
    // suggested values (a new set-up) and the report belong to the run.
    for (QWidget* w : std::initializer_list<QWidget*>{Pul_Encode, Frame_Encode, Frame_Target, Pul_Advanced,
                                                      Pul_ValoriConsigliati})
        w->setEnabled(!running);
    Pul_ShowLastReport->setEnabled(!running && !LastReport.empty());
}

void Dialog_Encode::BackToIdle() {
    ShowRunning(false);
}

void Dialog_Encode::EndRunNow() {
    // The utility is waited for after being terminated, so it has stopped writing before its
    // partial file is removed.
    if (child_) {
        child_->Terminate(0);
        child_->Wait();
        child_.reset();
    }
    running_ = false;
    // The partial output is removed, so a stopped or abandoned run leaves no half-written movie
    // behind.
    RemoveFile(partial_);
    partial_.clear();
    Label_Info->clear();
    ProgressBar1->setValue(0);
    ClearStatusLabel(Run);
    Pul_Stop->setEnabled(false);
    BackToIdle();
    // Undoes the colour swap that the two-pass blinking may have left on the status line.
    RestoreStatusLabelColours(Run);
}

void Dialog_Encode::Pul_Encode_Click() {
    // DoEvents inside the loop can deliver another click, so a second encoding cannot start inside
    // the first.
    if (running_) return;
    if (!CollectEncodingJob()) return;
    ProgramSettings& s = Settings();
    std::string proposed = Text(Text_PathWmv);
    // With no target in the box, the proposal is the source with a .wmv extension: "intro.avi"
    // becomes "intro.wmv".
    if (proposed.empty()) proposed = ReplaceExtension(Text(Text_PathFilmato), ".wmv");

    platform::FileDialogRequest request;
    request.title = "Select wmv target file name";
    request.filter = "Movies (*.wmv)|*.wmv";
    request.initialFolder = GetFileFolder(proposed);
    request.fileName = GetFileName(proposed);
    request.mustExist = false;
    // Asked below, once a read-only movie has been refused: no question for a file kept anyway.
    request.confirmOverwrite = false;
    std::string target;
    // A cancelled dialog returns before the target box is touched.
    if (!platform::Ui().SaveFileDialog(request, target)) return;
    Text_PathWmv->setText(UiQString(target));
    Label_InfoTarget->clear();
    Label_SizeWmv->clear();
    Text_PathWmv->repaint();
    StoreSettingsText(s.AviSourceFolder, GetFileFolder(target));
    // An empty name from the dialog stops here, after the box and the stored folder were already
    // updated.
    if (target.empty()) return;
    // Deleting the target first would lose the movie itself.
    if (SameFile(target, Job.SourcePath)) {
        platform::Ui().Message(
            "The target file is the source movie itself: choose another name for the WMV file",
            MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // An existing movie is replaced only by a finished one, as a save replaces a file: the new
    // movie is written beside it under a temporary name, and a read-only one is kept at once.
    const bool replacing = FileExists(target);
    std::string error;
    if (std::string refusal = platform::ReadOnlyRefusal(target); !refusal.empty()) {
        platform::Ui().Message(refusal, MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (replacing && !platform::AgreesToLoseWork(target + " already exists.\r\nDo you want to replace it?",
                                                 MsgIcon::Question))
        return;
    // The utility writes to this temporary name in the target's folder; the target itself is
    // touched only once the movie is finished.
    partial_ = platform::TemporaryNameBeside(target, ".wmv", &error);
    if (partial_.empty()) {
        platform::Ui().Message(error, MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // The settings are locked from here on, so the job cannot change under the running utility.
    ShowRunning(true);

    Job.TargetPath = target;
    EncodingStarted = true;
    // LastJob keeps the real target for the stored preferences, while the copy given to the
    // utility writes to the temporary file.
    LastJob = Job;
    EncodingJob run = Job;
    run.TargetPath = partial_;
    const std::string encoder = GetShortPath(EncoderPath());
    const std::vector<std::string> arguments = EncoderArguments(run, encoder);
    // The step list's data is 0 or 1, giving 1 or 2 passes.
    const int passes = ChosenData(Combo_StepEncoding, 0) + 1;
    const std::string encoding = platform::FromQString(Combo_StepEncoding->currentText()) + " Encoding: \"" +
                                 GetFileName(Job.SourcePath) + "\" -> \"" + GetFileName(target) + "\"";
    const std::string status = encoding + " in progress...";
    repaint();
    Label_Info->setText(UiQString(status));
    // How the run ended, in the status line before any box about it: the line no longer says that
    // it runs.
    const auto showEnd = [this, &encoding](const char* end) {
        Label_Info->setText(UiQString(encoding + end));
        Label_Info->repaint();
    };

    child_ = StartEncoderUtility(encoder, arguments, error);
    // If the utility could not start, the run is never marked as running, and the window returns
    // to idle with the temporary name dropped.
    if (!child_) {
        showEnd(" could not start");
        platform::Ui().Message("Error trying to perform the encoder: " + encoder, MsgButtons::Ok);
        partial_.clear();
        BackToIdle();
        return;
    }
    running_ = true;
    // The bar measures the growing file against the forecast size.
    const double total = Job.PredictedSize;
    Run.StopRequested = false;
    Pul_Stop->setEnabled(true);
    Run.Label = infoLabel_.get();
    // The label's colours are saved before the blinking below swaps them, so they can be restored.
    SaveStatusLabelColours(Run);
    using Clock = std::chrono::steady_clock;
    auto blinkMark = Clock::now();
    double length = 0;
    for (;;) {
        // WaitFor returns true once the utility has ended; otherwise each pass waits at most 200
        // ms.
        const bool ended = child_->WaitFor(200);
        // While the file cannot be read, the last length found is kept.
        if (const double now = FileLength(partial_); now >= 0) length = now;
        SetProgressBar(ProgressBar1, total, length);
        // In a two-pass run, while the bar still reads 0, the status shows UI text 335 and swaps
        // foreground and background at most every 600 ms.
        if (ProgressBar1->value() == 0 && passes == 2) {
            Label_Info->setText(UiQString(GetUiText(335)));
            if (Clock::now() - blinkMark > std::chrono::milliseconds(600)) {
                const LabelColours c = infoLabel_->Colours();
                infoLabel_->SetColours({c.Fore, c.Back});
                blinkMark = Clock::now();
            }
            Label_Info->repaint();
        } else {
            RestoreStatusLabelColours(Run);
            Label_Info->setText(UiQString(status));
            Label_Info->repaint();
        }
        // Stop, Browse and the close box are handled here; closing calls EndRunNow, which clears
        // running_.
        platform::Ui().DoEvents();
        if (!running_) return; // the window was closed: the run has ended already
        if (Run.StopRequested) {
            EndRunNow();
            showEnd(" stopped");
            platform::Ui().Message("User breaked the encoding", MsgButtons::Ok);
            return;
        }
        // The second check catches a utility that ended while the events were being handled,
        // before another 200 ms wait.
        if (ended || child_->WaitFor(1)) break;
    }
    // The exit status and signal are read before the child object is released.
    const std::optional<int> exitStatus = child_->ExitCode();
    const std::optional<int> signal = child_->EndSignal();
    child_.reset();
    running_ = false;
    // The utility's output is read only after it has ended, and it becomes the report that the
    // report button shows.
    Run.CapturedOutput = ReadEncoderOutput();
    const std::string message = EncoderMessage(Run.CapturedOutput);
    LastReport = Run.CapturedOutput;
    Pul_ShowLastReport->setEnabled(true);
    // The new movie takes the target's place only once the utility has finished it; anything
    // else leaves the old movie as it was and the part written goes.
    const bool written = FileExists(partial_);
    const std::string unfinished =
        UnfinishedReason(exitStatus, signal, message.starts_with("ERROR:"), written);
    bool made = unfinished.empty();
    std::string placeError;
    // Only a finished movie is moved onto the target; if the move fails, placeError records why.
    if (made && !platform::ReplaceWithFinished(partial_, target, &placeError)) made = false;
    // Any file still under the temporary name is removed, whether the run failed or the move left
    // it behind.
    RemoveFile(partial_);
    partial_.clear();
    // The bar measured the target against the forecast size, which the finished movie seldom
    // reaches: a movie that was made is the whole run.
    if (made) ProgressBar1->setValue(100);
    RestoreStatusLabelColours(Run);
    showEnd(made ? " finished" : " failed");

    if (!message.empty())
        platform::Ui().Message("Mexage from encoder utility: " + message, MsgButtons::Ok,
                               MsgIcon::Information);
    if (made) {
        // A source chosen during the run took the target box for a target of its own: the box and
        // the target's details stay its own.
        if (Text(Text_PathWmv) == target) {
            ShowTargetInfo(target, true);
            showEnd(" finished"); // the scan of the target took the status line
        }
        // UI text 330 asks about the finished target, and Yes plays it.
        if (platform::Ui().Message(GetUiText(330, target), MsgButtons::YesNo, MsgIcon::Question) ==
            MsgResult::Yes)
            PlayMovie(target);
    } else if (!placeError.empty()) {
        platform::Ui().Message("The new movie could not take the place of the target: " + placeError,
                               MsgButtons::Ok, MsgIcon::Error);
    } else if (!replacing && unfinished == kNoMovie) {
        platform::Ui().Message(GetUiText(331), MsgButtons::Ok, MsgIcon::Error);
    } else {
        // For example, a failed run over an existing movie says that the old movie is kept, and a
        // failed run on a new name says whether a part was written and removed.
        const std::string outcome =
            replacing ? "'" + target + "' was not replaced: the movie there is kept as it was."
                      : "No movie was saved as '" + target + "'" +
                            (written ? ": the part written was removed." : ".");
        platform::Ui().Message(
            "The encoding did not finish: " + unfinished + ".\r\n" + outcome + "\r\n" +
                "Click [Show last encoding report] to read what the encoder utility reported.",
            MsgButtons::Ok, MsgIcon::Error);
    }
    // The idle state is restored after the messages, so the final bar and status stay on screen
    // while they are read.
    ProgressBar1->setValue(0);
    Pul_Stop->setEnabled(false);
    Run.StopRequested = false;
    RestoreStatusLabelColours(Run);
    BackToIdle();
}

} // namespace tavrel
