#pragma once
// The outside mp3 converters: madplay decodes an mp3 into a 16-bit wav, lame encodes the
// standard wav (44100 Hz stereo 16 bit) into an mp3. Both are started with argument lists and
// their console output is read while they run, the window kept alive between lines.
//
// A tool comes from the program folder, else from the PATH. Its output goes to a private work
// folder and reaches the target complete, by one atomic copy, so a failed run never leaves a
// half file under the target's name. Plain C++: the status label and progress bar are callbacks.
#include "shared/processes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class PrivateTempFolder;
}

namespace tavrel {

// Where a run shows its status and progress; either may be empty.
struct AudioToolView {
    std::function<void(const std::string&)> SetStatus;
    std::function<void(int)> SetProgress;
};

class AudioConverters {
  public:
    AudioConverters();
    ~AudioConverters();
    AudioConverters(const AudioConverters&) = delete;
    AudioConverters& operator=(const AudioConverters&) = delete;

    // The error of the last call, "" when none, and the tool's collected output lines.
    std::string ToolErrorText;
    std::string ToolOutputText;
    // The mp3 settings the converter window fills before a run to mp3: kbit/s (8 to 128),
    // 1 mono / 2 stereo, resample rate in Hz (0: the encoder's own choice).
    int32_t Mp3BitRate = 0;
    int16_t Mp3Channels = 0;
    int32_t Mp3Resample = 0;

    // True when the wav target exists at the end.
    bool DecodeMp3ToWav(std::string_view mp3Path, std::string_view wavTarget, const AudioToolView& view,
                        bool keepStatus);
    // True when the mp3 target exists at the end. Only the standard wav is encoded.
    bool EncodeWavToMp3(std::string_view wavPath, std::string_view mp3Target, const AudioToolView& view,
                        bool keepStatus);

    // The argument lists handed to the tools (the decoder's output is a work-file path).
    static std::vector<std::string> DecoderArguments(std::string_view mp3Path, std::string_view workFile);
    std::vector<std::string> EncoderArguments(std::string_view wavPath, std::string_view mp3Path) const;

    // The private folder of the work files; "" when it could not be made.
    std::string WorkFolder();

  private:
    // Moves the tool's work file complete onto the target.
    bool Deliver(const std::string& workFile, std::string_view target, std::string_view copyError);

    std::unique_ptr<platform::PrivateTempFolder> work_;
};

// Puts a finished work file complete onto the result's name in one step: moved, or copied when
// `keepSource`. A read-only file of that name is kept, as every save of the suite keeps one.
// False with the reason; the file at the target is then as it was.
bool PlaceResult(std::string_view file, std::string_view target, bool keepSource, std::string& error);

// A tool of the program folder, else of the PATH; "" when neither has it.
std::string FindAudioTool(std::string_view name);

// Runs a console tool, reading its output line by line into `outputText` and handing each line
// to `callback`; true when the tool was started and read to its end.
bool RunAudioTool(std::string_view tool, const std::vector<std::string>& arguments, const ConsoleCallback& callback,
                  std::string& errorText, std::string& outputText, bool lineMode, long context);

// The decoder's and the encoder's line handlers: they keep the windows alive and let the tool
// run to its end.
bool GestioneMadPlay(std::string& line, long& context);
bool GestioneLame(std::string& line, long& context);

} // namespace tavrel
