// dunmoral-writer: writes one record into the log window's shared memory and sends its
// notice, as the engine does. See Usage() below.
#include "dunmoral/log_channel.h"
#include "platform/text_codec.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Help goes to stdout and ends with code 0 when asked for by --help or -h; it goes to stderr
// before code 1 when an option lacks its value or is unknown.
void Usage(std::FILE* out) {
    std::fputs("usage: dunmoral-writer [--offset N] [--level L] [--cut] [--notice-only] [--] text...\n"
               "  --offset N     place of the record in the shared memory, in bytes (default 0)\n"
               "  --level L      indentation level of the line, -128 to 127 (default 0)\n"
               "  --cut          a record that runs past the end of the shared memory is written\n"
               "                 as far as it fits, without its ending NUL\n"
               "  --notice-only  send the notice for offset N (any value up to 4294967295)\n"
               "                 without writing a record\n"
               "  text...        the text, the arguments joined by one blank (UTF-8 here,\n"
               "                 written as Windows-1252); a leading TAB adds 5 to the level\n"
               "exit code: 0 sent, 1 wrong usage, 2 the log window's channel is missing or the\n"
               "record does not fit\n",
               out);
}

// Succeeds only when from_chars reads the whole text as a value that fits T. For example, "12x"
// stops at 'x', and "4294967296" is out of range for uint32_t.
template <typename T> bool ParseNumber(std::string_view text, T& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int main(int argc, char* argv[]) {
    uint32_t offset = 0;
    int level = 0;
    bool cut = false;
    bool noticeOnly = false;
    std::string text;
    bool haveText = false;
    // Cleared by "--", so every later argument is text, even one that starts with "--".
    bool options = true;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            Usage(stdout);
            return 0;
        } else if (options && (arg == "--offset" || arg == "--level")) {
            if (k + 1 >= argc) {
                Usage(stderr);
                return 1;
            }
            const std::string_view value = argv[++k];
            // The level is read as int and then range-checked, so "200" parses but is refused. The
            // level range matches int8_t, which makes the later cast lossless.
            const bool ok = arg == "--offset" ? ParseNumber(value, offset)
                                              : ParseNumber(value, level) && level >= -128 && level <= 127;
            if (!ok) {
                std::fprintf(stderr, "dunmoral-writer: bad value for %s: %s\n", argv[k - 1], argv[k]);
                return 1;
            }
        } else if (options && arg == "--cut") {
            cut = true;
        } else if (options && arg == "--notice-only") {
            noticeOnly = true;
        } else if (options && arg.starts_with("--")) {
            std::fprintf(stderr, "dunmoral-writer: unknown option %s\n", argv[k]);
            Usage(stderr);
            return 1;
        } else {
            // haveText, not text.empty(), decides the blank, so an empty first argument followed
            // by "x" gives " x".
            if (haveText) text += ' ';
            text += arg;
            haveText = true;
        }
    }
    if (noticeOnly && haveText) {
        std::fputs("dunmoral-writer: --notice-only takes no text\n", stderr);
        return 1;
    }

    std::string error;
    dunmoral::ChannelNames names;
    dunmoral::LogWriter writer;
    // The steps run in order and stop at the first failure, whose reason is left in error. A
    // record that fails to be written therefore never gets its notice.
    if (!dunmoral::ResolveChannelNames(false, names, error) || !writer.Open(names, error) ||
        (!noticeOnly &&
         !writer.WriteRecord(offset, static_cast<int8_t>(level), platform::Utf8ToCp1252(text), cut, error)) ||
        !writer.SendNotice(offset, error)) {
        std::fprintf(stderr, "dunmoral-writer: %s\n", error.c_str());
        return 2;
    }
    return 0;
}
