/*
 * Tests ConversionRun, a batch that converts source files into a target folder toward a target
 * layout numbered by tipoAudio. Per file it chooses a chain of steps (copy, mp3 decode, wav
 * conversions by mode, mp3 encode), calls an injected converter for the wav steps and uses
 * AudioConverters for the mp3 ones. It reports through ExitValue, MexErrore, Done, Total, Notes
 * and the skipped and failed counts. Many tests inject a fake converter that logs its calls and
 * writes a file of the layout the mode would give; others use the real WavConverter and tools.
 * FakeUi receives the questions, takes its answers from messageAnswers in order, and records each
 * message shown.
 */
#include "tavrel/tools/media/conversion_run.h"

#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/wav_converter.h"
#include "tests/support/temp_dir.h"
#include "tests/tavrel/tools/media/audio_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {
namespace {

using platform::MsgResult;
using testing::ElementsAreArray;

// The kinds of source a scenario starts from.
enum class Source { Standard, Rate48k, Mono22k, Adpcm, Mp3Standard, Mp3Mono22k };

// One table-driven run. The fields are set in declaration order by aggregate initialization, so
// the table rows depend on that order.
struct Scenario {
    const char* what;
    std::vector<std::pair<std::string, Source>> sources;
    // The target layout passed to ImpostaValori: 1, 2 and 3 are wav layouts and 5 is mp3.
    int32_t tipoAudio;
    // The converter fails at this call (1-based; 0: never) with this error text.
    int failCall = 0;
    // Returned through the converter's error argument at failCall.
    std::string failError;
    // Queued answers for the questions the run asks after a failed step.
    std::vector<MsgResult> answers = {};
    // Stop is pressed during this converter call (1-based; 0: never).
    int stopAtCall = 0;

    bool exitValue;
    std::string mexErrore;
    std::vector<std::string> calls;       // "source>target:mode", file names only
    std::vector<std::string> targetFiles; // the target folder after the run
    std::vector<std::string> workFiles;   // the sources' folder after the run
    // The counters Done and Total must report after the run.
    int32_t done, total;
    std::string message = {};            // a message that must have been shown
    std::vector<std::string> notes = {}; // the run's report
};

// Sorted file names, so expected lists can be compared in order.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ConversionRunTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetProgramFolderOverride(programFolder.Path()); }
    void TearDown() override { platform::SetProgramFolderOverride(""); }

    // Writes a source of the given kind into the sources folder and returns its path.
    std::string Make(const std::string& name, Source kind) {
        switch (kind) {
        case Source::Standard:
            return sources.Write(name, media_testing::SineWav(0.2));
        case Source::Rate48k:
            return sources.Write(name, media_testing::SineWav(0.2, 48000));
        case Source::Mono22k:
            return sources.Write(name, media_testing::SineWav(0.2, 22050, 1));
        case Source::Adpcm:
            return sources.Write(name, media_testing::MakeWav(2, 2, 44100, 4, std::string(4096, '\0')));
        case Source::Mp3Standard:
        case Source::Mp3Mono22k: {
            AudioConverters lame;
            // At lower rates the encoder would choose a lower sample rate itself.
            lame.Mp3BitRate = kind == Source::Mp3Standard ? 128 : 64;
            lame.Mp3Channels = kind == Source::Mp3Standard ? 2 : 1;
            lame.Mp3Resample = kind == Source::Mp3Standard ? 0 : 22050;
            // The mp3 kinds are made by the real encoder from a half-second standard sine in
            // scratch.
            const std::string wav = scratch.Write("sine.wav", media_testing::SineWav(0.5));
            // An EXPECT and not an ASSERT, because the helper returns a value. The path is
            // returned even if encoding failed.
            EXPECT_TRUE(lame.EncodeWavToMp3(wav, sources / name, {}, false)) << lame.ToolErrorText;
            return sources / name;
        }
        }
        // Reached only for a value outside the enum. Every kind returns above.
        return {};
    }

    testing_support::TempDir programFolder, sources, target, scratch;
    platform::FakeUi ui;
};

// Writes what a real conversion of the mode would give, so that later steps (the encoder) work.
std::string LayoutOf(int32_t mode) {
    switch (mode) {
    case 2:
        return media_testing::MakeWav(2, 2, 44100, 4, std::string(2048, '\0'));
    case 4:
        return media_testing::MakeWav(1, 1, 22050, 16, std::string(4410, '\0'));
    // Mode 5 gives a 48000 Hz sine, which is not the standard layout.
    case 5:
        return media_testing::SineWav(0.2, 48000);
    default:
        // Every other mode gives the standard 44100 Hz stereo 16-bit sine.
        return media_testing::SineWav(0.2);
    }
}

TEST_F(ConversionRunTest, Scenarios) {
    // Each row lists: text, sources, tipoAudio, failCall, failError, answers, stopAtCall,
    // exitValue, mexErrore, calls, target files, files left in the sources folder, done, total,
    // and optionally a message and the notes. A source already in the target layout is copied with
    // no converter call and counts 0/0. A failure answered No ends the run with ExitValue false,
    // and the blanks and trailing NUL of the converter's error are stripped from MexErrore. A
    // failure answered Yes becomes a note.
    const std::vector<Scenario> scenarios = {
        {"already in the target layout: copied under its name, nothing converted",
         {{"a.wav", Source::Standard}},
         1,
         0,
         "",
         {},
         0,
         true,
         "",
         {},
         {"a.wav"},
         {"a.wav"},
         0,
         0},
        {"48000 Hz to the standard layout: pre-conversion, conversion; the work copy stays",
         {{"a.wav", Source::Rate48k}},
         1,
         0,
         "",
         {},
         0,
         true,
         "",
         {"a.wav>_finale_pre.wav:5", "_finale_pre.wav>_finale_.wav:3"},
         {"a.wav"},
         {"a.wav"},
         2,
         2},
        {"ADPCM to mp3: brought to the standard layout, encoded; the work copy goes",
         {{"a.wav", Source::Adpcm}},
         5,
         0,
         "",
         {},
         0,
         true,
         "",
         {"a.wav>_temp3.wav:1"},
         {"a.mp3"},
         {},
         2,
         2},
        {"mp3 of the standard layout to standard wav: the decoded file is the result",
         {{"a.mp3", Source::Mp3Standard}},
         1,
         0,
         "",
         {},
         0,
         true,
         "",
         {},
         {"_temp1.wav", "a.wav"},
         {"a.mp3"},
         2,
         2},
        {"mono 22050 Hz mp3 to ADPCM: decoded, to the standard layout, to ADPCM",
         {{"a.mp3", Source::Mp3Mono22k}},
         2,
         0,
         "",
         {},
         0,
         true,
         "",
         {"_temp1.wav>_temp2.wav:3", "_temp2.wav>_finale_.wav:2"},
         {"a.wav"},
         {"a.mp3"},
         2,
         2},
        {"a wav that cannot reach the target is named in the report; the others are converted",
         {{"a.wav", Source::Standard}, {"b.wav", Source::Mono22k}, {"c.wav", Source::Standard}},
         2,
         0,
         "",
         {},
         0,
         true,
         "",
         {"a.wav>_finale_.wav:2", "c.wav>_finale_.wav:2"},
         {"a.wav", "c.wav"},
         {"b.wav"},
         2,
         2,
         "",
         {"I cannot convert file 'b.wav' from format [PCM 22050Hz mono 16 bits] to format [44100 stereo 4 "
          "bits]"}},
        {"a failed pre-conversion answered No ends the run; the library's blanks and NUL go",
         {{"a.wav", Source::Mono22k}, {"b.wav", Source::Mono22k}},
         1,
         1,
         std::string("  no room\0", 10),
         {MsgResult::No},
         0,
         false,
         "Error converting wav to 44100 stereo 16 bits (a.wav) : no room",
         {"a.wav>_finale_pre.wav:5"},
         {},
         {"b.wav"},
         0,
         4,
         "Error processing file 'a.wav' : no room\r\n\r\nWould you like continue audio conversion?"},
        {"a failed conversion answered Yes goes on with the next file; an empty error shows nothing",
         {{"a.wav", Source::Standard}, {"b.wav", Source::Standard}},
         3,
         1,
         "",
         {MsgResult::Yes},
         0,
         true,
         "",
         {"a.wav>_finale_.wav:4", "b.wav>_finale_.wav:4"},
         {"b.wav"},
         {},
         2,
         2,
         "Error processing file 'a.wav' : \r\n\r\nWould you like continue audio conversion?",
         {"'a.wav' was not converted"}},
        {"Stop during the second of three files: it is finished, then the run ends",
         {{"a.wav", Source::Standard}, {"b.wav", Source::Standard}, {"c.wav", Source::Standard}},
         3,
         0,
         "",
         {},
         2,
         false,
         "Break user: conversion cancelled",
         {"a.wav>_finale_.wav:4", "b.wav>_finale_.wav:4"},
         {"a.wav", "b.wav"},
         {"c.wav"},
         2,
         3},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        // The fixture folders are shared by every scenario, so both are emptied first.
        for (const std::string& name : FileNames(sources.Path())) RemoveFile(sources / name);
        for (const std::string& name : FileNames(target.Path())) RemoveFile(target / name);
        std::vector<std::string> paths;
        for (const auto& [name, kind] : s.sources) paths.push_back(Make(name, kind));
        // A file of the user's that is named like a work file.
        if (s.tipoAudio == 1 && s.sources[0].second == Source::Mp3Standard)
            target.Write("_temp1.wav", "mine");
        ui.shown.clear();
        // Answers are consumed in order, one per question.
        ui.messageAnswers.assign(s.answers.begin(), s.answers.end());

        std::vector<std::string> calls;
        // Set by the converter at stopAtCall and polled by the run through the last callback.
        bool stop = false;
        AudioConverters tools;
        tools.Mp3BitRate = 64;
        tools.Mp3Channels = 2;
        // The fake converter logs "source>target:mode" by file names. It sets stop before the
        // failure check, so the stopping call still writes its result. Otherwise it fails at
        // failCall or writes LayoutOf(mode).
        ConversionRun run(
            tools, [&](const std::string& from, const std::string& to, int32_t mode, std::string& error) {
                calls.push_back(GetFileName(from) + ">" + GetFileName(to) + ":" + std::to_string(mode));
                if (static_cast<int>(calls.size()) == s.stopAtCall) stop = true;
                if (static_cast<int>(calls.size()) == s.failCall) {
                    error = s.failError;
                    return false;
                }
                return WriteTextFile(to, LayoutOf(mode));
            });
        // The target is given with a trailing slash. DirDestinazione must return it without one.
        run.ImpostaValori(paths, static_cast<int32_t>(paths.size()), target.Path() + "/", s.tipoAudio);
        EXPECT_EQ(run.DirDestinazione(), target.Path());
        // Only the stop query is supplied. The other callbacks are left empty.
        const bool exit = run.RunConversion({{}, {}, {}, [&] { return stop; }});

        EXPECT_EQ(exit, s.exitValue);
        EXPECT_EQ(run.ExitValue, s.exitValue);
        EXPECT_EQ(run.MexErrore, s.mexErrore);
        EXPECT_THAT(calls, ElementsAreArray(s.calls));
        EXPECT_THAT(FileNames(target.Path()), ElementsAreArray(s.targetFiles));
        EXPECT_THAT(FileNames(sources.Path()), ElementsAreArray(s.workFiles));
        EXPECT_EQ(run.Done(), s.done);
        EXPECT_EQ(run.Total(), s.total);
        if (!s.message.empty()) {
            EXPECT_TRUE(ui.ShowedMessageContaining(s.message)) << testing::PrintToString(ui.Messages());
        } else {
            // With no expected message, no message may be shown at all.
            EXPECT_THAT(ui.Messages(), testing::ElementsAre());
        }
        EXPECT_THAT(run.Notes(), ElementsAreArray(s.notes));
        // In these scenarios every note stands for exactly one skipped or failed file.
        EXPECT_EQ(run.SkippedFiles() + run.FailedFiles(), static_cast<int32_t>(s.notes.size()));
        // The user's _temp1.wav, written for the mp3-to-standard scenario, must keep its bytes
        // even though the run uses a work file of the same name.
        if (FileExists(target / "_temp1.wav")) {
            EXPECT_EQ(target.Read("_temp1.wav"), "mine");
        }
    }
}

TEST_F(ConversionRunTest, TargetDescriptionsAndStatusLines) {
    AudioConverters tools;
    ConversionRun run(tools, WavConverter);
    const std::vector<std::pair<int32_t, std::string>> plain = {
        {1, "44100 stereo 16 bits"}, {2, "44100 stereo 4 bits"}, {3, "22050 mono 16 bits"}};
    for (const auto& [tipo, text] : plain) {
        // With no files, only the target layout matters to the description.
        run.ImpostaValori({}, 0, target.Path(), tipo);
        EXPECT_EQ(run.TargetDescription(), text);
    }
    run.ImpostaValori({}, 0, target.Path(), 5);
    // The tools change after ImpostaValori, and the description follows, so it reads the settings
    // when it is called.
    tools.Mp3BitRate = 24;
    tools.Mp3Channels = 1;
    EXPECT_EQ(run.TargetDescription(), "Mp3 24 Kbps Mono");
    tools.Mp3BitRate = 64;
    tools.Mp3Channels = 2;
    tools.Mp3Resample = 22050;
    // A nonzero resample rate is inserted after "Mp3 ", which gives the double space.
    EXPECT_EQ(run.TargetDescription(), "Mp3  22050 64 Kbps Stereo");

    // The real converter, end to end: a 48000 Hz file to the samples layout.
    const std::string source = Make("voice.wav", Source::Rate48k);
    // Two paths with a count of 1: only the first is converted.
    run.ImpostaValori({source, "not passed"}, 1, target.Path(), 3);
    std::vector<std::string> statuses;
    std::vector<std::pair<int32_t, int32_t>> bars;
    // The status callback receives text lines, and the bar callback receives (total, done) pairs.
    ASSERT_TRUE(run.RunConversion({[&](const std::string& t) { statuses.push_back(t); },
                                   [&](int32_t total, int32_t done) { bars.emplace_back(total, done); },
                                   {},
                                   {}}));
    // The first line has the form [done\total], then the quoted name, the source description and
    // the target. A closing line follows.
    EXPECT_THAT(statuses,
                ElementsAreArray({std::string("[1\\1]  Convert \"voice.wav\" PCM 48000Hz stereo 16 bits --> "
                                              "22050 mono 16 bits"),
                                  std::string("Conversion terminated")}));
    EXPECT_THAT(bars, ElementsAreArray({std::pair<int32_t, int32_t>{1, 1}}));
    WavHead head;
    IsStandardWav(target / "voice.wav", head);
    EXPECT_EQ(head.SampleRate, 22050);
    EXPECT_EQ(head.Channels, 1);
    // The real run leaves no file at the source path.
    EXPECT_FALSE(FileExists(source));
}

TEST_F(ConversionRunTest, ASourceThatCanGiveNoSamplesFailsWithItsReasonAndLeavesNoFile) {
    struct Case {
        std::string name, content;
        int32_t tipoAudio;
        std::string mexErrore; // the reason the converter window shows
        std::string question;  // part of the question asked after the failed step, "" for none
    };
    const std::string text = "just some text, not audio at all";
    // A standard head with a data size of 0 and no samples.
    const std::string empty = media_testing::MakeWav(1, 2, 44100, 16);
    const std::string notWav = "The file 'notes.wav' is not a WAV file";
    const std::string noSamples = "The file 'empty.wav' holds no audio samples";
    const std::string undecoded =
        "Error decoding mp3 (bad.mp3) : Error decoding 'bad.mp3' : no audio samples were decoded";
    // Only the mp3 decode failure asks the question. A wav with no samples or no wav at all fails
    // without one.
    const std::vector<Case> cases = {
        {"notes.wav", text, 1, notWav, ""},
        {"notes.wav", text, 2, notWav, ""},
        {"notes.wav", text, 5, notWav, ""},
        {"empty.wav", empty, 1, noSamples, ""}, // already the target layout: it would only be copied
        {"empty.wav", empty, 3, noSamples, ""},
        {"empty.wav", empty, 5, noSamples, ""},
        {"bad.mp3", text, 1, undecoded, "no audio samples were decoded"},
        {"bad.mp3", text, 5, undecoded, "no audio samples were decoded"},
    };
    AudioConverters tools;
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " to " + std::to_string(c.tipoAudio));
        // A new output folder per case, so the final check sees only this case's files.
        const std::string out = target.MakeFolder("out" + std::to_string(++folder));
        ui.shown.clear();
        // A queued No. It is used only where a question is asked.
        ui.messageAnswers = {MsgResult::No};
        ConversionRun run(tools, WavConverter);
        run.ImpostaValori({sources.Write(c.name, c.content)}, 1, out, c.tipoAudio);
        EXPECT_FALSE(run.RunConversion({}));
        EXPECT_FALSE(run.ExitValue);
        // Only the start of MexErrore is fixed. Text may follow the reason.
        EXPECT_TRUE(run.MexErrore.starts_with(c.mexErrore)) << run.MexErrore;
        if (c.question.empty()) {
            EXPECT_THAT(ui.Messages(), testing::ElementsAre());
        } else {
            ASSERT_EQ(ui.Messages().size(), 1u);
            EXPECT_THAT(ui.Messages()[0], testing::HasSubstr(c.question));
        }
        // No result, work file or partial file is left in the output folder.
        EXPECT_THAT(FileNames(out), testing::ElementsAre());
    }
}

// A result file that its owner made read-only is kept, whichever way the result would reach it
// (the refusal goes by the file's mode, so it holds for every user): the file fails through the
// usual question and the run goes on with the next one; the run's report names it again, with
// the reason.
TEST_F(ConversionRunTest, AReadOnlyResultIsKeptAndItsFileFails) {
    struct Case {
        const char* what;
        Source kind;
        std::string source;
        int32_t tipoAudio;
        std::string result;
        int32_t step; // named in MexErrore after No
    };
    // Step 0 is a copy or a decoded mp3 that reaches its result directly. Steps 4 and 5 are the
    // conversion and the encode named in MexErrore.
    const std::vector<Case> cases = {
        {"already in the layout: copied", Source::Standard, "a.wav", 1, "a.wav", 0},
        {"converted", Source::Standard, "a.wav", 3, "a.wav", 4},
        {"a decoded mp3", Source::Mp3Standard, "a.mp3", 1, "a.wav", 0},
        {"encoded", Source::Standard, "a.wav", 5, "a.mp3", 5},
    };
    AudioConverters tools;
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    int folder = 0;
    for (const Case& c : cases) {
        for (const MsgResult answer : {MsgResult::Yes, MsgResult::No}) {
            SCOPED_TRACE(std::string(c.what) + (answer == MsgResult::Yes ? ", go on" : ", stop"));
            const std::string out = target.MakeFolder("out" + std::to_string(++folder));
            // The result's name is taken in advance by the user's "mine" file, made read-only by
            // its mode.
            const std::string kept = target.Write("out" + std::to_string(folder) + "/" + c.result, "mine");
            ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
            ui.shown.clear();
            ui.messageAnswers = {answer};
            ConversionRun run(tools, WavConverter);
            // A second standard source, whose result must appear when the run goes on.
            run.ImpostaValori({Make(c.source, c.kind), Make("b.wav", Source::Standard)}, 2, out, c.tipoAudio);
            const bool goOn = answer == MsgResult::Yes;
            EXPECT_EQ(run.RunConversion({}), goOn) << run.MexErrore;
            const std::string why = "Cannot write '" + kept +
                                    "': the file is read-only. Make the file writable (or ask its "
                                    "owner to), or save under another name.";
            ASSERT_EQ(ui.Messages().size(), 1u);
            EXPECT_THAT(ui.Messages()[0], testing::HasSubstr(why + "\r\n\r\nWould you like continue"));
            EXPECT_EQ(target.Read("out" + std::to_string(folder) + "/" + c.result), "mine");
            // The file's mode bits must be exactly 0444 after the run, so the run never made the
            // file writable.
            struct stat st {};
            ASSERT_EQ(stat(kept.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u);
            // A failed file is counted only when the run goes on. After No, the run's own error
            // names it instead of a note.
            EXPECT_EQ(run.FailedFiles(), goOn ? 1 : 0);
            if (goOn) {
                EXPECT_THAT(run.Notes(), testing::ElementsAre(testing::AllOf(
                                             testing::StartsWith("'" + c.source + "' was not converted: "),
                                             testing::EndsWith(why))));
                EXPECT_TRUE(FileExists(out + "/b" + GetExtension(c.result))) << "the next file is converted";
            } else {
                EXPECT_THAT(run.Notes(), testing::ElementsAre()) << "the error box of the run names it";
                // ConversionStepName(step) gives the words that follow "Error " in MexErrore.
                EXPECT_THAT(run.MexErrore, testing::StartsWith("Error " + ConversionStepName(c.step)));
                EXPECT_THAT(run.MexErrore, testing::HasSubstr(why));
            }
        }
    }

    // The encoder itself keeps a read-only mp3 as it is.
    const std::string kept = target.Write("kept.mp3", "mine");
    // The encoder alone, outside a run, is given a read-only target as well.
    ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
    EXPECT_FALSE(tools.EncodeWavToMp3(Make("c.wav", Source::Standard), kept, {}, false));
    EXPECT_THAT(tools.ToolErrorText, testing::HasSubstr("the file is read-only"));
    EXPECT_EQ(target.Read("kept.mp3"), "mine");
}

// A wav whose sound ends before its header says is converted as far as it goes, and the run's
// notes name it; a whole file beside it is not named.
TEST_F(ConversionRunTest, ASourceCutShortIsNamedInTheNotes) {
    // 0.4 s is 17640 frames of 4 bytes, or 70560 data bytes. Half of them is 0.2 s.
    const std::string whole = media_testing::SineWav(0.4);
    const std::string note = "'half.wav' is cut short: its header gives 0.4 seconds of sound, but the file "
                             "holds only 0.2 seconds; the result holds only those";
    AudioConverters tools;
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    // tipoAudio 1 copies the file, 3 converts it and 5 encodes it. The cut file is named in every
    // case.
    for (const int32_t tipoAudio : {1, 3, 5}) { // copied as it is, converted, encoded
        SCOPED_TRACE(tipoAudio);
        const std::string out = target.MakeFolder("out" + std::to_string(tipoAudio));
        // Rewritten on every pass, because a conversion may remove or change the source.
        const std::string half = sources.Write("half.wav", whole.substr(0, 44 + (whole.size() - 44) / 2));
        ConversionRun run(tools, WavConverter);
        // A whole source next to the cut one must not add a note.
        run.ImpostaValori({half, Make("whole.wav", Source::Standard)}, 2, out, tipoAudio);
        ASSERT_TRUE(run.RunConversion({})) << run.MexErrore;
        EXPECT_THAT(run.Notes(), ElementsAreArray({note}));
        EXPECT_EQ(run.FailedFiles(), 0);
        EXPECT_EQ(run.SkippedFiles(), 0);
        if (tipoAudio == 3) {
            // 0.2 × 22050 = 4410 frames, within a tolerance of 64.
            EXPECT_NEAR(WavFrameCount(out + "/half.wav"), 0.2 * 22050, 64);
        }
    }
}

// A result never replaces its own source: not the source the run was given, nor the user's file
// it was copied from, whatever name or link the target folder reaches it by. That file is
// skipped and named; another file of the target folder is replaced once the user agrees.
TEST_F(ConversionRunTest, AResultNeverReplacesItsOwnSource) {
    // One layout of the user's file, the converted copy and the target folder "x".
    struct Case {
        const char* what;
        std::string origin;   // the user's file, in the target folder "x" or elsewhere
        std::string source;   // what the run converts: the origin itself or a copy of it
        std::string inTarget; // the name in "x" that is the origin ("" when it lies there itself)
        int32_t tipoAudio;
        bool skipped;
    };
    const std::vector<Case> cases = {
        {"the source itself lies in the target folder", "x/000.wav", "x/000.wav", "", 2, true},
        {"a copy, its origin in the target folder", "x/000.wav", "w/000.wav", "", 2, true},
        {"the origin's name spelt otherwise", "x/000.WAV", "w/000.wav", "", 3, true},
        {"the origin reached through a hard link", "y/000.wav", "w/000.wav", "000.wav", 2, true},
        {"the origin reached through a symbolic link", "y/000.wav", "w/000.wav", "~000.wav", 2, true},
        {"already in the target layout: nothing to write, nothing to say", "x/000.wav", "w/000.wav", "", 1,
         false},
        {"an mp3 result is another file", "x/000.wav", "w/000.wav", "", 5, false},
    };
    // The same sine serves as the origin, the copy and the check that the origin's bytes never
    // change.
    const std::string original = media_testing::SineWav(0.2);
    AudioConverters tools;
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir user;
        const std::string origin = user.Write(c.origin, original);
        // A name starting with "~" makes a symbolic link of the rest of the name in "x". Any other
        // non-empty name makes a hard link.
        if (c.inTarget.starts_with("~")) {
            ASSERT_EQ(symlink(origin.c_str(), (user.MakeFolder("x") + "/" + c.inTarget.substr(1)).c_str()),
                      0);
        } else if (!c.inTarget.empty()) {
            ASSERT_EQ(link(origin.c_str(), (user.MakeFolder("x") + "/" + c.inTarget).c_str()), 0);
        }
        // The source is either the origin itself or a copy of it in "w".
        const std::string source = c.source == c.origin ? origin : user.Write(c.source, original);
        // Another file of the target folder, replaced by the conversion of the file of its name.
        const std::string ext = c.tipoAudio == 5 ? ".mp3" : ".wav";
        // A file of the target folder that only the other source's result would replace.
        const std::string mine = user.Write("x/other" + ext, "mine");
        // A second source whose result takes the name of "mine".
        const std::string other = Make("other.wav", Source::Standard);

        std::vector<std::string> calls;
        // Records each source reaching the converter, to show that a skipped one never does.
        ConversionRun run(tools,
                          [&](const std::string& from, const std::string& to, int32_t mode, std::string&) {
                              calls.push_back(GetFileName(from));
                              return WriteTextFile(to, LayoutOf(mode));
                          });
        run.ImpostaValori({source, other}, 2, user / "x", c.tipoAudio);
        // The origin's identity is passed to the run, so the origin is recognised whatever path or
        // link reaches it.
        run.ProtectOrigins({platform::IdentityOf(origin), {}});
        ui.shown.clear();
        // A Yes answer to the one question about the other file.
        ui.messageAnswers = {MsgResult::Yes};
        ASSERT_TRUE(run.RunConversion({})) << run.MexErrore;
        // The question names only the other file: never the source's own.
        ASSERT_EQ(ui.Messages().size(), 1u);
        // The question lists only "mine", never the origin.
        EXPECT_THAT(ui.Messages()[0], testing::HasSubstr(":\r\n\r\n" + mine + "\r\n\r\nReplace them?"));
        EXPECT_TRUE(ReadWholeFile(origin) == original) << "the user's file changed";
        EXPECT_EQ(run.SkippedFiles(), c.skipped ? 1 : 0);
        const std::string result = user / ("x/000" + ext);
        if (c.skipped) {
            EXPECT_THAT(run.Notes(),
                        ElementsAreArray({"'000.wav' was not converted: its result would replace "
                                          "the source file itself, '" +
                                          result + "'"}));
            // The skipped source is never handed to the converter.
            EXPECT_THAT(calls, testing::Not(testing::Contains("000.wav")));
        } else {
            EXPECT_THAT(run.Notes(), testing::ElementsAre());
        }
        // The other file was replaced after the Yes.
        EXPECT_NE(user.Read("x/other" + ext), "mine");
    }
}

// A result replaces a file of the target folder that the run was not given only when the user
// says Yes to one question, asked before anything is written, naming every such file. Its
// default, Escape and the close box keep the files and convert the rest; the report names each
// file skipped. The sources and the target folder are spelt otherwise (through a link, with
// "./"): whether a file was given goes by the file, never by the text of its path.
TEST_F(ConversionRunTest, AFileTheRunWasNotGivenIsReplacedOnlyAfterYes) {
    enum class Answer { Default, Closed, No, Yes };
    struct Case {
        const char* what;
        Answer answer;
        std::string sources, out; // how the run reaches the folder "f": "f/.", "link" (to "f"), "f"
        std::string shown;        // how the question names the folder
    };
    // Default queues no answer and Closed closes the box unanswered; both keep x.wav as No does.
    // The question names the folder as the run was given it, with "/./" dropped.
    const std::vector<Case> cases = {
        {"Return", Answer::Default, "f/.", "link", "link"},
        {"Escape or the close box", Answer::Closed, "link", "f/./", "f"},
        {"No", Answer::No, "f/.", "link", "link"},
        {"Yes", Answer::Yes, "link", "f", "f"},
    };
    // Both mp3 sources are copies of one real encoder output.
    const std::string mp3 = ReadWholeFile(Make("x.mp3", Source::Mp3Standard));
    const std::string mono = media_testing::SineWav(0.2, 22050, 1);
    AudioConverters tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir user;
        // The user's own x.wav lies beside the mp3s; z.wav is converted where it lies.
        user.Write("f/x.mp3", mp3);
        user.Write("f/y.mp3", mp3);
        user.Write("f/x.wav", "mine");
        user.Write("f/z.wav", mono);
        // "link" is a symbolic link to "f", used to spell the sources or the target folder.
        ASSERT_EQ(symlink((user / "f").c_str(), (user / "link").c_str()), 0);
        std::vector<std::string> paths;
        // Every source is reached through the case's spelling of "f".
        for (const char* name : {"x.mp3", "y.mp3", "z.wav"}) paths.push_back(user / (c.sources + "/" + name));
        ConversionRun run(tools, WavConverter);
        run.ImpostaValori(paths, 3, user / c.out, 1);
        ui.shown.clear();
        // When set, the fake closes the question box without an answer.
        ui.closeUnanswered = c.answer == Answer::Closed;
        if (c.answer == Answer::No) ui.messageAnswers = {MsgResult::No};
        if (c.answer == Answer::Yes) ui.messageAnswers = {MsgResult::Yes};
        ASSERT_TRUE(run.RunConversion({})) << run.MexErrore;
        ui.closeUnanswered = false;

        // The question spells the target folder as it was given, except that "./" is dropped.
        const std::string folder = user / c.shown;
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text,
                  "The conversion would replace these files of the target folder, which are "
                  "not among the files to convert:\r\n\r\n" +
                      folder +
                      "/x.wav\r\n\r\nReplace them?\r\nNo keeps them as they are "
                      "and converts the other files.");
        EXPECT_EQ(ui.shown[0].buttons, platform::MsgButtons::YesNo);
        const bool replaced = c.answer == Answer::Yes;
        std::vector<std::string> notes;
        if (!replaced)
            notes.push_back("'x.mp3' was not converted: its result would replace '" + folder +
                            "/x.wav', which you chose to keep");
        // z.wav lies in the target folder under its own result's name, so it is skipped in every
        // case.
        notes.push_back("'z.wav' was not converted: its result would replace the source file itself, '" +
                        run.DirDestinazione() + "/z.wav'");
        EXPECT_THAT(run.Notes(), ElementsAreArray(notes));
        EXPECT_EQ(user.Read("f/x.wav") == "mine", !replaced);
        EXPECT_TRUE(user.Read("f/z.wav") == mono);
        // y.wav never existed before, so it is always written. x.wav becomes a standard wav only
        // after Yes.
        for (const char* name : {"f/x.wav", "f/y.wav"}) {
            WavHead head;
            EXPECT_EQ(IsStandardWav(user / name, head), replaced || name == std::string("f/y.wav")) << name;
        }
        // Each converted mp3 adds 2 to Total here: 4 for both, 2 when x.mp3 is skipped.
        EXPECT_EQ(run.Total(), replaced ? 4 : 2);
        EXPECT_EQ(run.Done(), run.Total());
    }
}

// Two sources of one run that share a base name: a result never replaces the other source, by
// whatever spelling or link the run was given it, nor the result of the other. The later one is
// skipped and named; every file of the user's keeps its bytes.
TEST_F(ConversionRunTest, AResultNeverReplacesAnotherSourceNorAnotherResult) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Source>> sources; // in the user's folder "f"
        bool intoTheirFolder;                                // the target folder is "f" itself, else "g"
        std::string spelling; // how the run is given "f": "f", "F" or "link" (a symbolic link to it)
        std::vector<std::string> notes;
        std::vector<std::string> written; // in "g" after the run
    };
    // "@" in a note stands for the target folder and is replaced before comparing. The first
    // source is skipped only when its result would land on the second source, in their own folder.
    const std::vector<Case> cases = {
        {"x.mp3 and x.wav into their folder",
         {{"x.mp3", Source::Mp3Standard}, {"x.wav", Source::Mono22k}},
         true,
         "f",
         {"'x.mp3' was not converted: its result would replace a source file of this run, '@/x.wav'",
          "'x.wav' was not converted: its result would replace the source file itself, '@/x.wav'"},
         {}},
        {"the same, the folder spelt otherwise",
         {{"x.mp3", Source::Mp3Standard}, {"x.wav", Source::Mono22k}},
         true,
         "F",
         {"'x.mp3' was not converted: its result would replace a source file of this run, '@/x.wav'",
          "'x.wav' was not converted: its result would replace the source file itself, '@/x.wav'"},
         {}},
        {"the same, the folder reached through a link",
         {{"x.mp3", Source::Mp3Standard}, {"x.wav", Source::Mono22k}},
         true,
         "link",
         {"'x.mp3' was not converted: its result would replace a source file of this run, '@/x.wav'",
          "'x.wav' was not converted: its result would replace the source file itself, '@/x.wav'"},
         {}},
        {"x.WAV and x.wav into their folder, the folder reached through a link",
         {{"x.WAV", Source::Standard}, {"x.wav", Source::Mono22k}},
         true,
         "link",
         {"'x.WAV' was not converted: its result would replace a source file of this run, '@/x.wav'",
          "'x.wav' was not converted: its result would replace the source file itself, '@/x.wav'"},
         {}},
        {"x.mp3 and x.wav into another folder",
         {{"x.mp3", Source::Mp3Standard}, {"x.wav", Source::Mono22k}},
         false,
         "f",
         {"'x.wav' was not converted: its result would replace the result of 'x.mp3', '@/x.wav'"},
         {"x.wav"}},
        {"x.WAV and x.wav into another folder",
         {{"x.WAV", Source::Standard}, {"x.wav", Source::Mono22k}},
         false,
         "f",
         {"'x.wav' was not converted: its result would replace the result of 'x.WAV', '@/x.wav'"},
         {"x.wav"}},
    };
    AudioConverters tools;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir user;
        user.MakeFolder("f");
        ASSERT_EQ(symlink((user / "f").c_str(), (user / "link").c_str()), 0);
        // The target is "f" itself in the case's spelling, or the separate folder "g".
        const std::string out = c.intoTheirFolder ? user / c.spelling : user.MakeFolder("g");
        std::vector<std::string> paths;
        std::map<std::string, std::string> before;
        for (const auto& [name, kind] : c.sources) {
            // Written as named: "x.WAV" and "x.wav" are two files.
            before[name] = ReadWholeFile(Make("made" + GetExtension(name), kind));
            user.Write("f/" + name, before[name]);
            // Each source is given through the case's spelling of "f".
            paths.push_back(user / (c.spelling + "/" + name));
        }
        // Writes the layout of each mode, so a later encode could read the file.
        ConversionRun run(tools, [&](const std::string&, const std::string& to, int32_t mode, std::string&) {
            return WriteTextFile(to, LayoutOf(mode));
        });
        run.ImpostaValori(paths, static_cast<int32_t>(paths.size()), out, 1);
        ui.shown.clear();
        ASSERT_TRUE(run.RunConversion({})) << run.MexErrore;
        // Clashes between the run's own sources and results are never put to the user as a
        // question.
        EXPECT_THAT(ui.Messages(), testing::ElementsAre());
        std::vector<std::string> notes;
        for (const std::string& note : c.notes) notes.push_back(ReplaceText(note, "@", out));
        EXPECT_THAT(run.Notes(), ElementsAreArray(notes));
        EXPECT_EQ(run.SkippedFiles(), static_cast<int32_t>(notes.size()));
        // Every source in "f" keeps its bytes.
        for (const auto& [name, content] : before) EXPECT_TRUE(user.Read("f/" + name) == content) << name;
        if (!c.intoTheirFolder) {
            EXPECT_THAT(FileNames(user / "g"), ElementsAreArray(c.written));
            // The first source's result, whole.
            WavHead head;
            // In "g", the result of the first source is the one written, and it is a standard wav.
            EXPECT_TRUE(IsStandardWav(user / "g/x.wav", head));
        }
    }
}

TEST_F(ConversionRunTest, RealToolsBringAnMp3AndAWavToEveryLayout) {
    struct Layout {
        int32_t tipoAudio;
        int16_t tag, channels;
        int32_t rate;
        int16_t bits;
    };
    // Each row is tipoAudio, then the format tag, channels, rate and bits the results must have.
    const std::vector<Layout> layouts = {{1, 1, 2, 44100, 16}, {2, 2, 2, 44100, 4}, {3, 1, 1, 22050, 16}};
    AudioConverters tools;
    tools.Mp3BitRate = 32;
    tools.Mp3Channels = 1;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.tipoAudio);
        const std::string out = target.MakeFolder("out" + std::to_string(layout.tipoAudio));
        ConversionRun run(tools, WavConverter);
        // Only the standard layout leads to ADPCM.
        const Source wav = layout.tipoAudio == 2 ? Source::Standard : Source::Rate48k;
        // A mono 22050 Hz mp3 and a wav go to every wav layout.
        run.ImpostaValori({Make("song.mp3", Source::Mp3Mono22k), Make("voice.wav", wav)}, 2, out,
                          layout.tipoAudio);
        ASSERT_TRUE(run.RunConversion({})) << run.MexErrore << testing::PrintToString(ui.Messages());
        for (const char* name : {"song.wav", "voice.wav"}) {
            SCOPED_TRACE(name);
            WavHead head;
            // Called only to fill the head. The result is ignored, because layouts 2 and 3 are not
            // standard.
            IsStandardWav(out + "/" + name, head);
            EXPECT_EQ(head.FormatTag, layout.tag);
            EXPECT_EQ(head.Channels, layout.channels);
            EXPECT_EQ(head.SampleRate, layout.rate);
            EXPECT_EQ(head.BitsPerSample, layout.bits);
        }
    }
    const std::string out = target.MakeFolder("mp3");
    ConversionRun run(tools, WavConverter);
    run.ImpostaValori({Make("voice.wav", Source::Rate48k)}, 1, out, 5);
    ASSERT_TRUE(run.RunConversion({})) << run.MexErrore;
    // An mp3 target leaves only the encoded file in the output folder.
    EXPECT_EQ(FileNames(out), std::vector<std::string>{"voice.mp3"});
    // A positive bit rate shows that a frame header was found in the result.
    EXPECT_GT(FirstMp3BitRate(ReadWholeFile(out + "/voice.mp3")), 0);
}

} // namespace
} // namespace tavrel
