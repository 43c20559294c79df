/*
 * A Qt dialog that edits the advanced settings of an EncodingJob. The constructor builds the
 * controls, applies the font and the numbered captions, and fixes the window size. ImpostaValori
 * fills the combo boxes and text boxes from the job. Ok runs ValidateAdvancedOptions, which writes
 * the controls back into the job and shows a message on the first missing or invalid value; only
 * on success does the dialog accept. Cancel rejects without writing anything, and Help opens the
 * encoder's own help file.
 */
#include "tavrel/tools/media/dialog_advancedencoding.h"

#include "platform/qt/qt_text.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/widgets/controls.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;

std::string Text(const QLineEdit* box) {
    return platform::FromQString(box->text());
}

// Each entry carries its number as item data: ImpostaValori finds it with findData, and
// ValidateAdvancedOptions reads it back with currentData.
void AddEntry(QComboBox* box, const std::string& text, int32_t data) {
    box->addItem(UiQString(text), data);
}

// A typed number's leading number, taken to a whole number (0 when there is none).
int32_t LeadingWhole(std::string_view text) {
    const double v = RoundHalfEven(LeadingNumber(TrimBlanks(text)));
    // The negated test also catches NaN, which gives 0. Values at or below INT32_MIN give
    // INT32_MIN and values above INT32_MAX give INT32_MAX, so the cast never sees an out-of-range
    // value.
    if (!(v > INT32_MIN)) return v != v ? 0 : INT32_MIN;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

} // namespace

// An entry's position is the FilterIndex stored in the job, because ImpostaValori gives each entry
// its index as data.
const std::array<std::string_view, 6>& PreprocessingFilterNames() {
    static constexpr std::array<std::string_view, 6> names = {
        "No filter",
        "Deinterlaces source, with same frame size",
        "Deinterlaces source, with half frame size",
        "Deinterlaces source, with half frame size and double frame rate (fps)",
        "Deinterlaces source, with half vertical frame size and double frame rate (fps)",
        "Converts the video from 30 fps to 24 fps using the inverse telecine filter",
    };
    return names;
}

Dialog_AdvancedEncoding::Dialog_AdvancedEncoding(EncodingJob& job, QWidget* parent)
    : QDialog(parent), job_(job) {
    // The constructor only builds and sizes the window; the combo boxes stay empty until
    // ImpostaValori fills them from the job.
    setObjectName("Dialog_AdvancedEncoding");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(" Advanced encoding settings");
    BuildControls();
    ApplyUiFont(this);
    ApplyCaptions();
    // Sizing comes after the font and the captions, so the fixed size fits the final texts.
    setFixedSize(sizeHint());
    CentreOnScreen(this);
}

void Dialog_AdvancedEncoding::BuildControls() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    const auto label = [this](const char* text, const char* name) {
        return WithObjectName(new QLabel(text, this), name);
    };
    const auto combo = [this](const char* name) { return WithObjectName(new QComboBox(this), name); };
    const auto edit = [this](const char* name) { return WithObjectName(new QLineEdit(this), name); };

    Label2 = label("Title and Author", "Label2");
    Text_NomeFilmato = edit("Text_NomeFilmato");
    // The title and the extra options are capped at kMovieTitleLength and kExtraOptionsLength
    // characters as they are typed.
    Text_NomeFilmato->setMaxLength(static_cast<int>(kMovieTitleLength));
    Label3 = label("Image Quality", "Label3");
    Combo_ImageQuality = combo("Combo_ImageQuality");
    Label4 = label("Key frame distance", "Label4");
    Combo_KeyFrame = combo("Combo_KeyFrame");
    Label5 = label("seconds", "Label5");
    Label6 = label("Codec Version", "Label6");
    Combo_CodecVersione = combo("Combo_CodecVersione");
    Label9 = label("Buffering Time:", "Label9");
    Text_Buffering = edit("Text_Buffering");
    Label12 = label("microseconds", "Label12");
    Label7 = label("Preprocessing filter ", "Label7");
    Combo_Filtro = combo("Combo_Filtro");
    Label8 = label("Additional command line options", "Label8");
    Text_ExtraOpzioni = edit("Text_ExtraOpzioni");
    Text_ExtraOpzioni->setMaxLength(static_cast<int>(kExtraOptionsLength));
    Check_AttivaIntervallo = WithObjectName(new QCheckBox("Encode only following time interval: Start", this),
                                            "Check_AttivaIntervallo");
    Text_StartMs = edit("Text_StartMs");
    Label13 = label("ms", "Label13");
    Label10 = label("End:", "Label10");
    Text_EndMs = edit("Text_EndMs");
    Label11 = label("ms.", "Label11");
    for (QLineEdit* box : {Text_StartMs, Text_EndMs}) {
        box->setAlignment(Qt::AlignCenter);
        box->setMaximumWidth(90);
    }
    Text_Buffering->setMaximumWidth(90);
    Text_NomeFilmato->setMinimumWidth(420);

    grid->addWidget(Label2, 0, 0);
    grid->addWidget(Text_NomeFilmato, 0, 1, 1, 3);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Combo_ImageQuality, 1, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(Combo_KeyFrame, 2, 1);
    grid->addWidget(Label5, 2, 2);
    grid->addWidget(Label6, 3, 0);
    grid->addWidget(Combo_CodecVersione, 3, 1);
    grid->addWidget(Label9, 4, 0);
    grid->addWidget(Text_Buffering, 4, 1);
    grid->addWidget(Label12, 4, 2);
    grid->addWidget(Label7, 5, 0);
    grid->addWidget(Combo_Filtro, 5, 1, 1, 3);
    grid->addWidget(Label8, 6, 0);
    grid->addWidget(Text_ExtraOpzioni, 6, 1, 1, 3);
    auto* interval = new QHBoxLayout;
    interval->addWidget(Check_AttivaIntervallo);
    interval->addWidget(Text_StartMs);
    interval->addWidget(Label13);
    interval->addSpacing(12);
    interval->addWidget(Label10);
    interval->addWidget(Text_EndMs);
    interval->addWidget(Label11);
    interval->addStretch(1);
    grid->addLayout(interval, 7, 0, 1, 4);

    Pul_Ok = WithObjectName(new QPushButton("Ok", this), "Pul_Ok");
    Pul_Cancel = WithObjectName(new QPushButton("Cancel", this), "Pul_Cancel");
    Pul_Help = WithObjectName(new QPushButton("Help", this), "Pul_Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {Pul_Ok, Pul_Cancel, Pul_Help}) {
        // With auto-default off, no button becomes the default one that Enter presses from a text
        // box.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 8, 0, 1, 4);

    connect(Pul_Ok, &QPushButton::clicked, this, [this] { Pul_Ok_Click(); });
    connect(Pul_Cancel, &QPushButton::clicked, this, [this] { Pul_Cancel_Click(); });
    connect(Pul_Help, &QPushButton::clicked, this, [this] { Pul_Help_Click(); });
    // Only the user's clicks, not the set-up's.
    connect(Check_AttivaIntervallo, &QCheckBox::clicked, this, [this] { Check_AttivaIntervallo_Click(); });
}

void Dialog_AdvancedEncoding::ApplyCaptions() {
    // Captions come from the UI text table by number and replace the English texts given at build
    // time. Pul_Ok keeps "Ok", and Label13 and Label11 share text 377.
    setWindowTitle(UiQString(GetUiText(379)));
    const auto text = [](auto* control, int32_t number) { control->setText(UiQString(GetUiText(number))); };
    text(Label2, 367);
    text(Label3, 368);
    text(Label4, 369);
    text(Label5, 372);
    text(Label6, 370);
    text(Label9, 371);
    text(Label12, 373);
    text(Label7, 374);
    text(Label8, 375);
    text(Check_AttivaIntervallo, 376);
    text(Label13, 377);
    text(Label10, 378);
    text(Label11, 377);
    text(Pul_Cancel, 145);
    text(Pul_Help, 144);
}

// Each call clears and refills every combo box, so it can run again. A job value with no matching
// entry leaves that combo with no selection: ImageQuality 0 finds no data, and Ok then refuses
// with "Missing image quality".
void Dialog_AdvancedEncoding::ImpostaValori() {
    Combo_Filtro->clear();
    const auto& filters = PreprocessingFilterNames();
    for (size_t i = 0; i < filters.size(); ++i)
        AddEntry(Combo_Filtro, std::string(filters[i]), static_cast<int32_t>(i));
    Combo_Filtro->setCurrentIndex(Combo_Filtro->findData(job_.FilterIndex));

    Text_ExtraOpzioni->setText(UiQString(TrimBlanks(job_.ExtraOptions)));
    Text_NomeFilmato->setText(UiQString(TrimBlanks(job_.MovieTitle)));
    Text_Buffering->setText(QString::number(job_.BufferMs));

    Combo_CodecVersione->clear();
    AddEntry(Combo_CodecVersione, "WMV7", 7);
    AddEntry(Combo_CodecVersione, "WMV8", 8);
    // MatchFixedString compares without case, so a stored "wmv8" still selects WMV8.
    Combo_CodecVersione->setCurrentIndex(
        Combo_CodecVersione->findText(UiQString(TrimBlanks(job_.Codec)), Qt::MatchFixedString));

    Combo_ImageQuality->clear();
    for (int32_t q = 1; q <= 100; ++q) AddEntry(Combo_ImageQuality, std::to_string(q) + " %", q);
    Combo_ImageQuality->setCurrentIndex(Combo_ImageQuality->findData(job_.ImageQuality));

    Combo_KeyFrame->clear();
    for (int32_t s = 1; s <= 10; ++s) AddEntry(Combo_KeyFrame, std::to_string(s), s);
    Combo_KeyFrame->setCurrentIndex(Combo_KeyFrame->findData(job_.KeyFrameDistance));

    // EndMs 0 means no interval, -1 means up to the end and shows as "end", and any other value
    // shows as a number of milliseconds.
    if (job_.EndMs != 0) {
        Check_AttivaIntervallo->setChecked(true);
        Text_StartMs->setText(QString::number(job_.StartMs));
        Text_EndMs->setText(job_.EndMs == -1 ? QStringLiteral("end") : QString::number(job_.EndMs));
    } else {
        Check_AttivaIntervallo->setChecked(false);
        Text_StartMs->setText("0");
        Text_EndMs->setText("end");
    }
}

void Dialog_AdvancedEncoding::Check_AttivaIntervallo_Click() {
    // Runs on every click, whether it checks or unchecks the box, and resets both boxes; "END" is
    // read back as -1, the same as "end".
    Text_StartMs->setText("0");
    Text_EndMs->setText("END");
}

bool Dialog_AdvancedEncoding::ValidateAdvancedOptions() {
    const auto refuse = [](const char* text) {
        platform::Ui().Message(text, MsgButtons::Ok, MsgIcon::Error);
        return false;
    };
    // Fields are written into the job as they pass, so a refusal further down leaves the earlier
    // fields already changed.
    job_.MovieTitle = TrimBlanks(Text(Text_NomeFilmato));
    if (Combo_ImageQuality->currentIndex() < 0) return refuse("Missing image quality");
    job_.ImageQuality = Combo_ImageQuality->currentData().toInt();
    if (Combo_KeyFrame->currentIndex() < 0) return refuse("Missing key frame distance");
    job_.KeyFrameDistance = Combo_KeyFrame->currentData().toInt();
    if (Combo_CodecVersione->currentIndex() < 0) return refuse("Missing Codec Version");
    job_.Codec = platform::FromQString(Combo_CodecVersione->currentText());
    if (Combo_Filtro->currentIndex() < 0) return refuse("Missing Filter");
    job_.FilterIndex = Combo_Filtro->currentData().toInt();
    job_.ExtraOptions = TrimBlanks(Text(Text_ExtraOpzioni));
    if (Check_AttivaIntervallo->isChecked()) {
        // Start and end keep only the leading number of what was typed, and text without one gives
        // 0.
        job_.StartMs = LeadingWhole(Text(Text_StartMs));
        const std::string end = TrimBlanks(Text(Text_EndMs));
        job_.EndMs = platform::EqualsNoCase(end, "end") ? -1 : LeadingWhole(end);
    } else {
        job_.EndMs = 0;
        job_.StartMs = 0;
    }
    // The buffering time must read as a number and be at least 500: 499 is refused and 500
    // accepted.
    int32_t buffer = 0;
    if (!ReadRoundedNumber(TrimBlanks(Text(Text_Buffering)), buffer))
        return refuse("Missing Buffering Time numeric value");
    if (buffer < 500)
        return refuse("Value of Buffering Time is not valid. Buffering time must be >= 500 microseconds");
    job_.BufferMs = buffer;
    return true;
}

void Dialog_AdvancedEncoding::Pul_Ok_Click() {
    if (!ValidateAdvancedOptions()) return;
    // exitValue_ records the outcome alongside accept or reject.
    exitValue_ = true;
    accept();
}

void Dialog_AdvancedEncoding::Pul_Cancel_Click() {
    exitValue_ = false;
    reject();
}

void Dialog_AdvancedEncoding::Pul_Help_Click() {
    // The help file is looked for beside the encoder path in the settings, the .chm first and then
    // the .txt. When neither exists, the message names the .chm path.
    const std::string folder = GetFileFolder(TrimBlanks(State().Settings.WmvEncoderPath.Value()));
    const std::string chm = JoinPath(folder, "WMEnUtil.chm");
    const std::string ours = JoinPath(folder, "WMEnUtil.txt");
    const std::string help = FileExists(chm) ? chm : ours;
    if (!FileExists(help)) {
        platform::Ui().Message(
            "ERROR: cann't find the help file supplied with WMV Encoder. File not found: " + chm,
            MsgButtons::Ok);
        return;
    }
    OpenWithShell(help, std::vector<std::string>{}, false, "");
}

} // namespace tavrel
