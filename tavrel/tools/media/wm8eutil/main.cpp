// wm8eutil: scans a movie with ffprobe and encodes AVI movies into WMV files with ffmpeg, for
// Tavrel's WMV encoder window. The report and every problem go to standard output as lines
// ("ERROR: ...", "WARNING: ..."); see utility_core.h for the arguments.
//
// ffprobe and ffmpeg stay in this program's process group, so that ending the group (as Tavrel's
// Stop does) ends them too.
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "tavrel/tools/media/wm8eutil/utility_core.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kOutputCap = 1 << 20;

void Line(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Runs a tool of ours with its output read back (the first MiB); false with the reason when it
// cannot start or fails.
bool RunTool(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
             std::string& reason) {
    platform::StartRequest request;
    request.program = program;
    request.arguments = arguments;
    request.captureOutput = true;
    request.ownProcessGroup = false;
    auto child = platform::StartProcess(request, reason);
    if (!child) return false;
    output.clear();
    char buffer[65536];
    long n;
    while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0)
        if (output.size() < kOutputCap) output.append(buffer, static_cast<size_t>(n));
    const int code = child->Wait();
    if (code == 0) return true;
    // ffmpeg's last line says why.
    std::string last;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
        pos = end + 1;
    }
    reason = last.empty() ? program + " ended with exit code " + std::to_string(code) : last;
    return false;
}

std::string Resolved(const std::string& path) {
    return platform::ProgramPath(platform::NativePath(path));
}

int Scan(const wm8eutil::EncodeOptions& options) {
    std::string output;
    std::string reason;
    if (!RunTool("ffprobe", wm8eutil::ProbeArguments(options.Input), output, reason)) {
        Line("ERROR: " + platform::Utf8ToCp1252(reason));
        return 1;
    }
    const wm8eutil::ProbeReport report = wm8eutil::ReadProbeOutput(output);
    std::fputs(platform::Utf8ToCp1252(wm8eutil::WriteScanReport(report)).c_str(), stdout);
    return 0;
}

int Encode(const wm8eutil::EncodeOptions& options) {
    platform::PrivateTempFolder work;
    if (options.Passes == 2 && !work.Ok()) {
        Line("ERROR: cannot make a folder for the pass log");
        return 1;
    }
    const wm8eutil::EncodePlan plan = wm8eutil::BuildEncodePlan(options, work.Path() + "/pass");
    for (const std::string& note : plan.Notes) Line(note);
    for (const std::vector<std::string>& run : plan.Runs) {
        std::string output;
        std::string reason;
        if (!RunTool("ffmpeg", run, output, reason)) {
            // A broken movie is no result: the caller sees none.
            std::remove(platform::NativePath(options.Output).c_str());
            Line("ERROR: " + platform::Utf8ToCp1252(reason));
            return 1;
        }
    }
    Line("Encoding done: " + options.Output);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8ToCp1252(argv[i]));
    wm8eutil::ParsedArguments parsed = wm8eutil::ParseArguments(arguments);
    if (!parsed.Ok) {
        Line("ERROR: " + parsed.Error);
        return 2;
    }
    for (const std::string& warning : parsed.Warnings) Line("WARNING: " + warning);
    parsed.Options.Input = Resolved(parsed.Options.Input);
    if (parsed.Scan) return Scan(parsed.Options);
    parsed.Options.Output = Resolved(parsed.Options.Output);
    return Encode(parsed.Options);
}
