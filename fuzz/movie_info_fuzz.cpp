// Feeds arbitrary text as the encoder utility's scan report to the reader of Tavrel's WMV
// encoder, then describes what it read. The file scanned exists, so every key is read.
#include "platform/fake_ui.h"
#include "tavrel/tools/media/encoder_utility.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// One small file that stands for the movie, made once.
const std::string& MovieFile() {
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_movie_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            if (write(fd, "movie", 5) != 5) __builtin_trap();
            close(fd);
        }
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view report(reinterpret_cast<const char*>(data), size);
    platform::FakeUi ui;
    tavrel::MovieInfo info;
    tavrel::ParseMovieInfo(report, MovieFile(), info);
    if (info.MoviePath != MovieFile() || info.MovieFileSize != 5) __builtin_trap();
    if (!info.HasAudio && (info.SamplingRate || info.ChannelCount || info.BitsPerSample)) __builtin_trap();
    const std::string text = tavrel::DescribeMovieInfo(info);
    if (!text.starts_with("Frame_Size=(")) __builtin_trap();
    if (text.find(info.HasAudio ? "Hz_" : "Audio=NONE") == std::string::npos) __builtin_trap();
    return 0;
}
