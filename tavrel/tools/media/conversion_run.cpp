/*
 * Converts a list of audio sources into one target folder and one target layout in three passes.
 * The first pass classifies each source with ClassifyWav and decides which rows already stand
 * there and which must be skipped: a row is skipped when its result would replace a source, an
 * origin, another row's result, or a user file the user chose to keep. The second pass counts the
 * steps for the whole-run bar. The third pass decodes, converts and encodes through work files in
 * a private temp folder and delivers each result with PlaceResult. Every failed step goes through
 * AskContinue, which either notes the file and goes on, or sets MexErrore and ExitValue and ends
 * the run. ImpostaValori and ProtectOrigins supply the state that RunConversion reads.
 */
#include "tavrel/tools/media/conversion_run.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/tools/media/audio_formats.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// The standard layout's text is used both as the Stereo16 target description and as the new
// description of a source once it has been converted to that layout.
const std::string kStandardDescription = "44100 stereo 16 bits";

bool IsMp3Name(std::string_view path) {
    // Only the name decides: a file ending in .mp3, in any case, goes through the decoder, and any
    // other file is treated as a wav.
    return platform::EndsWithNoCase(path, ".mp3");
}

// By the folders themselves: a link or another spelling of one folder is that folder.
bool SameFolder(std::string_view a, std::string_view b) {
    // When the first path yields an empty identity, the folders count as different, so
    // RunConversion copies a mode 0 file rather than leaving it in place.
    const platform::FileIdentity id = platform::IdentityOf(a);
    return !id.Empty() && id == platform::IdentityOf(b);
}

// The note on a source whose sound ends before its header says: what it gives and what it holds,
// in seconds where the header gives a byte rate.
std::string CutShortNote(const std::string& name, const WavSound& sound, int32_t byteRate) {
    // Turns a byte count into seconds at the header's rate: 882000 bytes at 176400 bytes a second
    // gives "5.0 seconds". A zero or negative rate falls back to "882000 bytes".
    const auto amount = [byteRate](uint64_t bytes) {
        if (byteRate <= 0) return std::to_string(bytes) + " bytes";
        char text[32];
        std::snprintf(text, sizeof text, "%.1f seconds", static_cast<double>(bytes) / byteRate);
        return std::string(text);
    };
    return "'" + name + "' is cut short: its header gives " + amount(sound.Declared) +
           " of sound, but the file holds only " + amount(sound.Held) + "; the result holds only those";
}

// The library's error text as the question shows it: no blanks around it.
std::string LibraryError(const std::string& text) {
    // Every failure text that comes back from converter_ passes through here before it reaches the
    // question.
    return TrimBlanks(text);
}

} // namespace

// Looks a step up by index 0 to 5, the same numbers RunConversion passes to AskContinue as the
// step. Any other number, such as -1, gives an empty name.
const std::string& ConversionStepName(int32_t mode) {
    static const std::array<std::string, 6> names = {
        "decoding mp3",
        "converting wav to 44100 stereo 16 bits",
        "converting wav to 44100 stereo 4 bits",
        "converting wav to 44100 stereo 16 bits",
        "converting wav to 22050 mono 16 bits",
        "encoding wav in mp3 format",
    };
    static const std::string none;
    return mode >= 0 && mode < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(mode)] : none;
}

ConversionRun::ConversionRun(AudioConverters& tools, WavConverterFunction converter)
    : tools_(tools), converter_(std::move(converter)) {}

void ConversionRun::ImpostaValori(const std::vector<std::string>& sources, int32_t count,
                                  std::string_view targetFolder, int32_t tipoAudio) {
    // A negative count takes no sources, and a count above the list's size takes all of them:
    // count 7 with 5 sources keeps 5.
    const size_t n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(sources.size())));
    vetNomi_.assign(sources.begin(), sources.begin() + static_cast<long>(n));
    dirDestinazione_ = std::string(targetFolder);
    // Strips every trailing slash or backslash but never the last character, so "out//" becomes
    // "out" while a lone "/" stays as it is.
    while (dirDestinazione_.size() > 1 && (dirDestinazione_.back() == '\\' || dirDestinazione_.back() == '/'))
        dirDestinazione_.pop_back();
    tipoAudio_ = tipoAudio;
}

std::string ConversionRun::TargetDescription() const {
    // Knows four targets; any other layout number gives an empty string, which is then what the
    // skip notes show as the target.
    switch (tipoAudio_) {
    case kTargetStereo16:
        return kStandardDescription;
    case kTargetAdpcm:
        return "44100 stereo 4 bits";
    case kTargetMono22k:
        return "22050 mono 16 bits";
    case kTargetMp3: {
        std::string text = "Mp3 ";
        // Takes the resample rate, bit rate and channel count from the shared tools settings. Rate
        // 0, 128 Kbps and 2 channels give "Mp3 128 Kbps Stereo"; any channel count but 1 reads as
        // Stereo.
        if (tools_.Mp3Resample != 0) text += " " + std::to_string(tools_.Mp3Resample) + " ";
        return text + std::to_string(tools_.Mp3BitRate) + " Kbps " +
               (tools_.Mp3Channels == 1 ? "Mono" : "Stereo");
    }
    default:
        return {};
    }
}

bool ConversionRun::AskContinue(std::string_view file, std::string errorText, int32_t step) {
    // A single trailing NUL character is dropped so it does not reach the message text.
    if (!errorText.empty() && errorText.back() == '\0') errorText.pop_back();
    const std::string name = GetFileName(file);
    const MsgResult answer = platform::Ui().Message("Error processing file '" + name + "' : " + errorText +
                                                        "\r\n\r\nWould you like continue audio conversion?",
                                                    MsgButtons::YesNo);
    if (answer == MsgResult::Yes) {
        ++failedFiles_;
        // The box goes with the run: the closing report names the file again, with the reason.
        const std::string source = rowName_.empty() ? name : rowName_;
        notes_.push_back("'" + source + "' was not converted" + (errorText.empty() ? "" : ": " + errorText));
        return true;
    }
    // The step name comes from ConversionStepName, so step 5 gives "Error encoding wav in mp3
    // format (a.wav) : " followed by the text.
    MexErrore = "Error " + ConversionStepName(step) + " (" + name + ") : " + errorText;
    ExitValue = false;
    return false;
}

// Returns false at once on a wav source with a problem, a missing work folder, Stop or a No
// answer. Results already delivered to the target folder stay there.
bool ConversionRun::RunConversion(const ConversionRunView& view) {
    auto status = [&](const std::string& text) {
        if (view.SetStatus) view.SetStatus(text);
    };
    auto overall = [&] {
        if (view.SetOverall) view.SetOverall(total_, done_);
    };
    const std::string target = TargetDescription();
    const size_t count = vetNomi_.size();
    // Holds ClassifyWav's answer per row: -1 means the row cannot reach the target, 0 means it is
    // already in the target layout, and other values are the converter mode to run. Mp3 rows stay
    // 0 until they have been decoded.
    std::vector<ConversionMode> modes(count, 0);
    std::vector<std::string> descriptions(count);
    // Per source: the note when its sound is cut short; why it is skipped ("" when it is not);
    // whether it already stands in the target folder as its own result.
    std::vector<std::string> cutNotes(count);
    std::vector<std::string> skipNotes(count);
    std::vector<char> standsThere(count, 0);
    // Counters and notes start again on each run, so Done, Total, FailedFiles, SkippedFiles and
    // Notes describe only the last run.
    total_ = 0;
    done_ = 0;
    failedFiles_ = 0;
    skippedFiles_ = 0;
    notes_.clear();
    // Clears rowName_ on every way out of this method, early returns included, so a later
    // AskContinue does not name a row of a finished run.
    struct RowNameReset {
        std::string& name;
        ~RowNameReset() { name.clear(); }
    } rowNameReset{rowName_};
    // A row's result is the target folder plus the source's bare name, with .mp3 for the mp3
    // target and .wav for any other: "in/song.mp3" with target folder "out" and a wav target gives
    // "out/song.wav".
    const auto resultOf = [this](const std::string& source) {
        return JoinPath(dirDestinazione_,
                        GetBareFileName(source) + (tipoAudio_ == kTargetMp3 ? ".mp3" : ".wav"));
    };
    // The user's files that no result may replace: every source and every file a source was
    // copied from. Compared by identity, so no spelling or link of the target folder slips by.
    std::vector<platform::FileIdentity> kept = otherOrigins_;
    kept.insert(kept.end(), origins_.begin(), origins_.end());
    for (const std::string& source : vetNomi_) kept.push_back(platform::IdentityOf(source));
    // Sources or origins without an identity take no part in the comparisons below.
    std::erase_if(kept, [](const platform::FileIdentity& id) { return id.Empty(); });
    // The results claimed so far, by the row that writes them: one name, one result.
    std::vector<std::pair<std::string, size_t>> claimed;
    // The rows whose result would replace a file that the run was not given, with that file.
    std::vector<std::pair<size_t, std::string>> notGiven;

    // Everything is checked before any file is touched.
    for (size_t i = 0; i < count; ++i) {
        const std::string& source = vetNomi_[i];
        const bool mp3 = IsMp3Name(source);
        if (!mp3) {
            // Neither a file of another kind nor an empty wav can give a result: the reason goes
            // back to the converter window.
            if (std::string problem = WavSourceProblem(source); !problem.empty()) {
                MexErrore = std::move(problem);
                ExitValue = false;
                return false;
            }
            int32_t wavClass = 0;
            modes[i] = ClassifyWav(source, tipoAudio_, descriptions[i], wavClass);
            if (modes[i] == -1) {
                skipNotes[i] = "I cannot convert file '" + GetFileName(source) + "' from format [" +
                               descriptions[i] + "] to format [" + target + "]";
                continue;
            }
            // The cut-short note is only prepared here; it reaches the notes later, once the row
            // has gone through or stands there.
            if (const WavSound sound = ReadWavSound(source); sound.CutShort())
                cutNotes[i] = CutShortNote(GetFileName(source), sound, ReadWavHead(source).ByteRate);
        }
        const std::string result = resultOf(source);
        const std::string notConverted = "'" + GetFileName(source) + "' was not converted: its result ";
        const platform::FileIdentity id = platform::IdentityOf(result);
        // The result is, by identity, the source itself or the file this source was copied from,
        // for example a.wav already in the target folder with a wav target.
        if (!id.Empty() &&
            (id == platform::IdentityOf(source) || (i < origins_.size() && id == origins_[i]))) {
            // A file already in the target layout that stands there itself needs nothing written.
            if (modes[i] == 0 && !mp3) {
                standsThere[i] = 1;
                continue;
            }
            skipNotes[i] = notConverted + "would replace the source file itself, '" + result + "'";
            continue;
        }
        if (!id.Empty() && std::find(kept.begin(), kept.end(), id) != kept.end()) {
            skipNotes[i] = notConverted + "would replace a source file of this run, '" + result + "'";
            continue;
        }
        // Result names are compared without case and by file name only, because every result
        // shares the target folder. With a wav target, "x/Song.mp3" and "y/song.wav" both claim
        // "song.wav", and the later row is skipped with a note naming the earlier one.
        const auto other = std::find_if(claimed.begin(), claimed.end(), [&result](const auto& claim) {
            return platform::EqualsNoCase(GetFileName(claim.first), GetFileName(result));
        });
        if (other != claimed.end()) {
            skipNotes[i] = notConverted + "would replace the result of '" +
                           GetFileName(vetNomi_[other->second]) + "', '" + other->first + "'";
            continue;
        }
        claimed.emplace_back(result, i);
        // Any other file there is the user's, and the run was not given it. One that is
        // read-only is refused when its turn comes, with the reason.
        if (!id.Empty() && platform::ReadOnlyRefusal(result).empty())
            notGiven.emplace_back(i, platform::ProgramPath(platform::NativePath(result)));
    }

    // The user decides, once and before anything is written, whether results replace files of
    // theirs that were not to be converted. No keeps them and converts the rest.
    if (!notGiven.empty()) {
        std::string question = "The conversion would replace these files of the target folder, which are "
                               "not among the files to convert:\r\n";
        for (const auto& [row, file] : notGiven) question += "\r\n" + file;
        question += "\r\n\r\nReplace them?\r\nNo keeps them as they are and converts the other files.";
        if (!platform::AgreesToLoseWork(question, MsgIcon::Warning)) {
            for (const auto& [row, file] : notGiven)
                skipNotes[row] = "'" + GetFileName(vetNomi_[row]) +
                                 "' was not converted: its result would replace '" + file +
                                 "', which you chose to keep";
        }
    }

    // Counts the steps by which the work pass advances done_. An mp3 counts its decoding and one
    // more step. Mode 3 counts a pre-conversion and a conversion. Mode 5 counts one encoding, plus
    // one conversion when the wav is not yet standard. Mode 0, skipped rows and rows that stand
    // there count nothing.
    for (size_t i = 0; i < count; ++i) {
        if (standsThere[i] || !skipNotes[i].empty()) continue;
        const std::string& source = vetNomi_[i];
        if (IsMp3Name(source)) {
            total_ += 2;
            continue;
        }
        switch (modes[i]) {
        case 5: {
            WavHead head;
            total_ += IsStandardWav(source, head) ? 1 : 2;
            break;
        }
        case 0:
            break;
        case 3:
            total_ += 2;
            break;
        default:
            total_ += 1;
            break;
        }
    }

    // The five work file names below are reused by every row, which is why each one is removed
    // around its use.
    platform::PrivateTempFolder work;
    if (!work.Ok()) {
        MexErrore = "Cannot make a work folder for the conversion";
        ExitValue = false;
        return false;
    }
    const std::string workFolder = work.Path();
    const std::string temp1 = workFolder + "/_temp1.wav";
    const std::string temp2 = workFolder + "/_temp2.wav";
    const std::string temp3 = workFolder + "/_temp3.wav";
    const std::string finalePre = workFolder + "/_finale_pre.wav";
    const std::string finale = workFolder + "/_finale_.wav";
    // Holds the row count as text for the status prefix.
    const std::string total = std::to_string(count);

    for (size_t i = 0; i < count; ++i) {
        // Events run first so that a Stop click reaches StopPressed. Stop is only seen between
        // files.
        platform::Ui().DoEvents();
        if (view.StopPressed && view.StopPressed()) {
            MexErrore = "Break user: conversion cancelled";
            ExitValue = false;
            return false;
        }
        const std::string& source = vetNomi_[i];
        const std::string sourceName = GetFileName(source);
        rowName_ = sourceName;
        // A row that stands there writes nothing and counts no step, but a cut-short source is
        // still reported.
        if (standsThere[i]) {
            if (!cutNotes[i].empty()) notes_.push_back(cutNotes[i]);
            continue;
        }
        if (!skipNotes[i].empty()) {
            ++skippedFiles_;
            notes_.push_back(skipNotes[i]);
            continue;
        }
        std::string current = source;
        const std::string targetWav = GetBareFileName(source) + ".wav";
        // The prefix uses a single backslash: the third of ten rows shows "[3\10]".
        const std::string line = "[" + std::to_string(i + 1) + "\\" + total + "]";
        MexErrore.clear();
        bool continueFlag = false;
        bool temporaryInput = false;
        std::string error;

        if (IsMp3Name(source)) {
            current = temp1;
            status(line + "  Decode \"" + sourceName + "\" --> WAV ~ stereo 16 bits");
            // The decoder writes temp1. After a failure and a Yes, continueFlag skips every later
            // step of the row.
            if (!tools_.DecodeMp3ToWav(source, current, view.Tool, true)) {
                if (!AskContinue(source, "Error decoding '" + sourceName + "' : " + tools_.ToolErrorText, 0))
                    return false;
                continueFlag = true;
            }
            // The decoding step counts whether or not it succeeded.
            ++done_;
            overall();
            if (!continueFlag) {
                int32_t wavClass = 0;
                // The decoded wav is classified only now. One the target layout cannot take
                // directly is first brought to the standard layout in temp2 with converter mode 3,
                // and is then treated as mode 2.
                modes[i] = ClassifyWav(current, tipoAudio_, descriptions[i], wavClass);
                if (modes[i] == -1) {
                    status(line + "  Convert \"" + targetWav + "\" " + descriptions[i] + " --> " +
                           kStandardDescription);
                    const bool ok = converter_(current, temp2, 3, error);
                    RemoveFile(temp1);
                    if (ok) {
                        current = temp2;
                        descriptions[i] = kStandardDescription;
                    } else {
                        if (!AskContinue(targetWav, LibraryError(error), 3)) return false;
                        continueFlag = true;
                    }
                    modes[i] = 2;
                }
            }
            // A decoded wav already in the target layout has no later counted step, so its second
            // step is counted here, making the two that the counting pass gave every mp3.
            if (modes[i] == 0) {
                ++done_;
                overall();
            }
            // current now names a work file rather than the user's source.
            temporaryInput = true;
        }
        platform::Ui().DoEvents();

        const ConversionMode mode = modes[i];
        const std::string resultWav = JoinPath(dirDestinazione_, targetWav);
        if (mode == 0) {
            if (continueFlag) continue;
            // Already in the target layout: it only has to reach the target folder under its name.
            std::string deliverError;
            bool delivered = true;
            // The copy flag is set only for a user's file in another folder. A file in the target
            // folder is delivered only when its name is not yet the .wav name; in the same folder
            // under that name, it already is its own result.
            if (temporaryInput) {
                delivered = PlaceResult(current, resultWav, false, deliverError);
            } else if (!SameFolder(GetFileFolder(current), dirDestinazione_)) {
                delivered = PlaceResult(current, resultWav, true, deliverError);
            } else if (!platform::EqualsNoCase(GetFileName(current), targetWav)) {
                delivered = PlaceResult(current, resultWav, false, deliverError);
            }
            if (!delivered && !AskContinue(sourceName, "Target audio file not create: " + deliverError, mode))
                return false;
            if (delivered && !cutNotes[i].empty()) notes_.push_back(cutNotes[i]);
            continue;
        }
        if (continueFlag) continue;

        std::string result = resultWav;
        if (mode == 5) {
            WavHead head;
            if (!IsStandardWav(current, head)) {
                status(line + "  Convert \"" + targetWav + "\" " + descriptions[i] + " --> " +
                       "PCM 44100 stereo 16 bits");
                // A 4-bit wav goes through converter mode 1 and any other wav through mode 3, into
                // temp3, which then feeds the encoder.
                if (converter_(current, temp3, head.BitsPerSample == 4 ? 1 : 3, error)) {
                    RemoveFile(current);
                    descriptions[i] = kStandardDescription;
                    current = temp3;
                    ++done_;
                    overall();
                    temporaryInput = true;
                } else {
                    const bool goOn = AskContinue(GetFileName(temp3), LibraryError(error), 5);
                    platform::Ui().DoEvents();
                    if (!goOn) return false;
                    continue;
                }
                platform::Ui().DoEvents();
            }
            // The encoder replaces an older mp3 of this name only with a complete new one, and
            // one that its owner made read-only not at all: then nothing is encoded.
            result = JoinPath(dirDestinazione_, GetBareFileName(source) + ".mp3");
            status(line + "  Encoding \"" + targetWav + "\" " + descriptions[i] + " --> " + target);
            if (std::string refusal = platform::ReadOnlyRefusal(result); !refusal.empty()) {
                if (!AskContinue(targetWav, refusal, 5)) return false;
                continueFlag = true;
            } else if (!tools_.EncodeWavToMp3(current, result, view.Tool, true)) {
                if (!AskContinue(targetWav, "Error encoding in mp3", 5)) return false;
                continueFlag = true;
            }
            if (temporaryInput) RemoveFile(current);
            platform::Ui().DoEvents();
        } else {
            // Mode 3 first writes _finale_pre.wav with converter mode 5 and then runs mode 3 on
            // it, two counted steps. Every other mode is a single conversion into _finale_.wav.
            if (mode == 3) {
                status(line + " Pre-Convert \"" + targetWav + "\" " + descriptions[i] + " --> " + target);
                RemoveFile(finalePre);
                if (converter_(current, finalePre, 5, error)) {
                    current = finalePre;
                    ++done_;
                    overall();
                } else {
                    RemoveFile(current);
                    if (!AskContinue(targetWav, LibraryError(error), 3)) return false;
                    continue;
                }
            }
            status(line + "  Convert \"" + targetWav + "\" " + descriptions[i] + " --> " + target);
            RemoveFile(finale);
            bool ok = converter_(current, finale, mode, error);
            // The converted file reaches the target under its name only through PlaceResult, and a
            // failure of either call leads to the same question.
            if (ok && !PlaceResult(finale, resultWav, false, error)) ok = false;
            RemoveFile(current);
            if (!ok) {
                if (!AskContinue(targetWav, LibraryError(error), mode)) return false;
                continueFlag = true;
            }
        }
        // Every row not given up is checked for its result on disk before its cut note is
        // reported. Given-up rows still advance done_ below.
        if (!FileExists(result) && !continueFlag) {
            if (!AskContinue(sourceName, "Target audio file not create", mode)) return false;
        } else if (!continueFlag && !cutNotes[i].empty()) {
            notes_.push_back(cutNotes[i]);
        }
        ++done_;
        overall();
    }
    // Reaching the end counts as success even when rows were skipped or given up; FailedFiles,
    // SkippedFiles and Notes tell those rows apart.
    status("Conversion terminated");
    ExitValue = true;
    return true;
}

} // namespace tavrel
