/*
 * Tests the WMV encoder window and its advanced-options window. Small shell scripts set as the
 * encoder path answer a scan (two arguments, "-input" and a file) with a report, and otherwise
 * write to their fourth argument, the target movie. EncoderWindow loads first-start preferences
 * and builds Dialog_Encode; ImpostaValori(true) must run after the encoder path is set. A test
 * then scans a source with Pul_Browse_Click and starts a run with Pul_Encode_Click, which asks for
 * the target, may ask whether to replace it, and runs the utility. During the run the window
 * yields through RunUi::DoEvents, whose hook lets a test press buttons mid-run. The last tests use
 * a real encoder build and the main window's button.
 */
#include "tavrel/tools/media/dialog_encode.h"

#include "platform/process.h"
#include "platform/qt/qt_text.h"
#include "platform/recording_launcher.h"
#include "shared/file_ops.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/media/dialog_advancedencoding.h"
#include "tests/support/run_program.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tuple>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace tavrel;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Answers No to every question (so nothing is played) unless `play` is set: then Yes, and what is
// played from then on is recorded in `player`. Lets a test act where the window yields to its
// events during a run.
class RunUi : public platform::FakeUi {
  public:
    // FakeUi records the box first. onMessage then runs while the box counts as shown, so a test
    // can read the window's state as the user would see it.
    platform::MsgResult Message(std::string_view text, platform::MsgButtons buttons, platform::MsgIcon icon,
                                std::string_view title, int defaultButton) override {
        const platform::MsgResult r = FakeUi::Message(text, buttons, icon, title, defaultButton);
        if (onMessage) onMessage();
        // Only yes/no boxes get a chosen answer. Any other box returns the base class's result.
        if (buttons != platform::MsgButtons::YesNo) return r;
        // The replace question is recognised by how its text ends. With replace empty, the base
        // class's answer stands (the box's default, or its close answer when closeUnanswered is
        // set).
        if (text.ends_with("Do you want to replace it?")) return replace.value_or(r);
        if (!play) return platform::MsgResult::No;
        // The launcher is created only on the first Yes, so a run that offers nothing to play
        // leaves player null.
        if (!player) player = std::make_unique<platform::RecordingLauncher>();
        return platform::MsgResult::Yes;
    }
    bool play = false;
    // The answer to replacing a movie; none: the box's own (its default, or its close answer).
    std::optional<platform::MsgResult> replace = platform::MsgResult::Yes;
    std::unique_ptr<platform::RecordingLauncher> player;
    // Processing events here delivers clicks a test queued during a run. The hook runs after them,
    // once per yield, so it can count cycles.
    void DoEvents() override {
        ++doEventsCalls;
        QApplication::processEvents();
        if (hook) hook();
    }
    std::function<void()> hook;
    std::function<void()> onMessage; // runs while each message is up
};

// Returns an empty string on exit status 0 and the tool's output otherwise. An ASSERT_EQ against
// "" therefore shows the output when a tool fails. The output goes to *output only when a pointer
// is given.
std::string RunTool(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* output = nullptr) {
    int code = 0;
    const std::string out = testing_support::RunToEnd(program, arguments, code);
    if (output) *output = out;
    return code == 0 ? "" : out;
}

// The encoder window over a program folder of its own, with a first start's preferences.
struct EncoderWindow {
    frame_testing::FrameWorld world;
    RunUi ui;
    std::unique_ptr<Dialog_Encode> dialog;

    // Defaults come first so every list has its first-start values. The encoder path may be "",
    // and the first test relies on that to show ImpostaValori refusing.
    explicit EncoderWindow(const std::string& encoder) {
        ProgramSettings& s = State().Settings;
        SetNewRecordDefaults(s, 0);
        FillEncoderListDefaults(s);
        s.WmvEncoderPath.Set(encoder);
        CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn);
        dialog = std::make_unique<Dialog_Encode>();
    }
    // Writes the body under a shell shebang and marks it executable (0755) so the window can start
    // it. Returns the full path.
    std::string Script(const std::string& name, const std::string& body) const {
        const std::string path = world.dir.Write(name, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    }
};

// A scan report for any "-input" alone; an encoding writes its target in three steps.
const std::string kFakeUtility = R"(
if [ "$1" = "-input" ] && [ "$#" = 2 ]; then
  printf 'Format: fake\nWidth: 320\nHeight: 240\nFrame rate: 25\nTotal file length: 2000\nAudio: pcm\nBits per sample: 16\n'
  exit 0
fi
target="$4"
for i in 1 2 3; do head -c 60000 /dev/zero >> "$target"; sleep 0.3; done
echo "WARNING: low rate"
echo "ERROR: disk trouble" >&2
)";

TEST(DialogEncode, SetUpListsAndFrameSizeCommands) {
    EncoderWindow w("");
    // An empty encoder path makes ImpostaValori return false without showing anything.
    EXPECT_FALSE(w.dialog->ImpostaValori(true)); // no encoder: no window, no message
    EXPECT_TRUE(w.ui.shown.empty());
    const std::string encoder = w.Script("utility", kFakeUtility);
    State().Settings.WmvEncoderPath.Set(encoder);
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    EXPECT_EQ(d.windowTitle(), " Encoding AVI Video in WMV format");
    EXPECT_EQ(d.Frame_Target->title(), " Target WMV Video ");
    // The audio list holds ten settings; the default selection is the 16000 Hz mono entry.
    EXPECT_EQ(d.Combo_AudioSettings->count(), 10);
    EXPECT_EQ(d.Combo_AudioSettings->currentText(), "16000HZ 16.000 bps mono");
    EXPECT_EQ(d.Combo_BitRate->currentText(), "384,000 bps");
    EXPECT_EQ(d.Combo_FrameSize->currentText(), "<SOURCE>");
    EXPECT_EQ(d.Combo_FrameRate->currentText(), "30 fps");
    EXPECT_EQ(d.Combo_StepEncoding->currentText(), "Double Step");
    EXPECT_FALSE(d.Pul_Encode->isEnabled());
    EXPECT_FALSE(d.Pul_Stop->isEnabled());
    EXPECT_FALSE(d.Pul_ShowLastReport->isEnabled()); // no report yet

    // Frame sizes: the stored list, "<SOURCE>" refused, a typed size checked.
    SelectListIndex(d.Combo_FrameSize, d.Combo_FrameSize->count() - 1);
    // The last entry is <SOURCE>, so both removing and changing it are refused with their own
    // messages.
    d.Pul_RemoveFrameSize_Click();
    d.Pul_Change_Click();
    EXPECT_THAT(w.ui.Messages(),
                ElementsAre("You cann't remove <SOURCE> frame size, this is not a real value",
                            "you cannot change <SOURCE> frame size, this is a default value"));
    // The two answers are taken as width, then height.
    w.ui.inputAnswers = {"640", "480"};
    d.Pul_AddFrameSize_Click();
    // The new size lands at index 7, the selection is at 8, and the stored count rises to 11.
    EXPECT_EQ(d.Combo_FrameSize->currentIndex(), 8);
    EXPECT_EQ(d.Combo_FrameSize->itemText(7), "640 X 480");
    EXPECT_EQ(State().Settings.Encoder.FrameSizeCount, 11);
    // 5000 is above the 4096 limit. A non-numeric answer is refused with its own message, and
    // neither adds a size.
    w.ui.inputAnswers = {"5000"};
    d.Pul_AddFrameSize_Click();
    EXPECT_EQ(w.ui.Messages().back(), "The frame size must be from 1 to 4096 pixels");
    w.ui.inputAnswers = {"wide"};
    d.Pul_AddFrameSize_Click();
    EXPECT_EQ(w.ui.Messages().back(), "You must insert a numeric value (number of pixel)");
    EXPECT_EQ(State().Settings.Encoder.FrameSizeCount, 11);
    SelectListIndex(d.Combo_FrameSize, 0);
    // After the change, item 0 reads 200 X 150 while the selection shows 1000 X 100, so the
    // changed size does not stay at position 0. Removing it brings the stored count back to 10.
    w.ui.inputAnswers = {"1000", "100"};
    d.Pul_Change_Click();
    EXPECT_EQ(d.Combo_FrameSize->itemText(0), "200 X 150");
    EXPECT_EQ(d.Combo_FrameSize->currentText(), "1000 X 100");
    d.Pul_RemoveFrameSize_Click();
    EXPECT_EQ(State().Settings.Encoder.FrameSizeCount, 10);

    // No source yet: advanced options refused, nothing to forecast.
    d.Pul_Advanced_Click();
    EXPECT_EQ(w.ui.Messages().back(), GetUiText(327));
    EXPECT_TRUE(d.Label_Previsioni->text().isEmpty());
}

TEST(DialogEncode, FakeUtilityRunShowsProgressReportsTheErrorAndKeepsThePreferences) {
    EncoderWindow w("");
    const std::string encoder = w.Script("utility", kFakeUtility);
    State().Settings.WmvEncoderPath.Set(encoder);
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    // A 1000-byte source; the scan report gives its frame rate (25) and its size (320x240).
    const std::string avi = w.world.dir.Write("movies/a.avi", std::string(1000, 'a'));
    w.ui.fileAnswers = {avi};
    d.Pul_Browse_Click();
    EXPECT_EQ(d.SourceInfo.FrameRate, 25);
    EXPECT_EQ(d.Combo_FrameRate->currentText(), "25 fps");
    EXPECT_TRUE(d.Pul_Encode->isEnabled());
    EXPECT_THAT(platform::FromQString(d.Label_InfoSource->text()), HasSubstr("Frame_Size=(320x240)"));
    // The scan also remembers the source's folder in the settings.
    EXPECT_EQ(State().Settings.AviSourceFolder.Value(), w.world.dir / "movies");
    // A higher frame rate than the source's is questioned.
    SelectListIndex(d.Combo_FrameRate, 29);
    EXPECT_EQ(w.ui.Messages().back(), GetUiText(334));
    SelectListIndex(d.Combo_FrameRate, 19);
    EXPECT_FALSE(d.Label_Previsioni->text().isEmpty());

    // The target proposed is the source with ".wmv"; the run shows the growing file. While it
    // runs only the source group, Stop, Help and Quit are live, and a new source scanned then
    // leaves the run's output alone.
    const std::string other = w.world.dir.Write("other/b.avi", std::string(500, 'b'));
    std::vector<int> progress;
    int cycles = 0;
    // Records the bar at every yield. On the second yield it checks which controls are live and
    // browses a new source mid-run.
    w.ui.hook = [&] {
        progress.push_back(d.ProgressBar1->value());
        if (++cycles != 2) return;
        for (QWidget* live : std::initializer_list<QWidget*>{d.Pul_Browse, d.Pul_ShowAvi, d.Pul_Stop,
                                                             d.Pul_Help, d.Pul_Close})
            EXPECT_TRUE(live->isEnabled()) << live->objectName().toStdString();
        for (QWidget* held :
             std::initializer_list<QWidget*>{d.Pul_Encode, d.Frame_Encode, d.Frame_Target, d.Pul_Advanced,
                                             d.Pul_ValoriConsigliati, d.Pul_ShowLastReport})
            EXPECT_FALSE(held->isEnabled()) << held->objectName().toStdString();
        frame_testing::SaveWindowPicture(d, "dialog_encode_running");
        // The answer goes to the front so that this browse takes `other` even when other answers
        // are still queued.
        w.ui.fileAnswers.push_front(other);
        d.Pul_Browse->click();
        // A scan during a run keeps Encode disabled until the run ends.
        EXPECT_FALSE(d.Pul_Encode->isEnabled());
    };
    w.ui.fileAnswers = {w.world.dir / "movies/a.wmv"};
    w.ui.shown.clear();
    // The count before the click locates this Encode click's own target request at index `asked`.
    const size_t asked = w.ui.fileRequests.size();
    d.Pul_Encode_Click();
    w.ui.hook = nullptr;
    // The source box shows the source chosen mid-run, not the one being encoded.
    EXPECT_EQ(platform::FromQString(d.Text_PathFilmato->text()), other);
    ASSERT_GT(w.ui.fileRequests.size(), asked);
    EXPECT_EQ(w.ui.fileRequests[asked].fileName, "a.wmv");
    EXPECT_EQ(w.ui.fileRequests[asked].initialFolder, w.world.dir / "movies");
    EXPECT_THAT(progress, Contains(testing::Gt(0)));
    const std::vector<std::string> messages = w.ui.Messages();
    ASSERT_GE(messages.size(), 2u);
    // The line the script writes to stderr is shown first. The failure box then gives the reason,
    // and the run counts as failed even though the script exits 0.
    EXPECT_EQ(messages[0], "Mexage from encoder utility: ERROR: disk trouble");
    EXPECT_THAT(messages[1],
                testing::StartsWith("The encoding did not finish: the encoder utility reported an error."));
    // No movie existed before, so the failed run leaves no target at all.
    EXPECT_FALSE(FileExists(w.world.dir / "movies/a.wmv"));
    // The report keeps the utility's standard output, including the warning line.
    EXPECT_THAT(d.LastReport, HasSubstr("WARNING: low rate"));
    EXPECT_TRUE(d.Text_PathWmv->text().isEmpty()); // the new source's target is still to choose
    EXPECT_TRUE(d.Pul_Encode->isEnabled());
    EXPECT_EQ(d.ProgressBar1->value(), 0);
    // LastJob keeps the rate the run used (20 fps), separate from what the lists now show.
    EXPECT_EQ(d.LastJob.OutputFrameRate, 20);
    EXPECT_TRUE(d.Pul_ShowLastReport->isEnabled());

    // A new source: the target proposed is named after it, not the last one encoded.
    for (const auto& [source, proposed, folder] : {std::tuple{avi, "a.wmv", w.world.dir / "movies"},
                                                   std::tuple{other, "b.wmv", w.world.dir / "other"}}) {
        w.ui.fileAnswers = {source};
        d.Pul_Browse_Click();
        w.ui.fileAnswers = {""};
        d.Pul_Encode_Click();
        EXPECT_EQ(w.ui.fileRequests.back().fileName, proposed);
        EXPECT_EQ(w.ui.fileRequests.back().initialFolder, folder);
    }

    // Quit writes the preferences from the job that ran, not from the lists as they are now.
    SelectListIndex(d.Combo_FrameRate, 9);
    d.Pul_Close_Click();
    EXPECT_EQ(State().Settings.Encoder.FrameRate, 20);
    EXPECT_EQ(State().Settings.Encoder.AudioProfileIndex, 6);
}

// The end of a run shows its target in the target box, with the duration of the run's source
// when the target's scan gives none, unless a source chosen during the run has taken the box:
// then the box stays empty and Encode proposes a target named after that source. The finished
// movie is offered to play either way, with the progress bar full: the forecast size is only a
// forecast, and the finished movie may be far smaller.
TEST(DialogEncode, TheEndOfARunLeavesTheTargetBoxToASourceChosenDuringIt) {
    for (const bool browse : {false, true}) {
        SCOPED_TRACE(browse ? "a new source during the run" : "no new source");
        EncoderWindow w("");
        // The scan gives b.avi 5000 ms and other sources 2000 ms, and gives a .wmv no length at
        // all. The finished target's duration (2000) must therefore come from the run's source.
        const std::string encoder = w.Script("utility", R"(
if [ "$1" = "-input" ] && [ "$#" = 2 ]; then
  printf 'Format: fake\nWidth: 320\nHeight: 240\nFrame rate: 25\nAudio: pcm\nBits per sample: 16\n'
  case "$2" in *.wmv) ;; *b.avi) echo 'Total file length: 5000' ;; *) echo 'Total file length: 2000' ;; esac
  exit 0
fi
for i in 1 2; do head -c 60000 /dev/zero >> "$4"; sleep 0.3; done
)");
        State().Settings.WmvEncoderPath.Set(encoder);
        ASSERT_TRUE(w.dialog->ImpostaValori(true));
        Dialog_Encode& d = *w.dialog;
        const std::string avi = w.world.dir.Write("movies/a.avi", std::string(1000, 'a'));
        const std::string other = w.world.dir.Write("other/b.avi", std::string(500, 'b'));
        const std::string wmv = w.world.dir / "movies/a.wmv";
        w.ui.fileAnswers = {avi};
        d.Pul_Browse_Click();
        // Starts as true when no browse is wanted, so the hook does nothing in that pass.
        bool browsed = !browse;
        w.ui.hook = [&] {
            if (browsed) return;
            browsed = true;
            w.ui.fileAnswers.push_front(other);
            d.Pul_Browse->click();
        };
        // With play set, the offer to play the finished movie is answered Yes and recorded.
        w.ui.play = true;
        w.ui.fileAnswers = {wmv};
        std::vector<int> barAtMessages;
        // Captures the bar and a picture at each box, so the finish box is seen with the bar full
        // (100).
        w.ui.onMessage = [&] {
            barAtMessages.push_back(d.ProgressBar1->value());
            frame_testing::SaveWindowPicture(d, "dialog_encode_finished");
        };
        d.Pul_Encode_Click();
        w.ui.hook = nullptr;
        w.ui.onMessage = nullptr;
        ASSERT_TRUE(browsed);
        ASSERT_TRUE(FileExists(wmv));
        EXPECT_EQ(w.ui.Messages(), std::vector<std::string>{GetUiText(330, wmv)});
        EXPECT_THAT(barAtMessages, ElementsAre(100));
        EXPECT_EQ(d.ProgressBar1->value(), 0); // back to idle once answered
        ASSERT_NE(w.ui.player, nullptr);
        ASSERT_EQ(w.ui.player->calls.size(), 1u);
        EXPECT_EQ(w.ui.player->calls[0].kind, platform::RecordingLauncher::Call::Kind::Open);
        EXPECT_EQ(w.ui.player->calls[0].program, wmv);

        // With a mid-run browse, the target box and its labels stay empty and TargetInfo has no
        // duration. SourceInfo holds b.avi's 5000 ms.
        EXPECT_EQ(platform::FromQString(d.Text_PathWmv->text()), browse ? "" : wmv);
        EXPECT_EQ(d.Label_InfoTarget->text().isEmpty(), browse);
        EXPECT_EQ(d.Label_SizeWmv->text().isEmpty(), browse);
        EXPECT_EQ(d.TargetInfo.DurationMs, browse ? 0 : 2000);
        EXPECT_EQ(d.SourceInfo.DurationMs, browse ? 5000 : 2000);
        w.ui.fileAnswers = {""};
        d.Pul_Encode_Click();
        EXPECT_EQ(w.ui.fileRequests.back().fileName, browse ? "b.wmv" : "a.wmv");
        EXPECT_EQ(w.ui.fileRequests.back().initialFolder, w.world.dir / (browse ? "other" : "movies"));
    }
}

TEST(DialogEncode, StopEndsTheWholeUtilityAndTheTargetIsRefusedWhenItIsTheSource) {
    EncoderWindow w("");
    const std::string marker = w.world.dir / "late";
    // The run branch writes "started" to the target and starts a background subshell that touches
    // the marker after 1.5 s, then waits for it.
    const std::string encoder =
        w.Script("utility", "if [ \"$#\" = 2 ]; then echo 'Width: 64'; echo 'height: 48'; "
                            "exit 0; fi\necho started > \"$4\"\n(sleep 1.5; touch '" +
                                marker + "') &\nwait\n");
    State().Settings.WmvEncoderPath.Set(encoder);
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    const std::string avi = w.world.dir.Write("a.avi", "movie");
    w.ui.fileAnswers = {avi};
    d.Pul_Browse_Click();
    d.LastReport = "earlier";

    // The source itself as target: refused before anything is deleted.
    w.ui.fileAnswers = {avi};
    d.Pul_Encode_Click();
    EXPECT_THAT(w.ui.Messages().back(), HasSubstr("is the source movie itself"));
    EXPECT_EQ(ReadWholeFile(avi), "movie");
    EXPECT_TRUE(d.Pul_Encode->isEnabled());

    const std::string target = w.world.dir / "out.wmv";
    int cycles = 0;
    w.ui.hook = [&] {
        // Stop is pressed on the third yield, while the utility is still waiting on its child.
        if (++cycles == 3) {
            EXPECT_FALSE(d.Pul_Encode->isEnabled());
            EXPECT_TRUE(d.Pul_Stop->isEnabled());
            d.Pul_Stop->click();
        }
    };
    w.ui.fileAnswers = {target};
    d.Pul_Encode_Click();
    EXPECT_EQ(w.ui.Messages().back(), "User breaked the encoding");
    EXPECT_FALSE(FileExists(target));
    EXPECT_EQ(d.LastReport, "earlier");
    EXPECT_TRUE(d.Pul_Encode->isEnabled());
    EXPECT_FALSE(d.Pul_Stop->isEnabled());
    // After 1.8 s the child would have touched the marker. Its absence shows Stop ended the child
    // as well as the shell.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_FALSE(FileExists(marker));
}

// A movie chosen as the target is replaced only by a finished new one, which takes its mode: the
// utility must end by itself with status 0, report no error and leave a movie. Any other run
// leaves the old movie as it was, mode included, says why it did not finish (the status or the
// signal), and leaves no partial movie beside it; without an old movie it leaves none at all. A
// read-only movie is refused before the question whether to replace it, and before anything runs.
// The status line tells how a run ended by the time its box shows, and keeps telling it after.
TEST(DialogEncode, AnExistingMovieIsReplacedOnlyByAFinishedOne) {
    struct Case {
        const char* what;
        std::string encoding; // what the utility does with "$4", the movie it writes
        mode_t mode;          // of the old movie; 0 for none
        bool stop;            // Stop is pressed during the run
        std::string expected; // the target's bytes after the run; "-" for no file
        std::string message;  // the start of the last message shown
        std::string reason;   // in the last message
    };
    const std::string part = "echo part > \"$4\"\n";
    // A killed shell would leave a core file in the program folder.
    const std::string killed = "ulimit -c 0\n" + part + "kill -";
    const std::string notFinished = "The encoding did not finish: ";
    const std::vector<Case> cases = {
        {"reports an error after writing a part", part + "echo 'ERROR: disk full'", 0640, false, "old movie",
         notFinished, "the encoder utility reported an error."},
        {"an error line with nothing after it", part + "echo 'ERROR:'", 0640, false, "old movie", notFinished,
         "the encoder utility reported an error."},
        {"exits with status 1 after writing a part", part + "exit 1", 0640, false, "old movie", notFinished,
         "the encoder utility ended with status 1."},
        {"killed by SIGKILL after writing a part", killed + "KILL $$", 0640, false, "old movie", notFinished,
         "the encoder utility was ended by signal 9 (SIGKILL)."},
        {"killed by SIGSEGV after writing a part", killed + "SEGV $$", 0600, false, "old movie", notFinished,
         "the encoder utility was ended by signal 11 (SIGSEGV)."},
        {"exits 0 without writing anything", "exit 0", 0640, false, "old movie", notFinished,
         "the encoder utility wrote no movie."},
        {"writes nothing and warns", "echo 'WARNING: nothing to do'", 0640, false, "old movie", notFinished,
         "the encoder utility wrote no movie."},
        {"stopped", part + "sleep 5", 0640, true, "old movie", "User breaked the encoding", ""},
        {"finishes", "echo new > \"$4\"", 0640, false, "new\n", "The encoding is finished.", ""},
        {"read-only", "echo new > \"$4\"", 0444, false, "old movie", "Cannot write '", ""},
        {"no old movie, exits with status 1 after writing a part", part + "exit 1", 0, false, "-",
         notFinished, "': the part written was removed."},
        {"no old movie, reports an error after writing a part", part + "echo 'ERROR: disk full'", 0, false,
         "-", notFinished, "the encoder utility reported an error."},
        {"no old movie, writes nothing", "exit 0", 0, false, "-", "The encoder did not write the target file",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncoderWindow w("");
        const std::string started = w.world.dir / "started";
        const std::string encoder = w.Script(
            "utility", "if [ \"$#\" = 2 ]; then echo 'Width: 64'; echo 'Height: 48'; exit 0; fi\ntouch '" +
                           started + "'\n" + c.encoding + "\n");
        State().Settings.WmvEncoderPath.Set(encoder);
        ASSERT_TRUE(w.dialog->ImpostaValori(true));
        Dialog_Encode& d = *w.dialog;
        w.ui.fileAnswers = {w.world.dir.Write("movies/a.avi", "movie")};
        d.Pul_Browse_Click();
        const std::string target = w.world.dir / "movies/out.wmv";
        // Mode 0 means no old movie. Otherwise the old movie gets the case's mode, which is
        // checked again after the run.
        if (c.mode != 0) {
            w.world.dir.Write("movies/out.wmv", "old movie");
            ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        }
        int cycles = 0;
        w.ui.hook = [&] {
            if (c.stop && ++cycles == 3) d.Pul_Stop->click();
        };
        std::vector<std::string> statusAtMessages;
        w.ui.onMessage = [&] { statusAtMessages.push_back(platform::FromQString(d.Label_Info->text())); };
        w.ui.fileAnswers = {target};
        w.ui.shown.clear();
        d.Pul_Encode_Click();
        w.ui.hook = nullptr;
        w.ui.onMessage = nullptr;
        // The read-only case never runs, so it has no end status to check.
        if (c.mode != 0444) {
            // "finished" only when the target ends as "new\n"; a Stop gives "stopped", and every
            // other case gives "failed".
            const char* how = c.stop ? " stopped" : c.expected == "new\n" ? " finished" : " failed";
            const std::string end = "\"a.avi\" -> \"out.wmv\"" + std::string(how);
            ASSERT_FALSE(statusAtMessages.empty());
            EXPECT_THAT(statusAtMessages.back(), testing::EndsWith(end));
            EXPECT_THAT(platform::FromQString(d.Label_Info->text()), testing::EndsWith(end));
            // No box appears while the status line still says "in progress", so the end status is
            // set before any box shows.
            EXPECT_THAT(statusAtMessages, testing::Each(testing::Not(HasSubstr("in progress"))));
        }

        // Listing the folder catches any partial or temporary file left beside the target.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(w.world.dir / "movies"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        if (c.expected == "-") {
            EXPECT_THAT(names, ElementsAre("a.avi"));
        } else {
            EXPECT_THAT(names, ElementsAre("a.avi", "out.wmv"));
            EXPECT_EQ(ReadWholeFile(target), c.expected);
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            // In the "finishes" case this shows the new movie took the old one's 0640 mode.
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
        const std::vector<std::string> messages = w.ui.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_THAT(messages.back(), testing::StartsWith(c.message));
        if (c.expected != "new\n") {
            EXPECT_THAT(messages, testing::Each(testing::Not(HasSubstr("finished"))));
        }
        if (!c.reason.empty()) {
            EXPECT_THAT(messages.back(), HasSubstr(c.reason));
        }
        if (c.message == notFinished && c.mode != 0) {
            EXPECT_THAT(messages.back(),
                        HasSubstr("'" + target + "' was not replaced: the movie there is kept as it was."));
        }
        // The question comes only for a movie that may be replaced, and first.
        const std::string question = target + " already exists.\r\nDo you want to replace it?";
        EXPECT_EQ(messages.front() == question, c.mode != 0 && c.mode != 0444);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), question),
                  c.mode != 0 && c.mode != 0444 ? 1 : 0);
        // The save dialog is asked not to confirm overwriting, because the window asks its own
        // replace question.
        EXPECT_FALSE(w.ui.fileRequests.back().confirmOverwrite);
        // Only the read-only case stops before the utility runs.
        EXPECT_EQ(FileExists(started), c.mode != 0444);
        EXPECT_TRUE(d.Pul_Encode->isEnabled());
    }
}

// A utility that cannot be started (no one may execute it, root included) ends the run before it
// began: the status line says so while the box tells why, and afterwards.
TEST(DialogEncode, AUtilityThatCannotStartIsSaidSoInTheStatusLine) {
    EncoderWindow w("");
    const std::string encoder =
        w.Script("utility", "if [ \"$#\" = 2 ]; then echo 'Width: 64'; echo 'Height: 48'; exit 0; fi\n");
    State().Settings.WmvEncoderPath.Set(encoder);
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    w.ui.fileAnswers = {w.world.dir.Write("movies/a.avi", "movie")};
    d.Pul_Browse_Click();
    // The script stays readable but loses its execute bits after the scan, so the scan works and
    // the run cannot start.
    ASSERT_EQ(chmod(encoder.c_str(), 0644), 0);
    std::vector<std::string> statusAtMessages;
    w.ui.onMessage = [&] { statusAtMessages.push_back(platform::FromQString(d.Label_Info->text())); };
    w.ui.fileAnswers = {w.world.dir / "movies/out.wmv"};
    w.ui.shown.clear();
    d.Pul_Encode_Click();
    w.ui.onMessage = nullptr;
    ASSERT_THAT(w.ui.Messages(), ElementsAre(testing::StartsWith("Error trying to perform the encoder: ")));
    const std::string end = "\"a.avi\" -> \"out.wmv\" could not start";
    // Exactly one box is shown, and by then the status line already says the run could not start.
    EXPECT_THAT(statusAtMessages, ElementsAre(testing::EndsWith(end)));
    EXPECT_THAT(platform::FromQString(d.Label_Info->text()), testing::EndsWith(end));
    EXPECT_TRUE(d.Pul_Encode->isEnabled());
}

// No to the question keeps the movie, and so do Return, Escape and the close box: nothing runs.
TEST(DialogEncode, NoToReplacingKeepsTheMovieAndRunsNothing) {
    struct Case {
        const char* what;
        std::optional<platform::MsgResult> answer;
        bool closed; // the box is closed without a choice
    };
    // Return takes the box's default answer. Escape or the close box take its close answer. Both
    // must keep the movie, the same as No.
    for (const Case& c : {Case{"No", platform::MsgResult::No, false}, Case{"Return", std::nullopt, false},
                          Case{"Escape or the close box", std::nullopt, true}}) {
        SCOPED_TRACE(c.what);
        EncoderWindow w("");
        const std::string started = w.world.dir / "started";
        State().Settings.WmvEncoderPath.Set(w.Script(
            "utility", "if [ \"$#\" = 2 ]; then echo 'Width: 64'; echo 'Height: 48'; exit 0; fi\ntouch '" +
                           started + "'\necho new > \"$4\"\n"));
        ASSERT_TRUE(w.dialog->ImpostaValori(true));
        Dialog_Encode& d = *w.dialog;
        w.ui.fileAnswers = {w.world.dir.Write("movies/a.avi", "movie")};
        d.Pul_Browse_Click();
        const std::string target = w.world.dir.Write("movies/out.wmv", "old movie");
        w.ui.replace = c.answer;
        w.ui.closeUnanswered = c.closed;
        w.ui.fileAnswers = {target};
        w.ui.shown.clear();
        d.Pul_Encode_Click();
        EXPECT_THAT(w.ui.Messages(), ElementsAre(target + " already exists.\r\nDo you want to replace it?"));
        EXPECT_EQ(ReadWholeFile(target), "old movie");
        EXPECT_FALSE(FileExists(started));
        // The run is not even marked as started when the question is declined.
        EXPECT_FALSE(d.EncodingStarted);
        EXPECT_TRUE(d.Pul_Encode->isEnabled());
    }
}

TEST(DialogEncode, StoredPositionsOutsideTheirListsFallBackToTheDesignValues) {
    EncoderWindow w("");
    State().Settings.WmvEncoderPath.Set(w.Script("utility", kFakeUtility));
    EncoderSettings& e = State().Settings.Encoder;
    // Each stored position lies outside its list: 12 of 10 bit rates, a negative audio position,
    // and so on.
    e.BitRateIndex = 12;
    e.AudioProfileIndex = -3;
    e.StepEncodingIndex = 5;
    e.FrameSizeChoice = 14;
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    EXPECT_EQ(d.Combo_BitRate->currentText(), "384,000 bps");
    EXPECT_EQ(d.Combo_AudioSettings->currentText(), "16000HZ 16.000 bps mono");
    EXPECT_EQ(d.Combo_StepEncoding->currentText(), "Double Step");
    EXPECT_EQ(d.Combo_FrameSize->currentText(), "<SOURCE>");
    // Out-of-range positions are reported in the program log only; no box is shown.
    EXPECT_THAT(w.ui.Messages(), ElementsAre());
    const std::string log = ReadWholeFile(ProgramLogPath());
    for (const char* line :
         {"stored bit rate position 12 lies outside its list of 10 entries; position 2 is used",
          "stored audio setting position -3", "stored encoding method position 5",
          "stored frame size position 14"})
        EXPECT_THAT(log, HasSubstr(line));

    // The job is whole: Encode goes on to ask for the target.
    w.ui.fileAnswers = {w.world.dir.Write("a.avi", "movie")};
    d.Pul_Browse_Click();
    w.ui.fileAnswers = {""};
    d.Pul_Encode_Click();
    EXPECT_EQ(w.ui.fileRequests.back().fileName, "a.wmv");
    // The fallbacks feed the job too: 384,000 bps and the "16_16_1" audio code of the default mono
    // setting.
    EXPECT_EQ(d.Job.VideoBitRate, 384000);
    EXPECT_EQ(d.Job.AudioCode, "16_16_1");
}

TEST(DialogAdvancedEncoding, ValuesChecksAndInterval) {
    EncoderWindow w("");
    EncodingJob job;
    // The advanced part of the job starts from the stored settings; the codec is then set by hand
    // to check how it is shown.
    LoadAdvancedJobPart(job, State().Settings);
    job.Codec = "wmv8";
    // The dialog edits this job in place, so the checks after validation read `job` directly.
    Dialog_AdvancedEncoding dialog(job);
    dialog.ImpostaValori();
    EXPECT_EQ(dialog.windowTitle(), " Advanced encoding settings");
    EXPECT_EQ(dialog.Combo_CodecVersione->currentText(), "WMV8");
    EXPECT_EQ(dialog.Combo_ImageQuality->currentText(), "80 %");
    EXPECT_EQ(dialog.Combo_KeyFrame->currentText(), "10");
    EXPECT_FALSE(dialog.Check_AttivaIntervallo->isChecked());
    EXPECT_EQ(dialog.Text_EndMs->text(), "end");
    frame_testing::SaveWindowPicture(dialog, "dialog_advancedencoding");

    struct Case {
        const char* buffer;
        const char* message; // "" when taken
    };
    for (const Case& c :
         {Case{"499", "Value of Buffering Time is not valid. Buffering time must be >= 500 microseconds"},
          Case{"abc", "Missing Buffering Time numeric value"}, Case{"500", ""}}) {
        w.ui.shown.clear();
        dialog.Text_Buffering->setText(c.buffer);
        // The check returns true only for the case with no message. 499 is just below the 500
        // minimum, and "abc" is not a number.
        EXPECT_EQ(dialog.ValidateAdvancedOptions(), *c.message == 0) << c.buffer;
        if (*c.message) {
            EXPECT_THAT(w.ui.Messages(), ElementsAre(c.message));
        }
    }
    // The accepted 500 is already written into the job.
    EXPECT_EQ(job.BufferMs, 500);

    // The user's click puts "0" and "END"; End in any case means up to the end.
    dialog.Check_AttivaIntervallo->click();
    EXPECT_EQ(dialog.Text_EndMs->text(), "END");
    dialog.Text_StartMs->setText("1000");
    dialog.Text_Buffering->setText("1500");
    dialog.Pul_Ok_Click();
    EXPECT_TRUE(dialog.ExitValue());
    EXPECT_EQ(job.StartMs, 1000);
    // "END" is stored as -1. Reopening the dialog shows it as "end" with the interval still on.
    EXPECT_EQ(job.EndMs, -1);
    Dialog_AdvancedEncoding again(job);
    again.ImpostaValori();
    EXPECT_TRUE(again.Check_AttivaIntervallo->isChecked());
    EXPECT_EQ(again.Text_StartMs->text(), "1000");
    EXPECT_EQ(again.Text_EndMs->text(), "end");
    // A non-numeric start is taken as 0, and an end of "0" is kept as 0. The check still passes.
    again.Text_StartMs->setText("soon");
    again.Text_EndMs->setText("0");
    EXPECT_TRUE(again.ValidateAdvancedOptions());
    EXPECT_EQ(job.StartMs, 0);
    EXPECT_EQ(job.EndMs, 0);

    // Values outside the lists open with nothing chosen and stop the check; fields before stay.
    job.ImageQuality = 0;
    Dialog_AdvancedEncoding third(job);
    third.ImpostaValori();
    third.Text_NomeFilmato->setText(" New title ");
    w.ui.shown.clear();
    third.Pul_Ok_Click();
    EXPECT_FALSE(third.ExitValue());
    EXPECT_THAT(w.ui.Messages(), ElementsAre("Missing image quality"));
    // The title, read before the failed quality check, is stored trimmed.
    EXPECT_EQ(job.MovieTitle, "New title");
}

TEST(DialogEncode, EncodesASynthesizedAviWithOurUtility) {
    // The real encoder build is exercised only where ffmpeg and ffprobe can make and read movies.
    if (platform::FindOnPath("ffmpeg").empty() || platform::FindOnPath("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg is not installed";
    EncoderWindow w(SUITE_PROGRAM_DIR "/wm8eutil");
    const std::string avi = w.world.dir / "flyby.avi";
    // Makes a 2 s, 320x240, 25 fps test pattern with a 440 Hz tone as 16-bit PCM at 22050 Hz.
    ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050", "-t", "2",
                                 "-c:v", "mpeg4", "-c:a", "pcm_s16le", avi}),
              "");
    ASSERT_TRUE(w.dialog->ImpostaValori(true));
    Dialog_Encode& d = *w.dialog;
    w.ui.fileAnswers = {avi};
    d.Pul_Browse_Click();
    EXPECT_EQ(d.SourceInfo.FrameWidth, 320);
    EXPECT_EQ(d.SourceInfo.FrameHeight, 240);
    EXPECT_EQ(d.SourceInfo.FrameRate, 25);
    EXPECT_EQ(d.SourceInfo.DurationMs, 2000);
    EXPECT_TRUE(d.SourceInfo.HasAudio);
    EXPECT_EQ(d.SourceInfo.BitsPerSample, 16);
    EXPECT_THAT(w.ui.Messages(), ElementsAre());

    SelectListIndex(d.Combo_FrameSize, 0); // 160 X 120
    // Position 19 gives the 20/1 rate that ffprobe must report.
    SelectListIndex(d.Combo_FrameRate, 19);
    SelectListIndex(d.Combo_AudioSettings, 1); // 32_44_2
    SelectListIndex(d.Combo_StepEncoding, 1);
    frame_testing::SaveWindowPicture(d, "dialog_encode");
    const std::string wmv = w.world.dir / "flyby.wmv";
    w.ui.fileAnswers = {wmv};
    d.Pul_Encode_Click();
    EXPECT_THAT(w.ui.Messages(), ElementsAre(GetUiText(330, wmv))) << d.LastReport;
    frame_testing::SaveWindowPicture(d, "dialog_encode_done");

    std::string probe;
    ASSERT_EQ(
        RunTool("ffprobe",
                {"-v", "error", "-show_entries",
                 "stream=codec_name,width,height,r_frame_rate,sample_rate,channels", "-of", "compact", wmv},
                &probe),
        "");
    // The probe must show the choices made above: wmv2 video at 160x120 and 20 fps, and wmav2
    // audio at 44100 Hz in stereo.
    EXPECT_THAT(probe, HasSubstr("codec_name=wmv2|width=160|height=120|r_frame_rate=20/1"));
    EXPECT_THAT(probe, HasSubstr("codec_name=wmav2|sample_rate=44100|channels=2"));
    // The window's own scan of the finished target agrees with the probe.
    EXPECT_EQ(d.TargetInfo.FrameWidth, 160);
    EXPECT_EQ(d.TargetInfo.FrameRate, 20);
    EXPECT_THAT(platform::FromQString(d.Label_InfoTarget->text()), HasSubstr("Video_Format=wmv2"));
}

TEST(WmvEncoderButton, FindsOurUtilityAndOpensTheWindowModeless) {
    frame_testing::FrameWorld world;
    world.MakeCurrentProject();
    // An executable file named wm8eutil in the program folder is what Form_Load finds and stores
    // as the encoder path.
    const std::string own = world.dir.Write("program/wm8eutil", "#!/bin/sh\n");
    chmod(own.c_str(), 0755);
    Principale window;
    InstallTavrelParts(window);
    window.Form_Load();
    QApplication::processEvents();
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_WmvEncoder"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    auto* encoder = window.findChild<Dialog_Encode*>("Dialog_Encode");
    ASSERT_NE(encoder, nullptr);
    EXPECT_TRUE(encoder->isVisible());
    // The window is modeless, so click() returns while it is still visible.
    EXPECT_FALSE(encoder->isModal());
    EXPECT_EQ(State().Settings.WmvEncoderPath.Value(), own);
    EXPECT_EQ(qobject_cast<QLabel*>(window.Control("Label_PathWmvEncoder"))->text(),
              QString::fromStdString(own));
    // A second click reuses the same window rather than opening another.
    button->click();
    EXPECT_EQ(window.findChildren<Dialog_Encode*>().size(), 1);
    encoder->Pul_Close_Click();
    EXPECT_FALSE(encoder->isVisible());
}

} // namespace
