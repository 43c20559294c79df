#pragma once
// The encoder utility behind Tavrel's WMV encoder window: finding it, one run of it with its
// output captured in temp_out.txt and temp_err.txt of the program folder, the status label that
// shows a run, and the scan of a movie into a MovieInfo with its one-line description.
//
// The utility is our wm8eutil (built beside the programs) or a Windows utility of the same
// arguments, run through wine. It is started directly with an argument list; nothing goes
// through a shell.
#include "platform/process.h"
#include "shared/formats/program_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The name of the Windows utility and of ours.
inline constexpr std::string_view kWindowsEncoderName = "WM8EUTIL.exe";
inline constexpr std::string_view kOwnEncoderName = "wm8eutil";

struct LabelColours {
    uint32_t Back = 0; // RGB, red in the low byte
    uint32_t Fore = 0;
};

// The label that shows a run; the window gives its own.
class StatusLabel {
  public:
    virtual ~StatusLabel() = default;
    // Sets the caption and repaints at once.
    virtual void ShowCaption(std::string_view text) = 0;
    virtual LabelColours Colours() const = 0;
    virtual void SetColours(LabelColours colours) = 0;
};

// One run of the utility; the caller fills it and hands it to RunEncoderBatch.
struct EncoderRun {
    std::string ProgramPath;
    std::vector<std::string> Arguments;
    std::string StatusText;
    bool YieldToEvents = false;
    bool StopRequested = false;
    std::string CapturedOutput; // standard output, CR LF, standard error
    bool BlinkLabel = false;
    StatusLabel* Label = nullptr;
    int TimeLimitMs = 0; // 0: none
    LabelColours Kept;   // what SaveStatusLabelColours kept
    // The work files' stem: a scan made while an encoding runs keeps to files of its own.
    std::string WorkFileStem = "temp";
};

struct MovieInfo {
    std::string MoviePath; // "" when the scan found no file
    double MovieFileSize = 0;
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t FrameCount = 0;
    int32_t FrameRate = 0;
    std::string VideoFormat;
    int32_t BitsPerPixel = 0;
    int32_t DurationMs = 0;
    bool HasAudio = false;
    int32_t SamplingRate = 0;
    int32_t ChannelCount = 0;
    int32_t BitsPerSample = 0;
};

// A scan ends after this long: the utility is stuck.
constexpr int kScanTimeLimitMs = 60000;
// The most of each output file that is read back.
constexpr size_t kCapturedOutputCap = 1 << 20;

// The encoder's path ("" when none was found or chosen); a path found is stored in
// WmvEncoderPath and handed to `showPath` (the Settings tab's label).
std::string TrovaPathEncoder(ProgramSettings& settings,
                             const std::function<void(const std::string&)>& showPath);
void ShowEncoderSetupHelp();

void SaveStatusLabelColours(EncoderRun& run);
void RestoreStatusLabelColours(EncoderRun& run);
void ClearStatusLabel(EncoderRun& run);

// A path as the utility takes it: a Windows utility, run through wine, gets the "Z:" form.
std::string UtilityPathArgument(std::string_view utility, std::string_view path);
// The work files of the program folder: `stem` + "_out.txt" and `stem` + "_err.txt".
std::string EncoderOutputFile(std::string_view stem = "temp");
std::string EncoderErrorFile(std::string_view stem = "temp");
// Removes the work files and starts the utility with its output going into them; null with the
// reason in `error` when it cannot start.
std::unique_ptr<platform::ChildProcess> StartEncoderUtility(const std::string& program,
                                                            const std::vector<std::string>& arguments,
                                                            std::string& error,
                                                            std::string_view stem = "temp");
// What the utility wrote: temp_out.txt, CR LF, temp_err.txt (each read up to kCapturedOutputCap).
std::string ReadEncoderOutput(std::string_view stem = "temp");
// The command line shown in messages.
std::string EncoderCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// One run as `run` says: true when it ended by itself and CapturedOutput holds its output; false
// after an error, a stop or the time limit (the first two reported here).
bool RunEncoderBatch(EncoderRun& run);

// Runs the utility's scan of `path` through `run` (no stop, no blinking, the scan's time limit),
// with the label's colours kept and put back; true when CapturedOutput holds the report.
bool RunUtilityScan(const std::string& path, EncoderRun& run, StatusLabel* label,
                    const std::string& encoderPath, const std::string& statusText);
void ScanMovieFile(const std::string& path, MovieInfo& info, EncoderRun& run, StatusLabel* label,
                   const std::string& encoderPath);
void ParseMovieInfo(std::string_view report, const std::string& path, MovieInfo& info);
std::string DescribeMovieInfo(const MovieInfo& info);

// A whole number with the user's thousands separator between groups of three ("###,###,###").
std::string FormatThousands(int64_t value);

// The leading number of a value ("29.97 fps" gives 29.97; none gives 0).
double LeadingNumber(std::string_view text);

} // namespace tavrel
