/*
 * Tests of the audio converter dialog. Each test builds a ConverterWindow over a FrameWorld, whose
 * ui records the file, folder and message requests and hands back the queued answers in the order
 * the dialog asks for them. The test then drives the dialog's click handlers and checks the list
 * rows, labels, messages and the files left on disk. Pul_Converti_Click opens the run window and
 * returns only after the run ends, so WhenShown schedules in advance whatever the test must do
 * inside that window. The last test reaches the dialog through the main window's tools button and
 * the direction chooser.
 */
#include "tavrel/tools/media/dialog_convertaudio.h"

#include "platform/qt/qt_text.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/system_queries.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/media_tools.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/dialog_convertimp3.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/media/audio_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace tavrel;
using platform::MsgResult;
using ::testing::ElementsAre;

namespace {

// Copies every row's text in row order, so a list compares with ElementsAre as plain strings.
std::vector<std::string> Lines(const QListWidget* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(platform::FromQString(list->item(i)->text()));
    return lines;
}

std::string Text(const QLabel* label) {
    return platform::FromQString(label->text());
}

// The first visible top-level window of the class, once the event loop runs.
template <typename Window> void WhenShown(std::function<void(Window&)> act) {
    // A zero-delay single shot fires only when an event loop runs, which is the loop the dialog
    // under test starts while it shows a window. act is captured by value because WhenShown has
    // already returned by then. Only the first visible window of the class is acted on. If none is
    // visible when the callback fires, the test fails instead of hanging.
    QTimer::singleShot(0, [act] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible()) return act(*window);
        ADD_FAILURE() << "no window shown";
    });
}

// Fixture that gives each test a fresh world and a dialog with no parent, already set to one
// direction. converter defaults to the real WavConverter; tests pass a lambda in its place to
// count calls or to force failures.
struct ConverterWindow {
    frame_testing::FrameWorld world;
    std::unique_ptr<Dialog_ConvertAudio> dialog;
    std::string work;
    explicit ConverterWindow(bool mp3Sources = false, bool mp3Target = false,
                             WavConverterFunction converter = WavConverter) {
        // work is the dialog's work folder. Tests compare against it to see whether the dialog
        // removed or kept the folder.
        work = world.program + "/_audio_temp";
        // A stale file is planted in the work folder before the dialog exists.
        // SetUpForEachDirection checks that setting up the dialog empties the folder.
        world.dir.Write("program/_audio_temp/left_over.wav", "old");
        dialog = std::make_unique<Dialog_ConvertAudio>(nullptr, std::move(converter));
        // The direction must be set before any click: titles, the source extension and the visible
        // frames all come from these two flags.
        dialog->ImpostaValori(mp3Sources, mp3Target);
    }
};

// Three source/target combinations are covered; mp3 to mp3 is not among them. wavFrame is true
// exactly when the target is wav. When it is true the wav layout frame shows and the mp3 rate
// frame is hidden.
TEST(DialogConvertAudio, SetUpForEachDirection) {
    struct Case {
        bool mp3Sources, mp3Target;
        const char* files;
        const char* target;
        bool wavFrame;
    };
    const std::vector<Case> cases = {
        {false, false, " Select wav files to convert",
         " Choose target folder where save converted wav files ", true},
        {false, true, " Select wav files to encode", " Choose target folder where save mp3 files ", false},
        {true, false, " Select mp3 files to decode", " Choose target folder where save converted wav files ",
         true},
    };
    // A new window per case, so every case sees its own planted left_over.wav being removed.
    for (const Case& c : cases) {
        ConverterWindow w(c.mp3Sources, c.mp3Target);
        EXPECT_EQ(w.dialog->windowTitle(), "  Audio Converter");
        EXPECT_EQ(w.dialog->Frame_Files->title(), c.files);
        EXPECT_EQ(w.dialog->Frame_NomeDirOut->title(), c.target);
        EXPECT_EQ(w.dialog->SourceExtension, c.mp3Sources ? ".mp3" : ".wav");
        EXPECT_EQ(w.dialog->Frame1_Outputwav->isVisibleTo(w.dialog.get()), c.wavFrame);
        EXPECT_EQ(w.dialog->Frame_RateMp3->isVisibleTo(w.dialog.get()), !c.wavFrame);
        // The 4-bit layout is the default in every direction.
        // AFileThatCannotReachTheLayoutIsNamedAndTheOthersAreConverted relies on this.
        EXPECT_TRUE(w.dialog->Opt_Wav4bit->isChecked());
        // The work folder was emptied: nothing to convert yet.
        EXPECT_FALSE(w.world.dir.Exists("program/_audio_temp/left_over.wav"));
        // With an empty work folder the size label reads zero files, and Convert stays disabled
        // until something is added.
        EXPECT_EQ(Text(w.dialog->Label_Size), "0 files (0)");
        EXPECT_FALSE(w.dialog->Pul_Converti->isEnabled());
        // Pictures are saved only for the wav-to-wav and wav-to-mp3 setups.
        if (!c.mp3Sources && !c.mp3Target)
            frame_testing::SaveWindowPicture(*w.dialog, "dialog_convertaudio_wav");
        if (c.mp3Target) frame_testing::SaveWindowPicture(*w.dialog, "dialog_convertaudio_mp3");
    }
}

TEST(DialogConvertAudio, Mp3SettingsDefaultsEstimateAndReading) {
    ConverterWindow w(false, true);
    Dialog_ConvertAudio& d = *w.dialog;
    std::string other;
    // The estimate label is formatted with the system decimal separator. Building the expected
    // text from it keeps the test valid in any locale.
    const std::string separator = GetDecimalSeparator(other);
    // Twelve bit rates. Index 11 reads back as 8 (see the read after the changes below), and the
    // default is 24.
    EXPECT_EQ(d.Combo_BitRate->count(), 12);
    EXPECT_EQ(d.Combo_BitRate->currentText(), "24");
    EXPECT_EQ(d.Combo_Canali->currentText(), "mono");
    EXPECT_EQ(d.Combo_Frequenza->currentText(), "Automatic");
    // The estimate scales with the bit rate in these expectations: 8 gives 2.25 %, and 24, three
    // times as much, gives 6.75 %. Index 0 gives 36.00 %, sixteen times the figure for 8.
    EXPECT_EQ(Text(d.Label_InfoMp3), "6" + separator + "75 %");
    // ReadMp3Settings copies the combo choices into d.Tools. Changing a combo alone does not touch
    // Tools; only this call does. The "Automatic" frequency reads as a resample of 0.
    ReadMp3Settings(d);
    EXPECT_EQ(d.Tools.Mp3BitRate, 24);
    EXPECT_EQ(d.Tools.Mp3Channels, 1);
    EXPECT_EQ(d.Tools.Mp3Resample, 0);

    SelectListIndex(d.Combo_BitRate, 0);
    EXPECT_EQ(Text(d.Label_InfoMp3), "36" + separator + "00 %");
    SelectListIndex(d.Combo_BitRate, 11);
    EXPECT_EQ(Text(d.Label_InfoMp3), "2" + separator + "25 %");
    // Channel index 0 reads as 2 channels and frequency index 1 as 44100, as the checks after the
    // second read show.
    d.Combo_Canali->setCurrentIndex(0);
    d.Combo_Frequenza->setCurrentIndex(1);
    ReadMp3Settings(d);
    EXPECT_EQ(d.Tools.Mp3BitRate, 8);
    EXPECT_EQ(d.Tools.Mp3Channels, 2);
    EXPECT_EQ(d.Tools.Mp3Resample, 44100);

    // Restore puts the bit rate back to 24 and recomputes the estimate label to match.
    d.Pul_Restore_Click();
    EXPECT_EQ(d.Combo_BitRate->currentText(), "24");
    EXPECT_EQ(Text(d.Label_InfoMp3), "6" + separator + "75 %");
}

TEST(DialogConvertAudio, AddFilesAndFoldersAndRemove) {
    ConverterWindow w;
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    const std::string a = w.world.dir.Write("music/a.wav", media_testing::SineWav(0.05));
    w.world.dir.Write("music/notes.txt", "x");
    // B.WAV and b.wav differ only in case and sit in different subfolders. Both must end up as
    // separate work files.
    w.world.dir.Write("music/x/B.WAV", media_testing::MakeWav(1, 1, 22050, 16, std::string(100, '\0')));
    w.world.dir.Write("music/y/b.wav", media_testing::MakeWav(1, 1, 22050, 16, std::string(100, '\0')));
    // A name that is not .wav, chosen through Add File, is still taken. It is listed with the MP3
    // marker, as the list check below shows.
    const std::string odd = w.world.dir.Write("music/odd.mpx", "not audio");

    // An empty source folder counts as "c:\": the first chosen file's folder replaces it.
    State().Settings.AudioSourceFolder.Set("");
    // Two queued answers serve the first two Add File clicks. The third click finds the queue
    // empty, which acts as a cancelled choice.
    ui.fileAnswers = {a, odd};
    d.Pul_AddFile_Click();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Select a .wav file to convert");
    EXPECT_EQ(ui.fileRequests[0].filter, "Audio files (*.wav)|*.wav");
    EXPECT_EQ(ui.fileRequests[0].initialFolder, "c:\\");
    EXPECT_EQ(State().Settings.AudioSourceFolder.Value(), w.world.dir / "music");
    // Any other folder stays, whatever file is chosen.
    d.Pul_AddFile_Click();
    EXPECT_EQ(ui.fileRequests[1].initialFolder, w.world.dir / "music");
    EXPECT_EQ(State().Settings.AudioSourceFolder.Value(), w.world.dir / "music");
    // Each row is the file name padded to a fixed column, then rate, channels and bits. Anything
    // not read as wav shows a marker instead.
    EXPECT_THAT(Lines(d.List_Files),
                ElementsAre("a.wav             44100Hz stereo 16 bits", "odd.mpx           ---- MP3 ----"));
    EXPECT_TRUE(d.Pul_Converti->isEnabled());
    // Cancelled: nothing changes.
    d.Pul_AddFile_Click();
    // The cancelled third pick left the count at the two files already added.
    EXPECT_EQ(d.WorkFileCount, 2);

    // A folder with subfolders, taken with them: B.WAV and b.wav are two files.
    ui.folderAnswers = {w.world.dir / "music"};
    // Yes answers the subfolder question, so files from music/x and music/y are taken as well.
    ui.messageAnswers = {MsgResult::Yes};
    d.Pul_AddFolder_Click();
    EXPECT_TRUE(
        ui.ShowedMessageContaining("In folder \"" + (w.world.dir / "music") +
                                   "\" there are also sub folders.\r\nWould you like copy files also from "
                                   "all subfolders?"));
    std::vector<std::string> lines = Lines(d.List_Files);
    // Only rows 1 and 2 are sorted, because the order of B.WAV and b.wav from two subfolders is
    // not fixed. a.wav stays first and odd.mpx stays last.
    std::sort(lines.begin() + 1, lines.begin() + 3);
    EXPECT_THAT(lines,
                ElementsAre("a.wav             44100Hz stereo 16 bits",
                            "B.WAV             22050Hz mono 16 bits",
                            "b.wav             22050Hz mono 16 bits", "odd.mpx           ---- MP3 ----"));
    // Four, not five: adding music again copies a.wav over its existing work copy. notes.txt is
    // never taken, and odd.mpx is counted once, from the earlier Add File.
    EXPECT_EQ(d.WorkFileCount, 4);
    // Only the count prefix is checked, since the size in parentheses depends on the files' bytes.
    EXPECT_EQ(Text(d.Label_Size).substr(0, 9), "4 files (");
    EXPECT_EQ(d.ProgressBar1->value(), 0);

    // Remove: nothing selected, then No, then Yes.
    ui.shown.clear();
    d.Pul_Remove_Click();
    EXPECT_THAT(ui.Messages(), ElementsAre("No file selected"));
    // Row 3 is odd.mpx, the last row.
    d.List_Files->setCurrentRow(3);
    // The first removal is answered No and keeps the file. The second try answers Yes, and the row
    // is selected again before it.
    ui.messageAnswers = {MsgResult::No, MsgResult::Yes};
    d.Pul_Remove_Click();
    EXPECT_EQ(d.WorkFileCount, 4);
    d.List_Files->setCurrentRow(3);
    d.Pul_Remove_Click();
    EXPECT_TRUE(ui.ShowedMessageContaining("Are you sure to remove file: odd.mpx ?"));
    EXPECT_EQ(d.WorkFileCount, 3);
    // Removing deletes only the work copy; the file the user picked from music stays.
    EXPECT_FALSE(w.world.dir.Exists("program/_audio_temp/odd.mpx"));
    EXPECT_TRUE(w.world.dir.Exists("music/odd.mpx"));

    // Cancel removes the work folder; the user's files stay.
    d.Pul_Cancel_Click();
    EXPECT_FALSE(FolderExists(w.work));
    EXPECT_TRUE(w.world.dir.Exists("music/a.wav"));
    EXPECT_FALSE(d.ExitValue);
}

TEST(DialogConvertAudio, ConvertRefusalsAndAFailedRun) {
    int calls = 0;
    // A converter that fails on every call with a fixed error text. calls shows whether a refused
    // run ever reached it.
    ConverterWindow w(false, false, [&](const std::string&, const std::string&, int32_t, std::string& error) {
        ++calls;
        error = "disk on fire";
        return false;
    });
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    // With no target folder and no files, the target check comes first. Only after a target is set
    // does the empty list get reported.
    d.Pul_Converti_Click();
    EXPECT_THAT(ui.Messages(), ElementsAre("Please, set target folder"));
    d.Label_DirOut->setText(platform::ToQString(w.world.dir / "out"));
    d.Pul_Converti_Click();
    EXPECT_EQ(ui.Messages().back(), "No audio files to convert");

    // The file is written straight into the work folder, bypassing Add File. Add Folder on a
    // folder that does not exist is then used only to make the dialog re-read its work folder.
    w.world.dir.Write("program/_audio_temp/a.wav", media_testing::SineWav(0.05));
    ui.folderAnswers = {w.world.dir / "missing"};
    d.Pul_AddFolder_Click(); // a folder with nothing in it refreshes the list
    ASSERT_EQ(d.WorkFileCount, 1);
    // Also through a link to the work folder.
    ASSERT_EQ(symlink(w.work.c_str(), (w.world.dir / "link").c_str()), 0);
    for (const std::string& inside : {w.work + "/inner", w.world.dir / "link", w.world.dir / "link/inner"}) {
        SCOPED_TRACE(inside);
        ui.shown.clear();
        d.Label_DirOut->setText(platform::ToQString(inside));
        d.Pul_Converti_Click();
        EXPECT_THAT(
            ui.Messages(),
            ElementsAre("The target folder cannot be the converter's work folder or a folder inside it"));
    }
    // None of the refusals reached the converter.
    EXPECT_EQ(calls, 0);

    // 44100 Hz stereo 16 bit towards the samples layout: the converter fails, No ends the run.
    w.world.dir.MakeFolder("out");
    d.Label_DirOut->setText(platform::ToQString(w.world.dir / "out"));
    // Choosing the 22050 mono layout makes the run call the injected converter. Its failure text
    // is put into the message after the file name.
    SetChecked(d.Opt_22050_mono, true);
    // No answers the question shown after the failure, which ends the run.
    ui.messageAnswers = {MsgResult::No};
    d.Pul_Converti_Click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ui.Messages().back(),
              "Failed conversion: Error converting wav to 22050 mono 16 bits (a.wav) : disk on fire");
    // The run deleted the work copy it had converted; the list shows it.
    EXPECT_EQ(d.WorkFileCount, 0);
    EXPECT_FALSE(d.ExitValue);
}

TEST(DialogConvertAudio, AFileThatIsNoWavIsNamedSoInTheListAndInTheFailure) {
    ConverterWindow w;
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    // Text saved under a .wav name is listed with the "not a WAV file" marker, not with a format.
    const std::string notes = w.world.dir.Write("music/notes.wav", "just some text, not audio at all");
    ui.fileAnswers = {notes};
    d.Pul_AddFile_Click();
    EXPECT_THAT(Lines(d.List_Files), ElementsAre("notes.wav         ---- not a WAV file ----"));
    frame_testing::SaveWindowPicture(d, "dialog_convertaudio_not_wav");

    w.world.dir.MakeFolder("out");
    d.Label_DirOut->setText(platform::ToQString(w.world.dir / "out"));
    ui.shown.clear();
    d.Pul_Converti_Click();
    // Exactly one message is expected: the failure naming the file. No result is written to out.
    EXPECT_THAT(ui.Messages(), ElementsAre("Failed conversion: The file 'notes.wav' is not a WAV file"));
    EXPECT_FALSE(w.world.dir.Exists("out/notes.wav"));
}

TEST(DialogConvertAudio, ConvertsThroughTheRunWindowAndOffersToListen) {
    ConverterWindow w(false, false);
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    // A 48000 Hz sine placed in the work folder. Add Folder on the empty folder then refreshes the
    // list to show it.
    w.world.dir.Write("program/_audio_temp/voice.wav", media_testing::SineWav(0.3, 48000));
    ui.folderAnswers = {w.world.dir / "empty"};
    w.world.dir.MakeFolder("empty");
    d.Pul_AddFolder_Click();
    const std::string out = w.world.dir.MakeFolder("out");
    ui.folderAnswers = {out};
    // Browse stores the chosen folder as the label text.
    d.Pul_SfogliaDirOut_Click();
    EXPECT_EQ(Text(d.Label_DirOut), out);
    SetChecked(d.Opt_StandardWav, true);

    bool pictured = false;
    // Checked from inside the run window while the conversion click is still in progress. The
    // window's own close is refused while the run is pending.
    WhenShown<Dialog_ConvertiMp3>([&](Dialog_ConvertiMp3& run) {
        EXPECT_EQ(run.windowTitle(), " Audio conversion in progress");
        EXPECT_EQ(Text(run.Label_Info), "Preparing to convert...");
        // Closing from the title bar is refused while the run is pending.
        run.close();
        EXPECT_TRUE(run.isVisible());
        frame_testing::SaveWindowPicture(run, "dialog_convertimp3");
        pictured = true;
    });
    // Not listened to; the window stays.
    ui.messageAnswers = {MsgResult::No, MsgResult::No};
    d.Pul_Converti_Click();
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(ui.ShowedMessageContaining(
        "Audio convertion complete\r\nDo you want listen audio file 'voice.wav' ?"));
    EXPECT_TRUE(ui.ShowedMessageContaining("Do you want exit from Audio Converter tool?"));
    WavHead head;
    // The 48 kHz source comes out as a standard wav in out.
    EXPECT_TRUE(IsStandardWav(out + "/voice.wav", head));
    // The pre-converted source stays in the work folder for another run.
    EXPECT_EQ(d.WorkFileCount, 1);
    EXPECT_TRUE(FolderExists(w.work));

    // Leaving after a successful run removes the work folder. The first run's result is replaced
    // only when the user says so.
    ui.messageAnswers = {MsgResult::Yes, MsgResult::No, MsgResult::Yes};
    // Timer1_Timer is called directly on the run window as soon as it is shown, instead of leaving
    // the run to the window's own timer.
    WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
    d.Pul_Converti_Click();
    EXPECT_TRUE(d.ExitValue);
    EXPECT_FALSE(FolderExists(w.work));
}

// The file fails through the run's question, and the closing report names it again with the
// reason, before the question whether to leave.
TEST(DialogConvertAudio, AReadOnlyResultIsKeptNamedInTheReportAndNotOfferedAsTheConversion) {
    ConverterWindow w(false, false);
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    w.world.dir.Write("program/_audio_temp/voice.wav", media_testing::SineWav(0.3, 48000));
    ui.folderAnswers = {w.world.dir.MakeFolder("empty")};
    d.Pul_AddFolder_Click();
    const std::string kept = w.world.dir.Write("out/voice.wav", "mine");
    // A read-only file already sits where the result would go.
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    d.Label_DirOut->setText(platform::ToQString(w.world.dir / "out"));
    SetChecked(d.Opt_StandardWav, true);
    // Go on after the failed file; stay in the window.
    ui.messageAnswers = {MsgResult::Yes, MsgResult::Ok, MsgResult::No};
    WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
    d.Pul_Converti_Click();
    const std::string why = "Cannot write '" + kept +
                            "': the file is read-only. Make the file writable (or ask its owner to), "
                            "or save under another name.";
    ASSERT_EQ(ui.Messages().size(), 3u);
    EXPECT_THAT(ui.Messages()[0], ::testing::HasSubstr(why));
    EXPECT_EQ(ui.Messages()[1],
              "Not every file was converted in full:\r\n\r\n'voice.wav' was not converted: " + why);
    EXPECT_EQ(ui.Messages()[2], "Do you want exit from Audio Converter tool?");
    // The read-only file keeps its content.
    EXPECT_EQ(w.world.dir.Read("out/voice.wav"), "mine");
}

// The run's report, before its usual questions, names a file that ended early and a file whose
// result would have replaced the user's file it was added from, which stays as it was: no
// result of it is offered to listen to.
TEST(DialogConvertAudio, TheReportNamesAFileCutShortAndOneThatWouldReplaceItsOwnSource) {
    struct Case {
        const char* what;
        std::string file, content;
        bool targetIsItsFolder;
        std::string note;
        bool offered; // the result is offered to listen to
    };
    const std::string whole = media_testing::SineWav(0.4);
    // The cut-short case keeps the 44-byte header and half of the sample bytes, so the header
    // still gives 0.4 s while only 0.2 s remain. That result is still converted and offered. The
    // own-source case targets the file's own folder, so nothing is written and nothing is offered.
    const std::vector<Case> cases = {
        {"cut short", "music/half.wav", whole.substr(0, 44 + (whole.size() - 44) / 2), false,
         "'half.wav' is cut short: its header gives 0.4 seconds of sound, but the file holds only 0.2 "
         "seconds; the result holds only those",
         true},
        {"its own source", "music/000.wav", whole, true,
         "'000.wav' was not converted: its result would replace the source file itself, '", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterWindow w;
        Dialog_ConvertAudio& d = *w.dialog;
        auto& ui = w.world.ui;
        const std::string file = w.world.dir.Write(c.file, c.content);
        ui.fileAnswers = {file};
        d.Pul_AddFile_Click();
        const std::string out = c.targetIsItsFolder ? GetFileFolder(file) : w.world.dir.MakeFolder("out");
        d.Label_DirOut->setText(platform::ToQString(out));
        ui.shown.clear();
        // Ok closes the report. The No answers go to the listen offer, when one is shown, and to
        // the leave question; answers left over are unused.
        ui.messageAnswers = {MsgResult::Ok, MsgResult::No, MsgResult::No};
        WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
        d.Pul_Converti_Click();
        ASSERT_GE(ui.shown.size(), 2u);
        // The report must be the first message shown, with a warning icon, and must start with the
        // case's note.
        EXPECT_EQ(ui.shown[0].text.rfind("Not every file was converted in full:\r\n\r\n" + c.note, 0), 0u)
            << ui.shown[0].text;
        EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Warning);
        const std::string listen =
            "Audio convertion complete\r\nDo you want listen audio file '" + GetFileName(file) + "' ?";
        EXPECT_EQ(ui.ShowedMessageContaining(listen), c.offered);
        EXPECT_EQ(ui.Messages().back(), "Do you want exit from Audio Converter tool?");
        // In neither case may the user's own file change.
        EXPECT_TRUE(ReadWholeFile(file) == c.content) << "the user's file changed";
    }
}

// Two files of the user's that share a base name, converted into their own folder: x.mp3 with
// x.wav, and x.WAV with x.wav, which Add Folder lists both (the later copy replaces the earlier
// one in the work folder, whichever it is) or Add File adds one by one. No result replaces either
// file; the report names what was skipped.
TEST(DialogConvertAudio, AResultNeverReplacesAnyFileTheRunWasGiven) {
    struct Case {
        const char* what;
        bool mp3Sources;
        std::vector<std::pair<std::string, std::string>> files; // in "f": name, content
        std::vector<std::string> adds; // "folder" for Add Folder of "f", else a name for Add File
    };
    // Encodes a short sine to a real mp3 in a scratch folder at 64 kbps stereo, so the mp3 case
    // has a decodable source. A failed encode stops the test with the tool's error text.
    AudioConverters lame;
    lame.Mp3BitRate = 64;
    lame.Mp3Channels = 2;
    testing_support::TempDir scratch;
    const std::string mp3 = scratch / "x.mp3";
    ASSERT_TRUE(lame.EncodeWavToMp3(scratch.Write("sine.wav", media_testing::SineWav(0.3)), mp3, {}, false))
        << lame.ToolErrorText;
    const std::string standard = media_testing::SineWav(0.2);
    const std::string rate48k = media_testing::SineWav(0.2, 48000);
    // In the three cases, the results would land in f itself under the name x.wav: decoded from
    // x.mp3, or converted from x.WAV or x.wav. Each case adds the files in a different way and
    // order.
    const std::vector<Case> cases = {
        {"x.mp3 and x.wav", true, {{"x.mp3", ReadWholeFile(mp3)}, {"x.wav", rate48k}}, {"folder", "x.wav"}},
        {"x.WAV and x.wav from the folder", false, {{"x.WAV", standard}, {"x.wav", rate48k}}, {"folder"}},
        {"x.wav, then x.WAV", false, {{"x.wav", rate48k}, {"x.WAV", standard}}, {"x.wav", "x.WAV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConverterWindow w(c.mp3Sources, false);
        Dialog_ConvertAudio& d = *w.dialog;
        auto& ui = w.world.ui;
        const std::string folder = w.world.dir.MakeFolder("f");
        for (const auto& [name, content] : c.files) w.world.dir.Write("f/" + name, content);
        for (const std::string& add : c.adds) {
            if (add == "folder") {
                ui.folderAnswers = {folder};
                d.Pul_AddFolder_Click();
            } else {
                ui.fileAnswers = {folder + "/" + add};
                d.Pul_AddFile_Click();
            }
        }
        // The target is the folder the files came from, so any result named x.wav would overwrite
        // a user file.
        d.Label_DirOut->setText(platform::ToQString(folder));
        SetChecked(d.Opt_StandardWav, true);
        ui.shown.clear();
        ui.messageAnswers = {MsgResult::Ok, MsgResult::No};
        WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
        d.Pul_Converti_Click();
        for (const auto& [name, content] : c.files)
            EXPECT_TRUE(w.world.dir.Read("f/" + name) == content) << "the user's " << name << " changed";
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_THAT(ui.shown[0].text, ::testing::StartsWith("Not every file was converted in full:\r\n\r\n"));
        EXPECT_THAT(ui.shown[0].text, ::testing::HasSubstr("' was not converted: its result would replace "));
        // The report names the path f/x.wav as the file a result would have replaced.
        EXPECT_THAT(ui.shown[0].text, ::testing::HasSubstr(folder + "/x.wav'"));
        EXPECT_EQ(ui.Messages().back(), "Do you want exit from Audio Converter tool?");
    }
}

// Every file that Add Folder takes is converted or named in the report. a.wav and a.WAV are two
// files: both are listed, one is converted, the other named, as its result would replace the
// first one's. Of two b.wav of two subfolders the later one's copy takes the earlier one's place:
// the earlier one is named.
TEST(DialogConvertAudio, EveryFileTakenIsConvertedOrNamed) {
    ConverterWindow w;
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    // a.wav and a.WAV have different lengths so their outputs can be told apart. The two b.wav
    // files differ in the same way.
    const std::string a = media_testing::SineWav(0.1), A = media_testing::SineWav(0.2);
    w.world.dir.Write("music/a.wav", a);
    w.world.dir.Write("music/a.WAV", A);
    const std::string b1 = w.world.dir.Write("music/s1/b.wav", media_testing::SineWav(0.1));
    const std::string b2 = w.world.dir.Write("music/s2/b.wav", media_testing::SineWav(0.2));
    ui.folderAnswers = {w.world.dir / "music"};
    ui.messageAnswers = {MsgResult::Yes};
    d.Pul_AddFolder_Click();
    // Three work files: a.wav and a.WAV are kept apart, while the two b.wav copies share one name
    // in the work folder.
    ASSERT_EQ(d.WorkFileCount, 3);
    std::vector<std::string> names;
    for (const std::string& file : d.WorkFiles) names.push_back(GetFileName(file));
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("a.WAV", "a.wav", "b.wav"));
    EXPECT_TRUE(w.world.dir.Read("program/_audio_temp/a.wav") == a);
    EXPECT_TRUE(w.world.dir.Read("program/_audio_temp/a.WAV") == A);
    // Which b.wav survived in the work folder is not fixed. The surviving copy is found by its
    // content, and the other one is expected to be named in the report.
    const bool firstKept = w.world.dir.Read("program/_audio_temp/b.wav") == ReadWholeFile(b1);
    const std::string kept = firstKept ? b1 : b2, replaced = firstKept ? b2 : b1;

    const std::string out = w.world.dir.MakeFolder("out");
    d.Label_DirOut->setText(platform::ToQString(out));
    SetChecked(d.Opt_StandardWav, true);
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Ok, MsgResult::No};
    WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
    d.Pul_Converti_Click();
    ASSERT_EQ(ui.Messages().size(), 2u);
    const std::string report = ui.Messages()[0];
    // The report opens with the b.wav whose work copy was replaced.
    EXPECT_THAT(report, ::testing::StartsWith("Not every file was converted in full:\r\n\r\n'" + replaced +
                                              "' was not converted: '" + kept +
                                              "', taken after it, has the same name"));
    // Both a files would produce out/a.wav. Whichever is named as skipped decides which content
    // out/a.wav must hold.
    const bool upperFirst =
        report.find("'a.wav' was not converted: its result would replace the result of 'a.WAV'") !=
        std::string::npos;
    EXPECT_TRUE(upperFirst || report.find("'a.WAV' was not converted: its result would replace the result of "
                                          "'a.wav'") != std::string::npos)
        << report;
    EXPECT_TRUE(ReadWholeFile(out + "/a.wav") == (upperFirst ? A : a));
    EXPECT_TRUE(ReadWholeFile(out + "/b.wav") == ReadWholeFile(kept));
    EXPECT_EQ(ui.Messages().back(), "Do you want exit from Audio Converter tool?");
}

// A wav that cannot reach the chosen layout is named in the report; the other files are
// converted, and no box says the conversion failed.
TEST(DialogConvertAudio, AFileThatCannotReachTheLayoutIsNamedAndTheOthersAreConverted) {
    ConverterWindow w;
    Dialog_ConvertAudio& d = *w.dialog;
    auto& ui = w.world.ui;
    w.world.dir.Write("music/004.wav", media_testing::SineWav(0.2));
    // 005.wav is 22050 Hz mono 16 bits. It cannot be converted to the default 44100 stereo 4-bit
    // layout, while 004.wav and 006.wav can.
    w.world.dir.Write("music/005.wav", media_testing::SineWav(0.2, 22050, 1));
    w.world.dir.Write("music/006.wav", media_testing::SineWav(0.2));
    ui.folderAnswers = {w.world.dir / "music"};
    d.Pul_AddFolder_Click();
    ASSERT_EQ(d.WorkFileCount, 3);
    const std::string out = w.world.dir.MakeFolder("out");
    d.Label_DirOut->setText(platform::ToQString(out));
    ASSERT_TRUE(d.Opt_Wav4bit->isChecked());
    ui.shown.clear();
    ui.messageAnswers = {MsgResult::Ok, MsgResult::No};
    WhenShown<Dialog_ConvertiMp3>([](Dialog_ConvertiMp3& run) { run.Timer1_Timer(); });
    d.Pul_Converti_Click();
    // Only the report and the leave question appear; no "Failed conversion" box is shown for
    // 005.wav.
    EXPECT_THAT(
        ui.Messages(),
        ElementsAre("Not every file was converted in full:\r\n\r\nI cannot convert file '005.wav' from "
                    "format [PCM 22050Hz mono 16 bits] to format [44100 stereo 4 bits]",
                    "Do you want exit from Audio Converter tool?"));
    for (const char* name : {"004.wav", "006.wav"}) {
        WavHead head;
        // The return value is not checked; only the header's bits per sample are compared.
        IsStandardWav(out + "/" + name, head);
        EXPECT_EQ(head.BitsPerSample, 4) << name;
    }
    EXPECT_FALSE(FileExists(out + "/005.wav"));
}

TEST(DialogConvertAudio, TheToolsButtonOpensTheChooserAndEachDirection) {
    frame_testing::FrameWorld world;
    Principale window;
    // Installs the media tools on the main window so that the audio converter button exists and is
    // enabled.
    InstallMediaTools(window);
    auto* button = qobject_cast<QPushButton*>(window.Control("Pul_AudioConverter"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());

    struct Direction {
        const char* button;
        const char* frameTitle;
    };
    for (const Direction& direction : {Direction{"Pul_ConvWav2Wav", " Select wav files to convert"},
                                       Direction{"Pul_ConvWav2Mp3", " Select wav files to encode"},
                                       Direction{"Pul_ConvMp32Wav", " Select mp3 files to decode"}}) {
        std::string seen;
        // The nested WhenShown is queued from inside the chooser's loop, before the direction
        // button is clicked. It therefore fires once the converter opened by that click is
        // running, reads its files frame title and cancels it.
        WhenShown<Dialog_ScegliConvAudio>([&](Dialog_ScegliConvAudio& chooser) {
            EXPECT_TRUE(chooser.isModal());
            EXPECT_EQ(chooser.windowTitle(), "                   Choose audio converter tool");
            frame_testing::SaveWindowPicture(chooser, "dialog_scegliconvaudio");
            WhenShown<Dialog_ConvertAudio>([&](Dialog_ConvertAudio& converter) {
                seen = platform::FromQString(converter.Frame_Files->title());
                converter.Pul_Cancel_Click();
            });
            chooser.findChild<QPushButton*>(direction.button)->click();
        });
        // The click returns only after both the chooser and the converter have closed. After that,
        // no chooser may still be visible.
        button->click();
        EXPECT_EQ(seen, direction.frameTitle);
        // The chooser went with the converter.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<Dialog_ScegliConvAudio*>(top) && top->isVisible());
    }
}

} // namespace
