/*
 * Finds the socket path of the plug-in channel and parses request lines into two int32 values.
 */
#include "tavrel/plugins/plugin_request.h"

#include "platform/local_channel.h"

#include <charconv>

namespace tavrel {

namespace {

bool ParseNumber(std::string_view text, int32_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // from_chars takes a leading minus but no plus sign or blanks, and overflow counts as an
    // error. The stop check refuses trailing text, so "12x" fails.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

} // namespace

bool PluginChannelPath(bool make, std::string& path, std::string& error) {
    return platform::LocalChannelPath("tavrel", kPluginMessageName, kPluginChannelVariable, make, path,
                                      error);
}

bool ParsePluginRequest(std::string_view line, int32_t& wParam, int32_t& lParam) {
    // The length limit applies before the CR is taken off.
    if (line.size() > kPluginRequestMaxBytes) return false;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t blank = line.find(' ');
    // Only the first blank splits the line: "1  2" leaves " 2", which ParseNumber refuses.
    if (blank == std::string_view::npos) return false;
    return ParseNumber(line.substr(0, blank), wParam) && ParseNumber(line.substr(blank + 1), lParam);
}

} // namespace tavrel
