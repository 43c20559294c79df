/*
 * Runs the outside mp3 decoder and encoder for the converter. Each conversion clears the last
 * error and output, finds its tool, empties a work file in a private temporary folder, runs the
 * tool with an argument list, and hands the work file to Deliver, which moves it onto the target
 * through PlaceResult. The folder is made on first use, held by the object and shared by both
 * conversions. Their work files have fixed names, so each run first removes what an earlier run
 * left there. Errors end up in ToolErrorText and the tool's lines in ToolOutputText.
 */
#include "tavrel/tools/media/audio_converters.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/wav_converter.h"

#include <filesystem>

namespace tavrel {
namespace {

// A path as an argument of a tool: resolved and absolute, so that neither the tool's own
// folder nor a name beginning with "-" can change what it means.
std::string PathArgument(std::string_view path) {
    std::error_code ec;
    std::filesystem::path native(platform::NativePath(path));
    // When making the path absolute fails, the error code is set and the native path is passed on
    // as it stands.
    const std::filesystem::path absolute = std::filesystem::absolute(native, ec);
    return platform::ProgramPath(ec ? native.string() : absolute.string());
}

// Clears the status unless the caller keeps it, and puts the progress back to 0; an empty callback
// is skipped.
void EndOfRun(const AudioToolView& view, bool keepStatus) {
    if (!keepStatus && view.SetStatus) view.SetStatus("");
    if (view.SetProgress) view.SetProgress(0);
}

} // namespace

bool PlaceResult(std::string_view file, std::string_view target, bool keepSource, std::string& error) {
    // The read-only test comes first, so a refused target is never touched; a failed copy or move
    // gets the target's name put before its own reason.
    error = platform::ReadOnlyRefusal(target);
    if (!error.empty()) return false;
    if (keepSource ? platform::CopyFileAtomic(file, target, &error)
                   : platform::MoveFileAtomic(file, target, &error))
        return true;
    error = "Cannot write '" + std::string(target) + "': " + error;
    return false;
}

std::string FindAudioTool(std::string_view name) {
    // The program folder's copy is taken before one on the PATH; the name is used exactly as
    // given.
    const std::string own = platform::ProgramFolder() + "/" + std::string(name);
    if (FileExists(own)) return own;
    const std::string found = platform::FindOnPath(name);
    return found.empty() ? std::string() : platform::ProgramPath(found);
}

bool GestioneMadPlay(std::string&, long&) {
    // The line and the context are not looked at; returning true for every line lets the tool run
    // on.
    platform::Ui().DoEvents();
    return true;
}

bool GestioneLame(std::string&, long&) {
    platform::Ui().DoEvents();
    return true;
}

bool RunAudioTool(std::string_view tool, const std::vector<std::string>& arguments, const ConsoleCallback& callback,
                  std::string& errorText, std::string& outputText, bool lineMode, long context) {
    // The tool runner takes its context by reference, so the long is carried in a local
    // ConsoleContext; the decoder passes the mp3's duration here, the encoder 0.
    ConsoleContext value = context;
    return RunConsoleCaptured(tool, arguments, callback, errorText, outputText, lineMode, value);
}

AudioConverters::AudioConverters() = default;
AudioConverters::~AudioConverters() = default;

std::string AudioConverters::WorkFolder() {
    // Made once and then kept: if making it failed, this and every later call give "" without
    // trying again.
    if (!work_) work_ = std::make_unique<platform::PrivateTempFolder>();
    return work_->Ok() ? work_->Path() : std::string();
}

std::vector<std::string> AudioConverters::DecoderArguments(std::string_view mp3Path, std::string_view workFile) {
    // For example "song.mp3" and "/w/temp1.wav" give the absolute mp3 path, -v, --bit-depth=16, -S
    // and "-o" joined to the absolute work path in one argument.
    return {PathArgument(mp3Path), "-v", "--bit-depth=16", "-S", "-o" + PathArgument(workFile)};
}

std::vector<std::string> AudioConverters::EncoderArguments(std::string_view wavPath, std::string_view mp3Path) const {
    // For example bit rate 128, one channel and resample 22050 give "-b 128 -a --resample 22050
    // wav mp3"; any channel count but 1 adds no flag, and a resample of 0 adds none.
    std::vector<std::string> args = {"-b", std::to_string(Mp3BitRate)};
    if (Mp3Channels == 1) args.push_back("-a");
    if (Mp3Resample != 0) {
        args.push_back("--resample");
        args.push_back(std::to_string(Mp3Resample));
    }
    args.push_back(PathArgument(wavPath));
    args.push_back(PathArgument(mp3Path));
    return args;
}

bool AudioConverters::DecodeMp3ToWav(std::string_view mp3Path, std::string_view wavTarget, const AudioToolView& view,
                                     bool keepStatus) {
    ToolErrorText.clear();
    ToolOutputText.clear();
    if (!FileExists(mp3Path)) {
        ToolErrorText = "Mp3 file not found in: " + std::string(mp3Path);
        return false;
    }
    const std::string tool = FindAudioTool("madplay");
    if (tool.empty()) {
        ToolErrorText = "Missing mp3 decoder 'madplay.exe'. This utility is necessary to decode mp3 files";
        return false;
    }
    const std::string folder = WorkFolder();
    if (folder.empty()) {
        ToolErrorText = "Cannot make a work folder for the decoder";
        return false;
    }
    // Taken before the run and handed to the line handler as its context; a file that cannot be
    // looked at gives 1.
    const int32_t duration = GetMp3Duration(mp3Path);
    const std::string workFile = folder + "/temp1.wav";
    // A file left from an earlier run must never be taken as this run's output.
    RemoveFile(workFile);
    // On failure the runner's error stays in ToolErrorText and EndOfRun is skipped, so the status
    // and progress stay as the run left them.
    if (!RunAudioTool(tool, DecoderArguments(mp3Path, workFile), GestioneMadPlay, ToolErrorText, ToolOutputText, true,
                      duration))
        return false;
    EndOfRun(view, keepStatus);
    // The decoder ends well also on a file it found no frame in, with a wav of no samples.
    if (FileExists(workFile) && WavFrameCount(workFile) == 0) {
        RemoveFile(workFile);
        std::string output = ToolOutputText;
        // Trailing line ends and spaces are cut so the appended output does not end in an empty
        // line.
        while (!output.empty() && (output.back() == '\r' || output.back() == '\n' || output.back() == ' '))
            output.pop_back();
        ToolErrorText = "no audio samples were decoded";
        if (!output.empty()) ToolErrorText += "\r\n" + output;
        return false;
    }
    return Deliver(workFile, wavTarget, "Error copying temporary wav files in : ");
}

bool AudioConverters::EncodeWavToMp3(std::string_view wavPath, std::string_view mp3Target, const AudioToolView& view,
                                     bool keepStatus) {
    ToolErrorText.clear();
    ToolOutputText.clear();
    const std::string tool = FindAudioTool("lame");
    if (tool.empty()) {
        ToolErrorText = "Error: missing 'lame.exe' encoder in '" + platform::ProgramFolder() + "' folder.\r\n" +
                        "lame.exe is necessary to encode wavs in mp3 format";
        return false;
    }
    WavHead head;
    // Only the head is read: any layout but 44100 Hz, 2 channels, 16 bits and tag 1 is refused
    // before a work folder is made.
    if (!IsStandardWav(wavPath, head)) {
        ToolErrorText = "Error: file '" + GetFileName(wavPath) + "' is not standard waw 44100 stereo 16 bits";
        return false;
    }
    const std::string folder = WorkFolder();
    if (folder.empty()) {
        ToolErrorText = "Cannot make a work folder for the encoder";
        return false;
    }
    const std::string workFile = folder + "/temp1.mp3";
    RemoveFile(workFile);
    if (!RunAudioTool(tool, EncoderArguments(wavPath, workFile), GestioneLame, ToolErrorText, ToolOutputText, true, 0))
        return false;
    EndOfRun(view, keepStatus);
    return Deliver(workFile, mp3Target, "Error copying temporary mp3 file in : ");
}

bool AudioConverters::Deliver(const std::string& workFile, std::string_view target, std::string_view copyError) {
    // Only this run's output counts: a file already under the target's name proves nothing.
    if (!FileExists(workFile)) {
        // No work file: the tool's own output lines serve as the error.
        ToolErrorText = ToolOutputText;
        return false;
    }
    std::string error;
    // Moved, not copied, so the work folder keeps no finished file.
    if (!PlaceResult(workFile, target, false, error)) {
        ToolErrorText = std::string(copyError) + std::string(target) + "\r\n" + error;
        return false;
    }
    // The target must exist after the move; otherwise the tool's output again serves as the error.
    if (!FileExists(target)) {
        ToolErrorText = ToolOutputText;
        return false;
    }
    return true;
}

} // namespace tavrel
