// Feeds arbitrary bytes to wm8eutil's two readers: as ffprobe's output (then written as a scan
// report), and, split at NUL bytes, as the utility's argument list (then mapped onto ffmpeg's
// arguments).
#include "tavrel/tools/media/wm8eutil/utility_core.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string report = wm8eutil::WriteScanReport(wm8eutil::ReadProbeOutput(text));
    // Every report line is one of ours: a key and a value without a line break of its own.
    if (report.empty() || report.back() != '\n') __builtin_trap();
    if (report.find("Total file length: ") == std::string::npos) __builtin_trap();
    if (report.find('\r') != std::string::npos) __builtin_trap();

    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\0') {
            arguments.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    const wm8eutil::ParsedArguments parsed = wm8eutil::ParseArguments(arguments);
    if (!parsed.Ok) {
        if (parsed.Error.empty()) __builtin_trap();
        return 0;
    }
    if (parsed.Options.Input.empty()) __builtin_trap();
    if (parsed.Scan) return 0;
    const wm8eutil::EncodePlan plan = wm8eutil::BuildEncodePlan(parsed.Options, "/tmp/pass");
    if (plan.Runs.size() != static_cast<size_t>(parsed.Options.Passes)) __builtin_trap();
    // The target is always the last argument, named as a file, never as an option.
    if (plan.Runs.back().back() != "file:" + parsed.Options.Output) __builtin_trap();
    return 0;
}
