#pragma once
// The run of the audio converter: every source file through its steps (mp3 decoding, changes
// between the game's wav layouts, mp3 encoding) into one target folder and one target layout,
// with a status line, a whole-run count, a stop between files and a question after each failed
// step. Plain C++; the run window hands in its label, bars and Stop flag as callbacks.
//
// The work files of a run live in a private folder that goes with the run; a result reaches the
// target folder complete, under its final name, in one atomic step, so files of the user in the
// target folder (also ones named like our work files) are never touched.
#include "platform/paths.h"
#include "tavrel/tools/media/audio_converters.h"
#include "tavrel/tools/media/wav_converter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct ConversionRunView {
    std::function<void(const std::string&)> SetStatus;
    // The whole-run bar: (total, done).
    std::function<void(int32_t, int32_t)> SetOverall;
    // Status label and single-file bar as the mp3 tools use them.
    AudioToolView Tool;
    // Polled at the start of each file, after the window had its events.
    std::function<bool()> StopPressed;
};

// Step names by the step's mode, as the messages of a failed step show them.
const std::string& ConversionStepName(int32_t mode);

class ConversionRun {
  public:
    ConversionRun(AudioConverters& tools, WavConverterFunction converter);

    // Keeps copies of the first `count` sources, the target folder (without a trailing
    // separator) and the target layout (TipoAudio).
    void ImpostaValori(const std::vector<std::string>& sources, int32_t count, std::string_view targetFolder,
                       int32_t tipoAudio);

    // The files the sources were copied from, one for each source (empty where none), and any
    // other file of the user's that a source was copied from (a copy since replaced by a later
    // one of its name). No result replaces one of them, nor any source of the run, by whatever
    // name the target folder reaches it: such a result is skipped and named in the notes.
    void ProtectOrigins(std::vector<platform::FileIdentity> origins,
                        std::vector<platform::FileIdentity> others = {}) {
        origins_ = std::move(origins);
        otherOrigins_ = std::move(others);
    }

    // Runs the whole list; returns ExitValue.
    bool RunConversion(const ConversionRunView& view);

    // After a failed step: Yes gives the file up, names it with the reason in the notes and goes
    // on with the next one; No sets MexErrore and ExitValue.
    bool AskContinue(std::string_view file, std::string errorText, int32_t step);

    // The target as messages and status lines show it.
    std::string TargetDescription() const;

    bool ExitValue = false;
    std::string MexErrore;

    // The run's whole-run count as last shown (done, total).
    int32_t Done() const { return done_; }
    int32_t Total() const { return total_; }
    // The files given up after a failed step: they have no new result.
    int32_t FailedFiles() const { return failedFiles_; }
    // The files skipped before anything was written: their result would have replaced a source
    // or another result of the run, or they cannot reach the target layout.
    int32_t SkippedFiles() const { return skippedFiles_; }
    // What the user must hear about files that went through: a source cut short, a file
    // skipped, a file given up after a failed step. One line a file, in list order.
    const std::vector<std::string>& Notes() const { return notes_; }

    const std::vector<std::string>& VetNomi() const { return vetNomi_; }
    const std::string& DirDestinazione() const { return dirDestinazione_; }
    int32_t TipoAudio() const { return tipoAudio_; }

  private:
    AudioConverters& tools_;
    WavConverterFunction converter_;
    std::vector<std::string> vetNomi_;
    std::string dirDestinazione_;
    int32_t tipoAudio_ = 0;
    int32_t done_ = 0;
    int32_t total_ = 0;
    int32_t failedFiles_ = 0;
    int32_t skippedFiles_ = 0;
    std::vector<platform::FileIdentity> origins_;
    std::vector<platform::FileIdentity> otherOrigins_;
    std::vector<std::string> notes_;
    // The source whose steps run, as the notes name it.
    std::string rowName_;
};

} // namespace tavrel
