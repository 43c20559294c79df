/*
 * Finds the encoder utility, runs it hidden with its output and errors captured to files in the
 * program folder, and turns its scan report into a MovieInfo and back into text. A scan goes
 * RunUtilityScan → RunEncoderBatch → StartEncoderUtility, then ReadEncoderOutput fills the run's
 * CapturedOutput, which ScanMovieFile hands to ParseMovieInfo. EncoderRun is the shared state:
 * program, arguments, status label, flags, time limit and captured text all travel in it between
 * these calls. The label's colours are saved before a run and restored after it, so
 * SaveStatusLabelColours must come before RestoreStatusLabelColours on the same run.
 */
#include "tavrel/tools/media/encoder_utility.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/shell.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/numbers.h"
#include "shared/path_text.h"
#include "shared/processes.h"
#include "shared/system_queries.h"
#include "tavrel/frame/settings_fields.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <exception>

namespace tavrel {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kReinstall = "Your installation has some missing file. You should download and "
                                        "install the Ulmaran Zarnak Full Installer";

// The first "limit" bytes of a file; "" when it is missing.
std::string ReadCapped(const std::string& path, size_t limit) {
    std::string text = ReadWholeFile(path);
    // The file is still read whole before it is cut, so the cap limits what is kept, not what is
    // read.
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Rounds half to even, then clamps to the int32 range: 2.5 gives 2, 3.5 gives 4, 1e12 gives
// INT32_MAX and NaN gives 0.
int32_t ToInt32(double value) {
    const double r = RoundHalfEven(value);
    // The negated comparison is true both for values at or below INT32_MIN and for NaN; r != r
    // then tells NaN apart so it maps to 0.
    if (!(r > INT32_MIN)) return r != r ? 0 : INT32_MIN;
    if (r > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(r);
}

// Digits of `value` with `separator` between groups of three.
std::string GroupThousands(int64_t value, std::string_view separator) {
    const bool negative = value < 0;
    // Negating through uint64_t keeps INT64_MIN from overflowing, as its magnitude does not fit in
    // int64_t.
    std::string digits =
        std::to_string(negative ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before digit i when the digits left from i form whole groups of three;
        // 1234567 (seven digits) gets one before index 1 and one before index 4, giving
        // "1,234,567" with ",".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

} // namespace

// ---- finding the utility ----

std::string TrovaPathEncoder(ProgramSettings& settings,
                             const std::function<void(const std::string&)>& showPath) {
    // Any std::exception in the search is reported in a message box and turns into an empty
    // result.
    try {
        const auto found = [&](const std::string& path, bool store) {
            // When storing into the settings fails, the path is dropped and showPath is not
            // called.
            if (store && !StoreSettingsText(settings.WmvEncoderPath, path)) return std::string();
            if (showPath) showPath(path);
            return path;
        };
        const std::string stored = TrimBlanks(settings.WmvEncoderPath.Value());
        // A stored path is reused only while its file exists; it is not written back.
        if (!stored.empty() && FileExists(stored)) return found(stored, false);

        const auto under = [](const std::string& folder) {
            return JoinPath(JoinPath(JoinPath(folder, "Windows Media Components"), "Tools"),
                            kWindowsEncoderName);
        };
        const std::string programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES);
        if (!programFiles.empty()) {
            if (FileExists(under(programFiles))) return found(under(programFiles), true);
            // The 32-bit Program Files folder is found by appending " (x86)" to the name of the
            // first one.
            const std::string x86 = programFiles + " (x86)";
            if (FolderExists(x86) && FileExists(under(x86))) return found(under(x86), true);
        }
        // Ours, built beside the programs.
        const std::string own = JoinPath(platform::ProgramFolder(), kOwnEncoderName);
        if (FileExists(own)) return found(own, true);

        if (platform::Ui().Message("Has been, the Windows Media Encoder, installed on this computer?",
                                   MsgButtons::YesNo, MsgIcon::Question) != platform::MsgResult::Yes) {
            ShowEncoderSetupHelp();
            return {};
        }
        platform::FileDialogRequest request;
        request.title = "Select WM8EUTIL.exe application please";
        request.initialFolder = "c:";
        request.filter = "WM8EUTIL.exe program|WM8EUTIL.exe;wm8eutil";
        std::string chosen;
        // A cancelled or empty choice returns "" and leaves the settings untouched; a chosen file
        // is stored without checking that it exists.
        if (!platform::Ui().OpenFileDialog(request, chosen) || chosen.empty()) return {};
        return found(chosen, true);
    } catch (const std::exception& e) {
        platform::Ui().Message(std::string("Error in TrovaPathEncoder(): ") + e.what(), MsgButtons::Ok);
        return {};
    }
}

void ShowEncoderSetupHelp() {
    const std::string tools = JoinPath(platform::ProgramFolder(), "tools");
    // Each missing piece stops with its own error before the instructions are shown.
    if (!FolderExists(tools)) {
        platform::Ui().Message("INTERNAL ERROR: missing 'Tools' folder in Tavrel folder: " + tools +
                                   std::string(kCrLf) + std::string(kReinstall),
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (!FileExists(JoinPath(tools, "setup_wmv_encoder.exe"))) {
        platform::Ui().Message("INTERNAL ERROR: missing 'setup_wmv_encoder.exe' in \"" + tools +
                                   "\" folder: " + std::string(kCrLf) + std::string(kReinstall),
                               MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    platform::Ui().Message(
        "Now you should install Windows Media Encoder, launching the program (in 'tools' folder) named: "
        "[setup_wmv_encoder.exe]" +
            std::string(kCrLf) +
            "Then, you should go to Settings panel and select the path of Wmv Encoder utility, just "
            "installed" +
            std::string(kCrLf) +
            "Note: now, when you'll click on [Ok] button in this message box, the 'Tools' folder will be "
            "showed "
            "on desktop.",
        MsgButtons::Ok);
    // The message box is modal, so the tools folder opens only after the user has clicked Ok.
    OpenWithShell(tools, std::vector<std::string>{}, false, "");
}

// ---- the status label ----

void SaveStatusLabelColours(EncoderRun& run) {
    // These three helpers do nothing when the run has no label.
    if (run.Label) run.Kept = run.Label->Colours();
}

void RestoreStatusLabelColours(EncoderRun& run) {
    if (run.Label) run.Label->SetColours(run.Kept);
}

void ClearStatusLabel(EncoderRun& run) {
    if (run.Label) run.Label->ShowCaption("");
}

// ---- one run ----

std::string UtilityPathArgument(std::string_view utility, std::string_view path) {
    // Paths pass unchanged to a native program; for a Windows program a path such as
    // /home/a/m.avi, as left by the two conversions, becomes Z:\home\a\m.avi.
    if (!platform::IsWindowsProgram(utility)) return std::string(path);
    // wine's Z: drive is the root of the file system.
    std::string out = "Z:";
    for (const char c : platform::ProgramPath(platform::NativePath(path))) out += c == '/' ? '\\' : c;
    return out;
}

std::string EncoderOutputFile(std::string_view stem) {
    // A stem of "scan" gives scan_out.txt here and scan_err.txt below, both in the short form of
    // the program folder.
    return JoinPath(GetShortPath(platform::ProgramFolder()), std::string(stem) + "_out.txt");
}

std::string EncoderErrorFile(std::string_view stem) {
    return JoinPath(GetShortPath(platform::ProgramFolder()), std::string(stem) + "_err.txt");
}

std::string EncoderCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // In this file the joined line is only used in the error message when the start fails.
    return platform::JoinWindowsArguments(all);
}

std::unique_ptr<platform::ChildProcess> StartEncoderUtility(const std::string& program,
                                                            const std::vector<std::string>& arguments,
                                                            std::string& error, std::string_view stem) {
    // Old capture files go first, so output read after this run never comes from an earlier one.
    RemoveFile(EncoderOutputFile(stem));
    RemoveFile(EncoderErrorFile(stem));
    platform::StartRequest request;
    request.program = program;
    request.arguments = arguments;
    request.workingFolder = platform::ProgramFolder();
    request.hidden = true;
    request.outputFile = EncoderOutputFile(stem);
    request.errorFile = EncoderErrorFile(stem);
    return platform::CurrentLauncher().Start(request, error);
}

std::string ReadEncoderOutput(std::string_view stem) {
    // Output first, then a CRLF, then errors, each cut at kCapturedOutputCap bytes; a missing file
    // adds nothing but leaves the CRLF.
    return ReadCapped(EncoderOutputFile(stem), kCapturedOutputCap) + std::string(kCrLf) +
           ReadCapped(EncoderErrorFile(stem), kCapturedOutputCap);
}

// Returns true only when the child exits by itself, whatever its exit code; a failed start, a Stop
// or the time limit returns false with the label cleared.
bool RunEncoderBatch(EncoderRun& run) {
    if (run.Label) run.Label->ShowCaption(run.StatusText);
    std::string error;
    auto child = StartEncoderUtility(run.ProgramPath, run.Arguments, error, run.WorkFileStem);
    if (!child) {
        platform::Ui().Message("Error starting encoder" + std::string(kCrLf) +
                                   "Shell line: " + EncoderCommandLine(run.ProgramPath, run.Arguments),
                               MsgButtons::Ok, MsgIcon::Error);
        ClearStatusLabel(run);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    // Polls in 500 ms steps, so Stop and the time limit are noticed at most about half a second
    // late.
    while (!child->WaitFor(500)) {
        if (run.BlinkLabel && run.Label) {
            const LabelColours now = run.Label->Colours();
            run.Label->SetColours({now.Fore, now.Back});
        }
        if (run.YieldToEvents) {
            // Events are pumped only when YieldToEvents is set; that is the only way a Stop click
            // can set StopRequested during the loop.
            platform::Ui().DoEvents();
            if (run.StopRequested) {
                child->Terminate(-1);
                // Waiting after Terminate makes sure the process is gone before returning.
                child->Wait();
                ClearStatusLabel(run);
                platform::Ui().Message("Encoding stopped by user", MsgButtons::Ok);
                return false;
            }
        }
        // A limit of 0 or less means no limit; the steady clock keeps changes to the system time
        // from cutting or stretching it.
        if (run.TimeLimitMs > 0 &&
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(run.TimeLimitMs)) {
            child->Terminate(-1);
            child->Wait();
            ClearStatusLabel(run);
            // A timeout shows no message; the caller reports the failure.
            return false;
        }
    }
    ClearStatusLabel(run);
    // Captured output is read only after a normal exit, so on failure CapturedOutput keeps what it
    // held before.
    run.CapturedOutput = ReadEncoderOutput(run.WorkFileStem);
    return true;
}

// ---- scans ----

bool RunUtilityScan(const std::string& path, EncoderRun& run, StatusLabel* label,
                    const std::string& encoderPath, const std::string& statusText) {
    run.ProgramPath = GetShortPath(TrimBlanks(encoderPath));
    run.Arguments = {"-input", UtilityPathArgument(run.ProgramPath, GetShortPath(path))};
    run.StatusText = statusText;
    // A scan blocks the window: no event pumping, no Stop and no blinking, only the
    // kScanTimeLimitMs limit.
    run.YieldToEvents = false;
    run.StopRequested = false;
    run.BlinkLabel = false;
    run.TimeLimitMs = kScanTimeLimitMs;
    run.Label = label;
    SaveStatusLabelColours(run);
    const bool ran = RunEncoderBatch(run);
    // The limit is reset so a later batch on the same run is unlimited unless it sets its own.
    run.TimeLimitMs = 0;
    // On failure the colours are restored by ScanMovieFile after its error message instead.
    if (ran) RestoreStatusLabelColours(run);
    return ran;
}

void ScanMovieFile(const std::string& path, MovieInfo& info, EncoderRun& run, StatusLabel* label,
                   const std::string& encoderPath) {
    if (RunUtilityScan(path, run, label, encoderPath,
                       "Scanning \"" + GetFileName(path) + "\"  for informations...")) {
        ParseMovieInfo(run.CapturedOutput, path, info);
        return;
    }
    platform::Ui().Message("Error scanning:" + path, MsgButtons::Ok, MsgIcon::Error);
    RestoreStatusLabelColours(run);
}

std::string FormatThousands(int64_t value) {
    std::string thousands;
    // GetDecimalSeparator fills the thousands separator through its argument; its returned decimal
    // separator is not used here.
    GetDecimalSeparator(thousands);
    return GroupThousands(value, thousands);
}

// Reads an optional sign, digits and an optional fraction from the very start and stops at the
// first other character: "25 fps" gives 25, "-.5x" gives -0.5, "12." gives 12, and " 25" or "abc"
// give 0.
double LeadingNumber(std::string_view text) {
    size_t i = 0;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        number += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            number += text[i++];
            digits = true;
        }
    }
    if (!digits) return 0;
    double value = 0;
    if (number.back() == '.') number.pop_back();
    // A number that fails to read or is not finite also gives 0.
    return ReadDecimalNumber(number, value) && std::isfinite(value) ? value : 0;
}

void ParseMovieInfo(std::string_view report, const std::string& path, MovieInfo& info) {
    // Resetting first means a missing file leaves every field at its default, MoviePath included.
    info = MovieInfo{};
    if (!FileExists(path)) {
        platform::Ui().Message("Avi file '" + path + "' not exist", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    info.MoviePath = path;
    platform::DirEntry entry;
    // When the stat fails the size keeps its default.
    if (platform::StatPath(path, entry)) info.MovieFileSize = static_cast<double>(entry.size);

    const auto number = [&report](std::string_view key) {
        return ToInt32(LeadingNumber(GetValueAfterKey(report, key)));
    };
    info.FrameWidth = number("Width:");
    info.FrameHeight = number("height:");
    info.FrameRate = number("Frame rate:");
    info.VideoFormat = GetValueAfterKey(report, "Format:");
    info.BitsPerPixel = number("Bits per pixel:");
    info.FrameCount = number("Number of frames:");
    info.DurationMs = number("Total file length:");

    // The audio fields, and the WARNING line, are read only when "Audio:" appears somewhere in the
    // report, matched without regard to case.
    if (platform::FindNoCase(report, "Audio:") == std::string_view::npos) return;
    info.HasAudio = true;
    const std::string warning = GetValueAfterKey(report, "WARNING:");
    if (!warning.empty()) platform::Ui().Message(warning, MsgButtons::Ok, MsgIcon::Error);
    info.SamplingRate = number("Sampling rate (Hz):");
    info.ChannelCount = number("Number of channels:");
    info.BitsPerSample = number("Bits per sample:");
}

std::string DescribeMovieInfo(const MovieInfo& info) {
    // An empty result means no path or a file that no longer exists.
    if (info.MoviePath.empty() || !FileExists(info.MoviePath)) return {};
    std::string thousands;
    const std::string decimal = GetDecimalSeparator(thousands);

    std::string out =
        "Frame_Size=(" + std::to_string(info.FrameWidth) + "x" + std::to_string(info.FrameHeight) + ")  ";
    const int64_t ms = info.DurationMs;
    const uint64_t magnitude = ms < 0 ? static_cast<uint64_t>(-ms) : static_cast<uint64_t>(ms);
    std::string fraction = std::to_string(magnitude % 1000);
    // Pads the milliseconds to three digits: 1234567 ms prints as 1234, the decimal separator and
    // 567, and 5 ms as 0, the separator and 005.
    fraction.insert(0, 3 - fraction.size(), '0');
    out += " Time_durate=" + std::string(ms < 0 ? "-" : "") + std::to_string(magnitude / 1000) + decimal +
           fraction + "_seconds   ";
    out += " Frame_Rate=";
    // With no frame rate the movie is shown as a stream with a bit rate from size and duration:
    // 1,000,000 bytes over 4000 ms gives 1000000 / 4 * 8 = 2,000,000 bps.
    if (info.FrameRate != 0) {
        out += std::to_string(info.FrameRate) + "_fps";
    } else {
        // Without a duration there is no rate to give.
        const double bitRate =
            info.DurationMs > 0 ? info.MovieFileSize / (info.DurationMs / 1000.0) * 8.0 : 0.0;
        const double rounded = RoundHalfEven(bitRate);
        // Rates past about 9.2e18 are clamped so the cast to int64_t stays in range.
        const int64_t whole = rounded < 9.2e18 ? static_cast<int64_t>(rounded) : INT64_MAX;
        out += "stream   Bit_Rate=" + FormatThousands(whole) + "_bps  ";
    }
    out += "   Video_Format=" + info.VideoFormat + " Color_Bits=" + std::to_string(info.BitsPerPixel) + "   ";
    out += "Audio=";
    if (!info.HasAudio) return out + "NONE";
    out += std::to_string(info.SamplingRate) + "Hz_" + std::to_string(info.BitsPerSample) + "_bits_";
    // A channel count of 0 or below adds nothing after "_bits_".
    if (info.ChannelCount == 1)
        out += "Mono";
    else if (info.ChannelCount == 2)
        out += "Stereo";
    else if (info.ChannelCount > 2)
        out += std::to_string(info.ChannelCount) + "_channels";
    return out;
}

} // namespace tavrel
